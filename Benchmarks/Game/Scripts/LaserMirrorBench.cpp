// The laser mirror's UpdateBeam among 200 box colliders, 16 of them on the laser-target layer (a
// ring of targets around the mirror, the rest scattered elsewhere): the reflection, the beam and
// view-camera turns and the line cast against the target layer, against a plain C++ loop reflecting
// the beam and slab-testing the 16 boxes, with a counter of the managed bytes a call allocates.
// A mirror at rest casts the same beam into an unchanged scene every frame: the physics kit answers
// a ray asked again from the thread's recent answers while its query trees keep their version, so the
// at-rest call is the reflection, the beam and view checks and the engine's side of the cast (the
// filter judges the kept hit afresh). The turning benchmark swaps the mirror's aim between every
// two calls: the beam, the view and the cast are all done anew (no goal).
// Figures (release preset, the median of 5 repetitions a round, CPU time, each side a process of
// its own pinned to one CPU, 6 rounds alternating with the build before the kept answer, load
// 15.5-18.3 on 15 CPUs, 2026-12-21): at rest 196-305 ns against 80-126 ns, ratio 2.39-2.50
// (median 2.47; goal 4: met); turning 884-1,226 ns, ratio 7.8-11.3; before, 485-693 ns against
// 91-141 ns, ratio 4.1-6.8 (median 5.1). No managed bytes a call. Callgrind: 1,660 instructions a
// call at rest (3,670 before; the plain loop 830), of them the cast's engine side about 470 and
// the kit's kept answer about 200.
// Earlier work on the full cast: the kit is asked for the closest box of the target layer first
// (the layer's bit in the query words), the statics' tree is rebuilt from the top after the boxes
// are added, the walk goes on into the nearer child at once and enters a box on three axes at once
// without a branch; the beam and view are written only when they change, the view's and hit
// collider's transforms are asked once each, and an update on target reads transforms in five
// engine calls (the three beam points together, the beam's and the view's position and rotation
// together, the target's position, the beam's scale).
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/Core/GameNames.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemLaserMirror.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Runtime/Settings/TagManager.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <gc/gc.h>
#include <vector>

namespace LaserMirrorBench
{
using TarvoEngine::Vector3;

constexpr int kBoxes = 200;
constexpr int kTargets = 16;
constexpr int32_t kTargetLayer = 21;
constexpr float kRing = 8.0f;

// Target k sits on a ring about the mirror in the x-y plane; the others lie beyond z = 20.
Vector3 BoxAt(int i)
{
    if (i < kTargets)
    {
        const float a = 6.2831853f * float(i) / float(kTargets);
        return Vector3{kRing * std::cos(a), kRing * std::sin(a), 0.0f};
    }
    return Vector3{float(i % 10) * 3.0f - 15.0f, float((i / 10) % 10) * 3.0f - 15.0f, 20.0f + float(i / 100) * 3.0f};
}

// Made by NewBenchRecords, where the collector scans them.
struct Mirror
{
    qv::Ref<Game::PuzzleItemLaserMirror> mirror;
};
Mirror* g_Mirror = nullptr;

Mirror& World()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        if (GetManagerByIndexUnchecked(kTagManager) == nullptr)
            SetManagerByIndex(kTagManager, MakeBenchObject<TagManager>());
        GetTagManager().RegisterLayer(kTargetLayer, Game::Names::kLaserTargetLayer);
        if (GetManagerByIndexUnchecked(kPhysicsManager) == nullptr)
        {
            InitializePhysics();
            SetManagerByIndex(kPhysicsManager, MakeBenchObject<PhysicsManager>());
        }
        g_Mirror = GameBench::NewBenchRecords<Mirror>();
        qv::Ref<qv::Array<qv::Ref<TarvoEngine::Transform>>> targets =
            qv::Array<qv::Ref<TarvoEngine::Transform>>::New(kTargets);
        for (int i = 0; i < kBoxes; ++i)
        {
            qv::Ref<TarvoEngine::GameObject> box = TarvoEngine::GameObject::Create(QV_STR(u"Box"));
            box->get_transform()->set_position(BoxAt(i));
            box->AddComponent<TarvoEngine::BoxCollider>();
            if (i < kTargets)
            {
                box->set_layer(kTargetLayer);
                targets->Data()[i] = box->get_transform();
            }
        }
        auto point = [](const char* name, Vector3 at)
        {
            qv::Ref<TarvoEngine::Transform> t =
                TarvoEngine::GameObject::Create(System::String::FromUtf8(name))->get_transform();
            t->set_position(at);
            return t;
        };
        qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(QV_STR(u"Mirror"));
        go->AddComponent<Game::TouchReceiver>();
        qv::Ref<Game::PuzzleItemLaserMirror> mirror = go->AddComponent<Game::PuzzleItemLaserMirror>();
        // The laser comes in along +x; the normal (-1, 1, 0)/sqrt 2 sends the beam up +y to target 4.
        mirror->mirrorPoint = point("Mirror point", Vector3{0, 0, 0});
        mirror->laserSource = point("Laser", Vector3{-1, 0, 0});
        mirror->normalPoint = point("Normal", Vector3{-0.70710678f, 0.70710678f, 0});
        mirror->beam = point("Beam", Vector3{0, 0, 0});
        qv::Ref<TarvoEngine::GameObject> view = TarvoEngine::GameObject::Create(QV_STR(u"View"));
        mirror->viewCamera = view->AddComponent<TarvoEngine::Camera>();
        mirror->targets = targets;
        mirror->Start();
        mirror->TurnOnLaser();
        mirror->SetTarget(4);
        g_Mirror->mirror = mirror;
        return true;
    }();
    (void)built;
    return *g_Mirror;
}

void BM_LaserMirrorUpdateBeam200(benchmark::State& state)
{
    Mirror& m = World();
    const size_t before = GC_get_total_bytes();
    int64_t calls = 0;
    for (auto _ : state)
    {
        m.mirror->UpdateBeam();
        ++calls;
    }
    state.counters["managed_bytes_per_call"] = calls > 0 ? double(GC_get_total_bytes() - before) / double(calls) : 0.0;
    state.counters["on_target"] = m.mirror->get_OnTarget() ? 1.0 : 0.0;
    state.SetLabel("vs BM_PlainBeamLoop200");
}
BENCHMARK(BM_LaserMirrorUpdateBeam200);

// The mirror turned between every two calls (its normal point swapped between targets 4 and 3), so
// the beam, the view and the cast are new each call: the cost of an update while the aim moves.
void BM_LaserMirrorUpdateBeam200Turning(benchmark::State& state)
{
    Mirror& m = World();
    qv::Ref<TarvoEngine::Transform> toTarget4 = m.mirror->normalPoint;
    qv::Ref<TarvoEngine::Transform> toTarget3 =
        TarvoEngine::GameObject::Create(QV_STR(u"Normal to target 3"))->get_transform();
    // The normal halves the turn from the incoming +x to the target's direction.
    const float a = 6.2831853f * 3.0f / float(kTargets);
    toTarget3->set_position(Vector3::Normalize(Vector3{std::cos(a) - 1.0f, std::sin(a), 0.0f}));
    const size_t before = GC_get_total_bytes();
    int64_t calls = 0;
    for (auto _ : state)
    {
        m.mirror->normalPoint = (calls & 1) != 0 ? toTarget4 : toTarget3;
        m.mirror->UpdateBeam();
        ++calls;
    }
    state.counters["managed_bytes_per_call"] = calls > 0 ? double(GC_get_total_bytes() - before) / double(calls) : 0.0;
    m.mirror->normalPoint = toTarget4;
    m.mirror->UpdateBeam();
    state.SetLabel("vs BM_PlainBeamLoop200");
}
BENCHMARK(BM_LaserMirrorUpdateBeam200Turning);

void BM_PlainBeamLoop200(benchmark::State& state)
{
    std::vector<Vector3> lo(kTargets), hi(kTargets);
    for (int i = 0; i < kTargets; ++i)
    {
        lo[size_t(i)] = BoxAt(i) - Vector3{0.5f, 0.5f, 0.5f};
        hi[size_t(i)] = BoxAt(i) + Vector3{0.5f, 0.5f, 0.5f};
    }
    const Vector3 from{0, 0, 0}, source{-1, 0, 0}, normalAt{-0.70710678f, 0.70710678f, 0};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(from);
        const Vector3 incoming = Vector3::Normalize(from - source);
        const Vector3 normal = Vector3::Normalize(normalAt - from);
        const Vector3 out = incoming - normal * (2.0f * Vector3::Dot(incoming, normal));
        const float reach = 1000.0f;
        float best = reach;
        int hit = -1;
        for (int i = 0; i < kTargets; ++i)
        {
            float t0 = 0.0f, t1 = reach;
            bool miss = false;
            for (int axis = 0; axis < 3 && !miss; ++axis)
            {
                const float o = (&from.x)[axis], d = (&out.x)[axis];
                const float l = (&lo[size_t(i)].x)[axis], h = (&hi[size_t(i)].x)[axis];
                if (std::fabs(d) < 1e-8f)
                {
                    miss = o < l || o > h;
                    continue;
                }
                float a = (l - o) / d, b = (h - o) / d;
                if (a > b)
                    std::swap(a, b);
                t0 = std::max(t0, a);
                t1 = std::min(t1, b);
                miss = t0 > t1;
            }
            if (!miss && t0 < best)
            {
                best = t0;
                hit = i;
            }
        }
        benchmark::DoNotOptimize(best);
        benchmark::DoNotOptimize(hit);
    }
    state.SetLabel("baseline");
}
BENCHMARK(BM_PlainBeamLoop200);
} // namespace LaserMirrorBench
