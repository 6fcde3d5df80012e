#pragma once
// Size by speed: like size over lifetime, with the particle's speed mapped into [0, 1] through a
// speed range.
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleKernelData.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

class SizeBySpeedModule : public ParticleSystemModule
{
  public:
    static constexpr uint32_t kRandomOffset = 0xF3857F6Fu;

    SizeBySpeedModule();
    static const char* GetTypeString() { return "SizeBySpeedModule"; }

    MinMaxCurve curves[3]; // x ("curve"), y, z
    Vector2f range;        // speed mapped to 0 (x) and to 1 (y)
    bool separateAxes = false;

    template <typename TF> void Transfer(TF& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(curves[0], "curve");
        transfer.Transfer(curves[1], "y");
        transfer.Transfer(curves[2], "z");
        transfer.Transfer(range, "range");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }
    // range.x = min(range.x, range.y - 0.001).
    void Validate();

    void Update(const ParticleRenderInput& particles, bool usesSize3D, float* const sizes[3]) const;
    void UpdateSingle(const SingleParticle& particle, bool usesSize3D, float sizes[3]) const;
};
