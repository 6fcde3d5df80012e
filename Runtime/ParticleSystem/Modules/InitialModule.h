#pragma once
// Start values of new particles, drawn in a fixed order from the system's main generator, and
// gravity once per step (which also clears the per-step accumulators the other modules refill).
// Always enabled: every transfer sets `enabled` before the stored value is read.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Random.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

#include <cstddef>
#include <cstdint>

class ParticleArrays;
class ParticleSystemSettings;
class ParticlePlaybackState;

// One batch of a procedural system's emissions, as its start values need it.
struct ProceduralEmissionBatch
{
    float time = 0.0f;         // system time of the batch, seconds
    float baseAge = 0.0f;      // seconds
    float spacingStart = 0.0f; // in steps
    float spacingStep = 0.0f;  // seconds between spaced particles
    int32_t count = 0;         // particles in the batch
    uint64_t spacedCount = 0;  // leading particles spread in time
};

class InitialModule : public ParticleSystemModule
{
  public:
    static constexpr uint32_t kRotationDirectionOffset = 0xFF2BB1A4u;
    static constexpr uint32_t kGravityModifierOffset = 0xE2B7C3C3u;
    static constexpr uint32_t kStartSpeedOffset = 0x96AA4DE3u;
    static constexpr uint32_t kLaneSeedStep = 367u;

    InitialModule();
    static const char* GetTypeString() { return "InitialModule"; }

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startSizeY;
    MinMaxCurve startSizeZ;
    MinMaxCurve startRotationX;
    MinMaxCurve startRotationY;
    MinMaxCurve startRotation;
    float randomizeRotationDirection;
    int32_t maxNumParticles;
    bool size3D;
    bool rotation3D;
    MinMaxCurve gravityModifier;

    // Read only from version-1 data (0 otherwise); never written. The load hands it to the
    // inherit-velocity module.
    float inheritVelocity;
    RandomGenerator4 random;
    // Hold only around one emission with explicit parameters.
    ColorRGBA32 emitColorTint;
    Vector3f emitSizeScale;
    Vector3f emitRotationOffset;
    Vector3f emitAxisOfRotation; // squared length <= 1e-5 means (0, 0, 1)

    void Reset();
    template <typename TF> void Transfer(TF& transfer);
    // The post-transfer clamps.
    void Validate();

    // Lane i of `random` from randomSeed + 367 i: after a load and at every start.
    void Reseed(const ParticleSystemSettings& settings);
    void SetEmitOverrides(ColorRGBA32 tint, const Vector3f& sizeScale, const Vector3f& rotationOffset,
                          const Vector3f& axis);
    void ClearEmitOverrides();

    // World gravity, or zero when the modifier's scalar is 0 (no physics query then). Without a
    // physics module (0, -9.81, 0), with one warning per process.
    Vector3f GetGravity() const;

    // Start values of particles [first, count), a block of four at a time (the spare lanes up to
    // the next multiple of four are written too). emissionTime is in seconds of the cycle.
    void StartParticles(const ParticleSystemSettings& settings, ParticleArrays& particles,
                        const Matrix4x4f& emitterMatrix, size_t first, float emissionTime);
    // Start values of one batch of a procedural system, placed from particleCount on (which grows
    // by the blocks that live): a block of four whose particles are all already dead takes no
    // slots and no draws past its lifetime draw. No emit overrides; the axis is (0, 0, 1) and the
    // birth emitter velocity the one given. Stops short of the arrays' capacity.
    void StartProceduralBatch(const ParticleSystemSettings& settings, ParticleArrays& particles,
                              const Matrix4x4f& emitterMatrix, const Vector3f& emitterVelocity,
                              const ProceduralEmissionBatch& batch, size_t& particleCount);
    // Gravity over [first, end) for one step of deltaTime; then animatedVelocity = 0, and the
    // angular velocities too when clearAngularVelocity (a rotation module will refill them).
    void ApplyGravity(const ParticleSystemSettings& settings, const ParticlePlaybackState& state,
                      ParticleArrays& particles, size_t first, size_t end, float deltaTime,
                      bool clearAngularVelocity) const;
    // The same with a step per lane: lane k of every group of four counted from first (new
    // particles, each of which has lived its own time).
    void ApplyGravity(const ParticleSystemSettings& settings, const ParticlePlaybackState& state,
                      ParticleArrays& particles, size_t first, size_t end, const float4& deltaTime,
                      bool clearAngularVelocity) const;
};

// Whether the stripped-physics gravity warning was logged in this process; answers the previous
// value (tests put it back through ScopedGlobal).
bool SetParticleGravityWarningLogged(bool logged);

template <typename TF> void InitialModule::Transfer(TF& transfer)
{
    enabled = true;
    transfer.SetVersion(3);
    TransferEnabled(transfer);
    if constexpr (TF::IsVersionTolerant())
    {
        if (transfer.IsVersionSmallerOrEqual(1))
            transfer.Transfer(inheritVelocity, "inheritVelocity");
    }
    transfer.Transfer(startLifetime, "startLifetime");
    transfer.Transfer(startSpeed, "startSpeed");
    transfer.Transfer(startColor, "startColor");
    transfer.Transfer(startSize, "startSize");
    transfer.Transfer(startSizeY, "startSizeY");
    transfer.Transfer(startSizeZ, "startSizeZ");
    transfer.Transfer(startRotationX, "startRotationX");
    transfer.Transfer(startRotationY, "startRotationY");
    transfer.Transfer(startRotation, "startRotation");
    transfer.Transfer(randomizeRotationDirection, "randomizeRotationDirection");
    transfer.Transfer(maxNumParticles, "maxNumParticles");
    transfer.Transfer(size3D, "size3D");
    transfer.Transfer(rotation3D, "rotation3D");
    transfer.Align();
    if constexpr (TF::IsVersionTolerant())
    {
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            float modifier = 0.0f;
            transfer.Transfer(modifier, "gravityModifier");
            gravityModifier.Reset(MinMaxCurveMode::Constant, modifier);
            return;
        }
    }
    transfer.Transfer(gravityModifier, "gravityModifier");
}
