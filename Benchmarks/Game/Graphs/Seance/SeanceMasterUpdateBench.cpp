// The Seance master's Update with its four graphs started (graph by graph their driven nodes: the
// desk's 9 animation and 14 sound nodes and 5 delays' flags, the camera's 1, 5 and 2, the cabinet's 4,
// 6 and 4, the table's 20, 15 and 11; then the master's sound node; no delay running, as on most
// frames) against a plain loop making the same node updates in the same order, and the managed bytes
// a frame allocates (its counter: none). The scene holds the master object and every looked-up name,
// so no look-up repeats a frame.
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Benchmarks/Game/Graphs/GraphUpdateBenchSupport.h"
#include "Game/Graphs/Seance/Seance.graph.h"
#include "Game/VisualScripting/Nodes/AnimationPlaybackNodes.h"
#include "Managed/TarvoEngine/GameObject.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace SeanceMasterBench
{
// Each graph's driven nodes in fan-out order, the master's last.
constexpr GraphUpdateBench::MasterDriven kGraphs[] = {
    {9, 0, 14, 5}, {1, 0, 5, 2}, {4, 0, 6, 4}, {20, 0, 15, 11}, {0, 0, 1, 0}};

constexpr int32_t NodesPerFrame()
{
    return GraphUpdateBench::MasterNodesPerFrame(kGraphs);
}

// The master object and an object of every name the five graphs look up (static storage the
// collector scans): as in the Seance's scene, every look-up is bound once, none repeats a frame.
qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>> g_Objects;

void EnsureRoom()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        std::vector<const char*> names;
#define GRAPH_LITERAL(graph, id, text, role)                                                                           \
    if (std::strcmp(#role, "object") == 0)                                                                             \
        names.push_back(text);
#include "Game/Graphs/Seance/Seance.literals.inc"
#include "Game/Graphs/Seance/Seance_Cabinet.literals.inc"
#include "Game/Graphs/Seance/Seance_Camera.literals.inc"
#include "Game/Graphs/Seance/Seance_Desk.literals.inc"
#include "Game/Graphs/Seance/Seance_Table.literals.inc"
#undef GRAPH_LITERAL
        g_Objects = GraphUpdateBench::MasterRoom(names);
        return true;
    }();
    (void)built;
}

void BM_SeanceMasterGraphUpdate(benchmark::State& state)
{
    EnsureRoom();
    qv::Ref<Game::Seance> graph = qv::New<Game::Seance>();
    graph->Start();
    graph->SetRegistered(true);
    GraphUpdateBench::TimeGraphUpdates(state, *graph, NodesPerFrame(), "vs BM_SeanceMasterPlainNodeUpdates");
}
BENCHMARK(BM_SeanceMasterGraphUpdate);

void BM_SeanceMasterPlainNodeUpdates(benchmark::State& state)
{
    GameBench::EnsureGameBenchWorld();
    GraphUpdateBench::TimeMasterPlainNodeUpdates<Game::PlayNamedAnimationNode>(state, kGraphs);
}
BENCHMARK(BM_SeanceMasterPlainNodeUpdates);
} // namespace SeanceMasterBench
