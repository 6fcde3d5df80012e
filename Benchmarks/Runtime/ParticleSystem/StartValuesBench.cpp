/*
 * Times giving start values to 100,000 new particles, once through InitialModule::StartParticles
 * and once in a plain loop that draws from the same kind of generator. The module's curves are set
 * to random constants, and the plain loop writes those ranges out as literals, so a change to one
 * side must be made in the other. Both rewrite the same particles each iteration, and the random
 * stream runs on.
 */
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/ParticleArrays.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

#include <benchmark/benchmark.h>
#include <cstring>

namespace
{
constexpr size_t kNewParticles = 100000;
// The identity: the emitter sits at the origin unrotated, which is why the plain loop can write
// zero positions and a velocity along +z.
const Matrix4x4f kEmitter{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void RandomConstants(MinMaxCurve& c, float lo, float hi)
{
    // Reset takes the upper bound; the lower one is set after it, so that Reset cannot overwrite
    // it.
    c.Reset(MinMaxCurveMode::RandomBetweenConstants, hi);
    c.minScalar = lo;
}

// Start values of 100,000 new particles: lifetime, size, rotation and colour random constants.
void BM_InitialModuleStartParticles(benchmark::State& state)
{
    InitialModule m;
    RandomConstants(m.startLifetime, 1.0f, 3.0f);
    RandomConstants(m.startSpeed, 2.0f, 4.0f);
    RandomConstants(m.startSize, 0.5f, 2.0f);
    RandomConstants(m.startRotation, -1.0f, 1.0f);
    m.startColor.SetMode(static_cast<uint16_t>(MinMaxGradientMode::RandomBetweenColors));
    m.startColor.minColor = ColorRGBAf(1, 0, 0, 1);
    m.startColor.maxColor = ColorRGBAf(0, 0, 1, 1);
    ParticleSystemSettings settings;
    m.Reseed(settings);
    ParticleArrays p;
    p.Resize(kNewParticles);
    for (auto _ : state)
    {
        m.StartParticles(settings, p, kEmitter, 0, 1.0f);
        benchmark::DoNotOptimize(p.color.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kNewParticles);
}
BENCHMARK(BM_InitialModuleStartParticles);

// The same xorshift draws into the same arrays, one plain loop over blocks of four.
void BM_StartValuesPlainLoop(benchmark::State& state)
{
    RandomGenerator4 random;
    random.Seed(0);
    ParticleArrays p;
    p.Resize(kNewParticles);
    const ColorRGBA32 low(255, 0, 0, 255), high(0, 0, 255, 255);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kNewParticles; i += 4)
        {
            uint32_t seeds[4];
            float life[4], size[4], rotation[4], color[4], sign[4];
            // The seeds are drawn first because the direction generator below is seeded from them.
            random.Next(seeds);
            // A separate generator per block, so drawing the rotation's direction takes nothing
            // from the main stream and the later draws keep their order.
            RandomGenerator4 direction;
            direction.SeedFromParticles(seeds, InitialModule::kRotationDirectionOffset);
            direction.NextFloats(sign);
            random.NextFloats(life);
            random.NextFloats(size);
            random.NextFloats(rotation);
            random.NextFloats(color);
            for (int k = 0; k < 4; ++k)
            {
                const size_t n = i + static_cast<size_t>(k);
                p.randomSeed[n] = seeds[k];
                p.position[0][n] = p.position[1][n] = p.position[2][n] = 0.0f;
                p.velocity[0][n] = p.velocity[1][n] = 0.0f;
                p.velocity[2][n] = 1.0f;
                p.animatedVelocity[0][n] = p.animatedVelocity[1][n] = p.animatedVelocity[2][n] = 0.0f;
                p.agePercent[n] = 0.0f;
                // Lifetime runs from 1 to 3 and is stored as its inverse: a draw of 0.5 gives a
                // lifetime of 2 and stores 0.5.
                p.invStartLifetime[n] = 1.0f / (1.0f + 2.0f * life[k]);
                // A draw of 0.5 gives 0.5 + 0.75 = 1.25, midway between 0.5 and 2.
                p.size[0][n] = 0.5f + 1.5f * size[k];
                p.rotation[2][n] = (sign[k] > 0.0f ? 1.0f : -1.0f) * (-1.0f + 2.0f * rotation[k]);
                const ColorRGBA32 c = LerpColor32(low, high, ColorLerpFactor(color[k]));
                // The colour array holds plain 32-bit words, so the four colour bytes are copied
                // in as they are.
                std::memcpy(&p.color[n], &c, 4);
            }
        }
        benchmark::DoNotOptimize(p.color.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kNewParticles);
}
BENCHMARK(BM_StartValuesPlainLoop);
} // namespace
