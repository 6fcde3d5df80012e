// The weights table's Update (its 32 animation node updates in node order, then its one delay,
// running) against a plain loop making the same node updates, and the managed bytes a frame
// allocates (its counter: none). Figures (ci preset: debug with sanitizers, 0.3 s, load average about
// 11 on 15 CPUs): 556-613 ns against 368-406 ns, ratio 1.51 (the Lab cabinet's, 0.43-0.50 in the
// release preset, reads 1.55 there); the byte counter reads 0 a frame.
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Benchmarks/Game/Graphs/GraphUpdateBenchSupport.h"
#include "Game/Graphs/Ship/Ship_RoundTableWeights.graph.h"
#include "Platform/Qorvex/Reflection.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace ShipWeightsBench
{
constexpr int32_t kWeightsAnimations = 32;
constexpr int32_t kWeightsDelays = 1;
// A duration no run of the benchmark reaches, so the delay keeps running.
constexpr float kWeightsLongDelay = 1.0e6f;

void BM_ShipWeightsGraphUpdate(benchmark::State& state)
{
    GameBench::EnsureGameBenchWorld();
    qv::Ref<Game::Ship_RoundTableWeights> graph = qv::New<Game::Ship_RoundTableWeights>();
    graph->Start();
    graph->SetRegistered(true);
    if (!GraphUpdateBench::StartDelaysBySockets(state, *graph, {&Game::Ship_RoundTableWeights::Relay_delay1_In},
                                                kWeightsLongDelay))
        return;
    GraphUpdateBench::TimeGraphUpdates(state, *graph, kWeightsAnimations + kWeightsDelays,
                                       "vs BM_ShipWeightsPlainNodeUpdates");
}
BENCHMARK(BM_ShipWeightsGraphUpdate);

void BM_ShipWeightsPlainNodeUpdates(benchmark::State& state)
{
    GameBench::EnsureGameBenchWorld();
    GraphUpdateBench::TimePlainNodeUpdates(state, kWeightsAnimations, 0, std::vector<char>(kWeightsDelays, 1),
                                           kWeightsLongDelay);
}
BENCHMARK(BM_ShipWeightsPlainNodeUpdates);
} // namespace ShipWeightsBench
