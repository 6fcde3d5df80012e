// A render job's share of the lightmap settings: taking and giving back the snapshot 100,000 times
// while the settings do not change, against copying a std::vector of 8 texture IDs as often (what
// a job would do without a shared snapshot). Both count the takes as items. Figures: release
// preset, `tools/run-benchmarks.sh build/release --full --filter "LightmapSnapshot|TextureIDVector"`.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Runtime/Lighting/LightmapSettings.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

namespace
{
constexpr int kTakes = 100000;

void BM_LightmapSnapshotTake(benchmark::State& state)
{
    StartSceneBenchEngine(&RegisterLightingClasses);
    LightmapSettings* settings = MakeBenchObject<LightmapSettings>();
    const LightmapTextureIDs realtime[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 0}};
    settings->SetRealtimeLightmapTextureIDs(realtime, 3);
    uint32_t sum = 0;
    for (auto _ : state)
        for (int i = 0; i < kTakes; ++i)
        {
            SharedLightmapSettingsData& data = settings->AcquireSharedData();
            sum += data.GetRealtimeLightmap(1)->lightmap;
            data.Release(kMemDefault);
        }
    benchmark::DoNotOptimize(sum);
    DestroySingleObject(settings);
    state.SetItemsProcessed(state.iterations() * kTakes);
}
BENCHMARK(BM_LightmapSnapshotTake)->Unit(benchmark::kMillisecond);

void BM_TextureIDVectorCopy(benchmark::State& state)
{
    const std::vector<uint32_t, bench::SystemAllocator<uint32_t>> ids = {1, 2, 3, 4, 5, 6, 7, 8};
    uint32_t sum = 0;
    for (auto _ : state)
        for (int i = 0; i < kTakes; ++i)
        {
            std::vector<uint32_t, bench::SystemAllocator<uint32_t>> copy(ids);
            benchmark::DoNotOptimize(copy.data());
            sum += copy[4];
        }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kTakes);
}
BENCHMARK(BM_TextureIDVectorCopy)->Unit(benchmark::kMillisecond);
} // namespace
