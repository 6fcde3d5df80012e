// The Ship's first chest on a room holding its 37 names at 1/60 s frames: the binding (a second Start
// looks up only what reads null, a replaced object is heard anew, disable and enable move the 14
// scene subscriptions and leave the 25 node subscriptions), every chain by the event that starts it
// (Begin, the gate, the four reveals, the all-reveals check, the drops, the placing, the solved
// items' own steps, the end), each giving the input-block count back, the flags kept by the host's
// saver, and the faults the chest meets: a reveal run twice, an eyepiece lost or without its
// Goggles, and a place face without its view.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/Goggles.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/SmallComponents.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Ship/Ship_ChestDarien.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Heap.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/Camera/GraphRecordSupport.h"
#include "Tests/Game/Graphs/CheckpointSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/SavingTestSupport.h"

#include <algorithm>
#include <functional>
#include <gc/gc.h>
#include <string>
#include <vector>

namespace GameTest::ShipChestDarienGraph
{
// The macro turns each entry of the included list into a string constant named k plus its id, so
// an entry with id DarienLid gives kDarienLid. The graph and role arguments are dropped here. A
// constant used below whose entry is gone from the list stops the build instead of failing at run
// time.
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Ship/Ship_ChestDarien.literals.inc"
#undef GRAPH_LITERAL

// This name is written here and does not come from the literal list; it names an item that lies in
// the strip but is not among the receiver's items.
constexpr const char* kWrongItem = "Ship.ChestDarien.WrongItem";
// A quarter of a second is about 15 frames at 1/60 s: long enough for a test to see the clip
// playing, and short against the 30 frames of each reveal wait.
constexpr float kClipSeconds = 0.25f;

// Reads the event's backing delegate by its field name. An event without subscribers holds a null
// delegate, which counts as 0; otherwise the length of the invocation list is the number of
// handlers.
int32_t Handlers(System::Object* source, const char* event)
{
    qv::Ref<System::Delegate> list = FieldOf<qv::Ref<System::Delegate>>(source, event);
    return list.IsNull() ? 0 : list->GetInvocationList()->Length();
}

// The failed assertions but those of the test room's own scripts at their start, one a line.
std::string Listed(const FailedAsserts& asserts)
{
    // A search with rfind from position 0 can match only at the very start, so an assertion is
    // dropped when it begins with one of these prefixes and kept when the prefix stands further
    // inside its text. An empty result means nothing else failed.
    std::string all;
    for (size_t i = 0; i < asserts.size(); ++i)
        if (const std::string& a = asserts[i];
            a.rfind("GameController: ", 0) != 0 && a.rfind("InventoryManager: ", 0) != 0 &&
            a.rfind("VisibilityController: ", 0) != 0 && a.rfind("InventoryItem: ", 0) != 0 &&
            a.rfind("Goggles: ", 0) != 0 && a.rfind("HUD: ", 0) != 0 && a.rfind("Screen fader: ", 0) != 0)
            all += a + "\n";
    return all;
}

// Each clip on its one object.
struct ClipOn
{
    // The object that carries the Animation component. It may also be a puzzle item: the lid, the
    // dial and the slider stand in both tables and must end up as one object each.
    const char* object;
    const char* clip;
};
constexpr ClipOn kClips[] = {
    {kDarienLid, kDarienClipA},     {kDarienKnobSpring, kDarienClipB}, {kDarienLatchSpring, kDarienClipC},
    {kDarienReveal1, kDarienClipD}, {kDarienDial, kDarienClipE},       {kDarienReveal2, kDarienClipF},
    {kDarienReveal3, kDarienClipG}, {kDarienSlider, kDarienClipH},     {kDarienReveal4, kDarienClipI},
    {kDarienArm, kDarienClipJ},     {kDarienGear, kDarienClipK},
};

// The puzzle items, the state each starts in (the notes, which no chain wakes, active) and whether
// a chain shows or hides it.
struct ItemAt
{
    const char* name;
    // State 0 is locked and 2 is active, the same numbers State() returns and the tests compare
    // with.
    int32_t state;
    // True gives the object a VisibilityController that starts hidden, so that a chain showing it
    // makes a visible change.
    bool hidden;
};
constexpr ItemAt kItems[] = {
    {kDarienLid, 0, false},       {kDarienLatch, 0, false},     {kDarienPanel, 0, false},
    {kDarienSlider, 0, false},    {kDarienDial, 0, false},      {kDarienPlacedItem, 0, true},
    {kDarienCrank, 0, false},     {kDarienKnob, 0, false},      {kDarienHatch, 0, false},
    {kDarienNoteA, 2, false},     {kDarienNoteB, 2, false},     {kDarienLens, 0, false},
    {kDarienStartItem, 0, false}, {kDarienBeginItem, 0, false}, {kLinkedHintObject1, 0, false},
};

// A test calls BuildRoom() first, since the graph finds its objects by name at Start, then
// Place(), then starts a chain with Begin(), Solve() or Drop(). Some chains finish inside that
// call; those with waits, clips or camera moves need Frame() to go on.
class ShipChestDarienGraphTest : public SaveSceneFixture
{
  public:
    // Each value but None changes one step of BuildRoom() and leaves the rest of the room as it
    // is, so a failure seen in such a test comes from that one fault.
    enum class Spoil
    {
        None,
        PlaceFaceWithoutView,
        EyepieceWithoutGoggles,
        EyepieceLost,
    };

    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        // The fixed step makes waits countable in frames: half a second is 30 frames.
        s_DeltaTime = 1.0f / 60.0f;
    }
    void TearDown() override
    {
        // The graph reference is let go before the base fixture tears down. The native clips are
        // made by this fixture and freed by hand, last, so the Animation components that were
        // given them do not outlive their clips during the base's teardown.
        graph = nullptr;
        SaveSceneFixture::TearDown();
        for (::AnimationClip* clip : legacyClips)
            DestroySingleObject(clip);
    }
    qv::Ref<TarvoEngine::GameObject> Named(const char* name) { return TarvoEngine::GameObject::Find(Text(name)); }
    // The object is used without a null check, so the name must already be in the room.
    template <class T> qv::Ref<T> On(const char* name) { return Named(name)->GetComponent<T>(); }
    // Finds or makes. Names that stand in both kItems and kClips, such as the dial, get their item
    // first and their Animation later on the same object; calling Make() twice would leave two
    // objects of one name.
    qv::Ref<TarvoEngine::GameObject> Object(const char* name)
    {
        qv::Ref<TarvoEngine::GameObject> go = Named(name);
        return go.IsNull() ? Make(name) : go;
    }
    // Makes a native clip, hands it to the component through its scripting wrapper under the name
    // Playing() asks for, and keeps two raw pointers: the clip for TearDown() to free and the
    // native Animation for Frame() to advance.
    void Animated(const char* name, const char* clip)
    {
        qv::Ref<TarvoEngine::Animation> animation = Object(name)->AddComponent<TarvoEngine::Animation>();
        legacyClips.push_back(MakeLegacyClip(clip, kClipSeconds));
        animation->AddClip(qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(legacyClips.back())),
                           Text(clip));
        animations.push_back(static_cast<::Animation*>(GetCachedNativePointer(animation.get())));
    }
    // Builds a face whose view is a child object with a disabled camera and fixed limits. Each
    // caller passes a different x, so moving from one face to another is a real move that takes
    // frames. With withView false the face stands alone and has no camera target.
    void FaceWithView(const char* name, float x, bool locked, bool withView = true)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        if (withView)
        {
            qv::Ref<TarvoEngine::GameObject> view = Make((std::string(name) + " View").c_str());
            view->get_transform()->SetParent(go->get_transform(), false);
            view->get_transform()->set_position(TarvoEngine::Vector3{x, 0.0f, -5.0f});
            Add<Game::FaceView>(view);
            Add<TarvoEngine::Camera>(view)->set_enabled(false);
            Add<Game::CameraLimitsFixed>(view);
        }
        Add<Game::Face>(go)->Locked = locked;
    }
    void Visibility(const char* name, bool visible)
    {
        // The field and the applied visibility are both written so that they agree from the start.
        qv::Ref<Game::VisibilityController> v = Add<Game::VisibilityController>(Object(name));
        v->visible = visible;
        v->SetVisible(visible);
    }
    // Every name with what its role needs: the faces Begin unlocks locked, the items the chains
    // wake locked, the notes active; the eyepiece is the controller's object.
    void BuildRoom(Spoil spoil = Spoil::None)
    {
        // The camera rig comes first because the game controller is given its transform below, and
        // the controller's startFace is set only after that face has been made.
        rig = Make("Main Camera");
        rig->AddComponent<TarvoEngine::Camera>();
        Add<Game::TouchReceiver>(rig);
        camera = Add<Game::CameraController>(rig);
        camera->moveRate = 8.0f;
        camera->startRate = 8.0f;
        // The Goggles sit on the same object as the GameController, because the graph reaches the
        // eyepiece through the object named kGameController. With EyepieceWithoutGoggles the
        // goggles member stays null, so such a test must not use it.
        qv::Ref<TarvoEngine::GameObject> controls = Make(kGameController);
        if (spoil != Spoil::EyepieceWithoutGoggles)
            goggles = Add<Game::Goggles>(controls);
        controller = Wake(Add<Game::GameController>(controls));
        RestoreStartupSwitches();
        controller->mainCamera = rig->get_transform();
        camera->SetActive(true);
        // The rename leaves the controller itself alive, so Blocks() still works, while a lookup
        // of kGameController by name finds nothing.
        if (spoil == Spoil::EyepieceLost)
            controls->set_name(Text("Ship.ChestDarien.ElsewhereController"));
        AddSavePath(Make("Managers"));
        inventory = Add<Game::InventoryManager>(Make("Inventory Root"));
        hud = Add<Game::HUD>(Make("Ship.HUD"));
        hud->GogglesButton = Make("Goggles Button");
        hud->Viewer = Add<Game::InventoryViewer>(Make("Inventory Viewer"));
        hud->TextBoxTitle = Add<Game::LabelWidget>(Make("Text Box Title"));
        FaceWithView("Ship Start Face", 0.0f, false);
        controller->startFace = On<Game::Face>("Ship Start Face");
        FaceWithView(kDarienFace1, 1.0f, true);
        FaceWithView(kDarienFace2, 2.0f, true);
        FaceWithView(kDarienFace3, 3.0f, true);
        FaceWithView(kDarienPlaceFace, 4.0f, true, spoil != Spoil::PlaceFaceWithoutView);
        FaceWithView(kDarienRevealFace, 5.0f, false);
        FaceWithView(kDarienInnerFace, 6.0f, true);
        FaceWithView(kDarienSideFace1, 7.0f, true);
        FaceWithView(kDarienSideFace2, 8.0f, true);
        FaceWithView(kDarienSideFace3, 9.0f, true);
        // Hints start unavailable here, so a hint that reads available later was turned on by a
        // chain. The receiver below starts the other way round, because its chain turns the hint
        // off.
        for (const ItemAt& i : kItems)
        {
            qv::Ref<ProbeItem> item = Add<ProbeItem>(Object(i.name));
            item->Author(i.state);
            item->SetState(i.state);
            item->hints->Add(Text("SHIP_HINT"));
            item->hintAvailable = false;
            if (i.hidden)
                Visibility(i.name, false);
        }
        // The two objects start opposite to what their chains do: the first is hidden and the
        // panel's chain shows it, the second is visible and the placed item's chain hides it.
        Visibility(kRevealObject1, false);
        Visibility(kRevealObject2, true);
        for (const ClipOn& c : kClips)
            Animated(c.object, c.clip);
        // The piece in its state and a wrong item in the strip; the receiver locked.
        qv::Ref<Game::InventoryItem> piece = Add<Game::InventoryItem>(Make(kInventoryPiece));
        piece->State = Text(kInventoryPieceState);
        inventory->Items->Add(piece);
        // Both items are in the strip, but only the piece is added to the receiver's items below.
        inventory->Items->Add(Add<Game::InventoryItem>(Make(kWrongItem)));
        receiver = Add<Game::PuzzleItemReceiveInventory>(Make(kLinkedHintObject2));
        receiver->items->Add(piece);
        // State 0 keeps the receiver locked until the all-reveals check wakes it, so a test that
        // needs a working drop calls WakeReceiver() first.
        receiver->SetState(0);
        receiver->hints->Add(Text("SHIP_HINT"));
        receiver->hintAvailable = true;
    }
    // The host with its saver, started as the engine would; the event components the graph added
    // start at the first frame's end.
    void Place()
    {
        // The room must be complete by now: Start() looks the objects up by name, and one that is
        // not found is reported as a failed assertion.
        qv::Ref<TarvoEngine::GameObject> host = Make("Ship.ChestDarien.Graph");
        graph = Add<Game::Ship_ChestDarienComponent>(host);
        hostSaver = Add<Game::GraphStateSaver>(host);
        graph->Start();
        // Counts how often "End" is raised. The delegate is not kept, so a test that wants to
        // unsubscribe it has to read it back from the event's field.
        graph->logic->add_End(qv::MakeDelegateFromLambda<Game::Ship_ChestDarien::GraphEventHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Game::Ship_ChestDarien::GraphEventArgs>) { ++ends; }));
        // Runs the delayed starts of the event components. The result of Saved() is then dropped
        // and the log emptied, so a test judges only the saves and messages that come after the
        // start.
        GetDelayedCallManager().Update(0x7fffffff);
        Saved();
        LogLines().clear();
    }
    // One engine frame by hand: the clocks, the animations at the absolute time in now, the
    // camera's Update and LateUpdate, the graph, then the delayed calls. What follows a clip's end
    // may come a frame after the clip stops, which is why several tests run one more Frame()
    // before they look.
    void Frame()
    {
        now += s_DeltaTime;
        s_Time += s_DeltaTime;
        for (::Animation* a : animations)
            a->UpdateAnimation(now);
        camera->Update();
        camera->LateUpdate();
        graph->Update();
        GetDelayedCallManager().Update(0x7fffffff);
    }
    // Returns the number of frames run, which the reveal test compares with 30. The default limit
    // of 600 frames is ten seconds. Most callers drop the count, so they assert the awaited state
    // again afterwards.
    template <class F> int FramesUntil(F done, int limit = 600)
    {
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    // Runs a fixed stretch, 60 frames or one second by default, for tests which show that nothing
    // more happens.
    void Settle(int frames = 60)
    {
        for (int i = 0; i < frames; ++i)
            Frame();
    }
    void Drop(const char* item) { receiver->DropItem(On<Game::InventoryItem>(item), TarvoEngine::Vector2{0.5f, 0.5f}); }
    bool Holds(const char* name) { return inventory->Items->Contains(On<Game::InventoryItem>(name)); }
    qv::Ref<Game::PuzzleItem> Item(const char* name) { return On<Game::PuzzleItem>(name); }
    // Unsolve() and state 2 come first so that a locked or already solved item can be solved
    // again; the tests that run a reveal twice depend on it. It also means the item reads 2
    // afterwards unless its chain sets another state.
    void Solve(const char* name)
    {
        Item(name)->Unsolve();
        Item(name)->SetState(2);
        Item(name)->Solve();
    }
    int32_t State(const char* name) { return Item(name)->get_State(); }
    bool Visible(const char* name) { return On<Game::VisibilityController>(name)->get_IsVisible(); }
    bool Locked(const char* face) { return On<Game::Face>(face)->get_Locked(); }
    // Compares the camera's target, which is set when a move begins. True does not mean the camera
    // has arrived: in the panel's test it holds while the move still blocks input.
    bool CameraOn(const char* face) { return camera->get_TargetCamera() == On<Game::Face>(face)->GetCameraTarget(); }
    bool Playing(const char* name, const char* clip) { return On<TarvoEngine::Animation>(name)->IsPlaying(Text(clip)); }
    // The controller's count of open input blocks. A chain that has run out must bring it back to
    // 0, or the player's input would stay held.
    int32_t Blocks() { return controller->InputBlockCount(); }
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    static std::vector<int32_t> Ids(std::initializer_list<const char*> names) { return CheckpointIds(names); }
    // Counts log lines that contain the text; a line holding it twice still counts once.
    static size_t Logged(const std::string& text)
    {
        size_t n = 0;
        for (const std::string& line : LogLines())
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    // AllFlags(false) asks that all four are clear, not that one is missing. With true, true,
    // false, true both AllFlags(true) and AllFlags(false) are false.
    bool AllFlags(bool to)
    {
        return graph->get_reveal1Done() == to && graph->get_reveal2Done() == to && graph->get_reveal3Done() == to &&
               graph->get_reveal4Done() == to;
    }
    void SetRevealFlags(bool r1, bool r2, bool r3, bool r4)
    {
        graph->set_reveal1Done(r1);
        graph->set_reveal2Done(r2);
        graph->set_reveal3Done(r3);
        graph->set_reveal4Done(r4);
    }
    // The receiver woken by the check after reveal 3 with the other three flags set (checkpoint 2).
    void WakeReceiver()
    {
        // Reveal 3 is left unset because the lens must run that reveal to its end: the check comes
        // after it, not after a flag is written. The reveal goes through the eyepiece, so this
        // needs a room where kGameController can be found.
        SetRevealFlags(true, true, false, true);
        Solve(kDarienLens);
        FramesUntil([&] { return State(kLinkedHintObject2) == 2 && Blocks() == 0; });
        // Drops the save made with checkpoint 2, so the next Saved() speaks of the drop that
        // follows. The checkpoint itself stays in the slot.
        Saved();
    }

    // Raw pointers to clips this fixture made and has to destroy itself.
    std::vector<::AnimationClip*> legacyClips;
    // Native components belonging to objects of the room; Frame() uses them, so they hold only
    // while those objects live.
    std::vector<::Animation*> animations;
    // The time handed to UpdateAnimation(), counted from 0 for each test and advanced in step with
    // s_Time.
    float now = 0.0f;
    qv::Ref<TarvoEngine::GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::Goggles> goggles;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::HUD> hud;
    qv::Ref<Game::PuzzleItemReceiveInventory> receiver;
    qv::Ref<Game::Ship_ChestDarienComponent> graph;
    qv::Ref<Game::GraphStateSaver> hostSaver;
    int ends = 0;
};

// The 13 hooked objects in slot order; the receiver hears its two drop events.
constexpr const char* kHooked[] = {kLinkedHintObject2, kDarienLid,        kDarienLatch, kDarienPanel, kDarienSlider,
                                   kDarienDial,        kDarienPlacedItem, kDarienCrank, kDarienKnob,  kDarienHatch,
                                   kDarienNoteA,       kDarienNoteB,      kDarienLens};

// Returns -1 when the object has no event component at all, which a test can tell from 0, a
// component nobody listens to. For the receiver the handlers of its two drop events are added, so
// a fully hooked receiver gives 2.
int32_t SceneHandlers(const qv::Ref<TarvoEngine::GameObject>& go, const char* name)
{
    if (std::string(name) == kLinkedHintObject2)
    {
        qv::Ref<Game::InventoryDroppedOnReceiverEvent> e = go->GetComponent<Game::InventoryDroppedOnReceiverEvent>();
        return e.IsNull() ? -1 : Handlers(e.get(), "ItemDropped") + Handlers(e.get(), "ItemDroppedInactive");
    }
    qv::Ref<Game::PuzzleItemSolvedEvent> e = go->GetComponent<Game::PuzzleItemSolvedEvent>();
    return e.IsNull() ? -1 : Handlers(e.get(), "OnSolved");
}

TEST_F(ShipChestDarienGraphTest, DisableAndEnableMoveTheFourteenSceneSubscriptionsAndKeepTheNodeOnes)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    // The nodes are read from the logic object by field name, so renaming a node field breaks this
    // test at run time.
    auto node = [&](const char* field) { return FieldOf<qv::Ref<System::Object>>(graph->logic.get(), field); };
    const std::vector<std::pair<const char*, const char*>> nodeEvents = {
        {"focusFace2", "Focused"},       {"compareItem7", "Matched"}, {"playAnimation8", "Finished"},
        {"playAnimation49", "Finished"}, {"visibility66", "Hidden"},  {"showText62", "Finished"}};
    // Round 0 counts after the start, round 1 after disabling, round 2 after enabling again. A
    // handler left behind by the disable shows as 1 in round 1, and one added twice as 2 in round
    // 2.
    for (int round = 0; round < 3; ++round)
    {
        int32_t scene = 0;
        for (const char* name : kHooked)
        {
            // In rounds 0 and 2 the twelve plain objects give 1 each and the receiver 2, together
            // 14.
            const int32_t want = round == 1 ? 0 : (std::string(name) == kLinkedHintObject2 ? 2 : 1);
            EXPECT_EQ(SceneHandlers(Named(name), name), want) << name << " round " << round;
            scene += SceneHandlers(Named(name), name);
        }
        EXPECT_EQ(scene, round == 1 ? 0 : 14);
        for (const auto& [field, event] : nodeEvents)
            EXPECT_EQ(Handlers(node(field).get(), event), 1) << field << " round " << round;
        if (round == 0)
            graph->set_enabled(false);
        else if (round == 1)
        {
            graph->set_enabled(true);
            // One Update of the graph runs before round 2 counts.
            graph->Update();
        }
    }
    EXPECT_EQ(Listed(asserts), "");
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(ShipChestDarienGraphTest, ASecondStartLooksUpOnlyWhatReadsNullAndHearsAReplacedObjectAnew)
{
    BuildRoom();
    Place();
    // The knob destroyed and made again; the lid renamed while a second lid is made: only the
    // knob's slot reads null.
    TarvoEngine::Object::DestroyImmediate(Named(kDarienKnob));
    qv::Ref<ProbeItem> knob = Add<ProbeItem>(Make(kDarienKnob));
    // Made active by hand, because the test calls the plain Solve() of the item further down and
    // not the fixture's helper that sets the state.
    knob->SetState(2);
    qv::Ref<TarvoEngine::GameObject> oldLid = Named(kDarienLid);
    oldLid->set_name(Text("Ship.ChestDarien.OldLid"));
    qv::Ref<TarvoEngine::GameObject> newLid = Make(kDarienLid);
    Add<ProbeItem>(newLid);
    // The second Start meets three cases: a destroyed object whose slot reads null, a live object
    // that no longer has the looked-up name, and a new object that has the name but no slot
    // waiting for it.
    graph->Start();
    GetDelayedCallManager().Update(0x7fffffff);
    EXPECT_EQ(graph->logic->Value_knob(), knob->get_gameObject());
    // The knob is held in two slots of the graph; both must follow the replacement.
    EXPECT_EQ(graph->logic->Value_knobActive(), knob->get_gameObject());
    EXPECT_EQ(SceneHandlers(knob->get_gameObject(), kDarienKnob), 1) << "its event component added, heard once";
    EXPECT_EQ(graph->logic->Value_lid(), oldLid) << "a live object is never looked up again";
    EXPECT_EQ(SceneHandlers(oldLid, kDarienLid), 1);
    // The new lid has no event component, which shows that the graph never touched it.
    EXPECT_EQ(SceneHandlers(newLid, kDarienLid), -1);
    // The new knob runs chain F.
    knob->Solve();
    EXPECT_TRUE(graph->get_gateFirstSet());
    EXPECT_TRUE(Playing(kDarienKnobSpring, kDarienClipB));
}

TEST_F(ShipChestDarienGraphTest, BeginWakesTheFirstItemsUnlocksFiveFacesAndSavesCheckpointOne)
{
    BuildRoom();
    Place();
    // No frame is run in this test, so all that is checked below happens inside the call to
    // Begin().
    graph->logic->Begin();
    EXPECT_EQ(State(kDarienStartItem), 2);
    for (const char* face : {kDarienPlaceFace, kDarienSideFace1, kDarienSideFace2, kDarienSideFace3, kDarienFace3})
        EXPECT_FALSE(Locked(face)) << face;
    for (const char* item : {kDarienKnob, kDarienBeginItem, kDarienLatch, kDarienSlider, kDarienDial})
        EXPECT_EQ(State(item), 2) << item;
    // The first face and the panel are no part of Begin: they must still be locked, which shows
    // that it does not simply unlock everything.
    EXPECT_TRUE(Locked(kDarienFace1));
    EXPECT_EQ(State(kDarienPanel), 0);
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), Ids({kDarienCheckpoint1}));
    EXPECT_EQ(Blocks(), 0);
}

// The gate's two items in either order: the first one's clip end only saves, the second one's
// starts reveal 1.
class ShipChestDarienGateTest : public ShipChestDarienGraphTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ShipChestDarienGateTest, TheFirstTriggersClipEndOnlySavesTheSecondsStartsRevealOne)
{
    const bool knobFirst = GetParam();
    BuildRoom();
    Place();
    // Here object is the item to solve, not the one that plays: the clip runs on the matching
    // spring. The flag belongs to the item and not to the order, so the knob sets gateFirstSet
    // even when it is solved second.
    const ClipOn first = knobFirst ? ClipOn{kDarienKnob, kDarienClipB} : ClipOn{kDarienLatch, kDarienClipC};
    const ClipOn second = knobFirst ? ClipOn{kDarienLatch, kDarienClipC} : ClipOn{kDarienKnob, kDarienClipB};
    const char* firstSpring = knobFirst ? kDarienKnobSpring : kDarienLatchSpring;
    const char* secondSpring = knobFirst ? kDarienLatchSpring : kDarienKnobSpring;
    Solve(first.object);
    EXPECT_EQ(knobFirst ? graph->get_gateFirstSet() : graph->get_gateSecondSet(), true);
    EXPECT_TRUE(Playing(firstSpring, first.clip));
    FramesUntil([&] { return !Playing(firstSpring, first.clip); });
    // The gate is asked after the clip's end, so one frame more is run before the save is looked
    // for.
    Frame();
    EXPECT_TRUE(Saved()) << "the gate finds a trigger missing";
    EXPECT_TRUE(Checkpoints().empty());
    EXPECT_EQ(Blocks(), 0);
    // No block is held any more, so no wait is running; a further second shows that reveal 1 does
    // not start late either.
    Settle(60);
    EXPECT_FALSE(Playing(kDarienReveal1, kDarienClipD));
    Solve(second.object);
    EXPECT_TRUE(Playing(secondSpring, second.clip));
    FramesUntil([&] { return Playing(kDarienReveal1, kDarienClipD); });
    EXPECT_TRUE(Playing(kDarienReveal1, kDarienClipD)) << "reveal 1 runs";
    FramesUntil([&] { return Blocks() == 0; });
    EXPECT_TRUE(graph->get_reveal1Done());
}

INSTANTIATE_TEST_SUITE_P(Order, ShipChestDarienGateTest, ::testing::Bool());

// The four reveals: what starts each, its clip and its flag.
struct Reveal
{
    // Names the reveal for the reader; the tests below do not use it.
    const char* name;
    // Takes the base fixture. The entries for reveals 1 and 4 cast it down to
    // ShipChestDarienRevealTest, where their helpers live, so start may be called only on an
    // object of that class, as Start() does with *this.
    std::function<void(ShipChestDarienGraphTest&)> start;
    const char* object;
    const char* clip;
    // A pointer to the flag's getter, so one test body can read whichever flag belongs to its
    // reveal.
    bool (Game::Ship_ChestDarienComponent::*flag)();
};

class ShipChestDarienRevealTest : public ShipChestDarienGraphTest, public ::testing::WithParamInterface<int>
{
  public:
    static const std::vector<Reveal>& Reveals();
    void Start(const Reveal& r) { r.start(*this); }
    // The gate's second trigger with the first set, its clip played out (reveal 1's start).
    void GateClips()
    {
        // Writing the first flag saves playing the knob's clip: the latch is then the trigger that
        // completes the gate, and its clip's end starts reveal 1.
        graph->set_gateFirstSet(true);
        Solve(kDarienLatch);
        EXPECT_TRUE(Playing(kDarienLatchSpring, kDarienClipC));
        FramesUntil([&] { return !Playing(kDarienLatchSpring, kDarienClipC); });
    }
    // The crank's first clip (reveal 4's start) played out.
    void CrankClips()
    {
        Solve(kDarienCrank);
        EXPECT_TRUE(Playing(kDarienArm, kDarienClipJ));
        EXPECT_TRUE(Playing(kDarienGear, kDarienClipK));
        // Waits for the arm's clip, since it is that clip's end, not the gear's, which starts
        // reveal 4.
        FramesUntil([&] { return !Playing(kDarienArm, kDarienClipJ); });
    }
};

const std::vector<Reveal>& ShipChestDarienRevealTest::Reveals()
{
    // Built at first use and kept for the rest of the run, so the references the tests take into
    // it stay valid.
    static const std::vector<Reveal> reveals = {
        {"1", [](ShipChestDarienGraphTest& t) { static_cast<ShipChestDarienRevealTest&>(t).GateClips(); },
         kDarienReveal1, kDarienClipD, &Game::Ship_ChestDarienComponent::get_reveal1Done},
        {"2", [](ShipChestDarienGraphTest& t) { t.Solve(kDarienHatch); }, kDarienReveal2, kDarienClipF,
         &Game::Ship_ChestDarienComponent::get_reveal2Done},
        {"3", [](ShipChestDarienGraphTest& t) { t.Solve(kDarienLens); }, kDarienReveal3, kDarienClipG,
         &Game::Ship_ChestDarienComponent::get_reveal3Done},
        {"4", [](ShipChestDarienGraphTest& t) { static_cast<ShipChestDarienRevealTest&>(t).CrankClips(); },
         kDarienReveal4, kDarienClipI, &Game::Ship_ChestDarienComponent::get_reveal4Done},
    };
    return reveals;
}

TEST_P(ShipChestDarienRevealTest, HeldTheEyepieceOffTheJumpHeldThenItsClipItsFlagAndAPlainSave)
{
    const Reveal& r = Reveals()[size_t(GetParam())];
    BuildRoom();
    Place();
    // The eyepiece starts on, so that seeing it off marks the end of the first wait.
    goggles->TurnOn();
    Start(r);
    EXPECT_EQ(Blocks(), 1) << "the first wait holds input";
    const int first = FramesUntil([&] { return !goggles->IsOn(); });
    // Half a second at 1/60 s is 30 frames; one frame either way allows for the rounding of the
    // summed steps and for the frame in which the wait began.
    EXPECT_NEAR(first, 30, 1) << "half a second, then the eyepiece off";
    EXPECT_TRUE(CameraOn(kDarienRevealFace)) << "the instant jump in the same frame";
    EXPECT_EQ(Blocks(), 1) << "the second wait holds input";
    EXPECT_FALSE(Playing(r.object, r.clip));
    const int second = FramesUntil([&] { return Playing(r.object, r.clip); });
    EXPECT_NEAR(second, 30, 1);
    // The flag must not be set when the clip starts: the all-reveals check would otherwise count a
    // reveal the player has not yet seen to its end.
    EXPECT_FALSE((graph.get()->*r.flag)()) << "set at the clip's end";
    FramesUntil([&] { return !Playing(r.object, r.clip); });
    Frame();
    EXPECT_TRUE((graph.get()->*r.flag)());
    EXPECT_TRUE(Saved()) << "the all-reveals check finds one missing";
    // One flag of four is set, so the check fails: the game is saved without a checkpoint and the
    // receiver stays locked.
    EXPECT_TRUE(Checkpoints().empty());
    EXPECT_EQ(State(kLinkedHintObject2), 0);
    EXPECT_EQ(Blocks(), 0);
}

TEST_P(ShipChestDarienRevealTest, RunTwiceRestartsItsDelaysWithoutASecondBlockAndChecksAgain)
{
    const Reveal& r = Reveals()[size_t(GetParam())];
    BuildRoom();
    Place();
    Start(r);
    // Taken while the first wait runs, so it already includes that wait's block; the second run
    // must leave the count as it is.
    const int32_t held = Blocks();
    Frame();
    // The second start falls inside the 30-frame wait for all four. Reveals 2 and 3 restart it
    // after one frame; reveals 1 and 4 first play their starting clip again, about 15 frames, and
    // restart it after some 16.
    Start(r);
    EXPECT_EQ(Blocks(), held) << "one block per delay";
    FramesUntil([&] { return Playing(r.object, r.clip); });
    FramesUntil([&] { return (graph.get()->*r.flag)() && Blocks() == 0; });
    EXPECT_EQ(Blocks(), 0);
    // Run again once done: its flag set again and the check run again.
    Saved();
    Start(r);
    // The flag is already true from the runs before and cannot show the end of this one, so the
    // save is awaited. Saved() stands last so that it is asked only once the clip is over and no
    // block is held.
    FramesUntil([&] { return !Playing(r.object, r.clip) && Blocks() == 0 && Saved(); }, 400);
    EXPECT_TRUE((graph.get()->*r.flag)());
    EXPECT_EQ(Blocks(), 0);
}

// Range(0, 4) gives the indexes 0 to 3, one for each entry of Reveals(); an entry added there is
// not tested until the upper bound grows with it.
INSTANTIATE_TEST_SUITE_P(EachReveal, ShipChestDarienRevealTest, ::testing::Range(0, 4));

TEST_F(ShipChestDarienGraphTest, TheFourthFlagWakesTheReceiverOffersTheInnerHintAndSavesCheckpointTwo)
{
    BuildRoom();
    Place();
    // Three of four: a plain save.
    SetRevealFlags(true, true, false, false);
    // Reveals 1 and 2 are written as done, the lens adds the third. The check runs at that
    // reveal's end and still misses reveal 4.
    Solve(kDarienLens);
    FramesUntil([&] { return graph->get_reveal3Done() && Blocks() == 0; });
    EXPECT_TRUE(Saved());
    EXPECT_TRUE(Checkpoints().empty());
    EXPECT_EQ(State(kLinkedHintObject2), 0);
    // The fourth.
    Solve(kDarienCrank);
    FramesUntil([&] { return graph->get_reveal4Done() && Blocks() == 0; });
    EXPECT_EQ(State(kLinkedHintObject2), 2);
    // The hint was switched off when the room was built, so the check's passing is what turned it
    // on.
    EXPECT_TRUE(Item(kLinkedHintObject1)->get_HintAvailable());
    EXPECT_TRUE(Saved());
    // Checkpoint 2 stands alone because Begin, which saves checkpoint 1, was not run.
    EXPECT_EQ(Checkpoints(), Ids({kDarienCheckpoint2}));
    EXPECT_TRUE(AllFlags(true));
}

TEST_F(ShipChestDarienGraphTest, APropertyWrittenBeforeStartIsWhatTheNextCheckReads)
{
    BuildRoom();
    // Place() cannot be used, since it starts the graph at once and the flags have to be written
    // between adding the component and Start().
    qv::Ref<TarvoEngine::GameObject> host = Make("Ship.ChestDarien.Graph");
    graph = Add<Game::Ship_ChestDarienComponent>(host);
    graph->set_gateFirstSet(true);
    graph->set_reveal1Done(true);
    graph->set_reveal2Done(true);
    graph->set_reveal4Done(true);
    graph->Start();
    GetDelayedCallManager().Update(0x7fffffff);
    Saved();
    Solve(kDarienLatch);
    FramesUntil([&] { return Playing(kDarienReveal1, kDarienClipD); });
    EXPECT_TRUE(Playing(kDarienReveal1, kDarienClipD)) << "the gate read the written flag";
    // Reveal 1 is still playing its clip when the lens starts reveal 3, so two reveals overlap.
    // Flags 1, 2 and 4 are already set, and the check that finds all four is the one after reveal
    // 3 sets its own.
    Solve(kDarienLens);
    FramesUntil([&] { return State(kLinkedHintObject2) == 2 && Blocks() == 0; });
    EXPECT_EQ(State(kLinkedHintObject2), 2) << "the check read the written flags";
    // Written back to false, the next check fails again.
    graph->set_reveal2Done(false);
    Saved();
    Solve(kDarienHatch);
    FramesUntil([&] { return graph->get_reveal2Done() && Blocks() == 0; });
    EXPECT_TRUE(Saved());
}

TEST_F(ShipChestDarienGraphTest, ADropBeforeTheReceiverWakesOnlyKeepsTheItem)
{
    BuildRoom();
    Place();
    Drop(kInventoryPiece);
    // The graph remembers what was dropped even though nothing else follows: the item stays in the
    // strip, nothing is shown, the camera stays and no save is made.
    EXPECT_EQ(graph->logic->Value_droppedItem(), Named(kInventoryPiece));
    EXPECT_TRUE(Holds(kInventoryPiece));
    EXPECT_FALSE(Visible(kDarienPlacedItem));
    EXPECT_FALSE(CameraOn(kDarienPlaceFace));
    EXPECT_FALSE(Saved());
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipChestDarienGraphTest, AWrongItemOnTheWokenReceiverStaysAndThePieceIsPlacedThenCheckpointThree)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    // Leaves checkpoint 2 in the slot, which is why the list at the end holds 2 and 3.
    WakeReceiver();
    Drop(kWrongItem);
    EXPECT_TRUE(Holds(kWrongItem)) << "it stays in the strip";
    EXPECT_FALSE(Visible(kDarienPlacedItem));
    EXPECT_FALSE(Saved());
    EXPECT_EQ(Blocks(), 0);
    // The piece in another state is no match either.
    On<Game::InventoryItem>(kInventoryPiece)->State = Text("otherState");
    // The object is the right one and only its state differs, so the comparison must look at both.
    // The state is put back before the drop that succeeds.
    Drop(kInventoryPiece);
    EXPECT_TRUE(Holds(kInventoryPiece));
    EXPECT_FALSE(Saved());
    On<Game::InventoryItem>(kInventoryPiece)->State = Text(kInventoryPieceState);
    Drop(kInventoryPiece);
    EXPECT_FALSE(Holds(kInventoryPiece));
    EXPECT_TRUE(Visible(kDarienPlacedItem));
    // The camera's target changes in the drop itself, while the placed item wakes only when the
    // move is over, some frames later.
    EXPECT_TRUE(CameraOn(kDarienPlaceFace));
    EXPECT_EQ(State(kDarienPlacedItem), 0) << "woken on the camera's arrival";
    FramesUntil([&] { return State(kDarienPlacedItem) == 2; });
    // The receiver was built with its hint available, so false here is the chain's work.
    EXPECT_FALSE(receiver->get_HintAvailable());
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), Ids({kDarienCheckpoint2, kDarienCheckpoint3}));
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(Listed(asserts), "");
}

TEST_F(ShipChestDarienGraphTest, ThePanelFocusesFaceOneForwardSolvesTheReceiverShowsTheObjectThenTheLidWakes)
{
    BuildRoom();
    Place();
    Solve(kDarienPanel);
    EXPECT_FALSE(Locked(kDarienFace1));
    EXPECT_TRUE(CameraOn(kDarienFace1));
    EXPECT_EQ(Blocks(), 1) << "the camera's move";
    // Unlocking the face and starting the camera happen within the solve; the rest of the chain
    // waits for the arrival.
    EXPECT_FALSE(receiver->get_IsSolved()) << "on the camera's arrival";
    FramesUntil([&] { return receiver->get_IsSolved(); });
    EXPECT_TRUE(Visible(kRevealObject1));
    EXPECT_TRUE(Playing(kDarienLid, kDarienClipA));
    // The lid is the object that plays the clip and also the item it wakes, so it must stay locked
    // until the clip has ended.
    EXPECT_EQ(State(kDarienLid), 0);
    FramesUntil([&] { return State(kDarienLid) == 2; });
    EXPECT_EQ(State(kDarienLid), 2);
    Frame();
    EXPECT_FALSE(Saved()) << "no save";
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipChestDarienGraphTest, TheLidWakesTheHatchAndSaves)
{
    BuildRoom();
    Place();
    Solve(kDarienLid);
    // Checked without a frame in between: the lid's chain has no wait, so it has finished when
    // Solve() returns.
    EXPECT_EQ(State(kDarienHatch), 2);
    EXPECT_TRUE(Saved());
    EXPECT_TRUE(Checkpoints().empty());
}

TEST_F(ShipChestDarienGraphTest, TheDialFocusesTheRevealFacePlaysItsClipThenWakesTheLensLocksItselfAndSaves)
{
    BuildRoom();
    Place();
    Solve(kDarienDial);
    // The reveal face is built unlocked, and the camera is sent there in the solve; the dial's
    // clip is awaited after that.
    EXPECT_TRUE(CameraOn(kDarienRevealFace));
    FramesUntil([&] { return Playing(kDarienDial, kDarienClipE); });
    EXPECT_EQ(State(kDarienLens), 0);
    FramesUntil([&] { return State(kDarienLens) == 2; });
    // Solve() had put the dial in state 2, so 0 can only come from the chain locking it again.
    EXPECT_EQ(State(kDarienDial), 0) << "locked";
    EXPECT_TRUE(Saved());
    // The block may last longer than the chain's visible steps, so its return to 0 is awaited by
    // itself.
    FramesUntil([&] { return Blocks() == 0; });
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipChestDarienGraphTest, TheSliderPlaysItsClipThenFocusesFaceTwoThenLocksFaceThreeWakesTheCrankAndSaves)
{
    BuildRoom();
    Place();
    // Begin() unlocks the third face, which is built locked; without it the later check that the
    // slider's chain locks that face would hold from the start. Its save is then dropped.
    graph->logic->Begin();
    Saved();
    Solve(kDarienSlider);
    EXPECT_TRUE(Playing(kDarienSlider, kDarienClipH));
    // The second face stays locked while the slider's clip plays; its unlocking marks the moment
    // the chain goes on.
    EXPECT_TRUE(Locked(kDarienFace2));
    FramesUntil([&] { return !Locked(kDarienFace2); });
    EXPECT_TRUE(CameraOn(kDarienFace2));
    FramesUntil([&] { return State(kDarienCrank) == 2; });
    EXPECT_TRUE(Locked(kDarienFace3));
    EXPECT_EQ(State(kDarienSlider), 0);
    EXPECT_TRUE(Saved());
    FramesUntil([&] { return Blocks() == 0; });
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipChestDarienGraphTest, EitherNoteShowsTheNotesBoxOnlyAndTheCranksSecondClipLeadsNowhere)
{
    BuildRoom();
    Place();
    for (const char* note : {kDarienNoteA, kDarienNoteB})
    {
        // The message is cleared before each note, so the second note cannot pass on the text the
        // first one left behind.
        FieldOf<qv::Ref<System::String>>(hud.get(), "m_MessageText") = nullptr;
        Item(note)->Unsolve();
        Item(note)->Solve();
        // An assert and not an expect, because the next check reads through the string.
        ASSERT_FALSE(hud->get_MessageText().IsNull()) << note;
        EXPECT_EQ(hud->get_MessageText()->ToUtf8(), kDarienNoteText) << note;
        EXPECT_FALSE(Saved());
    }
    EXPECT_EQ(Blocks(), 0);
    // The crank's second clip ends and nothing follows it (its first one's end runs reveal 4).
    Solve(kDarienCrank);
    FramesUntil([&] { return !Playing(kDarienGear, kDarienClipK); });
    Frame();
    // The arm's clip has ended too and started reveal 4, but that has two waits of half a second
    // before its clip, so a save seen at this point could only come from the gear.
    EXPECT_FALSE(Saved());
    EXPECT_TRUE(graph->logic->Value_gear() != nullptr);
}

// The placed item's solve with a subscriber or none: the second revealed object hidden, "End" once.
TEST_F(ShipChestDarienGraphTest, ThePlacedItemHidesTheLastPieceAndRaisesEndOnceOrNothingWithoutASubscriber)
{
    BuildRoom();
    Place();
    Solve(kDarienPlacedItem);
    EXPECT_FALSE(Visible(kRevealObject2));
    // The event is raised inside the solve; no frame is run before the count is read.
    EXPECT_EQ(ends, 1);
    // The fixture did not keep its handler, so the whole delegate is read from the field and
    // removed, which leaves the event without subscribers.
    qv::Ref<System::Delegate> list = FieldOf<qv::Ref<System::Delegate>>(graph->logic.get(), "End");
    graph->logic->remove_End(qv::Cast<Game::Ship_ChestDarien::GraphEventHandler>(list));
    // Without a subscriber nothing is raised and nothing is built.
    Item(kDarienPlacedItem)->Unsolve();
    // The save writer idle and the finalizers the suite's earlier tests left due run first (they
    // allocate when they run); a trial is 20 raises, and one of three that allocates nothing shows
    // that a raise builds nothing (another thread of the suite may allocate during a trial).
    saver->WaitForWriter();
    // One call ahead of the measurement keeps anything built on first use out of the counted
    // raises.
    graph->logic->OnPlacedItemSolved(nullptr, nullptr);
    size_t least = ~size_t(0);
    for (int trial = 0; trial < 3; ++trial)
    {
        // Collecting and then running finalizers until none is left takes their allocations out of
        // the trial.
        GC_gcollect();
        while (qv::Heap::InvokeFinalizers() > 0)
        {
        }
        // This total counts the bytes allocated since the start and does not fall when memory is
        // collected, so the difference is what the 20 raises allocated.
        const size_t before = GC_get_total_bytes();
        for (int i = 0; i < 20; ++i)
            graph->logic->OnPlacedItemSolved(nullptr, nullptr);
        least = std::min(least, size_t(GC_get_total_bytes() - before));
    }
    EXPECT_EQ(least, 0u);
    // Still 1, from the solve that had a subscriber: none of the later raises reached the handler.
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(Saved());
}

TEST_F(ShipChestDarienGraphTest, APlaceFaceWithoutItsViewWarnsOnceAtTheFocusAndHoldsNoBlock)
{
    BuildRoom(Spoil::PlaceFaceWithoutView);
    FailedAsserts asserts;
    Place();
    // Still works in this room, because the way to the woken receiver uses the reveal face and not
    // the place face.
    WakeReceiver();
    LogLines().clear();
    Drop(kInventoryPiece);
    // The warning comes within the drop itself, and the focus gives back or never takes its block,
    // so input is free at once.
    EXPECT_EQ(Logged("has no camera target"), 1u);
    EXPECT_EQ(Blocks(), 0);
    Settle(60);
    EXPECT_EQ(State(kDarienPlacedItem), 0) << "the chain waits for a focus that never comes";
    // Still one after 60 frames: the failed focus is not tried again each frame.
    EXPECT_EQ(Logged("has no camera target"), 1u);
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipChestDarienGraphTest, AnEyepieceWithoutGogglesIsWarnedOnceAndEveryRevealGoesOn)
{
    BuildRoom(Spoil::EyepieceWithoutGoggles);
    FailedAsserts asserts;
    Place();
    // Two reveals are started together, so their waits run side by side, each through its own step
    // for the eyepiece.
    Solve(kDarienHatch);
    Solve(kDarienLens);
    FramesUntil([&] { return graph->get_reveal2Done() && graph->get_reveal3Done() && Blocks() == 0; });
    EXPECT_TRUE(graph->get_reveal2Done());
    EXPECT_TRUE(graph->get_reveal3Done());
    EXPECT_TRUE(CameraOn(kDarienRevealFace));
    // Each reveal's step warns once for its reference, however often it runs.
    Solve(kDarienHatch);
    FramesUntil([&] { return !Playing(kDarienReveal2, kDarienClipF) && Blocks() == 0 && Saved(); });
    // Reveal 2 has run twice and reveal 3 once, yet two warnings are logged and not three, because
    // each reveal's reference remembers that it has warned.
    EXPECT_EQ(Logged("has no Goggles"), 2u) << "once for each reveal's reference";
    EXPECT_EQ(Logged("NullReferenceException"), 0u);
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipChestDarienGraphTest, ALostEyepieceEndsEachRevealWithOneNullReferenceAndTheOtherChainsRun)
{
    BuildRoom(Spoil::EyepieceLost);
    FailedAsserts asserts;
    Place();
    // The name that cannot be found is reported when the graph starts, before any reveal runs.
    EXPECT_NE(Listed(asserts).find(std::string("finds no object named ") + kGameController), std::string::npos)
        << Listed(asserts);
    Solve(kDarienHatch);
    // Had the reveal gone on, its clip would have started near frame 60 and ended near frame 75,
    // so by frame 90 the flag would be set. The stretch is long enough to make the false flag
    // below mean something.
    Settle(90);
    EXPECT_EQ(Logged("NullReferenceException"), 1u);
    EXPECT_FALSE(Playing(kDarienReveal2, kDarienClipF));
    EXPECT_FALSE(graph->get_reveal2Done()) << "the reveal ends at the eyepiece";
    // The exception comes after the first wait has given its block back, so the broken chain
    // leaves input free.
    EXPECT_EQ(Blocks(), 0);
    Solve(kDarienLens);
    Settle(90);
    // The log is not cleared in between, so 2 is the sum: one from each reveal.
    EXPECT_EQ(Logged("NullReferenceException"), 2u);
    EXPECT_FALSE(graph->get_reveal3Done());
    Solve(kDarienLid);
    EXPECT_EQ(State(kDarienHatch), 2) << "the other chains run";
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipChestDarienGraphTest, TheHostsSaverKeepsTheSixFlagsOnlyAndAReloadedGraphPassesTheCheck)
{
    BuildRoom();
    Place();
    graph->set_gateFirstSet(true);
    graph->set_gateSecondSet(true);
    SetRevealFlags(true, true, false, false);
    // The record is taken through a save file and read back, so the flags are checked as they
    // would return from disk.
    qv::Ref<Game::GraphStateSaverState> record = ThroughSaveFile(hostSaver);
    ASSERT_FALSE(record.IsNull());
    // The comparison is exact in content and order: a seventh saved value, or a flag missing
    // because it is false, fails the test.
    EXPECT_EQ(EntriesOf(record), (std::vector<GraphRecordEntry>{{"(graph)", "gateFirstSet", "true"},
                                                                {"(graph)", "gateSecondSet", "true"},
                                                                {"(graph)", "reveal1Done", "true"},
                                                                {"(graph)", "reveal2Done", "true"},
                                                                {"(graph)", "reveal3Done", "false"},
                                                                {"(graph)", "reveal4Done", "false"}}));
    // A fresh graph, as a reloaded scene builds it, takes them back: reveals 3 and 4 wake the receiver.
    graph->OnDisable();
    qv::Ref<TarvoEngine::GameObject> host = Make("Ship.ChestDarien.Reloaded");
    qv::Ref<Game::Ship_ChestDarienComponent> reloaded = Add<Game::Ship_ChestDarienComponent>(host);
    // The state is loaded before Start(), and the fresh graph must still have it when the first
    // check runs.
    Add<Game::GraphStateSaver>(host)->LoadState(record, 1);
    reloaded->Start();
    GetDelayedCallManager().Update(0x7fffffff);
    // Frame() updates whatever graph points to, so without this the reloaded graph's waits would
    // never advance.
    graph = reloaded;
    Saved();
    Solve(kDarienLens);
    // The crank's reveal starts only after the arm's clip, about 15 frames behind the lens's, so
    // the third flag comes first and the check after the fourth finds all set: two from the
    // record, two from these runs.
    Solve(kDarienCrank);
    FramesUntil([&] { return State(kLinkedHintObject2) == 2 && Blocks() == 0; });
    EXPECT_EQ(State(kLinkedHintObject2), 2);
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), Ids({kDarienCheckpoint2}));
}
} // namespace GameTest::ShipChestDarienGraph
