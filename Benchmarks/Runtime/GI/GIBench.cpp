// The GI kit's update step on the engine's worker threads against a plain Jacobi loop over the
// same arrays on one thread, and the hash sets' difference against std::set_difference.
// Figures: release preset, `tarvo_gi_bench`.
#include "Platform/Enlighten/EnlightenBlockWriter.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GI/GIDataStore.h"
#include "Runtime/GI/GIHashSets.h"
#include "Runtime/GI/GIUpdateManager.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>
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

void BM_GIJacobiLoopOneThread(benchmark::State& state)
{
    const Scene& scene = GetScene();
    std::vector<uint32_t> rowStart(kClusters + 1), sources;
    std::vector<float> factors;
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
    std::vector<float> b = scene.emission, next(kClusters * 3), h(kClusters * 3);
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kClusters; ++i)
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
        b.swap(next);
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_GIJacobiLoopOneThread)->Unit(benchmark::kMicrosecond)->UseRealTime();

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
