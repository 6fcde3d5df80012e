// Scene culling of 50,000 entries (random layers, bounds in a 400-unit cube, a camera at the
// origin) with 4 workers against the same call with none; both schedule, cull and wait. Figures:
// release preset, `tools/run-benchmarks.sh build/release --full --filter CullScene`.
#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/Jobs/Jobs.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace
{
// Times repeated culling of one fixed set of boxes. The scene is built once and shared by the runs
// with and without workers, while each run makes its own job system and results. The parameters do
// not change between iterations, so each pass does the same work and overwrites the same visible
// lists.
constexpr size_t kEntryCount = 50000;

struct CullBenchScene
{
    std::vector<SceneEntry> entries;
    std::vector<AABB> bounds;
    CullBenchScene()
    {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> position(-200.0f, 200.0f), extent(0.2f, 4.0f);
        std::uniform_int_distribution<int> layer(0, 31);
        // A made-up non-null address shared by all entries; it must not be dereferenced.
        BaseRenderer* const renderer = reinterpret_cast<BaseRenderer*>(uintptr_t{0x100});
        for (size_t i = 0; i < kEntryCount; ++i)
        {
            entries.push_back({renderer, static_cast<uint32_t>(layer(random)), -1, 0, 0});
            const float size = extent(random);
            bounds.emplace_back(Vector3f(position(random), position(random), position(random)),
                                Vector3f(size, size, size));
        }
    }
};

void SetUpParameters(CullingParameters& p, CullBenchScene& scene)
{
    Matrix4x4f projection, view, clip;
    projection.SetPerspective(70.0f, 1.5f, 0.3f, 300.0f);
    view.SetIdentity();
    // Turns the camera to look along positive z.
    view.Get(2, 2) = -1.0f;
    MultiplyMatrices4x4(projection, view, clip);
    ExtractFrustumPlanes(clip, p.cullingPlanes);
    p.cullingPlaneCount = 6;
    p.layerCullMode = kLayerCullPlanar;
    // Each layer gets the same limit, so an entry's random layer does not change how far it stays
    // visible.
    for (float& d : p.layerCullDistances)
        d = 250.0f;
    p.rendererLists[kCullListScene] = {scene.bounds.data(), scene.entries.data(), scene.entries.size()};
}

void BM_CullScene(benchmark::State& state)
{
    // Static, so it outlives the results, which only point into its arrays.
    static CullBenchScene scene;
    CreateJobSystemWithWorkers(static_cast<unsigned>(state.range(0)));
    {
        CullResults results;
        SetUpParameters(results.parameters, scene);
        for (auto _ : state)
        {
            CullScene(results);
            // The jobs must finish before the count is read and before the next pass reuses the
            // results.
            results.WaitForJobs();
            benchmark::DoNotOptimize(results.visible[kCullListScene].count);
        }
    }
    DestroyJobSystem();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kEntryCount));
}
BENCHMARK(BM_CullScene)->Arg(0)->Arg(4)->UseRealTime()->Unit(benchmark::kMicrosecond);
} // namespace
