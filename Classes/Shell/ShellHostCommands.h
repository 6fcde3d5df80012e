#pragma once
// The shell services as the host and the player lifecycle reach them: control commands of the
// host's control channel and replay file, and plain functions in the shapes the lifecycle's service
// seam takes. Main thread.

// Runs one control command of the shell services; false when the command is not one of them.
//   touch ID PHASE X Y [SECONDS]   PHASE 0-4 or began|moved|stationary|ended|cancelled; X, Y in
//                                  view points from the top left; SECONDS defaults to the time
//                                  since start-up
//   text TEXT                      typed into the on-screen keyboard ("\n" is Return, "\\" a
//                                  backslash)
//   done | cancel                  ends the keyboard
//   accel X Y Z [SECONDS]          one accelerometer sample (g)
//   message OBJECT METHOD [ARG]    a plug-in message to the named object's scripts at the next
//                                  delivery; ARG (the rest of the line) is an integer or a float
//                                  when it reads as one, else text
// Malformed arguments of a known command are refused with a warning (and answer true).
bool HandleShellControlCommand(const char* command, const char* arguments);
// Reads the command as HandleShellControlCommand would, without running it: true when its
// arguments fit; `known` false for a command it does not handle.
bool CheckShellControlCommand(const char* command, const char* arguments, bool* known);

// Queues OnApplicationPause(paused) for the next screen-events step; whether one is waiting.
void QueueApplicationPauseMessage(bool paused);
bool IsApplicationPauseMessagePending(bool paused);
void RunShellScreenEventsStep();
// The allowed-orientation mask (bit 1 portrait, 2 upside down, 4 and 8 landscape) and an
// orientation request (1-4, 5 auto-rotation).
void SetShellAutorotationMask(int mask);
void RequestShellOrientation(int orientation);
void RunShellQueuedKeyboardUpdate();
void SyncShellPreferences();
void ProcessShellTouchFrame();
