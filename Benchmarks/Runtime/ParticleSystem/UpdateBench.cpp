#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr size_t kLiveParticles = 100000;
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kGravity = -9.81f;

void FillParticles(ParticleArrays& p)
{
    p.Resize(kLiveParticles);
    for (size_t i = 0; i < kLiveParticles; ++i)
    {
        for (int a = 0; a < 3; ++a)
        {
            p.position[a][i] = static_cast<float>(i % 97) * 0.01f;
            p.velocity[a][i] = a == 1 ? 2.0f : 0.5f;
            p.animatedVelocity[a][i] = 0.0f;
        }
        p.size[0][i] = 1.0f;
        p.rotation[2][i] = 0.0f;
        p.agePercent[i] = 0.0f;
        // Lives far longer than the measurement: nothing dies, the kill test still runs.
        p.invStartLifetime[i] = 1.0f / 100000.0f;
        p.color[i] = 0xffffffffu;
        p.randomSeed[i] = static_cast<uint32_t>(i);
    }
}

// One update of one system with 100,000 live particles: the Initial module's gravity, no
// emission, ageing, integration, the kill test and the bounds.
void BM_ParticleSystemUpdate(benchmark::State& state)
{
    SetParticleGravityWarningLogged(true); // no physics module here: the default gravity
    ParticleSystemSettings settings;
    ParticlePlaybackState playback;
    ParticleModuleSet modules;
    ParticleArrays arrays;
    modules.initialModule.gravityModifier.Reset(MinMaxCurveMode::Constant, 1.0f);
    modules.emissionModule.enabled = false;
    modules.shapeModule.enabled = false;
    playback.playState = 1;
    playback.restartPending = false;
    playback.proceduralAllowed = false;
    FillParticles(arrays);
    ParticleUpdateJobData data;
    data.settings = &settings;
    data.state = &playback;
    data.shared = ParticleJobData{&arrays, &modules};
    for (auto _ : state)
    {
        ParticleSystem::Update(data, 0, 0, kFrame);
        benchmark::DoNotOptimize(arrays.position[1].data());
        benchmark::ClobberMemory();
    }
    if (arrays.Count() != kLiveParticles)
        state.SkipWithError("particles died");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kLiveParticles));
}
BENCHMARK(BM_ParticleSystemUpdate);

// The same arrays through one plain loop: ageing, gravity, integration and the kill test.
void BM_ParticleUpdatePlainLoop(benchmark::State& state)
{
    ParticleArrays p;
    FillParticles(p);
    for (auto _ : state)
    {
        size_t count = p.Count();
        const float g = kGravity * kFrame;
        for (size_t i = 0; i < count;)
        {
            float& age = p.agePercent[i];
            age = std::min(age + kFrame * 100.0f * p.invStartLifetime[i], 100.00001f);
            p.velocity[1][i] += g;
            for (int a = 0; a < 3; ++a)
                p.position[a][i] += p.velocity[a][i] * kFrame;
            if (age > 100.0f)
            {
                p.CopyParticle(i, --count);
                continue;
            }
            ++i;
        }
        p.Resize(count);
        benchmark::DoNotOptimize(p.position[1].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kLiveParticles));
}
BENCHMARK(BM_ParticleUpdatePlainLoop);
} // namespace
