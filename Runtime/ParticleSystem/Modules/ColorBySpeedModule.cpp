/*
 * Tints particles by speed: the length of velocity plus animated velocity is mapped to a 0 to 1
 * gradient position and handed to the shared gradient kernel. Update supplies positions four at a
 * time through a callback, while UpdateSingle does the same for one particle. Both take their
 * random number from the particle's seed and kRandomOffset, so the two paths must keep using the
 * same offset to agree on a colour.
 */
#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"

#include "Runtime/ParticleSystem/Modules/GradientColorKernel.h"

#include <cmath>

namespace
{
// clamp(speed * scale + offset, 0, 1); NaN gives 0.
float SpeedTime(float speed, std::pair<float, float> scaleOffset)
{
    const float t = speed * scaleOffset.first + scaleOffset.second;
    return t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
}

float Speed(float x, float y, float z)
{
    // Written as a positive test so that a NaN sum gives speed 0 as well.
    const float squared = x * x + y * y + z * z;
    return squared > 0.0f ? std::sqrt(squared) : 0.0f;
}
} // namespace

ColorBySpeedModule::ColorBySpeedModule()
    : ParticleSystemModule(false), gradient(MinMaxGradientMode::OneGradient), range(0.0f, 1.0f)
{
}

void ColorBySpeedModule::Validate()
{
    // Keeps the two ends apart, so equal or reversed ends still leave a width to map over: (5, 5)
    // becomes (4.999, 5).
    range.x = std::fmin(range.x, range.y - 0.001f);
}

void ColorBySpeedModule::Update(const ParticleRenderInput& particles, ColorRGBA32* colors) const
{
    // Worked out once per call and captured by value. A range of (2, 6) gives scale 0.25 and
    // offset -0.5, so speed 3 lands at 0.25.
    const std::pair<float, float> scaleOffset = RangeToScaleOffset(range);
    ApplyGradientToColors(gradient, particles, kRandomOffset, colors,
                          [&particles, scaleOffset](size_t first, float t[4])
                          {
                              for (int i = 0; i < 4; ++i)
                              {
                                  const size_t k = first + i;
                                  const float speed =
                                      Speed(particles.velocity[0][k] + particles.animatedVelocity[0][k],
                                            particles.velocity[1][k] + particles.animatedVelocity[1][k],
                                            particles.velocity[2][k] + particles.animatedVelocity[2][k]);
                                  t[i] = SpeedTime(speed, scaleOffset);
                              }
                          });
}

void ColorBySpeedModule::UpdateSingle(const SingleParticle& particle, ColorRGBA32& color) const
{
    const Vector3f v(particle.velocity.x + particle.animatedVelocity.x,
                     particle.velocity.y + particle.animatedVelocity.y,
                     particle.velocity.z + particle.animatedVelocity.z);
    const float t = SpeedTime(Speed(v.x, v.y, v.z), RangeToScaleOffset(range));
    // The random helper works on four seeds, so the one seed is repeated and only r[0] is used.
    const uint32_t seeds[4] = {particle.randomSeed, particle.randomSeed, particle.randomSeed, particle.randomSeed};
    float r[4];
    ParticleRandomFloats(seeds, kRandomOffset, r);
    ApplyGradientToColor(gradient, t, r[0], color);
}
