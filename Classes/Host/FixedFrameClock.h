#pragma once
// The engine clock of automated runs: with a fixed frame time the time manager reads frames run
// times that time instead of the monotonic clock, so a replay gives the same times on any machine.
// Main thread only.

// Points the time manager at the fixed clock (starting at 0) and resets its time. A step of 0 or
// less leaves the monotonic clock in place.
void InstallFixedFrameClock(double secondsPerFrame);
// Moves the clock on by one frame; call before each frame.
void AdvanceFixedFrameClock();
// Seconds the fixed clock reads now.
double ReadFixedFrameClock();
