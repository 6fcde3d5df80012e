/*
 * Scales particle sizes by curves sampled at the particle's speed. The batch and the
 * single-particle path both take the length of velocity plus animated velocity and map it through
 * the range to a curve time. The scaling itself is left to the helpers shared with size over
 * lifetime, so the two paths must keep the same speed formula and random offset to agree.
 */
#include "Runtime/ParticleSystem/Modules/SizeBySpeedModule.h"

#include "Runtime/ParticleSystem/Modules/SizeModule.h"

#include <cmath>

namespace
{
// clamp(speed * scale + offset, 0, 1); NaN gives 0.
float SizeSpeedTime(float speed, std::pair<float, float> scaleOffset)
{
    const float t = speed * scaleOffset.first + scaleOffset.second;
    return t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
}
} // namespace

SizeBySpeedModule::SizeBySpeedModule() : ParticleSystemModule(false), range(0.0f, 1.0f)
{
    for (MinMaxCurve& curve : curves)
        curve.Reset(MinMaxCurveMode::Curve, 1.0f);
}

void SizeBySpeedModule::Validate()
{
    // Only the lower end moves: (5, 5) becomes (4.999, 5), so equal ends do not reach the scale
    // and offset calculation.
    range.x = std::fmin(range.x, range.y - 0.001f);
}

void SizeBySpeedModule::Update(const ParticleRenderInput& particles, bool usesSize3D, float* const sizes[3]) const
{
    // Computed once for the whole batch; with range (2, 6), a speed of 3 gives time 0.25.
    const std::pair<float, float> scaleOffset = RangeToScaleOffset(range);
    ScaleParticleSizes(curves, separateAxes, usesSize3D, particles, kRandomOffset, sizes,
                       [&particles, scaleOffset](size_t first, float t[4])
                       {
                           for (int i = 0; i < 4; ++i)
                           {
                               // All four lanes are read without a count check, so the velocity
                               // arrays must be readable through first + 3.
                               const size_t k = first + i;
                               float squared = 0.0f;
                               for (int a = 0; a < 3; ++a)
                               {
                                   const float v = particles.velocity[a][k] + particles.animatedVelocity[a][k];
                                   squared += v * v;
                               }
                               // A NaN sum fails the comparison and counts as speed 0.
                               t[i] = SizeSpeedTime(squared > 0.0f ? std::sqrt(squared) : 0.0f, scaleOffset);
                           }
                       });
}

void SizeBySpeedModule::UpdateSingle(const SingleParticle& particle, bool usesSize3D, float sizes[3]) const
{
    const Vector3f v(particle.velocity.x + particle.animatedVelocity.x,
                     particle.velocity.y + particle.animatedVelocity.y,
                     particle.velocity.z + particle.animatedVelocity.z);
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    const float t = SizeSpeedTime(squared > 0.0f ? std::sqrt(squared) : 0.0f, RangeToScaleOffset(range));
    ScaleParticleSize(curves, separateAxes, usesSize3D, particle.randomSeed, kRandomOffset, t, sizes);
}
