// The particle frame update (BeginUpdateAll + EndUpdateAll) over 8 playing systems of 12,500 living
// particles each, in lane jobs on 4 workers and the waiting thread against none (every family on
// the waiting thread).
#include "Benchmarks/Runtime/ParticleSystem/ParticleBenchWorld.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
constexpr int kFrameSystems = 8;
constexpr size_t kFrameParticles = 12500;

// Time moves only here: the shared clock value goes up by a sixtieth of a second, then Update
// reads it through the FrameBenchClock callback. The clock must move first, or Update would read
// the same time as a frame earlier.
void AdvanceFrame(TimeManager& time)
{
    g_FrameBenchNow += 1.0 / 60.0;
    time.Update();
}

// Builds one playing system on its own game object. The transform is added and the object
// activated before the particle system joins it. The caller owns the result and ends it by
// destroying the game object.
ParticleSystem* MakeFrameBenchSystem(int index)
{
    auto* go = static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->ResetDefaults();
    auto* t = static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->AddComponentAtFront(t);
    go->Activate();
    auto* ps = static_cast<ParticleSystem*>(
        Object::Produce(TypeOf<ParticleSystem>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->AddComponentInternal(ps);
    ps->GetSettings().playOnAwake = false;
    // A fixed seed of index + 1 gives the systems seeds 1 to 8, the same in every run.
    ps->GetSettings().autoRandomSeed = false;
    ps->GetSettings().randomSeed = static_cast<uint32_t>(index + 1);
    // With emission off, SetParticles below is what fills the system, so the count can be checked
    // against 12,500 at the end.
    ps->GetModules().emissionModule.enabled = false;
    ps->GetModules().initialModule.gravityModifier.Reset(MinMaxCurveMode::Constant, 1.0f);
    // Living far longer than the measurement: the count stays.
    std::vector<ScriptParticle> particles(kFrameParticles);
    for (size_t i = 0; i < kFrameParticles; ++i)
    {
        ScriptParticle& s = particles[i];
        s = ScriptParticle{};
        s.position = Vector3f(static_cast<float>(i % 97) * 0.01f, 0.0f, static_cast<float>(index));
        s.velocity = Vector3f(0.5f, 2.0f, 0.5f);
        s.startSize = Vector3f(1, 1, 1);
        s.axisOfRotation = Vector3f(0, 0, 1);
        s.color = 0xffffffffu;
        s.randomSeed = static_cast<uint32_t>(i);
        s.remainingLifetime = s.startLifetime = 100000.0f;
    }
    ps->Play();
    ps->SetParticles(particles.data(), particles.size());
    return ps;
}

void BM_ParticleFrameUpdate(benchmark::State& state)
{
    TimeManager& time = FrameBenchWorld();
    // The benchmark's argument is the worker count, 0 or 4. The job system must exist before the
    // first BeginUpdateAll.
    CreateJobSystemWithWorkers(static_cast<unsigned>(state.range(0)));
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < kFrameSystems; ++i)
        systems.push_back(MakeFrameBenchSystem(i));
    AdvanceFrame(time);
    AdvanceFrame(time);
    for (auto _ : state)
    {
        AdvanceFrame(time);
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
        benchmark::ClobberMemory();
    }
    for (ParticleSystem* ps : systems)
    {
        // A lost particle would make later frames cheaper and the item count wrong, so the run is
        // reported as failed.
        if (ps->GetArrays().Count() != kFrameParticles)
            state.SkipWithError("particles died");
        DestroyObjectChecked(&ps->GetGameObject(), false);
    }
    // Each run makes its own job system, so this one has to go before the next run asks for
    // another worker count.
    DestroyJobSystem();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kFrameSystems * kFrameParticles));
}
} // namespace

// Wall time is measured because the work is spread over threads; the library's default CPU time
// counts the main thread alone.
BENCHMARK(BM_ParticleFrameUpdate)->Arg(0)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);
