#include "Classes/Host/FixedFrameClock.h"

#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TimeManager.h"

#include <cstdint>

namespace
{
double g_SecondsPerFrame = 0.0;
uint64_t g_Frames = 0;
} // namespace

double ReadFixedFrameClock()
{
    // A product, not a running sum: no error accumulates over long runs.
    return static_cast<double>(g_Frames) * g_SecondsPerFrame;
}

System::DateTime FixedClockStart()
{
    return System::DateTime::Create(2000, 1, 1, 3, 0, 0, System::DateTimeKind::Local);
}

namespace
{
System::DateTime ReadFixedLocalTime()
{
    return FixedClockStart().AddMilliseconds(ReadFixedFrameClock() * 1000.0);
}
} // namespace

void InstallFixedFrameClock(double secondsPerFrame)
{
    if (!(secondsPerFrame > 0.0))
        return;
    g_SecondsPerFrame = secondsPerFrame;
    g_Frames = 0;
    System::SetDateTimeNowSource(&ReadFixedLocalTime);
    if (TimeManager* time = GetTimeManagerPtr())
    {
        time->SetPlatformClock(&ReadFixedFrameClock);
        // The first advances after a reset or load take the nominal step: make it this one.
        time->SetNominalFrameStep(secondsPerFrame);
        time->ResetTime(IsGamePlaying());
    }
}

void AdvanceFixedFrameClock()
{
    if (g_SecondsPerFrame > 0.0)
        ++g_Frames;
}
