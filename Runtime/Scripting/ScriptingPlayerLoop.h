#pragma once
// The player-loop steps the scripting bridge owns, and the preload thread's link to the managed
// runtime. The engine's step installer calls InstallScriptingPlayerLoopSteps once at start-up.

// Fills the FixedUpdate, mouse-events, Update and LateUpdate script positions of the step table and installs the
// preload thread's attach and detach hooks.
void InstallScriptingPlayerLoopSteps();

void FixedUpdateScriptsStep();
void UpdateScriptsStep();
// SendMouseEvents.DoSendMouseEvents(1) by name, unless the build settings say no script uses
// mouse events (playing frames only: the loop's condition).
void SendMouseEventsStep();
// LateUpdate of every script, then the finalizers of collected managed objects: they run here, on
// the main thread, once per frame, so a coroutine record is never released from another thread.
void LateUpdateScriptsStep();
