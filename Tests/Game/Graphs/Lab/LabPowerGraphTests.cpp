// The power corner's graph on a room holding its 40 names at 1/64 s frames, driven by raising the
// room's scene events: each handler bound once (again after disable and enable), the cell receiver's
// two compares and the cutscene, the crank, the lever's three runs by the two flags (the one-second
// delay counted in frames), the two take-backs, "Start" before the graph is registered, and the
// whole cycle through the fuse, the panel, the key and the plug. Mends: a cutscene that cannot start
// warns and ends its chain there; a failing first handler of a shared event ends that raise; a
// restarted delay holds one input block; the two flags survive a save.
#include "Tests/Game/Camera/GraphRecordSupport.h"
#include "Tests/Game/Graphs/Lab/LabPowerTestRoom.h"

#include <algorithm>
#include <string>
#include <vector>

namespace GameTest::LabPowerGraph
{
using namespace GameTest::LabPower;

// The standalone graph on the room.
class LabPowerGraphTest : public LabPowerRoomTest
{
  protected:
    void TearDown() override
    {
        graph = nullptr;
        LabPowerRoomTest::TearDown();
    }
    void Place() { graph = PlaceHost<Game::LAB_PowerComponent>("Power Graph"); }
    bool& Flag(const char* delay)
    {
        return FieldOf<bool>(graph->logic.get(), (std::string(delay) + "_active").c_str());
    }

    qv::Ref<Game::LAB_PowerComponent> graph;
};

TEST_F(LabPowerGraphTest, EachSceneHandlerIsBoundOnceAcrossDisableAndEnableAndADisabledGraphStillEndsItsCutscene)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    // The event components the graph added, and the handlers on each: two on the three shared ones.
    struct Subscription
    {
        const char* object;
        bool drops;
        int32_t handlers;
    };
    const Subscription subscriptions[] = {{kPowerCrank, false, 1},       {kPowerLever, false, 2},
                                          {kPowerCellReceiver, true, 2}, {kPowerCellSlot, false, 2},
                                          {kPowerFuseReceiver, true, 1}, {kPowerKey, false, 1},
                                          {kPowerSocket, true, 1},       {kPowerFuseBox, false, 1},
                                          {kChargedCell, false, 1},      {kPowerPlug, false, 1}};
    auto expectBound = [&](const char* when, bool bound)
    {
        for (const Subscription& s : subscriptions)
        {
            const int32_t expected = bound ? s.handlers : 0;
            if (s.drops)
            {
                qv::Ref<Game::InventoryDroppedOnReceiverEvent> e = On<Game::InventoryDroppedOnReceiverEvent>(s.object);
                ASSERT_FALSE(e.IsNull()) << s.object;
                EXPECT_EQ(Subscribers(e.get(), "ItemDropped"), expected) << when << ": " << s.object;
                EXPECT_EQ(Subscribers(e.get(), "ItemDroppedInactive"), expected) << when << ": " << s.object;
            }
            else
            {
                qv::Ref<Game::PuzzleItemSolvedEvent> e = On<Game::PuzzleItemSolvedEvent>(s.object);
                ASSERT_FALSE(e.IsNull()) << s.object;
                EXPECT_EQ(Subscribers(e.get(), "OnSolved"), expected) << when << ": " << s.object;
            }
        }
    };
    expectBound("after Start", true);
    qv::Ref<Game::LAB_Power> logic = graph->logic;
    const qv::Ref<TarvoEngine::AudioSource> leverSound = logic->Value_leverSound1();
    const qv::Ref<TarvoEngine::AudioSource> hatchSound = logic->Value_hatchSound();
    const qv::Ref<TarvoEngine::GameObject> gauge = logic->Value_gaugeFirstRun();
    EXPECT_EQ(leverSound.get(), On<TarvoEngine::AudioSource>(kPowerLever).get());
    EXPECT_EQ(logic->Value_leverSound2().get(), leverSound.get());
    EXPECT_EQ(hatchSound.get(), On<TarvoEngine::AudioSource>(kPowerHatch).get());
    EXPECT_EQ(gauge.get(), Named(kPowerGauge).get());

    // The first cell placed starts the cutscene; the graph disabled meanwhile hears no scene event,
    // yet the cutscene's end still frees the crank and saves checkpoint 1.
    Drop(kPowerCellReceiver, kPowerFirstCell);
    graph->OnDisable();
    expectBound("disabled", false);
    Item(kPowerCrank)->Solve();
    EXPECT_FALSE(CameraOn(kPowerCrankFace));
    EndCutscene();
    EXPECT_FALSE(Crank()->get_Limited());
    EXPECT_EQ(Checkpoints(), Ids({kPowerCheckpoint1}));
    for (int pass = 0; pass < 2; ++pass)
    {
        graph->OnEnable();
        expectBound("enabled again", true);
        graph->OnDisable();
        expectBound("disabled again", false);
    }
    graph->OnEnable();
    // Audio and look-up-only references keep their Start values.
    EXPECT_EQ(logic->Value_leverSound1().get(), leverSound.get());
    EXPECT_EQ(logic->Value_hatchSound().get(), hatchSound.get());
    EXPECT_EQ(logic->Value_gaugeFirstRun().get(), gauge.get());
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(Unexpected(asserts), "");
}

TEST_F(LabPowerGraphTest, TheFirstCellMatchesOnlyTheFirstReceiverAndItsCutsceneFreesTheCrank)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    // Another item: neither compare takes it.
    Hold(On<Game::InventoryItem>(kPowerFuse));
    Drop(kPowerCellReceiver, kPowerFuse);
    EXPECT_TRUE(Holds(kPowerFuse));
    EXPECT_EQ(Item(kPowerCellReceiver)->get_State(), 2);
    EXPECT_FALSE(Visible(kPowerCellSlot));
    EXPECT_FALSE(Saved());
    // The first cell: taken, the slot shown, the receiver locked, one cutscene (2.0, 0.065, 0.065)
    // that blocks input, PL31 off and PL30 on; both handlers saw the item.
    Drop(kPowerCellReceiver, kPowerFirstCell);
    EXPECT_FALSE(Holds(kPowerFirstCell));
    EXPECT_TRUE(Visible(kPowerCellSlot));
    EXPECT_EQ(Item(kPowerCellReceiver)->get_State(), 0);
    EXPECT_TRUE(On<Game::Cutscene>(kPowerCutscene)->IsPlaying());
    EXPECT_TRUE(camera->IsInCutscene());
    EXPECT_FLOAT_EQ(FieldOf<float>(camera.get(), "m_BlendTime"), 2.0f);
    EXPECT_FLOAT_EQ(FieldOf<float>(camera.get(), "m_BlendRate"), 0.065f);
    EXPECT_FLOAT_EQ(FieldOf<float>(camera.get(), "m_ExitRate"), 0.065f);
    EXPECT_EQ(Blocks(), 1);
    EXPECT_FALSE(LampOn(kPowerLamp2));
    EXPECT_TRUE(LampOn(kPowerLamp1));
    EXPECT_FALSE(LampOn(kPowerLamp6)) << "the second cell's lamps stay";
    EXPECT_EQ(graph->logic->Value_receiver2Item().get(), Named(kPowerFirstCell).get());
    EXPECT_TRUE(Crank()->get_Limited());
    EXPECT_FALSE(Saved());
    // Its end: the crank free with its hint, the mood, checkpoint 1.
    EndCutscene();
    EXPECT_FALSE(Crank()->get_Limited());
    EXPECT_TRUE(Crank()->get_HintAvailable());
    EXPECT_EQ(Game::MusicManager::get_Instance()->get_Current(), 0);
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), Ids({kPowerCheckpoint1}));
    EXPECT_TRUE(graph->get_FirstStage());
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(Unexpected(asserts), "");
}

// The lever's three runs, each after the crank (whose face is the current one when the lever turns
// the camera): which face, which sound before or after the camera turns, which clip, and what the
// wind-down leaves.
struct LeverRun
{
    const char* name;
    bool firstStage;
    bool fourthDone;
    const char* face;
    const char* sound;
    bool soundBeforeTurn;
    const char* runObject;
    const char* runClip;
    const char* checkpoint;
    const char* chargedCell; // the cell the run writes state text B on, or null
    bool slotUnsolved;
    bool Third() const { return !firstStage && !fourthDone; }
};

class LabPowerLeverTest : public LabPowerGraphTest, public ::testing::WithParamInterface<LeverRun>
{
};

TEST_P(LabPowerLeverTest, TheLeverRunsTheGeneratorInTheFormTheFlagsChoose)
{
    const LeverRun& run = GetParam();
    BuildRoom();
    FailedAsserts asserts;
    Place();
    graph->set_FirstStage(run.firstStage);
    graph->set_FourthReceiverDone(run.fourthDone);
    ChargeCrank();
    EXPECT_TRUE(CameraOn(kPowerCrankFace));
    EXPECT_EQ(Checkpoints(), Ids({kPowerCheckpoint2}));
    EXPECT_EQ(Blocks(), 0);
    // The camera turns away from the crank's face: which sound is already on.
    int turns = 0;
    bool soundAtTurn = false;
    qv::Ref<Game::Face::Handler> turned = qv::MakeDelegateFromLambda<Game::Face::Handler>(
        [&](qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
        {
            ++turns;
            soundAtTurn = Sounding(run.sound);
        });
    On<Game::Face>(kPowerCrankFace)->add_Unfocused(turned);
    // The lamps a run switches off start on, the ones it switches on start off; the slot is solved
    // (quietly) so that a run marking it unsolved shows.
    for (const char* lamp : {kPowerLamp1, kPowerLamp4, kPowerLamp6})
        On<Game::LabMaterialFloatSwitch>(lamp)->SetOn(true);
    for (const char* lamp : {kPowerLamp2, kPowerLamp3, kPowerLamp5})
        On<Game::LabMaterialFloatSwitch>(lamp)->SetOn(false);
    FieldOf<bool>(Item(kPowerCellSlot).get(), "solved") = true;
    Solve(kPowerLever);
    EXPECT_EQ(turns, 1);
    EXPECT_EQ(soundAtTurn, run.soundBeforeTurn);
    EXPECT_TRUE(Sounding(run.sound));
    EXPECT_TRUE(Sparking(kPowerLeverSparks)) << "in the handler's call";
    EXPECT_TRUE(Crank()->get_Discharging());
    EXPECT_TRUE(CameraOn(run.face));
    if (run.Third())
    {
        // The third run: at the hatch's face, the face unlocked, clip 5 and the three sparks.
        FramesUntil([&] { return Playing(run.runObject, run.runClip); });
        EXPECT_FALSE(On<Game::Face>(kPowerHatchFace)->get_Locked());
        EXPECT_TRUE(Sparking(kPowerSparks1) && Sparking(kPowerSparks2) && Sparking(kPowerSparks3));
        EXPECT_FLOAT_EQ(Gauge(kPowerGauge), 0.0f);
    }
    else
    {
        // At the generator's face: the gauge up and the lamps, then one second of frames with input
        // held before the generator's clip starts backwards with its sparks.
        FramesUntil([&] { return Gauge(kPowerGauge) == 1.0f; });
        EXPECT_TRUE(LampOn(kPowerLamp2) && LampOn(kPowerLamp5) && LampOn(kPowerLamp3));
        EXPECT_FALSE(LampOn(kPowerLamp1) || LampOn(kPowerLamp6) || LampOn(kPowerLamp4));
        EXPECT_EQ(Blocks(), 1) << "the delay's hold";
        EXPECT_FALSE(Playing(run.runObject, run.runClip));
        const int more = FramesUntil([&] { return Playing(run.runObject, run.runClip); });
        EXPECT_EQ(more + 1, 64) << "the 64th update after the delay's In";
        EXPECT_TRUE(Sparking(kPowerGeneratorSparks));
        EXPECT_FALSE(CameraOn(kPowerHatchFace));
    }
    FramesUntil([&] { return Reached(run.checkpoint); });
    // The wind-down: the crank jammed, clips 1, 2 and 4 backwards, the charge gauge down, the lever
    // off and locked.
    EXPECT_TRUE(Crank()->get_Limited());
    EXPECT_TRUE(Playing(kPowerPiston, kPowerPistonClip) && Playing(kPowerFlywheel, kPowerFlywheelClip) &&
                Playing(kPowerCoil, kPowerCoilClip));
    EXPECT_FLOAT_EQ(Gauge(kPowerChargeGauge), 0.0f);
    EXPECT_EQ(Item(kPowerLever)->get_State(), 0);
    EXPECT_FALSE(Item(kPowerLever)->get_IsSolved());
    EXPECT_TRUE(On<Game::PuzzleItemSwitch>(kPowerLever)->get_Forced());
    EXPECT_EQ(Checkpoints(), Ids({kPowerCheckpoint2, run.checkpoint}));
    for (const char* cell : {kPowerFirstCell, kChargedCell})
        EXPECT_EQ(StateOf(cell), cell == run.chargedCell ? kChargedState : kDrainedState) << cell;
    if (run.chargedCell != nullptr)
    {
        EXPECT_EQ(Item(kPowerCellSlot)->get_State(), 2);
    }
    EXPECT_EQ(Item(kPowerCellSlot)->get_IsSolved(), !run.slotUnsolved);
    if (run.Third())
    {
        EXPECT_FALSE(Visible(kPowerHatch));
        EXPECT_EQ(Item(kPowerFuseReceiver)->get_State(), 2);
        EXPECT_EQ(Item(kPowerCellSlot)->get_State(), 0) << "unchanged";
    }
    else
    {
        EXPECT_EQ(Item(kPowerFuseReceiver)->get_State(), 0);
    }
    FramesUntil([&] { return !Playing(kPowerCoil, kPowerCoilClip); });
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(graph->get_FirstStage(), run.firstStage) << "a run changes neither flag";
    EXPECT_EQ(graph->get_FourthReceiverDone(), run.fourthDone);
    On<Game::Face>(kPowerCrankFace)->remove_Unfocused(turned);
    EXPECT_EQ(Unexpected(asserts), "");
}

INSTANTIATE_TEST_SUITE_P(
    Runs, LabPowerLeverTest,
    ::testing::Values(LeverRun{"First", true, false, kPowerGeneratorFace, kPowerLever, true, kPowerGenerator,
                               kPowerGeneratorClip, kPowerCheckpoint3, kPowerFirstCell, false},
                      LeverRun{"Second", false, true, kPowerGeneratorFace, kPowerLever, true, kPowerGenerator,
                               kPowerGeneratorClip, kPowerCheckpoint6, kChargedCell, true},
                      LeverRun{"Third", false, false, kPowerHatchFace, kPowerHatch, false, kPowerHatch, kPowerHatchClip,
                               kPowerCheckpoint7, nullptr, false}),
    [](const ::testing::TestParamInfo<LeverRun>& info) { return std::string(info.param.name); });

// The slot's solve gives back the item of the stage: T1 passes only in the first, T2 only after it.
struct TakeBack
{
    const char* name;
    bool firstStage;
    const char* cell;
    const char* otherCell;
    const char* hinted;
    const char* checkpoint;
    int32_t receiverState;
};

class LabPowerTakeBackTest : public LabPowerGraphTest, public ::testing::WithParamInterface<TakeBack>
{
};

TEST_P(LabPowerTakeBackTest, TheSlotsSolveGivesBackTheStagesCell)
{
    const TakeBack& back = GetParam();
    BuildRoom();
    FailedAsserts asserts;
    Place();
    graph->set_FirstStage(back.firstStage);
    // As a run leaves it: the slot shown and active, the receiver locked, the gauge up, PL30 and PL31 on.
    On<Game::VisibilityController>(kPowerCellSlot)->SetVisible(true);
    Item(kPowerCellSlot)->SetState(2);
    Item(kPowerCellReceiver)->SetState(0);
    Item(kPowerCellReceiver)->SetHintAvailable(true);
    On<Game::TremblingGauge>(kPowerGauge)->SetTarget(1.0f);
    for (const char* lamp : {kPowerLamp1, kPowerLamp2})
        On<Game::LabMaterialFloatSwitch>(lamp)->SetOn(true);
    inventory->Items->Clear();
    Solve(kPowerCellSlot);
    EXPECT_TRUE(Holds(back.cell));
    EXPECT_FALSE(Holds(back.otherCell));
    EXPECT_FALSE(Visible(kPowerCellSlot));
    EXPECT_FLOAT_EQ(Gauge(kPowerGauge), 0.0f);
    EXPECT_FALSE(LampOn(kPowerLamp1) || LampOn(kPowerLamp2));
    for (const char* other : {kPowerNotes, kKinetGaugeReceiver})
    {
        const bool hinted = std::string(other) == back.hinted;
        EXPECT_EQ(Item(other)->get_HintAvailable(), hinted) << other;
    }
    EXPECT_EQ(Item(kPowerCellReceiver)->get_State(), back.receiverState);
    EXPECT_EQ(Item(kPowerCellReceiver)->get_HintAvailable(), !back.firstStage) << "T1 withdraws it";
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), Ids({back.checkpoint}));
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(Unexpected(asserts), "");
}

INSTANTIATE_TEST_SUITE_P(Stages, LabPowerTakeBackTest,
                         ::testing::Values(TakeBack{"First", true, kPowerFirstCell, kChargedCell, kPowerNotes,
                                                    kPowerCheckpoint4, 2},
                                           TakeBack{"Second", false, kChargedCell, kPowerFirstCell, kKinetGaugeReceiver,
                                                    kPowerCheckpoint8, 0}),
                         [](const ::testing::TestParamInfo<TakeBack>& info) { return std::string(info.param.name); });

TEST_F(LabPowerGraphTest, StartRunsADelayOfNoLengthWhetherOrNotTheGraphIsRegistered)
{
    BuildRoom();
    FailedAsserts asserts;
    graph = AddHost<Game::LAB_PowerComponent>("Power Graph");
    for (const char* when : {"unregistered", "registered"})
    {
        graph->logic->StartInput();
        EXPECT_TRUE(Flag("delay1")) << when;
        EXPECT_EQ(Blocks(), 0) << when;
        Frame();
        EXPECT_FALSE(Flag("delay1")) << when << ": cleared after one frame";
        EXPECT_EQ(Blocks(), 0) << when;
        graph->Start();
    }
    EXPECT_FALSE(Saved());
    EXPECT_EQ(Unexpected(asserts), "");
}

TEST_F(LabPowerGraphTest, TheWholeCycleReachesEveryCheckpointInItsOrderAndGivesEveryBlockBack)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    auto settled = [&](const char* step)
    {
        FramesUntil([&] { return Blocks() == 0; });
        EXPECT_EQ(Blocks(), 0) << step;
        for (int i = 0; i < 20; ++i)
            Frame();
        EXPECT_EQ(Blocks(), 0) << step;
    };
    // A wrong item on the cell receiver first: nothing.
    Hold(On<Game::InventoryItem>(kPowerFuse));
    Drop(kPowerCellReceiver, kPowerFuse);
    EXPECT_TRUE(Checkpoints().empty());
    PlaceCell(kPowerFirstCell);
    settled("first cell");
    ChargeCrank();
    settled("crank");
    PullLever(kPowerCheckpoint3);
    settled("first run");
    EXPECT_EQ(StateOf(kPowerFirstCell), kChargedState);
    Solve(kPowerCellSlot);
    EXPECT_TRUE(Holds(kPowerFirstCell));
    // The second cell: its cutscene ends the first stage and frees the crank with hint set 0.
    Hold(On<Game::InventoryItem>(kChargedCell));
    PlaceCell(kChargedCell);
    settled("second cell");
    EXPECT_FALSE(graph->get_FirstStage());
    EXPECT_EQ(Crank()->get_HintSetIndex(), 0);
    EXPECT_TRUE(LampOn(kPowerLamp6) && !LampOn(kPowerLamp5));
    ChargeCrank();
    PullLever(kPowerCheckpoint7);
    settled("third run");
    // The fuse on its receiver: the fuse box shown and active.
    Drop(kPowerFuseReceiver, kPowerFuse);
    EXPECT_FALSE(Holds(kPowerFuse));
    EXPECT_TRUE(Visible(kPowerFuseBox));
    EXPECT_EQ(Item(kPowerFuseBox)->get_State(), 2);
    EXPECT_EQ(Item(kPowerFuseReceiver)->get_State(), 0);
    // The fuse box: hidden, the panel opens, then the key active.
    Solve(kPowerFuseBox);
    EXPECT_FALSE(Visible(kPowerFuseBox));
    EXPECT_TRUE(Playing(kPowerPanel, kPowerPanelClip));
    FramesUntil([&] { return Item(kPowerKey)->get_IsActive(); });
    settled("panel");
    // The key: the socket active, the key out of the inventory.
    Hold(On<Game::InventoryItem>(kPowerKey));
    Solve(kPowerKey);
    EXPECT_FALSE(Holds(kPowerKey));
    EXPECT_EQ(Item(kPowerSocket)->get_State(), 2);
    // The plug: the panel closes, then the fourth receiver done, the socket locked, the crank free
    // with hint set 1 and the coil's clip.
    Hold(On<Game::InventoryItem>(kPowerPlug));
    Drop(kPowerSocket, kPowerPlug);
    EXPECT_FALSE(Holds(kPowerPlug));
    EXPECT_FALSE(graph->get_FourthReceiverDone());
    FramesUntil([&] { return graph->get_FourthReceiverDone(); });
    EXPECT_EQ(Item(kPowerSocket)->get_State(), 0);
    EXPECT_FALSE(Crank()->get_Limited());
    EXPECT_EQ(Crank()->get_HintSetIndex(), 1);
    EXPECT_TRUE(Crank()->get_HintAvailable());
    EXPECT_TRUE(Playing(kPowerCoil, kPowerCoilClip));
    settled("plug");
    ChargeCrank();
    PullLever(kPowerCheckpoint6);
    settled("second run");
    EXPECT_EQ(StateOf(kChargedCell), kChargedState);
    Solve(kPowerCellSlot);
    EXPECT_TRUE(Holds(kChargedCell));
    // The second cell's solve and the plug's: hints and a plain save each.
    Saved();
    Solve(kChargedCell);
    EXPECT_TRUE(Item(kPowerCellReceiver)->get_HintAvailable());
    EXPECT_EQ(Item(kPowerLever)->get_HintSetIndex(), 0);
    EXPECT_TRUE(Saved());
    Solve(kPowerPlug);
    for (const char* hinted : {kPowerSocket, kPowerFuseBox, kPowerKey, kPowerFuseReceiver})
        EXPECT_TRUE(Item(hinted)->get_HintAvailable()) << hinted;
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), Ids({kPowerCheckpoint1, kPowerCheckpoint2, kPowerCheckpoint3, kPowerCheckpoint4,
                                  kPowerCheckpoint5, kPowerCheckpoint7, kPowerCheckpoint11, kPowerCheckpoint9,
                                  kPowerCheckpoint10, kPowerCheckpoint12, kPowerCheckpoint6, kPowerCheckpoint8}));
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(Unexpected(asserts), "");
}

// A cutscene that cannot start warns once and raises no Finished: the chain after it never runs,
// the steps of its own call still do, and nothing holds input.
struct CutsceneFault
{
    const char* name;
    LabPowerGraphTest::Spoil spoil;
    bool objectMissing;
};

class LabPowerCutsceneTest : public LabPowerGraphTest, public ::testing::WithParamInterface<CutsceneFault>
{
};

TEST_P(LabPowerCutsceneTest, ACutsceneThatCannotStartWarnsAndEndsItsChain)
{
    const CutsceneFault& fault = GetParam();
    BuildRoom(fault.spoil);
    FailedAsserts asserts;
    Place();
    Drop(kPowerCellReceiver, kPowerFirstCell);
    const qv::Ref<System::String> warning = fault.objectMissing
                                                ? Game::GraphRuntimeLiterals::CutsceneMissingObjects()
                                                : Game::GraphRuntimeLiterals::CutsceneMissingComponents();
    EXPECT_EQ(Logged("Trigger Cutscene"), 1u);
    EXPECT_EQ(Logged(warning->ToUtf8()), 1u);
    EXPECT_EQ(Item(kPowerCellReceiver)->get_State(), 0);
    EXPECT_TRUE(LampOn(kPowerLamp1) && !LampOn(kPowerLamp2)) << "the lamps after it still switch";
    EXPECT_FALSE(controller->get_IsCutscenePending());
    EXPECT_EQ(Blocks(), 0);
    for (int i = 0; i < 300; ++i)
        Frame();
    EXPECT_TRUE(Crank()->get_Limited());
    EXPECT_TRUE(Checkpoints().empty());
    EXPECT_EQ(Logged("Trigger Cutscene"), 1u);
    // A renamed cutscene's name is reported once, at Start.
    EXPECT_EQ(Unexpected(asserts),
              fault.spoil == LabPowerGraphTest::Spoil::CutsceneRenamed
                  ? std::string("LAB_Power finds no object named ") + kPowerCutscene + " (cutscene1)\n"
                  : std::string());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LabPowerCutsceneTest,
    ::testing::Values(CutsceneFault{"CutsceneRenamed", LabPowerGraphTest::Spoil::CutsceneRenamed, true},
                      CutsceneFault{"CutsceneWithoutScript", LabPowerGraphTest::Spoil::CutsceneWithoutScript, false},
                      CutsceneFault{"EndFaceWithoutFace", LabPowerGraphTest::Spoil::CutsceneFaceWithoutFace, false}),
    [](const ::testing::TestParamInfo<CutsceneFault>& info) { return std::string(info.param.name); });

// The two handlers on one object's event: a failing first one ends the raise (the engine's boundary
// logs it once; the graph logs nothing), so neither the second nor a later listener runs; the next
// raise runs both.
enum class SharedEvent
{
    CellReceiverDrop,
    CellSlotSolved,
    LeverSolved,
};

class LabPowerSharedEventTest : public LabPowerGraphTest, public ::testing::WithParamInterface<SharedEvent>
{
  protected:
    // Raises the event; `failing` makes the first handler's chain fail.
    qv::Ref<System::Exception> RaiseShared(bool failing)
    {
        qv::Ref<Game::LAB_Power> logic = graph->logic;
        switch (GetParam())
        {
        case SharedEvent::CellReceiverDrop:
        {
            // The first handler reads the item from the arguments: none fails it.
            qv::Ref<Game::InventoryDroppedOnReceiverEvent> e =
                On<Game::InventoryDroppedOnReceiverEvent>(kPowerCellReceiver);
            qv::Ref<TarvoEngine::GameObject> dropped = Named(kPowerFuse);
            return qv::Catch(
                [&]
                {
                    Game::RaiseEvent(FieldOf<qv::Ref<Game::InventoryItemDroppedHandler>>(e.get(), "ItemDropped"), e,
                                     [&]
                                     {
                                         qv::Ref<Game::InventoryDroppedEventArgs> args;
                                         if (!failing)
                                         {
                                             args = qv::New<Game::InventoryDroppedEventArgs>();
                                             args->Item = dropped;
                                         }
                                         return args;
                                     });
                });
        }
        case SharedEvent::CellSlotSolved:
        case SharedEvent::LeverSolved:
        {
            // The first handler's component call meets a reference without its object.
            const bool slot = GetParam() == SharedEvent::CellSlotSolved;
            qv::Ref<TarvoEngine::GameObject>& reference =
                FieldOf<qv::Ref<TarvoEngine::GameObject>>(logic.get(), slot ? "gaugeFirstBack" : "crankDischarge1");
            qv::Ref<TarvoEngine::GameObject> kept = reference;
            if (failing)
                reference = nullptr;
            const char* name = slot ? kPowerCellSlot : kPowerLever;
            Item(name)->Unsolve();
            qv::Ref<System::Exception> e = qv::Catch([&] { Item(name)->Solve(); });
            reference = kept;
            return e;
        }
        }
        return nullptr;
    }
    // Whether the second handler ran since Reset.
    bool SecondRan()
    {
        qv::Ref<Game::LAB_Power> logic = graph->logic;
        switch (GetParam())
        {
        case SharedEvent::CellReceiverDrop:
            return logic->Value_receiver2Item() != nullptr;
        case SharedEvent::CellSlotSolved:
            return FieldOf<qv::Ref<Game::CompareBoolNode>>(logic.get(), "compareFirstStage3")->get_True();
        case SharedEvent::LeverSolved:
            return FieldOf<qv::Ref<Game::CompareBoolNode>>(logic.get(), "compareFirstStage4")->get_True();
        }
        return false;
    }
    void ListenAfterTheGraph(int& calls)
    {
        if (GetParam() == SharedEvent::CellReceiverDrop)
            On<Game::InventoryDroppedOnReceiverEvent>(kPowerCellReceiver)
                ->add_ItemDropped(qv::MakeDelegateFromLambda<Game::InventoryItemDroppedHandler>(
                    [&calls](qv::Ref<System::Object>, qv::Ref<Game::InventoryDroppedEventArgs>) { ++calls; }));
        else
            On<Game::PuzzleItemSolvedEvent>(GetParam() == SharedEvent::CellSlotSolved ? kPowerCellSlot : kPowerLever)
                ->add_OnSolved(qv::MakeDelegateFromLambda<Game::PuzzleItemSolvedEvent::Handler>(
                    [&calls](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++calls; }));
    }
};

std::string SharedEventName(const ::testing::TestParamInfo<SharedEvent>& info)
{
    static const char* const names[] = {"CellReceiverDrop", "CellSlotSolved", "LeverSolved"};
    return names[static_cast<int>(info.param)];
}

TEST_P(LabPowerSharedEventTest, AFailingFirstHandlerEndsTheRaiseAndTheNextRaiseRunsBoth)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    int later = 0;
    ListenAfterTheGraph(later);
    qv::Ref<System::Exception> failure = RaiseShared(true);
    ASSERT_FALSE(failure.IsNull()) << "the exception reaches the raising script";
    EXPECT_NE(dynamic_cast<System::NullReferenceException*>(failure.get()), nullptr);
    EXPECT_EQ(Logged("Exception"), 0u) << "the graph does not log it a second time";
    EXPECT_FALSE(SecondRan());
    EXPECT_EQ(later, 0);
    EXPECT_TRUE(RaiseShared(false).IsNull());
    EXPECT_TRUE(SecondRan());
    EXPECT_EQ(later, 1);
    EXPECT_EQ(Logged("Exception"), 0u);
    FramesUntil([&] { return Blocks() == 0; });
    EXPECT_EQ(Blocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Events, LabPowerSharedEventTest,
                         ::testing::Values(SharedEvent::CellReceiverDrop, SharedEvent::CellSlotSolved,
                                           SharedEvent::LeverSolved),
                         SharedEventName);

TEST_F(LabPowerGraphTest, AMissingGaugeEndsTheRunAtTheFaceWithOneLoggedNullReferenceAndTheNextEventStillRuns)
{
    BuildRoom(Spoil::GaugeRenamed);
    FailedAsserts asserts;
    Place();
    ChargeCrank();
    Solve(kPowerLever);
    FramesUntil([&] { return !controller->get_IsInputBlocked(); });
    // The chain at the face stops at the gauge: no lamps, no delay, no clip; logged once with the
    // graph's object.
    EXPECT_EQ(Logged("NullReferenceException"), 1u);
    EXPECT_FALSE(LampOn(kPowerLamp2));
    for (int i = 0; i < 100; ++i)
        Frame();
    EXPECT_FALSE(Playing(kPowerGenerator, kPowerGeneratorClip));
    EXPECT_EQ(Blocks(), 0);
    // The next event runs its chain.
    Item(kPowerCrank)->Unsolve();
    Solve(kPowerCrank);
    EXPECT_TRUE(CameraOn(kPowerCrankFace));
    FramesUntil([&] { return Playing(kPowerFlywheel, kPowerFlywheelClip); });
    EXPECT_TRUE(Playing(kPowerFlywheel, kPowerFlywheelClip));
    EXPECT_EQ(Logged("NullReferenceException"), 1u);
    EXPECT_EQ(Unexpected(asserts), std::string("LAB_Power finds no object named ") + kPowerGauge + " (gaugeFirstRun)\n")
        << "the missing name, once at Start";
}

TEST_F(LabPowerGraphTest, ADelayRestartedWhileItHoldsItsBlockTakesNoSecondOne)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    ChargeCrank();
    Solve(kPowerLever);
    FramesUntil([&] { return Gauge(kPowerGauge) == 1.0f; });
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(Blocks(), 1);
    // The lever again while the second runs: the camera is there already, so the run's focus
    // arrives at once and the delay starts over, holding the block it has.
    Item(kPowerLever)->Unsolve();
    Item(kPowerLever)->Solve();
    EXPECT_EQ(Blocks(), 1);
    const int frames = FramesUntil([&] { return Playing(kPowerGenerator, kPowerGeneratorClip); });
    EXPECT_EQ(frames, 64) << "counted again from the restart";
    EXPECT_EQ(Blocks(), 1) << "the clip's own";
    FramesUntil([&] { return Reached(kPowerCheckpoint3); });
    FramesUntil([&] { return Blocks() == 0; });
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(Unexpected(asserts), "");
}

TEST_F(LabPowerGraphTest, BothFlagsSurviveASaveAndTheReloadedGraphRunsTheLeversSecondForm)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    // The second cell placed (FirstStage false), then the plug (FourthReceiverDone true).
    Hold(On<Game::InventoryItem>(kChargedCell));
    PlaceCell(kChargedCell);
    Item(kPowerSocket)->SetState(2);
    Hold(On<Game::InventoryItem>(kPowerPlug));
    Drop(kPowerSocket, kPowerPlug);
    FramesUntil([&] { return graph->get_FourthReceiverDone(); });
    ASSERT_FALSE(graph->get_FirstStage());
    qv::Ref<Game::GraphStateSaverState> record = ThroughSaveFile(stateSaver);
    ASSERT_FALSE(record.IsNull());
    const std::vector<GraphRecordEntry> entries = EntriesOf(record);
    for (const GraphRecordEntry& flag : {GraphRecordEntry{"(graph)", "FirstStage", "false"},
                                         GraphRecordEntry{"(graph)", "FourthReceiverDone", "true"}})
        EXPECT_NE(std::find(entries.begin(), entries.end(), flag), entries.end()) << std::get<1>(flag);
    for (const GraphRecordEntry& e : entries)
        EXPECT_TRUE(std::get<1>(e) != "registered" && std::get<1>(e) != "receiver1Item") << std::get<1>(e);

    // A fresh graph, as the reloaded scene builds it, takes both back and runs the second form.
    graph->OnDisable();
    graph = AddHost<Game::LAB_PowerComponent>("Reloaded Power Graph");
    EXPECT_TRUE(graph->get_FirstStage());
    EXPECT_FALSE(graph->get_FourthReceiverDone());
    stateSaver->LoadState(record, 1);
    EXPECT_FALSE(graph->get_FirstStage());
    EXPECT_TRUE(graph->get_FourthReceiverDone());
    graph->Start();
    FramesUntil([&] { return Blocks() == 0; });
    ChargeCrank();
    PullLever(kPowerCheckpoint6);
    EXPECT_EQ(StateOf(kChargedCell), kChargedState);
    EXPECT_FALSE(Reached(kPowerCheckpoint7));
    EXPECT_FALSE(Reached(kPowerCheckpoint3));
    EXPECT_EQ(Unexpected(asserts), "");
}
} // namespace GameTest::LabPowerGraph
