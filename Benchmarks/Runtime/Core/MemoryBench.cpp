/*
 * Times one allocate-and-free pair of 16 or 256 bytes through the labelled memory macros and
 * through malloc and free, handing each block to DoNotOptimize so that the compiler cannot drop
 * the pair.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Runtime/Core/Memory/MemoryManager.h"

static void BM_LabelledMallocFree(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state)
    {
        void* p = TARVO_MALLOC(kMemDefault, size);
        benchmark::DoNotOptimize(p);
        TARVO_FREE(kMemDefault, p);
    }
}
BENCHMARK(BM_LabelledMallocFree)->Arg(16)->Arg(256);

static void BM_SystemMallocFree(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state)
    {
        void* p = malloc(size);
        benchmark::DoNotOptimize(p);
        free(p);
    }
}
BENCHMARK(BM_SystemMallocFree)->Arg(16)->Arg(256);
