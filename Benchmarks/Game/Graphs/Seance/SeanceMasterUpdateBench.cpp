// The Seance master's Update with its four graphs started (graph by graph their driven nodes: the
// desk's 9 animation and 14 sound nodes and 5 delays' flags, the camera's 1, 5 and 2, the cabinet's 4,
// 6 and 4, the table's 20, 15 and 11; then the master's sound node; no delay running, as on most
// frames) against a plain loop making the same node updates in the same order, and the managed bytes
// a frame allocates (its counter: none). The scene holds the master object and every looked-up name,
// so no look-up repeats a frame.
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Benchmarks/Game/Graphs/GraphUpdateBenchSupport.h"
#include "Game/Graphs/Seance/Seance.graph.h"
#include "Game/Scripts/Nodes/PlayAnimationNodes.h"
#include "Game/VisualScripting/Actions/DelayNode.h"
#include "Game/VisualScripting/Nodes/AnimationPlaybackNodes.h"
#include "Game/VisualScripting/Nodes/AudioSourceNodes.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/GameObject.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace SeanceMasterBench
{
// Each graph's driven nodes in fan-out order, the master's last.
struct Driven
{
    int32_t animations;
    int32_t named;
    int32_t sounds;
    int32_t delays;
};
constexpr Driven kGraphs[] = {{9, 0, 14, 5}, {1, 0, 5, 2}, {4, 0, 6, 4}, {20, 0, 15, 11}, {0, 0, 1, 0}};

constexpr int32_t NodesPerFrame()
{
    int32_t n = 0;
    for (const Driven& d : kGraphs)
        n += d.animations + d.named + d.sounds + d.delays;
    return n;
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
        g_Objects = GraphUpdateBench::NamedObjects(names, 1);
        qv::Ref<TarvoEngine::GameObject> master =
            TarvoEngine::GameObject::Create(Game::GraphRuntimeLiterals::MasterObjectName());
        master->AddComponent<Game::GraphMasterComponent>();
        g_Objects->Data()[names.size()] = master;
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
    struct Nodes
    {
        qv::Ref<qv::Array<qv::Ref<Game::PlayAnimationNode>>> animations;
        qv::Ref<qv::Array<qv::Ref<Game::PlayNamedAnimationNode>>> named;
        qv::Ref<qv::Array<qv::Ref<Game::PlayAudioSourceNode>>> sounds;
        qv::Ref<qv::Array<qv::Ref<Game::DelayNode>>> delays;
        std::vector<char> running;
    };
    std::vector<Nodes> graphs;
    for (const Driven& d : kGraphs)
    {
        Nodes n{qv::Array<qv::Ref<Game::PlayAnimationNode>>::New(d.animations),
                qv::Array<qv::Ref<Game::PlayNamedAnimationNode>>::New(d.named),
                qv::Array<qv::Ref<Game::PlayAudioSourceNode>>::New(d.sounds),
                qv::Array<qv::Ref<Game::DelayNode>>::New(d.delays), std::vector<char>(size_t(d.delays), 0)};
        for (int32_t i = 0; i < d.animations; ++i)
            n.animations->Data()[i] = qv::New<Game::PlayAnimationNode>();
        for (int32_t i = 0; i < d.named; ++i)
            n.named->Data()[i] = qv::New<Game::PlayNamedAnimationNode>();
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
            for (int32_t i = 0; i < n.named->Length(); ++i)
                n.named->Data()[i]->Update();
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
BENCHMARK(BM_SeanceMasterPlainNodeUpdates);
} // namespace SeanceMasterBench
