// The Seance camera graph started on its 45 scene objects: its Update (one animation-node update, five
// sound-node updates, then its two delay flags, both delays running) against a plain loop making the
// same node updates and flag tests on the graph's own nodes, with the managed bytes a frame allocates
// as a counter (goal: within 1.2x, none).
// Figures (ci preset, AddressSanitizer and -Og, one process per benchmark, 5 rounds of 3 repetitions
// of 0.2 s, medians, machine load about 8 on 15 CPUs): Update 143-283 ns against 128-237 ns, 0 bytes a
// frame; the load moved single rounds by up to 2x. Not yet measured on an optimised build, where the
// goal applies.
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Benchmarks/Game/Graphs/GraphUpdateBenchSupport.h"
#include "Game/Graphs/Seance/Seance_Camera.graph.h"
#include "Game/VisualScripting/Nodes/AudioSourceNodes.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Reflection.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <gc/gc.h>
#include <string>
#include <vector>

namespace SeanceCameraBench
{
constexpr int32_t kAnimations = 1;
constexpr int32_t kSounds = 5;
constexpr int32_t kDelays = 2;
// A duration no run of the benchmark reaches, so every started delay keeps running.
constexpr float kLongDelay = 1.0e6f;

// The scene objects of every object name of the graph and the one started graph both benchmarks
// time (static storage the collector scans).
qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>> g_Objects;
qv::Ref<Game::Seance_Camera> g_Graph;

// A started graph with its two delays running on a length no run reaches, holding no input, by
// their nodes and driven flags alone (the chains their relays start are not the frame measured).
// Null when a delay's field is missing.
qv::Ref<Game::Seance_Camera> StartedGraph()
{
    qv::Ref<Game::Seance_Camera> graph = qv::New<Game::Seance_Camera>();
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

// The room and the graph, made once per process whichever benchmark runs first, then one collection:
// both benchmarks time the same node objects at the same places on the same heap (a graph made per
// run, or fresh nodes for the peer, left the two on heaps of other shapes, and the ratio moved with
// the placement of a handful of objects).
void EnsureGraph()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        std::vector<const char*> names;
#define GRAPH_LITERAL(graph, id, text, role)                                                                           \
    if (std::strcmp(#role, "object") == 0)                                                                             \
        names.push_back(text);
#include "Game/Graphs/Seance/Seance_Camera.literals.inc"
#undef GRAPH_LITERAL
        g_Objects = GraphUpdateBench::NamedObjects(names);
        g_Graph = StartedGraph();
        GC_gcollect();
        return true;
    }();
    (void)built;
}

void BM_SeanceCameraGraphUpdate(benchmark::State& state)
{
    EnsureGraph();
    if (g_Graph.IsNull())
    {
        state.SkipWithError("no delay socket");
        return;
    }
    GraphUpdateBench::TimeGraphUpdates(state, *g_Graph, kAnimations + kSounds + kDelays,
                                       "vs BM_SeanceCameraPlainNodeUpdates");
}
BENCHMARK(BM_SeanceCameraGraphUpdate);

// The same frame by hand over the graph's own nodes, after the same warm-up frame.
void BM_SeanceCameraPlainNodeUpdates(benchmark::State& state)
{
    EnsureGraph();
    auto animations = g_Graph.IsNull()
                          ? nullptr
                          : GraphUpdateBench::NodeFields<Game::PlayAnimationNode>(*g_Graph, "playAnim", kAnimations);
    auto sounds = g_Graph.IsNull()
                      ? nullptr
                      : GraphUpdateBench::NodeFields<Game::PlayAudioSourceNode>(*g_Graph, "playSound", kSounds);
    auto delays =
        g_Graph.IsNull() ? nullptr : GraphUpdateBench::NodeFields<Game::DelayNode>(*g_Graph, "delay", kDelays);
    if (animations.IsNull() || sounds.IsNull() || delays.IsNull())
    {
        state.SkipWithError("no node field");
        return;
    }
    g_Graph->Update();
    GraphUpdateBench::TimeNodeArrays(state, animations, sounds, delays, std::vector<char>(kDelays, 1),
                                     GraphUpdateBench::NoFrameStep{});
}
BENCHMARK(BM_SeanceCameraPlainNodeUpdates);
} // namespace SeanceCameraBench
