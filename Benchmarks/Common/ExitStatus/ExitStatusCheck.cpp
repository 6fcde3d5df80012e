// A program of two benchmarks for the shared benchmark main's exit status: one that sets up and one
// that skips with an error (its CTest entries are in Benchmarks/Common/CMakeLists.txt).
#include <benchmark/benchmark.h>

namespace
{
void BM_SetsUp(benchmark::State& state)
{
    int value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(++value);
}
BENCHMARK(BM_SetsUp);

void BM_FailsToSetUp(benchmark::State& state)
{
    state.SkipWithError("no data to measure");
    for (auto _ : state)
    {
    }
}
BENCHMARK(BM_FailsToSetUp);
} // namespace
