#pragma once
// Time.realtimeSinceStartup for a scope: a clock that stands until the test moves it (`Now()`), and
// the engine's clock back afterwards, also when a failed assertion leaves the test early.
#include "Managed/TarvoEngine/Device.h"
#include "Tests/Game/ScopedInternalCall.h"

namespace GameTest
{
class ScopedRealTime
{
  public:
    explicit ScopedRealTime(float start) : m_Scope(TarvoEngine::icall::Time_get_realtimeSinceStartup, &Read)
    {
        Now() = start;
    }
    // The stand-in's reading in seconds, which the test sets and advances.
    static float& Now()
    {
        static float now = 0.0f;
        return now;
    }

  private:
    static float Read() { return Now(); }
    ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_realtimeSinceStartup)> m_Scope;
};
} // namespace GameTest
