// The procedural-material system's per-frame update with nothing pending (every frame of a player
// without procedural work pays it) against an empty loop of the same iteration count.
#include "Runtime/Procedural/SubstanceSystem.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_SubstanceSystemUpdateIdle(benchmark::State& state)
{
    SubstanceSystem system(false);
    while (system.IsProcessing()) // the ready command
    {
        system.Update(false);
        system.RunWorkerBatch();
    }
    for (auto _ : state)
        system.Update(false);
    if (system.IsProcessing())
        state.SkipWithError("the idle update queued work");
}
BENCHMARK(BM_SubstanceSystemUpdateIdle);

void BM_EmptyUpdatePeer(benchmark::State& state)
{
    int calls = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(++calls);
}
BENCHMARK(BM_EmptyUpdatePeer);
} // namespace
