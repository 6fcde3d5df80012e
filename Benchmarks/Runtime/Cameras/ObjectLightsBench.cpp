// Per-object light lists for 10,000 render nodes and 32 on-screen lights with 4 workers against
// none (the lists are equal; ObjectLights tests check it). Figures: release preset,
// `tools/run-benchmarks.sh build/release --full --filter AssignObjectLights`.
#include "Runtime/Cameras/Lights/LightCulling.h"
#include "Runtime/Cameras/Lights/ObjectLights.h"
#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Jobs/Jobs.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
// Builds a fixed grid of lights and boxes, culls the lights once against a perspective view, then
// times only the assignment of the resulting active lights to the nodes. The job system is created
// first with the worker count from the benchmark argument and destroyed last, after the lights are
// released.
constexpr int kNodeCount = 10000;
constexpr int kLightCount = 32;

void BM_AssignObjectLights(benchmark::State& state)
{
    CreateJobSystemWithWorkers(static_cast<unsigned>(state.range(0)));
    std::vector<SharedLightData*> records;
    for (int i = 0; i < kLightCount; ++i)
    {
        SharedLightData* d = TARVO_NEW(SharedLightData, kMemRenderer)();
        d->m_Type = i % 4 == 0 ? kLightSpot : kLightPoint;
        d->m_Range = 8.0f;
        const Vector3f p(static_cast<float>(i % 8) * 5.0f - 20.0f, 0.0f, 15.0f + static_cast<float>(i / 8) * 6.0f);
        Matrix4x4f toWorld, toLight;
        // The two matrices must stay inverses of each other; for a pure translation that is just p
        // and -p.
        toWorld.SetTranslate(p);
        toLight.SetTranslate(-p);
        d->UpdateMatrices(toWorld, toLight);
        d->Precalc(false, 1);
        records.push_back(d);
    }
    LightCullingSetup setup;
    Matrix4x4f view;
    setup.worldToClip.SetPerspective(60.0f, 1.0f, 0.3f, 200.0f);
    // Flips z, so lights and nodes at positive world z get negative view z, the side an
    // OpenGL-style projection looks towards.
    view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    setup.worldToClip *= view;
    ExtractFrustumPlanes(setup.worldToClip, setup.planes);
    setup.planeCount = 6;
    ActiveLights active;
    CullLightRecords(setup, records.data(), kLightCount, active);
    std::vector<RenderNode> nodes(kNodeCount);
    for (int i = 0; i < kNodeCount; ++i)
    {
        const Vector3f c(static_cast<float>(i % 50) - 25.0f, static_cast<float>(i % 9) - 4.0f,
                         10.0f + static_cast<float>(i % 40));
        nodes[static_cast<size_t>(i)].worldMatrix.SetTranslate(c);
        nodes[static_cast<size_t>(i)].transformType = 1;
        nodes[static_cast<size_t>(i)].localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        // Moving a box without rotation or scale keeps its extents, so the world box is the local
        // one centred on c and agrees with the matrix above.
        nodes[static_cast<size_t>(i)].worldAABB = AABB(c, Vector3f(0.5f, 0.5f, 0.5f));
    }
    for (auto _ : state)
    {
        // The lists are new in each iteration, so growing them is part of the time. The wait must
        // come before the end of the body, where the lists the jobs fill are destroyed.
        ObjectLightLists lists;
        JobFence fence;
        AssignObjectLights(1, nodes.data(), kNodeCount, active, lists, fence);
        WaitForJobFence(fence);
        benchmark::DoNotOptimize(lists.pairs.data());
    }
    // Emptied before the records it was filled from are released, so no entry outlives its light.
    active.Clear();
    for (SharedLightData* d : records)
        d->Release();
    DestroyJobSystem();
}
} // namespace

BENCHMARK(BM_AssignObjectLights)->Arg(0)->Arg(4)->UseRealTime()->Unit(benchmark::kMicrosecond);
