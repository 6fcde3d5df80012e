/*
 * Adds a share of the emitter's velocity to the particles' animated velocity, scaled by a curve
 * over their age. The source is either the emitter's velocity now or the one stored for each
 * particle, depending on the mode. Several early exits come first, so many configurations change
 * nothing here.
 */
#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"

#include "Runtime/ParticleSystem/Modules/ModuleKernels.h"
#include "Runtime/ParticleSystem/ParticlePlaybackState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

#include <cmath>

InheritVelocityModule::InheritVelocityModule() : ParticleSystemModule(false), m_Mode(0)
{
    m_Curve.Reset(MinMaxCurveMode::Constant, 0.0f);
}

void InheritVelocityModule::Validate()
{
    SetMode(m_Mode);
    // fmax and fmin return the other operand for NaN, so a NaN scalar ends at -100000 and an
    // infinite one at the nearer limit.
    m_Curve.scalar = std::fmin(std::fmax(m_Curve.scalar, -100000.0f), 100000.0f);
    m_Curve.Rebuild();
}

void InheritVelocityModule::Update(const ParticleSystemSettings& settings, const ParticlePlaybackState& state,
                                   ParticleArrays& p, size_t first, size_t end) const
{
    // The value 1 marks simulation in world space; other systems inherit nothing.
    if (settings.moveWithTransform != 1)
        return;
    const MinMaxCurveMode curveMode = m_Curve.GetMode();
    const bool current = GetMode() == InheritVelocityMode::Current;
    if (!current && (curveMode == MinMaxCurveMode::Constant || curveMode == MinMaxCurveMode::RandomBetweenConstants))
        return;
    // Birth velocities exist only while Initial takes a curve; without them nothing is inherited.
    if (!current && !p.hasEmitterVelocity)
        return;
    const bool random = CurveUsesRandom(m_Curve);
    for (size_t i = first; i < end; i += 4)
    {
        const float4 t = LoadLanes(p.agePercent.data(), i, end) * float4(0.01f);
        float4 r[3];
        if (random)
        {
            uint32_t seeds[4];
            LoadGroupSeeds(p, i, end, seeds);
            // One curve needs one factor, so only r[0] is filled, and only for random modes.
            DrawGroupFactors(seeds, kRandomOffset, 1, r);
        }
        const float4 k = m_Curve.Evaluate4(t, r[0]);
        for (int a = 0; a < 3; ++a)
        {
            // An emitter velocity of 4 with a curve value of 0.5 adds 2 on that axis.
            const float4 source =
                current ? float4((&state.emitterVelocity.x)[a]) : LoadLanes(p.emitterVelocity[a].data(), i, end);
            AddToLanes(p.animatedVelocity[a].data(), i, end, source * k);
        }
    }
}
