// One player-loop frame with every position filled against a plain walk over an array of the same
// function pointers: what the ordered table, the run conditions and the re-entry guard cost.
#include "Runtime/PlayerLoop/PlayerLoop.h"

#include <benchmark/benchmark.h>

namespace
{
int g_PlayerLoopBenchCalls = 0;

void CountingStep()
{
    benchmark::DoNotOptimize(++g_PlayerLoopBenchCalls);
}

void BM_PlayerLoopFrame(benchmark::State& state)
{
    PlayerLoopStepTable& table = GetPlayerLoopStepTable();
    const PlayerLoopStepTable saved = table;
    for (PlayerLoopStep& step : table.steps)
        step = &CountingStep;
    for (auto _ : state)
        PlayerLoop(); // no time manager in this program: no fixed pass
    table = saved;
}
BENCHMARK(BM_PlayerLoopFrame);

void BM_FunctionPointerArrayWalk(benchmark::State& state)
{
    PlayerLoopStep steps[kPlayerLoopStepCount];
    for (PlayerLoopStep& step : steps)
        step = &CountingStep;
    benchmark::DoNotOptimize(steps);
    for (auto _ : state)
    {
        for (int i = 0; i < kFirstFixedStep; ++i)
            if (steps[i] != nullptr)
                steps[i]();
        for (int i = kFirstPostFixedStep; i < kPlayerLoopStepCount; ++i)
            if (steps[i] != nullptr)
                steps[i]();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FunctionPointerArrayWalk);
} // namespace
