// The tutorial graph: its constructed defaults, the 145 node handlers of Awake and OnDestroy, the
// 74 scene subscriptions of Start on a room holding every looked-up name (and their removal and
// return across disable and enable), the handlers' first steps, the frame's order of node updates
// and delays, and the version check's one line.
#include "Game/Camera/Goggles.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Tutorial/tutorial.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/PuzzleItems/TutorialMechanisms.h"
#include "Game/Scripts/ScreenTextDisplay.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Platform/Qorvex/Reflection.h"
#include "Platform/Qorvex/TypeInfo.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/SavingTestSupport.h"

#include <map>
#include <set>

namespace GameTest::TutorialGraph
{
// The room's names, from the graph's literal table (lookup number -> text).
std::map<int, std::string> TutorialNames()
{
    std::map<int, std::string> names;
#define GRAPH_LITERAL(graph, id, text, role)                                                                           \
    if (std::string_view(#role) == "object")                                                                           \
        names[std::stoi(std::string(#id).substr(4))] = text;
#include "Game/Graphs/Tutorial/tutorial.literals.inc"
#undef GRAPH_LITERAL
    return names;
}

// A field of a managed object, found by name through reflection (the graph keeps its sockets and
// node objects private).
template <class T> T& FieldAt(System::Object* object, const char* name)
{
    const qv::FieldInfo* field = object->GetClass()->FindField(name);
    EXPECT_NE(field, nullptr) << name;
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + field->offset);
}

// The handlers on an object's event lists that are bound to `target`.
int32_t HandlersBoundTo(System::Object* object, System::Object* target)
{
    int32_t n = 0;
    for (const qv::TypeInfo* t = object->GetClass(); t != nullptr; t = t->parent)
    {
        qv::EnsureDescribed(t);
        for (const qv::FieldInfo& f : t->fields)
        {
            if ((f.flags & qv::kFieldAttrStatic) != 0 || f.type == nullptr ||
                !f.type->IsSubclassOf(&System::Delegate::s_Type))
                continue;
            qv::Ref<System::Delegate> list =
                *reinterpret_cast<qv::Ref<System::Delegate>*>(reinterpret_cast<char*>(object) + f.offset);
            if (list.IsNull())
                continue;
            qv::Ref<qv::Array<qv::Ref<System::Delegate>>> entries = list->GetInvocationList();
            for (int32_t i = 0; i < entries->Length(); ++i)
                n += entries->Data()[i]->get_Target().get() == target ? 1 : 0;
        }
    }
    return n;
}

class TutorialGraphTest : public PuzzleFixture
{
  protected:
    static constexpr int kFaces[] = {7, 16, 18, 36, 43, 44, 45, 50, 51};
    static constexpr int kSolved[] = {9, 10, 19, 34, 35, 52, 54, 55, 56, 75, 81, 90};
    static constexpr int kPickups[] = {4, 15, 20, 27, 31};
    static constexpr int kReceivers[] = {14, 21, 26, 30};

    void SetUp() override
    {
        PuzzleFixture::SetUp();
        Add<Game::GraphMasterComponent>(Make("Graph Master"));
        names = TutorialNames();
        ASSERT_EQ(names.size(), 102u);
    }
    // Every looked-up name as one object, with the components its events come from; `skip` leaves
    // one number's component out.
    void BuildRoom(int withoutFace = 0)
    {
        inventory = Add<Game::InventoryManager>(Make("Inventory Root"));
        for (const auto& [n, text] : names)
        {
            qv::Ref<TarvoEngine::GameObject> go = Make(text.c_str());
            room[n] = go;
            auto in = [n](std::initializer_list<int> list)
            { return std::find(list.begin(), list.end(), n) != list.end(); };
            if (in({7, 16, 18, 36, 43, 44, 45, 50, 51}) && n != withoutFace)
                Add<Game::Face>(go);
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
            if (in({27, 31}))
                Add<Game::InventoryItem>(go);
        }
    }
    qv::Ref<Game::tutorialComponent> Place()
    {
        qv::Ref<Game::tutorialComponent> c = Add<Game::tutorialComponent>(Make("Tutorial Graph"));
        c->Start();
        return c;
    }
    int32_t SceneSubscriptions(const qv::Ref<Game::tutorial>& logic)
    {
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
        int32_t n = 0;
        qv::EnsureDescribed(logic->GetClass());
        for (const qv::FieldInfo& f : logic->GetClass()->fields)
            if (f.type != nullptr && f.type->IsSubclassOf(&Game::LogicNode::s_Type))
                if (qv::Ref<System::Object> node = FieldAt<qv::Ref<System::Object>>(logic.get(), f.name);
                    !node.IsNull())
                    n += HandlersBoundTo(node.get(), logic.get());
        return n;
    }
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
        size_t n = 0;
        for (const std::string& line : LogLines())
            n += line[0] != '3' ? 1 : 0; // errors, warnings, exceptions
        return n;
    }

    std::map<int, std::string> names;
    std::map<int, qv::Ref<TarvoEngine::GameObject>> room;
    qv::Ref<Game::InventoryManager> inventory;
};

TEST_F(TutorialGraphTest, AFreshLogicObjectHoldsTheGraphsDefaults)
{
    qv::Ref<Game::tutorial> logic = qv::New<Game::tutorial>();
    for (int i = 1; i <= 25; ++i)
        EXPECT_FALSE(FieldAt<bool>(logic.get(), ("flag" + std::to_string(i)).c_str())) << i;
    for (int i = 1; i <= 222; ++i)
        EXPECT_TRUE(
            FieldAt<qv::Ref<TarvoEngine::GameObject>>(logic.get(), ("object" + std::to_string(i)).c_str()).IsNull())
            << i;
    for (int i = 1; i <= 28; ++i)
        EXPECT_EQ(FieldAt<qv::Ref<Game::GraphObjectList>>(logic.get(),
                                                          ("playAnimation" + std::to_string(i) + "_In_0").c_str())
                      ->Length(),
                  0)
            << i;
    EXPECT_EQ(FieldAt<float>(logic.get(), "delay10_In_0"), 15.0f);
    EXPECT_EQ(FieldAt<float>(logic.get(), "fadeScreen7_FadeOut_0"), 0.0f);
    const int32_t sets[] = {-1, 0, 1, 1};
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(FieldAt<int32_t>(logic.get(), ("setHintSet" + std::to_string(i) + "_In_1").c_str()), sets[i - 1]);
}

TEST_F(TutorialGraphTest, AwakeSubscribesTheNodeHandlersAndOnDestroyRemovesExactlyThose)
{
    LogLines().clear();
    qv::Ref<Game::tutorialComponent> graph = Add<Game::tutorialComponent>(Make("Tutorial Graph"));
    qv::Ref<Game::tutorial> logic = graph->logic;
    ASSERT_FALSE(logic.IsNull()) << "the version matches";
    EXPECT_EQ(NodeHandlers(logic), 145);
    EXPECT_EQ(FieldAt<qv::Ref<TarvoEngine::GameObject>>(logic.get(), "m_Parent"), graph->get_gameObject());
    EXPECT_TRUE(LogLines().empty());
    TarvoEngine::Object::DestroyImmediate(graph);
    EXPECT_EQ(NodeHandlers(logic), 0);
}

TEST_F(TutorialGraphTest, StartSubscribesEverySceneEventOnceAndEnableAfterDisableRestoresThem)
{
    BuildRoom();
    LogLines().clear();
    qv::Ref<Game::tutorialComponent> graph = Place();
    qv::Ref<Game::tutorial> logic = graph->logic;
    EXPECT_EQ(SceneSubscriptions(logic), 74);
    for (int n : kSolved)
        EXPECT_FALSE(room[n]->GetComponent<Game::PuzzleItemSolvedEvent>().IsNull()) << n;
    for (int n : {39, 23})
        EXPECT_FALSE(room[n]->GetComponent<Game::PuzzleItemSolvedEvent>().IsNull()) << n;
    for (int n : kReceivers)
        EXPECT_FALSE(room[n]->GetComponent<Game::InventoryDroppedOnReceiverEvent>().IsNull()) << n;
    qv::Ref<Game::GraphStartEvent> start =
        Game::GraphRuntime::GetMasterGameObject()->GetComponent<Game::GraphStartEvent>();
    ASSERT_FALSE(start.IsNull());
    EXPECT_EQ(HandlersBoundTo(start.get(), logic.get()), 2);
    graph->get_gameObject()->SetActive(false);
    EXPECT_EQ(SceneSubscriptions(logic), 0);
    EXPECT_EQ(HandlersBoundTo(start.get(), logic.get()), 0);
    // A scene event while disabled runs nothing: the code lock's inactive check would show a box.
    room[23]->GetComponent<Game::SymbolCodePuzzle>()->Check();
    graph->get_gameObject()->SetActive(true);
    EXPECT_EQ(SceneSubscriptions(logic), 74);
    graph->Update();
    EXPECT_EQ(HandlersBoundTo(start.get(), logic.get()), 2) << "hooked again once";
    EXPECT_EQ(WarningsAndErrors(), 0u);
}

TEST_F(TutorialGraphTest, AFaceSourceWithoutAFaceGetsNothingAndLogsNothing)
{
    BuildRoom(43);
    LogLines().clear();
    qv::Ref<Game::tutorialComponent> graph = Place();
    EXPECT_EQ(SceneSubscriptions(graph->logic), 72);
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
    args->Value = Text("off");
    Raise(goggles.get(), "TurnedOff", args);
    EXPECT_EQ(graph->logic->Value_gogglesValue3()->ToUtf8(), "off");
    EXPECT_EQ(graph->logic->Value_gogglesValue1()->ToUtf8(), "lens");
}

TEST_F(TutorialGraphTest, ADropOnAnInactiveReceiverOnlyStoresOnAnActiveOneBothComparisonsRun)
{
    BuildRoom();
    qv::Ref<Game::tutorialComponent> graph = Place();
    qv::Ref<Game::InventoryDroppedOnReceiverEvent> receiver =
        room[26]->GetComponent<Game::InventoryDroppedOnReceiverEvent>(); // itemDroppedEvent3's source
    qv::Ref<Game::VisibilityController> revealed = room[28]->GetComponent<Game::VisibilityController>();
    qv::Ref<Game::InventoryDroppedEventArgs> args = qv::New<Game::InventoryDroppedEventArgs>();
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

TEST_F(TutorialGraphTest, OfTwoDelaysEndingInOneFrameTheLowerNumberedChainRunsFirst)
{
    BuildRoom();
    Add<Game::HUD>(room[60]);
    qv::Ref<Game::ScreenTextDisplay> lines = Add<Game::ScreenTextDisplay>(Make("Text Lines"));
    qv::Ref<Game::tutorialComponent> graph = Place();
    // delay6 (1 s) and delay8 (0.5 s, started half a second later) end in the fourth frame; each
    // chain's first step shows a line, and the display shows the first and holds the second.
    s_DeltaTime = 0.25f;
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
    qv::Ref<System::Object> played = FieldAt<qv::Ref<System::Object>>(graph->logic.get(), "playAnimation13");
    ASSERT_FALSE(played.IsNull());
    FieldAt<qv::Ref<TarvoEngine::GameObject>>(played.get(), "target") = Make("Played Object");
    graph->Update();
    EXPECT_EQ(fader->get_State(), Game::ScreenFader::kFadingToColour);
    EXPECT_FLOAT_EQ(fader->get_TimeLeft(), 0.5f) << "the animation's fade came last";
    EXPECT_FLOAT_EQ(fader->get_CurrentColour().r, 0.0f) << "the fade is not the delay's black one";
    EXPECT_TRUE(FieldAt<qv::Ref<TarvoEngine::GameObject>>(played.get(), "target").IsNull());
}

TEST_F(TutorialGraphTest, AVersionMismatchLogsOneLevelTwoLineOverAHundredFrames)
{
    // The graph's version literal is the runtime's: a mismatch is made by changing the runtime's.
    qv::Ref<System::String> version = Game::GraphRuntime::get_Version();
    Game::GraphMasterComponent::S().s_Version = Text("another version");
    LogLines().clear();
    qv::Ref<Game::tutorialComponent> graph = Add<Game::tutorialComponent>(Make("Tutorial Graph"));
    graph->Start();
    for (int i = 0; i < 100; ++i)
        graph->Update();
    graph->set_flag12(true);
    Game::GraphMasterComponent::S().s_Version = version;
    EXPECT_TRUE(graph->logic.IsNull());
    EXPECT_FALSE(graph->get_flag12()) << "no logic: the property reads false";
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0].substr(0, 2), "0 ");
}
} // namespace GameTest::TutorialGraph
