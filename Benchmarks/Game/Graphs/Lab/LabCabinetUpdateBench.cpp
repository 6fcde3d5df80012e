// The cabinet graph's Update (its 15 animation node updates in construction order, then its five
// delays, all running) against a plain loop making the same node updates, and the managed bytes a
// frame allocates (its counter: none). Figures (release preset, taskset -c 14, 5 repetitions of
// 0.3 s, medians, load average about 11 on 15 CPUs): 48-56 ns against 112-120 ns, ratio 0.43-0.50
// (goal 1.2); the byte counter reads under 0.003 a frame, the background's (the tutorial's reads
// the same), so no managed allocation a frame.
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Benchmarks/Game/Graphs/GraphUpdateBenchSupport.h"
#include "Game/Graphs/Lab/LAB_Cabinet.graph.h"
#include "Platform/Qorvex/Reflection.h"

#include <benchmark/benchmark.h>
#include <gc/gc.h>
#include <string>

namespace LabCabinetBench
{
constexpr int32_t kCabinetAnimations = 15;
constexpr int32_t kCabinetDelays = 5;
// A duration no run of the benchmark reaches, so every delay keeps running.
constexpr float kCabinetLongDelay = 1.0e6f;

void BM_LabCabinetGraphUpdate(benchmark::State& state)
{
    GameBench::EnsureGameBenchWorld();
    qv::Ref<Game::LAB_Cabinet> graph = qv::New<Game::LAB_Cabinet>();
    graph->Start();
    graph->SetRegistered(true);
    // Every delay running for the whole run.
    if (!GraphUpdateBench::StartDelaysBySockets(
            state, *graph,
            {&Game::LAB_Cabinet::Relay_delay1_In, &Game::LAB_Cabinet::Relay_delay2_In,
             &Game::LAB_Cabinet::Relay_delay3_In, &Game::LAB_Cabinet::Relay_delay4_In,
             &Game::LAB_Cabinet::Relay_delay5_In},
            kCabinetLongDelay))
        return;
    GraphUpdateBench::TimeGraphUpdates(state, *graph, kCabinetAnimations + kCabinetDelays,
                                       "vs BM_LabCabinetPlainNodeUpdates");
}
BENCHMARK(BM_LabCabinetGraphUpdate);

void BM_LabCabinetPlainNodeUpdates(benchmark::State& state)
{
    GameBench::EnsureGameBenchWorld();
    GraphUpdateBench::TimePlainNodeUpdates(state, kCabinetAnimations, 0, std::vector<char>(kCabinetDelays, 1),
                                           kCabinetLongDelay);
}
BENCHMARK(BM_LabCabinetPlainNodeUpdates);
} // namespace LabCabinetBench
