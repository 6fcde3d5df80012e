#pragma once
// Calls that any thread posts for the main thread, run by the player loop's callback step in the
// order they were queued. The facility lives as long as the job system.

typedef void (*MainThreadCallback)(void* data);

void CreateMainThreadCallbacks();
// Drops callbacks queued but not run.
void DestroyMainThreadCallbacks();
// False (and logged) when there is no job system to hold the call.
bool QueueMainThreadCallback(MainThreadCallback function, void* data);
// Main thread only. Callbacks queued while this runs run in the same call.
void ExecuteMainThreadCallbacks();
