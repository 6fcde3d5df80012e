// The Temple's crossbow shots on a room holding its 27 names at 1/60 s frames: a sandbag shot before
// the fire, an eye shot hit inside its wait (the event at the hit, the first cutscene after the wait
// and its follow-up) and missed (the return face), a sandbag shot hit (the second cutscene at once,
// "End" once, the wait's end moving nothing), a repeated shot at a hit target, the ambience without its
// clip player, and the pickup's locked touches and solve. Every flow gives the input block back.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Temple/Temple_CrossbowFired.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Nodes/LevelEndNodes.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/Scene/RandomClipPlayer.h"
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

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace GameTest::TempleCrossbowFiredGraph
{
// Each row of the included list becomes one constant: a row with id `X` gives `kX` holding that
// row's text, and the graph and role columns are dropped. The tests below therefore use the list's
// own names, and the macro is undefined afterwards so that its short life ends with the include.
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Temple/Temple_CrossbowFired.literals.inc"
#undef GRAPH_LITERAL

// The 2.0 s wait counted in frames: 2.0 s at 1/60 s a frame is 120. The tests allow one frame
// either way, because the time is summed from float steps.
constexpr int kWaitFrames = 120;
// BuildRoom lists these five faces by name instead of looping over this array, so a face added
// here has to be added there too; otherwise `Locked` looks up an object that does not exist.
const char* const kRewardFaces[] = {kCrossbowRewardFace1, kCrossbowRewardFace2, kCrossbowRewardFace3,
                                    kCrossbowRewardFace4, kCrossbowRewardFace5};
// BuildRoom makes one probe for each entry of this array and of `kFinalItems`, so a name added to
// either is both built and checked.
const char* const kRewardItems[] = {kCrossbowRewardItem1, kCrossbowRewardItem2, kCrossbowRewardItem3,
                                    kCrossbowRewardItem4};
const char* const kFinalItems[] = {kCrossbowFinalItem1, kCrossbowFinalItem2, kCrossbowFinalItem3};

// The failed assertions but those of the test room's own scripts at their start, one a line.
std::string Listed(const FailedAsserts& asserts)
{
    // `rfind(prefix, 0) != 0` is a "does not start with" test: searching back from position 0 can
    // match only at the very start. A message that mentions GameController further along its text
    // is therefore kept. An empty result means that nothing beyond the room's own messages failed.
    std::string all;
    for (size_t i = 0; i < asserts.size(); ++i)
        if (const std::string& a = asserts[i];
            a.rfind("GameController: ", 0) != 0 && a.rfind("InventoryManager: ", 0) != 0 &&
            a.rfind("InventoryItem: ", 0) != 0 && a.rfind("VisibilityController: ", 0) != 0 &&
            a.rfind("Screen fader: ", 0) != 0 && a.rfind("MusicManager: ", 0) != 0 &&
            a.rfind("LockedTouchEvent: ", 0) != 0)
            all += a + "\n";
    return all;
}

// Holds the room, the clocks and the event counters of one test. A test calls BuildRoom first and
// Place second, because Place starts the graph on the objects that exist by then; after that, time
// passes only through Frame.
class TempleCrossbowFiredGraphTest : public SaveSceneFixture
{
  protected:
    void SetUp() override
    {
        // The base set-up runs first, then the frame length and the level clock are set.
        // `s_LevelTime` is static and would otherwise carry over the time of the test before. From
        // the `emplace` on, engine code that asks for the time since level load gets
        // `s_LevelTime`.
        SaveSceneFixture::SetUp();
        s_DeltaTime = 1.0f / 60.0f;
        s_LevelTime = 0.0f;
        levelTime.emplace(TarvoEngine::icall::Time_get_timeSinceLevelLoad, &LevelTime);
    }
    void TearDown() override
    {
        // The graph reference is dropped before the base tears the scene down, and the clock
        // replacement is ended last, so code that runs during the tear-down still reads the test's
        // time.
        graph = nullptr;
        SaveSceneFixture::TearDown();
        levelTime.reset();
    }
    // Static, because the replacement takes a plain function with no fixture object to read from.
    static float LevelTime() { return s_LevelTime; }
    qv::Ref<TarvoEngine::GameObject> Named(const char* name) { return TarvoEngine::GameObject::Find(Text(name)); }
    // The result of the lookup is used without a null check, so the name must already be in the
    // room. An object without a `T` is a different case and comes back as a null reference.
    template <class T> qv::Ref<T> On(const char* name) { return Named(name)->GetComponent<T>(); }
    // The view is a child object carrying the camera, which starts disabled. `x` gives each view
    // its own place, so that going from one face to another is a real camera move. The face starts
    // locked, and BuildRoom unlocks those that a shot goes to.
    void FaceWithView(const char* name, float x)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        qv::Ref<TarvoEngine::GameObject> view = Make((std::string(name) + " View").c_str());
        view->get_transform()->SetParent(go->get_transform(), false);
        view->get_transform()->set_position(TarvoEngine::Vector3{x, 0.0f, -5.0f});
        Add<Game::FaceView>(view);
        Add<TarvoEngine::Camera>(view)->set_enabled(false);
        Add<Game::CameraLimitsFixed>(view);
        Add<Game::Face>(go)->Locked = true;
    }
    // The hint starts offered, so a graph step that turns it off shows up as a change.
    qv::Ref<ProbeItem> Probe(const char* name, int32_t state)
    {
        qv::Ref<ProbeItem> item = Add<ProbeItem>(Make(name));
        item->Author(state);
        item->SetState(state);
        item->hints->Add(Text("TEMPLE_HINT"));
        item->hintAvailable = true;
        return item;
    }
    // Every name on one object with what its role needs; the targets active, the pickup locked, the
    // reward and final items waiting locked, the three hinted objects' hints offered.
    void BuildRoom(bool withClipPlayer = true)
    {
        // The camera rig comes first because the game controller is pointed at its transform
        // below, and the camera controller is made active only after that link is set.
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
        qv::Ref<TarvoEngine::GameObject> musicObject = Make("Music");
        // The music object stays inactive while its manager is added and its tracks are filled in,
        // so the manager becomes active with a complete list. "Default" is track 0 and the
        // crossbow mood track 1, which is why the tests expect `get_Current()` to be 1 after the
        // reward.
        musicObject->SetActive(false);
        music = Add<Game::MusicManager>(musicObject);
        for (const char* name : {"Default", kCrossbowFiredMood})
        {
            qv::Ref<Game::MusicManager::Track> track = qv::New<Game::MusicManager::Track>();
            track->name = Text(name);
            track->clip = Clip((std::string(name) + ".wav").c_str(), 20.0f);
            music->tracks->Add(track);
        }
        musicObject->SetActive(true);
        FaceWithView("Temple Start Face", 0.0f);
        controller->startFace = On<Game::Face>("Temple Start Face");
        On<Game::Face>("Temple Start Face")->Locked = false;
        // The start face has its view at x = 0 and the ten faces of the loop follow at 1 to 10, so
        // no two views share a place.
        float x = 1.0f;
        for (const char* face :
             {kCrossbowEyeFace, kCrossbowSandbagFace, kCrossbowReturnFace, kCrossbowRewardFace1, kCrossbowRewardFace2,
              kCrossbowRewardFace3, kCrossbowRewardFace4, kCrossbowRewardFace5, kCrossbowFinalFace, kFireRunEndFace})
            FaceWithView(face, x++);
        // The eye, sandbag and return faces are opened here. The reward and final faces stay
        // locked, which lets the tests see the graph unlock them.
        for (const char* face : {kCrossbowEyeFace, kCrossbowSandbagFace, kCrossbowReturnFace})
            On<Game::Face>(face)->Locked = false;
        Add<TarvoEngine::Camera>(Make(kCutsceneCamera))->set_enabled(false);
        // An empty track array gives the cutscene nothing to animate, while its start, end and
        // follow-up still run.
        for (const char* name : {kCrossbowFirstCutscene, kCrossbowSecondCutscene})
            Add<Game::Cutscene>(Make(name))->tracks = Game::CutsceneTrackArray::New(0);
        // The pickup component shares the probe's object, so one name leads to both the pickup's
        // touch event and its puzzle item state.
        Add<Game::InventoryItemPickup>(Probe(kCrossbowPickupItem, 1)->get_gameObject());
        for (const char* name : {kTempleEyeTarget, kSandbagTarget})
            Probe(name, 2);
        for (const char* name : {kCrossbowHintObject1, kCrossbowHintObject2})
            Probe(name, 2);
        for (const char* name : kRewardItems)
            Probe(name, 0);
        for (const char* name : kFinalItems)
            Probe(name, 0);
        // The object is made in either case and only its player is optional. Without the player
        // the graph still finds the name and meets the missing component at the step that needs
        // it.
        qv::Ref<TarvoEngine::GameObject> ambienceObject = Make(kAmbienceObject);
        if (withClipPlayer)
            ambience = Add<Game::RandomClipPlayer>(ambienceObject);
    }
    // Starts the graph by hand, attaches the counters, then runs the delayed calls that starting
    // left behind. The save check and the log are cleared only after that, so a test sees just
    // what its own actions cause.
    void Place()
    {
        graph = Add<Game::Temple_CrossbowFiredComponent>(Make("Temple.CrossbowFired.Graph"));
        graph->Start();
        graph->logic->add_EyeHasBeenShot(qv::MakeDelegateFromLambda<Game::Temple_CrossbowFired::GraphEventHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Game::Temple_CrossbowFired::GraphEventArgs>) { ++eyeEvents; }));
        graph->logic->add_End(qv::MakeDelegateFromLambda<Game::Temple_CrossbowFired::GraphEventHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Game::Temple_CrossbowFired::GraphEventArgs>)
            {
                ++ends;
                // The checkpoint list is read while "End" is being raised, since a look at it
                // afterwards could not tell which came first. The emptiness test guards `back()`,
                // which needs at least one element.
                endedAfterCheckpoint2 =
                    !Checkpoints().empty() && Checkpoints().back() == Ids({kCrossbowFiredCheckpoint2})[0];
            }));
        GetDelayedCallManager().Update(0x7fffffff);
        Saved();
        LogLines().clear();
    }
    void Frame()
    {
        // The clocks advance first, then the cutscenes and the camera, and the graph after them,
        // so that its Update sees this frame's state. Delayed calls come last and so include those
        // queued during the same frame.
        s_LevelTime += s_DeltaTime;
        s_Time += s_DeltaTime;
        for (const char* name : {kCrossbowFirstCutscene, kCrossbowSecondCutscene})
            UpdateIfPlaying(On<Game::Cutscene>(name));
        camera->Update();
        camera->LateUpdate();
        graph->Update();
        GetDelayedCallManager().Update(0x7fffffff);
    }
    template <class F> int FramesUntil(F done, int limit = 1200)
    {
        // The qualified name is needed because this member hides the shared helper of the same
        // name. The default limit of 1200 frames is 20 s; a flow that stalls ends there, and the
        // checks that follow report it.
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    void Settle()
    {
        // Waits for both conditions, as a cutscene can still be pending when no input block is
        // held. Reaching the limit is not a failure in itself, so callers check `Blocks()`
        // afterwards.
        FramesUntil([&] { return Blocks() == 0 && !controller->get_IsCutscenePending(); }, 600);
    }
    qv::Ref<Game::PuzzleItem> Item(const char* name) { return On<Game::PuzzleItem>(name); }
    int32_t State(const char* name) { return Item(name)->get_State(); }
    bool Hintable(const char* name) { return Item(name)->get_HintAvailable(); }
    bool Locked(const char* face) { return On<Game::Face>(face)->get_Locked(); }
    bool OnFace(const char* face) { return controller->get_CurrentFace() == On<Game::Face>(face); }
    bool Playing(const char* cutscene) { return On<Game::Cutscene>(cutscene)->IsPlaying(); }
    int32_t Blocks() { return controller->InputBlockCount(); }
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    static std::vector<int32_t> Ids(std::initializer_list<const char*> names) { return CheckpointIds(names); }
    // A null message reads as an empty string, so a message that was not shown fails the
    // comparison instead of being dereferenced.
    std::string Message() { return hud->get_MessageText().IsNull() ? std::string() : hud->get_MessageText()->ToUtf8(); }
    // Writes the HUD's field directly by its name, so renaming `m_MessageText` means changing this
    // string as well.
    void ClearMessage() { FieldOf<qv::Ref<System::String>>(hud.get(), "m_MessageText") = nullptr; }
    // Frames while input is held, at most `limit`.
    int HeldFrames(int limit = 600)
    {
        return FramesUntil([&] { return Blocks() == 0; }, limit);
    }

    static inline float s_LevelTime = 0.0f;
    // Optional, so that the replacement begins in SetUp and ends in TearDown instead of lasting as
    // long as the fixture object.
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> levelTime;
    qv::Ref<TarvoEngine::GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::HUD> hud;
    qv::Ref<Game::MusicManager> music;
    qv::Ref<Game::RandomClipPlayer> ambience;
    qv::Ref<Game::Temple_CrossbowFiredComponent> graph;
    int eyeEvents = 0;
    int ends = 0;
    bool endedAfterCheckpoint2 = false;
};

TEST_F(TempleCrossbowFiredGraphTest, ASandbagShotBeforeTheFireIsLitDoesNothing)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    // The argument says whether the fire is lit. With false the shot is turned away before it
    // takes an input block or moves the camera.
    graph->logic->FiredAtSandbag(false);
    EXPECT_EQ(Blocks(), 0);
    EXPECT_FALSE(OnFace(kCrossbowSandbagFace));
    // Runs 130 frames, ten more than the wait, so a wait started by mistake would have reached the
    // return face by now.
    for (int i = 0; i < kWaitFrames + 10; ++i)
        Frame();
    EXPECT_FALSE(OnFace(kCrossbowReturnFace));
    EXPECT_FALSE(Saved());
    EXPECT_EQ(Listed(asserts), "");
    EXPECT_TRUE(WarningLines().empty()) << ::testing::PrintToString(WarningLines());
}

// An eye shot hit inside its wait: the eye face at once, input held 2.0 s, "EyeHasBeenShot" at the
// hit; after the wait the three hints off and the first cutscene; after it five faces unlocked, four
// items active, clip group 1, the mood and checkpoint 1. A second shot at the eye does nothing.
TEST_F(TempleCrossbowFiredGraphTest, AnEyeShotHitInsideTheWaitPlaysTheFirstCutsceneAfterIt)
{
    BuildRoom();
    Place();
    graph->logic->FiredAtEye(false);
    EXPECT_TRUE(OnFace(kCrossbowEyeFace));
    EXPECT_EQ(Blocks(), 1);
    // 30 frames are 0.5 s, which places the hit well inside the 2.0 s wait and leaves about 90
    // frames of it.
    for (int i = 0; i < 30; ++i)
        Frame();
    Item(kTempleEyeTarget)->Solve();
    EXPECT_EQ(eyeEvents, 1) << "at the hit";
    EXPECT_TRUE(graph->logic->eyeShot);
    EXPECT_FALSE(Playing(kCrossbowFirstCutscene)) << "before the wait's end";
    // The first hint going off marks the end of the wait. The 30 frames before the hit are added
    // back, so `rest` may be 89, 90 or 91.
    const int rest = FramesUntil([&] { return !Hintable(kCrossbowHintObject1); });
    EXPECT_LE(std::abs(30 + rest - kWaitFrames), 1) << rest;
    for (const char* hinted : {kCrossbowHintObject1, kCrossbowPickupItem, kCrossbowHintObject2})
        EXPECT_FALSE(Hintable(hinted)) << hinted;
    // A requested cutscene may still be pending in this frame, so either state counts as started.
    EXPECT_TRUE(Playing(kCrossbowFirstCutscene) || controller->get_IsCutscenePending());
    // The first saved checkpoint is the signal that the reward steps have run; before it, the
    // faces and items could still be in their old state.
    FramesUntil([&] { return !Checkpoints().empty(); });
    for (const char* face : kRewardFaces)
        EXPECT_FALSE(Locked(face)) << face;
    for (const char* item : kRewardItems)
        EXPECT_EQ(State(item), 2) << item;
    EXPECT_EQ(ambience->get_ClipGroup(), 1);
    EXPECT_EQ(music->get_Current(), 1) << "the reward mood";
    EXPECT_EQ(Checkpoints(), Ids({kCrossbowFiredCheckpoint1}));
    Settle();
    EXPECT_EQ(Blocks(), 0);
    graph->logic->FiredAtEye(true);
    EXPECT_EQ(Blocks(), 0) << "the eye is shot: nothing";
    EXPECT_EQ(eyeEvents, 1);
    EXPECT_EQ(ends, 0);
}

// A missed shot at either target: after the 2.0 s wait the camera is on the return face.
struct MissCase
{
    // Becomes the last part of the generated test name, so it has to be unique and made of
    // letters, digits or underscores.
    const char* name;
    bool eye;
};
class TempleCrossbowFiredMissTest : public TempleCrossbowFiredGraphTest, public ::testing::WithParamInterface<MissCase>
{
};

TEST_P(TempleCrossbowFiredMissTest, AMissEndsOnTheReturnFaceAfterTheWait)
{
    const MissCase c = GetParam();
    BuildRoom();
    Place();
    // The sandbag shot passes true because an unlit fire would turn it away, and then there would
    // be no wait to measure.
    if (c.eye)
        graph->logic->FiredAtEye(false);
    else
        graph->logic->FiredAtSandbag(true);
    EXPECT_TRUE(OnFace(c.eye ? kCrossbowEyeFace : kCrossbowSandbagFace));
    // Stops in the frame in which the last block is given back, so the next checks also show that
    // the camera is on the return face by the time input is free.
    const int held = HeldFrames();
    EXPECT_LE(std::abs(held - kWaitFrames), 1) << held;
    EXPECT_TRUE(OnFace(kCrossbowReturnFace));
    EXPECT_EQ(eyeEvents, 0);
    EXPECT_FALSE(Saved());
}

INSTANTIATE_TEST_SUITE_P(Targets, TempleCrossbowFiredMissTest,
                         ::testing::Values(MissCase{"Eye", true}, MissCase{"Sandbag", false}),
                         [](const ::testing::TestParamInfo<MissCase>& info) { return std::string(info.param.name); });

// A sandbag shot hit with the fire lit: the sandbag face, the wait; the second cutscene at the hit;
// after it the final face, three items, checkpoint 2 and "End" once; the wait's end moves nothing; a
// second shot at the sandbag does nothing.
TEST_F(TempleCrossbowFiredGraphTest, ASandbagHitPlaysTheSecondCutsceneAtOnceAndEndsOnce)
{
    BuildRoom();
    Place();
    graph->logic->FiredAtSandbag(true);
    EXPECT_TRUE(OnFace(kCrossbowSandbagFace));
    // One frame passes before the hit, so nearly all of the wait is still to come when the second
    // cutscene is asked for.
    Frame();
    Item(kSandbagTarget)->Solve();
    EXPECT_TRUE(graph->get_sandbagHit());
    EXPECT_TRUE(Playing(kCrossbowSecondCutscene) || controller->get_IsCutscenePending());
    FramesUntil([&] { return ends > 0; });
    EXPECT_FALSE(Locked(kCrossbowFinalFace));
    for (const char* item : kFinalItems)
        EXPECT_EQ(State(item), 2) << item;
    EXPECT_TRUE(endedAfterCheckpoint2);
    Settle();
    // Another 120 frames after settling take the time since the shot past 2.0 s however short the
    // cutscene was, so a leftover move to the return face would show.
    for (int i = 0; i < kWaitFrames; ++i)
        Frame();
    EXPECT_FALSE(OnFace(kCrossbowReturnFace)) << "the wait's end moves nothing";
    EXPECT_EQ(ends, 1);
    // Only the second checkpoint is expected, as the eye was not hit in this test and the first
    // belongs to that flow.
    EXPECT_EQ(Checkpoints(), Ids({kCrossbowFiredCheckpoint2}));
    graph->logic->FiredAtSandbag(true);
    EXPECT_EQ(Blocks(), 0) << "the sandbag is hit: nothing";
}

// The ambience without its clip player: the step is skipped with one warning naming the object and the
// component; the mood and checkpoint 1 still come.
TEST_F(TempleCrossbowFiredGraphTest, TheRewardSkipsTheClipGroupWithoutTheClipPlayer)
{
    BuildRoom(false);
    Place();
    graph->logic->FiredAtEye(false);
    Item(kTempleEyeTarget)->Solve();
    FramesUntil([&] { return !Checkpoints().empty(); });
    EXPECT_EQ(music->get_Current(), 1);
    EXPECT_EQ(Checkpoints(), Ids({kCrossbowFiredCheckpoint1}));
    // The whole list is compared, so a second warning would fail as well as a missing one. The
    // leading "2 " is the log kind that marks a warning.
    EXPECT_EQ(WarningLines(),
              (std::vector<std::string>{std::string("2 ") + kAmbienceObject +
                                        " has no RandomClipPlayer: the graph's step there is skipped"}));
    Settle();
    EXPECT_EQ(Blocks(), 0);
}

// The pickup touched while locked: the message each time; its solve sets it to state 1.
TEST_F(TempleCrossbowFiredGraphTest, ThePickupsLockedTouchShowsTheMessageAndItsSolveSetsStateOne)
{
    BuildRoom();
    Place();
    for (int i = 0; i < 2; ++i)
    {
        // Cleared before each touch; otherwise the second pass would succeed on the message left
        // by the first.
        ClearMessage();
        Raise(On<Game::InventoryItemPickup>(kCrossbowPickupItem).get(), "LockedTouch", qv::New<System::EventArgs>());
        EXPECT_EQ(Message(), kCrossbowLockedText) << i;
    }
    // The pickup is built in state 1, the very state its solve should leave it in. Moving it to 2
    // first makes the final 1 the work of the solve.
    Item(kCrossbowPickupItem)->SetState(2);
    Item(kCrossbowPickupItem)->Solve();
    EXPECT_EQ(State(kCrossbowPickupItem), 1);
    EXPECT_EQ(Blocks(), 0);
}

// The saver beside the component keeps both flags.
TEST_F(TempleCrossbowFiredGraphTest, TheSaverKeepsTheEyeAndSandbagFlags)
{
    BuildRoom();
    Place();
    // Solving the target without a shot is enough to set `eyeShot`, since the flag comes from the
    // hit itself. The sandbag flag is set directly, which avoids starting its cutscene.
    Item(kTempleEyeTarget)->Solve();
    graph->set_sandbagHit(true);
    qv::Ref<Game::GraphStateSaver> saver = Add<Game::GraphStateSaver>(graph->get_gameObject());
    qv::Ref<Game::GraphStateSaverState> record = qv::As<Game::GraphStateSaverState>(saver->CaptureState());
    ASSERT_FALSE(record.IsNull());
    EXPECT_EQ(EntriesOf(record),
              (std::vector<GraphRecordEntry>{{"(graph)", "eyeShot", "true"}, {"(graph)", "sandbagHit", "true"}}));
}
} // namespace GameTest::TempleCrossbowFiredGraph
