// The noise module's update (three-dimensional, two octaves) on 100,000 particles, its jobs of
// about 500 particles on 4 workers against none (every job on the waiting thread).
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr size_t kNoiseParticles = 100000;

void BM_NoiseModuleUpdate(benchmark::State& state)
{
    ParticleArrays p;
    p.Reserve(ParticleArrays::RoundCapacity(kNoiseParticles));
    p.Resize(kNoiseParticles);
    for (size_t i = 0; i < kNoiseParticles; ++i)
    {
        const float f = static_cast<float>(i);
        // x grows with the index up to about 1,300, while y and z repeat every 101 and 37
        // particles, so the noise is sampled at spread-out points.
        p.position[0][i] = 0.013f * f;
        p.position[1][i] = static_cast<float>(i % 101) * 0.07f;
        p.position[2][i] = static_cast<float>(i % 37) * 0.11f;
        for (int a = 0; a < 3; ++a)
            p.animatedVelocity[a][i] = 0.0f;
        p.agePercent[i] = static_cast<float>(i % 100);
        p.invStartLifetime[i] = 1.0f;
        // Multiplying by an odd number modulo 2^32 maps different indices to different values, so
        // no two particles share a seed.
        p.randomSeed[i] = static_cast<uint32_t>(i * 2654435761u);
    }
    ParticleSystemSettings settings;
    NoiseModule noise;
    noise.enabled = true;
    noise.quality = static_cast<int32_t>(NoiseQuality::ThreeDimensional);
    noise.octaves = 2;
    // Made after the particles are filled and destroyed after the loop, so neither step is timed
    // and each argument gets its own worker count.
    CreateJobSystemWithWorkers(static_cast<unsigned>(state.range(0)));
    for (auto _ : state)
    {
        noise.Update(settings, p, 0, kNoiseParticles, float4(1.0f / 60.0f), true, 0.5f);
        benchmark::DoNotOptimize(p.animatedVelocity[0].data());
        benchmark::ClobberMemory();
    }
    DestroyJobSystem();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kNoiseParticles));
}
} // namespace

// Real time covers the jobs run on workers, which the main thread's CPU time would miss.
BENCHMARK(BM_NoiseModuleUpdate)->Arg(0)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);
