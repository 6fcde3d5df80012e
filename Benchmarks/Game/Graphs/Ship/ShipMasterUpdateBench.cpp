// The Ship master's Update with its seven graphs started (graph by graph their driven nodes: 78
// animation nodes, the chronograph's two named-clip nodes, four sound nodes and the 24 delays' flags;
// then the master's sound node and its six delays' flags; no delay running, as on most frames)
// against a plain loop making the same node updates in the same order, and the managed bytes a frame
// allocates (its counter: none). The scene holds the master object and every looked-up name, so no
// look-up repeats a frame. Figures (ci preset: debug with sanitizers, 0.3 s, a shared machine): 2727 ns
// against 1394 ns, ratio 1.96; the byte counter reads 0 a frame. Without the master object the
// master's walk for it repeats every frame (55 us and 96 managed bytes a frame on the same build).
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Benchmarks/Game/Graphs/GraphUpdateBenchSupport.h"
#include "Game/Graphs/Ship/ship.graph.h"
#include "Game/VisualScripting/Nodes/AnimationPlaybackNodes.h"
#include "Managed/TarvoEngine/GameObject.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace ShipMasterBench
{
// Each graph's driven nodes in fan-out order, the master's last.
constexpr GraphUpdateBench::MasterDriven kGraphs[] = {{4, 0, 0, 2}, {3, 0, 0, 1},  {11, 0, 0, 8}, {5, 0, 3, 2},
                                                      {3, 0, 0, 1}, {32, 0, 0, 1}, {20, 2, 1, 9}, {0, 0, 1, 6}};

constexpr int32_t NodesPerFrame()
{
    return GraphUpdateBench::MasterNodesPerFrame(kGraphs);
}

// The master object and an object of every name the eight graphs look up (static storage the
// collector scans): as in the Ship's scene, every look-up is bound once, none repeats a frame.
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
#include "Game/Graphs/Ship/ShipChestExterior.literals.inc"
#include "Game/Graphs/Ship/Ship_ChestDarien.literals.inc"
#include "Game/Graphs/Ship/Ship_ChestWaterPuzzle.literals.inc"
#include "Game/Graphs/Ship/Ship_Chronograph.literals.inc"
#include "Game/Graphs/Ship/Ship_MiniShipFirstSection.literals.inc"
#include "Game/Graphs/Ship/Ship_MiniShipSecondSection.literals.inc"
#include "Game/Graphs/Ship/Ship_RoundTableWeights.literals.inc"
#include "Game/Graphs/Ship/ship.literals.inc"
#undef GRAPH_LITERAL
        g_Objects = GraphUpdateBench::MasterRoom(names);
        return true;
    }();
    (void)built;
}

void BM_ShipMasterGraphUpdate(benchmark::State& state)
{
    EnsureRoom();
    qv::Ref<Game::ship> graph = qv::New<Game::ship>();
    graph->Start();
    graph->SetRegistered(true);
    GraphUpdateBench::TimeGraphUpdates(state, *graph, NodesPerFrame(), "vs BM_ShipMasterPlainNodeUpdates");
}
BENCHMARK(BM_ShipMasterGraphUpdate);

void BM_ShipMasterPlainNodeUpdates(benchmark::State& state)
{
    GameBench::EnsureGameBenchWorld();
    GraphUpdateBench::TimeMasterPlainNodeUpdates<Game::PlayNamedAnimationNode>(state, kGraphs);
}
BENCHMARK(BM_ShipMasterPlainNodeUpdates);
} // namespace ShipMasterBench
