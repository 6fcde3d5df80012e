/*
 * Runs a frame by walking a table of function pointers in three stretches: indices 0 to 16 once,
 * 17 to 25 once per granted fixed pass, and 26 to 73 once. A parallel table built at compile time
 * gives the state bits each position needs, and a step runs only when the current state has them
 * all. RunPlayerLoopFrame sets the batch and rendering flags before PlayerLoop samples the playing
 * state. The remaining globals are plain state that the accessors expose to steps and the shell.
 */
#include "Runtime/PlayerLoop/PlayerLoop.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TimeManager.h"

#include <cstdlib>
#include <exception>

// Adding or removing a position stops the build here; swapping two positions does not.
static_assert(kPlayerLoopStepCount == 74, "the step order is a contract: 74 positions");
// The enum counts from zero and the message from one, so indices 17 to 25 are positions 18 to 26.
static_assert(kFirstFixedStep == 17 && kFirstPostFixedStep == 26, "fixed block is positions 18 to 26");

const char* const kPlayerLoopRecursionMessage =
    "An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. Please "
    "contact Customer Support with a sample project so that we can reproduce the problem and troubleshoot it.";

namespace
{
PlayerLoopStepTable g_PlayerLoopSteps = {};

bool g_GamePlayingThisFrame = false;
bool g_InPlayerLoop = false;
// This flag and g_FrameAwaitingPresent take no part in the step conditions; the loop neither reads
// nor resets them.
bool g_PresentRequested = true;
bool g_FrameAwaitingPresent = true;
bool g_RenderingThisFrame = true;
bool g_BatchMode = false;
int32_t g_TargetFrameRate = -1;
int32_t g_PlayerPause = kPlayerRunning;
bool g_DebuggerCheckDone = false;
bool g_DebuggerAttachRequested = false;

// The simple run conditions are tested here, once, instead of in every step; conditions that need
// other systems (device state, renderer, build settings, a due fixed pass) stay in their steps.
enum PlayerLoopStepCondition : uint8_t
{
    kRunAlways = 0,
    kRunWhenPlaying = 1,
    // Needs its own bit because the mask test can only ask for bits that are set, not for bits
    // that are absent.
    kRunWhenNotPlaying = 2,
    kRunWhenRendering = 4,
    kRunWhenNotBatch = 8,
};

constexpr uint8_t StepConditionOf(int position)
{
    switch (position)
    {
    case kStepScreenFrameUpdate:
    case kStepGraphicsFrameCheck:
        return kRunWhenNotBatch;
    case kStepRenderListUpdate:
    case kStepCustomRenderTextureUpdate:
    case kStepSkinningPrepare:
    case kStepAudioLateFrame:
    case kStepDirectorPhase6:
    case kStepRenderFrame:
    case kStepDelayedCallsEndOfFrame:
    case kStepScreenCapture:
        return kRunWhenRendering;
    case kStepPresentFrame:
        return kRunWhenRendering | kRunWhenNotBatch;
    case kStepInputProcess:
    case kStepPhysicsRestoreInterpolatedPoses:
    case kStepAudioFixedUpdate:
    case kStepFixedUpdateScripts:
    case kStepDirectorPhase0:
    case kStepAnimationFixedUpdate:
    case kStepPhysicsFixedUpdate:
    case kStepPhysics2DFixedUpdate:
    case kStepDirectorPhase1:
    case kStepDelayedCallsFixed:
    case kStepPhysicsInterpolation:
    case kStepPhysics2DUpdate:
    case kStepSendMouseEvents:
    case kStepDirectorPhase2:
    case kStepDirectorPhase3:
    case kStepAnimationUpdate:
    case kStepDirectorPhase4:
    case kStepNetworkUpdate:
    case kStepMasterServerUpdate:
        return kRunWhenPlaying;
    case kStepDirectorNotPlaying:
        return kRunWhenNotPlaying;
    // A position without a case runs unconditionally, so a new step that depends on the frame's
    // state has to be listed above.
    default:
        return kRunAlways;
    }
}

struct PlayerLoopConditionTable
{
    uint8_t at[kPlayerLoopStepCount];
    // The constexpr object below forces this loop to run at compile time, so a frame only reads
    // the finished bytes.
    constexpr PlayerLoopConditionTable() : at()
    {
        for (int i = 0; i < kPlayerLoopStepCount; ++i)
            at[i] = StepConditionOf(i);
    }
};
constexpr PlayerLoopConditionTable kPlayerLoopConditions;

// The frame's state as a mask of the conditions it satisfies.
uint8_t CurrentFrameConditions()
{
    uint8_t satisfied = kRunAlways;
    satisfied |= g_GamePlayingThisFrame ? kRunWhenPlaying : kRunWhenNotPlaying;
    if (g_RenderingThisFrame)
        satisfied |= kRunWhenRendering;
    if (!g_BatchMode)
        satisfied |= kRunWhenNotBatch;
    return satisfied;
}

// Each position is read just before its call: a step may empty a later one.
void RunPlayerLoopSteps(int first, int end, uint8_t satisfied)
{
    for (int i = first; i < end; ++i)
    {
        const uint8_t needed = kPlayerLoopConditions.at[i];
        // All needed bits must be present. kStepPresentFrame needs 4 + 8 = 12: a playing,
        // rendering frame outside batch mode has 1 + 4 + 8 = 13 and runs it, while a playing batch
        // frame without rendering has 1 and skips it.
        if ((needed & satisfied) != needed)
            continue;
        PlayerLoopStep step = g_PlayerLoopSteps.steps[i];
        if (step != nullptr)
            step();
    }
}

// Clears the re-entry guard also when an exception leaves a step.
struct PlayerLoopGuard
{
    PlayerLoopGuard() { g_InPlayerLoop = true; }
    // Without this, an exception caught by RunPlayerLoopFrame would leave the flag set and each
    // later frame would be refused as recursive.
    ~PlayerLoopGuard() { g_InPlayerLoop = false; }
    PlayerLoopGuard(const PlayerLoopGuard&) = delete;
    PlayerLoopGuard& operator=(const PlayerLoopGuard&) = delete;
};
} // namespace

PlayerLoopStepTable& GetPlayerLoopStepTable()
{
    return g_PlayerLoopSteps;
}

void PlayerLoop()
{
    if (g_InPlayerLoop)
    {
        LogMessage(kPlayerLoopRecursionMessage, 0, "", __LINE__, kLogModeError, 0);
        return;
    }
    // Constructed only after the recursion check, so a refused nested call cannot clear the flag
    // of the outer frame.
    PlayerLoopGuard guard;
    // Sampled once, so a step that starts or stops play does not change which steps run until the
    // next frame.
    g_GamePlayingThisFrame = IsGamePlaying();

    RunPlayerLoopSteps(0, kFirstFixedStep, CurrentFrameConditions());
    // The time manager decides how many fixed passes this frame gets (possibly none). Without one
    // there is no fixed clock, so no pass.
    for (;;)
    {
        TimeManager* time = GetTimeManagerPtr();
        // Asked before each pass, so a first answer of false gives no pass at all. The loop has no
        // limit of its own and ends only when the time manager refuses or is gone.
        if (time == nullptr || !time->AdvanceFixedStep())
            break;
        // In a pass granted while not playing, only kStepDirectorBeginFixed can run, as the rest
        // of the block requires playing.
        RunPlayerLoopSteps(kFirstFixedStep, kFirstPostFixedStep, CurrentFrameConditions());
    }
    RunPlayerLoopSteps(kFirstPostFixedStep, kPlayerLoopStepCount, CurrentFrameConditions());
}

bool RunPlayerLoopFrame(bool batchMode)
{
    SetBatchMode(batchMode);
    SetIsRenderingFrame(!batchMode);
    // An exception escaping here would end the process; the frame is lost, the player goes on.
    try
    {
        PlayerLoop();
        return true;
    }
    catch (const std::exception& e)
    {
        ErrorFormat("An exception escaped a player loop step and ended the frame: %s", e.what());
    }
    catch (...)
    {
        ErrorString("An exception escaped a player loop step and ended the frame.");
    }
    // The steps after the throwing one are skipped for this frame, including the frame-end ones. A
    // call refused as recursive still answers true, because PlayerLoop then returns normally.
    return false;
}

// Runs the hooks in array order; an empty first slot does not stop the second.
void PlayerLoopWillRenderHookStep()
{
    for (PlayerLoopStep hook : g_PlayerLoopSteps.hooks.canvasWillRender)
        if (hook != nullptr)
            hook();
}

void PlayerLoopBeforeRenderHookStep()
{
    for (PlayerLoopStep hook : g_PlayerLoopSteps.hooks.canvasBeforeRender)
        if (hook != nullptr)
            hook();
}

void RunCanvasDisplayHook(int displayIndex)
{
    if (g_PlayerLoopSteps.hooks.canvasDisplay != nullptr)
        g_PlayerLoopSteps.hooks.canvasDisplay(displayIndex);
}

void RunGUIDisplayHook(int displayIndex, bool previousSRGBWrite)
{
    if (g_PlayerLoopSteps.hooks.guiDisplay != nullptr)
        g_PlayerLoopSteps.hooks.guiDisplay(displayIndex, previousSRGBWrite);
}

bool IsGamePlayingThisFrame()
{
    return g_GamePlayingThisFrame;
}

bool IsFramePresentRequested()
{
    return g_PresentRequested;
}

void SetFramePresentRequested(bool requested)
{
    g_PresentRequested = requested;
}

bool IsFrameAwaitingPresent()
{
    return g_FrameAwaitingPresent;
}

void SetFrameAwaitingPresent(bool awaiting)
{
    g_FrameAwaitingPresent = awaiting;
}

bool IsRenderingFrame()
{
    return g_RenderingThisFrame;
}

// A change made inside a step takes effect at the next stretch, since each stretch gets its mask
// by value. Clearing the flag in kStepUpdateScripts therefore still lets kStepRenderFrame run in
// that frame.
void SetIsRenderingFrame(bool rendering)
{
    g_RenderingThisFrame = rendering;
}

bool IsBatchMode()
{
    return g_BatchMode;
}

// Under RunPlayerLoopFrame a value set here lasts until the next frame, which overwrites it with
// its argument.
void SetBatchMode(bool batchMode)
{
    g_BatchMode = batchMode;
}

int32_t GetTargetFrameRate()
{
    return g_TargetFrameRate;
}

void SetTargetFrameRateValue(int32_t framesPerSecond)
{
    g_TargetFrameRate = framesPerSecond;
}

int32_t GetPlayerPause()
{
    return g_PlayerPause;
}

// The loop does not read this state, so storing a pause does not by itself stop any step.
void SetPlayerPauseState(int32_t state)
{
    g_PlayerPause = state;
}

void CheckDebuggerAttachRequest()
{
    if (g_DebuggerCheckDone)
        return;
    g_DebuggerCheckDone = true;
    // Only the variable's presence counts, so a value of 0 also requests the attach. Before this
    // check has run, WasDebuggerAttachRequested answers false.
    g_DebuggerAttachRequested = getenv("TARVO_GIVE_CHANCE_TO_ATTACH_DEBUGGER") != nullptr;
}

bool WasDebuggerAttachRequested()
{
    return g_DebuggerAttachRequested;
}
