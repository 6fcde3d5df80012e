// The depth pass over 5,000 visible opaque mesh renderers drawn to the null device (entries with
// their 64-bit keys, the sort job, the draw submission; the scene's nodes are built once)
// against a plain loop that builds the same keys and std::sorts them. The aim is a ratio within 2x.
// Figures: release preset, `tools/run-benchmarks.sh build/release --full --filter DepthPass`.
#include "Benchmarks/Common/BenchGpuPrograms.h"
#include "Benchmarks/Common/BenchShaders.h"
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Benchmarks/Runtime/Cameras/CameraBenchClasses.h"
#include "Runtime/Cameras/RenderLoops/DepthPass.h"
#include "Runtime/Cameras/RenderLoops/RenderLoopContext.h"
#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/RenderNode.h"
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
#include <cstdlib>
#include <random>
#include <vector>

namespace
{
// Times RenderDepthPass over a fixed scene and, for comparison, a loop that just builds and sorts
// keys without drawing. Both take the scene from DepthScene(), whose constructor runs once: it
// starts the engine, puts the null device in place, makes one shader, its materials and one mesh,
// then the renderers, and finally builds the shared nodes from a hand-filled cull result. Later
// steps use what earlier ones made, so the order matters. The timed loops work from those nodes
// without rebuilding them.
constexpr int kDepthRendererCount = 5000;

// 5,000 one-triangle renderers of eight materials whose shader has a shadow-caster pass.
struct DepthPassBenchScene
{
    DepthPassBenchScene()
    {
        StartSceneBenchEngine(&RegisterCameraBenchClasses);
        device.SetRenderer(11);
        // The global device points at a member, so the scene must outlive all rendering;
        // DepthScene() keeps it in a static.
        SetGfxDevice(&device);
        SetGlslGpuProgramFactory(&MakeBenchGlslProgram);
        SetShaderBlobRenderer(11);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.supportedGpuProgramTypes[0] = 4;
        caps.supportedGpuProgramTypeCount = 1;
        caps.maxTextureUnits = 16;
        // Another benchmark in the same process may already have made the context.
        if (GetGlobalPassContextPtr() == nullptr)
            CreateGlobalPassContext();
        GlslShaderForTools desc;
        desc.name = "Bench/Caster";
        // The caster pass's variant is the text with a define after the fragment stage's version.
        desc.es3Text = "#ifdef VERTEX\n#version 300 es\nvoid main() {}\n#endif\n"
                       "#ifdef FRAGMENT\n#version 300 es\nvoid main() {}\n#endif\n";
        desc.lightMode = "ForwardBase";
        desc.shadowCasterPass = true;
        std::vector<uint8_t> bytes;
        if (!WriteGlslShaderForTools(desc, bytes))
            std::abort();
        Shader* shader = ReadBenchShader(bytes, "depth-pass-bench");
        // The materials share one shader and all renderers share one mesh, so the sort keys differ
        // by material and depth alone.
        for (int m = 0; m < 8; ++m)
            materials.push_back(Material::CreateMaterial(shader, 0));
        Mesh* mesh = MakeBenchObject<Mesh>();
        mesh->ResetDefaults();
        const Vector3f triangle[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh->SetVertices(triangle, 3);
        const uint16_t indices[3] = {0, 1, 2};
        mesh->SetIndices(indices, 3, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
        mesh->UploadMeshData();
        std::mt19937 random(7);
        std::uniform_real_distribution<float> position(-100.0f, 100.0f);
        for (int i = 0; i < kDepthRendererCount; ++i)
        {
            GameObject* go = MakeBenchObject<GameObject>();
            go->ResetDefaults();
            go->AddComponentAtFront(MakeBenchObject<Transform>());
            MeshRenderer* renderer = MakeBenchObject<MeshRenderer>();
            renderer->ResetWithContext();
            go->AddComponentInternal(renderer);
            renderer->SetSharedMesh(mesh->GetInstanceID());
            renderer->SetMaterialCount(1);
            // Materials go round in turn, 625 renderers to each, so neighbours in the list never
            // share one and the sort has to group them.
            renderer->SetMaterial(0, materials[static_cast<size_t>(i % 8)]->GetInstanceID());
            const Vector3f at(position(random), position(random), position(random));
            // The random position goes into the world box alone; the Transform is not moved to it.
            // The bounds list and the plain loop's depth come from this box.
            renderer->GetTransformInfo().worldAABB = AABB(at, Vector3f(0.5f, 0.5f, 0.5f));
            entries.push_back(SceneEntry{renderer, 0, -1, 0, 0});
            bounds.push_back(renderer->GetTransformInfo().worldAABB);
        }
        // No workers are asked for, so the figures don't depend on spreading jobs over threads.
        CreateJobSystemWithWorkers(0);
        // The list holds pointers into bounds and entries, which are parallel arrays, so both must
        // be complete before this line and not grow after it.
        results.parameters.rendererLists[kCullListScene] = {bounds.data(), entries.data(), entries.size()};
        results.AllocateVisibleLists();
        // No culling runs: visible index i is entry i, so all 5,000 renderers reach the pass. The
        // count set below has to match the number of indices written.
        for (int i = 0; i < kDepthRendererCount; ++i)
            results.visible[kCullListScene].indices[i] = i;
        results.visible[kCullListScene].count = kDepthRendererCount;
        shared = SharedRendererScene::Build(results);
        view.SetIdentity();
    }
    GfxDeviceNull device;
    std::vector<Material*> materials;
    std::vector<SceneEntry> entries;
    std::vector<AABB> bounds;
    CullResults results;
    SharedRendererScene* shared = nullptr;
    Matrix4x4f view;
};

DepthPassBenchScene& DepthScene()
{
    static DepthPassBenchScene scene;
    return scene;
}

void BM_DepthPass(benchmark::State& state)
{
    DepthPassBenchScene& scene = DepthScene();
    // Declared outside the loop so the counters can report the last pass.
    DepthPassStats stats;
    for (auto _ : state)
    {
        stats = RenderDepthPass(*scene.shared, scene.view, ReplacementInfo(), kDepthPassNoDynamicBatching);
        benchmark::DoNotOptimize(stats.entries);
    }
    // Every renderer is an entry, drawn straight.
    state.counters["entries"] = stats.entries;
    state.counters["straight"] = stats.straightDraws;
    state.SetItemsProcessed(state.iterations() * kDepthRendererCount);
}
BENCHMARK(BM_DepthPass)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The peer: the same keys from the same nodes, std::sort.
void BM_DepthPassPlainSort(benchmark::State& state)
{
    DepthPassBenchScene& scene = DepthScene();
    const RenderNodeQueue& queue = scene.shared->renderNodeQueue;
    std::vector<uint64_t> keys;
    // Reserved before timing, so push_back never reallocates inside the loop.
    keys.reserve(static_cast<size_t>(queue.GetSize()));
    for (auto _ : state)
    {
        keys.clear();
        for (int i = 0; i < queue.GetSize(); ++i)
        {
            const RenderNode& node = queue.GetNode(i);
            const Vector3f& c = node.worldAABB.m_Center;
            // Row 2 of the view matrix times the centre gives view-space z; under the scene's
            // identity view a centre of (3, 5, -20) gives -20.
            const float depth = scene.view.Get(2, 0) * c.x + scene.view.Get(2, 1) * c.y + scene.view.Get(2, 2) * c.z +
                                scene.view.Get(2, 3);
            // The renderers have one material each, so slot 0 is the one to key on.
            keys.push_back(DepthPassSortKey(node.meshID, node.subMeshStart, node.subMeshCount,
                                            node.materials[0].data->materialInstanceID, depth, 0));
        }
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(state.iterations() * kDepthRendererCount);
}
BENCHMARK(BM_DepthPassPlainSort)->UseRealTime()->Unit(benchmark::kMicrosecond);
} // namespace
