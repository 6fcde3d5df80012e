// The tutorial graph: its constructed defaults, the 145 node handlers of Awake and OnDestroy, the
// 74 scene subscriptions of Start on a room holding every looked-up name (and their removal and
// return across disable and enable), the handlers' first steps, the frame's order of node updates
// and delays, and the version check's one line. Then its chains on a room with a camera rig and
// face views: the opening or the resume at the level start, the first instructions and pointers, the
// last mechanism and the finale; each gives the input-block count back. Then the staged solves' white
// flash and third cutscene, the eyepiece's chains and lens reveal, the code lock, the first checkpoint,
// the checkpoints' arrivals, the inventory use, the animations that leave input free and the fades
// whose first step fails.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/Goggles.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Tutorial/tutorial.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryItemRenderer.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/FadingIndicator.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/Nodes/VisibilityNode.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/PuzzleItems/TutorialMechanisms.h"
#include "Game/Scripts/Scene/GogglesViewSwitch.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/Scene/RandomClipPlayer.h"
#include "Game/Scripts/ScreenTextDisplay.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/VisualScripting/Actions/DelayNode.h"
#include "Game/VisualScripting/Nodes/AudioSourceNodes.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Light.h"
#include "Platform/Qorvex/Reflection.h"
#include "Platform/Qorvex/TypeInfo.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/SavingTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <map>
#include <set>

namespace GameTest::TutorialGraph
{
// The graph's literal table as data: the look-ups below loop over it.
struct TutorialLiteralRow
{
    // The row's id as spelt in the table, turned to text by the macro's stringising.
    // TutorialLiteral compares it whole, while TutorialNames cuts it into a four-character prefix
    // and a number.
    std::string_view id;
    const char* text;
    std::string_view role;
};
// The included table is a list of GRAPH_LITERAL calls, so defining the macro just before the
// include turns each call into one initialiser; its first argument is dropped. The macro is
// undefined again afterwards so that another include of the table can give it a different meaning.
constexpr TutorialLiteralRow kTutorialLiterals[] = {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role},
#include "Game/Graphs/Tutorial/tutorial.literals.inc"
#undef GRAPH_LITERAL
};

// The room's names, from the graph's literal table (lookup number -> text).
std::map<int, std::string> TutorialNames()
{
    // Rows whose role is not "object" are skipped. For the rest, the first four characters of the
    // id are cut off and what follows must be a number, since std::stoi throws otherwise: four
    // characters and then 43 give key 43. Two rows with the same number would leave one entry, the
    // later text.
    std::map<int, std::string> names;
    for (const TutorialLiteralRow& row : kTutorialLiterals)
        if (row.role == "object")
            names[std::stoi(std::string(row.id).substr(4))] = row.text;
    return names;
}

// A field of a managed object, found by name through reflection (the graph keeps its sockets and
// node objects private).
template <class T> T& FieldAt(System::Object* object, const char* name)
{
    // T must be the field's own type, because the offset is added to the object's address and the
    // result reinterpreted with no check. A reference is returned rather than a copy, so the tests
    // also write through it, for example to plant a target in an animation node or to null one of
    // the graph's objects.
    const qv::FieldInfo* field = object->GetClass()->FindField(name);
    EXPECT_NE(field, nullptr) << name;
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + field->offset);
}

// The handlers on an object's event lists that are bound to `target`.
int32_t HandlersBoundTo(System::Object* object, System::Object* target)
{
    // The walk goes from the object's class up through its parents, so events declared in a base
    // class are counted too. One handler added twice counts as two, which is how a double
    // subscription shows up in the totals the tests compare.
    int32_t n = 0;
    for (const qv::TypeInfo* t = object->GetClass(); t != nullptr; t = t->parent)
    {
        // A type's field list is filled on demand, so it has to be described before the loop reads
        // it.
        qv::EnsureDescribed(t);
        for (const qv::FieldInfo& f : t->fields)
        {
            // Static fields have no storage inside the object, so reading one at object plus
            // offset would hit unrelated memory. What is left after this test is the instance
            // fields of a delegate type.
            if ((f.flags & qv::kFieldAttrStatic) != 0 || f.type == nullptr ||
                !f.type->IsSubclassOf(&System::Delegate::s_Type))
                continue;
            qv::Ref<System::Delegate> list =
                *reinterpret_cast<qv::Ref<System::Delegate>*>(reinterpret_cast<char*>(object) + f.offset);
            // An event nobody has subscribed to is a null delegate, not an empty list.
            if (list.IsNull())
                continue;
            qv::Ref<qv::Array<qv::Ref<System::Delegate>>> entries = list->GetInvocationList();
            for (int32_t i = 0; i < entries->Length(); ++i)
                n += entries->Data()[i]->get_Target().get() == target ? 1 : 0;
        }
    }
    return n;
}

// Gives the graph a scene in which every looked-up name exists, and counters that read the
// subscriptions from outside. The engine's loop does not run here: a test adds components, calls
// Start and Update itself, and raises events by hand, so the order of calls in a test is the order
// in which things happen.
class TutorialGraphTest : public SaveSceneFixture
{
  protected:
    // These numbers are the lookup numbers of TutorialNames. BuildRoom spells the same groups out
    // in its own lists, so a number added to a group here must be added there as well, or a test
    // will look for a component its object was not given.
    static constexpr int kFaces[] = {7, 16, 18, 36, 43, 44, 45, 50, 51};
    static constexpr int kSolved[] = {9, 10, 19, 34, 35, 52, 54, 55, 56, 75, 81, 90};
    static constexpr int kPickups[] = {4, 15, 20, 27, 31};
    static constexpr int kReceivers[] = {14, 21, 26, 30};

    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        // The master object has to stand before a graph is added: the graph's start event is a
        // component on it, and the version the graph is checked against is kept with it.
        Add<Game::GraphMasterComponent>(Make("Graph Master"));
        names = TutorialNames();
        // The room map is later indexed with literal numbers, and std::map's operator[] quietly
        // inserts a null object for a missing key. Stopping here on a wrong count gives a clearer
        // failure than a null object in the middle of a chain.
        ASSERT_EQ(names.size(), 102u);
    }
    // Every looked-up name as one object, with the components its events come from; `withoutFace`
    // leaves one number's face out. With views, the faces the chains move to (more of them) carry a
    // view child with a camera target and fixed limits, each at its own place.
    void BuildRoom(int withoutFace = 0, bool withViews = false)
    {
        // The room must be complete before a graph's Start, because that is when the graph looks
        // up its sources and subscribes. A source that lacks its component at that moment gets no
        // subscription.
        inventory = Add<Game::InventoryManager>(Make("Inventory Root"));
        for (const auto& [n, text] : names)
        {
            qv::Ref<TarvoEngine::GameObject> go = Make(text.c_str());
            room[n] = go;
            auto in = [n](std::initializer_list<int> list)
            { return std::find(list.begin(), list.end(), n) != list.end(); };
            // The face numbers appear in none of the lists further down, so the object left out by
            // withoutFace falls through the whole chain and gets no component from it. The six
            // extra numbers become faces only when views are asked for.
            if ((in({7, 16, 18, 36, 43, 44, 45, 50, 51}) || (withViews && in({11, 12, 53, 73, 87, 96}))) &&
                n != withoutFace)
            {
                if (withViews)
                {
                    qv::Ref<TarvoEngine::GameObject> view = Make((text + " View").c_str());
                    // Parented first and placed second: the position set next is a world position,
                    // so it holds whatever the parent's own transform is. For number 16 it is x =
                    // 2 * 0.5 = 1.0, y = 1 * 0.5 = 0.5 and z = -5.
                    view->get_transform()->SetParent(go->get_transform(), false);
                    // The place depends on n modulo 7 and modulo 3, so numbers a multiple of 21
                    // apart share it: 11 and 53 both land at (2.0, 1.0, -5). The tests tell views
                    // apart by the camera target object, not by position.
                    view->get_transform()->set_position(
                        TarvoEngine::Vector3{float(n % 7) * 0.5f, float(n % 3) * 0.5f, -5.0f});
                    Add<Game::FaceView>(view);
                    // Added switched off, like the cutscene cameras of the later fixtures, so the
                    // rig's camera is the enabled one.
                    Add<TarvoEngine::Camera>(view)->set_enabled(false);
                    Add<Game::CameraLimitsFixed>(view);
                }
                Add<Game::Face>(go);
            }
            else if (in({9, 10, 19, 34, 35, 52, 54, 55, 56, 75, 81, 90}))
                Add<ProbeItem>(go);
            else if (in({4, 15, 20, 27, 31}))
                Add<Game::InventoryItemPickup>(go);
            else if (in({14, 21, 26, 30}))
                Add<Game::PuzzleItemReceiveInventory>(go);
            else if (n == 39)
                Add<Game::SoundLayerItem>(go);
            else if (n == 23)
                Add<Game::SymbolCodePuzzle>(go);
            else if (n == 57)
                Add<Game::Goggles>(go);
            else if (n == 3)
                Add<Game::GameController>(go);
            else if (n == 28)
                Add<Game::VisibilityController>(go)->SetVisible(false);
            // Outside the chain above because 27 and 31 need two components: the pickup their
            // events come from, and the item the receivers compare and the inventory holds.
            if (in({27, 31}))
                Add<Game::InventoryItem>(go);
        }
    }
    qv::Ref<Game::tutorialComponent> Place()
    {
        // Adding the component already runs Awake, which builds the logic and hooks the node
        // handlers; Start then hooks the scene. A test that needs flags set before the scene is
        // hooked has to add the component itself, as PlaceGraph does.
        qv::Ref<Game::tutorialComponent> c = Add<Game::tutorialComponent>(Make("Tutorial Graph"));
        c->Start();
        return c;
    }
    int32_t SceneSubscriptions(const qv::Ref<Game::tutorial>& logic)
    {
        // The components are queried at the time of the call, so event components that the graph's
        // Start added to the room's objects are included. The master object is not part of the
        // room, so its start event has to be counted separately.
        int32_t n = 0;
        for (const auto& [number, go] : room)
        {
            qv::Ref<qv::Array<qv::Ref<TarvoEngine::Component>>> all = go->GetComponents<TarvoEngine::Component>();
            for (int32_t i = 0; i < all->Length(); ++i)
                n += HandlersBoundTo(all->Data()[i].get(), logic.get());
        }
        return n;
    }
    int32_t NodeHandlers(const qv::Ref<Game::tutorial>& logic)
    {
        // Goes over the fields of the logic class that hold graph nodes and counts the handlers on
        // each node that point back at the logic. A node field that is still null adds nothing.
        int32_t n = 0;
        qv::EnsureDescribed(logic->GetClass());
        for (const qv::FieldInfo& f : logic->GetClass()->fields)
            if (f.type != nullptr && f.type->IsSubclassOf(&Game::LogicNode::s_Type))
                if (qv::Ref<System::Object> node = FieldAt<qv::Ref<System::Object>>(logic.get(), f.name);
                    !node.IsNull())
                    n += HandlersBoundTo(node.get(), logic.get());
        return n;
    }
    // Stands in for the component that would raise the event: it reads the private delegate by
    // name and invokes its entries in subscription order. A must be the event's argument type,
    // since the cast is unchecked. An event without handlers fails the test here, but the
    // assertion leaves only this helper and the caller goes on.
    template <class A> static void Raise(System::Object* source, const char* event, qv::Ref<A> args)
    {
        qv::Ref<System::Delegate> list = FieldAt<qv::Ref<System::Delegate>>(source, event);
        ASSERT_FALSE(list.IsNull()) << event;
        qv::Ref<qv::Array<qv::Ref<System::Delegate>>> entries = list->GetInvocationList();
        for (int32_t i = 0; i < entries->Length(); ++i)
            static_cast<qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<A>)>*>(entries->Data()[i].get())
                ->Invoke(source, args);
    }
    size_t WarningsAndErrors() const
    {
        // A log line begins with its level as one digit. Plain messages carry '3' and are left
        // out; any other first character counts.
        size_t n = 0;
        for (const std::string& line : LogLines())
            n += line[0] != '3' ? 1 : 0; // errors, warnings, exceptions
        return n;
    }

    // Lookup number to object name, filled in SetUp. The room map uses the same numbers as keys,
    // so names[n] is the name room[n] was made with.
    std::map<int, std::string> names;
    std::map<int, qv::Ref<TarvoEngine::GameObject>> room;
    qv::Ref<Game::InventoryManager> inventory;
};

// Constructing the logic directly, without its component, shows what the constructor alone sets:
// neither Awake nor Start has run, so no object has been looked up yet.
TEST_F(TutorialGraphTest, AFreshLogicObjectHoldsTheGraphsDefaults)
{
    qv::Ref<Game::tutorial> logic = qv::New<Game::tutorial>();
    for (int i = 1; i <= 25; ++i)
        EXPECT_FALSE(FieldAt<bool>(logic.get(), ("flag" + std::to_string(i)).c_str())) << i;
    for (int i = 1; i <= 222; ++i)
        EXPECT_TRUE(
            FieldAt<qv::Ref<TarvoEngine::GameObject>>(logic.get(), ("object" + std::to_string(i)).c_str()).IsNull())
            << i;
    // The animation target lists start as empty lists, not as null, so code that reads their
    // length needs no null check.
    for (int i = 1; i <= 28; ++i)
        EXPECT_EQ(FieldAt<qv::Ref<Game::GraphObjectList>>(logic.get(),
                                                          ("playAnimation" + std::to_string(i) + "_In_0").c_str())
                      ->Length(),
                  0)
            << i;
    EXPECT_EQ(FieldAt<float>(logic.get(), "delay10_In_0"), 15.0f);
    EXPECT_EQ(FieldAt<float>(logic.get(), "fadeScreen7_FadeOut_0"), 0.0f);
    // Expected hint set of setHintSet1 to setHintSet4, in that order: the third and fourth both
    // hold 1.
    const int32_t sets[] = {-1, 0, 1, 1};
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(FieldAt<int32_t>(logic.get(), ("setHintSet" + std::to_string(i) + "_In_1").c_str()), sets[i - 1]);
}

TEST_F(TutorialGraphTest, AwakeSubscribesTheNodeHandlersAndOnDestroyRemovesExactlyThose)
{
    LogLines().clear();
    qv::Ref<Game::tutorialComponent> graph = Add<Game::tutorialComponent>(Make("Tutorial Graph"));
    // This second reference keeps the logic alive once its component is destroyed, so that its
    // nodes can still be read and the removal counted.
    qv::Ref<Game::tutorial> logic = graph->logic;
    ASSERT_FALSE(logic.IsNull()) << "the version matches";
    EXPECT_EQ(NodeHandlers(logic), 145);
    EXPECT_EQ(FieldAt<qv::Ref<TarvoEngine::GameObject>>(logic.get(), "m_Parent"), graph->get_gameObject());
    EXPECT_TRUE(LogLines().empty());
    // DestroyImmediate runs OnDestroy before it returns, so the count below needs no frame in
    // between.
    TarvoEngine::Object::DestroyImmediate(graph);
    EXPECT_EQ(NodeHandlers(logic), 0);
}

TEST_F(TutorialGraphTest, StartSubscribesEverySceneEventOnceAndEnableAfterDisableRestoresThem)
{
    BuildRoom();
    // Cleared after the room is built, so that messages from building it are not held against the
    // graph.
    LogLines().clear();
    qv::Ref<Game::tutorialComponent> graph = Place();
    qv::Ref<Game::tutorial> logic = graph->logic;
    EXPECT_EQ(SceneSubscriptions(logic), 74);
    // BuildRoom adds no PuzzleItemSolvedEvent, so finding one proves that Start added it. The same
    // holds for the receivers' drop events below.
    for (int n : kSolved)
        EXPECT_FALSE(room[n]->GetComponent<Game::PuzzleItemSolvedEvent>().IsNull()) << n;
    // The spinner and the code lock are solved like the probe items and get the same event
    // component, though BuildRoom gives them components of other types.
    for (int n : {39, 23})
        EXPECT_FALSE(room[n]->GetComponent<Game::PuzzleItemSolvedEvent>().IsNull()) << n;
    for (int n : kReceivers)
        EXPECT_FALSE(room[n]->GetComponent<Game::InventoryDroppedOnReceiverEvent>().IsNull()) << n;
    qv::Ref<Game::GraphStartEvent> start =
        Game::GraphRuntime::GetMasterGameObject()->GetComponent<Game::GraphStartEvent>();
    ASSERT_FALSE(start.IsNull());
    EXPECT_EQ(HandlersBoundTo(start.get(), logic.get()), 2);
    // Deactivating the object disables the component synchronously, so both counts must be zero at
    // once, with no Update in between.
    graph->get_gameObject()->SetActive(false);
    EXPECT_EQ(SceneSubscriptions(logic), 0);
    EXPECT_EQ(HandlersBoundTo(start.get(), logic.get()), 0);
    // A scene event while disabled runs nothing: the code lock's inactive check would show a box.
    room[23]->GetComponent<Game::SymbolCodePuzzle>()->Check();
    graph->get_gameObject()->SetActive(true);
    EXPECT_EQ(SceneSubscriptions(logic), 74);
    // The start event is counted after an Update and must be at 2, not 4: handlers hooked on top
    // of ones still in place would run the level's start twice.
    graph->Update();
    EXPECT_EQ(HandlersBoundTo(start.get(), logic.get()), 2) << "hooked again once";
    EXPECT_EQ(WarningsAndErrors(), 0u);
}

TEST_F(TutorialGraphTest, AFaceSourceWithoutAFaceGetsNothingAndLogsNothing)
{
    BuildRoom(43);
    LogLines().clear();
    qv::Ref<Game::tutorialComponent> graph = Place();
    // Two fewer than the 74 of a full room: both missing subscriptions belong to the one face that
    // is not there.
    EXPECT_EQ(SceneSubscriptions(graph->logic), 72);
    // Unlike a solve or drop event, which Start adds where it is missing, a missing face is left
    // missing.
    EXPECT_TRUE(room[43]->GetComponent<Game::Face>().IsNull()) << "no component added";
    EXPECT_EQ(WarningsAndErrors(), 0u);
}

TEST_F(TutorialGraphTest, GogglesHandlersStoreTheirValueBeforeTheirChains)
{
    BuildRoom();
    qv::Ref<Game::tutorialComponent> graph = Place();
    qv::Ref<Game::GogglesEventArgs> args = qv::New<Game::GogglesEventArgs>();
    args->Value = Text("lens");
    qv::Ref<Game::Goggles> goggles = room[57]->GetComponent<Game::Goggles>();
    Raise(goggles.get(), "TurnedOn", args);
    EXPECT_EQ(graph->logic->Value_gogglesValue1()->ToUtf8(), "lens");
    EXPECT_EQ(graph->logic->Value_gogglesValue2()->ToUtf8(), "lens");
    EXPECT_EQ(graph->logic->Value_gogglesValue3()->ToUtf8(), "") << "turning on runs only events 1 and 2";
    // The same argument object is reused with a new text. That the first value still reads "lens"
    // at the end shows the handlers took the text out and did not keep the argument object.
    args->Value = Text("off");
    Raise(goggles.get(), "TurnedOff", args);
    EXPECT_EQ(graph->logic->Value_gogglesValue3()->ToUtf8(), "off");
    EXPECT_EQ(graph->logic->Value_gogglesValue1()->ToUtf8(), "lens");
}

// Raises the drop events directly, so that the graph's own comparison of the dropped item is what
// decides. The inactive event must store the item and stop there; the active one must store it and
// then try both comparisons.
TEST_F(TutorialGraphTest, ADropOnAnInactiveReceiverOnlyStoresOnAnActiveOneBothComparisonsRun)
{
    BuildRoom();
    qv::Ref<Game::tutorialComponent> graph = Place();
    qv::Ref<Game::InventoryDroppedOnReceiverEvent> receiver =
        room[26]->GetComponent<Game::InventoryDroppedOnReceiverEvent>(); // itemDroppedEvent3's source
    qv::Ref<Game::VisibilityController> revealed = room[28]->GetComponent<Game::VisibilityController>();
    qv::Ref<Game::InventoryDroppedEventArgs> args = qv::New<Game::InventoryDroppedEventArgs>();
    // Both items are held from the start, so the count tells the cases apart: 2 after the inactive
    // drop, 1 after the first match, 0 after the second.
    for (int n : {27, 31})
        inventory->Items->Add(room[n]->GetComponent<Game::InventoryItem>());
    args->Item = room[27];
    Raise(receiver.get(), "ItemDroppedInactive", args);
    EXPECT_EQ(graph->logic->Value_droppedItem3(), room[27]);
    EXPECT_FALSE(revealed->get_IsVisible()) << "stored only";
    EXPECT_EQ(inventory->Items->get_Count(), 2);
    // The first comparison's item (object206) matches: removed and its copy revealed.
    Raise(receiver.get(), "ItemDropped", args);
    EXPECT_TRUE(revealed->get_IsVisible());
    EXPECT_EQ(inventory->Items->get_Count(), 1);
    // The second comparison's item (object217) matches through the same event.
    revealed->SetVisible(false);
    args->Item = room[31];
    Raise(receiver.get(), "ItemDropped", args);
    EXPECT_TRUE(revealed->get_IsVisible());
    EXPECT_EQ(inventory->Items->get_Count(), 0);
}

// The display makes the order visible: of two lines shown in one frame, the first becomes the
// current line and the second waits as pending. Had the higher numbered delay run first, the two
// texts would be swapped.
TEST_F(TutorialGraphTest, OfTwoDelaysEndingInOneFrameTheLowerNumberedChainRunsFirst)
{
    BuildRoom();
    Add<Game::HUD>(room[60]);
    qv::Ref<Game::ScreenTextDisplay> lines = Add<Game::ScreenTextDisplay>(Make("Text Lines"));
    qv::Ref<Game::tutorialComponent> graph = Place();
    // delay6 (1 s) and delay8 (0.5 s, started half a second later) end in the fourth frame; each
    // chain's first step shows a line, and the display shows the first and holds the second.
    s_DeltaTime = 0.25f;
    // With 0.25 s a frame, delay6 goes 1.0, 0.75, 0.5 over the first two updates. delay8 then
    // starts at 0.5, so both stand at 0.25 after the third update and reach 0 in the fourth. A
    // quarter is exact in binary, so no rounding moves an end by a frame.
    graph->logic->Relay_delay6_In();
    graph->Update();
    graph->Update();
    graph->logic->Relay_delay8_In();
    graph->Update();
    EXPECT_TRUE(lines->get_Current().IsNull() || lines->get_Current()->ToUtf8().empty()) << "nothing ended yet";
    graph->Update();
    ASSERT_FALSE(lines->get_Current().IsNull());
    EXPECT_EQ(lines->get_Current()->ToUtf8(), "TUTORIAL_LINE_05");
    ASSERT_FALSE(lines->get_PendingText().IsNull());
    EXPECT_EQ(lines->get_PendingText()->ToUtf8(), "TUTORIAL_LINE_14");
}

TEST_F(TutorialGraphTest, AFinishingAnimationsChainRunsBeforeACompletingDelays)
{
    BuildRoom();
    qv::Ref<Game::ScreenFader> fader = Add<Game::ScreenFader>(Make("Fader"));
    qv::Ref<Game::tutorialComponent> graph = Place();
    // delay17 (0.5 s) ends in the second frame, fading out black over 0.5 s; playAnimation13, whose
    // target holds no animation from the second frame on, finishes then and fades out white over
    // 0.3 s. The fade started last replaces the other, so it shows which chain ran second.
    s_DeltaTime = 0.25f;
    graph->logic->Relay_delay17_In();
    graph->Update();
    EXPECT_EQ(fader->get_State(), Game::ScreenFader::kClear) << "nothing ended yet";
    // The node is given a target by hand instead of being played. The object has no animation to
    // wait for, so the node counts as finished in the next update, the same one in which delay17
    // runs out.
    qv::Ref<System::Object> played = FieldAt<qv::Ref<System::Object>>(graph->logic.get(), "playAnimation13");
    ASSERT_FALSE(played.IsNull());
    FieldAt<qv::Ref<TarvoEngine::GameObject>>(played.get(), "target") = Make("Played Object");
    graph->Update();
    EXPECT_EQ(fader->get_State(), Game::ScreenFader::kFadingToColour);
    // The fader is not updated in this test, so the time left is still the full length of the fade
    // started last: 0.5 s for the delay's black one, where the animation's white one would read
    // 0.3 s.
    EXPECT_FLOAT_EQ(fader->get_TimeLeft(), 0.5f) << "the animation's fade came last";
    EXPECT_FLOAT_EQ(fader->get_CurrentColour().r, 0.0f) << "the fade is not the delay's black one";
    // A finished animation node lets its target go, so it cannot finish a second time in a later
    // frame.
    EXPECT_TRUE(FieldAt<qv::Ref<TarvoEngine::GameObject>>(played.get(), "target").IsNull());
}

TEST_F(TutorialGraphTest, AVersionMismatchLogsOneLevelTwoLineOverAHundredFrames)
{
    // The graph's version literal is the runtime's: a mismatch is made by changing the runtime's.
    qv::Ref<System::String> version = Game::GraphRuntime::get_Version();
    // The version is shared static state, and the graph must be added after the change because the
    // check runs as it wakes.
    Game::GraphMasterComponent::S().s_Version = Text("another version");
    LogLines().clear();
    qv::Ref<Game::tutorialComponent> graph = Add<Game::tutorialComponent>(Make("Tutorial Graph"));
    graph->Start();
    for (int i = 0; i < 100; ++i)
        graph->Update();
    // With no logic behind it the setter has nothing to write to and must simply return; the
    // getter below must do the same and report false.
    graph->set_flag12(true);
    // Put back before the first expectation, because a failing ASSERT leaves the test at once and
    // would otherwise hand the changed version on to the tests after it.
    Game::GraphMasterComponent::S().s_Version = version;
    EXPECT_TRUE(graph->logic.IsNull());
    EXPECT_FALSE(graph->get_flag12()) << "no logic: the property reads false";
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0].substr(0, 2), "0 ");
}

// A literal of the graph's table by its id ("Clip15" -> its clip name).
std::string TutorialLiteral(std::string_view id)
{
    // The id has to be one of the table's: an unknown one gives an empty text, and comparing with
    // that would match an empty line or an empty message box.
    for (const TutorialLiteralRow& row : kTutorialLiterals)
        if (row.id == id)
            return row.text;
    return {};
}

// The chains on a room the player could play: the controller on a camera rig, faces with views, the
// fader, the text lines, the touch interface, the HUD with its viewer, the pointers, the cutscenes
// and their camera, visibility controllers on the hidden objects, real clips where an animation's
// length matters, and a save path. Frames are 1/60 s.
class TutorialChainTest : public TutorialGraphTest
{
  protected:
    // The native clips are owned by this fixture, not by the scene. They go last, after the base
    // has taken down the objects whose animations and sources refer to them.
    void TearDown() override
    {
        graph = nullptr;
        TutorialGraphTest::TearDown();
        for (::AnimationClip* clip : clips)
            DestroySingleObject(clip);
        for (::AudioClip* clip : nativeSounds)
            DestroySingleObject(clip);
    }
    // Static, together with the value it returns, because it replaces an engine call and so has to
    // be a plain function without an object.
    static float LevelTime() { return s_LevelTime; }
    void BuildPlayableRoom(bool withCutsceneCamera = true)
    {
        // All frame counts in these tests rest on this step: 0.3 s is 18 frames, 0.5 s is 30, 1 s
        // is 60 and 2 s is 120. They are compared with a tolerance of a frame or two, since 1/60
        // is not exact in a float.
        s_DeltaTime = 1.0f / 60.0f;
        s_LevelTime = 0.0f;
        // A test may build the room several times. emplace first destroys the replacement still in
        // place, which gives the engine call back, and then installs a new one.
        levelTime.emplace(TarvoEngine::icall::Time_get_timeSinceLevelLoad, &LevelTime);
        rig = Make("Main Camera");
        rig->AddComponent<TarvoEngine::Camera>();
        Add<Game::TouchReceiver>(rig);
        camera = Add<Game::CameraController>(rig);
        camera->moveRate = 8.0f;
        camera->startRate = 8.0f;
        // The rig and its camera controller come first, then the room, then the controller that
        // joins the two through mainCamera. The components that the graph's chains reach are added
        // after these.
        BuildRoom(0, true);
        controller = Wake(room[3]->GetComponent<Game::GameController>());
        controller->mainCamera = rig->get_transform();
        camera->SetActive(true);
        AddSavePath(Make("Managers"));
        fader = Add<Game::ScreenFader>(Make("Screen Fader"));
        lines = Add<Game::ScreenTextDisplay>(Make("Text Lines"));
        touches = Add<Game::TouchInterface>(Make("Touches"));
        hud = Add<Game::HUD>(room[60]);
        hud->Viewer = Add<Game::InventoryViewer>(Make("Inventory Viewer"));
        hud->TextBoxTitle = Add<Game::LabelWidget>(Make("Text Box Title"));
        // A second inventory manager, on the object the graph knows as the bar. Its back button
        // and selection are what the chains switch, while `inventory` is the one BuildRoom put on
        // its own root.
        barManager = Add<Game::InventoryManager>(room[8]);
        for (int n : {47, 48, 49})
            pointers[n] = Add<Game::FadingIndicator>(room[n]);
        // Visible from the start, because the chains under test hide them; a hidden object could
        // not show that a hide step ran.
        for (int n : {69, 75, 88})
        {
            shown[n] = Add<Game::VisibilityController>(room[n]);
            shown[n]->SetVisible(true);
        }
        // The track array is present but empty: the cutscenes run without moving anything, and the
        // tests look at when they start and end.
        for (int n : {71, 86})
        {
            cutscenes.push_back(Add<Game::Cutscene>(room[n]));
            cutscenes.back()->tracks = Game::CutsceneTrackArray::New(0);
        }
        // Without this camera the finale's cutscene is refused, which is the case the finale test
        // runs second.
        if (withCutsceneCamera)
            Add<TarvoEngine::Camera>(room[6])->set_enabled(false);
        // The last mechanism's two animations share their target: 0.5 s, then 2 s.
        AddClip(72, "Clip15", 0.5f);
        AddClip(72, "Clip16", 2.0f);
    }
    // A clip of `seconds` under the literal `id`'s name on object number n's animation.
    void AddClip(int n, const char* id, float seconds)
    {
        // An object may get several clips, as number 72 does, and they share one animation
        // component. The native animation is recorded only when the component is created, so Frame
        // advances it once and not once for each clip.
        qv::Ref<TarvoEngine::Animation> animation = room[n]->GetComponent<TarvoEngine::Animation>();
        if (animation.IsNull())
        {
            animation = room[n]->AddComponent<TarvoEngine::Animation>();
            animations.push_back(static_cast<::Animation*>(GetCachedNativePointer(animation.get())));
        }
        clips.push_back(MakeLegacyClip(TutorialLiteral(id).c_str(), seconds));
        // The clip is registered under the literal's text, the name the graph plays it by. The
        // vector keeps the native clip for TearDown, and the animation receives its managed
        // wrapper.
        animation->AddClip(qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(clips.back())),
                           Text(TutorialLiteral(id).c_str()));
    }
    void PlaceGraph(bool flag12, bool flag21 = false)
    {
        // The flags are set between Awake and Start: the setters need the logic that Awake makes,
        // and the start of the level must already find them. flag12 true leads to the opening,
        // false to the resume, and flag21 says whether the release has happened.
        graph = Add<Game::tutorialComponent>(Make("Tutorial Graph"));
        graph->set_flag12(flag12);
        graph->set_flag21(flag21);
        graph->Start();
        // The solve events were added by the graph's Start, so they can be started only after it.
        // No engine loop does that here, and objects without such a component are skipped.
        for (const auto& [n, go] : room)
            if (qv::Ref<Game::PuzzleItemSolvedEvent> e = go->GetComponent<Game::PuzzleItemSolvedEvent>())
                e->Start();
    }
    // One frame: animation time, the cutscenes, the camera, the graph, the fader (the text lines
    // hold what the chains showed: the current line and the one waiting for it).
    void Frame()
    {
        // Animation time moves before the graph looks at it, so a clip that ends in this frame is
        // seen as ended by the graph in the same frame. Several tests rely on that when they
        // compare the frame of a save with the frame a clip stopped.
        now += s_DeltaTime;
        s_LevelTime += s_DeltaTime;
        for (::Animation* a : animations)
            a->UpdateAnimation(now);
        for (const qv::Ref<Game::Cutscene>& c : cutscenes)
            UpdateIfPlaying(c);
        camera->Update();
        camera->LateUpdate();
        // A fade started by the graph is already advanced by the fader in the same frame. A chain
        // that the fader starts at a fade's end runs after the graph's update, so a delay begun
        // there is first counted in the next frame.
        graph->Update();
        // The fader is made after the graph: its update comes after the graph's.
        if (fader->get_gameObject()->get_activeSelf())
            fader->Update();
        ++frame;
    }
    // Frames until `done` holds (at most `limit`); the frames run.
    template <class F> int FramesUntil(F done, int limit = 2000)
    {
        // The qualified name is needed: this member hides the free function of the same name. The
        // result is the number of frames that ran, and a condition that does not come true ends
        // the wait at the limit, so callers check the number or the state afterwards.
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    bool Showing(const char* id) const
    {
        // A line counts as showing while it waits behind another one too. The display is not
        // updated by Frame, so a line shown by a chain would otherwise stay pending and be missed.
        const std::string key = TutorialLiteral(id);
        auto is = [&](const qv::Ref<System::String>& t) { return !t.IsNull() && t->ToUtf8() == key; };
        return is(lines->get_Current()) || is(lines->get_PendingText());
    }
    bool LineShown() const
    {
        return !lines->get_Current().IsNull() && !lines->get_Current()->ToUtf8().empty() && lines->get_Alpha() > 0.0f;
    }
    // Everything built goes, for a case that builds the room again.
    void ClearRoom()
    {
        // The graph goes first, so that it can take its handlers off sources that still exist.
        // Then the room, then what was built outside of it.
        TarvoEngine::Object::DestroyImmediate(graph->get_gameObject());
        for (auto& [n, go] : room)
            TarvoEngine::Object::DestroyImmediate(go);
        for (qv::Ref<TarvoEngine::GameObject> go :
             {rig, fader->get_gameObject(), lines->get_gameObject(), touches->get_gameObject(),
              progress->get_gameObject(), hud->Viewer->get_gameObject(), hud->TextBoxTitle->get_gameObject()})
            TarvoEngine::Object::DestroyImmediate(go);
        // The containers must be emptied along with the objects: the native animation pointers
        // would dangle and Frame would advance them, and old cutscenes would still be updated. The
        // native clips stay in their own vectors until TearDown.
        room.clear();
        pointers.clear();
        shown.clear();
        animations.clear();
        cutscenes.clear();
    }
    qv::Ref<Game::Face> FaceOf(int n) { return room[n]->GetComponent<Game::Face>(); }
    // Compares the camera's target, which changes as soon as a focus starts. It says where the
    // camera is headed; whether it has arrived shows in the input blocks.
    bool CameraOn(int n) { return camera->get_TargetCamera() == FaceOf(n)->GetCameraTarget(); }
    // The event's handlers take no data from it, so the argument is null. This is the entry to
    // either the opening or the resume.
    void GameLoaded() { Raise(controller.get(), "GameLoaded", qv::Ref<System::EventArgs>()); }

    qv::Ref<TarvoEngine::GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::ScreenFader> fader;
    qv::Ref<Game::ScreenTextDisplay> lines;
    qv::Ref<Game::TouchInterface> touches;
    qv::Ref<Game::HUD> hud;
    qv::Ref<Game::InventoryManager> barManager;
    qv::Ref<Game::tutorialComponent> graph;
    std::map<int, qv::Ref<Game::FadingIndicator>> pointers;
    std::map<int, qv::Ref<Game::VisibilityController>> shown;
    // Native clips owned by the fixture and destroyed in TearDown. The animations further down are
    // the opposite: borrowed pointers to components that belong to the room.
    std::vector<::AnimationClip*> clips;
    std::vector<::AudioClip*> nativeSounds;
    std::vector<::Animation*> animations;
    std::vector<qv::Ref<Game::Cutscene>> cutscenes;
    // The clock handed to the native animations, in seconds since the fixture began. It is kept in
    // double so that adding many small steps does not drift noticeably.
    double now = 0.0;
    int frame = 0;
    static inline float s_LevelTime = 0.0f;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> levelTime;
};

TEST_F(TutorialChainTest, TheOpeningIsBlackAtOnceFadesInWithItsCutsceneAndTheFirstLineWaitsForATap)
{
    // Collects the asserts that fail while this object lives, so that expected ones do not end the
    // test.
    FailedAsserts asserts; // the pointers have no renderers here
    BuildPlayableRoom();
    PlaceGraph(true);
    // A native clip with a name and no audio data is enough, since the test asks whether a source
    // was made for it and not what is heard.
    auto* sound =
        static_cast<::AudioClip*>(Object::Produce(::TypeOf<::AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    sound->SetName("Opening Sound");
    nativeSounds.push_back(sound);
    graph->set_soundClip3(qv::AsObject<TarvoEngine::AudioClip>(GetOrCreateScriptingWrapper(sound)));
    // The sources the opening's sound node made for its clip.
    auto playing = [&]
    {
        qv::Ref<Game::PlaySoundNode> node = FieldAt<qv::Ref<Game::PlaySoundNode>>(graph->logic.get(), "playSound3");
        return !node.IsNull() && node->get_Created()->get_Count() > 0;
    };
    // Blocks are counted, not switched: each fade, delay, move or cutscene adds one and gives it
    // back. Comparing with the count before the chain catches a block that was lost as well as one
    // given back twice.
    const int32_t before = controller->InputBlockCount();
    GameLoaded();
    EXPECT_FALSE(playing()) << "the sound waits for the fade-in";
    EXPECT_FALSE(barManager->ShowBackButton) << "the back button off";
    EXPECT_EQ(hud->Viewer->get_Visible(), 0) << "the bar hidden";
    EXPECT_EQ(fader->get_Progress(), 1.0f) << "black at once";
    EXPECT_EQ(fader->get_CurrentColour().r, 0.0f);
    EXPECT_EQ(controller->InputBlockCount(), before + 1) << "the 0 s fade holds its block until its end";
    EXPECT_TRUE(shown[88]->get_IsVisible());
    // The 0 s fade ends in the fader's next update: the 2 s fade-in and the cutscene start there.
    Frame();
    EXPECT_TRUE(fader->IsFadingClear());
    EXPECT_TRUE(playing()) << "playSound3 in the frame of the fade-in call";
    EXPECT_TRUE(camera->IsInCutscene());
    EXPECT_FALSE(Showing("Line01"));
    // Two seconds are 120 frames; the tolerance covers the frame in which the fade started, which
    // may already count.
    const int cleared = FramesUntil([&] { return !fader->IsFading(); });
    EXPECT_NEAR(cleared, 120, 1) << "2 s at 1/60 s";
    // The cutscene's end: object152 hidden and the first line up, the next touch captured.
    EXPECT_EQ(shown[88]->get_IsVisible(), !Showing("Line01"));
    FramesUntil([&] { return Showing("Line01"); });
    EXPECT_FALSE(camera->IsInCutscene());
    EXPECT_FALSE(shown[88]->get_IsVisible());
    EXPECT_TRUE(touches->get_IsInputCaptured());
    EXPECT_EQ(controller->InputBlockCount(), before) << "the fades and the cutscene gave their blocks back";
    // The line stays until the tap.
    for (int i = 0; i < 120; ++i)
        Frame();
    EXPECT_TRUE(Showing("Line01"));
    // The tap: the line goes, the camera glides onto object79's face, held for the move and 1 s.
    touches->TouchBegan(0, 10.0f, 10.0f);
    EXPECT_FALSE(touches->get_IsInputCaptured());
    EXPECT_TRUE(CameraOn(16)) << "object79's face";
    EXPECT_TRUE(controller->get_IsInputBlocked());
    // The count starts at the tap, so it measures the delay that runs alongside the camera move: 1
    // s is 60 frames, and the line comes whether or not the glide is over.
    const int third = FramesUntil([&] { return Showing("Line03"); });
    EXPECT_NEAR(third, 60, 1) << "1 s after the focus started";
    // The delay's block is back; a glide takes a little over a second, so the focus may hold its own
    // for a frame or two more.
    EXPECT_LE(controller->InputBlockCount(), before + 1);
    EXPECT_TRUE(FaceOf(43)->get_Locked());
    // The counter is read inside the condition, once for each time it is asked, so it adds up the
    // frames of these five seconds in which touches were still refused.
    int blockedFrames = 0;
    const int fourth = FramesUntil(
        [&]
        {
            blockedFrames += controller->get_IsInputBlocked() ? 1 : 0;
            return Showing("Line04");
        });
    EXPECT_NEAR(fourth, 300, 1) << "5 s later";
    EXPECT_LE(blockedFrames, 2) << "touches free meanwhile, once the glide has ended";
    EXPECT_FALSE(FaceOf(43)->get_Locked()) << "object13's face unlocked";
    EXPECT_EQ(controller->InputBlockCount(), before);
}

TEST_F(TutorialChainTest, TheResumeSitsOnTheStartingFaceHidesObject153AndSwitchesComponentsOnlyAfterTheRelease)
{
    for (bool released : {false, true})
    {
        SCOPED_TRACE(released ? "flag21 true" : "flag21 false");
        FailedAsserts asserts;
        BuildPlayableRoom();
        // The object gets a component that starts switched off, so the test can see whether the
        // resume switched it on. That must happen with flag21 set and not without it.
        qv::Ref<TarvoEngine::AudioSource> source = Add<TarvoEngine::AudioSource>(room[74]);
        source->set_enabled(false);
        PlaceGraph(false, released);
        // Every save comes after the first look at the starting face, whose line is then spent.
        graph->set_flag22(true);
        const int32_t before = controller->InputBlockCount();
        GameLoaded();
        EXPECT_TRUE(CameraOn(51)) << "object82's face at once";
        EXPECT_EQ(controller->get_CurrentFace(), FaceOf(51));
        EXPECT_FALSE(shown[88]->get_IsVisible()) << "object153 hidden";
        EXPECT_FALSE(fader->get_gameObject()->get_activeSelf()) << "never black";
        EXPECT_EQ(source->get_enabled(), released);
        EXPECT_TRUE(barManager->ShowBackButton) << "the opening's steps did not run";
        EXPECT_EQ(controller->InputBlockCount(), before);
        for (int i = 0; i < 30; ++i)
            Frame();
        // The condition is true when there is a current line and it has text; a null line and an
        // empty one both pass as no line.
        EXPECT_FALSE(lines->get_Current().IsNull() == false && !lines->get_Current()->ToUtf8().empty()) << "no line";
        ClearRoom();
    }
}

TEST_F(TutorialChainTest, PointersFollowTheFacesAndTheLockedFaceRepeatsItsWaitButItsLineComesOnce)
{
    FailedAsserts asserts;
    BuildPlayableRoom();
    PlaceGraph(true);
    const int32_t before = controller->InputBlockCount();
    // faceEvent1's face focused: 1 s held, then line 5 and object24's pointer on.
    FaceOf(43)->Enter();
    EXPECT_TRUE(controller->get_IsInputBlocked());
    EXPECT_NEAR(FramesUntil([&] { return Showing("Line05"); }), 60, 1);
    EXPECT_TRUE(pointers[47]->get_Active());
    EXPECT_EQ(controller->InputBlockCount(), before);
    // The item behind puzzleSolvedEvent1: object32's face unlocked and focused, the pointer off, in
    // the same event.
    ASSERT_TRUE(FaceOf(7)->get_Locked());
    room[9]->GetComponent<ProbeItem>()->Solve();
    EXPECT_FALSE(FaceOf(7)->get_Locked());
    EXPECT_TRUE(CameraOn(7));
    EXPECT_FALSE(pointers[47]->get_Active());
    FramesUntil([&] { return !controller->get_IsInputBlocked(); });
    EXPECT_EQ(controller->InputBlockCount(), before);
    // faceEvent5's face focused twice with flag2 false: each time object22's face locked, 1 s held,
    // line 6 and a tap wait; the tap shows the bar; line 13 (and its flash) only the first time.
    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE(round);
        // Each round starts from the opposite of what it checks: the face unlocked, no line, the
        // bar hidden. What the first round left behind would otherwise pass for the second round's
        // work.
        FaceOf(16)->Unlock();
        lines->ShowLine(System::String::Empty(), false, 0.0f);
        hud->Viewer->SetVisible(0);
        FaceOf(50)->Enter();
        EXPECT_TRUE(FaceOf(16)->get_Locked());
        EXPECT_TRUE(controller->get_IsInputBlocked());
        EXPECT_NEAR(FramesUntil([&] { return Showing("Line06"); }), 60, 1);
        EXPECT_TRUE(touches->get_IsInputCaptured());
        EXPECT_EQ(controller->InputBlockCount(), before);
        touches->TouchBegan(0, 5.0f, 5.0f);
        EXPECT_EQ(hud->Viewer->get_Visible(), 1) << "the inventory bar shown";
        EXPECT_TRUE(graph->get_flag3());
        EXPECT_EQ(Showing("Line13"), round == 1);
        // The exit ends the visit, so that the next Enter is a new focus and raises the event
        // again.
        FaceOf(50)->Exit();
        EXPECT_EQ(controller->InputBlockCount(), before);
    }
}

TEST_F(TutorialChainTest, TheLastMechanismStartsItsSecondAnimationWithTheMoveAndSavesAfterItAndTheActiveItem)
{
    FailedAsserts asserts;
    BuildPlayableRoom();
    PlaceGraph(true);
    // Saved reports whether a save was asked since it was last called and forgets it. Calling it
    // here drops whatever building and starting the room asked for.
    Saved();
    const int32_t before = controller->InputBlockCount();
    qv::Ref<TarvoEngine::Animation> animation = room[72]->GetComponent<TarvoEngine::Animation>();
    qv::Ref<Game::PuzzleItem> last = room[15]->GetComponent<Game::PuzzleItem>();
    ASSERT_FALSE(last.IsNull());
    room[81]->GetComponent<ProbeItem>()->Solve();
    EXPECT_TRUE(animation->IsPlaying(Text(TutorialLiteral("Clip15").c_str())));
    EXPECT_TRUE(FaceOf(73)->get_Locked());
    // The first clip ends: the face unlocked, the camera moving onto it and the second clip playing,
    // in that one frame.
    const int first = FramesUntil([&] { return CameraOn(73); });
    EXPECT_NEAR(first, 30, 2);
    EXPECT_FALSE(FaceOf(73)->get_Locked());
    EXPECT_TRUE(animation->IsPlaying(Text(TutorialLiteral("Clip16").c_str())));
    EXPECT_FALSE(Saved());
    // The checkpoint waits for the 2 s clip, not for the camera: the focus gives its block back
    // first, then the clip ends and object113 becomes active, and the save is asked in that frame.
    const qv::Ref<System::String> second = Text(TutorialLiteral("Clip16").c_str());
    int arrived = -1, clipEnded = -1, saved = -1;
    for (int i = 0; i < 300 && saved < 0; ++i)
    {
        Frame();
        // Two blocks are held after the first clip, the camera's and the second clip's. The count
        // falling to one above the start therefore means that one of them has been given back, and
        // the comparisons below show it happened before the clip's end.
        if (arrived < 0 && controller->InputBlockCount() == before + 1)
            arrived = i;
        if (clipEnded < 0 && !animation->IsPlaying(second))
            clipEnded = i;
        if (Saved())
        {
            saved = i;
            // State 2 is the active state. The other branch checks in the frames before that the
            // item did not become active early.
            EXPECT_EQ(last->get_State(), 2) << "object113 active before the checkpoint";
        }
        else
            EXPECT_NE(last->get_State(), 2) << "active only with the checkpoint";
    }
    EXPECT_GE(arrived, 0);
    EXPECT_LT(arrived, clipEnded) << "the camera arrives first";
    EXPECT_EQ(saved, clipEnded);
    EXPECT_EQ(controller->InputBlockCount(), before);
}

TEST_F(TutorialChainTest, TheFinaleHidesTwoHoldsInputFifteenSecondsFadesAndEndsTheLevelOnceWithOrWithoutItsCamera)
{
    for (bool withCamera : {true, false})
    {
        SCOPED_TRACE(withCamera ? "with the cutscene camera" : "without it");
        FailedAsserts asserts;
        BuildPlayableRoom(withCamera);
        PlaceGraph(true);
        // The camera must already sit on a face, because the cutscene blends in from the view the
        // game camera has.
        FaceOf(7)->Unlock();
        controller->FocusOnFaceInstant(room[7]);
        const int32_t before = controller->InputBlockCount();
        LogLines().clear();
        room[75]->GetComponent<ProbeItem>()->Solve();
        EXPECT_FALSE(shown[69]->get_IsVisible()) << "object105 hidden";
        EXPECT_FALSE(shown[75]->get_IsVisible()) << "object125 hidden";
        EXPECT_EQ(camera->IsInCutscene(), withCamera) << "blending in from the game camera";
        if (!withCamera)
        {
            size_t warnings = 0;
            for (const std::string& line : LogLines())
                warnings += line[0] == '2' ? 1 : 0;
            EXPECT_GE(warnings, 1u) << "the refused cutscene warns";
        }
        int ended = -1;
        for (int i = 1; i <= 1000 && ended < 0; ++i)
        {
            // Checked before each frame and not just at the ends, so a gap in the block is caught,
            // such as one frame between the end of the wait and the start of the fade.
            EXPECT_TRUE(controller->get_IsInputBlocked()) << "frame " << i;
            Frame();
            if (controller->get_LevelEndedCount() > 0)
                ended = i;
        }
        // 15 s are 900 frames and the 1 s fade adds 60, which makes 960.
        EXPECT_NEAR(ended, 960, 1) << "15 s, then 1 s of fade";
        EXPECT_EQ(fader->get_CurrentColour().r, 0.0f);
        for (int i = 0; i < 30; ++i)
            Frame();
        EXPECT_EQ(controller->get_LevelEndedCount(), 1) << "once";
        EXPECT_EQ(controller->InputBlockCount(), before) << "input free afterwards";
        ClearRoom();
    }
}

// The staged solves, the eyepiece, the code lock, the inventory use and the checkpoints: the
// playable room with what these chains reach (the eyepiece, the spinner, the switch target, the
// goggles view switch, the HUD's eyepiece button, more faces, cutscenes and shown objects).
class TutorialStageTest : public TutorialChainTest
{
  protected:
    void BuildStageRoom()
    {
        BuildPlayableRoom();
        // Two faces that BuildRoom does not know as such: 68 is where the third cutscene's chain
        // sends the camera, and 70 is unlocked by the lens reveal.
        for (int n : {68, 70})
            AddFace(n);
        goggles = room[57]->GetComponent<Game::Goggles>();
        spinner = room[39]->GetComponent<Game::SoundLayerItem>();
        spinner->targets = Game::SoundLayerTargets::New(3);
        switched = Add<Game::SwitchTargetVisibility>(room[74]);
        sequence = Add<Game::GogglesViewSwitch>(room[77]);
        for (int n : {63, 64, 65, 92, 93, 94, 99, 100})
        {
            shown[n] = Add<Game::VisibilityController>(room[n]);
            // The numbers below 99 start visible because their chains hide them; 99 and 100 start
            // hidden because the third cutscene shows them.
            shown[n]->SetVisible(n < 99);
        }
        for (int n : {40, 41, 42, 76})
        {
            cutscenes.push_back(Add<Game::Cutscene>(room[n]));
            cutscenes.back()->tracks = Game::CutsceneTrackArray::New(0);
        }
        Add<TarvoEngine::Camera>(room[59])->set_enabled(false);
        hud->GogglesButton = Make("Goggles Button");
        hud->GogglesButton->SetActive(false);
        Add<Game::MusicManager>(Make("Music"));
    }
    // The three clips of the graph's sounds.
    void GiveSounds()
    {
        // Each clip is stored in nativeSounds before its wrapper is handed out, so TearDown finds
        // it. The graph must have been placed already, because the clips are set on it.
        auto sound = [this](const char* name)
        {
            auto* clip = static_cast<::AudioClip*>(
                Object::Produce(::TypeOf<::AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
            clip->SetName(name);
            nativeSounds.push_back(clip);
            return qv::AsObject<TarvoEngine::AudioClip>(GetOrCreateScriptingWrapper(clip));
        };
        graph->set_soundClip1(sound("Discovery Sound"));
        graph->set_soundClip2(sound("Eyepiece Sound"));
    }
    void AddFace(int n)
    {
        // Built like the views of BuildRoom, except that the height is fixed at 1.5. The heights
        // there go up to 1.0, so these views share no place with them.
        qv::Ref<TarvoEngine::GameObject> view = Make((names[n] + " View").c_str());
        view->get_transform()->SetParent(room[n]->get_transform(), false);
        view->get_transform()->set_position(TarvoEngine::Vector3{float(n % 7) * 0.5f, 1.5f, -5.0f});
        Add<Game::FaceView>(view);
        Add<TarvoEngine::Camera>(view)->set_enabled(false);
        Add<Game::CameraLimitsFixed>(view);
        Add<Game::Face>(room[n]);
    }
    template <class T> qv::Ref<T> Node(const char* name) { return FieldAt<qv::Ref<T>>(graph->logic.get(), name); }
    // Counts the sources the node currently lists as made. The list can be emptied again as frames
    // run, so a test compares it straight after the step it checks.
    int32_t SoundsMade(const char* node) { return Node<Game::PlaySoundNode>(node)->get_Created()->get_Count(); }
    std::string Message() const
    {
        return hud->get_MessageText().IsNull() ? std::string() : hud->get_MessageText()->ToUtf8();
    }
    size_t Exceptions() const
    {
        // Counts the logged lines that name an exception, which is how an error thrown inside a
        // chain becomes visible after it has been caught.
        size_t n = 0;
        for (const std::string& line : LogLines())
            n += line.find("Exception") != std::string::npos ? 1 : 0;
        return n;
    }

    qv::Ref<Game::Goggles> goggles;
    qv::Ref<Game::SoundLayerItem> spinner;
    qv::Ref<Game::SwitchTargetVisibility> switched;
    qv::Ref<Game::GogglesViewSwitch> sequence;
};

TEST_F(TutorialStageTest, TheWhiteFlashTakesTheEyepieceOffAndOnlyAnEyepieceThatWasOnRunsItsTurnedOffChain)
{
    for (bool wasOn : {true, false})
    {
        SCOPED_TRACE(wasOn ? "the eyepiece on" : "the eyepiece off");
        FailedAsserts asserts;
        BuildStageRoom();
        PlaceGraph(true);
        // The turned-off chain clears this flag and shows a line, so the two together tell whether
        // the chain ran.
        graph->set_flag23(true); // as after line 28: the TurnedOff chain would show line 32
        if (wasOn)
            goggles->TurnOn();
        const int32_t before = controller->InputBlockCount();
        graph->logic->Relay_fadeScreen1_FadeOut();
        EXPECT_EQ(controller->InputBlockCount(), before + 1);
        EXPECT_NEAR(FramesUntil([&] { return fader->IsFadingClear(); }), 18, 1) << "0.3 s to white";
        EXPECT_FALSE(goggles->IsOn());
        EXPECT_TRUE(switched->get_IsOn()) << "the switch step after the fade-in's start";
        EXPECT_EQ(graph->get_flag23(), !wasOn);
        EXPECT_EQ(Showing("Line32"), wasOn);
        // The count is the same as during the white fade because one block went and another came
        // in the same frame. Without the second, input would be open while the white is still
        // clearing.
        EXPECT_EQ(controller->InputBlockCount(), before + 1) << "the white's block back, the clearing's taken";
        EXPECT_NEAR(FramesUntil([&] { return !fader->IsFading(); }), 18, 1) << "0.3 s back";
        ClearRoom();
    }
}

TEST_F(TutorialStageTest,
       TheThirdCutsceneItsDelayAndTheTwoShownObjectsStartInOneFrameAndTheSlowReturnFollowsTwoSecondsOn)
{
    FailedAsserts asserts;
    BuildStageRoom();
    PlaceGraph(true);
    const int32_t before = controller->InputBlockCount();
    // Moved away from its rest angle first, so that the slow return has a distance to cover and
    // its end can be recognised.
    spinner->SetAngle(90.0f);
    // At the showing of object187 and object188 the cutscene and the delay have started.
    bool cutsceneFirst = false, delayFirst = false;
    int shownAt = -1;
    // The handler runs in the middle of the chain, at the moment the two objects are shown, and
    // notes what has started by then. After the frame is over the order of steps inside it could
    // no longer be seen.
    Node<Game::VisibilityNode>("visibility3")
        ->add_Shown(qv::MakeDelegateFromLambda<Game::VisibilityNode::Handler>(
            [&](qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
            {
                cutsceneFirst = camera->IsInCutscene();
                delayFirst = FieldAt<bool>(graph->logic.get(), "delay9_active");
                shownAt = frame;
            }));
    graph->logic->Relay_fadeScreen1_FadeOut();
    FramesUntil([&] { return shownAt >= 0; });
    EXPECT_TRUE(cutsceneFirst);
    EXPECT_TRUE(delayFirst);
    EXPECT_TRUE(shown[99]->get_IsVisible());
    EXPECT_TRUE(shown[100]->get_IsVisible());
    EXPECT_FALSE(fader->IsFading()) << "after the white has cleared";
    // The slow return 2 s after the cutscene's start, cutscene over or not.
    const int returned = FramesUntil([&] { return spinner->get_Angle() == spinner->restAngle; });
    EXPECT_NEAR(returned, 120, 1);
    // The cutscene's end: object101's face unlocked, object157 active, object107 locked and the camera
    // moving onto object114's face; the camera's block is the only one left, then none.
    FramesUntil([&] { return !camera->IsInCutscene(); });
    FramesUntil([&] { return CameraOn(68); }, 60);
    EXPECT_FALSE(FaceOf(68)->get_Locked());
    // State 2 is active and 0 is locked: the chain hands over from the spinner to the next item.
    EXPECT_EQ(room[90]->GetComponent<Game::PuzzleItem>()->get_State(), 2);
    EXPECT_EQ(room[39]->GetComponent<Game::PuzzleItem>()->get_State(), 0);
    FramesUntil([&] { return controller->InputBlockCount() == before; });
    EXPECT_EQ(controller->InputBlockCount(), before);
}

TEST_F(TutorialStageTest, TheFirstPutOnHidesTheButtonShowsItsBoxAndSoundTheSecondOnlyClearsFlashingAndLine)
{
    FailedAsserts asserts;
    BuildStageRoom();
    PlaceGraph(true);
    GiveSounds();
    // The eyepiece button's chain: object56's face unlocked, the button shown and flashing, line 28.
    graph->logic->Relay_unlockFace8_In();
    EXPECT_FALSE(FaceOf(45)->get_Locked());
    EXPECT_TRUE(hud->GogglesButton->get_activeSelf());
    EXPECT_TRUE(Showing("Line28"));
    EXPECT_TRUE(graph->get_flag23());
    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE(round);
        // The button, the box and the line are put back before each put-on, so that what is read
        // afterwards is the work of that round alone. The button staying on in the second round
        // shows that the hide step was skipped.
        hud->GogglesButton->SetActive(true);
        hud->ShowMessage(System::String::Empty(), nullptr, 0, 0.0f);
        lines->ShowLine(Text("a line"), false, 0.0f);
        goggles->TurnOn();
        EXPECT_TRUE(graph->get_flag7());
        EXPECT_EQ(hud->GogglesButton->get_activeSelf(), round == 2) << "hidden the first time only";
        EXPECT_EQ(Message(), round == 1 ? TutorialLiteral("Message09") : std::string());
        EXPECT_EQ(SoundsMade("playSound1"), round == 1 ? 1 : 0);
        EXPECT_FALSE(Showing("a line")) << "every put-on clears the line";
        goggles->TurnOff();
        // A frame between the rounds lets the node drop the first round's source from its list, so
        // that 0 in the second round means no new sound was made.
        Frame();
    }
}

TEST_F(TutorialStageTest, TheLensRevealPutsTheEyepieceOnAsTheWhiteClearsSwapsTheFacesAndShowsObject120NinetyFramesOn)
{
    for (bool wasOn : {false, true})
    {
        SCOPED_TRACE(wasOn ? "the eyepiece already on" : "the eyepiece off");
        FailedAsserts asserts;
        BuildStageRoom();
        PlaceGraph(true);
        // Hidden before the chain, because BuildPlayableRoom left it visible and the late reveal
        // could not be seen.
        shown[75]->SetVisible(false);
        if (wasOn)
            goggles->TurnOn();
        FaceOf(45)->Unlock();
        int turnedOn = 0;
        // Counts the event itself. Turning on an eyepiece that is already on must not raise it
        // again, since that would run the put-on chains a second time.
        goggles->add_TurnedOn(qv::MakeDelegateFromLambda<Game::Goggles::EventHandler>(
            [&](qv::Ref<System::Object>, qv::Ref<Game::GogglesEventArgs>) { ++turnedOn; }));
        const int32_t before = controller->InputBlockCount();
        graph->logic->Relay_fadeScreen3_FadeOut();
        EXPECT_NEAR(FramesUntil([&] { return fader->IsFadingClear(); }), 18, 1);
        // The frame the white starts to clear: all of it at once.
        EXPECT_TRUE(goggles->IsOn());
        EXPECT_EQ(turnedOn, wasOn ? 0 : 1);
        EXPECT_TRUE(sequence->get_Armed());
        for (int n : {63, 64, 65})
            EXPECT_FALSE(shown[n]->get_IsVisible()) << n;
        EXPECT_FALSE(FaceOf(70)->get_Locked()) << "object104's face";
        EXPECT_TRUE(FaceOf(45)->get_Locked()) << "object103's face";
        EXPECT_EQ(room[75]->GetComponent<Game::PuzzleItem>()->get_State(), 2);
        EXPECT_TRUE(camera->IsInCutscene()) << "the cut to the cutscene";
        EXPECT_FALSE(shown[75]->get_IsVisible());
        // The wait starts in the frame of the cutscene's start, so 1.5 s make 90 frames.
        EXPECT_NEAR(FramesUntil([&] { return shown[75]->get_IsVisible(); }), 90, 1) << "1.5 s after the cutscene";
        FramesUntil([&] { return controller->InputBlockCount() == before; });
        EXPECT_EQ(controller->InputBlockCount(), before);
        ClearRoom();
    }
}

TEST_F(TutorialStageTest, TheDiscoverySoundPlaysOnceAndOnlyWithItsFaceFocused)
{
    FailedAsserts asserts;
    BuildStageRoom();
    PlaceGraph(true);
    GiveSounds();
    // One put-on: whether the face is focused at the time, and how many sources the sound node has
    // made by then in total. No frame runs in this test, so the sources stay in the list and the
    // number adds up.
    struct Step
    {
        bool focused;
        int32_t sounds;
    };
    // Away from the face: nothing; on it: the sound; on it again: nothing more.
    for (const Step& step : {Step{false, 0}, Step{true, 1}, Step{true, 1}})
    {
        if (step.focused)
            FaceOf(16)->Enter();
        goggles->TurnOn();
        EXPECT_EQ(graph->get_flag11(), step.focused);
        EXPECT_EQ(graph->get_flag9(), step.sounds > 0);
        EXPECT_EQ(SoundsMade("playSound2"), step.sounds);
        goggles->TurnOff();
        if (step.focused)
            FaceOf(16)->Exit();
        // Leaving the face clears the focus flag; a put-on away from the face would otherwise be
        // taken for one on it.
        EXPECT_FALSE(graph->get_flag11());
    }
}

TEST_F(TutorialStageTest, ASecondWrongCodeShowsNothingAndEveryEarlyTouchOfTheLockShowsItsBox)
{
    FailedAsserts asserts;
    BuildStageRoom();
    PlaceGraph(true);
    qv::Ref<Game::SymbolCodePuzzle> lock = room[23]->GetComponent<Game::SymbolCodePuzzle>();
    // The code begins with 1 and the symbols are left as they were allocated, so the two do not
    // match and Check fails each time. The lock's state then decides which box the failure shows.
    lock->code = Game::SymbolCode::New(2);
    lock->code->Data()[0] = 1;
    lock->symbols = Game::SymbolCode::New(2);
    struct Check
    {
        int32_t state;
        const char* message; // the literal shown, or none
    };
    // State 2 is the active lock. A check in state 0 or 1 gives the early box however often it is
    // made. In state 2 the first failure gives its own box and the second gives none, while the
    // early box still comes afterwards.
    for (const Check& check : {Check{1, "Message16"}, Check{2, "Message12"}, Check{2, nullptr}, Check{0, "Message16"},
                               Check{1, "Message16"}})
    {
        hud->ShowMessage(System::String::Empty(), nullptr, 0, 0.0f);
        lock->SetState(check.state);
        lock->Check();
        EXPECT_EQ(Message(), check.message != nullptr ? TutorialLiteral(check.message) : std::string()) << check.state;
        EXPECT_FALSE(lock->get_IsSolved());
    }
    EXPECT_TRUE(graph->get_flag4());
}

TEST_F(TutorialStageTest, TheFirstCheckpointWaitsForThePickupsSolveClearsFlag12AndSavesOncePerSolve)
{
    FailedAsserts asserts;
    BuildStageRoom();
    PlaceGraph(true);
    Saved();
    // Before the pickup item's solve: nothing saved, flag12 kept.
    FaceOf(51)->Enter();
    FaceOf(51)->Exit();
    EXPECT_FALSE(Saved());
    EXPECT_TRUE(graph->get_flag12());
    // The solve's chain: four items active in their order, flag5, the line cleared.
    for (int n : {30, 26, 21, 31})
        room[n]->GetComponent<Game::PuzzleItem>()->SetState(1);
    lines->ShowLine(Text("a line"), false, 0.0f);
    graph->logic->Relay_unlockFace7_In();
    for (int n : {30, 26, 21, 31})
        EXPECT_EQ(room[n]->GetComponent<Game::PuzzleItem>()->get_State(), 2) << n;
    EXPECT_TRUE(graph->get_flag5());
    EXPECT_FALSE(Showing("a line"));
    FaceOf(51)->Enter();
    // The save is held behind flag5, which the solve's chain sets and the save clears. That is why
    // the visit before the solve saved nothing, and why the second visit after it saves nothing
    // either.
    EXPECT_TRUE(Saved());
    EXPECT_FALSE(graph->get_flag12());
    EXPECT_FALSE(graph->get_flag5());
    ASSERT_FALSE(progress->get_CurrentSlot()->checkpoints.IsNull());
    EXPECT_EQ(progress->get_CurrentSlot()->checkpoints->get_Count(), 1);
    FaceOf(51)->Exit();
    FaceOf(51)->Enter();
    EXPECT_FALSE(Saved()) << "once per solve";
}

TEST_F(TutorialStageTest, EachCheckpointSavesOncePerArrival)
{
    FailedAsserts asserts;
    BuildStageRoom();
    PlaceGraph(true);
    Saved();
    // Each checkpoint's step before it, as its chain reaches it.
    using Arrival = void (Game::tutorial::*)();
    const std::pair<const char*, Arrival> arrivals[] = {
        {"setPuzzleState20", &Game::tutorial::Relay_setPuzzleState20_In},
        {"setPuzzleState21", &Game::tutorial::Relay_setPuzzleState21_In},
        {"setPuzzleState3", &Game::tutorial::Relay_setPuzzleState3_In},
        {"setPuzzleState7", &Game::tutorial::Relay_setPuzzleState7_In},
        {"setHintAvailable6", &Game::tutorial::Relay_setHintAvailable6_In},
        {"showText11 dismissed", &Game::tutorial::Relay_saveProgressAndCheckpoint3_In},
        {"setHintAvailable1 (no checkpoint)", &Game::tutorial::Relay_setHintAvailable1_In},
    };
    for (const auto& [name, arrive] : arrivals)
        for (int time = 1; time <= 2; ++time)
        {
            SCOPED_TRACE(std::string(name) + " arrival " + std::to_string(time));
            (graph->logic.get()->*arrive)();
            // The first call reports the save and resets it, so the second one being false shows
            // that nothing else asked for a save in between.
            EXPECT_TRUE(Saved());
            EXPECT_FALSE(Saved());
        }
}

TEST_F(TutorialStageTest, TheInventoryUseLeavesOneBlackFrameBeforeTheSelectionAndRemovesTheSecondItemBehindTheNextBlack)
{
    FailedAsserts asserts;
    BuildStageRoom();
    AddClip(2, "Clip28", 0.5f);
    for (int n : {101, 102})
    {
        // The two objects start as the opposite of what the chain leaves: 101 is hidden and then
        // shown, 102 visible and then hidden.
        shown[n] = Add<Game::VisibilityController>(room[n]);
        shown[n]->SetVisible(n == 102);
    }
    qv::Ref<Game::InventoryItem> first = Add<Game::InventoryItem>(room[2]);
    first->Renderer = Add<Game::InventoryItemRenderer>(Make("First Icon"));
    qv::Ref<Game::InventoryItem> second = Add<Game::InventoryItem>(room[4]);
    qv::Ref<Game::InventoryManager> manager = Game::InventoryManager::get_Instance();
    manager->Items->Add(first);
    manager->Items->Add(second);
    PlaceGraph(true);
    const int32_t before = controller->InputBlockCount();
    graph->logic->Relay_fadeScreen9_FadeOut();
    // The back button going off is the first thing the chain does once the screen is black, so it
    // marks that frame. 0.5 s are 30 frames.
    EXPECT_NEAR(FramesUntil([&] { return !barManager->ShowBackButton; }), 30, 1) << "0.5 s to black";
    const int black = frame;
    // The frame between the black and the selection stays black.
    int blackFrames = 0;
    FramesUntil(
        [&]
        {
            // Counts the checks with nothing selected and the screen fully black. Both frames
            // after the black must satisfy this, or the player would see the viewer before the
            // item is in it.
            blackFrames += barManager->get_Selected().IsNull() && fader->get_Progress() == 1.0f ? 1 : 0;
            return !barManager->get_Selected().IsNull();
        },
        10);
    EXPECT_EQ(frame - black, 2) << "one frame between the black and the selection";
    EXPECT_EQ(blackFrames, 2) << "black until the selection";
    EXPECT_EQ(barManager->get_Selected(), first);
    EXPECT_FALSE(manager->Items->Contains(second)) << "object198 removed";
    EXPECT_TRUE(manager->Items->Contains(first));
    // The fade-in, 0.5 s held, the changed object shown and animated.
    FramesUntil([&] { return shown[101]->get_IsVisible(); });
    EXPECT_FALSE(shown[102]->get_IsVisible());
    EXPECT_TRUE(room[2]->GetComponent<TarvoEngine::Animation>()->IsPlaying(Text(TutorialLiteral("Clip28").c_str())));
    // The second black: the other item removed only once it is complete, the viewer closed.
    FramesUntil([&] { return barManager->ShowBackButton; });
    EXPECT_EQ(fader->get_Progress(), 1.0f);
    EXPECT_FALSE(manager->Items->Contains(first)) << "object197 removed";
    EXPECT_TRUE(graph->get_flag8());
    EXPECT_TRUE(barManager->get_Selected().IsNull());
    FramesUntil([&] { return controller->InputBlockCount() == before; });
    EXPECT_FALSE(fader->IsFading());
    EXPECT_EQ(controller->InputBlockCount(), before);
}

TEST_F(TutorialStageTest, ThreeAnimationsLeaveInputFreeTheOthersHoldItUntilTheirEnd)
{
    FailedAsserts asserts;
    BuildStageRoom();
    // One animation to play: the object it runs on, the clip and the node's name, the relay that
    // starts it, and whether the node takes an input block.
    struct Played
    {
        int target;
        const char* clip;
        const char* node;
        void (Game::tutorial::*play)();
        bool blocks;
    };
    // playAnimation26 last: its start also starts delay11, which holds its own block.
    const Played played[] = {{89, "Clip23", "playAnimation23", &Game::tutorial::Relay_playAnimation23_In, false},
                             {62, "Clip23", "playAnimation24", &Game::tutorial::Relay_playAnimation24_In, false},
                             {82, "Clip19", "playAnimation19", &Game::tutorial::Relay_playAnimation19_In, true},
                             {83, "Clip19", "playAnimation20", &Game::tutorial::Relay_playAnimation20_In, true},
                             {91, "Clip26", "playAnimation26", &Game::tutorial::Relay_playAnimation26_In, false}};
    for (const Played& p : played)
        AddClip(p.target, p.clip, 0.5f);
    PlaceGraph(true);
    for (const Played& p : played)
    {
        SCOPED_TRACE(p.node);
        const int32_t before = controller->InputBlockCount();
        // Found by address, since the loop variable is a reference into the array.
        const bool last = &p == &played[std::size(played) - 1];
        now = 0.0; // the animations' clock as their plays read it
        (graph->logic.get()->*p.play)();
        EXPECT_TRUE(
            room[p.target]->GetComponent<TarvoEngine::Animation>()->IsPlaying(Text(TutorialLiteral(p.clip).c_str())));
        // The last entry expects one block more although its animation takes none: that block
        // belongs to the delay started along with it. As the delay's length is not of interest
        // here, the loop ends there.
        EXPECT_EQ(controller->InputBlockCount(), before + (p.blocks ? 1 : 0) + (last ? 1 : 0));
        if (last)
            break;
        const int held = FramesUntil([&] { return controller->InputBlockCount() == before; }, 100);
        EXPECT_NEAR(held, p.blocks ? 30 : 0, 1) << "held for the 0.5 s clip";
        EXPECT_EQ(controller->InputBlockCount(), before);
        // 40 frames outlast the 30 of a 0.5 s clip. An animation that takes no block lets the wait
        // above end at once, so this is what keeps it from still playing when the next one starts.
        for (int i = 0; i < 40; ++i)
            Frame();
    }
}

TEST_F(TutorialStageTest, TheOnceOnlyGatesPassOnceAndFlag25Alternates)
{
    FailedAsserts asserts;
    BuildStageRoom();
    PlaceGraph(true);
    const int32_t before = controller->InputBlockCount();
    // flag25 false: the focus gate does nothing; the unlock gate passes once and sets it.
    FaceOf(44)->Enter();
    FaceOf(44)->Exit();
    EXPECT_FALSE(graph->get_flag25());
    for (int time = 1; time <= 2; ++time)
    {
        SCOPED_TRACE(time);
        // Locked again before each pass, so an unlock in the second pass would be noticed. The
        // flag staying true both times shows that the gate itself does not reset it.
        FaceOf(16)->Lock();
        graph->logic->Relay_compareBool25_In();
        EXPECT_TRUE(graph->get_flag25());
        EXPECT_EQ(FaceOf(16)->get_Locked(), time == 2) << "object36's face unlocked the first time only";
    }
    // flag25 true: the focus gate clears it, once.
    FaceOf(44)->Enter();
    FaceOf(44)->Exit();
    EXPECT_FALSE(graph->get_flag25());
    // flag14 and flag16: their continuations once a run.
    for (int time = 1; time <= 2; ++time)
    {
        SCOPED_TRACE(time);
        lines->ShowLine(System::String::Empty(), false, 0.0f);
        graph->logic->Relay_setPuzzleState9_In();
        EXPECT_EQ(Showing("Line22"), time == 1);
        // Unlocked before each visit, so the lock can be attributed to it. The wait for the blocks
        // keeps a chain of the first pass from reaching into the second.
        FaceOf(45)->Unlock();
        FaceOf(18)->Enter();
        FaceOf(18)->Exit();
        EXPECT_EQ(FaceOf(45)->get_Locked(), time == 1) << "object55's face locked the first time only";
        FramesUntil([&] { return controller->InputBlockCount() == before; }, 120);
        EXPECT_EQ(controller->InputBlockCount(), before);
    }
    EXPECT_TRUE(graph->get_flag14());
    EXPECT_TRUE(graph->get_flag16());
}

TEST_F(TutorialStageTest, AFadeWhoseFirstStepsObjectIsMissingStillGivesItsBlockBackAndLogsOnce)
{
    struct Missing
    {
        const char* object;
        void (Game::tutorial::*fade)();
    };
    for (const Missing& m : {Missing{"object115", &Game::tutorial::Relay_fadeScreen1_FadeOut},
                             Missing{"object126", &Game::tutorial::Relay_fadeScreen3_FadeOut},
                             Missing{"object203", &Game::tutorial::Relay_fadeScreen9_FadeOut},
                             Missing{"object204", &Game::tutorial::Relay_fadeScreen11_FadeOut}})
    {
        SCOPED_TRACE(m.object);
        FailedAsserts asserts;
        BuildStageRoom();
        PlaceGraph(true);
        // Written after Start, which would have looked the object up again. The chain then meets a
        // null at its first step behind the fade, and the step throws.
        FieldAt<qv::Ref<TarvoEngine::GameObject>>(graph->logic.get(), m.object) = nullptr;
        const int32_t before = controller->InputBlockCount();
        LogLines().clear();
        (graph->logic.get()->*m.fade)();
        FramesUntil([&] { return !fader->IsFading(); });
        for (int i = 0; i < 10; ++i)
            Frame();
        // The fade took its block before the failing step ran, so giving it back must not depend
        // on that step; otherwise the level could not be played on.
        EXPECT_EQ(controller->InputBlockCount(), before) << "the player can touch again";
        EXPECT_EQ(Exceptions(), 1u);
        ClearRoom();
    }
}

// The middle of the level on the playable room: the rooms' items, receivers and faces the first
// looks, pick-ups, drops and the staged item reach, with a message-box-less HUD (the text it was
// last given is the box shown), the HUD's goggles flash, the clip player and the light the release
// switches on, and real clips where an animation's end matters.
class TutorialMiddleTest : public TutorialChainTest
{
  protected:
    void BuildMiddleRoom()
    {
        BuildPlayableRoom();
        // These faces have no view of their own. The chains tested here lock and unlock them but
        // do not send the camera to them.
        for (int n : {17, 58, 61, 66})
            Add<Game::Face>(room[n]);
        for (int n : {24})
            Add<ProbeItem>(room[n]);
        // Both already carry a pickup from BuildRoom. As items they can also be held in the
        // inventory and dropped on a receiver.
        for (int n : {15, 20})
            Add<Game::InventoryItem>(room[n]);
        for (int n : {22, 32, 46})
            Add<Game::VisibilityController>(room[n])->SetVisible(false);
        clipPlayer = Add<Game::RandomClipPlayer>(room[1]);
        light = Add<TarvoEngine::Light>(room[74]);
        light->set_enabled(false);
        qv::Ref<TarvoEngine::GameObject> flash = Make("Goggles Flash");
        gogglesFlash = Add<Game::HUDFlash>(flash);
        // Off at first, because the chains switch the flashing on and off through this component
        // and the tests read its enabled state.
        gogglesFlash->set_enabled(false);
        hud->GogglesFlashTarget = flash;
    }
    bool Playing(int n, const char* id)
    {
        qv::Ref<TarvoEngine::Animation> animation = room[n]->GetComponent<TarvoEngine::Animation>();
        return !animation.IsNull() && animation->IsPlaying(Text(TutorialLiteral(id).c_str()));
    }
    // The message box's text (the HUD keeps the last one it was given); Forget clears it.
    std::string Box() const
    {
        qv::Ref<System::String> t = hud->get_MessageText();
        return t.IsNull() ? std::string() : t->ToUtf8();
    }
    // The HUD keeps the last text it was given, so without this a box from an earlier step would
    // pass for a new one.
    void Forget() { hud->ShowMessage(nullptr, nullptr, 0, 0.0f); }
    bool Flag(const char* name) { return FieldAt<bool>(graph->logic.get(), name); }
    // Raises the drop event on the graph's side, as if the receiver had accepted the drop. Whether
    // the item is right is then for the graph's comparisons to decide.
    void Drop(int receiver, int item)
    {
        qv::Ref<Game::InventoryDroppedEventArgs> args = qv::New<Game::InventoryDroppedEventArgs>();
        args->Item = room[item];
        Raise(room[receiver]->GetComponent<Game::InventoryDroppedOnReceiverEvent>().get(), "ItemDropped", args);
    }
    void Hold(int item)
    {
        Game::InventoryManager::get_Instance()->Items->Add(room[item]->GetComponent<Game::InventoryItem>());
    }
    bool Holds(int item)
    {
        return Game::InventoryManager::get_Instance()->Items->Contains(room[item]->GetComponent<Game::InventoryItem>());
    }
    qv::Ref<Game::PuzzleItem> Item(int n) { return room[n]->GetComponent<Game::PuzzleItem>(); }
    // The checkpoints slot 0's file holds.
    std::vector<int32_t> SlotCheckpoints()
    {
        // Reads the progress back from slot 0's file rather than from memory, so it proves what
        // was written. A file that cannot be read and a record without a list both give an empty
        // result.
        qv::Ref<Game::SlotRecord> record;
        std::vector<int32_t> ids;
        if (Game::SaveManager::TryReadProgress(Game::SaveManager::GetLocalSlotPath(0), record) !=
                Game::SaveManager::kReadOk ||
            record->checkpoints.IsNull())
            return ids;
        for (int32_t i = 0; i < record->checkpoints->get_Count(); ++i)
            ids.push_back(record->checkpoints->get_Item(i));
        return ids;
    }
    // The last of them; 0 without any.
    int32_t LastSlotCheckpoint()
    {
        const std::vector<int32_t> ids = SlotCheckpoints();
        return ids.empty() ? 0 : ids.back();
    }
    // The file stores checkpoints as numbers; the same function that makes them from the names
    // gives the number to expect.
    static int32_t CheckpointOf(const char* id)
    {
        return Game::GameProgress::CheckpointId(Text(TutorialLiteral(id).c_str()));
    }

    qv::Ref<Game::RandomClipPlayer> clipPlayer;
    qv::Ref<TarvoEngine::Light> light;
    qv::Ref<Game::HUDFlash> gogglesFlash;
};

TEST_F(TutorialMiddleTest, EachFirstLookHintComesOnceAndTheFaceItNamesChangesOnlyThen)
{
    const struct
    {
        int face;         // the scene face node's source
        const char* flag; // its once-only gate
        const char* box;  // the message box it opens, or
        const char* line; // the line it shows
        int changed;      // the face it locks or unlocks (0: none)
        bool locked;      // that face's state afterwards
    } cases[] = {
        {7, "flag13", "Message02", nullptr, 0, false}, // chain K
        {51, "flag22", nullptr, "Line24", 51, true},   // chain R: the face of object53 locked
        {36, "flag15", nullptr, "Line21", 45, false},  // chain S: the face of object21 unlocked
    };
    FailedAsserts asserts;
    BuildMiddleRoom();
    PlaceGraph(true);
    const int32_t before = controller->InputBlockCount();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flag);
        for (int round = 1; round <= 2; ++round)
        {
            SCOPED_TRACE(round);
            Forget();
            lines->ShowLine(System::String::Empty(), false, 0.0f);
            // The face is put in the opposite state first. In the first round the look must change
            // it; in the second it must stay as set here, which is what the negated expectation
            // below checks.
            if (c.changed != 0)
                c.locked ? FaceOf(c.changed)->Unlock() : FaceOf(c.changed)->Lock();
            FaceOf(c.face)->Enter();
            EXPECT_TRUE(Flag(c.flag));
            if (c.box != nullptr)
            {
                EXPECT_EQ(Box(), round == 1 ? TutorialLiteral(c.box) : "");
            }
            if (c.line != nullptr)
            {
                EXPECT_EQ(Showing(c.line), round == 1);
            }
            if (c.changed != 0)
            {
                EXPECT_EQ(FaceOf(c.changed)->get_Locked(), round == 1 ? c.locked : !c.locked);
            }
            FaceOf(c.face)->Exit();
            EXPECT_EQ(controller->InputBlockCount(), before);
        }
    }
}

TEST_F(TutorialMiddleTest, WithFlag2SetTheSixthFaceDoesNothingAndTheGateOnFlag2LocksObject16)
{
    for (bool preset : {false, true})
    {
        SCOPED_TRACE(preset ? "flag2 preset" : "flag2 false");
        FailedAsserts asserts;
        BuildMiddleRoom();
        PlaceGraph(true);
        graph->set_flag2(preset);
        const int32_t before = controller->InputBlockCount();
        // An earlier line is up so that letting it go can be seen; with an empty display the step
        // would leave no trace.
        lines->ShowLine(Text("EARLIER_LINE"), false, 0.0f);
        FaceOf(45)->Enter(); // faceEvent6's face
        EXPECT_TRUE(graph->get_flag2());
        EXPECT_EQ(Box(), preset ? "" : TutorialLiteral("Message05"));
        // The earlier line is held until a request lets it fade (the empty list of showTextLine16).
        EXPECT_EQ(FieldAt<bool>(lines.get(), "holdForever"), preset) << "the line let go only the first time";
        EXPECT_FALSE(graph->get_flag10()) << "the branch behind compareBool12 is never reached";
        // Chain U: only with flag2 set does the gate lock object16's face.
        FaceOf(7)->Unlock();
        graph->logic->Relay_compareBool8_In();
        EXPECT_TRUE(FaceOf(7)->get_Locked());
        FaceOf(7)->Unlock();
        // The same relay with the flag cleared must leave the face open, which shows that the flag
        // and not the call locks it.
        graph->set_flag2(false);
        graph->logic->Relay_compareBool8_In();
        EXPECT_FALSE(FaceOf(7)->get_Locked());
        EXPECT_EQ(controller->InputBlockCount(), before);
        ClearRoom();
    }
}

TEST_F(TutorialMiddleTest, PickUpsOpenTheirBoxesTheFourthSilentlyAndTheFifthsSolveUnlocksFiveFacesInOrder)
{
    FailedAsserts asserts;
    BuildMiddleRoom();
    PlaceGraph(true);
    const int32_t before = controller->InputBlockCount();
    const struct
    {
        int pickup;
        const char* box; // nullptr: no box
    } pickedUp[] = {{4, "Message03"}, {15, "Message04"}, {20, "Message06"}, {31, nullptr}, {27, "Message08"}};
    for (const auto& c : pickedUp)
    {
        SCOPED_TRACE(c.pickup);
        Forget();
        Raise(room[c.pickup]->GetComponent<Game::InventoryItemPickup>().get(), "PickedUp",
              qv::Ref<System::EventArgs>());
        EXPECT_EQ(Box(), c.box != nullptr ? TutorialLiteral(c.box) : "");
    }
    // itemPickupEvent5's item solved: the flashes stop and five faces open in one step.
    const int faces[] = {58, 51, 16, 61, 66}; // object52, object54, object61, object68, object97
    for (int n : faces)
        FaceOf(n)->Lock();
    // Switched on by hand, so that finding it off afterwards shows that the solve stopped it.
    gogglesFlash->set_enabled(true);
    Item(27)->Solve();
    EXPECT_FALSE(gogglesFlash->get_enabled());
    qv::Ref<Game::GraphObjectList> unlocked =
        FieldAt<qv::Ref<Game::GraphObjectList>>(graph->logic.get(), "unlockFace7_In_0");
    // The list in the node is compared entry by entry with the numbers above, so the order in
    // which the faces open is checked as well as the set. The length comes first to keep the loop
    // inside the list.
    ASSERT_EQ(unlocked->Length(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(unlocked->Data()[i], room[faces[i]]) << i;
        EXPECT_FALSE(FaceOf(faces[i])->get_Locked()) << faces[i];
    }
    // itemPickupEvent4's item: its pick-up said nothing, its solve stops the flashes.
    gogglesFlash->set_enabled(true);
    Item(31)->Solve();
    EXPECT_FALSE(gogglesFlash->get_enabled());
    EXPECT_EQ(controller->InputBlockCount(), before);
}

TEST_F(TutorialMiddleTest, TheGogglesAreGivenBeforeTheMoveAndTheirButtonFlashesOnlyOnceTheFaceIsFocused)
{
    FailedAsserts asserts;
    BuildMiddleRoom();
    PlaceGraph(true);
    qv::Ref<Game::Goggles> goggles = room[57]->GetComponent<Game::Goggles>();
    for (int n : {17, 18, 53})
        FaceOf(n)->Lock();
    const int32_t before = controller->InputBlockCount();
    // Chain W from fadeScreen10's FadedIn: three faces open, the goggles handed over, the camera
    // sent to focusOnFace7's face.
    ASSERT_FALSE(goggles->get_IsAvailable());
    graph->logic->Relay_unlockFace2_In();
    for (int n : {17, 18, 53})
        EXPECT_FALSE(FaceOf(n)->get_Locked()) << n;
    EXPECT_TRUE(goggles->get_IsAvailable());
    EXPECT_TRUE(CameraOn(53)) << "object44's face";
    EXPECT_TRUE(controller->get_IsInputBlocked()) << "moving";
    EXPECT_FALSE(gogglesFlash->get_enabled());
    EXPECT_FALSE(Showing("Line18"));
    // Counts the frames in which the button flashed while input was still blocked by the move. It
    // must stay 0, because a button that cannot be pressed yet should not ask for it.
    int flashedWhileMoving = 0;
    FramesUntil(
        [&]
        {
            flashedWhileMoving += controller->get_IsInputBlocked() && gogglesFlash->get_enabled() ? 1 : 0;
            return !controller->get_IsInputBlocked();
        });
    EXPECT_EQ(flashedWhileMoving, 0);
    EXPECT_TRUE(gogglesFlash->get_enabled()) << "flashing once there";
    EXPECT_TRUE(Showing("Line18"));
    EXPECT_EQ(controller->InputBlockCount(), before);
}

TEST_F(TutorialMiddleTest, TheFirstReceiverAnswersAWrongItemAndAWrongStateWithTheirBoxesAndChangesNothingElse)
{
    FailedAsserts asserts;
    BuildMiddleRoom();
    AddClip(13, "Clip02", 0.25f);
    PlaceGraph(true);
    for (int n : {15, 27})
        Hold(n);
    // State 2 makes the receiver active; a wrong drop must leave it so, or the right item could no
    // longer be used.
    Item(14)->SetState(2);
    const int32_t before = controller->InputBlockCount();
    const struct
    {
        int receiver, item;
        const char* box;
    } cases[] = {
        {14, 27, "Message13"}, // another item
        {14, 15, "Message14"}, // the right one before its state was changed
        {21, 27, "Message15"}, // another item on the second receiver
        {26, 15, nullptr},     // the third and fourth receivers answer nothing
        {30, 15, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.box != nullptr ? c.box : "no answer");
        Forget();
        Drop(c.receiver, c.item);
        EXPECT_EQ(Box(), c.box != nullptr ? TutorialLiteral(c.box) : "");
        EXPECT_TRUE(Holds(15) && Holds(27)) << "nothing used up";
        EXPECT_FALSE(room[46]->GetComponent<Game::VisibilityController>()->get_IsVisible());
        EXPECT_FALSE(graph->get_flag21());
        EXPECT_EQ(Item(14)->get_State(), 2);
        EXPECT_EQ(controller->InputBlockCount(), before) << "no animation took a block";
    }
    // The solve of puzzleSolvedEvent6's source plays its animation, then gives the item the state
    // the receiver asks.
    Item(52)->Solve();
    FramesUntil([&] { return !Playing(13, "Clip02"); }, 30);
    EXPECT_EQ(room[15]->GetComponent<Game::InventoryItem>()->State->ToUtf8(), TutorialLiteral("ItemState1"));
    Forget();
    Drop(14, 15);
    EXPECT_EQ(Box(), "");
    EXPECT_FALSE(Holds(15)) << "used up";
    EXPECT_TRUE(room[46]->GetComponent<Game::VisibilityController>()->get_IsVisible());
}

TEST_F(TutorialMiddleTest, TheSecondReceiversItemPlaysItsMechanismThenTheClipGroupAndItsCheckpoint)
{
    FailedAsserts asserts;
    BuildMiddleRoom();
    AddClip(22, "Clip03", 0.5f);
    PlaceGraph(true);
    Saved();
    Hold(20);
    Item(21)->SetState(2);
    const int32_t before = controller->InputBlockCount();
    Drop(21, 20);
    EXPECT_FALSE(Holds(20));
    EXPECT_TRUE(Playing(22, "Clip03"));
    EXPECT_EQ(Item(21)->get_State(), 0) << "locked in the same step";
    EXPECT_NE(Item(24)->get_State(), 2);
    int saved = -1, ended = -1;
    for (int i = 0; i < 60 && saved < 0; ++i)
    {
        Frame();
        if (ended < 0 && !Playing(22, "Clip03"))
            ended = i;
        if (Saved())
            saved = i;
    }
    // The save must come in the very frame the clip is first seen stopped: earlier would store an
    // unfinished mechanism, later would leave a gap in which leaving the game loses it.
    EXPECT_EQ(saved, ended);
    EXPECT_EQ(Item(23)->get_State(), 2);
    EXPECT_EQ(Item(24)->get_State(), 2);
    EXPECT_EQ(clipPlayer->get_ClipGroup(), 1);
    EXPECT_EQ(LastSlotCheckpoint(), CheckpointOf("Checkpoint09"));
    EXPECT_EQ(controller->InputBlockCount(), before);
}

TEST_F(TutorialMiddleTest, TheJoinedReceiversPlayTheirFollowUpAfterTheSecondOfTheirAnimationsInEitherOrder)
{
    // The third order swaps the items: each of the two fits either receiver, so 31 also goes on 26
    // and 27 on 30.
    const struct
    {
        int first, firstItem, second, secondItem;
    } orders[] = {{26, 27, 30, 31}, {30, 27, 26, 31}, {26, 31, 30, 27}};
    for (const auto& o : orders)
    {
        SCOPED_TRACE(std::to_string(o.first) + " first");
        FailedAsserts asserts;
        BuildMiddleRoom();
        AddClip(29, "Clip04", 0.25f);
        AddClip(33, "Clip05", 0.25f);
        AddClip(37, "Clip06", 0.25f);
        PlaceGraph(true);
        for (int n : {26, 30})
            Item(n)->SetState(2);
        for (int n : {27, 31})
            Hold(n);
        const int32_t before = controller->InputBlockCount();
        // The animation belongs to the receiver and not to the item dropped on it.
        auto animationOf = [](int receiver) {
            return receiver == 26 ? std::pair{29, "Clip04"} : std::pair{33, "Clip05"};
        };
        Drop(o.first, o.firstItem);
        EXPECT_TRUE(Playing(animationOf(o.first).first, animationOf(o.first).second));
        FramesUntil([&] { return !controller->get_IsInputBlocked(); }, 60);
        EXPECT_EQ(Item(o.first)->get_State(), 0);
        EXPECT_TRUE(Flag(o.first == 26 ? "flag19" : "flag20"));
        // 20 more frames are longer than the 15 of a 0.25 s clip, so a follow-up that was merely
        // late would have been seen by now.
        for (int i = 0; i < 20; ++i)
            Frame();
        EXPECT_FALSE(Playing(37, "Clip06")) << "not after one alone";
        Drop(o.second, o.secondItem);
        EXPECT_TRUE(Playing(animationOf(o.second).first, animationOf(o.second).second));
        EXPECT_FALSE(Playing(37, "Clip06"));
        FramesUntil([&] { return Playing(37, "Clip06"); }, 60);
        EXPECT_TRUE(Playing(37, "Clip06")) << "after the second";
        EXPECT_FALSE(Holds(27) || Holds(31));
        FramesUntil([&] { return !controller->get_IsInputBlocked(); }, 60);
        EXPECT_EQ(controller->InputBlockCount(), before);
        ClearRoom();
    }
}

TEST_F(TutorialMiddleTest, TheStagedItemsSolvesRunOneStageEachAndAPresetFlagSkipsTheFirst)
{
    for (bool preset : {false, true})
    {
        SCOPED_TRACE(preset ? "flag6 preset" : "fresh");
        FailedAsserts asserts;
        BuildMiddleRoom();
        PlaceGraph(true);
        graph->set_flag6(preset);
        const int32_t before = controller->InputBlockCount();
        // After each solve: flag6, flag18, flag24.
        const bool expected[][3] = {{true, false, false}, {true, true, false}, {true, true, true}, {true, true, true}};
        // With flag6 already set, the first solve behaves like the second one of a fresh run, so
        // the expectations start at row 1.
        for (int solve = preset ? 1 : 0; solve < 4; ++solve)
        {
            SCOPED_TRACE(solve);
            qv::Ref<Game::PuzzleItem> staged = Item(39); // puzzleSolvedEvent7's source, the spinner
            // An item that counts as solved would not raise its event again, so the mark is
            // cleared before each solve.
            staged->ClearSolved();
            staged->Solve();
            EXPECT_EQ(graph->get_flag6(), expected[solve][0]);
            EXPECT_EQ(graph->get_flag18(), expected[solve][1]);
            EXPECT_EQ(graph->get_flag24(), expected[solve][2]);
            FramesUntil([&] { return !controller->get_IsInputBlocked(); }, 120);
            EXPECT_EQ(controller->InputBlockCount(), before);
        }
        ClearRoom();
    }
}

TEST_F(TutorialMiddleTest, TheMechanismAfterASolvedItemSavesOnlyOnceItsClipHasFinished)
{
    FailedAsserts asserts;
    BuildMiddleRoom();
    AddClip(38, "Clip07", 0.5f);
    PlaceGraph(true);
    Saved();
    const int32_t before = controller->InputBlockCount();
    Item(54)->Solve(); // puzzleSolvedEvent8's source
    EXPECT_TRUE(Playing(38, "Clip07"));
    int saved = -1, ended = -1;
    for (int i = 0; i < 60 && saved < 0; ++i)
    {
        Frame();
        if (ended < 0 && !Playing(38, "Clip07"))
            ended = i;
        if (Saved())
        {
            saved = i;
            // Checked inside the frame of the save, because the record is made from the state at
            // that moment.
            EXPECT_EQ(Item(20)->get_State(), 2) << "object119 active before the save";
        }
    }
    EXPECT_NEAR(ended, 30, 2);
    EXPECT_EQ(saved, ended);
    EXPECT_EQ(LastSlotCheckpoint(), CheckpointOf("Checkpoint07"));
    EXPECT_EQ(controller->InputBlockCount(), before);
}

TEST_F(TutorialMiddleTest,
       ACorrectFirstDropReleasesTheSpinnerAndSavesCheckpointFourWithTheLastDelayEvenWithoutItsComponents)
{
    const struct
    {
        const char* name;
        bool spinner, clipPlayer;
    } cases[] = {{"all there", true, true}, {"no spinner", false, true}, {"no clip player", true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FailedAsserts asserts;
        BuildMiddleRoom();
        AddClip(85, "Clip09", 0.5f);
        AddClip(62, "Clip10", 0.25f);
        AddClip(67, "Clip14", 0.25f);
        qv::Ref<Game::SoundLayerItem> spinner = room[39]->GetComponent<Game::SoundLayerItem>();
        // The component is removed before the graph is placed, so Start meets the object without
        // it. The chain must still reach the checkpoint and give input back.
        if (!c.spinner)
            TarvoEngine::Object::DestroyImmediate(spinner);
        if (!c.clipPlayer)
            TarvoEngine::Object::DestroyImmediate(clipPlayer);
        PlaceGraph(true);
        Saved();
        if (c.spinner)
        {
            // Turned to 40 degrees and its hint switched off, so that both effects of the chain
            // show: the hint comes back, and the angle it stands at becomes its rest angle.
            spinner->SetAngle(40.0f);
            spinner->SetHintAvailable(false);
        }
        Hold(15);
        room[15]->GetComponent<Game::InventoryItem>()->State = Text(TutorialLiteral("ItemState1").c_str());
        Item(14)->SetState(2);
        // One face locked and one unlocked, the reverse of what the end of the second clip leaves.
        FaceOf(36)->Lock();
        FaceOf(66)->Unlock();
        const int32_t before = controller->InputBlockCount();
        Drop(14, 15);
        EXPECT_FALSE(Holds(15));
        EXPECT_TRUE(Playing(85, "Clip09") && Playing(62, "Clip10")) << "both at once";
        EXPECT_TRUE(controller->get_IsInputBlocked());
        // playAnimation10's end: the item locked, the components on and flag21 set, then clip 14.
        FramesUntil([&] { return Playing(67, "Clip14"); }, 60);
        // The wait above ended when clip 14 began to play, so the flag is read in the frame of
        // that start.
        EXPECT_TRUE(graph->get_flag21()) << "set before playAnimation14 starts";
        EXPECT_TRUE(light->get_enabled());
        EXPECT_EQ(Item(14)->get_State(), 0);
        if (c.spinner)
        {
            EXPECT_TRUE(spinner->get_HintAvailable());
        }
        EXPECT_FALSE(Saved());
        // playAnimation14's end: faces, the spinner's rest, the clip group, and checkpoint 4 asked
        // in the call that starts delay15, whose block holds 30 frames.
        int saved = -1;
        for (int i = 0; i < 60 && saved < 0; ++i)
        {
            Frame();
            if (Saved())
                saved = i;
        }
        ASSERT_GE(saved, 0);
        qv::Ref<Game::DelayNode> delay15 = FieldAt<qv::Ref<Game::DelayNode>>(graph->logic.get(), "delay15");
        // Finished animations are handled before the delays within one graph update. The delay
        // started by the animation's chain is therefore counted once in that same frame: 0.5 s
        // less 1/60 s is left.
        EXPECT_FLOAT_EQ(FieldAt<float>(delay15.get(), "m_Remaining"), 0.5f - s_DeltaTime)
            << "started in that frame's chain, then counted by the same update";
        EXPECT_FALSE(FaceOf(36)->get_Locked()) << "object78's face";
        EXPECT_TRUE(FaceOf(66)->get_Locked()) << "object131's face";
        if (c.spinner)
        {
            EXPECT_FLOAT_EQ(spinner->restAngle, 40.0f);
        }
        if (c.clipPlayer)
        {
            EXPECT_EQ(clipPlayer->get_ClipGroup(), 2);
        }
        const std::vector<int32_t> held = SlotCheckpoints();
        ASSERT_FALSE(held.empty());
        EXPECT_EQ(held.back(), CheckpointOf("Checkpoint04")) << "slot 0's file";
        // The camera's last move, onto object165's face, 30 frames after the checkpoint.
        EXPECT_FALSE(CameraOn(45));
        // The delay's 0.5 s make 30 frames, counted from the frame of the checkpoint.
        EXPECT_NEAR(FramesUntil([&] { return CameraOn(45); }, 60), 30, 1);
        FramesUntil([&] { return !controller->get_IsInputBlocked(); }, 300);
        EXPECT_EQ(controller->InputBlockCount(), before);
        ClearRoom();
    }
}

TEST_F(TutorialMiddleTest, TheBoxCutscenesUnsolveTheSpinnerAsTheyStartAndSaveTheirCheckpointsWhenTheyEnd)
{
    const struct
    {
        const char* node;
        int cutscene;
        const char* checkpoint;
    } cases[] = {{"triggerCutscene1", 40, "Checkpoint11"}, {"triggerCutscene2", 41, "Checkpoint12"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.node);
        FailedAsserts asserts;
        BuildMiddleRoom();
        cutscenes.push_back(Add<Game::Cutscene>(room[c.cutscene]));
        cutscenes.back()->tracks = Game::CutsceneTrackArray::New(0);
        Add<TarvoEngine::Camera>(room[59])->set_enabled(false);
        qv::Ref<Game::PuzzleItem> spinner = Item(39); // object6 and object7
        // Solved before the graph is placed, so nothing is subscribed yet and the solve starts
        // none of its stages. The chain then has a solved item to reset.
        spinner->Solve();
        PlaceGraph(true);
        Saved();
        FaceOf(7)->Unlock();
        controller->FocusOnFaceInstant(room[7]);
        const int32_t before = controller->InputBlockCount();
        qv::Ref<System::Object> node = FieldAt<qv::Ref<System::Object>>(graph->logic.get(), c.node);
        ASSERT_FALSE(node.IsNull());
        if (std::string_view(c.node) == "triggerCutscene1")
            graph->logic->Relay_triggerCutscene1_In();
        else
            graph->logic->Relay_triggerCutscene2_In();
        EXPECT_TRUE(camera->IsInCutscene());
        EXPECT_FALSE(spinner->get_IsSolved()) << "unsolved as the cutscene starts";
        // Takes up any save the start of the cutscene asked for, so that the file read next is up
        // to date and the loop below sees new saves only.
        Saved();
        EXPECT_NE(LastSlotCheckpoint(), CheckpointOf(c.checkpoint)) << "the checkpoint waits for the end";
        int saved = -1;
        for (int i = 0; i < 900 && saved < 0; ++i)
        {
            // Read before the frame runs. Playing before and not playing after is what makes it
            // the frame in which the cutscene ended.
            const bool playing = camera->IsInCutscene();
            Frame();
            if (Saved() && LastSlotCheckpoint() == CheckpointOf(c.checkpoint))
            {
                saved = i;
                EXPECT_TRUE(playing) << "saved in the frame the cutscene ends";
                EXPECT_FALSE(camera->IsInCutscene());
            }
        }
        EXPECT_GE(saved, 0);
        FramesUntil([&] { return !controller->get_IsInputBlocked(); }, 300);
        EXPECT_EQ(controller->InputBlockCount(), before);
        ClearRoom();
    }
}

TEST_F(TutorialMiddleTest, AFocusOnAnObjectWithoutAFaceTakesNoBlockSoTheGogglesChainLeavesInputFree)
{
    FailedAsserts asserts;
    BuildMiddleRoom();
    // Removed before the graph is placed, so the focus step meets an object without a face. The
    // steps before it, such as handing over the goggles, must still take effect.
    TarvoEngine::Object::DestroyImmediate(FaceOf(53)); // focusOnFace7's object44
    PlaceGraph(true);
    const int32_t before = controller->InputBlockCount();
    graph->logic->Relay_unlockFace2_In();
    EXPECT_TRUE(room[57]->GetComponent<Game::Goggles>()->get_IsAvailable());
    // Checked straight after the call, with no frame in between: a block taken for a move that
    // does not start would have no arrival to give it back.
    EXPECT_EQ(controller->InputBlockCount(), before) << "refused before blocking";
    EXPECT_GE(asserts.size(), 1u) << "the missing face is asserted";
}
} // namespace GameTest::TutorialGraph
