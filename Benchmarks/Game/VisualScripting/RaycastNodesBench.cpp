// "Raycast" casting 10,000 rays into a scene of 200 box colliders, against Physics::Raycast called
// directly with the same rays (the node's start and end are the boxed Vector3 values a graph hands
// it, made once). Both sides cast the same rays in the same order, so the physics kit's kept answers
// serve both alike.
// Figures (ci preset, sanitized -Og, load 9-11 on 15 CPUs, median of 3; no release build here):
// 32.8 ms against 29.1 ms a round of 10,000 casts (2,547 hits), ratio 1.13.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/VisualScripting/Nodes/RaycastNodes.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Box.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsSDK.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace RaycastNodesBench
{
using TarvoEngine::Vector3;

constexpr int kBoxes = 200;
constexpr int kCasts = 10000;

// A 20 x 10 wall of boxes at z 10 to 20; the rays start on a grid at z 0 and end beyond the wall,
// so most hit a box and some pass between.
Vector3 BoxAt(int i)
{
    return Vector3{float(i % 20) * 2.0f - 20.0f, float(i / 20) * 2.0f - 10.0f, 10.0f + float(i % 7)};
}
Vector3 StartOf(int i)
{
    return Vector3{float(i % 100) * 0.4f - 20.0f, float(i / 100) * 0.2f - 10.0f, 0.0f};
}
Vector3 EndOf(int i)
{
    return StartOf(i) + Vector3{0.3f * std::sin(float(i)), 0.3f * std::cos(float(i)), 30.0f};
}

// In static storage, which the collector scans.
struct Rays
{
    qv::Ref<qv::Array<qv::Ref<System::Object>>> starts;
    qv::Ref<qv::Array<qv::Ref<System::Object>>> ends;
};
Rays g_Rays;

Rays& World()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        if (GetManagerByIndexUnchecked(kPhysicsManager) == nullptr)
        {
            InitializePhysics();
            SetManagerByIndex(kPhysicsManager, MakeBenchObject<PhysicsManager>());
        }
        for (int i = 0; i < kBoxes; ++i)
        {
            qv::Ref<TarvoEngine::GameObject> box = TarvoEngine::GameObject::Create(QV_STR(u"Box"));
            box->get_transform()->set_position(BoxAt(i));
            box->AddComponent<TarvoEngine::BoxCollider>();
        }
        g_Rays.starts = qv::Array<qv::Ref<System::Object>>::New(kCasts);
        g_Rays.ends = qv::Array<qv::Ref<System::Object>>::New(kCasts);
        for (int i = 0; i < kCasts; ++i)
        {
            g_Rays.starts->Data()[i] = qv::BoxOf(StartOf(i));
            g_Rays.ends->Data()[i] = qv::BoxOf(EndOf(i));
        }
        return true;
    }();
    (void)built;
    return g_Rays;
}

void BM_RaycastNodeIn10000(benchmark::State& state)
{
    Rays& rays = World();
    qv::Ref<Game::RaycastNode> node = qv::New<Game::RaycastNode>();
    const TarvoEngine::LayerMask none = TarvoEngine::LayerMask::FromInt(0);
    int64_t hits = 0;
    for (auto _ : state)
        for (int i = 0; i < kCasts; ++i)
        {
            qv::Ref<TarvoEngine::GameObject> hit;
            float distance = 0.0f;
            Vector3 location{}, normal{};
            node->In(rays.starts->Data()[i], rays.ends->Data()[i], none, false, false, hit, distance, location, normal);
            hits += node->get_Hit();
        }
    state.counters["hits_per_round"] = double(hits) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kCasts);
    state.SetLabel("vs BM_PhysicsRaycastDirect10000");
}
BENCHMARK(BM_RaycastNodeIn10000)->Unit(benchmark::kMillisecond);

// The same rays straight into the physics query: direction, distance and the all-layers mask.
void BM_PhysicsRaycastDirect10000(benchmark::State& state)
{
    World();
    std::vector<Vector3, bench::SystemAllocator<Vector3>> starts(kCasts), ends(kCasts);
    for (int i = 0; i < kCasts; ++i)
    {
        starts[size_t(i)] = StartOf(i);
        ends[size_t(i)] = EndOf(i);
    }
    int64_t hits = 0;
    for (auto _ : state)
        for (size_t i = 0; i < size_t(kCasts); ++i)
        {
            const Vector3 start = starts[i], end = ends[i];
            TarvoEngine::RaycastHit hit{};
            hits += TarvoEngine::Physics::Raycast(start, Vector3::Normalize(end - start), hit,
                                                  Vector3::Distance(start, end), ~0);
        }
    state.counters["hits_per_round"] = double(hits) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kCasts);
    state.SetLabel("baseline");
}
BENCHMARK(BM_PhysicsRaycastDirect10000)->Unit(benchmark::kMillisecond);
} // namespace RaycastNodesBench
