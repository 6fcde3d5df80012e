// 1,000 "Interpolate Vector3 Linear (Smooth)" nodes driven for 600 frames of 1/60 s (one pass a
// second, repeating, eased) against a plain C++ loop doing the same arithmetic on an array: the
// fraction of each pass eased with SmoothStep, then the Lerp of each start and end; with a counter
// of the managed bytes a frame allocates (it must be 0: a driven frame allocates nothing).
// Figures (ci preset, sanitized -Og, at load 12-16; no release build on this machine): 30-53 ms
// against 14-20 ms a round of 600 frames, ratio 1.6-3.0, 0 managed bytes a frame. A profile gives
// the node's time to the interpolator's step (a quarter: one frame-time call a node, where the
// plain loop reads it once a frame) and to the node's own step, both dominated by the sanitizers'
// checks of the object reads.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/VisualScripting/Nodes/InterpolationNodes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <benchmark/benchmark.h>
#include <gc/gc.h>
#include <vector>

namespace
{
using TarvoEngine::Vector3;

constexpr int32_t kNodes = 1000;
constexpr int32_t kFrames = 600;
constexpr float kFrame = 1.0f / 60.0f;

float FrameTime()
{
    return kFrame;
}

void DriveFrameClock()
{
    GameBench::EnsureGameBenchWorld();
    static GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_deltaTime)> delta{
        TarvoEngine::icall::Time_get_deltaTime, &FrameTime};
}

Vector3 StartOf(int32_t i)
{
    return Vector3{float(i), 0.0f, -float(i)};
}
Vector3 EndOf(int32_t i)
{
    return Vector3{float(i) + 2.0f, 1.0f, 0.5f * float(i)};
}

void BM_InterpolateVector3SmoothNodes1000x600(benchmark::State& state)
{
    DriveFrameClock();
    using Node = Game::InterpolateVector3LinearSmoothNode;
    qv::Ref<qv::Array<qv::Ref<Node>>> nodes = qv::Array<qv::Ref<Node>>::New(kNodes);
    qv::Ref<qv::Array<Vector3>> outputs = qv::Array<Vector3>::New(kNodes);
    for (int32_t i = 0; i < kNodes; ++i)
    {
        nodes->Data()[i] = qv::New<Node>();
        nodes->Data()[i]->Begin(StartOf(i), EndOf(i), 1.0f, Game::Interpolator::kRepeat, 0.0f, true, -1,
                                outputs->Data()[i]);
    }
    GC_gcollect();
    const size_t before = GC_get_total_bytes();
    int64_t frames = 0;
    for (auto _ : state)
    {
        for (int32_t f = 0; f < kFrames; ++f)
        {
            for (int32_t i = 0; i < kNodes; ++i)
                nodes->Data()[i]->Update(outputs->Data()[i]);
            ++frames;
        }
        benchmark::DoNotOptimize(outputs->Data()[kNodes - 1]);
    }
    const size_t allocated = GC_get_total_bytes() - before;
    state.counters["managed_bytes_per_frame"] = frames > 0 ? double(allocated) / double(frames) : 0.0;
    if (allocated != 0)
        state.SkipWithError("a driven frame allocated on the managed heap");
    state.SetItemsProcessed(state.iterations() * int64_t(kNodes) * kFrames);
    state.SetLabel("vs BM_PlainSmoothLerpLoop1000x600");
}
BENCHMARK(BM_InterpolateVector3SmoothNodes1000x600)->Unit(benchmark::kMillisecond);

// The same frames by hand: one elapsed time a value, the fraction eased, the vectors interpolated.
void BM_PlainSmoothLerpLoop1000x600(benchmark::State& state)
{
    DriveFrameClock();
    std::vector<Vector3, bench::SystemAllocator<Vector3>> starts(kNodes), ends(kNodes), outputs(kNodes);
    std::vector<float, bench::SystemAllocator<float>> elapsed(kNodes, 0.0f);
    for (int32_t i = 0; i < kNodes; ++i)
    {
        starts[size_t(i)] = StartOf(i);
        ends[size_t(i)] = EndOf(i);
    }
    for (auto _ : state)
    {
        for (int32_t f = 0; f < kFrames; ++f)
        {
            const float delta = TarvoEngine::Time::get_deltaTime();
            for (size_t i = 0; i < size_t(kNodes); ++i)
            {
                const float t = TarvoEngine::Mathf::SmoothStep(0.0f, 1.0f, elapsed[i]);
                outputs[i] = Vector3::Lerp(starts[i], ends[i], t);
                elapsed[i] = elapsed[i] >= 1.0f ? 0.0f : TarvoEngine::Mathf::Clamp(elapsed[i] + delta, 0.0f, 1.0f);
            }
        }
        benchmark::DoNotOptimize(outputs.back());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kNodes) * kFrames);
    state.SetLabel("baseline");
}
BENCHMARK(BM_PlainSmoothLerpLoop1000x600)->Unit(benchmark::kMillisecond);
} // namespace
