// Shadow-caster culling of one directional light over 20,000 caster boxes (bounds in a 200-unit
// cube before a camera at the origin, shadow distance 80) with 4 workers, against a plain loop on
// one thread testing the same boxes against the same caster planes. Aim: within 1.5 x the loop's
// time / 4. Figures: release preset, `tools/run-benchmarks.sh build/release --full --filter Caster`.
#include "Runtime/Cameras/Shadows/ShadowCasterCulling.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Lighting/SharedLightData.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace
{
constexpr size_t kCasterCount = 20000;

struct CasterBenchScene
{
    // Parallel to bounds: index i in both arrays is the same caster. The culling parameters take
    // raw pointers into the two, so neither may grow or be destroyed while jobs can still read
    // them.
    std::vector<SceneEntry> entries;
    std::vector<AABB> bounds;
    CasterBenchScene()
    {
        // The fixed seed gives both benchmarks the same boxes, although each builds its own scene.
        std::mt19937 random(5);
        std::uniform_real_distribution<float> position(-100.0f, 100.0f), extent(0.2f, 3.0f);
        // A made-up non-null address with no renderer object behind it. The entries suit only code
        // that does not dereference the pointer.
        BaseRenderer* const renderer = reinterpret_cast<BaseRenderer*>(uintptr_t{0x100});
        for (size_t i = 0; i < kCasterCount; ++i)
        {
            entries.push_back({renderer, 0, -1, 0, 1u << kSceneEntryShadowCastingShift});
            const float size = extent(random);
            // The added 100 moves z from -100..100 to 0..200, so the cube of centres starts at the
            // camera plane and lies ahead of it.
            bounds.emplace_back(Vector3f(position(random), position(random), position(random) + 100.0f),
                                Vector3f(size, size, size));
        }
    }
};

ShadowCullView BenchView()
{
    ShadowCullView v;
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 300.0f);
    // Camera space looks down -Z while the view's forward is world +Z, so a box at z = 100 lands
    // at -100. Negating one axis is its own inverse, which is why cameraToWorld can be a plain
    // copy.
    v.worldToCamera.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    v.cameraToWorld = v.worldToCamera;
    MultiplyMatrices4x4(projection, v.worldToCamera, v.worldToClip);
    v.forward = Vector3f(0, 0, 1);
    v.nearClip = 0.3f;
    v.farClip = 300.0f;
    v.aspect = 1.5f;
    return v;
}

struct BenchLight
{
    SharedLightData light;
    BenchLight()
    {
        light.m_Type = kLightDirectional;
        light.m_Shadows.m_Type = 1;
        Matrix4x4f toWorld, toLight;
        toWorld.SetTR(Vector3f(0, 0, 0), EulerToQuaternion(Vector3f(0.9f, 0.4f, 0.0f)));
        Matrix4x4f::InvertAffineTransform(toWorld, toLight);
        light.UpdateMatrices(toWorld, toLight);
    }
};

void BM_CullShadowCasters(benchmark::State& state)
{
    // Static because the library may call this function several times while it settles the
    // iteration count; the scene is then built once.
    static CasterBenchScene scene;
    static BenchLight light;
    CreateJobSystemWithWorkers(4);
    {
        // Lives in the inner braces so that it is destroyed before DestroyJobSystem runs.
        CullResults results;
        results.parameters.rendererLists[kCullListScene] = {scene.bounds.data(), scene.entries.data(),
                                                            scene.entries.size()};
        ShadowCullData& data = AcquireShadowCullData(results);
        // The setup is filled in before any light is added or culled. It stays the same for all
        // iterations, so its cost is outside the timing.
        BuildShadowCullSetup(BenchView(), nullptr, 0, results.parameters, 1, data.setup, 80.0f);
        ActiveLight& active = results.activeLights.Append(light.light);
        // No light culling pass runs here, so both flags are set by hand before AddShadowedLights.
        active.onScreen = active.shadowsVisible = true;
        AddShadowedLights(results, 0, 1);
        for (auto _ : state)
        {
            CullShadowCasters(1, results.parameters, results);
            // Ends the timed work: without the wait an iteration could stop before the workers
            // finish, and the count read below could be incomplete.
            data.WaitForJobs();
            benchmark::DoNotOptimize(data.lights[0]->casters[kCullListScene].count);
        }
    }
    DestroyJobSystem();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kCasterCount));
}
// Wall-clock time is needed because the work is spread over worker threads, which the calling
// thread's CPU time would not show.
BENCHMARK(BM_CullShadowCasters)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_CullShadowCastersBaselineLoop(benchmark::State& state)
{
    static CasterBenchScene scene;
    static BenchLight light;
    ShadowCullSetup setup;
    BuildShadowCullSetup(BenchView(), nullptr, 0, CullingParameters(), 1, setup, 80.0f);
    Plane planes[CullingParameters::kMaxPlanes];
    // The planes are worked out once, ahead of the loop, so the baseline times nothing but the box
    // tests and the writing of indices.
    const int planeCount = CalculateShadowCasterPlanes(setup, setup.shadowPlanes, 0x3Fu, true, light.light.GetForward(),
                                                       1.0f, setup.shadowDistanceOverFar, planes);
    // Sized for the case where every box passes, so count++ cannot run past the end.
    std::vector<int32_t> kept(kCasterCount);
    for (auto _ : state)
    {
        int32_t count = 0;
        for (size_t i = 0; i < kCasterCount; ++i)
            if (IntersectAABBPlanes(scene.bounds[i], planes, planeCount))
                kept[static_cast<size_t>(count++)] = static_cast<int32_t>(i);
        benchmark::DoNotOptimize(count);
        benchmark::DoNotOptimize(kept.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kCasterCount));
}
BENCHMARK(BM_CullShadowCastersBaselineLoop)->UseRealTime()->Unit(benchmark::kMicrosecond);
} // namespace
