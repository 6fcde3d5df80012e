#pragma once
// Velocity over lifetime: three curves of the normalised age set an extra velocity for the
// update (added to animatedVelocity, which the Initial module clears), in local or world space.
// A closed-form variant adds the integral to the position at once; the bounds of procedural
// systems take the integral's range.
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleArrays.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

#include <cstddef>
#include <cstdint>

class ParticleSystemSettings;
class ParticlePlaybackState;

class VelocityModule : public ParticleSystemModule
{
  public:
    static constexpr uint32_t kRandomOffset = 0xE0FBD834u;

    VelocityModule();
    static const char* GetTypeString() { return "VelocityModule"; }

    MinMaxCurve x, y, z;
    bool inWorldSpace;

    template <typename TF> void Transfer(TF& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
    }
    void Validate() {}

    // Each axis is evaluated in its own mode, so curves of mixed modes read only what they hold.
    void Update(const ParticleSystemSettings& settings, const ParticlePlaybackState& state, ParticleArrays& p,
                size_t first, size_t end) const;
    // position += start lifetime x the integral over the age; animatedVelocity += the value.
    void UpdateProcedural(const ParticleSystemSettings& settings, const ParticlePlaybackState& state, ParticleArrays& p,
                          size_t first, size_t end) const;
    // Grows the bounds by the displacement the curves may give over the longest lifetime.
    void CalculateProceduralBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Matrix4x4f& worldToLocal,
                                   float longestLifetime) const;
    bool FitsProcedural() const;
};
