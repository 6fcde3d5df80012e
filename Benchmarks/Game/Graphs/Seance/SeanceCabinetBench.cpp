// The Seance cabinet graph started on its 48 scene objects: its Update (four animation-node updates,
// six sound-node updates, then its four delay flags, every delay running) against a plain loop making
// the same node updates and flag tests on the graph's own nodes, with the managed bytes a frame
// allocates as a counter (goal: within 1.2x, none).
// Figures (ci preset, AddressSanitizer and -Og, 4 runs of 0.2 s, machine load about 10 on 15 CPUs):
// Update 255-467 ns against 202-370 ns, ratio 1.26-1.71, 0 bytes a frame. Not yet measured on an
// optimised build, where the goal applies.
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Benchmarks/Game/Graphs/GraphUpdateBenchSupport.h"
#include "Game/Graphs/Seance/Seance_Cabinet.graph.h"
#include "Game/VisualScripting/Nodes/AudioSourceNodes.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Reflection.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <gc/gc.h>
#include <string>
#include <vector>

namespace SeanceCabinetBench
{
constexpr int32_t kAnimations = 4;
constexpr int32_t kSounds = 6;
constexpr int32_t kDelays = 4;
// A duration no run of the benchmark reaches, so every started delay keeps running.
constexpr float kLongDelay = 1.0e6f;
const char* const kDelayNames[kDelays] = {"delay29", "delay32", "delay58", "delay61"};

// The scene objects of every object name of the graph and the one started graph both benchmarks
// time (static storage the collector scans).
qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>> g_Objects;
qv::Ref<Game::Seance_Cabinet> g_Graph;

// A started graph with its four delays running on a length no run reaches, holding no input, by
// their nodes and driven flags alone. Null when a delay's field is missing.
qv::Ref<Game::Seance_Cabinet> StartedGraph()
{
    qv::Ref<Game::Seance_Cabinet> graph = qv::New<Game::Seance_Cabinet>();
    graph->Awake();
    graph->OnEnable();
    graph->Start();
    for (const char* name : kDelayNames)
    {
        if (!GraphUpdateBench::RunDelay(*graph, name, kLongDelay))
            return nullptr;
    }
    return graph;
}

// The room and the graph, made once per process whichever benchmark runs first, then one
// collection: both benchmarks time the same node objects on the same heap.
void EnsureGraph()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        std::vector<const char*> names;
#define GRAPH_LITERAL(graph, id, text, role)                                                                           \
    if (std::strcmp(#role, "object") == 0)                                                                             \
        names.push_back(text);
#include "Game/Graphs/Seance/Seance_Cabinet.literals.inc"
#undef GRAPH_LITERAL
        g_Objects = GraphUpdateBench::NamedObjects(names);
        g_Graph = StartedGraph();
        GC_gcollect();
        return true;
    }();
    (void)built;
}

void BM_SeanceCabinetGraphUpdate(benchmark::State& state)
{
    EnsureGraph();
    if (g_Graph.IsNull())
    {
        state.SkipWithError("no delay socket");
        return;
    }
    GraphUpdateBench::TimeGraphUpdates(state, *g_Graph, kAnimations + kSounds + kDelays,
                                       "vs BM_SeanceCabinetPlainNodeUpdates");
}
BENCHMARK(BM_SeanceCabinetGraphUpdate);

// The same frame by hand over the graph's own nodes, after the same warm-up frame.
void BM_SeanceCabinetPlainNodeUpdates(benchmark::State& state)
{
    EnsureGraph();
    if (g_Graph.IsNull())
    {
        state.SkipWithError("no delay socket");
        return;
    }
    auto animations = GraphUpdateBench::NodeFieldsNamed<Game::PlayAnimationNode>(
        *g_Graph, {"playAnim1", "playAnim6", "playAnim7", "playAnim18"});
    auto sounds = GraphUpdateBench::NodeFieldsNamed<Game::PlayAudioSourceNode>(
        *g_Graph, {"playSound65", "playSound460", "playSound463", "playSound466", "playSound469", "playSound472"});
    auto delays =
        GraphUpdateBench::NodeFieldsNamed<Game::DelayNode>(*g_Graph, {"delay29", "delay32", "delay58", "delay61"});
    if (animations.IsNull() || sounds.IsNull() || delays.IsNull())
    {
        state.SkipWithError("no node field");
        return;
    }
    g_Graph->Update();
    GraphUpdateBench::TimeNodeArrays(state, animations, sounds, delays, std::vector<char>(kDelays, 1),
                                     GraphUpdateBench::NoFrameStep{});
}
BENCHMARK(BM_SeanceCabinetPlainNodeUpdates);
} // namespace SeanceCabinetBench
