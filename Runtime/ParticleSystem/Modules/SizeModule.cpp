/*
 * Scales particle sizes by curves sampled at normalised age, for a batch or one particle. The
 * single-particle scaling at the end also serves size by speed, which passes its own time and
 * random offset.
 */
#include "Runtime/ParticleSystem/Modules/SizeModule.h"

SizeModule::SizeModule() : ParticleSystemModule(false)
{
    for (MinMaxCurve& curve : curves)
        curve.Reset(MinMaxCurveMode::Curve, 1.0f);
}

void SizeModule::Update(const ParticleRenderInput& particles, bool usesSize3D, float* const sizes[3]) const
{
    const float* const age = particles.agePercent;
    ScaleParticleSizes(curves, separateAxes, usesSize3D, particles, kRandomOffset, sizes,
                       [age](size_t first, float t[4])
                       {
                           // Age is a percentage here: 25 becomes time 0.25.
                           for (int i = 0; i < 4; ++i)
                               t[i] = age[first + i] * 0.01f;
                       });
}

void SizeModule::UpdateSingle(const SingleParticle& particle, bool usesSize3D, float sizes[3]) const
{
    // Lifetime 4 with 3 remaining gives 0.25; a zero lifetime samples the curve's start instead of
    // dividing by zero.
    const float t = particle.startLifetime != 0.0f
                        ? (particle.startLifetime - particle.remainingLifetime) / particle.startLifetime
                        : 0.0f;
    ScaleParticleSize(curves, separateAxes, usesSize3D, particle.randomSeed, kRandomOffset, t, sizes);
}

void ScaleParticleSize(const MinMaxCurve (&curves)[3], bool separateAxes, bool usesSize3D, uint32_t randomSeed,
                       uint32_t randomOffset, float t, float sizes[3])
{
    const uint32_t seeds[4] = {randomSeed, randomSeed, randomSeed, randomSeed};
    float r[4];
    ParticleRandomFloats(seeds, randomOffset, r);
    for (int a = 0; a < (usesSize3D ? 3 : 1); ++a)
    {
        // Every axis uses the same random number, so a shared curve scales them equally.
        const float value = curves[separateAxes ? a : 0].Evaluate(t, r[0]);
        // Negative or NaN curve values collapse the size to 0.
        sizes[a] *= value > 0.0f ? value : 0.0f;
    }
}
