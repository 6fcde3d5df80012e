#pragma once
// Limit velocity: the particle's whole motion (velocity + animatedVelocity) is held to a limit of
// its normalised age, on the speed or per axis. The excess is damped, not cut: the share dampen
// of it goes per 1/30 s, whatever the update's delta time. The result is written to velocity.
#include "Runtime/Core/Math/Simd/Simd4.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleArrays.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

#include <cstddef>
#include <cstdint>

class ParticleSystemSettings;
class ParticlePlaybackState;

class ClampVelocityModule : public ParticleSystemModule
{
  public:
    static constexpr uint32_t kRandomOffset = 0x13371337u;

    ClampVelocityModule();
    static const char* GetTypeString() { return "ClampVelocityModule"; }

    MinMaxCurve x, y, z, magnitude;
    bool inWorldSpace;
    bool separateAxis;
    float dampen;

    template <typename TF> void Transfer(TF& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(magnitude, "magnitude");
        transfer.Transfer(separateAxis, "separateAxis");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
        transfer.Transfer(dampen, "dampen");
    }
    // dampen into [0, 1] (NaN 0); every limit at least 0 (NaN 0).
    void Validate();

    // Per axis in another space the total is carried into the module's space, limited along its
    // axes and carried back; animatedVelocity is subtracted in the simulation space.
    void Update(const ParticleSystemSettings& settings, const ParticlePlaybackState& state, ParticleArrays& p,
                size_t first, size_t end, const float4& deltaTime) const;
};
