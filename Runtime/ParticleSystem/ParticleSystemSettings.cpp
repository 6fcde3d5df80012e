/*
 * Gives a particle system's settings their defaults, forces them into usable ranges and moves the
 * playback clock. The constructor ends in ResetDefaults, so both give the same starting values.
 * AdvanceTime relies on the positive lengthInSec that Normalize leaves, at least 0.1.
 */
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

#include "Runtime/ParticleSystem/ParticlePlaybackState.h"

#include <cmath>

namespace
{
// NaN takes the lower end.
float ClampSetting(float v, float low, float high)
{
    return v >= low ? (v <= high ? v : high) : low;
}
} // namespace

ParticleSystemSettings::ParticleSystemSettings()
    : lengthInSec(5.0f), simulationSpeed(1.0f), randomSeed(0), autoRandomSeed(true), looping(true), prewarm(false),
      playOnAwake(true), moveWithTransform(0), scalingMode(1)
{
    startDelay.Reset(MinMaxCurveMode::Constant, 1.0f);
    ResetDefaults();
}

void ParticleSystemSettings::ResetDefaults()
{
    startDelay.Reset(MinMaxCurveMode::Constant, 0.0f);
    lengthInSec = 5.0f;
    simulationSpeed = 1.0f;
    randomSeed = 0;
    autoRandomSeed = true;
    looping = true;
    prewarm = false;
    playOnAwake = true;
    moveWithTransform = 0;
    scalingMode = 1;
}

void ParticleSystemSettings::Normalize()
{
    lengthInSec = ClampSetting(lengthInSec, 0.1f, 100000.0f);
    // fmax returns the other operand for a NaN, so a NaN delay becomes 0.
    startDelay.scalar = std::fmax(startDelay.scalar, 0.0f);
    startDelay.Rebuild();
    simulationSpeed = ClampSetting(simulationSpeed, 0.0f, 100.0f);
    if (!looping)
        prewarm = false;
    if (looping && prewarm)
        startDelay.Reset(MinMaxCurveMode::Constant, 0.0f);
}

void ParticlePlaybackState::AdvanceTime(const ParticleSystemSettings& settings, float step)
{
    cycleTime += step;
    if (settings.looping)
    {
        if (cycleTime > settings.lengthInSec)
        {
            // One subtraction per call: with a length of 5, 4.9 + 0.2 wraps to about 0.1 and
            // counts one loop, while exactly 5 stays until the next step.
            cycleTime -= settings.lengthInSec;
            ++loopCount;
        }
    }
    else
    {
        cycleTime = std::fmin(cycleTime, settings.lengthInSec);
    }
}
