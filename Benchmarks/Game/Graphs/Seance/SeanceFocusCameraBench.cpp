// The Seance focus camera graph started on its 20 scene objects: its Update (its four animation-node
// updates, then its two delay flags, both delays running) against a plain loop making the same node
// updates and flag tests, with the managed bytes a frame allocates as a counter (goal: within 1.2x,
// none).
// Figures (ci preset, AddressSanitizer and -Og, 3 repetitions of 0.3 s, medians, a loaded machine):
// Update 111 ns against 74 ns, ratio 1.50, 0 bytes a frame. Not yet measured on an optimised
// build, where the goal applies.
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Benchmarks/Game/Graphs/GraphUpdateBenchSupport.h"
#include "Game/Graphs/Seance/Seance_FocusCamera.graph.h"
#include "Game/Scripts/Nodes/PlayAnimationNodes.h"
#include "Game/VisualScripting/Actions/DelayNode.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Reflection.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>

namespace SeanceFocusCameraBench
{
constexpr int32_t kAnimations = 4;
constexpr int32_t kDelays = 2;
// A duration no run of the benchmark reaches, so every started delay keeps running.
constexpr float kLongDelay = 1.0e6f;

// The scene objects of every object name of the graph (static storage the collector scans).
qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>> g_Objects;
qv::Ref<Game::Seance_FocusCamera> g_Graph;

void EnsureRoom()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        std::vector<const char*> names;
#define GRAPH_LITERAL(graph, id, text, role)                                                                           \
    if (std::strcmp(#role, "object") == 0)                                                                             \
        names.push_back(text);
#include "Game/Graphs/Seance/Seance_FocusCamera.literals.inc"
#undef GRAPH_LITERAL
        g_Objects = GraphUpdateBench::NamedObjects(names);
        return true;
    }();
    (void)built;
}

// A started graph with its two delays running on a length no run reaches, holding no input, by
// their nodes and driven flags alone (the chains their relays start are not the frame measured).
// Null when a delay's field is missing.
qv::Ref<Game::Seance_FocusCamera> StartedGraph()
{
    EnsureRoom();
    qv::Ref<Game::Seance_FocusCamera> graph = qv::New<Game::Seance_FocusCamera>();
    graph->Awake();
    graph->OnEnable();
    graph->Start();
    for (int32_t i = 1; i <= kDelays; ++i)
    {
        if (!GraphUpdateBench::RunDelay(*graph, "delay" + std::to_string(i), kLongDelay))
            return nullptr;
    }
    return graph;
}

void BM_SeanceFocusCameraGraphUpdate(benchmark::State& state)
{
    g_Graph = StartedGraph();
    if (g_Graph.IsNull())
    {
        state.SkipWithError("no delay socket");
        return;
    }
    GraphUpdateBench::TimeGraphUpdates(state, *g_Graph, kAnimations + kDelays,
                                       "vs BM_SeanceFocusCameraPlainNodeUpdates");
    g_Graph = nullptr;
}
BENCHMARK(BM_SeanceFocusCameraGraphUpdate);

void BM_SeanceFocusCameraPlainNodeUpdates(benchmark::State& state)
{
    EnsureRoom();
    GraphUpdateBench::TimePlainNodeUpdates(state, kAnimations, 0, std::vector<char>(kDelays, 1), kLongDelay);
}
BENCHMARK(BM_SeanceFocusCameraPlainNodeUpdates);
} // namespace SeanceFocusCameraBench
