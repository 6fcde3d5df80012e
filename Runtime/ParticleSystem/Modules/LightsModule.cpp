#include "Runtime/ParticleSystem/Modules/LightsModule.h"

#include "Runtime/ParticleSystem/ParticleArrays.h"

LightsModule::LightsModule()
    : ParticleSystemModule(false), ratio(0.0f), randomDistribution(true), color(true), range(true), intensity(true),
      maxLights(20)
{
    rangeCurve.Reset(MinMaxCurveMode::Constant, 1.0f);
    intensityCurve.Reset(MinMaxCurveMode::Constant, 1.0f);
}

void LightsModule::Validate()
{
    ratio = ratio > 0.0f ? (ratio < 1.0f ? ratio : 1.0f) : 0.0f;
    for (MinMaxCurve* curve : {&rangeCurve, &intensityCurve})
    {
        if (!(curve->scalar > 0.0f))
            curve->scalar = 0.0f;
        curve->Rebuild();
    }
    maxLights = maxLights > 0 ? maxLights : 0;
}

void LightsModule::SeedDistribution(uint32_t seed)
{
    m_DistributionRandom.Seed(seed);
    m_DistributionAccumulator = 0.0f;
}

void LightsModule::ChooseLightParticles(ParticleArrays& p, size_t first, size_t count)
{
    const size_t end = p.Count();
    if (!p.hasLightBits || p.lightBits.size() < end)
        return;
    for (size_t i = first, handled = 0; i < end; ++i, ++handled)
    {
        bool lit = false;
        if (randomDistribution)
            lit = ratio != 0.0f && m_DistributionRandom.NextFloat() <= ratio;
        else if (handled < count)
        {
            m_DistributionAccumulator += ratio;
            lit = m_DistributionAccumulator >= 1.0f;
            if (lit)
                m_DistributionAccumulator -= 1.0f;
        }
        p.lightBits.set(i, lit);
    }
}
