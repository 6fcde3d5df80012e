// The solver's block allocator against glibc malloc/free: 1,000,000 allocate/free pairs of mixed
// sizes (1..640 bytes), the same sequence on both sides. Ratio to read:
// BM_BlockAllocatorMixedPairs / BM_GlibcMallocMixedPairs (aim: 0.5 or better).
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Physics2D/Solver/Common/BlockAllocator.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
// The allocator's chunk memory comes from the engine's allocator set, as after start-up.
const bool g_MemoryReady = (GetMemoryManager().InitializeMainThread(), true);

constexpr int kPairs = 1000000;
constexpr int kSlots = 1024;

// One step: free whatever lives in the slot, then allocate a block of the size in its place.
struct Step
{
    int32_t slot;
    int32_t size;
};

// A fixed pseudo-random sequence: some blocks die at once, others live long.
const std::vector<Step, bench::SystemAllocator<Step>>& Steps()
{
    static const auto steps = []
    {
        std::vector<Step, bench::SystemAllocator<Step>> list(kPairs);
        uint64_t seed = 0x2D50A11Cull;
        for (Step& step : list)
        {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            step.slot = static_cast<int32_t>((seed >> 33) % ((seed & 3) ? 64 : kSlots));
            step.size = static_cast<int32_t>(1 + ((seed >> 17) % 640));
        }
        return list;
    }();
    return steps;
}

template <class Heap> void RunPairs(Heap& heap)
{
    void* blocks[kSlots] = {};
    int32_t sizes[kSlots] = {};
    for (const Step& step : Steps())
    {
        if (blocks[step.slot] != nullptr)
            heap.Free(blocks[step.slot], sizes[step.slot]);
        void* p = heap.Allocate(step.size);
        static_cast<char*>(p)[0] = 1;
        blocks[step.slot] = p;
        sizes[step.slot] = step.size;
    }
    for (int i = 0; i < kSlots; ++i)
        if (blocks[i] != nullptr)
            heap.Free(blocks[i], sizes[i]);
}

struct GlibcHeap
{
    void* Allocate(int32_t size) { return malloc(static_cast<size_t>(size)); }
    void Free(void* p, int32_t) { free(p); }
};

// A world's allocator lives for many steps: its chunks are carved once, then reused.
void BM_BlockAllocatorMixedPairs(benchmark::State& state)
{
    Steps();
    b2BlockAllocator allocator;
    for (auto _ : state)
        RunPairs(allocator);
    state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_BlockAllocatorMixedPairs)->Unit(benchmark::kMillisecond);

void BM_GlibcMallocMixedPairs(benchmark::State& state)
{
    Steps();
    GlibcHeap heap;
    for (auto _ : state)
        RunPairs(heap);
    state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_GlibcMallocMixedPairs)->Unit(benchmark::kMillisecond);
} // namespace
