// "Move To Location" and "Rotate" driving 1,000 scene objects, one Update a frame, against plain C++
// loops doing the same Lerp (or quaternion product) and the same transform writes; with a counter
// of the managed bytes a frame allocates (it must be 0: a driven frame allocates nothing).
// Figures (ci preset, sanitized -Og, load 9-11 on 15 CPUs, median of 3; no release build here):
// Move To Location 23.1 ms against 17.3 ms a round of 60 frames, ratio 1.34; Rotate 25.2 ms against
// 19.3 ms, ratio 1.31; 0 managed bytes a frame. Before the nodes kept their targets' transforms the
// ratios were 1.8 and 1.6: a transform asked of each game object every frame.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/VisualScripting/Nodes/MoveAndLookNodes.h"
#include "Game/VisualScripting/Nodes/OrbitAndRotateNodes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <benchmark/benchmark.h>
#include <gc/gc.h>
#include <vector>

namespace MovementNodesBench
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

constexpr int32_t kTargets = 1000;
constexpr int32_t kFrames = 60;
constexpr float kFrame = 1.0f / 60.0f;
// Long enough that neither side finishes or wraps during a run.
constexpr float kLongTime = 1.0e6f;

float FrameTime()
{
    return kFrame;
}

// The targets (in static storage, which the collector scans) and their transforms for the loops.
struct Scene
{
    qv::Ref<Game::MoveTargets> targets;
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Transform>>> transforms;
};
Scene g_Scene;

Scene& World()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        static GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_deltaTime)> delta{
            TarvoEngine::icall::Time_get_deltaTime, &FrameTime};
        g_Scene.targets = Game::MoveTargets::New(kTargets);
        g_Scene.transforms = qv::Array<qv::Ref<TarvoEngine::Transform>>::New(kTargets);
        for (int32_t i = 0; i < kTargets; ++i)
        {
            qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(QV_STR(u"Target"));
            go->get_transform()->set_position(Vector3{float(i % 32), float(i / 32), 0.0f});
            g_Scene.targets->Data()[i] = go;
            g_Scene.transforms->Data()[i] = go->get_transform();
        }
        return true;
    }();
    (void)built;
    return g_Scene;
}

template <class Frame> void DriveFrames(benchmark::State& state, Frame frame, bool counted)
{
    GC_gcollect();
    const size_t before = GC_get_total_bytes();
    int64_t frames = 0;
    for (auto _ : state)
        for (int32_t f = 0; f < kFrames; ++f)
        {
            frame();
            ++frames;
        }
    const size_t allocated = GC_get_total_bytes() - before;
    if (counted)
    {
        state.counters["managed_bytes_per_frame"] = frames > 0 ? double(allocated) / double(frames) : 0.0;
        if (allocated != 0)
            state.SkipWithError("a driven frame allocated on the managed heap");
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kTargets) * kFrames);
}

void BM_MoveToLocationNodeUpdate1000(benchmark::State& state)
{
    Scene& s = World();
    qv::Ref<Game::MoveToLocationNode> node = qv::New<Game::MoveToLocationNode>();
    node->In(s.targets, Vector3{0.0f, 0.0f, 50.0f}, true, kLongTime);
    DriveFrames(
        state, [&] { node->Update(); }, true);
    state.SetLabel("vs BM_PlainLerpLoop1000");
}
BENCHMARK(BM_MoveToLocationNodeUpdate1000)->Unit(benchmark::kMillisecond);

// The same frames by hand: elapsed capped at the time, each start lerped to start + offset.
void BM_PlainLerpLoop1000(benchmark::State& state)
{
    Scene& s = World();
    std::vector<Vector3, bench::SystemAllocator<Vector3>> starts(kTargets);
    for (int32_t i = 0; i < kTargets; ++i)
        starts[size_t(i)] = s.transforms->Data()[i]->get_position();
    const Vector3 offset{0.0f, 0.0f, 50.0f};
    float elapsed = 0.0f;
    DriveFrames(
        state,
        [&]
        {
            elapsed = TarvoEngine::Mathf::Min(elapsed + TarvoEngine::Time::get_deltaTime(), kLongTime);
            const float t = elapsed / kLongTime;
            for (int32_t i = 0; i < kTargets; ++i)
                s.transforms->Data()[i]->set_position(Vector3::Lerp(starts[size_t(i)], starts[size_t(i)] + offset, t));
        },
        false);
    state.SetLabel("baseline");
}
BENCHMARK(BM_PlainLerpLoop1000)->Unit(benchmark::kMillisecond);

void BM_RotateNodeUpdate1000(benchmark::State& state)
{
    Scene& s = World();
    qv::Ref<Game::RotateNode> node = qv::New<Game::RotateNode>();
    node->In(s.targets, 90.0f, QV_STR(u"Y"), kLongTime, true);
    DriveFrames(
        state, [&] { node->Update(); }, true);
    state.SetLabel("vs BM_PlainRotateLoop1000");
}
BENCHMARK(BM_RotateNodeUpdate1000)->Unit(benchmark::kMillisecond);

// The same frames by hand: one turn a frame, each start rotation times it.
void BM_PlainRotateLoop1000(benchmark::State& state)
{
    Scene& s = World();
    std::vector<Quaternion, bench::SystemAllocator<Quaternion>> starts(kTargets);
    for (int32_t i = 0; i < kTargets; ++i)
        starts[size_t(i)] = s.transforms->Data()[i]->get_rotation();
    const Vector3 axis = Vector3::get_up();
    float elapsed = 0.0f;
    DriveFrames(
        state,
        [&]
        {
            const Quaternion turn = Quaternion::AngleAxis(elapsed / kLongTime * 90.0f, axis);
            for (int32_t i = 0; i < kTargets; ++i)
                s.transforms->Data()[i]->set_rotation(starts[size_t(i)] * turn);
            elapsed += TarvoEngine::Time::get_deltaTime();
        },
        false);
    state.SetLabel("baseline");
}
BENCHMARK(BM_PlainRotateLoop1000)->Unit(benchmark::kMillisecond);
} // namespace MovementNodesBench
