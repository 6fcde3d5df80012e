/*
 * Rotates particles by curves over their age, either by adding an angular velocity each step or by
 * adding the closed-form integral to the rotation. AddAngularVelocities is the stepping loop,
 * shared with RotationBySpeedModule through its curve-time callback. Both paths take sign and
 * value from draws on the particle's seed.
 */
#include "Runtime/ParticleSystem/Modules/RotationModule.h"

#include "Runtime/ParticleSystem/Modules/ModuleKernels.h"

namespace
{
// The sign has its own random stream, so it is independent of the value draw and repeats on each
// call for the same seed.
float4 SignsOf(const uint32_t seeds[4], float flipChance)
{
    float4 r[3];
    DrawGroupFactors(seeds, RotationModule::kDirectionOffset, 1, r);
    return Select(float4(-1.0f), float4(1.0f), CompareGreater(r[0], float4(flipChance)));
}

float4 AgeTime(const ParticleArrays& p, size_t i, size_t end, const void*)
{
    return LoadLanes(p.agePercent.data(), i, end) * float4(0.01f);
}

// Axes in use: x, y (3D rotation arrays needed) and z.
int FirstAxis(const ParticleArrays& p, bool separateAxes)
{
    return separateAxes && p.has3DRotation ? 0 : 2;
}
} // namespace

void AddAngularVelocities(const MinMaxCurve* const axes[3], bool separateAxes, uint32_t valueOffset,
                          RotationCurveTime time, const void* context, ParticleArrays& p, float flipChance,
                          size_t first, size_t end)
{
    if (!p.hasAngularVelocity)
        return;
    const int firstAxis = FirstAxis(p, separateAxes);
    for (size_t i = first; i < end; i += 4)
    {
        const float4 t = time(p, i, end, context);
        uint32_t seeds[4];
        LoadGroupSeeds(p, i, end, seeds);
        const float4 sign = SignsOf(seeds, flipChance);
        float4 r[3];
        DrawGroupFactors(seeds, valueOffset, 1, r);
        // One draw serves all used axes, so a particle sits at the same point between the minimum
        // and maximum curve on each.
        for (int a = firstAxis; a < 3; ++a)
            AddToLanes(p.angularVelocity[a].data(), i, end, sign * axes[a]->Evaluate4(t, r[0]));
    }
}

RotationModule::RotationModule() : ParticleSystemModule(false), separateAxes(false)
{
    x.Reset(MinMaxCurveMode::Constant, 0.0f);
    y.Reset(MinMaxCurveMode::Constant, 0.0f);
    curve.Reset(MinMaxCurveMode::Constant, 0.7853982f);
}

void RotationModule::Update(ParticleArrays& p, float flipChance, size_t first, size_t end) const
{
    const MinMaxCurve* const axes[3] = {&x, &y, &curve};
    AddAngularVelocities(axes, separateAxes, kRandomOffset, AgeTime, nullptr, p, flipChance, first, end);
}

void RotationModule::UpdateProcedural(ParticleArrays& p, float flipChance, size_t first, size_t end) const
{
    const MinMaxCurve* const axes[3] = {&x, &y, &curve};
    CurveIntegral4 integrals[3];
    const int firstAxis = FirstAxis(p, separateAxes);
    // Prepared once per axis, outside the particle loop.
    for (int a = firstAxis; a < 3; ++a)
        integrals[a].Prepare(*axes[a], false);
    for (size_t i = first; i < end; i += 4)
    {
        const float4 t = AgeTime(p, i, end, nullptr);
        uint32_t seeds[4];
        LoadGroupSeeds(p, i, end, seeds);
        // The integral runs over normalised age; multiplying by the start lifetime turns it into
        // one over time.
        const float4 scale = SignsOf(seeds, flipChance) * LoadStartLifetimes(p, i, end);
        float4 r[3];
        DrawGroupFactors(seeds, kRandomOffset, 1, r);
        for (int a = firstAxis; a < 3; ++a)
            AddToLanes(p.rotation[a].data(), i, end, scale * integrals[a].Evaluate4(t, r[0]));
    }
}

bool RotationModule::FitsProcedural() const
{
    // x and y count only with separateAxes, because otherwise only z is evaluated.
    return curve.FitsPiecewisePolynomials() &&
           (!separateAxes || (x.FitsPiecewisePolynomials() && y.FitsPiecewisePolynomials()));
}
