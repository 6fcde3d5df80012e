/*
 * Turns each particle's speed into a curve time and adds the resulting angular velocities through
 * AddAngularVelocities, the loop shared with RotationModule. Update supplies the speed function
 * and its scale and offset.
 */
#include "Runtime/ParticleSystem/Modules/RotationBySpeedModule.h"

#include "Runtime/ParticleSystem/Modules/ModuleKernels.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/ParticleSystem/ParticleKernelData.h"

#include <cmath>

RotationBySpeedModule::RotationBySpeedModule() : ParticleSystemModule(false), separateAxes(false), range(0.0f, 1.0f)
{
    x.Reset(MinMaxCurveMode::Constant, 0.0f);
    y.Reset(MinMaxCurveMode::Constant, 0.0f);
    curve.Reset(MinMaxCurveMode::Constant, 0.7853982f);
}

void RotationBySpeedModule::Validate()
{
    // Keeps the range from being empty or reversed: (2, 2) becomes (2, 2.001). The negated test
    // also replaces a NaN range.y.
    if (!(range.x + 0.001f < range.y))
        range.y = range.x + 0.001f;
}

namespace
{
// clamp(|velocity + animatedVelocity| x scale + offset, 0, 1); NaN gives 0.
float4 RotationSpeedTime(const ParticleArrays& p, size_t i, size_t end, const void* context)
{
    // With scale 0.5 and offset -1, a speed of 3 gives 0.5, and a speed of 1 gives -0.5, clamped
    // to 0.
    const std::pair<float, float>& so = *static_cast<const std::pair<float, float>*>(context);
    float t[4] = {0, 0, 0, 0};
    for (size_t k = 0; k < 4 && i + k < end; ++k)
    {
        float s2 = 0.0f;
        for (int a = 0; a < 3; ++a)
        {
            const float v = p.velocity[a][i + k] + p.animatedVelocity[a][i + k];
            s2 += v * v;
        }
        const float u = (s2 > 0.0f ? std::sqrt(s2) : 0.0f) * so.first + so.second;
        t[k] = u > 0.0f ? (u < 1.0f ? u : 1.0f) : 0.0f;
    }
    return float4::Load(t);
}
} // namespace

void RotationBySpeedModule::Update(ParticleArrays& p, float flipChance, size_t first, size_t end) const
{
    const MinMaxCurve* const axes[3] = {&x, &y, &curve};
    // Lives on this stack frame; the callback reads it through a pointer during the call below.
    const std::pair<float, float> scaleOffset = RangeToScaleOffset(range);
    AddAngularVelocities(axes, separateAxes, kRandomOffset, RotationSpeedTime, &scaleOffset, p, flipChance, first, end);
}
