#pragma once
// The run-time state of a particle system that its settings drive. Never stored: its transfer
// has no fields. The update driver, bounds and playback control fill most of it.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"

#include <cstdint>

class ParticleSystemSettings;

// An emission recorded while a closed-form prewarm runs, emitted afterwards.
struct QueuedEmission
{
    float time = 0.0f;        // cycle time at emission
    float age = 0.0f;         // grows with every later step
    float phase = 0.0f;       // the emission state's carry when queued
    float spacingSpan = 0.0f; // the emission state's step fraction x the span
    int32_t count = 0;        // particles
    uint64_t spreadCount = 0; // leading particles spread over the span
};

// What the bounds need of the system's renderer (the renderer writes them; absent until then).
struct ParticleBoundsRendererValues
{
    bool present = false;
    int32_t renderMode = 0; // 1 stretched billboard, 4 mesh
    float velocityScale = 0.0f;
    float lengthScale = 0.0f;
    Vector3f pivot{0, 0, 0};
    float maxMeshExtent = 0.0f;
};

class ParticlePlaybackState
{
  public:
    float pendingTime = 0.0f;         // scaled frame time not yet consumed by simulation steps
    float startDelayRemaining = 0.0f; // start delay still to elapse before emission
    float cycleTime = 0.0f;           // seconds played in the current cycle
    int32_t playState = 0;            // 0 stopped, 1 playing, 2 paused
    bool restartPending = true;       // set by Stop (and before the first Play): the next Play restarts
    bool emissionStopped = false;     // no new particles (after Stop, and for sub-emitters)
    int64_t raycastBudgetRounded = 0; // the job's raycast budget rounded up to a multiple of 4
    size_t nextRaycastParticle = 0;   // where the next world-collision query window starts
    bool drivenByParent = false;      // simulated this frame as another system's sub-emitter
    bool culled = false;              // invisible and not simulated
    double culledAtTime = 0.0;
    double stopTime = 0.0;
    Matrix4x4f localToWorld{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Matrix4x4f emitterMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // relative to the simulation space
    Matrix3x3f emitterRotation{1, 0, 0, 0, 1, 0, 0, 0, 1};                    // the shape's rotation
    Vector3f previousEmitterPosition{0, 0, 0};
    Vector3f emitterVelocity{0, 0, 0}; // in the simulation space
    Vector3f shapeScale{1, 1, 1};
    Vector3f particleScale{1, 1, 1};
    bool hasRigidbody = false; // a rigid body drives the emitter velocity
    Vector3f previousBodyPosition{0, 0, 0}, currentBodyPosition{0, 0, 0}, bodyVelocity{0, 0, 0};
    Vector3f boundsMin{0, 0, 0}, boundsMax{0, 0, 0}; // particle bounds in the simulation space
    ParticleBoundsRendererValues renderer;
    dynamic_array<QueuedEmission> queuedEmissions{kMemParticles};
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
