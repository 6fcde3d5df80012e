// The render loops' preparation for 20,000 visible mesh renderers (render nodes, one record each,
// one forward pass entry each, sorted; the nodes' release is not timed) with 4 workers against none; and the loops'
// sort routine against std::sort with the same comparator on the same 100,000 forward pass entries. Figures: release
// preset, `tools/run-benchmarks.sh build/release --full --filter "RenderLoopPrepare|PassSort"`.
#include "Benchmarks/Common/BenchGpuPrograms.h"
#include "Benchmarks/Common/BenchShaders.h"
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Benchmarks/Runtime/Cameras/CameraBenchClasses.h"
#include "Runtime/Cameras/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Cameras/RenderLoops/RenderLoopContext.h"
#include "Runtime/Cameras/RenderLoops/RenderNodeQueueBuild.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace
{
// Holds two separate comparisons. The preparation benchmark runs node queue, object records and
// sorted pass entries in that order, each step reading what the one before produced, over a scene
// on a null device. The sort benchmarks share one set of made-up records and differ only in the
// routine that orders the entries. Both data sets are function statics, built on first use outside
// the timed loops and kept for the whole process.
constexpr int kRendererCount = 20000;
constexpr size_t kSortEntryCount = 100000;

// 20,000 mesh renderers of one triangle with one of eight materials, all visible.
struct RenderLoopBenchScene
{
    // The null device, program factory and capabilities are set first, so that they are in place
    // when the shader is read and the mesh uploaded.
    RenderLoopBenchScene()
    {
        StartSceneBenchEngine(&RegisterCameraBenchClasses);
        device.SetRenderer(11);
        SetGfxDevice(&device);
        SetGlslGpuProgramFactory(&MakeBenchGlslProgram);
        SetShaderBlobRenderer(11);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.supportedGpuProgramTypes[0] = 4;
        caps.supportedGpuProgramTypeCount = 1;
        caps.maxTextureUnits = 16;
        if (GetGlobalPassContextPtr() == nullptr)
            CreateGlobalPassContext();
        std::vector<uint8_t> bytes;
        WriteSimpleGlslShaderForTools("Bench/Loop", "// bench", nullptr, "", bytes);
        Shader* shader = ReadBenchShader(bytes, "render-loop-bench");
        // The materials share one shader and are dealt out by i % 8, so each one is used by 2,500
        // renderers scattered through the list.
        for (int m = 0; m < 8; ++m)
            materials.push_back(Material::CreateMaterial(shader, 0));
        Mesh* mesh = MakeBenchObject<Mesh>();
        mesh->ResetDefaults();
        const Vector3f triangle[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh->SetVertices(triangle, 3);
        const uint16_t indices[3] = {0, 1, 2};
        mesh->SetIndices(indices, 3, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
        mesh->UploadMeshData();
        // The fixed seed gives the same positions on each run with a given standard library.
        std::mt19937 random(5);
        std::uniform_real_distribution<float> position(-100.0f, 100.0f);
        for (int i = 0; i < kRendererCount; ++i)
        {
            GameObject* go = MakeBenchObject<GameObject>();
            go->ResetDefaults();
            go->AddComponentAtFront(MakeBenchObject<Transform>());
            MeshRenderer* renderer = MakeBenchObject<MeshRenderer>();
            renderer->ResetWithContext();
            go->AddComponentInternal(renderer);
            renderer->SetSharedMesh(mesh->GetInstanceID());
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(0, materials[static_cast<size_t>(i % 8)]->GetInstanceID());
            const Vector3f at(position(random), position(random), position(random));
            // The world box is written straight into the transform info; the Transform itself is
            // never moved.
            renderer->GetTransformInfo().worldAABB = AABB(at, Vector3f(0.5f, 0.5f, 0.5f));
            // Entries and bounds are parallel arrays: index i must mean the same renderer in both,
            // because the visible list holds one index for the pair.
            entries.push_back(SceneEntry{renderer, 0, -1, 0, 0});
            bounds.push_back(renderer->GetTransformInfo().worldAABB);
        }
    }
    // Its address is passed to SetGfxDevice, so it must stay in place while the engine uses it. As
    // the first member it is also destroyed after the vectors.
    GfxDeviceNull device;
    std::vector<Material*> materials;
    std::vector<SceneEntry> entries;
    std::vector<AABB> bounds;
};

RenderLoopBenchScene& Scene()
{
    // The benchmark function is entered several times, for both arguments and for the library's
    // trial runs; the static keeps the 20,000 objects from being built again.
    static RenderLoopBenchScene scene;
    return scene;
}

void BM_RenderLoopPrepare(benchmark::State& state)
{
    RenderLoopBenchScene& scene = Scene();
    CreateJobSystemWithWorkers(static_cast<unsigned>(state.range(0)));
    {
        // The enclosing block destroys the results and entries before DestroyJobSystem runs.
        CullResults results;
        // Pointers and a count only: the arrays still belong to the scene.
        results.parameters.rendererLists[kCullListScene] = {scene.bounds.data(), scene.entries.data(),
                                                            scene.entries.size()};
        // Takes no size, so the renderer list has to be set before this call.
        results.AllocateVisibleLists();
        // Stands in for culling: the visible list becomes 0, 1, 2 and so on, with no entry left
        // out.
        for (int i = 0; i < kRendererCount; ++i)
            results.visible[kCullListScene].indices[i] = i;
        results.visible[kCullListScene].count = kRendererCount;
        dynamic_array<ForwardPassEntry> entries(kMemTempJobAlloc);
        for (auto _ : state)
        {
            SharedRendererScene* shared = TARVO_NEW(SharedRendererScene, kMemTempJobAlloc)();
            BuildRenderNodeQueue(results, kRenderNodeBuildProbes, shared->renderNodeQueue, shared->lightingSnapshot);
            RenderLoopContext* context = TARVO_NEW(RenderLoopContext, kMemTempJobAlloc)();
            context->sharedScene = shared;
            // Points into shared, so the queue lives only as long as shared does. The loop makes
            // no Release call on shared itself; it is handed to the context, whose release at the
            // end of the iteration lets the nodes go.
            context->nodeQueue = &shared->renderNodeQueue;
            context->viewMatrix.SetIdentity();
            // Needs the node queue and view matrix set above, and has to run before the next call,
            // which reads context->opaqueObjects.
            BuildRenderObjectRecords(*context);
            PrepareAndSortForwardPassEntries(*context, context->opaqueObjects, true, 1, entries);
            benchmark::DoNotOptimize(entries.data());
            // Releasing the nodes is not part of the claim.
            state.PauseTiming();
            context->Release();
            state.ResumeTiming();
        }
    }
    DestroyJobSystem();
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
// Wall-clock time is used because part of the work runs on worker threads, which the default CPU
// time of the main thread would not count.
BENCHMARK(BM_RenderLoopPrepare)->Arg(0)->Arg(4)->UseRealTime()->Unit(benchmark::kMicrosecond);

// 100,000 entries over as many records with random keys of the kinds a frame has: a few queues,
// shaders and batch keys, distances everywhere.
struct SortBenchData
{
    std::vector<RenderObjectRecord> objects;
    std::vector<ForwardPassEntry> entries;
    SortBenchData()
    {
        std::mt19937 random(9);
        for (size_t i = 0; i < kSortEntryCount; ++i)
        {
            RenderObjectRecord r;
            r.renderQueue = static_cast<uint16_t>(random() % 3 == 0 ? 2450 : 2000);
            r.shaderInstanceID = static_cast<int32_t>(random() % 16);
            // A made-up address that is distinct for each shader id and never null: id 0 gives 16,
            // id 15 gives 256. It may be compared but must not be dereferenced.
            r.shader = reinterpret_cast<Shader*>(static_cast<uintptr_t>(16 + 16 * r.shaderInstanceID));
            r.batchKey = static_cast<uint32_t>(random() % 64) << 20;
            r.sortDistance = -static_cast<float>(random() % 100000) * 0.01f;
            // Only the upper half varies; the low 16 bits stay zero.
            r.meshAndSubMesh = static_cast<uint32_t>(random() % 32) << 16;
            objects.push_back(r);
            // An entry carries no sort keys, only the index of its record, so each comparison
            // looks the keys up in objects.
            entries.push_back(ForwardPassEntry{nullptr, static_cast<int32_t>(i), kPassEntryFirstPass});
        }
    }
    // The context borrows the objects array, so it is valid only while this data lives and the
    // vector does not grow.
    RenderObjectSortContext Context() const { return RenderObjectSortContext{objects.data(), true}; }
};

const SortBenchData& SortData()
{
    static const SortBenchData data;
    return data;
}

void BM_PassSortRenderRoutine(benchmark::State& state)
{
    const SortBenchData& data = SortData();
    const RenderObjectSortContext context = data.Context();
    std::vector<ForwardPassEntry> entries;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The sort works in place, so each iteration needs the unsorted order back; without the
        // copy, later iterations would time input that is already sorted. The copy itself is kept
        // off the clock.
        entries = data.entries;
        state.ResumeTiming();
        SortForwardOpaque(entries.data(), entries.size(), context);
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSortEntryCount));
}
BENCHMARK(BM_PassSortRenderRoutine)->Unit(benchmark::kMillisecond);

void BM_PassSortStdSort(benchmark::State& state)
{
    const SortBenchData& data = SortData();
    const RenderObjectSortContext context = data.Context();
    std::vector<ForwardPassEntry> entries;
    for (auto _ : state)
    {
        state.PauseTiming();
        entries = data.entries;
        state.ResumeTiming();
        // The comparator must be a strict weak ordering, or std::sort has undefined behaviour.
        // Entries that compare equal may end up in any order.
        std::sort(entries.begin(), entries.end(),
                  [&context](const ForwardPassEntry& a, const ForwardPassEntry& b)
                  { return ForwardOpaqueLess(context, a, b); });
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSortEntryCount));
}
BENCHMARK(BM_PassSortStdSort)->Unit(benchmark::kMillisecond);
} // namespace
