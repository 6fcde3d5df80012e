#pragma once
// Counting semaphore of the platform (starts at 0). Signal and wait may come from any thread; reset
// and destroy must not overlap with them.
#include <semaphore.h>

struct PlatformSemaphore
{
    sem_t semaphore;
    bool created = false;
};

void CreateDispatchSemaphore(PlatformSemaphore* holder);
void DestroyDispatchSemaphore(PlatformSemaphore* holder);
void WaitDispatchSemaphore(PlatformSemaphore* holder);
// Waits at most `seconds`; true when a signal was taken.
bool TimedWaitDispatchSemaphore(PlatformSemaphore* holder, double seconds);
// Takes a signal if one is pending, without waiting.
bool TryWaitDispatchSemaphore(PlatformSemaphore* holder);
void SignalDispatchSemaphore(PlatformSemaphore* holder);
// Drops pending signals: the count is 0 again.
void ResetDispatchSemaphore(PlatformSemaphore* holder);
