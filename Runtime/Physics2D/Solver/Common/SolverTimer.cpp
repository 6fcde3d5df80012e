#include "Runtime/Physics2D/Solver/Common/SolverTimer.h"

#include <sys/time.h>

void b2Timer::Reset()
{
    timeval now;
    gettimeofday(&now, nullptr);
    m_startSec = now.tv_sec;
    m_startUsec = now.tv_usec;
}

float b2Timer::GetMilliseconds() const
{
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<float>((now.tv_sec - m_startSec) * 1000 + (now.tv_usec - m_startUsec) * 0.001);
}
