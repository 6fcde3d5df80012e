// The geometry jobs' particle sort on 100,000 entries of random depth keys (farthest first by the
// keys' bits) against std::sort with the same order on the same entries. Each iteration sorts a
// fresh copy of the unsorted entries; the copy is outside the timing.
#include "Runtime/ParticleSystem/ParticleSort.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace
{
constexpr size_t kSortEntries = 100000;

std::vector<ParticleSortEntry> UnsortedEntries()
{
    std::vector<ParticleSortEntry> entries(kSortEntries);
    uint32_t r = 2463534242u;
    for (size_t i = 0; i < kSortEntries; ++i)
    {
        r ^= r << 13;
        r ^= r >> 17;
        r ^= r << 5;
        // Negative depths in front of the camera, as the distance sort keys them.
        entries[i] = {static_cast<uint32_t>(i), -1.0f - static_cast<float>(r >> 8) / 65536.0f};
    }
    return entries;
}

void BM_SortParticleEntries(benchmark::State& state)
{
    const std::vector<ParticleSortEntry> source = UnsortedEntries();
    std::vector<ParticleSortEntry> entries(source.size());
    for (auto _ : state)
    {
        state.PauseTiming();
        entries = source;
        state.ResumeTiming();
        SortParticleEntries(entries.data(), entries.data() + entries.size(), static_cast<ptrdiff_t>(entries.size()),
                            &ParticleKeyBitsGreater);
        benchmark::DoNotOptimize(entries.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSortEntries));
}
BENCHMARK(BM_SortParticleEntries)->Unit(benchmark::kMicrosecond);

void BM_StdSortParticleEntries(benchmark::State& state)
{
    const std::vector<ParticleSortEntry> source = UnsortedEntries();
    std::vector<ParticleSortEntry> entries(source.size());
    for (auto _ : state)
    {
        state.PauseTiming();
        entries = source;
        state.ResumeTiming();
        std::sort(entries.begin(), entries.end(), &ParticleKeyBitsGreater);
        benchmark::DoNotOptimize(entries.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSortEntries));
}
BENCHMARK(BM_StdSortParticleEntries)->Unit(benchmark::kMicrosecond);
} // namespace
