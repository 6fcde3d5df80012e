#pragma once
// Rotation by speed: like rotation over lifetime, with the particle's speed mapped into [0, 1]
// through a speed range as the curve time. Never procedural.
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleArrays.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

#include <cstddef>
#include <cstdint>

class RotationBySpeedModule : public ParticleSystemModule
{
  public:
    static constexpr uint32_t kRandomOffset = 0xDEC4AEA1u;

    RotationBySpeedModule();
    static const char* GetTypeString() { return "RotationBySpeedModule"; }

    MinMaxCurve x, y;
    MinMaxCurve curve; // the z axis
    bool separateAxes;
    Vector2f range; // speed at curve time 0 (x) and 1 (y)

    template <typename TF> void Transfer(TF& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(curve, "curve");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
        transfer.Transfer(range, "range");
    }
    // range.y = range.x + 0.001 unless it is already above that.
    void Validate();

    void Update(ParticleArrays& p, float flipChance, size_t first, size_t end) const;
};
