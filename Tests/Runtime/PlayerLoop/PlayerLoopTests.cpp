/*
 * Checks the player loop by swapping its step table for functions that only note their position,
 * then comparing the trace with the order built by ExpectedTrace. The fixture drives a real time
 * manager from a fake clock, so a test advances g_LoopNow, runs a frame and knows how many fixed
 * passes are due. Single positions are replaced with steps that recurse, throw, empty another
 * position or stop play. The traces, the clock and the step table are global, so each test has to
 * leave them as it found them. Hooks and plain player state are tested without the fixture.
 */
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Tests/Common/ChildCheck.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>
#include <utility>
#include <vector>

namespace
{
std::vector<int> g_StepTrace;
std::vector<bool> g_FixedTrace; // the time manager's fixed-step flag at each fixed-block call
// Null outside the fixture's tests; RecordStep then only records.
TimeManager* g_LoopTime = nullptr;
double g_LoopNow = 0.0;

double LoopFakeClock()
{
    return g_LoopNow;
}

// The table holds plain function pointers, which cannot carry an index, so each position gets its
// own instantiation.
template <int Position> void RecordStep()
{
    g_StepTrace.push_back(Position);
    // The recorder takes the place of the step that updates the time, so it has to do that itself;
    // otherwise the manager would never see g_LoopNow move.
    if (Position == kStepTimeUpdate && g_LoopTime != nullptr)
        g_LoopTime->Update();
    // Sampled at one position of the fixed block only, which gives one entry per pass.
    if (Position == kStepFixedUpdateScripts && g_LoopTime != nullptr)
        g_FixedTrace.push_back(g_LoopTime->IsInFixedStep());
}

// The compiler deduces P as 0, 1, 2 and so on from the sequence, and the fold assigns one recorder
// to each position.
template <int... P> void FillRecordingSteps(PlayerLoopStepTable& table, std::integer_sequence<int, P...>)
{
    ((table.steps[P] = &RecordStep<P>), ...);
}

// Every position in order with the fixed block `passes` times, less the ones `skip` rejects.
template <typename Skip> std::vector<int> ExpectedTrace(int passes, Skip skip)
{
    std::vector<int> trace;
    for (int p = 0; p < kFirstFixedStep; ++p)
        if (!skip(p))
            trace.push_back(p);
    // The block repeats as a whole: two passes over positions a and b give a b a b, not a a b b.
    // Zero passes leave it out.
    for (int pass = 0; pass < passes; ++pass)
        for (int p = kFirstFixedStep; p < kFirstPostFixedStep; ++p)
            if (!skip(p))
                trace.push_back(p);
    for (int p = kFirstPostFixedStep; p < kPlayerLoopStepCount; ++p)
        if (!skip(p))
            trace.push_back(p);
    return trace;
}

// The one position that stays silent while the game is playing, so it is the usual skip rule here.
bool SkipNotPlayingStep(int p)
{
    return p == kStepDirectorNotPlaying;
}

// A recording step in every position, a time manager on a fake clock in the manager table; the
// table, the player state and the manager slot are put back afterwards.
class PlayerLoopTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Everything is saved before the first change, because the frames run below already alter
        // the global flags.
        m_SavedTable = GetPlayerLoopStepTable();
        m_SavedTime = GetManagerByIndex(kTimeManager);
        m_SavedBatch = IsBatchMode();
        m_SavedRendering = IsRenderingFrame();
        m_SavedPlaying = IsGamePlaying();
        // This empties the hooks along with the steps, so no real engine code runs in a recorded
        // frame.
        GetPlayerLoopStepTable() = {};
        FillRecordingSteps(GetPlayerLoopStepTable(), std::make_integer_sequence<int, kPlayerLoopStepCount>());

        g_LoopNow = 50.0;
        g_LoopTime =
            static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        // The fake clock goes in before the reset, so nothing from there on depends on real time.
        g_LoopTime->SetPlatformClock(&LoopFakeClock);
        g_LoopTime->ResetTime(true);
        SetManagerByIndex(kTimeManager, g_LoopTime);
        // The first two frames after a reset are special (one pending step, then a nominal one);
        // from the third on the fixed clock follows the frame clock.
        RunPlayerLoopFrame(false);
        RunPlayerLoopFrame(false);
        // Drops what the two warm-up frames recorded; a test's trace starts with its own first
        // frame.
        g_StepTrace.clear();
        g_FixedTrace.clear();
    }
    void TearDown() override
    {
        // The slot gets its old manager back before the test's own is destroyed, so it never
        // points to a dead object.
        SetManagerByIndex(kTimeManager, m_SavedTime);
        DestroySingleObject(g_LoopTime);
        g_LoopTime = nullptr;
        GetPlayerLoopStepTable() = m_SavedTable;
        SetBatchMode(m_SavedBatch);
        SetIsRenderingFrame(m_SavedRendering);
        SetGamePlaying(m_SavedPlaying);
        g_StepTrace.clear();
        g_FixedTrace.clear();
    }

    PlayerLoopStepTable m_SavedTable;
    Object* m_SavedTime = nullptr;
    bool m_SavedBatch = false;
    bool m_SavedRendering = true;
    bool m_SavedPlaying = true;
};

int g_NestedCalls = 0;
void NestedPlayerLoopStep()
{
    // The marker is written before the nested call, so anything that call ran would show up behind
    // it. It is negative and cannot be mistaken for a position.
    g_StepTrace.push_back(-1);
    ++g_NestedCalls;
    PlayerLoop();
}

void EmptyLaterPositionStep()
{
    g_StepTrace.push_back(-2);
    // Changes the live table while the frame is walking through it; a loop working on a copy would
    // still run the step.
    GetPlayerLoopStepTable().steps[kStepUpdateScripts] = nullptr;
}

void ThrowingStep()
{
    // Recorded before the throw, so the trace shows that the step was reached.
    g_StepTrace.push_back(-3);
    throw std::runtime_error("step failed");
}

bool g_PlayingSeen = false;
void StopPlayStep()
{
    // Changes the live playing state, while SamplePlayingStep reads the value held for the current
    // frame.
    SetGamePlaying(false);
}
void SamplePlayingStep()
{
    g_PlayingSeen = IsGamePlayingThisFrame();
}
} // namespace

TEST_F(PlayerLoopTest, StepsRunInOrderWithTheFixedBlockOncePerDuePass)
{
    // Fixed step 0.02 s: after 0.01 s none is due, 0.015 s more makes one, 0.058 s more three.
    const struct
    {
        double seconds;
        int passes;
    } frames[] = {{0.01, 0}, {0.015, 1}, {0.058, 3}};
    // Time left over carries into the next frame. The totals are 0.01, 0.025 and 0.083 s, which
    // have passed 0, 1 and 4 multiples of 0.02, so the frames add 0, 1 and 3 passes.
    for (const auto& frame : frames)
    {
        g_StepTrace.clear();
        g_FixedTrace.clear();
        g_LoopNow += frame.seconds;
        EXPECT_TRUE(RunPlayerLoopFrame(false));
        EXPECT_EQ(g_StepTrace, ExpectedTrace(frame.passes, SkipNotPlayingStep)) << frame.passes << " passes";
        // Compares length and content at once: one entry per pass, each of them true.
        EXPECT_EQ(g_FixedTrace, std::vector<bool>(frame.passes, true)) << "each pass sees the fixed-step times";
        EXPECT_FALSE(g_LoopTime->IsInFixedStep()) << "the frame's own times are back after the loop";
    }
}

TEST_F(PlayerLoopTest, EmptyPositionsAreSkippedEvenWhenEmptiedDuringTheFrame)
{
    PlayerLoopStepTable& table = GetPlayerLoopStepTable();
    // This position is empty before the frame starts, the other one becomes empty during it.
    table.steps[kStepPreloadUpdate] = nullptr;
    table.steps[kStepInputProcess] = &EmptyLaterPositionStep; // empties kStepUpdateScripts
    g_LoopNow += 0.01;
    PlayerLoop();
    const std::vector<int> expected = ExpectedTrace(
        0, [](int p) { return p == kStepDirectorNotPlaying || p == kStepPreloadUpdate || p == kStepUpdateScripts; });
    std::vector<int> seen = g_StepTrace;
    // Puts the position back in place of the marker, so the trace can be compared with the normal
    // order.
    std::replace(seen.begin(), seen.end(), -2, static_cast<int>(kStepInputProcess));
    EXPECT_EQ(seen, expected);
}

TEST_F(PlayerLoopTest, ANestedCallLogsTheRecursionOnceAndRunsNothing)
{
    g_NestedCalls = 0;
    GetPlayerLoopStepTable().steps[kStepUpdateScripts] = &NestedPlayerLoopStep;
    ConsoleCapture console;
    g_LoopNow += 0.01;
    PlayerLoop();
    // A nested loop that really ran would reach this step again and raise the count above 1.
    EXPECT_EQ(g_NestedCalls, 1);
    EXPECT_EQ(console.Count(kPlayerLoopRecursionMessage), 1u);
    std::vector<int> seen = g_StepTrace;
    std::replace(seen.begin(), seen.end(), -1, static_cast<int>(kStepUpdateScripts));
    EXPECT_EQ(seen, ExpectedTrace(0, SkipNotPlayingStep)) << "the outer frame goes on; the nested one ran nothing";

    // The guard is released at the end: the next frame runs normally.
    g_StepTrace.clear();
    console.Clear();
    GetPlayerLoopStepTable().steps[kStepUpdateScripts] = &RecordStep<kStepUpdateScripts>;
    // Only 0.015 s have passed in total, still less than one fixed step, so no pass is expected.
    g_LoopNow += 0.005;
    PlayerLoop();
    EXPECT_EQ(g_StepTrace, ExpectedTrace(0, SkipNotPlayingStep));
    EXPECT_FALSE(console.Contains("recursively"));
}

TEST_F(PlayerLoopTest, BatchModeSkipsTheRenderingAndScreenSteps)
{
    g_LoopNow += 0.01;
    // The argument alone switches both flags checked below; the test never sets them itself.
    EXPECT_TRUE(RunPlayerLoopFrame(true));
    EXPECT_TRUE(IsBatchMode());
    EXPECT_FALSE(IsRenderingFrame());
    // The not-playing step is listed as well, because the game is playing in this frame and it
    // stays out for that reason.
    const int skipped[] = {
        kStepScreenFrameUpdate,      kStepGraphicsFrameCheck, kStepRenderListUpdate, kStepCustomRenderTextureUpdate,
        kStepSkinningPrepare,        kStepAudioLateFrame,     kStepDirectorPhase6,   kStepRenderFrame,
        kStepDelayedCallsEndOfFrame, kStepScreenCapture,      kStepPresentFrame,     kStepDirectorNotPlaying};
    EXPECT_EQ(g_StepTrace,
              ExpectedTrace(0, [&](int p)
                            { return std::find(std::begin(skipped), std::end(skipped), p) != std::end(skipped); }));

    // Rendering without batch mode runs them all again.
    g_StepTrace.clear();
    // Brings the total to 0.015 s, so the fixed block is still not due.
    g_LoopNow += 0.005;
    EXPECT_TRUE(RunPlayerLoopFrame(false));
    EXPECT_TRUE(IsRenderingFrame());
    EXPECT_EQ(g_StepTrace, ExpectedTrace(0, SkipNotPlayingStep));
}

TEST_F(PlayerLoopTest, PlayingIsSampledOnceAtTheStartOfTheFrame)
{
    PlayerLoopStepTable& table = GetPlayerLoopStepTable();
    // Neither replacement writes to the trace, which is why both positions are among the skipped
    // ones further down.
    table.steps[kStepUpdateScripts] = &StopPlayStep;
    table.steps[kStepLateUpdateScripts] = &SamplePlayingStep;
    // Starts as false, so a true value can only come from SamplePlayingStep.
    g_PlayingSeen = false;
    g_LoopNow += 0.03; // one fixed pass
    PlayerLoop();
    EXPECT_TRUE(g_PlayingSeen) << "a step stopping play does not change this frame";
    // Animation update belongs to the playing-only steps, so finding it shows that the frame kept
    // its sampled state.
    EXPECT_TRUE(std::find(g_StepTrace.begin(), g_StepTrace.end(), kStepAnimationUpdate) != g_StepTrace.end());

    // Not playing: the playing-only steps stay out, the not-playing step runs, fixed passes still
    // happen (the non-playing fixed steps run).
    g_StepTrace.clear();
    // The total goes from 0.03 to 0.045 s and passes 0.04, the second multiple of the fixed step.
    g_LoopNow += 0.015; // one more pass
    PlayerLoop();
    // Nothing resets the flag between the frames, so it is false only because SamplePlayingStep
    // ran again and read the new state.
    EXPECT_FALSE(g_PlayingSeen);
    const int playingOnly[] = {kStepInputProcess, kStepPhysicsRestoreInterpolatedPoses, kStepAudioFixedUpdate,
                               kStepFixedUpdateScripts, kStepDirectorPhase0, kStepAnimationFixedUpdate,
                               kStepPhysicsFixedUpdate, kStepPhysics2DFixedUpdate, kStepDirectorPhase1,
                               kStepDelayedCallsFixed, kStepPhysicsInterpolation, kStepPhysics2DUpdate,
                               kStepSendMouseEvents, kStepDirectorPhase2, kStepDirectorPhase3, kStepAnimationUpdate,
                               kStepDirectorPhase4, kStepNetworkUpdate, kStepMasterServerUpdate,
                               // not recording steps in this test
                               kStepUpdateScripts, kStepLateUpdateScripts};
    EXPECT_EQ(g_StepTrace, ExpectedTrace(1,
                                         [&](int p) {
                                             return std::find(std::begin(playingOnly), std::end(playingOnly), p) !=
                                                    std::end(playingOnly);
                                         }));
}

TEST_F(PlayerLoopTest, AnExceptionFromAStepEndsTheFrameAndIsLoggedAtTheFrameEntry)
{
    GetPlayerLoopStepTable().steps[kStepUpdateScripts] = &ThrowingStep;
    ConsoleCapture console;
    g_LoopNow += 0.01;
    // The frame entry catches the exception, logs it and reports it through its result.
    EXPECT_FALSE(RunPlayerLoopFrame(false));
    EXPECT_TRUE(console.Contains("step failed"));
    ASSERT_FALSE(g_StepTrace.empty());
    EXPECT_EQ(g_StepTrace.back(), -3) << "no step after the throwing one ran";

    // PlayerLoop itself lets it through, and the next frame starts fresh either way.
    EXPECT_THROW(PlayerLoop(), std::runtime_error);
    GetPlayerLoopStepTable().steps[kStepUpdateScripts] = &RecordStep<kStepUpdateScripts>;
    g_StepTrace.clear();
    console.Clear();
    // The clock has not moved since the failed frame, so again no fixed pass is due.
    EXPECT_TRUE(RunPlayerLoopFrame(false));
    EXPECT_EQ(g_StepTrace, ExpectedTrace(0, SkipNotPlayingStep));
    // The recursion guard must also be released when an exception leaves the loop; otherwise this
    // frame would count as nested and run nothing.
    EXPECT_FALSE(console.Contains("recursively"));
}

TEST_F(PlayerLoopTest, WithoutATimeManagerNoFixedPassRuns)
{
    // Only the slot is emptied. g_LoopTime still points to the manager, so TearDown can destroy it
    // and restore the slot.
    SetManagerByIndex(kTimeManager, nullptr);
    PlayerLoop();
    EXPECT_EQ(g_StepTrace, ExpectedTrace(0, SkipNotPlayingStep));
}

namespace
{
std::vector<int> g_HookTrace;
void HookA()
{
    g_HookTrace.push_back(1);
}
void HookB()
{
    g_HookTrace.push_back(2);
}
void DisplayHook(int display)
{
    g_HookTrace.push_back(100 + display);
}
void GUIHook(int display, bool srgb)
{
    // Packs both arguments into one number: display 1 gives 203 with srgb and 202 without.
    g_HookTrace.push_back(200 + display * 2 + (srgb ? 1 : 0));
}
} // namespace

TEST(PlayerLoopHooks, HookStepsRunTheirPairInOrderAndSkipEmptyHooks)
{
    // Without the fixture the test saves the table itself; the copy includes the hooks and goes
    // back at the end.
    const PlayerLoopStepTable saved = GetPlayerLoopStepTable();
    g_HookTrace.clear();
    PlayerLoopHooks& hooks = GetPlayerLoopStepTable().hooks;
    hooks = {};
    // With all hooks empty these calls must do nothing, rather than call a null pointer.
    PlayerLoopWillRenderHookStep();
    PlayerLoopBeforeRenderHookStep();
    RunCanvasDisplayHook(0);
    RunGUIDisplayHook(0, true);
    EXPECT_TRUE(g_HookTrace.empty());

    // HookB sits in the first slot on purpose: the trace 2, 1 then follows the slots.
    hooks.canvasWillRender[0] = &HookB;
    hooks.canvasWillRender[1] = &HookA;
    // The first slot of this pair stays empty, which must not keep the second from running.
    hooks.canvasBeforeRender[1] = &HookB;
    hooks.canvasDisplay = &DisplayHook;
    hooks.guiDisplay = &GUIHook;
    PlayerLoopWillRenderHookStep();
    PlayerLoopBeforeRenderHookStep();
    RunCanvasDisplayHook(3);
    RunGUIDisplayHook(1, true);
    // The first 2 and 1 come from the will-render pair, the next 2 from the before-render pair,
    // 103 from display 3, and 203 from display 1 with srgb.
    EXPECT_EQ(g_HookTrace, (std::vector<int>{2, 1, 2, 103, 203}));
    GetPlayerLoopStepTable() = saved;
    g_HookTrace.clear();
}

TEST(PlayerState, DefaultsAndPlainAccessors)
{
    // These are process-wide values, so the checks hold only if earlier tests put back what they
    // changed.
    EXPECT_EQ(GetTargetFrameRate(), -1);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    EXPECT_TRUE(IsFramePresentRequested());
    EXPECT_TRUE(IsFrameAwaitingPresent());

    // Each setter only stores; the values come back as they were.
    SetTargetFrameRateValue(30);
    EXPECT_EQ(GetTargetFrameRate(), 30);
    SetTargetFrameRateValue(-1); // NOLINT(scoped-global): the setters' own round trip
    for (int32_t state : {kPlayerPausedByEngine, kPlayerPausedByApplication, kPlayerRunning})
    {
        SetPlayerPauseState(state);
        EXPECT_EQ(GetPlayerPause(), state);
    }
    SetFramePresentRequested(false);
    SetFrameAwaitingPresent(false);
    EXPECT_FALSE(IsFramePresentRequested());
    EXPECT_FALSE(IsFrameAwaitingPresent());
    SetFramePresentRequested(true); // NOLINT(scoped-global): the setters' own round trip
    SetFrameAwaitingPresent(true);  // NOLINT(scoped-global)
}

// The second check follows after the variable is removed: reading it again would turn the flag
// off, so a flag still set shows that the first answer was kept.
TEST(PlayerStateDeathTest, TheDebuggerRequestIsReadOnce)
{
    // Once read, the flag never changes: in a child, so the parent's first read stays untouched.
    EXPECT_EXIT(
        {
            setenv("TARVO_GIVE_CHANCE_TO_ATTACH_DEBUGGER", "1", 1);
            CheckDebuggerAttachRequest();
            CHILD_CHECK(WasDebuggerAttachRequested());
            unsetenv("TARVO_GIVE_CHANCE_TO_ATTACH_DEBUGGER");
            CheckDebuggerAttachRequest();
            CHILD_CHECK(WasDebuggerAttachRequested());
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(PlayerLoopTest, TheFirstFrameAfterAResetRunsOnePassWithoutAdvancingTheFixedClock)
{
    // Returns the manager to the first-frame state that SetUp had already run past.
    g_LoopTime->ResetTime(true);
    PlayerLoop();
    // The pass runs although the fake clock stands still, so it comes from the reset and not from
    // elapsed time.
    EXPECT_EQ(std::count(g_StepTrace.begin(), g_StepTrace.end(), static_cast<int>(kStepFixedUpdateScripts)), 1);
    EXPECT_EQ(g_LoopTime->GetFixedTime(), 0.0);
}
