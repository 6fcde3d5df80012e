// The Temple's hammer on a room holding its 23 names at 1/60 s frames: "Begin", placement A before it,
// item 1's cutscene, item 2's guarded first solve (and through the property), placement B before and
// after item B's pick-up (the wheel engaged, checkpoint 4 in the drop's call), the wheel's solve with
// checkpoint 5 on the camera's arrival, the last step without a subscriber, the saver's flag, and the
// wheel and face 1 missing. Every flow gives the input block back.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Temple/Temple_Hammer.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemHandleWinder.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/Camera/GraphRecordSupport.h"
#include "Tests/Game/Graphs/CheckpointSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/SavingTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace GameTest::TempleHammerGraph
{
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Temple/Temple_Hammer.literals.inc"
#undef GRAPH_LITERAL

// The failed assertions but those of the test room's own scripts at their start, one a line.
std::string Listed(const FailedAsserts& asserts)
{
    std::string all;
    for (size_t i = 0; i < asserts.size(); ++i)
        if (const std::string& a = asserts[i];
            a.rfind("GameController: ", 0) != 0 && a.rfind("InventoryManager: ", 0) != 0 &&
            a.rfind("InventoryItem: ", 0) != 0 && a.rfind("VisibilityController: ", 0) != 0 &&
            a.rfind("Screen fader: ", 0) != 0 && a.rfind("PuzzleItem", 0) != 0)
            all += a + "\n";
    return all;
}

class TempleHammerGraphTest : public SaveSceneFixture
{
  public:
    // How the room is spoiled: not at all, the wheel gone, face 1 without its face.
    enum class Spoil
    {
        None,
        WithoutWheel,
        WithoutFace1,
    };

  protected:
    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        s_DeltaTime = 1.0f / 60.0f;
        s_LevelTime = 0.0f;
        levelTime.emplace(TarvoEngine::icall::Time_get_timeSinceLevelLoad, &LevelTime);
    }
    void TearDown() override
    {
        graph = nullptr;
        SaveSceneFixture::TearDown();
        levelTime.reset();
    }
    static float LevelTime() { return s_LevelTime; }
    qv::Ref<TarvoEngine::GameObject> Named(const char* name) { return TarvoEngine::GameObject::Find(Text(name)); }
    template <class T> qv::Ref<T> On(const char* name) { return Named(name)->GetComponent<T>(); }
    void FaceWithView(const char* name, float x, bool withFace)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        qv::Ref<TarvoEngine::GameObject> view = Make((std::string(name) + " View").c_str());
        view->get_transform()->SetParent(go->get_transform(), false);
        view->get_transform()->set_position(TarvoEngine::Vector3{x, 0.0f, -5.0f});
        Add<Game::FaceView>(view);
        Add<TarvoEngine::Camera>(view)->set_enabled(false);
        Add<Game::CameraLimitsFixed>(view);
        if (withFace)
            Add<Game::Face>(go)->Locked = true;
    }
    qv::Ref<ProbeItem> Probe(const char* name, int32_t state)
    {
        qv::Ref<ProbeItem> item = Add<ProbeItem>(Make(name));
        item->Author(state);
        item->SetState(state);
        item->hints->Add(Text("TEMPLE_HINT"));
        item->hintAvailable = false;
        return item;
    }
    void Shown(const char* name, bool visible)
    {
        qv::Ref<Game::VisibilityController> v = Add<Game::VisibilityController>(Named(name));
        v->visible = visible;
        v->SetVisible(visible);
    }
    void Receiver(const char* name, const char* expects, int32_t state)
    {
        qv::Ref<Game::PuzzleItemReceiveInventory> receiving = Add<Game::PuzzleItemReceiveInventory>(Make(name));
        receiving->items->Add(On<Game::InventoryItem>(expects));
        receiving->SetState(state);
        receiving->hints->Add(Text("TEMPLE_HINT"));
        receiving->hintAvailable = false;
    }
    // Every name on one object with what its role needs; the states no graph sets: receiver A and
    // item A active, everything else waiting locked; the parts shown, item 1 and the shown object
    // hidden, the hidden object shown.
    void BuildRoom(Spoil spoil = Spoil::None)
    {
        rig = Make("Main Camera");
        rig->AddComponent<TarvoEngine::Camera>();
        Add<Game::TouchReceiver>(rig);
        camera = Add<Game::CameraController>(rig);
        camera->moveRate = 8.0f;
        camera->startRate = 8.0f;
        controller = Wake(Add<Game::GameController>(Make(kGameController)));
        RestoreStartupSwitches();
        controller->mainCamera = rig->get_transform();
        camera->SetActive(true);
        AddSavePath(Make("Managers"));
        inventory = Add<Game::InventoryManager>(Make("Inventory Root"));
        hud = Add<Game::HUD>(Make("Temple HUD"));
        hud->GogglesButton = Make("Goggles Button");
        hud->Viewer = Add<Game::InventoryViewer>(Make("Inventory Viewer"));
        hud->TextBoxTitle = Add<Game::LabelWidget>(Make("Text Box Title"));
        FaceWithView("Temple Start Face", 0.0f, true);
        controller->startFace = On<Game::Face>("Temple Start Face");
        On<Game::Face>("Temple Start Face")->Locked = false;
        float x = 1.0f;
        for (const char* face : {kHammerFace1, kHammerFace2, kHammerFace3, kHammerFace4, kHammerFace5})
            FaceWithView(face, x++, !(spoil == Spoil::WithoutFace1 && face == kHammerFace1));
        Add<TarvoEngine::Camera>(Make(kCutsceneCamera))->set_enabled(false);
        cutscene = Add<Game::Cutscene>(Make(kHammerCutscene));
        cutscene->tracks = Game::CutsceneTrackArray::New(0);
        Add<Game::InventoryItem>(Probe(kHammerItemA, 2)->get_gameObject());
        Add<Game::InventoryItem>(Probe(kHammerItemB, 0)->get_gameObject());
        Receiver(kHammerReceiverA, kHammerItemA, 2);
        Receiver(kHammerReceiverB, kHammerItemB, 0);
        for (const char* name : {kHammerPart1, kHammerPart2, kHammerItem1, kHammerItem2, kHammerItem3, kHammerItem4,
                                 kHammerItem5, kHammerLockedObject})
            Probe(name, 0);
        Item(kHammerLockedObject)->SetState(2);
        if (spoil != Spoil::WithoutWheel)
        {
            qv::Ref<Game::PuzzleItemHandleWinder> wheel = Add<Game::PuzzleItemHandleWinder>(Make(kHammerWheel));
            wheel->SetState(0);
            wheel->hints->Add(Text("TEMPLE_HINT"));
            wheel->hintAvailable = false;
        }
        Make(kHammerShownObject);
        Make(kHammerHiddenObject);
        for (const char* name : {kHammerPart1, kHammerPart2, kHammerHiddenObject, kHammerReceiverA, kHammerReceiverB})
            Shown(name, true);
        for (const char* name : {kHammerItem1, kHammerShownObject})
            Shown(name, false);
    }
    void Place()
    {
        graph = Add<Game::Temple_HammerComponent>(Make("Temple.Hammer.Graph"));
        graph->Start();
        GetDelayedCallManager().Update(0x7fffffff);
        Saved();
        LogLines().clear();
    }
    void Frame()
    {
        s_LevelTime += s_DeltaTime;
        s_Time += s_DeltaTime;
        UpdateIfPlaying(cutscene);
        camera->Update();
        camera->LateUpdate();
        graph->Update();
        GetDelayedCallManager().Update(0x7fffffff);
    }
    template <class F> int FramesUntil(F done, int limit = 1200)
    {
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    void Settle()
    {
        FramesUntil([&] { return Blocks() == 0 && !controller->get_IsCutscenePending(); }, 600);
    }
    void Hold(const qv::Ref<Game::InventoryItem>& item) { inventory->Items->Add(item); }
    bool Holds(const char* name) { return inventory->Items->Contains(On<Game::InventoryItem>(name)); }
    void Take(const char* item)
    {
        Hold(On<Game::InventoryItem>(item));
        Item(item)->Solve();
    }
    void Drop(const char* receiver, const char* item)
    {
        On<Game::PuzzleItemReceiveInventory>(receiver)->DropItem(On<Game::InventoryItem>(item),
                                                                 TarvoEngine::Vector2{0.5f, 0.5f});
    }
    qv::Ref<Game::PuzzleItem> Item(const char* name) { return On<Game::PuzzleItem>(name); }
    int32_t State(const char* name) { return Item(name)->get_State(); }
    bool Hintable(const char* name) { return Item(name)->get_HintAvailable(); }
    bool Locked(const char* face) { return On<Game::Face>(face)->get_Locked(); }
    bool Visible(const char* name) { return On<Game::VisibilityController>(name)->get_IsVisible(); }
    int32_t Blocks() { return controller->InputBlockCount(); }
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    static std::vector<int32_t> Ids(std::initializer_list<const char*> names) { return CheckpointIds(names); }
    // Steps 1 to 4: item A placed, item 1 and its cutscene, item 2, item B taken.
    void PlayToReceiverB()
    {
        Take(kHammerItemA);
        Drop(kHammerReceiverA, kHammerItemA);
        Item(kHammerItem1)->Solve();
        FramesUntil([&] { return State(kHammerItem2) == 2; });
        Settle();
        Item(kHammerItem2)->Solve();
        Take(kHammerItemB);
        Saved();
    }

    static inline float s_LevelTime = 0.0f;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> levelTime;
    qv::Ref<TarvoEngine::GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::HUD> hud;
    qv::Ref<Game::Cutscene> cutscene;
    qv::Ref<Game::Temple_HammerComponent> graph;
};

// Item A on the active receiver A before "Begin": step 1 all the same; then "Begin" unlocks faces 1
// and 2 and saves.
TEST_F(TempleHammerGraphTest, PlacementABeforeBeginRunsStepOneAndBeginUnlocksTwoFaces)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    Take(kHammerItemA);
    Drop(kHammerReceiverA, kHammerItemA);
    EXPECT_FALSE(Holds(kHammerItemA));
    EXPECT_EQ(State(kHammerReceiverA), 0);
    for (const char* active : {kHammerPart1, kHammerPart2, kHammerItem1})
        EXPECT_EQ(State(active), 2) << active;
    EXPECT_EQ(Checkpoints(), Ids({kHammerCheckpoint1}));
    Saved();
    graph->logic->Begin();
    EXPECT_FALSE(Locked(kHammerFace1));
    EXPECT_FALSE(Locked(kHammerFace2));
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(Listed(asserts), "");
    EXPECT_TRUE(WarningLines().empty()) << ::testing::PrintToString(WarningLines());
}

// Item 1: the parts hidden and locked, item 1 and the shown object shown, face 2 locked, face 3
// unlocked, the cutscene; after it item 2 active, checkpoint 2.
TEST_F(TempleHammerGraphTest, ItemOneHidesThePartsAndItsCutsceneWakesItemTwo)
{
    BuildRoom();
    Place();
    graph->logic->Begin();
    Take(kHammerItemA);
    Drop(kHammerReceiverA, kHammerItemA);
    Item(kHammerItem1)->Solve();
    for (const char* part : {kHammerPart1, kHammerPart2})
    {
        EXPECT_FALSE(Visible(part)) << part;
        EXPECT_EQ(State(part), 0) << part;
    }
    EXPECT_TRUE(Visible(kHammerItem1));
    EXPECT_TRUE(Visible(kHammerShownObject));
    EXPECT_TRUE(Locked(kHammerFace2));
    EXPECT_FALSE(Locked(kHammerFace3));
    EXPECT_EQ(State(kHammerItem2), 0) << "after the cutscene";
    FramesUntil([&] { return State(kHammerItem2) == 2; });
    EXPECT_EQ(Checkpoints(), Ids({kHammerCheckpoint1, kHammerCheckpoint2}));
    Settle();
    EXPECT_EQ(Blocks(), 0);
}

// Item 2's solves: the first wakes item 3 and item B and saves; later ones (or a first one after the
// property set the flag) only withdraw item 2's hint.
struct SolvedBeforeCase
{
    const char* name;
    bool presetByProperty;
};
class TempleHammerSolvedBeforeTest : public TempleHammerGraphTest,
                                     public ::testing::WithParamInterface<SolvedBeforeCase>
{
};

TEST_P(TempleHammerSolvedBeforeTest, OnlyTheFirstSolveOfItemTwoWakesItemThreeAndItemB)
{
    const SolvedBeforeCase c = GetParam();
    BuildRoom();
    Place();
    graph->set_solvedBefore(c.presetByProperty);
    for (int i = 0; i < 2; ++i)
    {
        Item(kHammerItem2)->SetHintAvailable(true);
        Item(kHammerItem2)->Solve();
        EXPECT_FALSE(Hintable(kHammerItem2)) << i;
        const bool wakes = i == 0 && !c.presetByProperty;
        EXPECT_EQ(Saved(), wakes) << i;
        if (i == 0)
        {
            EXPECT_EQ(State(kHammerItem3), wakes ? 2 : 0);
            EXPECT_EQ(State(kHammerItemB), wakes ? 2 : 0);
        }
        Item(kHammerItem3)->SetState(0);
        Item(kHammerItemB)->SetState(0);
        Item(kHammerItem2)->Unsolve();
    }
    EXPECT_TRUE(graph->get_solvedBefore());
    EXPECT_TRUE(Checkpoints().empty());
}

INSTANTIATE_TEST_SUITE_P(Flag, TempleHammerSolvedBeforeTest,
                         ::testing::Values(SolvedBeforeCase{"Clear", false}, SolvedBeforeCase{"SetFirst", true}),
                         [](const ::testing::TestParamInfo<SolvedBeforeCase>& info)
                         { return std::string(info.param.name); });

// Placement B: before item B's pick-up the receiver is inactive and only the dropped item is kept;
// after it (checkpoint 3) the wheel is engaged, receiver B and the locked object locked, the wheel
// hinted, the camera sent to face 1 and checkpoint 4 saved in the drop's call. The wheel's solve
// unlocks faces 4 and 5 and wakes item 4; checkpoint 5 waits for the camera on face 5, which hides
// the hidden object. Item 4's solve, with no subscriber, wakes item 5 and saves checkpoint 6.
TEST_F(TempleHammerGraphTest, PlacementBReleasesTheWheelAndTheWheelsCheckpointWaitsForFaceFive)
{
    BuildRoom();
    Place();
    Hold(On<Game::InventoryItem>(kHammerItemB));
    Drop(kHammerReceiverB, kHammerItemB);
    EXPECT_EQ(graph->logic->Value_droppedB(), Named(kHammerItemB));
    EXPECT_TRUE(Holds(kHammerItemB));
    EXPECT_FALSE(Saved());
    inventory->Items->Remove(On<Game::InventoryItem>(kHammerItemB));
    PlayToReceiverB();
    EXPECT_EQ(State(kHammerReceiverB), 2);
    EXPECT_EQ(Checkpoints().back(), Ids({kHammerCheckpoint3})[0]);
    Drop(kHammerReceiverB, kHammerItemB);
    EXPECT_FALSE(Holds(kHammerItemB));
    EXPECT_TRUE(On<Game::PuzzleItemHandleWinder>(kHammerWheel)->get_Engaged());
    EXPECT_EQ(State(kHammerReceiverB), 0);
    EXPECT_EQ(State(kHammerLockedObject), 0);
    EXPECT_TRUE(Hintable(kHammerWheel));
    EXPECT_EQ(Checkpoints().back(), Ids({kHammerCheckpoint4})[0]) << "in the drop's call";
    EXPECT_EQ(Blocks(), 1) << "the camera on its way to face 1";
    Settle();
    Item(kHammerWheel)->Solve();
    EXPECT_FALSE(Locked(kHammerFace4));
    EXPECT_FALSE(Locked(kHammerFace5));
    EXPECT_EQ(State(kHammerItem4), 2);
    EXPECT_TRUE(Visible(kHammerHiddenObject)) << "before the camera is on face 5";
    EXPECT_EQ(Checkpoints().back(), Ids({kHammerCheckpoint4})[0]);
    FramesUntil([&] { return !Visible(kHammerHiddenObject); });
    EXPECT_EQ(Checkpoints().back(), Ids({kHammerCheckpoint5})[0]);
    Settle();
    Item(kHammerItem4)->Solve();
    EXPECT_EQ(State(kHammerItem5), 2);
    EXPECT_EQ(Checkpoints(), Ids({kHammerCheckpoint1, kHammerCheckpoint2, kHammerCheckpoint3, kHammerCheckpoint4,
                                  kHammerCheckpoint5, kHammerCheckpoint6}));
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(WarningLines().empty()) << ::testing::PrintToString(WarningLines());
}

// The wheel gone: its release is skipped with one warning naming the reference, and the lock, the
// hint, the focus and checkpoint 4 follow. Face 1 without its face: the focus warns once and takes
// no block; checkpoint 4 is saved all the same.
struct MissingCase
{
    const char* name;
    TempleHammerGraphTest::Spoil spoil;
    const char* warning;
    int32_t blocks;
};
class TempleHammerMissingTest : public TempleHammerGraphTest, public ::testing::WithParamInterface<MissingCase>
{
};

TEST_P(TempleHammerMissingTest, PlacementBGoesOnToCheckpointFourWithOneWarning)
{
    const MissingCase c = GetParam();
    BuildRoom(c.spoil);
    Place();
    PlayToReceiverB();
    LogLines().clear();
    Drop(kHammerReceiverB, kHammerItemB);
    EXPECT_EQ(State(kHammerReceiverB), 0);
    EXPECT_EQ(State(kHammerLockedObject), 0);
    EXPECT_EQ(Checkpoints().back(), Ids({kHammerCheckpoint4})[0]);
    EXPECT_EQ(Blocks(), c.blocks);
    EXPECT_EQ(WarningLines(), (std::vector<std::string>{c.warning}));
    Settle();
    EXPECT_EQ(Blocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Spoils, TempleHammerMissingTest,
                         ::testing::Values(MissingCase{"NoWheel", TempleHammerGraphTest::Spoil::WithoutWheel,
                                                       "2 Temple_Hammer: wheel is missing: its step is skipped", 1},
                                           MissingCase{"NoFace1", TempleHammerGraphTest::Spoil::WithoutFace1,
                                                       "2 Focus On Face: Temple.hammerFace1 has no Face", 0}),
                         [](const ::testing::TestParamInfo<MissingCase>& info)
                         { return std::string(info.param.name); });

// The saver beside the component keeps `solvedBefore`.
TEST_F(TempleHammerGraphTest, TheSaverKeepsSolvedBefore)
{
    BuildRoom();
    Place();
    Item(kHammerItem2)->Solve();
    qv::Ref<Game::GraphStateSaver> saver = Add<Game::GraphStateSaver>(graph->get_gameObject());
    qv::Ref<Game::GraphStateSaverState> record = qv::As<Game::GraphStateSaverState>(saver->CaptureState());
    ASSERT_FALSE(record.IsNull());
    EXPECT_EQ(EntriesOf(record), (std::vector<GraphRecordEntry>{{"(graph)", "solvedBefore", "true"}}));
    qv::Ref<Game::Temple_HammerComponent> reloaded = Add<Game::Temple_HammerComponent>(Make("Reloaded"));
    Add<Game::GraphStateSaver>(reloaded->get_gameObject())->LoadState(record, 1);
    EXPECT_TRUE(reloaded->get_solvedBefore());
}
} // namespace GameTest::TempleHammerGraph
