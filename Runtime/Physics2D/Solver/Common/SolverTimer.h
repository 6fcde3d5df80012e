#pragma once
// Wall-clock timer of the step profile (gettimeofday, as the profile figures are read).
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
