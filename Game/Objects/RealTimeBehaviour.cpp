/*
 * Measures real time between calls: UpdateRealTimeDelta compares the clock with LastTime, and
 * ResetRealTime moves LastTime to now while leaving the carried Remainder as it is.
 */
#include "Game/Objects/RealTimeBehaviour.h"

#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>

QV_DEFINE_TYPE(Game::RealTimeBehaviour, "", "RealTimeBehaviour")
{
    t.Method<&RealTimeBehaviour::UpdateRealTimeDelta>("UpdateRealTimeDelta");
    t.Method<&RealTimeBehaviour::ResetRealTime>("ResetRealTime");
    t.Method<&RealTimeBehaviour::get_RealTime>("get_RealTime");
    t.Method<&RealTimeBehaviour::get_RealTimeDelta>("get_RealTimeDelta");
}

namespace Game
{
float RealTimeBehaviour::UpdateRealTimeDelta()
{
    RealTime = TarvoEngine::Time::get_realtimeSinceStartup();
    if (!Started)
    {
        Started = true;
        LastTime = RealTime;
        Delta = 0;
        return 0;
    }
    Remainder += std::max(0.0f, RealTime - LastTime);
    // Rounding to the nearest millisecond can make the carry negative: 0.0166 s gives a Delta of
    // 0.017 and leaves -0.0004, which the next call takes off its own gap.
    Delta = TarvoEngine::Mathf::Round(Remainder * 1000.0f) * 0.001f;
    // The rounded share leaves the carry; the cap below drops the excess of a long gap.
    Remainder -= Delta;
    if (Delta > 1)
        Delta = 1;
    LastTime = RealTime;
    return Delta;
}

void RealTimeBehaviour::ResetRealTime()
{
    Started = true;
    Delta = 0;
    LastTime = TarvoEngine::Time::get_realtimeSinceStartup();
}
} // namespace Game
