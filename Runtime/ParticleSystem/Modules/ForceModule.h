#pragma once
// Force over lifetime: three curves of the normalised age accelerate the particles (velocity +=
// value x dt), in local or world space. With randomizePerFrame the random modes draw new factors
// every update from the module's own generator. A closed-form variant adds the single integral to
// the velocity and the double integral to the position; the bounds take the latter's range.
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Random.h"
#include "Runtime/Core/Math/Simd/Simd4.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleArrays.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

#include <cstddef>
#include <cstdint>

class ParticleSystemSettings;
class ParticlePlaybackState;

class ForceModule : public ParticleSystemModule
{
  public:
    static constexpr uint32_t kRandomOffset = 0x12460F3Bu;

    ForceModule();
    static const char* GetTypeString() { return "ForceModule"; }

    MinMaxCurve x, y, z;
    bool inWorldSpace;
    bool randomizePerFrame;
    // Not stored: written only by this system's update (randomizePerFrame) and by SeedFrameRandom.
    RandomGenerator4 frameRandom;

    template <typename TF> void Transfer(TF& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Transfer(randomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }
    void Validate() {}

    // Lane k from the system's seed + 367 k; after loading and on every restart.
    void SeedFrameRandom(const ParticleSystemSettings& settings);
    // Each axis in its own mode. Per-frame factors advance the generator three steps a group.
    void Update(const ParticleSystemSettings& settings, const ParticlePlaybackState& state, ParticleArrays& p,
                size_t first, size_t end, const float4& deltaTime);
    void UpdateProcedural(const ParticleSystemSettings& settings, const ParticlePlaybackState& state, ParticleArrays& p,
                          size_t first, size_t end) const;
    void CalculateProceduralBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Matrix4x4f& worldToLocal,
                                   float longestLifetime) const;
    bool FitsProcedural() const;
};
