#pragma once
// The frame driver: one global table of step positions in a fixed order, walked once per frame by
// PlayerLoop on the main thread, and the small player state record the steps and the shell read.
// The loop does no work of its own. Start-up and the modules write their steps into their
// positions (and null back at shut-down); an empty position is skipped.
#include <cstdint>

using PlayerLoopStep = void (*)();

// Positions in call order. Pre-fixed steps run once, the fixed block once per fixed pass the time
// manager grants, the post-fixed steps once. Steps that appear twice in a frame have a position each.
enum PlayerLoopStepPosition : int
{
    // Pre-fixed phase.
    kStepTimeUpdate,
    kStepQualitySettingsToDevice, // also processes the asynchronous texture uploads
    kStepAnalyticsTick,
    kStepMainThreadCallbacks,
    kStepScreenFrameUpdate,    // not in batch mode
    kStepGraphicsFrameCheck,   // not in batch mode
    kStepGraphicsDeviceUpdate, // frame-start variant
    kStepWebRequestsUpdate,
    kStepPreloadUpdate,
    kStepRenderListUpdate, // rendering
    kStepRenderTextureCleanup,
    kStepCanvasUpdate,
    kStepInputProcess, // playing
    kStepDelayedCallsFrameStart,
    kStepDeferredPlatformEvents,
    kStepDirectorBeginFrame,
    kStepPhysicsRestoreInterpolatedPoses, // playing; the step also checks that a fixed pass is due
                                          // Fixed block.
    kStepDirectorBeginFixed,
    kStepAudioFixedUpdate,     // playing
    kStepFixedUpdateScripts,   // playing
    kStepDirectorPhase0,       // playing
    kStepAnimationFixedUpdate, // playing
    kStepPhysicsFixedUpdate,   // playing
    kStepPhysics2DFixedUpdate, // playing
    kStepDirectorPhase1,       // playing
    kStepDelayedCallsFixed,    // playing
                               // Post-fixed phase.
    kStepPhysicsInterpolation, // playing
    kStepPhysics2DUpdate,      // playing
    kStepInputFlagSample,
    kStepGUIInputEvents,
    kStepSendMouseEvents, // playing; the step also checks the build setting
    kStepTreeWindUpdate,
    kStepUpdateScripts,
    kStepDirectorPhase2, // playing
    kStepDelayedCallsAfterUpdate,
    kStepDirectorPhase3,     // playing
    kStepAnimationUpdate,    // playing
    kStepDirectorPhase4,     // playing
    kStepNetworkUpdate,      // playing
    kStepMasterServerUpdate, // playing
    kStepGraphicsDeviceMidFrame,
    kStepParticleSystemBeginUpdate,
    kStepLateUpdateScripts,
    kStepDirectorPhase5, // phase 5 when playing, then the after-LateUpdate pass: the step decides
    kStepDelayedCallsAfterLateUpdate,
    kStepDirectorNotPlaying, // not playing
    kStepCanvasUpdateSecond,
    kStepCanvasWillRenderHooks, // PlayerLoopWillRenderHookStep
    kStepAudioUpdate,
    kStepLegacyParticleEmitters,
    kStepParticleSystemEndUpdate,
    kStepProceduralMaterialUpdate,
    kStepCustomRenderTextureUpdate, // rendering; the step checks the device state
    kStepRenderManagerUpdate,
    kStepGlobalIlluminationUpdate,
    kStepSkinningPrepare, // rendering; the step checks the device state
    kStepPluginSendMessage,
    kStepSortingGroupUpdate,
    kStepAudioLateFrame,          // rendering; the step checks the device state
    kStepDirectorPhase6,          // rendering; the step checks the device state
    kStepCanvasBeforeRenderHooks, // PlayerLoopBeforeRenderHookStep
    kStepRenderFrame,             // rendering; in batch mode the step updates the cameras without drawing
    kStepDelayedCallsEndOfFrame,  // rendering
    kStepScreenCapture,           // rendering; the step checks the renderer
    kStepPresentFrame,            // rendering and not in batch mode
    kStepRenderManagerEndFrame,
    kStepScreenFrameEnd,
    kStepInputFrameEnd,
    kStepGUIEventsEndFrame,
    kStepMaterialPendingUpdates,
    kStepInputFlagReset,
    kStepMemoryFrameMaintenance,
    kStepGameCenterCallbacks,
    kStepGraphicsDeviceUpdateEnd, // frame-end variant
    kPlayerLoopStepCount,

    kFirstFixedStep = kStepDirectorBeginFixed,
    kFirstPostFixedStep = kStepPhysicsInterpolation,
};

// Hooks are not steps: PlayerLoop never calls them; steps and the renderer do.
struct PlayerLoopHooks
{
    PlayerLoopStep canvasWillRender[2];                           // UI canvas, run by PlayerLoopWillRenderHookStep
    PlayerLoopStep canvasBeforeRender[2];                         // UI canvas, run by PlayerLoopBeforeRenderHookStep
    void (*canvasDisplay)(int displayIndex);                      // UI canvas, per display (renderer, screen capture)
    void (*guiDisplay)(int displayIndex, bool previousSRGBWrite); // immediate-mode GUI, per display
    PlayerLoopStep afterRenderTextureCleanup;                     // text module
};

struct PlayerLoopStepTable
{
    PlayerLoopStep steps[kPlayerLoopStepCount];
    PlayerLoopHooks hooks;
};

// The one table (zero-initialised). Main thread only; write between frames or from a step.
PlayerLoopStepTable& GetPlayerLoopStepTable();

// Runs one frame. Main thread only. A nested call logs the recursion error and runs nothing. An
// exception leaving a step ends the frame there and continues to the caller.
void PlayerLoop();

// The per-frame entry of the shell: sets batch mode and the rendering flag (its negation), then
// runs PlayerLoop. An exception that escapes a step is caught and logged here (the next call starts
// a fresh frame); answers false for such a frame.
bool RunPlayerLoopFrame(bool batchMode);

// The two hook steps (positions kStepCanvasWillRenderHooks and kStepCanvasBeforeRenderHooks) and the
// runners other code uses to draw the UI layers into its own targets. Empty hooks are skipped.
void PlayerLoopWillRenderHookStep();
void PlayerLoopBeforeRenderHookStep();
void RunCanvasDisplayHook(int displayIndex);
void RunGUIDisplayHook(int displayIndex, bool previousSRGBWrite);

// Player state record (main thread only, plain loads and stores).
enum PlayerPauseState : int32_t
{
    kPlayerRunning = 0,
    kPlayerPausedByEngine = 1,
    kPlayerPausedByApplication = 2,
};

bool IsGamePlayingThisFrame();
bool IsFramePresentRequested();
void SetFramePresentRequested(bool requested);
bool IsFrameAwaitingPresent();
void SetFrameAwaitingPresent(bool awaiting);
bool IsRenderingFrame();
void SetIsRenderingFrame(bool rendering);
bool IsBatchMode();
void SetBatchMode(bool batchMode);
// -1: no rate requested. The setter only stores (the shell re-times its frame timer).
int32_t GetTargetFrameRate();
void SetTargetFrameRateValue(int32_t framesPerSecond);
// The setter only stores; the pause switch with its notifications belongs to the player lifecycle.
int32_t GetPlayerPause();
void SetPlayerPauseState(int32_t state);
// Reads TARVO_GIVE_CHANCE_TO_ATTACH_DEBUGGER on the first call only.
void CheckDebuggerAttachRequest();
bool WasDebuggerAttachRequested();

// The recursion error PlayerLoop logs, word for word.
extern const char* const kPlayerLoopRecursionMessage;
