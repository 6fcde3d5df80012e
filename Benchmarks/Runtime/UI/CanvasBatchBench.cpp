// Building the batches of one canvas of 2,000 image renderers (a quad each, four textures' worth
// of keys in a grid, so depths and batches are real work): the whole job chain from Build to its
// fence, on 4 workers against none (every job on the waiting thread). The first run of each
// checks that both give byte-identical vertex and index blocks.
#include "CanvasBenchSupport.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/UI/UIModule.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace
{
constexpr int kImages = 2000;

void RegisterCanvasBatchBenchClasses()
{
    RegisterMeshClasses();
    RegisterUIClasses();
}

Mesh* MakeImageMesh(float x, float y)
{
    Mesh* mesh = MakeBenchObject<Mesh>();
    mesh->ResetDefaults();
    const Vector3f positions[4] = {Vector3f(x, y, 0), Vector3f(x, y + 9, 0), Vector3f(x + 9, y + 9, 0),
                                   Vector3f(x + 9, y, 0)};
    mesh->SetVertices(positions, 4);
    mesh->SetSubMeshCount(1, false);
    const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    mesh->SetIndices(indices, 6, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    mesh->RecalculateBounds();
    return mesh;
}

// One canvas whose instructions are synced once; every run rebuilds only its batches. The
// "materials" are loaded objects (the builder asks no more of them): four game objects.
struct CanvasBatchScene
{
    CanvasBatchScene()
    {
        StartSceneBenchEngine(&RegisterCanvasBatchBenchClasses);
        canvas = MakeBenchCanvas();
        Object* materials[4];
        for (Object*& m : materials)
            m = MakeUIBenchObject(nullptr);
        for (int i = 0; i < kImages; ++i)
        {
            CanvasRenderer* r = AddBenchRenderer(*canvas);
            // Rows of 50 quads 10 apart, every other row shifted to overlap the one below.
            r->SetMesh(
                MakeImageMesh(static_cast<float>((i % 50) * 10 + (i / 50 % 2) * 5), static_cast<float>((i / 50) * 7)));
            r->SetMaterialCount(1);
            r->SetMaterial(materials[(i / 7) % 4], 0);
        }
        canvas->UpdateForRender();
        canvas->WaitForBatches();
    }
    void Build()
    {
        CanvasRenderData& data = canvas->GetRenderData();
        CanvasBatchSettings settings;
        settings.minimumBucket = 10;
        data.batchData.Build(static_cast<int32_t>(data.instructions.size()), data.instructions.data(), data.vertexTotal,
                             data.indexTotal, settings, 1.0f);
        data.batchData.Wait();
    }
    std::vector<uint8_t> Bytes()
    {
        const CanvasBatchData& b = canvas->GetRenderData().batchData;
        std::vector<uint8_t> bytes(b.vertices.data(), b.vertices.data() + b.stride * b.vertexCount);
        const uint8_t* indices = reinterpret_cast<const uint8_t*>(b.indices.data());
        bytes.insert(bytes.end(), indices, indices + 2 * b.indexCount);
        return bytes;
    }

    Canvas* canvas = nullptr;
    std::vector<uint8_t> reference; // the geometry without workers
};

CanvasBatchScene& Scene()
{
    static CanvasBatchScene scene;
    return scene;
}

void BuildWithWorkers(benchmark::State& state, unsigned workers)
{
    CanvasBatchScene& scene = Scene();
    CreateJobSystemWithWorkers(workers);
    scene.Build();
    std::vector<uint8_t> bytes = scene.Bytes();
    if (scene.reference.empty())
    {
        DestroyJobSystem();
        CreateJobSystemWithWorkers(0);
        scene.Build();
        scene.reference = scene.Bytes();
        DestroyJobSystem();
        CreateJobSystemWithWorkers(workers);
    }
    if (bytes.empty() || bytes != scene.reference)
        state.SkipWithError("the geometry differs from the one built without workers");
    for (auto _ : state)
        scene.Build();
    DestroyJobSystem();
    state.SetItemsProcessed(state.iterations() * kImages);
}
} // namespace

static void BM_CanvasBatchBuild4Workers(benchmark::State& state)
{
    BuildWithWorkers(state, 4);
}
BENCHMARK(BM_CanvasBatchBuild4Workers)->UseRealTime();

static void BM_CanvasBatchBuildNoWorkers(benchmark::State& state)
{
    BuildWithWorkers(state, 0);
}
BENCHMARK(BM_CanvasBatchBuildNoWorkers)->UseRealTime();
