#include "Runtime/Core/Threads/PlatformSemaphore.h"

#include <cerrno>

void CreateDispatchSemaphore(PlatformSemaphore* holder)
{
    holder->created = sem_init(&holder->semaphore, 0, 0) == 0;
}

void DestroyDispatchSemaphore(PlatformSemaphore* holder)
{
    if (!holder->created)
        return;
    sem_destroy(&holder->semaphore);
    holder->created = false;
}

void WaitDispatchSemaphore(PlatformSemaphore* holder)
{
    // A signal handler may interrupt the wait; that is no wake-up.
    while (sem_wait(&holder->semaphore) != 0 && errno == EINTR)
    {
    }
}

void SignalDispatchSemaphore(PlatformSemaphore* holder)
{
    sem_post(&holder->semaphore);
}

void ResetDispatchSemaphore(PlatformSemaphore* holder)
{
    DestroyDispatchSemaphore(holder);
    CreateDispatchSemaphore(holder);
}
