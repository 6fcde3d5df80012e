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
#include "Game/VisualScripting/Actions/DelayNode.h"
#include "Game/VisualScripting/Nodes/AudioSourceNodes.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/GameObject.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace TempleMasterBench
{
// Each graph's driven nodes in fan-out order (the master drives none of its own).
struct Driven
{
    int32_t animations;
    int32_t portals;
    int32_t sounds;
    int32_t delays;
};
constexpr Driven kGraphs[] = {{0, 0, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {2, 0, 1, 0},
                              {0, 0, 3, 2}, {3, 0, 0, 0}, {3, 0, 2, 3}, {0, 1, 1, 8}, {0, 0, 0, 2}, {3, 0, 1, 5}};

constexpr int32_t NodesPerFrame()
{
    int32_t n = 0;
    for (const Driven& d : kGraphs)
        n += d.animations + d.portals + d.sounds + d.delays;
    return n;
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
        g_Objects = GraphUpdateBench::NamedObjects(names, 1);
        qv::Ref<TarvoEngine::GameObject> master =
            TarvoEngine::GameObject::Create(Game::GraphRuntimeLiterals::MasterObjectName());
        master->AddComponent<Game::GraphMasterComponent>();
        g_Objects->Data()[names.size()] = master;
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
    struct Nodes
    {
        qv::Ref<qv::Array<qv::Ref<Game::PlayAnimationNode>>> animations;
        qv::Ref<qv::Array<qv::Ref<Game::PlayPortalAnimationNode>>> portals;
        qv::Ref<qv::Array<qv::Ref<Game::PlayAudioSourceNode>>> sounds;
        qv::Ref<qv::Array<qv::Ref<Game::DelayNode>>> delays;
        std::vector<char> running;
    };
    std::vector<Nodes> graphs;
    for (const Driven& d : kGraphs)
    {
        Nodes n{qv::Array<qv::Ref<Game::PlayAnimationNode>>::New(d.animations),
                qv::Array<qv::Ref<Game::PlayPortalAnimationNode>>::New(d.portals),
                qv::Array<qv::Ref<Game::PlayAudioSourceNode>>::New(d.sounds),
                qv::Array<qv::Ref<Game::DelayNode>>::New(d.delays), std::vector<char>(size_t(d.delays), 0)};
        for (int32_t i = 0; i < d.animations; ++i)
            n.animations->Data()[i] = qv::New<Game::PlayAnimationNode>();
        for (int32_t i = 0; i < d.portals; ++i)
            n.portals->Data()[i] = qv::New<Game::PlayPortalAnimationNode>();
        for (int32_t i = 0; i < d.sounds; ++i)
            n.sounds->Data()[i] = qv::New<Game::PlayAudioSourceNode>();
        for (int32_t i = 0; i < d.delays; ++i)
            n.delays->Data()[i] = qv::New<Game::DelayNode>();
        graphs.push_back(n);
    }
    int32_t completions = 0;
    for (auto _ : state)
    {
        for (Nodes& n : graphs)
        {
            for (int32_t i = 0; i < n.animations->Length(); ++i)
                n.animations->Data()[i]->Update();
            for (int32_t i = 0; i < n.portals->Length(); ++i)
                n.portals->Data()[i]->Update();
            for (int32_t i = 0; i < n.sounds->Length(); ++i)
                n.sounds->Data()[i]->Update();
            for (int32_t i = 0; i < n.delays->Length(); ++i)
            {
                if (!n.running[size_t(i)])
                    continue;
                n.running[size_t(i)] = n.delays->Data()[i]->Update();
                if (n.running[size_t(i)] && n.delays->Data()[i]->get_AfterDelay())
                    ++completions;
            }
        }
        benchmark::DoNotOptimize(completions);
    }
    state.SetItemsProcessed(state.iterations() * NodesPerFrame());
    state.SetLabel("baseline");
}
BENCHMARK(BM_TempleMasterPlainNodeUpdates);
} // namespace TempleMasterBench
