// The GI kit's update step on the engine's worker threads against a plain Jacobi loop over the
// same arrays on one thread (and on four, the machine's floor for the step), and the hash sets'
// difference against std::set_difference.
// Figures: release preset, `tarvo_gi_bench`.
#include "Platform/Enlighten/EnlightenBlockWriter.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/SpinWait.h"
#include "Runtime/GI/GIDataStore.h"
#include "Runtime/GI/GIHashSets.h"
#include "Runtime/GI/GIUpdateManager.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <random>
#include <thread>
#include <vector>

namespace
{
using namespace Enlighten;
constexpr uint32_t kClusters = 4096;
constexpr uint32_t kFactors = 64;

// 4,096 clusters, each gathering 64 others; albedo 0.5, every eighth cluster emitting.
struct Scene
{
    std::vector<Cluster> clusters;
    std::vector<VisibilityEntry> entries;
    std::vector<float> albedo, emission;
    Scene()
    {
        std::mt19937 random(7);
        for (uint32_t i = 0; i < kClusters; ++i)
            clusters.push_back({{float(i % 64), float(i / 64), 0}, {0, 0, 1}, 1.0f});
        for (uint32_t i = 0; i < kClusters; ++i)
            for (uint32_t k = 0; k < kFactors; ++k)
                entries.push_back({i, uint32_t(random() % kClusters), 0.5f / kFactors});
        albedo.assign(kClusters * 3, 0.5f);
        emission.assign(kClusters * 3, 0.0f);
        for (uint32_t i = 0; i < kClusters; i += 8)
            emission[i * 3] = emission[i * 3 + 1] = emission[i * 3 + 2] = 1.0f;
    }
};

const Scene& GetScene()
{
    static const Scene scene;
    return scene;
}

void BM_GIUpdateStep(benchmark::State& state)
{
    InstallGIKitAllocator();
    const Scene& scene = GetScene();
    const Geo::GeoGuid id{1, 1};
    const std::vector<uint8_t> iwsBytes = WriteInputWorkspace(id, scene.clusters);
    const std::vector<uint8_t> visBytes = WriteVisibility(id, kClusters, scene.entries);
    MemoryInputStream a(iwsBytes), b(visBytes);
    InputWorkspace* iws = ReadInputWorkspace(a);
    PrecomputedVisibilityData* vis = ReadPrecomputedVisibility(b);
    {
        UpdateManagerProperties properties;
        properties.threadGroup = TARVO_NEW(HLRTThreadGroup, kMemGI)(static_cast<int32_t>(state.range(0)));
        MultithreadCpuUpdateManager manager(properties);
        manager.AddSystem(manager.AllocateSystem(iws, vis, 1));
        std::vector<float> albedo = scene.albedo, emission = scene.emission;
        AlbedoBuffer albedoBuffer{kClusters, albedo.data()};
        EmissiveBuffer emissiveBuffer{kClusters, emission.data()};
        manager.EnqueueCommand(new SetParameterCommand<BaseSystem, SystemAlbedoData>(
            id, &BaseSystem::SetAlbedoData, SystemAlbedoData{&albedoBuffer, &emissiveBuffer}));
        manager.UpdateRadiosity();
        for (auto _ : state)
            manager.UpdateRadiosity();
    }
    ReleaseInputWorkspace(iws);
    ReleasePrecomputedVisibility(vis);
    UninstallGIKitAllocator();
}
// On the engine's thread group, which the manager releases.
BENCHMARK(BM_GIUpdateStep)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A step's own cost on the thread group with nothing to do: the caller finishes every task its
// threads have not taken yet, and waits only for those they took.
void BM_GIThreadGroupHandOff(benchmark::State& state)
{
    HLRTThreadGroup group(static_cast<int32_t>(state.range(0)));
    group.StartThreads();
    std::vector<ThreadGroupTask> tasks(static_cast<size_t>(group.GetNumThreads()));
    for (size_t i = 0; i < tasks.size(); ++i)
        tasks[i] = {nullptr, nullptr, static_cast<int32_t>(i), static_cast<int32_t>(i)};
    for (auto _ : state)
        group.RunOnAllThreads(tasks.data());
    group.StopThreads();
}
BENCHMARK(BM_GIThreadGroupHandOff)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The plain loop's arrays: the scene's form factors as rows.
struct PlainJacobi
{
    std::vector<uint32_t> rowStart, sources;
    std::vector<float> factors, b, next, h;
    PlainJacobi()
    {
        const Scene& scene = GetScene();
        rowStart.resize(kClusters + 1);
        for (uint32_t i = 0; i < kClusters; ++i)
        {
            rowStart[i] = uint32_t(sources.size());
            for (uint32_t k = 0; k < kFactors; ++k)
            {
                sources.push_back(scene.entries[i * kFactors + k].source);
                factors.push_back(scene.entries[i * kFactors + k].factor);
            }
        }
        rowStart[kClusters] = uint32_t(sources.size());
        b = scene.emission;
        next.resize(kClusters * 3);
        h.resize(kClusters * 3);
    }
    void Rows(uint32_t begin, uint32_t end)
    {
        const Scene& scene = GetScene();
        for (uint32_t i = begin; i < end; ++i)
        {
            // Named sums, kept in registers (an array of three is not, at -O2).
            float r = 0, gr = 0, bl = 0;
            for (uint32_t e = rowStart[i]; e < rowStart[i + 1]; ++e)
            {
                const float* source = &b[sources[e] * 3];
                r += factors[e] * source[0];
                gr += factors[e] * source[1];
                bl += factors[e] * source[2];
            }
            const float g[3] = {r, gr, bl};
            for (int c = 0; c < 3; ++c)
            {
                h[i * 3 + c] = g[c];
                next[i * 3 + c] = scene.emission[i * 3 + c] + scene.albedo[i * 3 + c] * g[c];
            }
        }
    }
};

void BM_GIJacobiLoopOneThread(benchmark::State& state)
{
    PlainJacobi loop;
    for (auto _ : state)
    {
        loop.Rows(0, kClusters);
        loop.b.swap(loop.next);
        benchmark::DoNotOptimize(loop.b.data());
    }
}
BENCHMARK(BM_GIJacobiLoopOneThread)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The machine's floor for the step on 4 workers: the plain loop's rows cut into a quarter per
// thread (the caller and 3 threads that spin, then yield, between steps, joined by polling: no
// hand-off cost), each taken 64 rows at a time, a thread's own quarter first, so it keeps its
// rows' form factors and output lines from step to step, then the others' (faster than one shared
// counter).
void BM_GIJacobiLoopFourThreads(benchmark::State& state)
{
    constexpr uint32_t kThreads = 4, kQuarter = kClusters / kThreads;
    PlainJacobi loop;
    struct alignas(64) Quarter
    {
        std::atomic<uint32_t> next;
    };
    Quarter quarters[kThreads];
    std::atomic<uint32_t> started{0}, finished{0};
    std::atomic<bool> quit{false};
    auto share = [&](uint32_t own)
    {
        for (uint32_t k = 0; k < kThreads; ++k)
        {
            const uint32_t q = (own + k) % kThreads;
            for (uint32_t row; (row = quarters[q].next.fetch_add(64)) < (q + 1) * kQuarter;)
                loop.Rows(row, row + 64);
        }
    };
    std::vector<std::thread> threads;
    for (uint32_t t = 1; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (uint32_t step = 1;; ++step)
                {
                    auto ready = [&] { return started.load(std::memory_order_acquire) >= step || quit.load(); };
                    if (!SpinUntil(kGIWorkerSpin, ready))
                        while (!ready())
                            std::this_thread::yield();
                    if (quit.load())
                        return;
                    share(t);
                    finished.fetch_add(1, std::memory_order_acq_rel);
                }
            });
    uint32_t step = 0;
    for (auto _ : state)
    {
        finished.store(0, std::memory_order_relaxed);
        for (uint32_t q = 0; q < kThreads; ++q)
            quarters[q].next.store(q * kQuarter, std::memory_order_relaxed);
        started.store(++step, std::memory_order_release);
        share(0);
        while (finished.load(std::memory_order_acquire) < kThreads - 1)
            std::this_thread::yield();
        loop.b.swap(loop.next);
        benchmark::DoNotOptimize(loop.b.data());
    }
    quit.store(true);
    for (std::thread& thread : threads)
        thread.join();
}
BENCHMARK(BM_GIJacobiLoopFourThreads)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Two 10,000-key sets that share half their keys.
struct SetPair
{
    GIHashSet<HashWithGuid> current;
    GIHashSet<Hash128> requested;
    std::vector<Hash128> a, b;
    SetPair()
    {
        std::mt19937_64 random(11);
        std::vector<Hash128> keys;
        for (int i = 0; i < 15000; ++i)
            keys.push_back(MakeHash128(random(), random()));
        a.assign(keys.begin(), keys.begin() + 10000);
        b.assign(keys.begin() + 5000, keys.end());
        for (const Hash128& k : a)
            current.Add({k, k});
        for (const Hash128& k : b)
            requested.Add(k);
        current.CombinedHash();
        requested.CombinedHash();
        std::sort(a.begin(), a.end(), Hash128Less);
        std::sort(b.begin(), b.end(), Hash128Less);
    }
};

void BM_GIHashSetDifference(benchmark::State& state)
{
    SetPair sets;
    for (auto _ : state)
    {
        GIHashSetDifference<HashWithGuid> out;
        benchmark::DoNotOptimize(Difference(sets.current, sets.requested, out));
    }
}
BENCHMARK(BM_GIHashSetDifference);

void BM_StdSetDifference(benchmark::State& state)
{
    SetPair sets;
    for (auto _ : state)
    {
        std::vector<Hash128> add, remove;
        std::set_difference(sets.b.begin(), sets.b.end(), sets.a.begin(), sets.a.end(), std::back_inserter(add),
                            Hash128Less);
        std::set_difference(sets.a.begin(), sets.a.end(), sets.b.begin(), sets.b.end(), std::back_inserter(remove),
                            Hash128Less);
        benchmark::DoNotOptimize(add.size() + remove.size());
    }
}
BENCHMARK(BM_StdSetDifference);
} // namespace
