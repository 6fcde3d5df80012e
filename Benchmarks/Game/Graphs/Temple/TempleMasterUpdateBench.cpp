// The Temple master's Update with its twelve graphs started (graph by graph their driven nodes: 14
// animation nodes, the door's portal animation, nine sound nodes and the 20 delays' flags; no delay
// running, as on most frames) against a plain loop making the same node updates in the same order,
// and the managed bytes a frame allocates (its counter: none). The scene holds the master object and
// every looked-up name, so no look-up repeats a frame. Figures (ci preset: debug with sanitizers, a
// shared machine): 1012 ns against 640 ns, ratio 1.58; the byte counter reads 0 a frame.
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Benchmarks/Game/Graphs/GraphUpdateBenchSupport.h"
#include "Game/Graphs/Temple/temple.graph.h"
#include "Game/Scripts/Nodes/PlayAnimationNodes.h"
#include "Managed/TarvoEngine/GameObject.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace TempleMasterBench
{
// Each graph's driven nodes in fan-out order (the master drives none of its own).
constexpr GraphUpdateBench::MasterDriven kGraphs[] = {{0, 0, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0},
                                                      {2, 0, 0, 0}, {2, 0, 1, 0}, {0, 0, 3, 2}, {3, 0, 0, 0},
                                                      {3, 0, 2, 3}, {0, 1, 1, 8}, {0, 0, 0, 2}, {3, 0, 1, 5}};

constexpr int32_t NodesPerFrame()
{
    return GraphUpdateBench::MasterNodesPerFrame(kGraphs);
}

// The master object and an object of every name the thirteen graphs look up (static storage the
// collector scans): as in the Temple's scene, every look-up is bound once, none repeats a frame.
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
#include "Game/Graphs/Temple/Temple_BoardGame.literals.inc"
#include "Game/Graphs/Temple/Temple_CompassPuzzle.literals.inc"
#include "Game/Graphs/Temple/Temple_CrossbowFired.literals.inc"
#include "Game/Graphs/Temple/Temple_Dagger.literals.inc"
#include "Game/Graphs/Temple/Temple_FireRun.literals.inc"
#include "Game/Graphs/Temple/Temple_FirstCrossbowSection.literals.inc"
#include "Game/Graphs/Temple/Temple_Hammer.literals.inc"
#include "Game/Graphs/Temple/Temple_Mirror.literals.inc"
#include "Game/Graphs/Temple/Temple_NewBoxDoor.literals.inc"
#include "Game/Graphs/Temple/Temple_PlaquePuzzle.literals.inc"
#include "Game/Graphs/Temple/Temple_Sarcophagus.literals.inc"
#include "Game/Graphs/Temple/Temple_Skull.literals.inc"
#include "Game/Graphs/Temple/temple.literals.inc"
#undef GRAPH_LITERAL
        g_Objects = GraphUpdateBench::MasterRoom(names);
        return true;
    }();
    (void)built;
}

void BM_TempleMasterGraphUpdate(benchmark::State& state)
{
    EnsureRoom();
    qv::Ref<Game::temple> graph = qv::New<Game::temple>();
    graph->Start();
    graph->SetRegistered(true);
    GraphUpdateBench::TimeGraphUpdates(state, *graph, NodesPerFrame(), "vs BM_TempleMasterPlainNodeUpdates");
}
BENCHMARK(BM_TempleMasterGraphUpdate);

void BM_TempleMasterPlainNodeUpdates(benchmark::State& state)
{
    GameBench::EnsureGameBenchWorld();
    GraphUpdateBench::TimeMasterPlainNodeUpdates<Game::PlayPortalAnimationNode>(state, kGraphs);
}
BENCHMARK(BM_TempleMasterPlainNodeUpdates);
} // namespace TempleMasterBench
