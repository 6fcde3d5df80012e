/*
 * Wraps a POSIX semaphore private to the process and restarts waits that a signal handler cuts
 * short, so one successful wait uses up exactly one post.
 */
#include "Runtime/Core/Threads/PlatformSemaphore.h"

#include <cerrno>
#include <ctime>

void CreateDispatchSemaphore(PlatformSemaphore* holder)
{
    holder->created = sem_init(&holder->semaphore, 0, 0) == 0;
}

void DestroyDispatchSemaphore(PlatformSemaphore* holder)
{
    if (!holder->created)
        return;
    sem_destroy(&holder->semaphore);
    // Clearing the flag turns a second destroy into a no-op.
    holder->created = false;
}

void WaitDispatchSemaphore(PlatformSemaphore* holder)
{
    // A signal handler may interrupt the wait; that is no wake-up.
    while (sem_wait(&holder->semaphore) != 0 && errno == EINTR)
    {
    }
}

bool TimedWaitDispatchSemaphore(PlatformSemaphore* holder, double seconds)
{
    // sem_timedwait takes a deadline on the realtime clock.
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    const long long nanoseconds = static_cast<long long>(seconds * 1e9);
    deadline.tv_sec += static_cast<time_t>(nanoseconds / 1000000000ll);
    deadline.tv_nsec += static_cast<long>(nanoseconds % 1000000000ll);
    // The sum can pass one second, which sem_timedwait refuses: 0.5 s added to a clock at 0.7 s
    // gives 1200000000 ns, carried here into one more second and 200000000 ns.
    if (deadline.tv_nsec >= 1000000000l)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000l;
    }
    // The deadline is absolute, so starting over after an interruption does not lengthen the total
    // wait.
    for (;;)
    {
        if (sem_timedwait(&holder->semaphore, &deadline) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool TryWaitDispatchSemaphore(PlatformSemaphore* holder)
{
    for (;;)
    {
        if (sem_trywait(&holder->semaphore) == 0)
            return true;
        if (errno != EINTR)
            return false;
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
