// The renderer transform update manager's per-frame batch: UpdateAll over 10,000 and 100,000
// renderers (one root game object each) of which a tenth moved, at 1, 2 and 4 workers, against a
// flat loop that turns the moved renderers' position, rotation and scale into a matrix and
// transforms their bounds (the work itself, without finding what moved). Both count the moved
// renderers as items. Figures: release preset, `tools/run-benchmarks.sh build/release --full
// --filter "RendererUpdateAll|FlatTransformBounds"`.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/RenderableScene.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Rendering/RendererUpdateManager.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

class BenchRenderer : public Renderer
{
    TARVO_DECLARE_OBJECT_CLASS(BenchRenderer, Renderer)
  public:
    explicit BenchRenderer(MemLabel label) : Renderer(label, 1) {}
};

// The rendering benchmarks' classes (the engine starts once per process, by whichever runs first).
void RegisterBenchRendererClasses()
{
    RegisterMeshClasses();
    RegisterRenderingClasses();
    RegisterNativeClass({&TypeContainer<BenchRenderer>::rtti, TypeOf<Renderer>(), "BenchRenderer", "", 990201,
                         sizeof(BenchRenderer), &ProduceObjectOfClass<BenchRenderer>, false, false, nullptr, nullptr,
                         nullptr});
}

namespace
{
constexpr int kMovedEvery = 10;

// Renderers with their game objects, registered with a fresh scene and manager, built once per
// size and kept for the process.
struct RendererBenchScene
{
    explicit RendererBenchScene(int count)
    {
        StartSceneBenchEngine(&RegisterBenchRendererClasses);
        Install();
        manager.RegisterRendererType(1, &UpdateRendererTransformsJob, &BeginRendererJobData,
                                     &BeginSingleRendererJobData, &EndRendererJobData);
        for (int i = 0; i < count; ++i)
        {
            GameObject* go = MakeBenchObject<GameObject>();
            go->ResetDefaults();
            go->AddComponentAtFront(MakeBenchObject<Transform>());
            go->Activate();
            BenchRenderer* r = MakeBenchObject<BenchRenderer>();
            r->ResetWithContext();
            go->AddComponentInternal(r);
            r->SetLocalAABB(AABB(Vector3f(0.5f, 0, 0), Vector3f(1, 2, 3)));
            Transform* t = go->QueryTransform();
            t->SetLocalScale(Vector3f(1.0f + 0.001f * static_cast<float>(i % 7), 1, 1));
            if (i % kMovedEvery == 0)
                moved.push_back(t);
        }
        manager.UpdateAll(scene);
    }
    // The process's own scene and manager stay as they were outside a benchmark.
    void Install()
    {
        savedScene = GetRenderableScenePtr();
        savedManager = GetRendererUpdateManagerPtr();
        SetRenderableScene(&scene);
        SetRendererUpdateManager(&manager);
    }
    void Uninstall()
    {
        SetRenderableScene(savedScene);
        SetRendererUpdateManager(savedManager);
    }
    void Move(int round)
    {
        const float x = static_cast<float>(round & 1023) * 0.01f;
        for (size_t k = 0; k < moved.size(); ++k)
            moved[k]->SetLocalPosition(Vector3f(x, static_cast<float>(k) * 0.001f, 1));
    }

    RenderableScene scene;
    RendererUpdateManager manager;
    std::vector<Transform*> moved;
    RenderableScene* savedScene = nullptr;
    RendererUpdateManager* savedManager = nullptr;
};

RendererBenchScene& SceneOf(int count)
{
    static RendererBenchScene* small = nullptr;
    static RendererBenchScene* large = nullptr;
    RendererBenchScene*& slot = count <= 10000 ? small : large;
    if (slot == nullptr)
        slot = new RendererBenchScene(count);
    else
        slot->Install();
    return *slot;
}

void BM_RendererUpdateAll(benchmark::State& state)
{
    RendererBenchScene& bench = SceneOf(static_cast<int>(state.range(0)));
    CreateJobSystemWithWorkers(static_cast<unsigned>(state.range(1)));
    int round = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        bench.Move(++round);
        bench.manager.AdvanceFrame();
        state.ResumeTiming();
        bench.manager.UpdateAll(bench.scene);
    }
    DestroyJobSystem();
    bench.Uninstall();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(bench.moved.size()));
}
BENCHMARK(BM_RendererUpdateAll)
    ->ArgsProduct({{10000, 100000}, {1, 2, 4}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

struct FlatRecord
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
};

// The same work with nothing to find: position, rotation and scale to a matrix, bounds through it.
void BM_FlatTransformBounds(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0)) / kMovedEvery;
    std::vector<FlatRecord, bench::SystemAllocator<FlatRecord>> records(count);
    std::vector<Matrix4x4f, bench::SystemAllocator<Matrix4x4f>> matrices(count);
    std::vector<AABB, bench::SystemAllocator<AABB>> bounds(count);
    const AABB local(Vector3f(0.5f, 0, 0), Vector3f(1, 2, 3));
    for (size_t k = 0; k < count; ++k)
        records[k] = {Vector3f(0, static_cast<float>(k) * 0.001f, 1), Quaternionf(0, 0, 0, 1),
                      Vector3f(1.0f + 0.001f * static_cast<float>(k % 7), 1, 1)};
    int round = 0;
    for (auto _ : state)
    {
        const float x = static_cast<float>(++round & 1023) * 0.01f;
        for (size_t k = 0; k < count; ++k)
        {
            records[k].position.x = x;
            matrices[k].SetTRS(records[k].position, records[k].rotation, records[k].scale);
            TransformAABB(local, matrices[k], bounds[k]);
        }
        benchmark::DoNotOptimize(bounds.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
BENCHMARK(BM_FlatTransformBounds)->Arg(10000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMicrosecond);
} // namespace
