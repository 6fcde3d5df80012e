#pragma once
// A playing game with a time manager on a clock the test moves: frames of any length.
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TimeManager.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ScopedGlobal.h"

namespace particle_test_time
{
inline double g_FrameClockNow = 0.0;
inline double FrameClock()
{
    return g_FrameClockNow;
}

struct PlayingTime
{
    TimeManager* tm =
        static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    ScopedManager time{kTimeManager, tm};
    ScopedGlobal<bool> playing{&SetGamePlaying, true, IsGamePlaying()};
    PlayingTime()
    {
        tm->SetPlatformClock(&FrameClock);
        g_FrameClockNow = 10.0;
        tm->ResetTime(true);
    }
    // One frame of `step` seconds.
    void Advance(double step)
    {
        g_FrameClockNow += step;
        tm->Update();
    }
};
} // namespace particle_test_time
