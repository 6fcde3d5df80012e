#pragma once
// Size over lifetime: multiplies each drawn particle's size by curve values of its normalised age.
// Runs on the renderer's per-frame copy of the sizes, never on the stored start sizes.
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleKernelData.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

class SizeModule : public ParticleSystemModule
{
  public:
    static constexpr uint32_t kRandomOffset = 0x8D2C8431u;

    SizeModule();
    static const char* GetTypeString() { return "SizeModule"; }

    MinMaxCurve curves[3]; // x ("curve"), y, z
    bool separateAxes = false;

    template <typename TF> void Transfer(TF& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(curves[0], "curve");
        transfer.Transfer(curves[1], "y");
        transfer.Transfer(curves[2], "z");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }
    void Validate() {}

    // sizes: x, and y and z when usesSize3D; each particles.count entries plus the spare slots up
    // to a multiple of four.
    void Update(const ParticleRenderInput& particles, bool usesSize3D, float* const sizes[3]) const;
    void UpdateSingle(const SingleParticle& particle, bool usesSize3D, float sizes[3]) const;
};

// The shared size kernel: per axis (x only without 3D size; the axis's own curve only with
// separateAxes), sizes multiplied by max(0, curve at the four times). Also used by size by speed.
template <typename Times>
void ScaleParticleSizes(const MinMaxCurve (&curves)[3], bool separateAxes, bool usesSize3D,
                        const ParticleRenderInput& particles, uint32_t randomOffset, float* const sizes[3], Times times)
{
    const int axes = usesSize3D ? 3 : 1;
    for (size_t first = 0; first < particles.count; first += 4)
    {
        float t[4], r[4];
        times(first, t);
        ParticleRandomFloats(particles.randomSeed + first, randomOffset, r);
        const float4 t4 = float4::Load(t), r4 = float4::Load(r);
        for (int a = 0; a < axes; ++a)
        {
            const MinMaxCurve& curve = curves[separateAxes ? a : 0];
            const float4 factor = Max(curve.Evaluate4(t4, r4), float4(0.0f));
            (float4::Load(sizes[a] + first) * factor).Store(sizes[a] + first);
        }
    }
}

void ScaleParticleSize(const MinMaxCurve (&curves)[3], bool separateAxes, bool usesSize3D, uint32_t randomSeed,
                       uint32_t randomOffset, float t, float sizes[3]);
