// dynamic_array and the engine hash map side by side with std::vector and std::unordered_map on
// the system allocator (malloc/free, not the engine's operator new). The hash-map runs also report
// the bytes held per element (table vs nodes plus buckets).
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/HashMap.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace
{
// The array is built and destroyed inside the timed loop without a reserve, so the figure includes
// growth from empty and the final free as well as the pushes and the walk.
template <class Array> void PushBackAndIterate(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        Array a;
        for (int i = 0; i < n; ++i)
            a.push_back(i);
        // 64 bits are needed: for n = 100000 the sum is 4,999,950,000, which does not fit in 32.
        int64_t sum = 0;
        for (int v : a)
            sum += v;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_DynamicArray_PushIterate(benchmark::State& state)
{
    PushBackAndIterate<dynamic_array<int>>(state);
}
void BM_StdVector_PushIterate(benchmark::State& state)
{
    PushBackAndIterate<std::vector<int, bench::SystemAllocator<int>>>(state);
}
BENCHMARK(BM_DynamicArray_PushIterate)->Arg(1000)->Arg(100000);
BENCHMARK(BM_StdVector_PushIterate)->Arg(1000)->Arg(100000);

// Counts the bytes a standard container holds; the blocks come from the system allocator.
size_t g_CountedBytes = 0;
// The map rebinds its allocator to its own node and bucket types, so the byte count sits in one
// global that all instantiations share. The counter is a plain size_t, so containers using this
// allocator must stay on one thread.
template <typename T> struct CountingAllocator
{
    typedef T value_type;
    CountingAllocator() = default;
    // Needed for rebinding: the container converts the pair allocator it was given into one for
    // its internal types. There is no state to carry over.
    template <typename U> CountingAllocator(const CountingAllocator<U>&) {}
    T* allocate(size_t n)
    {
        g_CountedBytes += n * sizeof(T);
        return bench::SystemAllocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n)
    {
        g_CountedBytes -= n * sizeof(T);
        bench::SystemAllocator<T>().deallocate(p, n);
    }
    // The allocator has no state, so a block taken through one instance may be returned through
    // another.
    template <typename U> bool operator==(const CountingAllocator<U>&) const { return true; }
    template <typename U> bool operator!=(const CountingAllocator<U>&) const { return false; }
};

// A 32-bit xorshift generator. From a nonzero start it never reaches 0 and does not repeat a value
// within 2^32 - 1 steps, so the keys are distinct and map.size() ends up equal to n. The first key
// is 3336926330, and both maps get the same sequence.
std::vector<uint32_t> MakeKeys(int n)
{
    std::vector<uint32_t> keys(static_cast<size_t>(n));
    uint32_t x = 12345;
    for (auto& k : keys)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        k = x;
    }
    return keys;
}

void BM_EngineHashMap_InsertFind(benchmark::State& state)
{
    const std::vector<uint32_t> keys = MakeKeys(static_cast<int>(state.range(0)));
    size_t footprint = 0, size = 0;
    for (auto _ : state)
    {
        core::hash_map<uint32_t, uint32_t> map;
        for (uint32_t k : keys)
            map.emplace(k, k);
        uint64_t found = 0;
        // The result of find is dereferenced without a test against end(); that holds because
        // every key was inserted just above.
        for (uint32_t k : keys)
            found += map.find(k)->second;
        benchmark::DoNotOptimize(found);
        // Taken while the map is still full. The destructor runs at the end of the iteration and
        // is part of the timed work.
        footprint = map.memory_footprint();
        size = map.size();
    }
    // One item is an insert plus a find of one key.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
    state.counters["bytes_per_element"] = static_cast<double>(footprint) / static_cast<double>(size);
}

void BM_StdUnorderedMap_InsertFind(benchmark::State& state)
{
    const std::vector<uint32_t> keys = MakeKeys(static_cast<int>(state.range(0)));
    size_t footprint = 0, size = 0;
    for (auto _ : state)
    {
        // Cleared before the map is constructed, so the count covers this map alone.
        g_CountedBytes = 0;
        std::unordered_map<uint32_t, uint32_t, std::hash<uint32_t>, std::equal_to<uint32_t>,
                           CountingAllocator<std::pair<const uint32_t, uint32_t>>>
            map;
        for (uint32_t k : keys)
            map.emplace(k, k);
        uint64_t found = 0;
        for (uint32_t k : keys)
            found += map.find(k)->second;
        benchmark::DoNotOptimize(found);
        // Must be read before the map goes out of scope, since its destructor subtracts every
        // block again through deallocate.
        footprint = g_CountedBytes;
        size = map.size();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
    // Nodes and bucket array as requested; each node also costs the heap's own header.
    state.counters["bytes_per_element"] = static_cast<double>(footprint) / static_cast<double>(size);
}

BENCHMARK(BM_EngineHashMap_InsertFind)->Arg(1000)->Arg(100000);
BENCHMARK(BM_StdUnorderedMap_InsertFind)->Arg(1000)->Arg(100000);
} // namespace
