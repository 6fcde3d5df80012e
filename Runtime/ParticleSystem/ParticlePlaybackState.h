#pragma once
// The run-time state of a particle system that its settings drive. Never stored: its transfer
// has no fields. Here in least form: the cycle clock and the flags a load leaves.
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"

#include <cstdint>

class ParticleSystemSettings;

class ParticlePlaybackState
{
  public:
    float cycleTime = 0.0f; // seconds played in the current cycle
    int32_t playState = 0;  // 0 stopped, 1 playing, 2 paused
    // The next update starts the emitter history.
    bool firstUpdateAfterPlay = false;
    // Particles set by script carried x or y rotation, or non-uniform size.
    bool scriptUsed3DRotation = false;
    bool scriptUsed3DSize = false;
    float maxScriptParticleSize = 0.0f; // the largest size written by script
    uint32_t loopCount = 0;             // completed cycles
    // The system may be rebuilt in closed form (culling, prewarm); recomputed by the component.
    bool proceduralAllowed = true;
    // The particles cannot be derived from the settings alone: the next update simulates fully.
    // Every load sets it.
    bool nonProcedural = false;
    // A load changed scalingMode: a transform-change notification is due.
    bool transformChangePending = false;
    // Inverse of the emitter's local-to-world (its rotation turns world gravity into local space).
    Matrix4x4f worldToLocal{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The emission module's counting: shared by the rate over time and over distance.
    EmissionState emission;

    // One sub-step: a looping system wraps at most once per call (the caller's steps are short);
    // a system that does not loop stops at the end of its cycle.
    void AdvanceTime(const ParticleSystemSettings& settings, float step);

    template <typename TF> void Transfer(TF&) {}
};
