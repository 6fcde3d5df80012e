#pragma once
// Timer of the step profile, on the monotonic clock.
#include <cstdint>

class b2Timer
{
  public:
    b2Timer() { Reset(); }
    void Reset();
    // Milliseconds since the last reset.
    float GetMilliseconds() const;

  private:
    int64_t m_startSec;
    int64_t m_startUsec;
};
