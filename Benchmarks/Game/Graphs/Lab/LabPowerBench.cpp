// The power corner's graph started on its 40 scene objects: its Update (17 animation-node updates,
// then its three delay flags, two delays running) against a plain loop making the same node updates
// and flag tests, with the managed bytes a frame allocates as a counter (goal: within 1.2x, none);
// and its rebinding pass (the OnEnable step) over 126 unchanged shadows against 126 engine-object
// comparisons (goal: within 2x).
// Figures (release preset, 5 rounds of 0.3 s pinned to one CPU with taskset, machine load average
// 13-14 on 15 CPUs, medians): Update 60 ns against 62 ns, ratio 0.97 (goal 1.2), 0 bytes a frame;
// rebinding 71 ns against 170 ns, ratio 0.42 (goal 2): an unchanged shadow costs one pointer test.
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Benchmarks/Game/Graphs/GraphUpdateBenchSupport.h"
#include "Game/Graphs/Lab/LAB_Power.graph.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Reflection.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstring>
#include <gc/gc.h>
#include <string>
#include <vector>

namespace LabPowerBench
{
constexpr int32_t kAnimations = 17;
constexpr int32_t kDelays = 3;
constexpr int32_t kShadows = 126;
// A duration no run of the benchmark reaches, so a started delay keeps running.
constexpr float kLongDelay = 1.0e6f;

// The scene objects of every object name of the graph (static storage the collector scans).
qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>> g_Objects;
qv::Ref<Game::LAB_Power> g_Graph;

void EnsureRoom()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        std::vector<const char*> names;
#define GRAPH_LITERAL(graph, id, text, role)                                                                           \
    if (std::strcmp(#role, "object") == 0)                                                                             \
        names.push_back(text);
#include "Game/Graphs/Lab/LAB_Power.literals.inc"
#undef GRAPH_LITERAL
        g_Objects = GraphUpdateBench::NamedObjects(names);
        return true;
    }();
    (void)built;
}

// A started graph; `running` starts the two one-second delays with a length no run reaches and
// without an input block (the bench world has no game controller to count blocks).
qv::Ref<Game::LAB_Power> StartedGraph(bool running)
{
    EnsureRoom();
    qv::Ref<Game::LAB_Power> graph = qv::New<Game::LAB_Power>();
    graph->Awake();
    graph->Start();
    if (!running)
        return graph;
    for (const char* delay : {"delay2", "delay3"})
    {
        const std::string prefix = std::string(delay) + "_In_";
        const qv::FieldInfo* duration = graph->GetClass()->FindField((prefix + "0").c_str());
        const qv::FieldInfo* block = graph->GetClass()->FindField((prefix + "2").c_str());
        if (duration == nullptr || block == nullptr)
            return nullptr;
        *reinterpret_cast<float*>(reinterpret_cast<char*>(graph.get()) + duration->offset) = kLongDelay;
        *reinterpret_cast<bool*>(reinterpret_cast<char*>(graph.get()) + block->offset) = false;
    }
    graph->Relay_delay2_In();
    graph->Relay_delay3_In();
    return graph;
}

void BM_LabPowerGraphUpdate(benchmark::State& state)
{
    g_Graph = StartedGraph(true);
    if (g_Graph.IsNull())
    {
        state.SkipWithError("no delay socket");
        return;
    }
    GraphUpdateBench::TimeGraphUpdates(state, *g_Graph, kAnimations + kDelays, "vs BM_LabPowerPlainNodeUpdates");
    g_Graph = nullptr;
}
BENCHMARK(BM_LabPowerGraphUpdate);

void BM_LabPowerPlainNodeUpdates(benchmark::State& state)
{
    EnsureRoom();
    // The graph's first delay is the instant one, only its flag tested.
    GraphUpdateBench::TimePlainNodeUpdates(state, kAnimations, 0, {0, 1, 1}, kLongDelay);
}
BENCHMARK(BM_LabPowerPlainNodeUpdates);

void BM_LabPowerRebind126(benchmark::State& state)
{
    g_Graph = StartedGraph(false);
    if (g_Graph->Value_plugSolved() == nullptr || g_Graph->Value_gaugeFirstRun() == nullptr)
    {
        state.SkipWithError("the references were not bound");
        return;
    }
    GraphUpdateBench::TimeRebinds(state, *g_Graph, kShadows, "vs BM_LabPowerEngineObjectComparisons126");
    g_Graph = nullptr;
}
BENCHMARK(BM_LabPowerRebind126);

void BM_LabPowerEngineObjectComparisons126(benchmark::State& state)
{
    EnsureRoom();
    // 122 bound references over the 40 objects and the four chain references, null.
    GraphUpdateBench::TimeObjectComparisons(state, g_Objects, kShadows, 4);
}
BENCHMARK(BM_LabPowerEngineObjectComparisons126);
} // namespace LabPowerBench
