// Render nodes and records from real mesh renderers: the order of job-filled and main-thread
// nodes for any worker count, an empty culling result, the record lists and the sub-meshes of a
// statically batched renderer with two materials.
#include "Runtime/Cameras/RenderLoops/RenderLoopContext.h"
#include "Runtime/Cameras/RenderLoops/RenderNodeQueueBuild.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedJobWorkers.h"
#include "Tests/Runtime/Meshes/MeshTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderRuntimeTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace
{
class RenderNodeBuildTest : public ShaderRuntimeTest
{
  protected:
    void SetUp() override
    {
        TestShaderBuilder builder("Test/Nodes");
        SerializedPass pass = MakeTestPass("P", nullptr);
        builder.AddProgramPair(pass, kGood);
        builder.AddSubShader({pass});
        m_Shader = Load(builder);
        m_Material = Material::CreateMaterial(m_Shader, 0);
        m_Mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Mesh->ResetDefaults();
        ASSERT_NO_FATAL_FAILURE(MakeUploadedTriangle(*m_Mesh));
    }
    void TearDown() override
    {
        for (GameObject* go : m_Objects)
            DestroyGameObjectTree(go);
        DestroySingleObject(m_Mesh);
        DestroySingleObject(m_Material);
        // Empty slots made the default material.
        DestroySingleObject(GetDefaultMaterial());
        ForgetBuiltinMaterials();
    }

    // A renderer of the test mesh; materialID 0 leaves its slot empty (filled on the main thread).
    MeshRenderer* MakeRenderer(int32_t materialID)
    {
        GameObject* go = MakeGameObject("R", false);
        m_Objects.push_back(go);
        MeshRenderer* renderer = AddComponent<MeshRenderer>(go);
        renderer->SetSharedMesh(m_Mesh->GetInstanceID());
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(0, materialID);
        m_Entries.push_back(SceneEntry{renderer, 0, -1, 0, 0});
        m_Bounds.push_back(AABB::Zero());
        return renderer;
    }
    // Every entry visible.
    void Visible(CullResults& results)
    {
        results.parameters.rendererLists[kCullListScene] = {m_Bounds.data(), m_Entries.data(), m_Entries.size()};
        results.AllocateVisibleLists();
        VisibleIndexList& list = results.visible[kCullListScene];
        for (size_t i = 0; i < m_Entries.size(); ++i)
            list.indices[i] = static_cast<int32_t>(i);
        list.count = static_cast<int32_t>(m_Entries.size());
    }

    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    Mesh* m_Mesh = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<SceneEntry> m_Entries;
    std::vector<AABB> m_Bounds;
};
} // namespace

TEST_F(RenderNodeBuildTest, JobFilledNodesComeFirstThenMainThreadNodesForAnyWorkerCount)
{
    std::vector<const BaseRenderer*> jobFilled, mainThread;
    for (int i = 0; i < 300; ++i)
    {
        // Every seventh has an empty slot: only the main thread may make the default material's data.
        MeshRenderer* r = MakeRenderer(i % 7 == 3 ? 0 : m_Material->GetInstanceID());
        if (i % 50 == 10)
        {
            m_Entries.back().flagsWord |= kSceneEntryRemovalPending;
            continue;
        }
        (i % 7 == 3 ? mainThread : jobFilled).push_back(r);
    }
    std::vector<const BaseRenderer*> expected = jobFilled;
    expected.insert(expected.end(), mainThread.begin(), mainThread.end());
    for (unsigned workers : {0u, 4u})
    {
        ScopedJobWorkers jobs(workers);
        CullResults results;
        Visible(results);
        RenderNodeQueue queue(kMemTempJobAlloc);
        EXPECT_TRUE(BuildRenderNodeQueue(results, kRenderNodeBuildProbes, queue, LightProbeSetup()));
        ASSERT_EQ(expected.size(), static_cast<size_t>(queue.GetSize())) << workers << " workers";
        EXPECT_EQ(expected.size(), queue.builtCount);
        for (int n = 0; n < queue.GetSize(); ++n)
        {
            const RenderNode& node = queue.GetNode(n);
            ASSERT_EQ(expected[static_cast<size_t>(n)], node.renderer) << "node " << n << ", " << workers << " workers";
            ASSERT_EQ(1, node.materialCount);
            EXPECT_NE(nullptr, node.materials[0].data);
            EXPECT_NE(nullptr, node.drawCallback);
            // The mesh record lives in the queue's pages, job-filled or not: no heap block per node.
            ASSERT_NE(nullptr, node.rendererData.mesh);
            EXPECT_TRUE(MeshRenderNodeData::FromBatch(*node.rendererData.mesh).inFrameMemory);
            EXPECT_EQ(static_cast<const Renderer*>(static_cast<const MeshRenderer*>(node.renderer))->GetInstanceID(),
                      node.rendererId);
        }
        // Clearing releases what the nodes hold (ASan and the material's count tell).
    }
    EXPECT_EQ(1, m_Material->GetSharedData()->GetRefCount());
}

// Jobs resolve each material once and reuse it: with more materials than a job keeps and
// renderers that share them, every node still holds its own renderer's material, and a slot that
// names something other than a material goes to the main thread (the default material).
TEST_F(RenderNodeBuildTest, EveryNodeHoldsItsOwnRenderersMaterialForAnyWorkerCount)
{
    std::vector<Material*> materials;
    for (int m = 0; m < 150; ++m)
    {
        materials.push_back(Material::CreateMaterial(m_Shader, 0));
        materials.back()->SetRenderQueue(1000 + m);
    }
    std::map<const BaseRenderer*, int32_t> wanted; // its material's queue, -1 the default material
    for (int i = 0; i < 1200; ++i)
    {
        // Neighbours alternate between near and far materials; every 97th names the mesh.
        const bool notAMaterial = i % 97 == 5;
        const int m = (i % 2 == 0 ? i : i * 7 + 3) % 150;
        const MeshRenderer* r =
            MakeRenderer(notAMaterial ? m_Mesh->GetInstanceID() : materials[static_cast<size_t>(m)]->GetInstanceID());
        wanted[r] = notAMaterial ? -1 : 1000 + m;
    }
    for (unsigned workers : {0u, 1u, 4u, 7u})
    {
        ScopedJobWorkers jobs(workers);
        CullResults results;
        Visible(results);
        RenderNodeQueue queue(kMemTempJobAlloc);
        ASSERT_TRUE(BuildRenderNodeQueue(results, 0, queue, LightProbeSetup()));
        ASSERT_EQ(1200, queue.GetSize());
        for (int n = 0; n < queue.GetSize(); ++n)
        {
            const RenderNode& node = queue.GetNode(n);
            ASSERT_EQ(1u, wanted.count(node.renderer));
            const int32_t queueValue = wanted[node.renderer];
            ASSERT_EQ(1, node.materialCount);
            if (queueValue < 0)
                EXPECT_EQ(GetDefaultMaterial()->GetSharedData(), node.materials[0].data) << "node " << n;
            else
            {
                const Material* material = materials[static_cast<size_t>(queueValue - 1000)];
                EXPECT_EQ(material->GetSharedData(), node.materials[0].data) << "node " << n << ", " << workers;
                EXPECT_EQ(queueValue, node.materials[0].customRenderQueue) << "node " << n << ", " << workers;
            }
        }
    }
    for (Material* material : materials)
    {
        EXPECT_EQ(1, material->GetSharedData()->GetRefCount());
        DestroySingleObject(material);
    }
}

// Jobs take their nodes' references through per-job counts and add them once per object at the
// end; renderers a job gives back (an empty second slot, a mesh that needs its upload) return
// what the job took for them. Each node still owns one reference on its material's and its mesh's
// shared data, whatever the worker count, and the queue's reset drops them all.
TEST_F(RenderNodeBuildTest, EveryNodeOwnsOneReferenceOnWhatItSharesForAnyWorkerCount)
{
    Mesh* dirty = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    dirty->ResetDefaults();
    ASSERT_NO_FATAL_FAILURE(MakeUploadedTriangle(*dirty));
    int onDirty = 0;
    for (int i = 0; i < 1500; ++i)
    {
        MeshRenderer* r = MakeRenderer(m_Material->GetInstanceID());
        if (i % 11 == 4)
        {
            r->SetMaterialCount(2); // the second slot empty: the main thread gives it the default
            r->SetMaterial(1, 0);
        }
        if (i % 17 == 6)
        {
            r->SetSharedMesh(dirty->GetInstanceID());
            ++onDirty;
        }
    }
    const SharedMeshData& meshData = m_Mesh->GetSharedData();
    const SharedMeshRenderingData& rendering = m_Mesh->GetRenderingData();
    const int meshBefore = meshData.GetRefCount(), renderingBefore = rendering.GetRefCount();
    for (unsigned workers : {0u, 1u, 4u, 7u})
    {
        // Jobs never upload: these renderers go to the main thread after their materials were taken.
        const Vector3f triangle[3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
        dirty->SetVertices(triangle, 3);
        ScopedJobWorkers jobs(workers);
        CullResults results;
        Visible(results);
        {
            RenderNodeQueue queue(kMemTempJobAlloc);
            ASSERT_TRUE(BuildRenderNodeQueue(results, 0, queue, LightProbeSetup()));
            ASSERT_EQ(1500, queue.GetSize());
            int materialSlots = 0, meshNodes = 0;
            for (int n = 0; n < queue.GetSize(); ++n)
            {
                const RenderNode& node = queue.GetNode(n);
                for (int m = 0; m < node.materialCount; ++m)
                    materialSlots += node.materials[m].data == m_Material->GetSharedData() ? 1 : 0;
                const MeshRenderNodeData& data = MeshRenderNodeData::FromBatch(*node.rendererData.mesh);
                meshNodes += data.meshData == &meshData ? 1 : 0;
                if (data.meshData == &meshData)
                {
                    ASSERT_EQ(&rendering, data.rendering) << "node " << n << ", " << workers << " workers";
                }
            }
            EXPECT_EQ(1500, materialSlots) << workers << " workers";
            EXPECT_EQ(1500 - onDirty, meshNodes) << workers << " workers";
            EXPECT_EQ(1 + materialSlots, m_Material->GetSharedData()->GetRefCount()) << workers << " workers";
            EXPECT_EQ(meshBefore + meshNodes, meshData.GetRefCount()) << workers << " workers";
            EXPECT_EQ(renderingBefore + meshNodes, rendering.GetRefCount()) << workers << " workers";
        }
        EXPECT_EQ(1, m_Material->GetSharedData()->GetRefCount()) << workers << " workers";
        EXPECT_EQ(meshBefore, meshData.GetRefCount()) << workers << " workers";
        EXPECT_EQ(renderingBefore, rendering.GetRefCount()) << workers << " workers";
    }
    for (GameObject* go : m_Objects)
        DestroyGameObjectTree(go);
    m_Objects.clear();
    DestroySingleObject(dirty);
}

// A build appends to the nodes already in the queue and leaves them as they were.
TEST_F(RenderNodeBuildTest, NodesAlreadyInTheQueueStayInFront)
{
    for (int i = 0; i < 700; ++i)
        MakeRenderer(i % 11 == 0 ? 0 : m_Material->GetInstanceID());
    for (unsigned workers : {0u, 4u})
    {
        ScopedJobWorkers jobs(workers);
        CullResults results;
        Visible(results);
        RenderNodeQueue queue(kMemTempJobAlloc);
        for (int k = 0; k < 3; ++k)
            queue.GetNode(queue.Grow(1)).layer = 0xBEEF0000u + static_cast<uint32_t>(k);
        ASSERT_TRUE(BuildRenderNodeQueue(results, 0, queue, LightProbeSetup()));
        ASSERT_EQ(703, queue.GetSize());
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(0xBEEF0000u + static_cast<uint32_t>(k), queue.GetNode(k).layer) << workers << " workers";
            EXPECT_EQ(nullptr, queue.GetNode(k).renderer);
        }
        for (int n = 3; n < queue.GetSize(); ++n)
        {
            ASSERT_NE(nullptr, queue.GetNode(n).renderer) << "node " << n << ", " << workers << " workers";
            EXPECT_EQ(1, queue.GetNode(n).materialCount);
        }
    }
}

TEST_F(RenderNodeBuildTest, AnEmptyCullingResultSchedulesNothing)
{
    CullResults results;
    RenderNodeQueue queue(kMemTempJobAlloc);
    EXPECT_EQ(nullptr, ScheduleRenderNodeQueueBuild(queue, results, 3, LightProbeSetup()));
    EXPECT_FALSE(FinishRenderNodeQueueBuild(nullptr));
    EXPECT_FALSE(BuildRenderNodeQueue(results, 3, queue, LightProbeSetup()));
    EXPECT_EQ(0, queue.GetSize());
}

namespace
{
void ReleaseTestNode(RenderNode* nodes, int index)
{
    BaseRenderer::ReleaseNodeReferences(nodes[index]);
}
} // namespace

TEST_F(RenderNodeBuildTest, RecordsSplitAtQueue2500AndFollowTheStaticBatch)
{
    SharedRendererScene* scene = TARVO_NEW(SharedRendererScene, kMemTempJobAlloc)();
    RenderLoopContext* context = TARVO_NEW(RenderLoopContext, kMemTempJobAlloc)();
    context->sharedScene = scene; // takes the scene's first reference
    context->nodeQueue = &scene->renderNodeQueue;
    context->viewMatrix.SetIdentity();
    RenderNodeQueue& queue = scene->renderNodeQueue;
    struct NodeCase
    {
        int32_t queues[2];
        int materials;
        uint32_t flags;
        int subMeshStart, subMeshCount;
    };
    const NodeCase cases[] = {
        {{2500, 0}, 1, 0, 0, 0},                   // opaque
        {{2501, 0}, 1, 0, 0, 0},                   // transparent
        {{2000, 0}, 1, kShadowCastingField, 0, 0}, // shadows only: no record
        {{2000, 2000}, 2, 0, 4, 1},                // two materials, a static batch of one sub-mesh
        {{2000, 2000}, 2, 0, 0, 0},                // two materials, not batched: sub-meshes 0 and 1
    };
    for (const NodeCase& c : cases)
    {
        RenderNode& node = queue.GetNode(queue.Grow(1));
        node.rendererFlags = c.flags;
        node.subMeshStart = c.subMeshStart;
        node.subMeshCount = c.subMeshCount;
        node.meshID = 0x1234;
        node.materialCount = c.materials;
        node.materials = static_cast<RenderNodeMaterial*>(queue.Allocate(sizeof(RenderNodeMaterial) * 2));
        for (int m = 0; m < c.materials; ++m)
            node.materials[m] = {m_Material->AcquireSharedDataForRender(), c.queues[m]};
        node.cleanupCallback = &ReleaseTestNode;
    }
    BuildRenderObjectRecords(*context);
    ASSERT_EQ(1u, context->transparentObjects.size());
    EXPECT_EQ(1u, context->transparentObjects[0].nodeIndex);
    EXPECT_EQ(2501, context->transparentObjects[0].renderQueue);
    std::vector<std::pair<uint32_t, uint16_t>> opaque; // node, sub-mesh
    for (const RenderObjectRecord& r : context->opaqueObjects)
    {
        opaque.push_back({r.nodeIndex, r.subMeshIndex});
        EXPECT_EQ(0x12340000u | r.subMeshIndex, r.meshAndSubMesh);
        EXPECT_EQ(m_Shader, r.shader);
    }
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint16_t>>{{0, 0}, {3, 4}, {3, 4}, {4, 0}, {4, 1}}), opaque);
    context->Release();
    EXPECT_EQ(1, m_Material->GetSharedData()->GetRefCount());
}

// Records of a few thousand nodes are built on jobs: any worker count gives the serial lists
// (same records, same order, same opaque and transparent split). Run under the tsan preset too.
TEST_F(RenderNodeBuildTest, RecordListsDoNotDependOnTheWorkerCount)
{
    Material* transparent = Material::CreateMaterial(m_Shader, 0);
    transparent->SetRenderQueue(3000);
    size_t counts[2] = {}; // opaque and transparent records
    for (int i = 0; i < 3000; ++i)
    {
        MeshRenderer* r = MakeRenderer(i % 5 == 2 ? transparent->GetInstanceID() : m_Material->GetInstanceID());
        if (i % 9 != 4)
            ++counts[i % 5 == 2 ? 1 : 0];
        r->GetTransformInfo().worldAABB =
            AABB(Vector3f(static_cast<float>(i % 37), 0.0f, static_cast<float>(i % 11)), Vector3f(0.5f, 0.5f, 0.5f));
        if (i % 9 == 4)
            r->SetShadowCastingMode(3); // shadows only: a node but no record
    }
    std::vector<RenderObjectRecord> expected[2];
    for (unsigned workers : {0u, 4u, 7u})
    {
        ScopedJobWorkers jobs(workers);
        CullResults results;
        Visible(results);
        for (int round = 0; round < (workers == 4 ? 10 : 1); ++round)
        {
            SharedRendererScene* scene = TARVO_NEW(SharedRendererScene, kMemTempJobAlloc)();
            BuildRenderNodeQueue(results, 0, scene->renderNodeQueue, LightProbeSetup());
            RenderLoopContext* context = TARVO_NEW(RenderLoopContext, kMemTempJobAlloc)();
            context->sharedScene = scene;
            context->nodeQueue = &scene->renderNodeQueue;
            context->viewMatrix.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
            BuildRenderObjectRecords(*context);
            const dynamic_array<RenderObjectRecord>* lists[2] = {&context->opaqueObjects, &context->transparentObjects};
            for (int l = 0; l < 2; ++l)
            {
                if (workers == 0)
                {
                    expected[l].assign(lists[l]->begin(), lists[l]->end());
                    continue;
                }
                ASSERT_EQ(expected[l].size(), lists[l]->size()) << workers << " workers, list " << l;
                EXPECT_EQ(0, std::memcmp(expected[l].data(), lists[l]->data(),
                                         expected[l].size() * sizeof(RenderObjectRecord)))
                    << workers << " workers, list " << l;
            }
            context->Release();
        }
    }
    EXPECT_EQ(counts[0], expected[0].size());
    EXPECT_EQ(counts[1], expected[1].size());
    DestroySingleObject(transparent);
}

// Run under the tsan preset: jobs fill disjoint node ranges and take material and mesh references
// while the main thread waits; the main thread fills the deferred renderers afterwards.
TEST_F(RenderNodeBuildTest, NodeBuildStressOnFourWorkers)
{
    for (int i = 0; i < 2000; ++i)
        MakeRenderer(i % 13 == 0 ? 0 : m_Material->GetInstanceID());
    ScopedJobWorkers jobs(4);
    for (int round = 0; round < 20; ++round)
    {
        CullResults results;
        Visible(results);
        RenderNodeQueue queue(kMemTempJobAlloc);
        BuildRenderNodeQueue(results, kRenderNodeBuildProbes, queue, LightProbeSetup());
        ASSERT_EQ(2000, queue.GetSize());
        const int mainThreadFilled = 2000 / 13 + 1;
        for (int n = 2000 - mainThreadFilled; n < 2000; ++n)
            ASSERT_EQ(0, static_cast<const Renderer*>(static_cast<const MeshRenderer*>(queue.GetNode(n).renderer))
                             ->GetMaterialID(0));
    }
    EXPECT_EQ(1, m_Material->GetSharedData()->GetRefCount());
}

namespace
{
std::vector<const BaseRenderer*> g_Prepared;
float g_PreparedViewX = 0.0f;
int g_PreparedCalls = 0;
void RecordPrepared(BaseRenderer* const* renderers, int count, Camera*, const Matrix4x4f& view)
{
    ++g_PreparedCalls;
    g_Prepared.insert(g_Prepared.end(), renderers, renderers + count);
    g_PreparedViewX = view.Get(0, 3);
}

// A renderer callback for one type for the scope.
class TypeCallbackScope
{
  public:
    explicit TypeCallbackScope(int type) : m_Type(type) { GetRendererTypeCallbacks(type).Register(&RecordPrepared); }
    ~TypeCallbackScope() { GetRendererTypeCallbacks(m_Type).Unregister(&RecordPrepared); }
    TypeCallbackScope(const TypeCallbackScope&) = delete;
    TypeCallbackScope& operator=(const TypeCallbackScope&) = delete;

  private:
    int m_Type;
};
} // namespace

TEST_F(RenderNodeBuildTest, ATypesRendererCallbacksGetItsVisibleRenderersAndTheView)
{
    std::vector<const BaseRenderer*> expected;
    for (int i = 0; i < 5; ++i)
    {
        MeshRenderer* r = MakeRenderer(m_Material->GetInstanceID());
        if (i == 2)
            m_Entries.back().flagsWord |= kSceneEntryRemovalPending;
        else
            expected.push_back(r);
    }
    CullResults results;
    Visible(results);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(7.0f, 0.0f, 0.0f));
    g_Prepared.clear();
    g_PreparedCalls = 0;
    {
        TypeCallbackScope meshes(MeshRenderer::kRendererType);
        TypeCallbackScope others(5); // no visible renderer of type 5: not called
        PrepareVisibleRenderers(results, view);
    }
    EXPECT_EQ(1, g_PreparedCalls);
    EXPECT_EQ(expected, g_Prepared);
    EXPECT_EQ(7.0f, g_PreparedViewX);
    // Gone with the scope.
    PrepareVisibleRenderers(results, view);
    EXPECT_EQ(1, g_PreparedCalls);
}

TEST_F(RenderNodeBuildTest, NodesTakeTheirShareOfTheirLODGroupsFade)
{
    // Group 1 cross-fades levels 0 and 1 at 0.3; group 2 shows level 1 alone, fading out at 0.6;
    // group 3 is past the camera's choice.
    const uint8_t masks[3] = {0, 0x3, 0x2};
    const float fades[3] = {0.0f, 0.3f, 0.6f};
    struct Case
    {
        uint32_t group;
        uint8_t rendererMask;
        int32_t material; // 0: an empty slot, filled on the main thread
        float fade;
    };
    const Case cases[] = {
        {0, 0x1, 1, 0.0f},                           // no group
        {1, 0x1, 1, ComputeLODFade(0x1, 0x3, 0.3f)}, // the level below the highest
        {1, 0x2, 0, ComputeLODFade(0x2, 0x3, 0.3f)}, // the highest level, filled on the main thread
        {2, 0x2, 1, -0.6f},                          // one level: fades out
        {3, 0x1, 1, 0.0f},                           // no choice for the group
    };
    for (const Case& c : cases)
    {
        MakeRenderer(c.material != 0 ? m_Material->GetInstanceID() : 0);
        m_Entries.back().flagsWord |= c.group;
        m_Entries.back().lodWord = static_cast<uint32_t>(c.rendererMask) << 16;
    }
    CullResults results;
    Visible(results);
    results.lodSelection = LODSelection{masks, fades, 3};
    RenderNodeQueue queue(kMemTempJobAlloc);
    ASSERT_TRUE(BuildRenderNodeQueue(results, 0, queue, LightProbeSetup()));
    ASSERT_EQ(5, queue.GetSize());
    for (int n = 0; n < queue.GetSize(); ++n)
    {
        const RenderNode& node = queue.GetNode(n);
        size_t i = 0;
        while (m_Entries[i].renderer != node.renderer)
            ++i;
        EXPECT_FLOAT_EQ(cases[i].fade, node.lodFade) << "renderer " << i;
    }
    EXPECT_NE(0.0f, cases[1].fade);
    EXPECT_NE(cases[1].fade, cases[2].fade);
}
