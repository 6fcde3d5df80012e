/*
 * Adds curve-driven velocity to particles in groups of four. Update adds only the current value to
 * animatedVelocity, while UpdateProcedural also adds the integrated displacement to the position.
 * Both draw their random factors from the particle seeds with the same offset and rotate the
 * result when the module's space differs from the simulation's. CalculateProceduralBounds uses the
 * range of the same integrals, and FitsProcedural tells whether the curves have the form the
 * closed path needs.
 */
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"

#include "Runtime/ParticleSystem/Modules/ModuleKernels.h"
#include "Runtime/ParticleSystem/ParticleKernelData.h"
#include "Runtime/ParticleSystem/ParticlePlaybackState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

VelocityModule::VelocityModule() : ParticleSystemModule(false), inWorldSpace(false)
{
    x.Reset(MinMaxCurveMode::Constant, 0.0f);
    y.Reset(MinMaxCurveMode::Constant, 0.0f);
    z.Reset(MinMaxCurveMode::Constant, 0.0f);
}

void VelocityModule::Update(const ParticleSystemSettings& settings, const ParticlePlaybackState& state,
                            ParticleArrays& p, size_t first, size_t end) const
{
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    Matrix3x3f m;
    const bool convert = GetModuleSpaceConversion(m, settings.moveWithTransform == 1, inWorldSpace,
                                                  Matrix3x3f(state.localToWorld), Matrix3x3f(state.worldToLocal));
    // One random axis is enough to draw factors for all three; with none, the seeds are not loaded
    // at all.
    const bool random = CurveUsesRandom(x) || CurveUsesRandom(y) || CurveUsesRandom(z);
    // The last group may be partial, which is why the lane helpers take end: 0 to 6 gives groups
    // at 0 and 4, the second with two particles.
    for (size_t i = first; i < end; i += 4)
    {
        const float4 t = LoadLanes(p.agePercent.data(), i, end) * float4(0.01f);
        float4 r[3];
        if (random)
        {
            uint32_t seeds[4];
            LoadGroupSeeds(p, i, end, seeds);
            DrawGroupFactors(seeds, kRandomOffset, 3, r);
        }
        float4 v[3];
        for (int a = 0; a < 3; ++a)
            v[a] = curves[a]->Evaluate4(t, r[a]);
        if (convert)
            TransformLanes(m, v);
        for (int a = 0; a < 3; ++a)
            AddToLanes(p.animatedVelocity[a].data(), i, end, v[a]);
    }
}

void VelocityModule::UpdateProcedural(const ParticleSystemSettings& settings, const ParticlePlaybackState& state,
                                      ParticleArrays& p, size_t first, size_t end) const
{
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    CurveIntegral4 integrals[3];
    // The integrals depend on the curves alone, so they are prepared once, before the loop.
    for (int a = 0; a < 3; ++a)
        integrals[a].Prepare(*curves[a], false);
    Matrix3x3f m;
    const bool convert = GetModuleSpaceConversion(m, settings.moveWithTransform == 1, inWorldSpace,
                                                  Matrix3x3f(state.localToWorld), Matrix3x3f(state.worldToLocal));
    for (size_t i = first; i < end; i += 4)
    {
        const float4 t = LoadLanes(p.agePercent.data(), i, end) * float4(0.01f);
        const float4 lifetime = LoadStartLifetimes(p, i, end);
        uint32_t seeds[4];
        LoadGroupSeeds(p, i, end, seeds);
        float4 r[3];
        DrawGroupFactors(seeds, kRandomOffset, 3, r);
        float4 value[3], displacement[3];
        for (int a = 0; a < 3; ++a)
        {
            value[a] = curves[a]->Evaluate4(t, r[a]);
            // The integral runs over normalised age, so the lifetime scales it to a distance: a
            // constant 2 at half of a 5 second life gives 5 * (2 * 0.5) = 5.
            displacement[a] = lifetime * integrals[a].Evaluate4(t, r[a]);
        }
        if (convert)
        {
            TransformLanes(m, value);
            TransformLanes(m, displacement);
        }
        for (int a = 0; a < 3; ++a)
        {
            // This is the whole displacement since birth, not a step, so position must hold the
            // starting point on entry; a second call on the same positions would add it twice.
            AddToLanes(p.position[a].data(), i, end, displacement[a]);
            AddToLanes(p.animatedVelocity[a].data(), i, end, value[a]);
        }
    }
}

void VelocityModule::CalculateProceduralBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Matrix4x4f& worldToLocal,
                                               float longestLifetime) const
{
    const std::pair<float, float> ranges[3] = {x.FindIntegralRange(), y.FindIntegralRange(), z.FindIntegralRange()};
    GrowByDisplacementBox(boundsMin, boundsMax, ranges, longestLifetime, inWorldSpace, Matrix3x3f(worldToLocal));
}

bool VelocityModule::FitsProcedural() const
{
    // One axis that does not fit rules out the closed form for the whole module.
    return x.FitsPiecewisePolynomials() && y.FitsPiecewisePolynomials() && z.FitsPiecewisePolynomials();
}
