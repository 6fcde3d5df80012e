// A generated graph's Update with 28 animation nodes and 18 running delays against a plain loop
// making the same node updates (each running delay's After Delay read as the graph reads it), and
// the managed bytes a frame allocates (its counter: none). Figures (release preset with unity
// batches, 5 repetitions of 0.2 s on a loaded machine, medians): 241 ns against 231 ns, ratio 1.04
// (goal 1.2), 0 bytes a frame; the relay chain of GraphBench.cpp 21.1 us against 17.7 us, 1.19.
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Benchmarks/Game/VisualScripting/UpdateBenchGraph.graph.h"

#include <benchmark/benchmark.h>
#include <gc/gc.h>

namespace
{
constexpr int32_t kAnimations = 28;
constexpr int32_t kDelays = 18;

void BM_GraphUpdate28Animations18Delays(benchmark::State& state)
{
    GameBench::EnsureGameBenchWorld();
    qv::Ref<Game::UpdateBenchGraph> graph = qv::New<Game::UpdateBenchGraph>();
    graph->StartDelays();
    graph->Update();
    const size_t before = GC_get_total_bytes();
    int64_t frames = 0;
    for (auto _ : state)
    {
        graph->Update();
        ++frames;
    }
    const size_t allocated = GC_get_total_bytes() - before;
    state.counters["managed_bytes_per_frame"] = frames > 0 ? double(allocated) / double(frames) : 0.0;
    benchmark::DoNotOptimize(graph->Value_total());
    state.SetItemsProcessed(state.iterations() * (kAnimations + kDelays));
    state.SetLabel("vs BM_PlainNodeUpdates28Animations18Delays");
}
BENCHMARK(BM_GraphUpdate28Animations18Delays);

void BM_PlainNodeUpdates28Animations18Delays(benchmark::State& state)
{
    GameBench::EnsureGameBenchWorld();
    qv::Ref<qv::Array<qv::Ref<Game::PlayAnimationNode>>> animations =
        qv::Array<qv::Ref<Game::PlayAnimationNode>>::New(kAnimations);
    for (int32_t i = 0; i < kAnimations; ++i)
        animations->Data()[i] = qv::New<Game::PlayAnimationNode>();
    qv::Ref<qv::Array<qv::Ref<Game::DelayNode>>> delays = qv::Array<qv::Ref<Game::DelayNode>>::New(kDelays);
    bool running[kDelays];
    for (int32_t i = 0; i < kDelays; ++i)
    {
        delays->Data()[i] = qv::New<Game::DelayNode>();
        delays->Data()[i]->In(1000000.0f, false, false);
        running[i] = true;
    }
    qv::Ref<GameBench::StepNode> step = qv::New<GameBench::StepNode>();
    int32_t total = 0;
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kAnimations; ++i)
            animations->Data()[i]->Update();
        for (int32_t i = 0; i < kDelays; ++i)
        {
            if (!running[i])
                continue;
            running[i] = delays->Data()[i]->Update();
            if (running[i] && delays->Data()[i]->get_AfterDelay())
                step->In(total, 1, total);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * (kAnimations + kDelays));
    state.SetLabel("baseline");
}
BENCHMARK(BM_PlainNodeUpdates28Animations18Delays);
} // namespace
