#pragma once
// The engine clock of automated runs: with a fixed frame time the time manager reads frames run
// times that time instead of the monotonic clock, and the local time of day (DateTime.Now) starts
// at kFixedClockStart and moves on with it, so a replay gives the same times on any machine, in
// any time zone. Main thread only.
#include "Platform/ClassLibrary/System/Attribute.h"

// The local time the fixed clock's first frame reads: 1 January 2000, 03:00:00.
System::DateTime FixedClockStart();

// Points the time manager and the local clock at the fixed clock (starting at 0) and resets the
// engine's time. A step of 0 or less leaves the monotonic and system clocks in place.
void InstallFixedFrameClock(double secondsPerFrame);
// Moves the clock on by one frame; call before each frame.
void AdvanceFixedFrameClock();
// Seconds the fixed clock reads now.
double ReadFixedFrameClock();
