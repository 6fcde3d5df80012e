#pragma once
// Rotation over lifetime: an angular velocity from curves of the normalised age (about z, or
// about x, y and z with separateAxes), added to angularVelocity, which the Initial module clears.
// Each particle spins one way: negative when its direction draw is at most the Initial module's
// randomizeRotationDirection. A closed-form variant adds the integral to the rotation.
#include "Runtime/Core/Math/Simd/Simd4.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleArrays.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

#include <cstddef>
#include <cstdint>

// The curve time of a group of four particles.
using RotationCurveTime = float4 (*)(const ParticleArrays& p, size_t i, size_t end, const void* context);

// Both rotation modules: per used axis (x, y, z with separateAxes, else z) angularVelocity +=
// sign x the axis curve's value at the curve time; the value draw is the first of valueOffset's
// stream, the sign +1 when the direction draw exceeds flipChance.
void AddAngularVelocities(const MinMaxCurve* const axes[3], bool separateAxes, uint32_t valueOffset,
                          RotationCurveTime time, const void* context, ParticleArrays& p, float flipChance,
                          size_t first, size_t end);

class RotationModule : public ParticleSystemModule
{
  public:
    static constexpr uint32_t kDirectionOffset = 0xFF2BB1A4u;
    static constexpr uint32_t kRandomOffset = 0x6AED452Eu;

    RotationModule();
    static const char* GetTypeString() { return "RotationModule"; }

    MinMaxCurve x, y;
    MinMaxCurve curve; // the z axis
    bool separateAxes;

    template <typename TF> void Transfer(TF& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(curve, "curve");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }
    void Validate() {}

    // flipChance: the Initial module's randomizeRotationDirection. Nothing without angular
    // velocities; x and y only with 3D rotation arrays.
    void Update(ParticleArrays& p, float flipChance, size_t first, size_t end) const;
    // rotation += sign x start lifetime x the integral over the age.
    void UpdateProcedural(ParticleArrays& p, float flipChance, size_t first, size_t end) const;
    bool FitsProcedural() const;
};
