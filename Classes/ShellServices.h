#pragma once
// The seam between the player lifecycle and the shell services (screen manager, touch and sensor
// input, on-screen keyboard, preferences). Each service installs its functions; a null entry is
// skipped, so the lifecycle runs before and without them. Main thread only.

struct ShellServiceHooks
{
    // Screen manager: queue OnApplicationPause(paused) for the next frame's screen step, and
    // whether one is already waiting. Without them the entry API queues the message itself and
    // its deferred-events step sends it.
    void (*queuePauseMessage)(bool paused);
    bool (*isPauseMessagePending)(bool paused);
    // The screen manager's per-frame step (position kStepDeferredPlatformEvents).
    void (*screenEventsStep)();
    // Created during the engine start-up without graphics, destroyed at clean-up.
    void (*createScreenManager)();
    void (*destroyScreenManager)();
    // The player settings' auto-rotation mask (bit 1 portrait, 2 upside down, 4 landscape left,
    // 8 landscape right) and the orientation requested at start (1-4, 5 auto-rotation).
    void (*setAutorotationMask)(int mask);
    void (*requestOrientation)(int orientation);
    // TarvoRepaint: the screen manager's queued keyboard update.
    void (*runQueuedKeyboardUpdate)();
    // Preferences: written on pause and at shut-down.
    void (*syncPreferences)();
    // Input: reset once the first frame passes and at graphics start, shut down at clean-up, the
    // per-frame touch frame and gyroscope sample (TarvoUpdateInput), motion sensors at graphics start.
    void (*resetInputState)();
    void (*shutdownInputState)();
    void (*processTouchFrame)();
    void (*sampleGyroscope)();
    void (*startMotionUpdates)();
    // Host control lines the lifecycle does not handle ("touch …", "text …", "done", "cancel",
    // sensor samples); false when the command is unknown.
    bool (*handleControlCommand)(const char* command, const char* arguments);
    // The same commands read without being run (a replay file is checked whole before the start):
    // true when the arguments fit; `known` false when the command is not one of them.
    bool (*checkControlCommand)(const char* command, const char* arguments, bool* known);
};

// The installed set (all null until set). Install replaces the whole set.
const ShellServiceHooks& GetShellServiceHooks();
void SetShellServiceHooks(const ShellServiceHooks& hooks);

// OnApplicationPause(paused) to every object, at once.
void SendApplicationPauseMessage(bool paused);
// The pause message for the next frame: through the screen manager when installed, else queued here.
bool IsShellPauseMessagePending(bool paused);
void QueueShellPauseMessage(bool paused);
// The step at kStepDeferredPlatformEvents: the screen manager's step when installed, else the
// pause message queued here.
void DeferredPlatformEventsStep();
