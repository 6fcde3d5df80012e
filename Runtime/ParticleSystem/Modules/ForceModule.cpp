/*
 * Applies three force curves to the particles, either step by step in Update or as closed-form
 * integrals over the whole age in UpdateProcedural. Both work in groups of four, evaluate in the
 * module's space and convert the result to the simulation's. Both draw per-particle factors with
 * the same offset, so the two forms agree on them. FitsProcedural tells whether the closed form
 * can stand in for the stepping one.
 */
#include "Runtime/ParticleSystem/Modules/ForceModule.h"

#include "Runtime/ParticleSystem/Modules/ModuleKernels.h"
#include "Runtime/ParticleSystem/ParticleKernelData.h"
#include "Runtime/ParticleSystem/ParticlePlaybackState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

ForceModule::ForceModule() : ParticleSystemModule(false), inWorldSpace(false), randomizePerFrame(false)
{
    x.Reset(MinMaxCurveMode::Constant, 0.0f);
    y.Reset(MinMaxCurveMode::Constant, 0.0f);
    z.Reset(MinMaxCurveMode::Constant, 0.0f);
}

void ForceModule::SeedFrameRandom(const ParticleSystemSettings& settings)
{
    frameRandom.Seed(settings.randomSeed);
}

void ForceModule::Update(const ParticleSystemSettings& settings, const ParticlePlaybackState& state, ParticleArrays& p,
                         size_t first, size_t end, const float4& deltaTime)
{
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    Matrix3x3f m;
    const bool convert = GetModuleSpaceConversion(m, settings.moveWithTransform == 1, inWorldSpace,
                                                  Matrix3x3f(state.localToWorld), Matrix3x3f(state.worldToLocal));
    // One random axis is enough to draw factors for all three. If none is random, r stays unset
    // and must not be read.
    const bool random = CurveUsesRandom(x) || CurveUsesRandom(y) || CurveUsesRandom(z);
    for (size_t i = first; i < end; i += 4)
    {
        // Ages are stored as percentages: 25 becomes 0.25.
        const float4 t = LoadLanes(p.agePercent.data(), i, end) * float4(0.01f);
        float4 r[3];
        // Ten particles make three groups and so nine generator steps. This is the branch that
        // keeps Update from being const.
        if (randomizePerFrame)
        {
            // Three steps per group whatever the modes, so the sequence depends on the count only.
            for (int a = 0; a < 3; ++a)
            {
                float f[4];
                frameRandom.NextFloats(f);
                r[a] = float4::Load(f);
            }
        }
        else if (random)
        {
            uint32_t seeds[4];
            LoadGroupSeeds(p, i, end, seeds);
            DrawGroupFactors(seeds, kRandomOffset, 3, r);
        }
        float4 v[3];
        for (int a = 0; a < 3; ++a)
            v[a] = curves[a]->Evaluate4(t, r[a]);
        // The conversion mixes the axes, so all three values must be ready before it.
        if (convert)
            TransformLanes(m, v);
        for (int a = 0; a < 3; ++a)
            AddToLanes(p.velocity[a].data(), i, end, v[a] * deltaTime);
    }
}

void ForceModule::UpdateProcedural(const ParticleSystemSettings& settings, const ParticlePlaybackState& state,
                                   ParticleArrays& p, size_t first, size_t end) const
{
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    CurveIntegral4 single[3], twice[3];
    for (int a = 0; a < 3; ++a)
    {
        // The flag selects the integral: false the single one for velocity, true the double one
        // for position. Preparing once here serves every group.
        single[a].Prepare(*curves[a], false);
        twice[a].Prepare(*curves[a], true);
    }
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
        float4 dv[3], dp[3];
        for (int a = 0; a < 3; ++a)
        {
            // The integrals run over normalised age, so each integration brings in one factor of
            // lifetime. A constant force of 2 with lifetime 4 at t = 0.5 gives 4 x 1 = 4 for
            // velocity and 16 x 0.25 = 4 for position, the same as 2 x 2 s and half of 2 x (2 s)
            // squared.
            dv[a] = lifetime * single[a].Evaluate4(t, r[a]);
            dp[a] = lifetime * lifetime * twice[a].Evaluate4(t, r[a]);
        }
        if (convert)
        {
            TransformLanes(m, dv);
            TransformLanes(m, dp);
        }
        for (int a = 0; a < 3; ++a)
        {
            // These are totals since birth, not steps, so velocity and position must not already
            // contain this force; a second call on the same values would count it twice.
            AddToLanes(p.velocity[a].data(), i, end, dv[a]);
            AddToLanes(p.position[a].data(), i, end, dp[a]);
        }
    }
}

void ForceModule::CalculateProceduralBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Matrix4x4f& worldToLocal,
                                            float longestLifetime) const
{
    const std::pair<float, float> ranges[3] = {x.FindDoubleIntegralRange(), y.FindDoubleIntegralRange(),
                                               z.FindDoubleIntegralRange()};
    // Uses the same squared lifetime as the position term: a range up to 0.5 with a longest
    // lifetime of 3 reaches 4.5.
    GrowByDisplacementBox(boundsMin, boundsMax, ranges, longestLifetime * longestLifetime, inWorldSpace,
                          Matrix3x3f(worldToLocal));
}

bool ForceModule::FitsProcedural() const
{
    // Factors redrawn on each update have no closed form, and every axis must have a curve the
    // integrals can handle.
    return !randomizePerFrame && x.FitsPiecewisePolynomials() && y.FitsPiecewisePolynomials() &&
           z.FitsPiecewisePolynomials();
}
