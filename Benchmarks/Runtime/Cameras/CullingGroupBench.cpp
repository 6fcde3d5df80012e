// CullGroups over 100,000 spheres in 8 groups bound to the culled camera, each with two distance
// bands (sphere jobs, waiting for them, then the two event passes), against a plain scalar loop
// doing the same band and plane tests into the same state bytes. Aim: within 1.0x on one thread,
// faster with 4 job workers. Figures: release preset,
// `tools/run-benchmarks.sh build/release --full --filter CullGroups`.
#include "Runtime/Cameras/CullingGroup.h"
#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Jobs/Jobs.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace
{
constexpr int kSpheres = 100000;
constexpr int kGroups = 8;
constexpr int32_t kBenchCamera = 77;

struct SphereScene
{
    SphereScene() : spheres(kSpheres)
    {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
        for (CullingGroupSphere& s : spheres)
            s = {coordinate(random), coordinate(random), coordinate(random), 1.0f};
        // A 90-degree frustum looking down -z from the origin, near 0.3, far 150.
        const float d = 0.70710678f;
        parameters.cullingPlanes[0] = Plane(Vector3f(d, 0, -d), 0);
        parameters.cullingPlanes[1] = Plane(Vector3f(-d, 0, -d), 0);
        parameters.cullingPlanes[2] = Plane(Vector3f(0, d, -d), 0);
        parameters.cullingPlanes[3] = Plane(Vector3f(0, -d, -d), 0);
        parameters.cullingPlanes[4] = Plane(Vector3f(0, 0, -1), -0.3f);
        parameters.cullingPlanes[5] = Plane(Vector3f(0, 0, 1), 150.0f);
        parameters.cullingPlaneCount = 6;
    }
    std::vector<CullingGroupSphere> spheres;
    CullingParameters parameters;
    const float thresholds[2] = {400.0f, 2500.0f};
};

SphereScene& Spheres()
{
    static SphereScene scene;
    return scene;
}

void BM_CullGroups(benchmark::State& state)
{
    SphereScene& scene = Spheres();
    CreateJobSystemWithWorkers(static_cast<unsigned>(state.range(0)));
    std::vector<CullingGroup*> groups;
    const int perGroup = kSpheres / kGroups;
    for (int g = 0; g < kGroups; ++g)
    {
        CullingGroup* group = CreateCullingGroup();
        group->SetTargetCamera(kBenchCamera);
        group->SetSpheres(scene.spheres.data() + g * perGroup, perGroup, perGroup);
        group->SetBandThresholds(scene.thresholds, 2);
        group->SetEnabled(true);
        groups.push_back(group);
    }
    for (auto _ : state)
    {
        CullGroups(scene.parameters, kBenchCamera, JobFence());
        benchmark::DoNotOptimize(groups[0]->states.data());
    }
    for (CullingGroup* group : groups)
        DestroyCullingGroup(group);
    DestroyJobSystem();
    state.SetItemsProcessed(state.iterations() * kSpheres);
}
BENCHMARK(BM_CullGroups)->Arg(0)->Arg(4)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The peer: the same squared-distance bands and plane tests, one loop.
void BM_CullGroupsPlainLoop(benchmark::State& state)
{
    SphereScene& scene = Spheres();
    std::vector<uint8_t> states(kSpheres);
    const Plane* planes = scene.parameters.cullingPlanes;
    for (auto _ : state)
    {
        for (int i = 0; i < kSpheres; ++i)
        {
            const CullingGroupSphere& s = scene.spheres[static_cast<size_t>(i)];
            const float d = s.x * s.x + s.y * s.y + s.z * s.z - s.radius * s.radius;
            uint8_t band = 0;
            for (float t : scene.thresholds)
                band += d > t ? 1 : 0;
            bool inside = true;
            for (int p = 0; p < 6 && inside; ++p)
                inside = Dot(planes[p].normal, Vector3f(s.x, s.y, s.z)) + planes[p].distance >= -s.radius;
            states[static_cast<size_t>(i)] = static_cast<uint8_t>(band | (inside ? 0x80 : 0));
        }
        benchmark::DoNotOptimize(states.data());
    }
    state.SetItemsProcessed(state.iterations() * kSpheres);
}
BENCHMARK(BM_CullGroupsPlainLoop)->UseRealTime()->Unit(benchmark::kMicrosecond);
} // namespace
