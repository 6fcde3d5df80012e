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
    // Every delay running for the whole run and without holding input (the bench world has no game
    // controller to count blocks): their sockets set before their relays.
    void (Game::LAB_Cabinet::*const starts[kCabinetDelays])() = {
        &Game::LAB_Cabinet::Relay_delay1_In, &Game::LAB_Cabinet::Relay_delay2_In, &Game::LAB_Cabinet::Relay_delay3_In,
        &Game::LAB_Cabinet::Relay_delay4_In, &Game::LAB_Cabinet::Relay_delay5_In};
    for (int32_t i = 0; i < kCabinetDelays; ++i)
    {
        const std::string prefix = "delay" + std::to_string(i + 1) + "_In_";
        const qv::FieldInfo* duration = graph->GetClass()->FindField((prefix + "0").c_str());
        const qv::FieldInfo* block = graph->GetClass()->FindField((prefix + "2").c_str());
        if (duration == nullptr || block == nullptr)
        {
            state.SkipWithError("no delay socket");
            return;
        }
        *reinterpret_cast<float*>(reinterpret_cast<char*>(graph.get()) + duration->offset) = kCabinetLongDelay;
        *reinterpret_cast<bool*>(reinterpret_cast<char*>(graph.get()) + block->offset) = false;
        (graph.get()->*starts[i])();
    }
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
