// Projectors on the recording device: their nodes after every renderer node in key order and the
// rules that make none; the three matrices' roles; the draw over the receivers (matrices times the
// receiver's world matrix, passes times slots, slots of shaders that ignore projectors skipped,
// sub-mesh clamped, view and world matrices restored); the forward loop drawing each projector
// when its list reaches the key, in the same order for any number of draw slices.
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Cameras/RenderLoops/ProjectorNodes.h"
#include "Runtime/Cameras/RenderLoops/RenderLoopContext.h"
#include "Runtime/Cameras/RenderLoops/RenderNodeQueueBuild.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/ShaderData/BuiltinShaderParams.h"
#include "Runtime/ShaderData/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedJobWorkers.h"
#include "Tests/Runtime/Meshes/MeshTestSupport.h"
#include "Tests/Runtime/Shaders/MaterialTestSupport.h"

#include <algorithm>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace
{
// Switches graphics jobs for one scope and puts the former value back, since the flag sits in the
// global pass context and would carry over to other tests. It cannot be copied, so the value is
// restored once.
class ProjectorGraphicsJobsScope
{
  public:
    explicit ProjectorGraphicsJobsScope(bool on) : m_Saved(GetGlobalPassContextPtr()->jobifiedRendering)
    {
        GetGlobalPassContextPtr()->jobifiedRendering = on;
    }
    ~ProjectorGraphicsJobsScope() { GetGlobalPassContextPtr()->jobifiedRendering = m_Saved; }
    ProjectorGraphicsJobsScope(const ProjectorGraphicsJobsScope&) = delete;
    ProjectorGraphicsJobsScope& operator=(const ProjectorGraphicsJobsScope&) = delete;

  private:
    bool m_Saved;
};

// What a receiver's draw saw.
struct ReceiverDraw
{
    int node;
    int subMesh;
    Matrix4x4f world;
    Matrix4x4f projector, distance, clip;
};
// The callbacks take no user data, so they record into these two globals; SetUp empties both.
std::vector<ReceiverDraw> g_ReceiverDraws;
std::vector<int> g_DrawOrder;

// Views the device's 16 floats in place as a matrix. The reference follows later writes, so a
// caller that wants the value of one moment has to copy it.
const Matrix4x4f& BuiltinMatrix(const char* name)
{
    int slot = -1;
    IsMatrixParamName(name, &slot);
    return *reinterpret_cast<const Matrix4x4f*>(GetGfxDevice().GetBuiltinParamValues().matrices[slot]);
}

// Copies the matrices at the time of the draw, because the next receiver overwrites them on the
// device.
void RecordReceiverDraw(const RenderNode*, int nodeIndex, uint32_t, int subMesh)
{
    g_ReceiverDraws.push_back({nodeIndex, subMesh, GetGfxDevice().GetWorldMatrix(), BuiltinMatrix("tarvo_Projector"),
                               BuiltinMatrix("tarvo_ProjectorDistance"), BuiltinMatrix("tarvo_ProjectorClip")});
}

void LogDraw(const RenderNode*, int nodeIndex, uint32_t, int)
{
    g_DrawOrder.push_back(nodeIndex);
}

// Unrolls a batch into its nodes, so the log reads the same whether objects were drawn singly or
// together and the tests need not know where batches end.
void LogBatch(const RenderNode*, const BatchItem* items, int count, uint32_t)
{
    for (int i = 0; i < count; ++i)
        g_DrawOrder.push_back(static_cast<int>(items[i].nodeIndex));
}

// These nodes carry no mesh data, so the material references are all there is to release.
void ReleaseHandMadeNode(RenderNode* nodes, int index)
{
    BaseRenderer::ReleaseNodeReferences(nodes[index]);
}

bool NearlyEqual(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.GetPtr()[i] - b.GetPtr()[i]) > 1e-4f)
            return false;
    return true;
}

// Collects renderers and projectors, then presents them as an already culled scene. AddRenderer
// and AddProjector fill the lists, Visible wraps the renderers in cull results, and projectors
// reach the queue build through the render manager's map. TearDown has to undo the entries in that
// map, since it can outlive the fixture.
class ProjectorTest : public MaterialTest
{
  protected:
    void SetUp() override
    {
        // The manager is global and may already exist; m_MadeManager makes TearDown destroy it
        // only when this fixture created it.
        if (GetRenderManagerPtr() == nullptr)
        {
            CreateRenderManager();
            m_MadeManager = true;
        }
        m_Mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Mesh->ResetDefaults();
        // A fatal failure inside a helper returns from the helper alone; the wrapper also ends
        // SetUp, so no test runs with a mesh that was not uploaded.
        ASSERT_NO_FATAL_FAILURE(MakeUploadedTriangle(*m_Mesh));
        g_ReceiverDraws.clear();
        g_DrawOrder.clear();
    }
    void TearDown() override
    {
        // The map holds pointers to records owned by this fixture, so the entries go first, while
        // the manager still exists.
        for (const auto& key : m_Keys)
            GetRenderManager().GetProjectors().erase(key);
        if (m_MadeManager)
            DestroyRenderManager();
        for (GameObject* go : m_Objects)
            DestroyGameObjectTree(go);
        DestroySingleObject(m_Mesh);
        // Renderers with material 0 get the default material, so it is destroyed here along with
        // the test's own objects.
        DestroySingleObject(GetDefaultMaterial());
        GetGlobalPassContextPtr()->properties.Clear(false);
    }

    // Shares its name with the engine's Object class. Object::Produce still compiles inside the
    // fixture, because a name before :: is looked up among types and namespaces, not functions.
    GameObject* Object(uint32_t layer, const Vector3f& position)
    {
        GameObject* go = MakeGameObject("O", false);
        m_Objects.push_back(go);
        go->SetLayer(layer);
        go->QueryComponent<Transform>()->SetPosition(position);
        return go;
    }
    // A renderer of the test triangle; material 0 leaves its slot empty (filled on the main thread).
    MeshRenderer* AddRenderer(int32_t material, uint32_t layer = 0)
    {
        MeshRenderer* renderer = AddComponent<MeshRenderer>(Object(layer, Vector3f(0, 0, 0)));
        renderer->SetSharedMesh(m_Mesh->GetInstanceID());
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(0, material);
        // Entries and bounds grow together, since the cull results read them as parallel arrays.
        // The bounds can be empty boxes because Visible lists the renderers without culling them.
        m_Entries.push_back(SceneEntry{renderer, 0, -1, 0, 0});
        m_Bounds.push_back(AABB::Zero());
        return renderer;
    }
    // Five units behind the origin, looking along +z at it.
    ProjectorRecord& AddProjector(int32_t key, int32_t material, uint32_t ignoreLayers = 0)
    {
        // A deque keeps its elements in place when it grows at the end, so the pointers already
        // stored in the map stay good.
        m_Records.emplace_back();
        ProjectorRecord& record = m_Records.back();
        record.transform = Object(0, Vector3f(0, 0, -5))->QueryComponent<Transform>();
        record.material = material;
        record.ignoreLayers = ignoreLayers;
        // One record per key: using a key twice would replace the earlier projector.
        GetRenderManager().GetProjectors()[key] = &record;
        m_Keys.push_back(key);
        return record;
    }
    void Visible(CullResults& results)
    {
        // The cull results point into the fixture's vectors, so no renderer may be added while
        // they are in use. The list has to be set before AllocateVisibleLists, which sizes the
        // index arrays from it.
        results.parameters.rendererLists[kCullListScene] = {m_Bounds.data(), m_Entries.data(), m_Entries.size()};
        results.AllocateVisibleLists();
        // Marks every entry visible in the order it was added, which is the node order the tests
        // expect.
        for (size_t i = 0; i < m_Entries.size(); ++i)
            results.visible[kCullListScene].indices[i] = static_cast<int32_t>(i);
        results.visible[kCullListScene].count = static_cast<int32_t>(m_Entries.size());
    }
    // Builds a one-sub-shader shader with the given number of equal passes. A null light mode
    // leaves the passes untagged, and ignoreProjector sets the sub-shader tag that makes
    // projectors skip slots using this shader.
    Shader* TaggedShader(const char* name, int passes, const char* lightMode, bool ignoreProjector)
    {
        TestShaderBuilder builder(name);
        AddMaterialTestProperties(builder);
        std::vector<SerializedPass> list;
        for (int i = 0; i < passes; ++i)
        {
            list.push_back(MakeTestPass("P", lightMode));
            builder.AddProgramPair(list.back(), kGood);
        }
        builder.AddSubShader(list);
        // The tag is added to the parsed form, so this has to happen after AddSubShader and before
        // Load.
        if (ignoreProjector)
            builder.Parsed().m_SubShaders[0].m_Tags.tags[kShaderTagIgnoreProjector] = ShaderTagRegistry::GetID("TRUE");
        return Load(builder);
    }

    // 300 opaque objects in three queues and 10 transparent ones on layer 0; one receiver per
    // projector (layers 20 and up) whose shader has no forward pass, so that only its projector
    // draws it.
    void MakeInterleaveScene()
    {
        Material* receiverMaterial = NewMaterial(TaggedShader("Test/ShadowOnly", 1, "SHADOWCASTER", false));
        Material* projectorMaterial = NewMaterial(MakeShader("Test/ProjectorPass"));
        for (const auto& [queue, count] : {std::pair{2000, 100}, {2200, 100}, {2400, 100}, {3000, 10}})
        {
            // One material per queue value, since the render queue belongs to the material and not
            // to the renderer.
            Material* material = NewMaterial(MakeShader());
            material->SetRenderQueue(queue);
            for (int i = 0; i < count; ++i)
                m_QueueOf[AddRenderer(material->GetInstanceID())] = queue;
        }
        for (size_t k = 0; k < std::size(kInterleaveKeys); ++k)
        {
            // The layer does two jobs. Its mask lets each projector reach its own receiver alone:
            // for key 2300, k is 2, the layer 22, and every bit but 22 is ignored. DrawList later
            // turns a drawn node's layer back into the key.
            const uint32_t layer = 20 + static_cast<uint32_t>(k);
            AddRenderer(receiverMaterial->GetInstanceID(), layer);
            AddProjector(kInterleaveKeys[k], projectorMaterial->GetInstanceID(), ~(1u << layer));
        }
    }
    // One forward list drawn, logged as "P<key>" for a projector's receiver, "Q<queue>" for an object.
    std::vector<std::string> DrawList(bool opaque, uint8_t passFlag = 0)
    {
        std::vector<std::string> tokens;
        CullResults results;
        Visible(results);
        SharedRendererScene* scene = SharedRendererScene::Build(results);
        RenderNodeQueue& queue = scene->renderNodeQueue;
        // 300 opaque objects, 10 transparent ones and 7 receivers. Projector nodes are counted
        // apart, so builtCount stops before them.
        EXPECT_EQ(317u, queue.builtCount);
        EXPECT_EQ(std::size(kInterleaveKeys), queue.projectorCount);
        for (uint32_t n = 0; n < queue.builtCount; ++n)
        {
            // Replaces the real draw callbacks before anything is rendered, so each draw is logged
            // by node index.
            queue.GetNode(static_cast<int>(n)).drawCallback = &LogDraw;
            queue.GetNode(static_cast<int>(n)).batchDrawCallback = &LogBatch;
        }
        RenderLoopContext* context = TARVO_NEW(RenderLoopContext, kMemTempJobAlloc)();
        // The context keeps a pointer to the scene, so it gets a reference of its own.
        scene->Retain();
        context->sharedScene = scene;
        context->nodeQueue = &queue;
        context->viewMatrix.SetIdentity();
        context->passFlag = passFlag;
        // Fills the context's opaque and transparent object lists from the queue; the loop below
        // is handed one of them.
        BuildRenderObjectRecords(*context);
        // A test calls DrawList several times, so the earlier list's log is dropped just before
        // drawing.
        g_DrawOrder.clear();
        RenderForwardShaderLoop(*context, opaque ? context->opaqueObjects : context->transparentObjects, results,
                                opaque, true, false, 0);
        for (int n : g_DrawOrder)
        {
            // Reads the nodes while the context still holds the scene, so the tokens have to be
            // built before Release.
            const RenderNode& node = queue.GetNode(n);
            tokens.push_back(node.layer >= 20 ? "P" + std::to_string(kInterleaveKeys[node.layer - 20])
                                              : "Q" + std::to_string(m_QueueOf[node.renderer]));
        }
        context->Release();
        return tokens;
    }
    static std::vector<std::string> ExpectedOpaque()
    {
        // A projector draws before the first object whose queue is at or above its key: 1000 and
        // 2000 before the queue 2000 objects, 2300 between 2200 and 2400.
        std::vector<std::string> expected = {"P1000", "P2000"}; // 2000 equals the first objects' queue
        expected.insert(expected.end(), 100, "Q2000");
        expected.insert(expected.end(), 100, "Q2200");
        expected.push_back("P2300");
        expected.insert(expected.end(), 100, "Q2400");
        expected.push_back("P2450"); // no object reaches it: drawn at the end
        return expected;
    }
    static std::vector<std::string> ExpectedTransparent()
    {
        // Key 2501 belongs to this list while 2450 was still in the opaque one. It comes before
        // the queue 3000 objects; 4000 passes them all and is drawn at the end of the list.
        std::vector<std::string> expected = {"P2501"};
        expected.insert(expected.end(), 10, "Q3000");
        expected.push_back("P4000"); // 5000 is beyond both lists
        return expected;
    }
    // Covers a key below the first queue, equal to a queue, between two queues, on either side of
    // the opaque and transparent split, past the last object, and beyond both lists. The order
    // matters: receiver layer 20 + k stands for entry k.
    static constexpr int32_t kInterleaveKeys[] = {1000, 2000, 2300, 2450, 2501, 4000, 5000};
    std::map<const BaseRenderer*, int32_t> m_QueueOf;

    bool m_MadeManager = false;
    Mesh* m_Mesh = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<SceneEntry> m_Entries;
    std::vector<AABB> m_Bounds;
    std::deque<ProjectorRecord> m_Records;
    std::vector<int32_t> m_Keys;
};
} // namespace

TEST_F(ProjectorTest, ProjectorNodesFollowTheRendererNodesInKeyOrder)
{
    Material* material = NewMaterial(MakeShader());
    std::vector<const BaseRenderer*> expected;
    for (int i = 0; i < 3; ++i)
        expected.push_back(AddRenderer(material->GetInstanceID()));
    // Added fourth but expected fifth: a slot with no material cannot be finished in the jobs, so
    // its node follows the job-filled ones.
    const BaseRenderer* mainThread = AddRenderer(0); // its default material is made on the main thread
    expected.push_back(AddRenderer(material->GetInstanceID()));
    expected.push_back(mainThread); // job-filled nodes first, then the main-thread one
    // Registered out of order, so that the sorted nodes below cannot come from the order of
    // insertion.
    for (int32_t key : {3000, 1000, 2000})
        AddProjector(key, material->GetInstanceID());

    for (uint32_t flags : {3u, 2u})
    {
        SCOPED_TRACE(flags);
        CullResults results;
        Visible(results);
        RenderNodeQueue queue(kMemTempJobAlloc);
        EXPECT_TRUE(BuildRenderNodeQueue(results, flags, queue, LightProbeSetup()));
        const uint32_t projectors = (flags & kRenderNodeBuildProjectors) != 0 ? 3u : 0u;
        EXPECT_EQ(5u, queue.builtCount);
        EXPECT_EQ(projectors, queue.projectorCount);
        // GetSize counts projector nodes too, while builtCount stays at 5 with or without them.
        ASSERT_EQ(static_cast<int>(5 + projectors), queue.GetSize());
        for (int n = 0; n < 5; ++n)
        {
            EXPECT_EQ(kRenderNodeKindRenderer, queue.GetNode(n).nodeKind);
            EXPECT_EQ(expected[static_cast<size_t>(n)], queue.GetNode(n).renderer) << "node " << n;
        }
        for (uint32_t p = 0; p < projectors; ++p)
        {
            const RenderNode& node = queue.GetNode(static_cast<int>(5 + p));
            EXPECT_EQ(kRenderNodeKindProjector, node.nodeKind);
            // A projector node carries its key in the layer field: 1000, 2000 and 3000 for p = 0,
            // 1 and 2.
            EXPECT_EQ(1000u * (p + 1), node.layer) << "keys in order";
            EXPECT_EQ(0, node.materialCount) << "no record is made of a projector node";
            const ProjectorNodeData* data = static_cast<const ProjectorNodeData*>(node.customData);
            ASSERT_NE(nullptr, data);
            ASSERT_EQ(5, data->receiverCount) << "every renderer node, never another projector";
            for (int r = 0; r < 5; ++r)
                EXPECT_EQ(r, data->receivers[r]);
        }
    }
    // Each projector node's reference is released with its queue.
    EXPECT_EQ(1, material->GetSharedData()->GetRefCount());
}

TEST_F(ProjectorTest, NoNodeWithoutAMaterialAReceiverOrWhenTheCameraExcludesIt)
{
    Material* material = NewMaterial(MakeShader());
    Shader* replacement = MakeShader("Test/Replacement");
    // The two receivers sit on different layers, so a mask can take away one of them or both.
    AddRenderer(material->GetInstanceID(), 3);
    AddRenderer(material->GetInstanceID(), 4);
    GameObject* cameraObject = MakeGameObject("Camera", false);
    m_Objects.push_back(cameraObject);
    Camera* camera = static_cast<Camera*>(Object::Produce(TypeOf<Camera>(), 0, kMemBaseObject, kCreateObjectDefault));
    camera->ResetDefaults();
    // The camera becomes a component of its GameObject and is destroyed with that tree in
    // TearDown.
    cameraObject->AddComponentInternal(camera);

    struct Case
    {
        const char* name;
        int32_t material;      // -1: the test material
        uint32_t cameraMask;   // the projector's layer is 7
        int32_t replacementID; // -1: a shader that resolves
        uint32_t ignoreLayers; //
        float projectorZ;      // looking along +z from there
        bool withCamera;
        int receivers; // 0: no node
    };
    // The first row meets all conditions, and each later row changes one of them. Where a row
    // expects 2, the change must not matter: a camera mask without layer 6 does not concern a
    // projector on layer 7, and a replacement ID that finds no shader counts as no replacement.
    const Case cases[] = {
        {"every rule met", -1, ~0u, 0, 0, -5.0f, true, 2},
        {"no camera", -1, ~0u, 0, 0, -5.0f, false, 2},
        {"no material", 0, ~0u, 0, 0, -5.0f, true, 0},
        {"material ID of a shader", -2, ~0u, 0, 0, -5.0f, true, 0},
        {"camera does not render the projector's layer", -1, ~(1u << 7), 0, 0, -5.0f, true, 0},
        {"camera leaves out another layer", -1, ~(1u << 6), 0, 0, -5.0f, true, 2},
        {"replacement shader", -1, ~0u, -1, 0, -5.0f, true, 0},
        {"replacement that does not resolve", -1, ~0u, 987654, 0, -5.0f, true, 2},
        {"one receiver layer ignored", -1, ~0u, 0, 1u << 3, -5.0f, true, 1},
        {"every receiver layer ignored", -1, ~0u, 0, (1u << 3) | (1u << 4), -5.0f, true, 0},
        {"receivers behind the projector", -1, ~0u, 0, 0, 5.0f, true, 0},
        {"receivers beyond the far plane", -1, ~0u, 0, 0, -200.0f, true, 0},
    };
    CullResults results;
    Visible(results);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderNodeQueue queue(kMemTempJobAlloc);
        // Built anew for each case, because AppendProjectorNodes adds to the queue. The flags
        // leave projectors out, so the two renderer nodes are alone at first.
        ASSERT_TRUE(BuildRenderNodeQueue(results, kRenderNodeBuildProbes, queue, LightProbeSetup()));
        ASSERT_EQ(2, queue.GetSize());
        camera->SetCullingMask(c.cameraMask);
        camera->SetReplacementShader(c.replacementID == -1 ? replacement->GetInstanceID() : c.replacementID, "");
        ProjectorRecord record;
        // The receivers are at the origin and the projector looks along +z. From z = 5 they are
        // behind it; from z = -200 they are 200 units ahead, past the record's far plane.
        GameObject* owner = Object(7, Vector3f(0, 0, c.projectorZ));
        record.transform = owner->QueryComponent<Transform>();
        // Case -2 hands over the ID of a live object that is not a material, which must count the
        // same as having no material.
        record.material = c.material == -1   ? material->GetInstanceID()
                          : c.material == -2 ? replacement->GetInstanceID()
                                             : c.material;
        record.ignoreLayers = c.ignoreLayers;
        // A local map in place of the render manager's, so each case sees its own projector and
        // nothing has to be removed afterwards.
        ProjectorMap map;
        map[2000] = &record;
        const uint32_t appended = AppendProjectorNodes(queue, map, c.withCamera ? camera : nullptr);
        ASSERT_EQ(c.receivers > 0 ? 1u : 0u, appended);
        ASSERT_EQ(static_cast<int>(2 + appended), queue.GetSize());
        if (appended != 0)
        {
            // Node 2 exists only if the projector was appended, so its receiver count is read
            // inside this check.
            EXPECT_EQ(c.receivers, static_cast<const ProjectorNodeData*>(queue.GetNode(2).customData)->receiverCount);
        }
    }
    // Holds for the cases that made no node as well: turning a projector down must not leave a
    // reference to its material behind.
    EXPECT_EQ(1, material->GetSharedData()->GetRefCount());
}

TEST(ProjectorMatrices, EachMatrixHasItsRole)
{
    // A projector at (1, 2, 3) looking along +z; points given in its local space.
    Matrix4x4f worldToLocal;
    // The inverse of the projector's translation to (1, 2, 3); there is no rotation, so local z is
    // depth.
    worldToLocal.SetTranslate(Vector3f(-1, -2, -3));
    struct Case
    {
        bool ortho;
        Vector3f local;
        Vector2f uv; // after the divide by w
    };
    const float near = 0.5f, far = 20.0f;
    const float halfHeight = std::tan(30.0f * 3.14159265f / 180.0f); // fov 60 at depth 1, aspect 2
    // At depth 4 the perspective half-height is 0.577 * 4 = 2.31 and the half-width twice that, so
    // x = 4.62 is the right edge, u = 1. Orthographic half-sizes are 6 by 3 at any depth: x = 3
    // gives 0.5 + 3 / 12 = 0.75 and y = -1.5 gives 0.5 - 1.5 / 6 = 0.25.
    const Case cases[] = {
        {false, {0, 0, 4}, {0.5f, 0.5f}},
        {false, {2 * halfHeight * 4, 0, 4}, {1.0f, 0.5f}},
        {false, {0, -halfHeight * 10, 10}, {0.5f, 0.0f}},
        {true, {0, 0, 4}, {0.5f, 0.5f}},
        {true, {-6, 3, 7}, {0.0f, 1.0f}}, // ortho size 3, aspect 2
        {true, {3, -1.5f, 1}, {0.75f, 0.25f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.ortho ? "ortho " : "perspective ") << c.local.x << "," << c.local.y << ","
                                        << c.local.z);
        ProjectorRecord record;
        record.orthographic = c.ortho;
        record.orthographicSize = 3.0f;
        record.aspect = 2.0f;
        record.fieldOfView = 60.0f;
        record.nearClip = near;
        record.farClip = far;
        ProjectorNodeData data;
        // Fills the three matrices in data and returns a fourth, world to clip space, which is
        // used for culling the receivers.
        const Matrix4x4f worldToClip = ComputeProjectorMatrices(record, worldToLocal, data);
        const Vector3f world = c.local + Vector3f(1, 2, 3);
        Vector3f t;
        // The projector matrix needs the divide by w, while distance and clip are read below
        // without one, since they are linear in depth.
        ASSERT_TRUE(data.projector.PerspectiveMultiplyPoint3(world, t));
        EXPECT_NEAR(c.uv.x, t.x, 1e-4f);
        EXPECT_NEAR(c.uv.y, t.y, 1e-4f);
        // Distance runs from 0 at the projector to 1 at the far plane: depth 4 gives 4 / 20 = 0.2.
        // The same value is expected in x further down.
        EXPECT_NEAR(c.local.z / far, data.distance.MultiplyPoint3(world).z, 1e-5f);
        // Clip runs from 0 at the near plane to 1 at the far plane: depth 4 gives 3.5 / 19.5,
        // about 0.18.
        EXPECT_NEAR((c.local.z - near) / (far - near), data.clip.MultiplyPoint3(world).z, 1e-5f);
        EXPECT_NEAR(c.local.z / far, data.distance.MultiplyPoint3(world).x, 1e-5f);
        // Inside the culling frustum.
        Plane planes[6];
        ExtractFrustumPlanes(worldToClip, planes);
        // Some points lie exactly on an edge of the frustum; the small half-size makes their box
        // reach inside, so rounding does not decide the result.
        AABB box(world, Vector3f(0.01f, 0.01f, 0.01f));
        EXPECT_TRUE(IntersectAABBFrustum(box, planes));
        // One unit behind the projector, where a perspective divide by a negative w could mirror a
        // point back into the 0..1 square. The frustum has to reject it.
        AABB behind(Vector3f(1, 2, 3) - Vector3f(0, 0, 1), Vector3f(0.01f, 0.01f, 0.01f));
        EXPECT_FALSE(IntersectAABBFrustum(behind, planes));
    }
}

TEST_F(ProjectorTest, TheDrawCoversEveryPassAndSlotOfEachReceiverAndRestoresTheMatrices)
{
    // Two passes, so that the recorded order can show whether passes or slots form the outer loop.
    Material* projectorMaterial = NewMaterial(TaggedShader("Test/Projector", 2, nullptr, false));
    Material* plain = NewMaterial(MakeShader());
    Material* ignoring = NewMaterial(TaggedShader("Test/Ignoring", 1, nullptr, true));
    // Checks that the tag reached the runtime shader; otherwise a missing skip below could be
    // blamed on the draw.
    ASSERT_TRUE(ignoring->GetShader()->GetRuntime()->ignoreProjector);

    RenderNodeQueue queue(kMemTempJobAlloc);
    struct Receiver
    {
        Vector3f position;
        std::vector<Material*> slots;
        int subMeshStart, subMeshCount;
    };
    // A: the second slot's shader ignores projectors. B: statically batched with two sub-meshes
    // for three slots, so the third slot draws the last sub-mesh.
    const Receiver receivers[] = {{{1, 0, 0}, {plain, ignoring}, 0, 0}, {{0, 1, 0}, {plain, plain, plain}, 4, 2}};
    for (const Receiver& r : receivers)
    {
        RenderNode& node = queue.GetNode(queue.Grow(1));
        node.worldMatrix.SetTranslate(r.position);
        node.worldAABB = AABB(r.position, Vector3f(0.5f, 0.5f, 0.5f));
        node.transformType = 0;
        node.materialCount = static_cast<int32_t>(r.slots.size());
        node.materials = static_cast<RenderNodeMaterial*>(queue.Allocate(sizeof(RenderNodeMaterial) * r.slots.size()));
        // Each slot takes its own reference, even where slots share a material, and the cleanup
        // callback gives them back with the queue.
        for (size_t s = 0; s < r.slots.size(); ++s)
            node.materials[s] = RenderNodeMaterial{r.slots[s]->AcquireSharedDataForRender(), -1};
        node.subMeshStart = r.subMeshStart;
        node.subMeshCount = r.subMeshCount;
        node.drawCallback = &RecordReceiverDraw;
        node.cleanupCallback = &ReleaseHandMadeNode;
    }
    ProjectorRecord record;
    record.transform = Object(0, Vector3f(0, 0, -5))->QueryComponent<Transform>();
    record.material = projectorMaterial->GetInstanceID();
    ProjectorMap map;
    map[2500] = &record;
    ASSERT_EQ(1u, AppendProjectorNodes(queue, map, nullptr));
    const ProjectorNodeData& data = *static_cast<const ProjectorNodeData*>(queue.GetNode(2).customData);

    // Neither matrix is the identity or matches a receiver, so a draw that forgot to restore one
    // would be noticed at the end.
    Matrix4x4f view, world;
    view.SetTranslate(Vector3f(0, 0, -10));
    world.SetScale(Vector3f(2, 2, 2));
    GetGfxDevice().SetViewMatrix(view);
    GetGfxDevice().SetWorldMatrix(world);
    PassContext passState;
    passState.CopyFrom(*GetGlobalPassContextPtr());
    DrawProjectorNode(queue, 2, passState);

    // Per receiver, pass-major: A once per pass (its second slot skipped); B's slots 0, 1, 2 on
    // sub-meshes 4, 5, 5.
    const std::vector<std::pair<int, int>> expected = {{0, 0}, {0, 0}, {1, 4}, {1, 5}, {1, 5}, {1, 4}, {1, 5}, {1, 5}};
    ASSERT_EQ(expected.size(), g_ReceiverDraws.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const ReceiverDraw& d = g_ReceiverDraws[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].first, d.node);
        EXPECT_EQ(expected[i].second, d.subMesh);
        // The device's world matrix has to follow each receiver, although the projector's matrices
        // already include it.
        const Matrix4x4f& receiverWorld = queue.GetNode(d.node).worldMatrix;
        EXPECT_TRUE(NearlyEqual(receiverWorld, d.world));
        Matrix4x4f m;
        // The receiver's world matrix is applied first, so the shader can multiply object-space
        // vertices directly. A has x = 1 and B has y = 1, so a product left over from the other
        // receiver would not match.
        MultiplyMatrices4x4(data.projector, receiverWorld, m);
        EXPECT_TRUE(NearlyEqual(m, d.projector));
        MultiplyMatrices4x4(data.distance, receiverWorld, m);
        EXPECT_TRUE(NearlyEqual(m, d.distance));
        MultiplyMatrices4x4(data.clip, receiverWorld, m);
        EXPECT_TRUE(NearlyEqual(m, d.clip));
    }
    EXPECT_TRUE(NearlyEqual(view, GetGfxDevice().GetViewMatrix()));
    EXPECT_TRUE(NearlyEqual(world, GetGfxDevice().GetWorldMatrix()));

    // A receiver's own pass never runs: a pass of a node that is not a projector draws nothing.
    g_ReceiverDraws.clear();
    // Node 0 is a receiver, so the call must return without drawing.
    DrawProjectorNode(queue, 0, passState);
    EXPECT_TRUE(g_ReceiverDraws.empty());
}

TEST_F(ProjectorTest, TheForwardLoopDrawsEachProjectorWhenItsListReachesTheKey)
{
    MakeInterleaveScene();
    const std::vector<std::string> opaque = ExpectedOpaque();
    // The expected list without its projector tokens, for the run in which projectors are switched
    // off.
    std::vector<std::string> objectsOnly = opaque;
    objectsOnly.erase(
        std::remove_if(objectsOnly.begin(), objectsOnly.end(), [](const std::string& t) { return t[0] == 'P'; }),
        objectsOnly.end());
    struct Case
    {
        unsigned workers; // 300 opaque entries: two slices on 2 workers, three on 4
        bool graphicsJobs;
    };
    // The run without workers or graphics jobs is the reference; the sliced runs must give the
    // same order even where a projector's start falls at a slice boundary.
    for (const Case& c : {Case{0, false}, Case{2, true}, Case{4, true}})
    {
        SCOPED_TRACE(testing::Message() << c.workers << " workers");
        // Declared before the graphics jobs scope, so the flag is restored first and the workers
        // go away after it.
        ScopedJobWorkers workers(c.workers);
        ProjectorGraphicsJobsScope jobs(c.graphicsJobs);
        EXPECT_EQ(opaque, DrawList(true));
        EXPECT_EQ(ExpectedTransparent(), DrawList(false));
        // A non-zero pass flag leaves the objects in their order and drops the projectors,
        // including those that would be drawn at the end of the list.
        EXPECT_EQ(objectsOnly, DrawList(true, 1)) << "the context's pass flag draws no projector";
    }
}

TEST_F(ProjectorTest, ProjectorStartsStressOnFourWorkers)
{
    MakeInterleaveScene();
    ScopedJobWorkers workers(4);
    ProjectorGraphicsJobsScope jobs(true);
    const std::vector<std::string> opaque = ExpectedOpaque();
    // Each round builds a fresh scene, queue and context, so the slices are scheduled anew and an
    // order that depends on timing gets forty chances to show. ASSERT stops at the first wrong
    // round, keeping its number in the output.
    for (int round = 0; round < 40; ++round)
        ASSERT_EQ(opaque, DrawList(true)) << "round " << round;
}
