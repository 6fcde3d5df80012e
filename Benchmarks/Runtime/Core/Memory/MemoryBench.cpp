// Labelled allocation against the system heap and mimalloc. Ratios to read side by side:
// BM_SmallObjectChurn/<Labelled|GlibcMalloc|Mimalloc> (1 and 4 threads), and
// BM_TempAlloc vs BM_TempAllocBaselineMalloc.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <vector>

namespace
{
// Benchmarks run with the engine's allocator set, as after the engine's static start-up.
const bool g_MemoryReady = (GetMemoryManager().InitializeMainThread(), true);

// mimalloc is loaded privately so that it does not replace the process's malloc, which is the
// other baseline.
struct Mimalloc
{
    void* (*malloc)(size_t) = nullptr;
    void (*free)(void*) = nullptr;
    Mimalloc()
    {
        void* library = dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            library = dlopen("libmimalloc.so", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        malloc = reinterpret_cast<void* (*)(size_t)>(dlsym(library, "mi_malloc"));
        free = reinterpret_cast<void (*)(void*)>(dlsym(library, "mi_free"));
    }
};

Mimalloc& GetMimalloc()
{
    static Mimalloc instance;
    return instance;
}

struct LabelledHeap
{
    static void* Allocate(size_t size)
    {
        return MallocWithLabel(size, 16, kMemDefault, kAllocateOptionNone, "", __LINE__);
    }
    static void Free(void* p) { FreeWithLabel(p, kMemDefault); }
};

struct GlibcHeap
{
    static void* Allocate(size_t size) { return malloc(size); }
    static void Free(void* p) { free(p); }
};

struct MimallocHeap
{
    static void* Allocate(size_t size) { return GetMimalloc().malloc(size); }
    static void Free(void* p) { GetMimalloc().free(p); }
};

// 8-256 byte objects with mixed lifetimes: a table of live slots where each step replaces a
// pseudo-random slot, so some objects die at once and others live long.
template <class Heap> void BM_SmallObjectChurn(benchmark::State& state)
{
    if (std::is_same<Heap, MimallocHeap>::value && GetMimalloc().malloc == nullptr)
    {
        state.SkipWithError("libmimalloc not found");
        return;
    }
    constexpr size_t kSlots = 4096;
    std::vector<void*> slots(kSlots, nullptr);
    uint64_t seed = 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(state.thread_index() + 1);
    for (auto _ : state)
    {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // Low slots turn over fast (short lifetimes); the rest live long.
        const size_t slot = (seed >> 33) % ((seed & 3) ? 64 : kSlots);
        const size_t size = 8 + ((seed >> 20) % 249);
        Heap::Free(slots[slot]);
        void* p = Heap::Allocate(size);
        static_cast<char*>(p)[0] = 1;
        slots[slot] = p;
    }
    for (void* p : slots)
        Heap::Free(p);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_TEMPLATE(BM_SmallObjectChurn, LabelledHeap)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(BM_SmallObjectChurn, GlibcHeap)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(BM_SmallObjectChurn, MimallocHeap)->Threads(1)->Threads(4)->UseRealTime();

// Temporary memory as engine code uses it: a few blocks, freed in reverse.
void BM_TempAlloc(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* a = MallocWithLabel(64, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
        void* b = MallocWithLabel(512, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
        void* c = MallocWithLabel(2048, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(c);
        FreeWithLabel(c, kMemTempAlloc);
        FreeWithLabel(b, kMemTempAlloc);
        FreeWithLabel(a, kMemTempAlloc);
    }
}
BENCHMARK(BM_TempAlloc);

void BM_TempAllocBaselineMalloc(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* a = malloc(64);
        void* b = malloc(512);
        void* c = malloc(2048);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(c);
        free(c);
        free(b);
        free(a);
    }
}
BENCHMARK(BM_TempAllocBaselineMalloc);

void BM_TempJobAlloc(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* a = MallocWithLabel(256, 16, kMemTempJobAlloc, kAllocateOptionNone, "", __LINE__);
        benchmark::DoNotOptimize(a);
        FreeWithLabel(a, kMemTempJobAlloc);
    }
}
BENCHMARK(BM_TempJobAlloc)->Threads(1)->Threads(4)->UseRealTime();
} // namespace
