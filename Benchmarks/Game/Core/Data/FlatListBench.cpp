// The flat list's Add of 100,000 vertex positions against std::vector's push_back: into a fresh
// list and vector (both grow by doubling; the list's arrays are the collector's, zeroed), and into a
// cleared one that keeps its array (the per-frame geometry use).
// Goal 3x for the fresh fill (it was 1.5x): 1.9-3.0x at loads 8-47 on one CPU. A profile (perf, one
// CPU) gives the list's own adds 34% of the samples, the copies of each growth 28%, the clearing of
// each new array's upper half 23% and the collector's marking 6%: the collector hands each growth
// memory last used fills ago, where the vector gets back the hot block it just freed, and a
// conservative collector cannot prove the old array free to give it back. The refill, which keeps
// its array, is the per-frame use (about 1.5x).
#include "Game/Core/Data/FlatList.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Runtime.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
constexpr int kValues = 100000;

void BM_FlatListAddVector3_100000(benchmark::State& state)
{
    qv::Start();
    for (auto _ : state)
    {
        qv::Ref<Game::FlatList<TarvoEngine::Vector3>> list = qv::New<Game::FlatList<TarvoEngine::Vector3>>();
        for (int i = 0; i < kValues; ++i)
            list->Add(TarvoEngine::Vector3{float(i), 1.0f, 2.0f});
        benchmark::DoNotOptimize(list->storage->Data());
    }
    state.SetItemsProcessed(state.iterations() * kValues);
    state.SetLabel("vs BM_StdVectorPushBackVector3_100000");
}
BENCHMARK(BM_FlatListAddVector3_100000);

void BM_StdVectorPushBackVector3_100000(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<TarvoEngine::Vector3> values;
        for (int i = 0; i < kValues; ++i)
            values.push_back(TarvoEngine::Vector3{float(i), 1.0f, 2.0f});
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_StdVectorPushBackVector3_100000);

// The per-frame use: the same list cleared and filled again, its array kept.
void BM_FlatListRefillVector3_100000(benchmark::State& state)
{
    qv::Start();
    qv::Ref<Game::FlatList<TarvoEngine::Vector3>> list = qv::New<Game::FlatList<TarvoEngine::Vector3>>();
    for (auto _ : state)
    {
        list->Clear();
        for (int i = 0; i < kValues; ++i)
            list->Add(TarvoEngine::Vector3{float(i), 1.0f, 2.0f});
        benchmark::DoNotOptimize(list->storage->Data());
    }
    state.SetItemsProcessed(state.iterations() * kValues);
    state.SetLabel("vs BM_StdVectorRefillVector3_100000");
}
BENCHMARK(BM_FlatListRefillVector3_100000);

void BM_StdVectorRefillVector3_100000(benchmark::State& state)
{
    std::vector<TarvoEngine::Vector3> values;
    for (auto _ : state)
    {
        values.clear();
        for (int i = 0; i < kValues; ++i)
            values.push_back(TarvoEngine::Vector3{float(i), 1.0f, 2.0f});
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_StdVectorRefillVector3_100000);
} // namespace
