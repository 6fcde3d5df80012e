// A generated graph's shadow pass (its OnEnable step) over 120 bound references that did not change
// against a plain loop of 120 pointer comparisons; and a graph event raised with no subscriber, which
// must allocate nothing on the managed heap (counted in bytes per raise).
// Figures (release preset, 5 rounds of 0.5 s pinned to one CPU with taskset, machine load average
// 5-6 on 15 CPUs): shadow pass 74-177 ns, comparisons 131-312 ns, ratio 0.44-0.57 (median 0.57): the
// unchanged reference costs one pointer test and a flag; a raise without subscribers 3.8-5.9 ns and
// 0 bytes.
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Benchmarks/Game/VisualScripting/ShadowBenchGraph.graph.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Runtime.h"

#include <array>
#include <benchmark/benchmark.h>
#include <gc/gc.h>
#include <string>

namespace
{
constexpr int kReferences = 120;

// The graph, started on its 30 scene objects (static storage the collector scans).
qv::Ref<Game::ShadowBenchGraph> g_Graph;

qv::Ref<Game::ShadowBenchGraph> StartedGraph()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        for (int i = 0; i < 30; ++i)
        {
            const std::string name = std::string("Shadow Bench ") + (i < 10 ? "0" : "") + std::to_string(i);
            TarvoEngine::GameObject::Create(System::String::FromUtf8(name));
        }
        g_Graph = qv::New<Game::ShadowBenchGraph>();
        g_Graph->Awake();
        g_Graph->OnEnable();
        g_Graph->Start();
        return true;
    }();
    (void)built;
    return g_Graph;
}

void BM_GraphShadowPass120(benchmark::State& state)
{
    qv::Ref<Game::ShadowBenchGraph> graph = StartedGraph();
    if (graph->Value_ref119() == nullptr)
        state.SkipWithError("the references were not bound");
    for (auto _ : state)
    {
        graph->OnEnable();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kReferences);
    state.SetLabel("vs BM_PointerComparisons120");
}
BENCHMARK(BM_GraphShadowPass120);

void BM_PointerComparisons120(benchmark::State& state)
{
    std::array<void*, kReferences> current{}, shadow{};
    static std::array<int, kReferences> objects{};
    for (int i = 0; i < kReferences; ++i)
        current[i] = shadow[i] = &objects[i % 30];
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(current.data());
        benchmark::DoNotOptimize(shadow.data());
        int changed = 0;
        for (int i = 0; i < kReferences; ++i)
            if (current[i] != shadow[i])
                ++changed;
        benchmark::DoNotOptimize(changed);
    }
    state.SetItemsProcessed(state.iterations() * kReferences);
    state.SetLabel("baseline");
}
BENCHMARK(BM_PointerComparisons120);

// Nothing subscribed: the raise builds no arguments. `bytes_per_raise` must stay 0.
void BM_GraphEventRaiseWithoutSubscribers(benchmark::State& state)
{
    qv::Start();
    qv::Ref<Game::ShadowBenchGraph> graph = qv::New<Game::ShadowBenchGraph>();
    GC_gcollect();
    const size_t before = GC_get_total_bytes();
    for (auto _ : state)
        graph->Finish();
    const size_t allocated = GC_get_total_bytes() - before;
    state.counters["bytes_per_raise"] =
        benchmark::Counter(double(allocated) / double(state.iterations() > 0 ? state.iterations() : 1));
    if (allocated != 0)
        state.SkipWithError("a raise without subscribers allocated");
}
BENCHMARK(BM_GraphEventRaiseWithoutSubscribers);
} // namespace
