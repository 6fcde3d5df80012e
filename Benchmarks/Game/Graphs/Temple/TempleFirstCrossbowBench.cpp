// The Temple's first crossbow section started on its 40 scene objects: its Update (3 animation-node
// updates, 1 sound-node update, then its five wait flags, all five waits running) against a plain loop
// making the same node updates and flag tests, with the managed bytes a frame allocates as a counter
// (goal: within 1.2x, none); and its rebinding pass (the enabling's step) over 81 unchanged shadows
// against 81 engine-object comparisons (goal: within 2x).
// Figures (ci preset, AddressSanitizer and -Og, one run of 0.1 s on a loaded machine): Update 207 ns
// against 168 ns, ratio 1.23, 0 bytes a frame; rebinding 566 ns against 419 ns, ratio 1.35. The
// ratios are measured on the release preset
// (`tools/run-benchmarks.sh build/release --full --filter TempleFirstCrossbow`).
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Benchmarks/Game/Graphs/GraphUpdateBenchSupport.h"
#include "Game/Graphs/Temple/Temple_FirstCrossbowSection.graph.h"
#include "Game/VisualScripting/Actions/DelayNode.h"
#include "Game/VisualScripting/Nodes/AudioSourceNodes.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Reflection.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>

namespace TempleFirstCrossbowBench
{
constexpr int32_t kAnimations = 3;
constexpr int32_t kSounds = 1;
constexpr int32_t kShadows = 81;
// The five waits, in field order.
const char* const kWaits[] = {"delay63", "delay64", "delay65", "delay67", "delay68"};
constexpr int32_t kDelays = int32_t(sizeof(kWaits) / sizeof(kWaits[0]));
// A duration no run of the benchmark reaches, so every started wait keeps running.
constexpr float kLongDelay = 1.0e6f;

// The scene objects of every object name of the graph (static storage the collector scans).
qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>> g_Objects;
qv::Ref<Game::Temple_FirstCrossbowSection> g_Graph;

void EnsureRoom()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        std::vector<const char*> names;
#define GRAPH_LITERAL(graph, id, text, role)                                                                           \
    if (std::strcmp(#role, "object") == 0)                                                                             \
        names.push_back(text);
#include "Game/Graphs/Temple/Temple_FirstCrossbowSection.literals.inc"
#undef GRAPH_LITERAL
        g_Objects = GraphUpdateBench::NamedObjects(names);
        return true;
    }();
    (void)built;
}

// A started graph; `running` starts its five waits with a length no run reaches, holding no input
// (the bench world has no game controller to count blocks), by their nodes and driven flags alone:
// the chains their relays start are not the frame measured. Null when a wait's field is missing.
qv::Ref<Game::Temple_FirstCrossbowSection> StartedGraph(bool running)
{
    EnsureRoom();
    qv::Ref<Game::Temple_FirstCrossbowSection> graph = qv::New<Game::Temple_FirstCrossbowSection>();
    graph->Awake();
    graph->OnEnable();
    graph->Start();
    for (const char* name : kWaits)
    {
        if (!running)
            break;
        if (!GraphUpdateBench::RunDelay(*graph, name, kLongDelay))
            return nullptr;
    }
    return graph;
}

void BM_TempleFirstCrossbowGraphUpdate(benchmark::State& state)
{
    g_Graph = StartedGraph(true);
    if (g_Graph.IsNull())
    {
        state.SkipWithError("no wait field");
        return;
    }
    GraphUpdateBench::TimeGraphUpdates(state, *g_Graph, kAnimations + kSounds + kDelays,
                                       "vs BM_TempleFirstCrossbowPlainNodeUpdates");
    g_Graph = nullptr;
}
BENCHMARK(BM_TempleFirstCrossbowGraphUpdate);

void BM_TempleFirstCrossbowPlainNodeUpdates(benchmark::State& state)
{
    EnsureRoom();
    GraphUpdateBench::TimePlainNodeUpdates<Game::PlayAudioSourceNode>(state, kAnimations, kSounds,
                                                                      std::vector<char>(kDelays, 1), kLongDelay);
}
BENCHMARK(BM_TempleFirstCrossbowPlainNodeUpdates);

void BM_TempleFirstCrossbowRebind81(benchmark::State& state)
{
    g_Graph = StartedGraph(false);
    if (g_Graph->Value_receiver1() == nullptr || g_Graph->Value_receiver5Active() == nullptr)
    {
        state.SkipWithError("the references were not bound");
        return;
    }
    GraphUpdateBench::TimeRebinds(state, *g_Graph, kShadows, "vs BM_TempleFirstCrossbowEngineObjectComparisons81");
    g_Graph = nullptr;
}
BENCHMARK(BM_TempleFirstCrossbowRebind81);

void BM_TempleFirstCrossbowEngineObjectComparisons81(benchmark::State& state)
{
    EnsureRoom();
    // 76 bound references over the 40 objects and the five dropped items' chains, null.
    GraphUpdateBench::TimeObjectComparisons(state, g_Objects, kShadows, 5);
}
BENCHMARK(BM_TempleFirstCrossbowEngineObjectComparisons81);
} // namespace TempleFirstCrossbowBench
