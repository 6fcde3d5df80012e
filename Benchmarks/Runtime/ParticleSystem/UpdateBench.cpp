#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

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

// The same arithmetic as the fastest honest plain loops: raw arrays, no engine containers. Ageing,
// gravity, integration and the kill test (a dead particle takes the last one's place).
void BM_ParticleUpdatePlainLoop(benchmark::State& state)
{
    std::unique_ptr<float[]> storage(new float[8 * kLiveParticles]);
    float* __restrict age = storage.get();
    float* __restrict invLifetime = age + kLiveParticles;
    float* __restrict position[3] = {invLifetime + kLiveParticles, invLifetime + 2 * kLiveParticles,
                                     invLifetime + 3 * kLiveParticles};
    float* __restrict velocity[3] = {position[2] + kLiveParticles, position[2] + 2 * kLiveParticles,
                                     position[2] + 3 * kLiveParticles};
    for (size_t i = 0; i < kLiveParticles; ++i)
    {
        for (int a = 0; a < 3; ++a)
        {
            position[a][i] = static_cast<float>(i % 97) * 0.01f;
            velocity[a][i] = a == 1 ? 2.0f : 0.5f;
        }
        age[i] = 0.0f;
        invLifetime[i] = 1.0f / 100000.0f;
    }
    size_t count = kLiveParticles;
    for (auto _ : state)
    {
        // One vectorisable pass over every array; the kill pass only when a particle died.
        const float g = kGravity * kFrame;
        bool died = false;
        for (size_t i = 0; i < count; ++i)
        {
            age[i] = std::min(age[i] + kFrame * 100.0f * invLifetime[i], 100.00001f);
            velocity[1][i] += g;
            position[0][i] += velocity[0][i] * kFrame;
            position[1][i] += velocity[1][i] * kFrame;
            position[2][i] += velocity[2][i] * kFrame;
            died |= age[i] > 100.0f;
        }
        for (size_t i = 0; died && i < count;)
        {
            if (age[i] <= 100.0f)
            {
                ++i;
                continue;
            }
            --count;
            age[i] = age[count];
            invLifetime[i] = invLifetime[count];
            for (int a = 0; a < 3; ++a)
            {
                position[a][i] = position[a][count];
                velocity[a][i] = velocity[a][count];
            }
        }
        benchmark::DoNotOptimize(position[1]);
        benchmark::ClobberMemory();
    }
    if (count != kLiveParticles)
        state.SkipWithError("particles died");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kLiveParticles));
}
BENCHMARK(BM_ParticleUpdatePlainLoop);
} // namespace
