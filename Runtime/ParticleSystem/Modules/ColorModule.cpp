/*
 * Tints particles by age: the normalised age picks the gradient position, and the shared gradient
 * kernel applies the colour to a whole batch or to one particle.
 */
#include "Runtime/ParticleSystem/Modules/ColorModule.h"

#include "Runtime/ParticleSystem/Modules/GradientColorKernel.h"

ColorModule::ColorModule() : ParticleSystemModule(false), gradient(MinMaxGradientMode::OneGradient) {}

void ColorModule::Update(const ParticleRenderInput& particles, ColorRGBA32* colors) const
{
    ApplyGradientToColors(gradient, particles, kRandomOffset, colors,
                          [&particles](size_t first, float t[4])
                          {
                              // agePercent runs on a 0 to 100 scale, while the gradient is read
                              // from 0 to 1.
                              for (int i = 0; i < 4; ++i)
                                  t[i] = particles.agePercent[first + i] * 0.01f;
                          });
}

void ColorModule::UpdateSingle(const SingleParticle& particle, ColorRGBA32& color) const
{
    // A zero start lifetime would divide by zero, so it reads the gradient's start. Lifetime 4
    // with 1 remaining gives 0.75.
    const float t = particle.startLifetime != 0.0f
                        ? (particle.startLifetime - particle.remainingLifetime) / particle.startLifetime
                        : 0.0f;
    const uint32_t seeds[4] = {particle.randomSeed, particle.randomSeed, particle.randomSeed, particle.randomSeed};
    float r[4];
    ParticleRandomFloats(seeds, kRandomOffset, r);
    ApplyGradientToColor(gradient, t, r[0], color);
}
