// Skinning every renderer that will be drawn: SkinAllRenderers over 50 visible renderers of 5,000
// vertices each (position, normal and tangent; four bones per vertex) into the null device's
// buffers, at 1 and 4 job workers, every geometry job finished inside the timing. And the packed
// (SSE2) kernel against the general scalar one on the same vertices. Figures: release preset,
// `tools/run-benchmarks.sh build/release --full --filter "SkinAllRenderers|SkinDeform"`.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/MeshData/MeshSkinning.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Rendering/SkinnedMeshRenderer.h"
#include "Runtime/Rendering/SkinnedMeshRendererManager.h"
#include "Runtime/Rendering/Skinning.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

// Measures skinning at two levels: the whole pass over a scene of renderers, and the bare vertex
// kernels on one buffer. The scene is built once and kept; a benchmark installs its device,
// manager and rendering flag around the run and puts the former ones back afterwards. The kernel
// benchmarks bypass the scene and give each run its own DeformData. The function declared here is
// the one the renderer update benchmark defines, so both start the engine with the same classes.
void RegisterBenchRendererClasses();

namespace
{
constexpr int kRenderers = 50;
constexpr int kVertices = 5000;
constexpr int kBones = 4;

Mesh* MakeSkinMesh()
{
    Mesh* mesh = MakeBenchObject<Mesh>();
    mesh->ResetDefaults();
    std::vector<Vector3f> positions(kVertices), normals(kVertices);
    std::vector<Vector4f> tangents(kVertices);
    for (int v = 0; v < kVertices; ++v)
    {
        // The vertices wind up a cylinder of radius 1, 0.001 radians apart, so the last one sits
        // at about 5 radians. The normal points outward and the tangent follows the turn, which
        // keeps the two at right angles.
        const float a = 0.001f * static_cast<float>(v);
        positions[static_cast<size_t>(v)] = Vector3f(std::sin(a), 0.001f * static_cast<float>(v), std::cos(a));
        normals[static_cast<size_t>(v)] = Vector3f(std::sin(a), 0, std::cos(a));
        tangents[static_cast<size_t>(v)] = Vector4f(std::cos(a), 0, -std::sin(a), 1);
    }
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetTangents(tangents.data(), tangents.size());
    std::vector<uint16_t> indices;
    // The bound drops an incomplete last triangle: with 5,000 vertices the last one starts at
    // 4995, giving 1,666 triangles. The indices are 16-bit, so more than 65,536 vertices would
    // wrap.
    for (int v = 0; v + 2 < kVertices; v += 3)
        indices.insert(indices.end(), {uint16_t(v), uint16_t(v + 1), uint16_t(v + 2)});
    mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kMeshTopologyTriangles,
                     kMeshIndices16Bit);
    SharedMeshData& data = mesh->GetWritableSharedData();
    Matrix4x4f identity;
    identity.SetIdentity();
    for (int b = 0; b < kBones; ++b)
        data.bindPoses.push_back(identity);
    // The weights add up to 1 and the bones rotate with the vertex: vertex 5 uses bones 1, 2, 3
    // and 0. The literal 4 has to agree with kBones, or an index could pass the last bind pose.
    for (int v = 0; v < kVertices; ++v)
        data.skin.push_back(BoneInfluence{{0.4f, 0.3f, 0.2f, 0.1f}, {v % 4, (v + 1) % 4, (v + 2) % 4, (v + 3) % 4}});
    // Bind poses and influences were pushed straight into the shared data, so whatever the mesh
    // cached about its skin is dropped once they are complete.
    mesh->ClearSkinCaches();
    return mesh;
}

struct SkinningBenchScene
{
    SkinningBenchScene()
    {
        StartSceneBenchEngine(&RegisterBenchRendererClasses);
        // The scene's own device and manager are in place while its mesh and renderers are made.
        // The constructor ends by uninstalling, because the benchmark installs for itself.
        Install();
        mesh = MakeSkinMesh();
        for (int r = 0; r < kRenderers; ++r)
        {
            GameObject* go = MakeBenchObject<GameObject>();
            go->ResetDefaults();
            go->AddComponentAtFront(MakeBenchObject<Transform>());
            int32_t boneIDs[kBones];
            for (int b = 0; b < kBones; ++b)
            {
                GameObject* bone = MakeBenchObject<GameObject>();
                bone->ResetDefaults();
                bone->AddComponentAtFront(MakeBenchObject<Transform>());
                // The bones are children of the renderer's object, at local x 0, 0.1, 0.2 and 0.3.
                // The renderer refers to them by instance ID, not by pointer.
                bone->QueryTransform()->SetParent(go->QueryTransform(), Transform::kLocalPositionStays);
                bone->QueryTransform()->SetLocalPosition(Vector3f(0.1f * static_cast<float>(b), 0, 0));
                boneIDs[b] = bone->QueryTransform()->GetInstanceID();
            }
            auto* renderer = MakeBenchObject<SkinnedMeshRenderer>();
            go->AddComponentInternal(renderer);
            renderer->SetMesh(mesh->GetInstanceID());
            renderer->SetBones(boneIDs, kBones);
            renderer->SetQuality(4);
            // The renderer is added to the manager by hand, and the slot returned is needed to
            // mark it visible.
            const int slot = manager.AddRenderer(*renderer);
            manager.SetVisible(slot, true);
            renderers.push_back(renderer);
        }
        Uninstall();
    }
    // Calls must alternate with Uninstall. A second Install in a row would save the scene's own
    // device and manager as the former ones, and those of the process would be lost.
    void Install()
    {
        savedDevice = GetGfxDevicePtr();
        savedManager = GetSkinnedMeshRendererManager();
        savedRendering = IsRenderingFrame();
        SetGfxDevice(&device);
        SetSkinnedMeshRendererManager(&manager);
        SetIsRenderingFrame(true);
    }
    void Uninstall()
    {
        SetGfxDevice(savedDevice);
        SetSkinnedMeshRendererManager(savedManager);
        SetIsRenderingFrame(savedRendering);
    }

    GfxDeviceNull device;
    SkinnedMeshRendererManager manager;
    Mesh* mesh = nullptr;
    std::vector<SkinnedMeshRenderer*> renderers;
    GfxDevice* savedDevice = nullptr;
    SkinnedMeshRendererManager* savedManager = nullptr;
    bool savedRendering = false;
};

SkinningBenchScene& Scene()
{
    // Allocated once and never deleted, so the device and manager are not torn down during static
    // destruction.
    static SkinningBenchScene* scene = new SkinningBenchScene();
    return *scene;
}

void BM_SkinAllRenderers(benchmark::State& state)
{
    SkinningBenchScene& bench = Scene();
    bench.Install();
    // Each run gets a job system with its own worker count, 1 or 4, and destroys it before the
    // former device and manager return.
    CreateJobSystemWithWorkers(static_cast<unsigned>(state.range(0)));
    for (auto _ : state)
    {
        SkinAllRenderers();
        // The release belongs to the timed work, and it leaves no renderer holding a geometry job
        // when the job system is destroyed.
        for (SkinnedMeshRenderer* r : bench.renderers)
            r->ReleaseGeometryJob();
    }
    DestroyJobSystem();
    bench.Uninstall();
    // Items are vertices: 50 times 5,000, or 250,000 for each pass.
    state.SetItemsProcessed(state.iterations() * kRenderers * kVertices);
}
BENCHMARK(BM_SkinAllRenderers)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMicrosecond);

// One renderer's vertices with four blended bones through the packed and the general kernel.
struct DeformData
{
    std::vector<float, bench::SystemAllocator<float>> source, destination;
    std::vector<BoneInfluence, bench::SystemAllocator<BoneInfluence>> influences;
    Matrix4x4f bones[kBones];
    SkinDeformation job;
    // Ten floats per vertex: three for the position, three for the normal and four for the
    // tangent.
    DeformData() : source(kVertices * 10), destination(kVertices * 10), influences(kVertices)
    {
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = std::sin(0.37f * static_cast<float>(i));
        for (int v = 0; v < kVertices; ++v)
            influences[static_cast<size_t>(v)] =
                BoneInfluence{{0.4f, 0.3f, 0.2f, 0.1f}, {v % 4, (v + 1) % 4, (v + 2) % 4, (v + 3) % 4}};
        for (int b = 0; b < kBones; ++b)
        {
            bones[b].SetIdentity();
            // Bone 0 stays the identity and the others differ from it, so the blend depends on the
            // weights. For vertex 0 the blended element (0, 3) is 0.3 * 1 + 0.2 * 2 + 0.1 * 3 = 1;
            // for vertex 1, whose bones are 1, 2, 3 and 0, it is 1.6.
            bones[b].Get(0, 3) = static_cast<float>(b);
            bones[b].Get(1, 0) = 0.1f * static_cast<float>(b);
        }
        // The job keeps raw pointers into this object's vectors and bone array, so resizing the
        // vectors or copying the object would leave them pointing at the wrong storage.
        job.source = source.data();
        job.destination = destination.data();
        job.vertexCount = kVertices;
        // Offsets are in bytes: ten floats make 40, the normal follows three floats at 12 and the
        // tangent six floats at 24. They have to match the ten floats per vertex allocated above.
        job.layout.stride = 40;
        job.layout.normalOffset = 12;
        job.layout.tangentOffset = 24;
        job.layout.hasNormals = job.layout.hasTangents = true;
        job.bonesPerVertex = 4;
        job.influences = influences.data();
        job.skinMatrices = bones;
        job.boneCount = kBones;
    }
};

void BM_SkinDeformPacked(benchmark::State& state)
{
    DeformData d;
    for (auto _ : state)
    {
        DeformSkinnedVertices(d.job);
        // Nothing reads the destination, so its pointer is exposed and memory clobbered to keep
        // the compiler from dropping the writes.
        benchmark::DoNotOptimize(d.destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_SkinDeformPacked)->Unit(benchmark::kMicrosecond);

void BM_SkinDeformScalar(benchmark::State& state)
{
    DeformData d;
    for (auto _ : state)
    {
        SkinVerticesGeneral(d.job, true, true);
        benchmark::DoNotOptimize(d.destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_SkinDeformScalar)->Unit(benchmark::kMicrosecond);
} // namespace
