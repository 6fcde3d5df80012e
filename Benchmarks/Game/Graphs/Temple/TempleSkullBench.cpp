// The Temple's skull started on its 29 scene objects: its Update (3 animation-node updates, 2
// sound-node updates, then its three wait flags, the 15.0 s wait running) against a plain loop making
// the same node updates and flag tests, with the managed bytes a frame allocates as a counter (goal:
// within 1.2x, none).
// Figures (ci preset, AddressSanitizer and -Og, one run of 0.1 s on a loaded machine): Update 88 ns
// against 71 ns, ratio 1.25, 0 bytes a frame. The ratio is measured on the release preset
// (`tools/run-benchmarks.sh build/release --full --filter TempleSkull`).
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Benchmarks/Game/Graphs/GraphUpdateBenchSupport.h"
#include "Game/Graphs/Temple/Temple_Skull.graph.h"
#include "Game/VisualScripting/Actions/DelayNode.h"
#include "Game/VisualScripting/Nodes/AudioSourceNodes.h"
#include "Managed/TarvoEngine/GameObject.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace TempleSkullBench
{
constexpr int32_t kAnimations = 3;
constexpr int32_t kSounds = 2;
// The three waits in field order; the second, the 15.0 s one after cutscene 4, running.
const std::vector<char> kRunning = {0, 1, 0};
// A duration no run of the benchmark reaches, so the started wait keeps running.
constexpr float kLongDelay = 1.0e6f;

// The scene objects of every object name of the graph (static storage the collector scans).
qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>> g_Objects;
qv::Ref<Game::Temple_Skull> g_Graph;

void EnsureRoom()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        std::vector<const char*> names;
#define GRAPH_LITERAL(graph, id, text, role)                                                                           \
    if (std::strcmp(#role, "object") == 0)                                                                             \
        names.push_back(text);
#include "Game/Graphs/Temple/Temple_Skull.literals.inc"
#undef GRAPH_LITERAL
        g_Objects = GraphUpdateBench::NamedObjects(names);
        return true;
    }();
    (void)built;
}

void BM_TempleSkullGraphUpdate(benchmark::State& state)
{
    EnsureRoom();
    g_Graph = qv::New<Game::Temple_Skull>();
    g_Graph->Awake();
    g_Graph->OnEnable();
    g_Graph->Start();
    // The 15.0 s wait by its node and driven flag alone, holding no input (the bench world has no game
    // controller to count blocks): the chain its relay starts is not the frame measured.
    if (!GraphUpdateBench::RunDelay(*g_Graph, "delay2", kLongDelay))
    {
        state.SkipWithError("no wait field");
        g_Graph = nullptr;
        return;
    }
    GraphUpdateBench::TimeGraphUpdates(state, *g_Graph, kAnimations + kSounds + int32_t(kRunning.size()),
                                       "vs BM_TempleSkullPlainNodeUpdates");
    g_Graph = nullptr;
}
BENCHMARK(BM_TempleSkullGraphUpdate);

void BM_TempleSkullPlainNodeUpdates(benchmark::State& state)
{
    EnsureRoom();
    GraphUpdateBench::TimePlainNodeUpdates<Game::PlayAudioSourceNode>(state, kAnimations, kSounds, kRunning,
                                                                      kLongDelay);
}
BENCHMARK(BM_TempleSkullPlainNodeUpdates);
} // namespace TempleSkullBench
