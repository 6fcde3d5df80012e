// The Seance desk graph started on its 81 scene objects: its Update (the face and board step with its
// three sources bound, 9 animation-node updates, 14 sound-node updates, then its five delay flags, all
// five delays running) against a plain loop making the same node updates and flag tests, with the
// managed bytes a frame allocates as a counter (goal: within 1.2x, none); and its rebinding pass
// (RebindSceneObjects, the enabling's step) over 218 unchanged shadows against 218 engine-object
// comparisons (goal: within 2x).
// Figures (ci preset, AddressSanitizer and -Og, 3 repetitions of 0.3 s, medians, machine load about 11
// on 15 CPUs): Update 929 ns against 524 ns, ratio 1.77, 0 bytes a frame; rebinding 3.49 us against
// 1.67 us, ratio 2.09. Not yet measured on an optimised build, where the goals apply.
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Benchmarks/Game/Graphs/GraphUpdateBenchSupport.h"
#include "Game/Graphs/Seance/Seance_Desk.graph.h"
#include "Game/VisualScripting/Nodes/AudioSourceNodes.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Reflection.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>

namespace SeanceDeskBench
{
constexpr int32_t kAnimations = 9;
constexpr int32_t kSounds = 14;
constexpr int32_t kDelays = 5;
constexpr int32_t kShadows = 218;
// A duration no run of the benchmark reaches, so every started delay keeps running.
constexpr float kLongDelay = 1.0e6f;

// The scene objects of every object name of the graph (static storage the collector scans).
qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>> g_Objects;
qv::Ref<Game::Seance_Desk> g_Graph;

void EnsureRoom()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        std::vector<const char*> names;
#define GRAPH_LITERAL(graph, id, text, role)                                                                           \
    if (std::strcmp(#role, "object") == 0)                                                                             \
        names.push_back(text);
#include "Game/Graphs/Seance/Seance_Desk.literals.inc"
#undef GRAPH_LITERAL
        g_Objects = GraphUpdateBench::NamedObjects(names);
        return true;
    }();
    (void)built;
}

// A started graph; `running` starts its five delays with a length no run reaches, holding no input
// (the bench world has no game controller to count blocks), by their nodes and driven flags alone:
// the chains their relays start are not the frame measured. Null when a delay's field is missing.
qv::Ref<Game::Seance_Desk> StartedGraph(bool running)
{
    EnsureRoom();
    qv::Ref<Game::Seance_Desk> graph = qv::New<Game::Seance_Desk>();
    graph->Awake();
    graph->OnEnable();
    graph->Start();
    for (int32_t i = 1; running && i <= kDelays; ++i)
    {
        if (!GraphUpdateBench::RunDelay(*graph, "delay" + std::to_string(i), kLongDelay))
            return nullptr;
    }
    return graph;
}

void BM_SeanceDeskGraphUpdate(benchmark::State& state)
{
    g_Graph = StartedGraph(true);
    if (g_Graph.IsNull())
    {
        state.SkipWithError("no delay socket");
        return;
    }
    GraphUpdateBench::TimeGraphUpdates(state, *g_Graph, kAnimations + kSounds + kDelays,
                                       "vs BM_SeanceDeskPlainNodeUpdates");
    g_Graph = nullptr;
}
BENCHMARK(BM_SeanceDeskGraphUpdate);

void BM_SeanceDeskPlainNodeUpdates(benchmark::State& state)
{
    EnsureRoom();
    // The face and board step's three tests of a bound source.
    auto sources = qv::Array<qv::Ref<TarvoEngine::GameObject>>::New(3);
    for (int32_t i = 0; i < 3; ++i)
        sources->Data()[i] = g_Objects->Data()[i];
    bool registered = true;
    GraphUpdateBench::TimePlainNodeUpdates<Game::PlayAudioSourceNode>(
        state, kAnimations, kSounds, std::vector<char>(kDelays, 1), kLongDelay,
        [&]
        {
            benchmark::DoNotOptimize(registered);
            int32_t unbound = 0;
            for (int32_t i = 0; i < 3; ++i)
                if (sources->Data()[i] == nullptr || !registered)
                    ++unbound;
            return unbound;
        });
}
BENCHMARK(BM_SeanceDeskPlainNodeUpdates);

void BM_SeanceDeskRebind218(benchmark::State& state)
{
    g_Graph = StartedGraph(false);
    if (g_Graph->Value_receiver1() == nullptr || g_Graph->Value_solvedItem14Active() == nullptr)
    {
        state.SkipWithError("the references were not bound");
        return;
    }
    GraphUpdateBench::TimeRebinds(state, *g_Graph, kShadows, "vs BM_SeanceDeskEngineObjectComparisons218");
    g_Graph = nullptr;
}
BENCHMARK(BM_SeanceDeskRebind218);

void BM_SeanceDeskEngineObjectComparisons218(benchmark::State& state)
{
    EnsureRoom();
    // 213 bound references over the 81 objects and the five chain references, null.
    GraphUpdateBench::TimeObjectComparisons(state, g_Objects, kShadows, 5);
}
BENCHMARK(BM_SeanceDeskEngineObjectComparisons218);
} // namespace SeanceDeskBench
