// The trigger module on 100,000 moving particles against six sphere colliders (enter callback, so
// the inside bits are kept), against a plain loop making the same swept-sphere tests and bit
// updates. Both move the particles by the same step first (turning at the unit cube's faces), so
// particles keep entering and leaving.
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Benchmarks/Runtime/Physics/PhysicsBenchClasses.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/SphereCollider.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

namespace
{
constexpr size_t kTriggerParticles = 100000;
constexpr float kTriggerStep = 0.02f;
constexpr float kTriggerShapeRadius = 0.3f;
constexpr float kTriggerParticleSize = 0.02f;
// Neighbouring centres are about 0.85 apart and each shape reaches 0.31 with the particle's
// radius, which leaves a gap of about 0.23. One step moves a particle at most about 0.10, so a
// single sweep cannot touch two shapes.
const Vector3f kTriggerShapeCentres[6] = {{0.6f, 0, 0},  {-0.6f, 0, 0}, {0, 0.6f, 0},
                                          {0, -0.6f, 0}, {0, 0, 0.6f},  {0, 0, -0.6f}};

GameObject* MakeTriggerBenchObject(const Vector3f& position)
{
    auto* go = MakeBenchObject<GameObject>();
    go->ResetDefaults();
    auto* t = MakeBenchObject<Transform>();
    go->AddComponentAtFront(t);
    t->SetLocalPosition(position);
    // Activated once the transform is attached and placed; the callers add their own component to
    // the active object afterwards.
    go->Activate();
    return go;
}

// A resting system (world space) of particles in the unit cube, with the six shapes around its
// centre; the engine and the physics kit once per process.
struct TriggerBenchScene
{
    // Belongs to the first entry of objects, so it must not be used once the destructor has run.
    ParticleSystem* ps = nullptr;
    std::vector<GameObject*> objects;

    TriggerBenchScene()
    {
        StartSceneBenchEngine(&RegisterPhysicsBenchClasses);
        // A scene is built each time a benchmark function runs, while the manager outlives the
        // scene, so it is made only when none is set.
        if (GetManagerByIndex(kPhysicsManager) == nullptr)
        {
            auto* manager = MakeBenchObject<PhysicsManager>();
            manager->ResetDefaults();
            SetManagerByIndex(kPhysicsManager, manager);
        }
        GameObject* system = MakeTriggerBenchObject(Vector3f(0, 0, 0));
        objects.push_back(system);
        ps = static_cast<ParticleSystem*>(AddComponent(*system, TypeOf<ParticleSystem>()));
        ps->GetSettings().moveWithTransform = 1;
        ParticleModuleSet& m = ps->GetModules();
        // Nothing is emitted: the particles are the ones written into the arrays below.
        m.emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 0.0f);
        TriggerModule& trigger = m.triggerModule;
        trigger.enabled = true;
        // Only entering is reported, which leaves triggerEnter as the one list the benchmark
        // reads.
        trigger.inside = trigger.outside = trigger.exit = static_cast<int32_t>(ParticleTriggerAction::Ignore);
        trigger.enter = static_cast<int32_t>(ParticleTriggerAction::Callback);
        for (int k = 0; k < 6; ++k)
        {
            GameObject* shape = MakeTriggerBenchObject(kTriggerShapeCentres[k]);
            objects.push_back(shape);
            auto* sphere = static_cast<SphereCollider*>(AddComponent(*shape, TypeOf<SphereCollider>()));
            sphere->SetRadius(kTriggerShapeRadius);
            trigger.collisionShapes[k] = PPtr<Component>(sphere);
        }
        ParticleArrays& p = ps->GetArrays();
        p.Reserve(ParticleArrays::RoundCapacity(kTriggerParticles));
        p.Resize(kTriggerParticles);
        // The fixed seed gives both benchmarks the same particles, so their entered counters can
        // be compared.
        uint32_t r = 12345u;
        const auto next = [&r]()
        {
            r = r * 1664525u + 1013904223u;
            // The top 24 bits fit a float exactly, so the result lies in [-1, 1). A shifted value
            // of 8388608 gives 0.5, then 0.
            return static_cast<float>(r >> 8) / 16777216.0f * 2.0f - 1.0f;
        };
        for (size_t i = 0; i < kTriggerParticles; ++i)
        {
            for (int a = 0; a < 3; ++a)
            {
                // Starts lie within 0.95 of the centre on each axis, inside the faces at 1 where
                // Integrate turns particles.
                p.position[a][i] = next() * 0.95f;
                p.velocity[a][i] = next() * 3.0f;
                // Zero, because Integrate and the plain loop move particles by velocity alone.
                p.animatedVelocity[a][i] = 0.0f;
            }
            p.size[0][i] = kTriggerParticleSize;
            p.agePercent[i] = 0.0f;
            p.invStartLifetime[i] = 0.01f;
            p.randomSeed[i] = static_cast<uint32_t>(i);
        }
    }
    ~TriggerBenchScene()
    {
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroyGameObjectHierarchy(**it);
    }
    TriggerBenchScene(const TriggerBenchScene&) = delete;
    TriggerBenchScene& operator=(const TriggerBenchScene&) = delete;
};

void Integrate(ParticleArrays& p)
{
    for (int a = 0; a < 3; ++a)
    {
        float* const position = p.position[a].data();
        float* const velocity = p.velocity[a].data();
        for (size_t i = 0; i < kTriggerParticles; ++i)
        {
            position[i] += velocity[i] * kTriggerStep;
            // The position is not clamped. From 0.99 at speed 3 a particle reaches 1.05 and turns,
            // and the next step brings it back to 0.99.
            if (position[i] > 1.0f || position[i] < -1.0f)
                velocity[i] = -velocity[i];
        }
    }
}

void BM_TriggerModuleSixSpheres(benchmark::State& state)
{
    TriggerBenchScene scene;
    ParticleArrays& p = scene.ps->GetArrays();
    // Made once outside the timed loop and reused by each step; it is destroyed below while the
    // scene still exists.
    ParticleUpdateJobData* data = scene.ps->CreateUpdateJobData();
    const TriggerModule& trigger = scene.ps->GetModules().triggerModule;
    // An unresolved shape would leave the module less work than the plain loop has. There is no
    // return here, so the job data is still destroyed below.
    if (data->triggerShapes.count != 6)
        state.SkipWithError("the six shapes did not resolve to colliders");
    size_t entered = 0;
    for (auto _ : state)
    {
        Integrate(p);
        // Emptied before each update, so its size afterwards counts this step's entries alone.
        p.triggerEnter.resize_uninitialized(0);
        trigger.Update(*data, p, 0, kTriggerStep);
        entered += p.triggerEnter.size();
        benchmark::DoNotOptimize(p.triggerEnter.data());
        benchmark::ClobberMemory();
    }
    ParticleSystem::DestroyUpdateJobData(data);
    // Divided by the iterations, this is the mean number of entries per step.
    state.counters["entered"] = benchmark::Counter(static_cast<double>(entered), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kTriggerParticles));
}
BENCHMARK(BM_TriggerModuleSixSpheres)->Unit(benchmark::kMicrosecond);

// Whether the segment from a to b passes within r of c.
bool SegmentNearPoint(const Vector3f& a, const Vector3f& b, const Vector3f& c, float r)
{
    const Vector3f ab = b - a;
    const float length2 = Dot(ab, ab);
    // The projection of c onto the segment, as a fraction of its length. A particle that did not
    // move has length 0; t = 0 then tests its position and avoids dividing by zero.
    float t = length2 > 0.0f ? Dot(c - a, ab) / length2 : 0.0f;
    // Clamping keeps the nearest point on the segment. With a = 0, b = 0.06 and c = 0.36 along x,
    // t is 6 and becomes 1; the distance from b is 0.30, a hit for r = 0.31.
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    const Vector3f d = a + ab * t - c;
    return Dot(d, d) <= r * r;
}

void BM_TriggerPlainLoopSixSpheres(benchmark::State& state)
{
    TriggerBenchScene scene;
    ParticleArrays& p = scene.ps->GetArrays();
    // One bit per particle, rounded up to 1,563 words. All start clear, so particles already
    // inside a shape count as entering on the first step.
    std::vector<uint64_t> insideBits((kTriggerParticles + 63) / 64, 0);
    std::vector<uint32_t> enter;
    // A particle is added at most once per step, so the list never grows in the timed loop.
    enter.reserve(kTriggerParticles);
    size_t entered = 0;
    for (auto _ : state)
    {
        Integrate(p);
        enter.clear();
        for (size_t i = 0; i < kTriggerParticles; ++i)
        {
            const Vector3f end(p.position[0][i], p.position[1][i], p.position[2][i]);
            // Integrate has already moved the particle, so the start is found by stepping back.
            // After a turn the velocity is already reversed, but the particle is then beyond 1 on
            // that axis, while the shapes reach only 0.91.
            const Vector3f start = end - Vector3f(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]) * kTriggerStep;
            const float radius = kTriggerShapeRadius + p.size[0][i] * 0.5f;
            bool in = false;
            // One hit is enough, since the bit means inside any shape and does not tell which.
            for (int k = 0; k < 6 && !in; ++k)
                in = SegmentNearPoint(start, end, kTriggerShapeCentres[k], radius);
            uint64_t& word = insideBits[i >> 6];
            const uint64_t bit = uint64_t(1) << (i & 63);
            // The old bit must be read before the next statement overwrites it, or no entry would
            // be seen. Particle 130 uses bit 2 of word 2.
            if (in && (word & bit) == 0)
                enter.push_back(static_cast<uint32_t>(i));
            word = in ? word | bit : word & ~bit;
        }
        entered += enter.size();
        benchmark::DoNotOptimize(enter.data());
        benchmark::ClobberMemory();
    }
    state.counters["entered"] = benchmark::Counter(static_cast<double>(entered), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kTriggerParticles));
}
BENCHMARK(BM_TriggerPlainLoopSixSpheres)->Unit(benchmark::kMicrosecond);
} // namespace
