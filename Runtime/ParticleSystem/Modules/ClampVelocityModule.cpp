/*
 * Slows particles towards a speed limit in groups of four, either on the length of the motion or
 * on each axis separately. Update first turns dampen and the four time steps into one removal
 * factor per lane, then adds velocity and animatedVelocity, limits the sum through LimitValue and
 * writes back the sum less animatedVelocity. Validate has to run after settings change, as Update
 * relies on dampen lying in 0..1.
 */
#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"

#include "Runtime/ParticleSystem/Modules/ModuleKernels.h"
#include "Runtime/ParticleSystem/ParticleKernelData.h"
#include "Runtime/ParticleSystem/ParticlePlaybackState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

#include <cmath>

ClampVelocityModule::ClampVelocityModule()
    : ParticleSystemModule(false), inWorldSpace(false), separateAxis(false), dampen(1.0f)
{
}

void ClampVelocityModule::Validate()
{
    dampen = dampen >= 0.0f ? std::fmin(dampen, 1.0f) : 0.0f;
    for (MinMaxCurve* c : {&x, &y, &z, &magnitude})
    {
        c->scalar = c->scalar >= 0.0f ? c->scalar : 0.0f;
        // Rebuild follows the correction, so it works from the held scalar.
        c->Rebuild();
    }
}

namespace
{
// w + (limit - w) f above the limit, else w.
float4 LimitValue(float4 w, float4 limit, float4 f)
{
    // Select takes its second value where the mask is set. w = 10, limit = 4, f = 0.5 gives 7; w =
    // 3 stays 3.
    return Select(w, w + (limit - w) * f, CompareGreater(w, limit));
}
} // namespace

void ClampVelocityModule::Update(const ParticleSystemSettings& settings, const ParticlePlaybackState& state,
                                 ParticleArrays& p, size_t first, size_t end, const float4& deltaTime) const
{
    float steps[4], factors[4];
    deltaTime.Store(steps);
    // What remains of the excess is multiplied up over steps, so splitting a step changes nothing:
    // dampen 0.5 removes 0.5 in 1/30 s and about 0.293 in 1/60 s, and two of those leave 0.707 *
    // 0.707 = 0.5. A dampen above 1 would make the base negative and pow NaN.
    for (int k = 0; k < 4; ++k)
        factors[k] = 1.0f - std::pow(1.0f - dampen, 30.0f * steps[k]);
    const float4 f = float4::Load(factors);

    if (!separateAxis)
    {
        const bool random = CurveUsesRandom(magnitude);
        for (size_t i = first; i < end; i += 4)
        {
            // Age 50 percent becomes curve time 0.5. The last group may reach past end, which is
            // why end goes with the loads and stores.
            const float4 t = LoadLanes(p.agePercent.data(), i, end) * float4(0.01f);
            float4 r[3];
            if (random)
            {
                uint32_t seeds[4];
                LoadGroupSeeds(p, i, end, seeds);
                DrawGroupFactors(seeds, kRandomOffset, 1, r);
            }
            const float4 limit = magnitude.Evaluate4(t, r[0]);
            float4 animated[3], total[3];
            float4 speed2;
            for (int a = 0; a < 3; ++a)
            {
                animated[a] = LoadLanes(p.animatedVelocity[a].data(), i, end);
                total[a] = LoadLanes(p.velocity[a].data(), i, end) + animated[a];
                speed2 = speed2 + total[a] * total[a];
            }
            float s2[4], s[4], scale[4];
            speed2.Store(s2);
            for (int k = 0; k < 4; ++k)
                s[k] = s2[k] > 0.0f ? std::sqrt(s2[k]) : 0.0f;
            float limited[4];
            LimitValue(float4::Load(s), limit, f).Store(limited);
            // Direction x the limited speed; a near-zero motion becomes none.
            for (int k = 0; k < 4; ++k)
                scale[k] = s2[k] > 1e-5f ? limited[k] / s[k] : 0.0f;
            const float4 sc = float4::Load(scale);
            // Velocity 6 and animated 4 on one axis make 10. With limit 5 and f = 1 the scale is
            // 0.5, so velocity becomes 1 and the sum 5.
            for (int a = 0; a < 3; ++a)
                StoreLanes(p.velocity[a].data(), i, end, total[a] * sc - animated[a]);
        }
        return;
    }

    Matrix3x3f toSimulation, fromSimulation;
    const bool convert =
        GetModuleSpaceConversions(toSimulation, fromSimulation, settings.moveWithTransform == 1, inWorldSpace,
                                  Matrix3x3f(state.localToWorld), Matrix3x3f(state.worldToLocal));
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    // One random curve is enough to draw for three axes, so r[a] matches its axis whichever curve
    // uses it.
    const bool random = CurveUsesRandom(x) || CurveUsesRandom(y) || CurveUsesRandom(z);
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
        float4 animated[3], total[3];
        for (int a = 0; a < 3; ++a)
        {
            animated[a] = LoadLanes(p.animatedVelocity[a].data(), i, end);
            total[a] = LoadLanes(p.velocity[a].data(), i, end) + animated[a];
        }
        if (convert)
            TransformLanes(fromSimulation, total);
        for (int a = 0; a < 3; ++a)
        {
            const float4 limit = curves[a]->Evaluate4(t, r[a]);
            const float4 zero(0.0f);
            // The limit applies to the size of a component, so the sign is taken off and put back:
            // -10 with limit 4 and f = 0.5 becomes -7.
            const float4 negative = CompareGreater(zero, total[a]);
            const float4 w = Select(total[a], zero - total[a], negative);
            const float4 limited = LimitValue(w, limit, f);
            total[a] = Select(limited, zero - limited, negative);
        }
        if (convert)
            TransformLanes(toSimulation, total);
        for (int a = 0; a < 3; ++a)
            StoreLanes(p.velocity[a].data(), i, end, total[a] - animated[a]);
    }
}
