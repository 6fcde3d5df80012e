#include "Runtime/Physics2D/Solver/Common/SolverTimer.h"

#include <time.h>

// The monotonic clock: a wall-clock change mid-step must not give a negative profile.
void b2Timer::Reset()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    m_startSec = now.tv_sec;
    m_startUsec = now.tv_nsec / 1000;
}

float b2Timer::GetMilliseconds() const
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    int64_t usec = now.tv_nsec / 1000;
    return static_cast<float>((now.tv_sec - m_startSec) * 1000 + (usec - m_startUsec) * 0.001);
}
