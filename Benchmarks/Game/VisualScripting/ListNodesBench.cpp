// The list nodes against plain loops doing the same work: "Is In List (Int)" finding one target at
// the end of 10,000 entries against a search of a plain vector, and "Replace Value In List
// (Vector3)" building a new list of 10,000 with one in ten replaced against a plain copy with the
// same comparison (the engine's squared distance) into a new vector.
// Figures (release, CPU 13, median of 3, two runs, load 5-6 on 15 CPUs): Is In List 3.31-3.48 us
// against 2.36-2.37 us (1.40-1.47x, aim 2x); Replace Value In List 21.7 us against 22.0 us (0.99x).
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/VisualScripting/Nodes/ListMembershipNodes.h"
#include "Game/VisualScripting/Nodes/ListReplaceNodes.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace ListNodesBench
{
using TarvoEngine::Vector3;

constexpr int32_t kEntries = 10000;

Vector3 EntryAt(int32_t i)
{
    return i % 10 == 0 ? Vector3{1, 2, 3} : Vector3{float(i), 0, 0};
}

// In static storage, which the collector scans.
struct Lists
{
    qv::Ref<qv::Array<int32_t>> ints;
    qv::Ref<qv::Array<int32_t>> target;
    qv::Ref<qv::Array<Vector3>> vectors;
};
Lists g_Lists;

Lists& World()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        g_Lists.ints = qv::Array<int32_t>::New(kEntries);
        for (int32_t i = 0; i < kEntries; ++i)
            g_Lists.ints->Data()[i] = i * 3;
        g_Lists.target = qv::Array<int32_t>::New(1);
        g_Lists.target->Data()[0] = (kEntries - 1) * 3;
        g_Lists.vectors = qv::Array<Vector3>::New(kEntries);
        for (int32_t i = 0; i < kEntries; ++i)
            g_Lists.vectors->Data()[i] = EntryAt(i);
        return true;
    }();
    (void)built;
    return g_Lists;
}

void BM_IsInListInt10000(benchmark::State& state)
{
    Lists& lists = World();
    qv::Ref<Game::IsInListIntNode> node = qv::New<Game::IsInListIntNode>();
    qv::Ref<qv::Array<int32_t>> list = lists.ints;
    int32_t found = -1;
    for (auto _ : state)
    {
        node->TestIfInList(lists.target, list, found);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_IsInListInt10000);

void BM_PlainIsInListLoop10000(benchmark::State& state)
{
    std::vector<int32_t> list(World().ints->Data(), World().ints->Data() + kEntries);
    const std::vector<int32_t> target{(kEntries - 1) * 3};
    int32_t found = -1;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(list.data());
        bool all = true;
        int32_t first = -1;
        for (size_t i = 0; i < target.size() && all; ++i)
        {
            const auto at = std::find(list.begin(), list.end(), target[i]);
            all = at != list.end();
            first = i == 0 ? int32_t(at - list.begin()) : first;
        }
        found = all && target.size() == 1 ? first : -1;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PlainIsInListLoop10000);

void BM_ReplaceValueInListVector3_10000(benchmark::State& state)
{
    Lists& lists = World();
    qv::Ref<Game::ReplaceValueInListVector3Node> node = qv::New<Game::ReplaceValueInListVector3Node>();
    qv::Ref<qv::Array<Vector3>> modified;
    int32_t found = 0;
    for (auto _ : state)
    {
        node->In(lists.vectors, Vector3{1, 2, 3}, Vector3{4, 5, 6}, modified, found);
        benchmark::DoNotOptimize(modified.get());
    }
    if (found != kEntries / 10)
        state.SkipWithError("the node replaced a different count");
}
BENCHMARK(BM_ReplaceValueInListVector3_10000);

void BM_PlainReplaceVector3Loop10000(benchmark::State& state)
{
    std::vector<Vector3> list(World().vectors->Data(), World().vectors->Data() + kEntries);
    const Vector3 oldValue{1, 2, 3}, newValue{4, 5, 6};
    int32_t found = 0;
    for (auto _ : state)
    {
        std::vector<Vector3> modified(list.size());
        int32_t replaced = 0;
        for (size_t i = 0; i < list.size(); ++i)
        {
            const bool match = list[i] == oldValue;
            modified[i] = match ? newValue : list[i];
            replaced += match;
        }
        found = replaced;
        benchmark::DoNotOptimize(modified.data());
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_PlainReplaceVector3Loop10000);
} // namespace ListNodesBench
