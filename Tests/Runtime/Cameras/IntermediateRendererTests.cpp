// Intermediate renderers and canvas batches: stored layers, the one material, shadow settings and
// the canvas link; lists cleared from an index; a batch without sub-batches culled and destroyed
// but never a node; the references a batch node holds on the canvas geometry and property blocks,
// also when its queue is released on another thread (a stress test for the tsan preset).
#include "Runtime/Cameras/IntermediateRendering.h"
#include "Runtime/Cameras/RenderLoops/RenderLoopContext.h"
#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Shaders/ShaderRuntimeTestSupport.h"

#include <atomic>
#include <climits>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Logs its destruction by number.
class CountedIntermediateRenderer : public IntermediateRenderer
{
  public:
    // The log is kept by reference and written from the destructor, so a test has to declare the
    // vector before the renderer or list whose destruction fills it.
    CountedIntermediateRenderer(int number, std::vector<int>& log)
        : IntermediateRenderer(2), m_Number(number), m_Log(log)
    {
    }
    ~CountedIntermediateRenderer() override { m_Log.push_back(m_Number); }

  private:
    int m_Number;
    std::vector<int>& m_Log;
};

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// A batch made from these arguments takes its own reference on both holders, on top of the
// caller's. The box is flat, with extents 1, 1, 0, and the matrix moves it to z 10. Order 3 and
// layer 5 are not zero, so a value lost on the way shows.
CanvasBatchIntermediateRenderer::CreateArgs BatchArgs(CanvasBatchList* canvas, CanvasGeometryHolder* vertices,
                                                      CanvasGeometryHolder* indices, int32_t material)
{
    CanvasBatchIntermediateRenderer::CreateArgs args;
    args.canvas = canvas;
    args.vertices = vertices;
    args.indices = indices;
    args.vertexStride = 12;
    args.matrix = Translation(0.0f, 0.0f, 10.0f);
    args.canvasOrder = 3;
    args.localBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 0.0f));
    args.materialInstanceID = material;
    args.layer = 5;
    return args;
}

// Looking along +z from the origin, far plane 100: the batches at z 10 are inside.
void LookAlongZ(CullingParameters& p)
{
    Matrix4x4f projection, view, clip;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    view.SetIdentity();
    // The projection looks down -z, so the view flips z: a batch at world z 10 lands at view z
    // -10, between the near plane at 0.3 and the far plane at 100. Without the flip it would lie
    // behind the camera and be culled.
    view.Get(2, 2) = -1.0f;
    MultiplyMatrices4x4(projection, view, clip);
    ExtractFrustumPlanes(clip, p.cullingPlanes);
    p.cullingPlaneCount = 6;
    for (float& d : p.layerCullDistances)
        d = 1000.0f;
}
} // namespace

TEST(IntermediateRenderer, ALayerOutsideZeroTo31IsStoredAsZero)
{
    const struct
    {
        int given, stored;
    } cases[] = {{0, 0}, {7, 7}, {31, 31}, {32, 0}, {-1, 0}, {INT_MIN, 0}, {INT_MAX, 0}};
    for (const auto& c : cases)
    {
        std::vector<int> log;
        CountedIntermediateRenderer renderer(0, log);
        renderer.Initialize(Matrix4x4f::identity, AABB::Zero(), 77, c.given, 1, true);
        EXPECT_EQ(static_cast<uint32_t>(c.stored), renderer.GetLayer()) << c.given;
        // The mask is built from the stored layer, since shifting by a given 32 or -1 would be
        // undefined. The unsigned 1 matters for layer 31, whose mask is the top bit.
        EXPECT_EQ(1u << c.stored, renderer.GetLayerMask()) << c.given;
    }
}

TEST(IntermediateRenderer, EverySlotGivesTheOneMaterial)
{
    std::vector<int> log;
    CountedIntermediateRenderer renderer(0, log);
    renderer.Initialize(Matrix4x4f::identity, AABB::Zero(), 4242, 0, 0, false);
    EXPECT_EQ(1, renderer.GetMaterialCount());
    for (int slot : {0, 1, 5, -1})
        EXPECT_EQ(4242, renderer.GetMaterialID(slot)) << slot;
}

TEST(IntermediateRenderer, InitializeSetsShadowBitsBoundsAndVisibilityAndKeepsTheType)
{
    std::vector<int> log;
    CountedIntermediateRenderer renderer(0, log);
    // Set beforehand so that the later check means something: Initialize has to clear these three
    // bits, as merely adding the shadow bits to the old flags would leave 0xE00 behind.
    renderer.GetTransformInfo().rendererFlags |= 7u << 9; // motion-vector bits from before
    renderer.Initialize(Translation(5.0f, 0.0f, 0.0f), AABB(Vector3f(0, 0, 0), Vector3f(1, 2, 3)), 1, 0, 2, false);
    const uint32_t flags = renderer.GetRendererFlags();
    EXPECT_EQ(2, renderer.GetRendererType());
    EXPECT_EQ(2, renderer.GetShadowCastingMode());
    EXPECT_EQ(0u, flags & kReceiveShadowsFlag);
    EXPECT_EQ(0u, flags & (7u << 9));
    EXPECT_TRUE(renderer.IsRendererVisible());
    EXPECT_EQ(Vector3f(5, 0, 0), renderer.GetTransformInfo().worldAABB.m_Center);
    EXPECT_EQ(Vector3f(1, 2, 3), renderer.GetTransformInfo().worldAABB.m_Extent);
}

TEST(IntermediateRendererList, ClearingFromKDestroysOnlyTheRestInOrderAndKeepsTheFirstK)
{
    std::vector<int> destroyed;
    IntermediateRendererList list;
    for (int i = 0; i < 5; ++i)
    {
        // The list takes ownership, and Clear destroys the renderers. Number, x position, layer
        // and shadow mode derive from i, so an entry or box at the wrong index shows.
        auto* renderer = TARVO_NEW(CountedIntermediateRenderer, kMemRenderer)(i, destroyed);
        renderer->Initialize(Translation(static_cast<float>(i), 0.0f, 0.0f), AABB::Zero(), 1, i, i % 4, true);
        list.Add(renderer);
    }
    ASSERT_EQ(5u, list.Size());
    const SceneEntry* first = list.GetEntries();
    list.Clear(2);
    EXPECT_EQ((std::vector<int>{2, 3, 4}), destroyed);
    ASSERT_EQ(2u, list.Size());
    EXPECT_EQ(first, list.GetEntries()) << "the storage stays";
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(static_cast<uint32_t>(i), list.GetEntries()[i].layer);
        EXPECT_EQ(-1, list.GetEntries()[i].staticIndex);
        EXPECT_EQ(static_cast<uint32_t>(i % 4), list.GetEntries()[i].flagsWord >> kSceneEntryShadowCastingShift);
        EXPECT_EQ(static_cast<float>(i), list.GetBounds()[i].m_Center.x);
    }
    list.Clear(5); // past the end: nothing
    EXPECT_EQ(2u, list.Size());
    list.Clear(0);
    EXPECT_EQ((std::vector<int>{2, 3, 4, 0, 1}), destroyed);
    EXPECT_EQ(0u, list.Size());
}

TEST(CanvasBatch, NeitherCastsNorReceivesShadowsJoinsTheCanvasFirstAndHoldsItsGeometry)
{
    // A new holder starts with one reference, the test's own; the releases at the end give it
    // back.
    CanvasGeometryHolder* vertices = TARVO_NEW(CanvasGeometryHolder, kMemGeometry)(nullptr);
    CanvasGeometryHolder* indices = TARVO_NEW(CanvasGeometryHolder, kMemGeometry)(nullptr);
    CanvasBatchList canvas;
    IntermediateRendererList list;
    // Create adds the batch to the renderer list, links it into the canvas's list and takes a
    // reference on each holder. The renderer list owns the batch; the canvas link does not keep it
    // alive.
    CanvasBatchIntermediateRenderer* a =
        CanvasBatchIntermediateRenderer::Create(BatchArgs(&canvas, vertices, indices, 9), list);
    CanvasBatchIntermediateRenderer* b =
        CanvasBatchIntermediateRenderer::Create(BatchArgs(&canvas, vertices, indices, 9), list);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(&b->GetCanvasLink(), canvas.head.next) << "the newest batch comes first";
    EXPECT_EQ(&a->GetCanvasLink(), b->GetCanvasLink().next);
    EXPECT_EQ(static_cast<CanvasBatchClient*>(a), a->GetCanvasLink().data);
    EXPECT_EQ(3, vertices->GetRefCount());
    EXPECT_EQ(3, indices->GetRefCount());
    EXPECT_EQ(kRendererTypeCanvasBatch, a->GetRendererType());
    EXPECT_EQ(0, a->GetShadowCastingMode());
    EXPECT_EQ(0u, a->GetRendererFlags() & kReceiveShadowsFlag);
    EXPECT_EQ(0u, list.GetEntries()[0].flagsWord & kSceneEntryShadowCastingField);
    EXPECT_EQ(5u, list.GetEntries()[0].layer);
    EXPECT_TRUE(a->IsRendererVisible());

    // The canvas takes its geometry back: the batch stays listed but holds nothing.
    CanvasPropertyBlock* block = TARVO_NEW(CanvasPropertyBlock, kMemShader)();
    a->AddSubBatch(DrawBuffersRange{}, block);
    EXPECT_EQ(2, block->GetRefCount());
    // Dropping the sub-batches gives back the property block, 2 to 1, and the batch's hold on the
    // vertices, 3 to 2. What remains there is the test and batch b, which this call does not
    // touch.
    a->GetClient()->ReleaseCanvasData();
    EXPECT_EQ(1, block->GetRefCount());
    EXPECT_EQ(0, a->GetSubBatchCount());
    EXPECT_EQ(2, vertices->GetRefCount());

    // Batch a has already given its geometry back, so its destruction must not release it again:
    // the vertices go from 2 to 1 through b alone. A second release by a would take away the
    // test's own reference.
    list.Clear(0);
    EXPECT_TRUE(canvas.IsEmpty()) << "destroyed batches leave the canvas list";
    EXPECT_EQ(1, vertices->GetRefCount());
    EXPECT_EQ(1, indices->GetRefCount());
    block->Release(kMemShader);
    vertices->Release(kMemGeometry);
    indices->Release(kMemGeometry);
}

namespace
{
class CanvasBatchNodeTest : public ShaderRuntimeTest
{
  protected:
    void SetUp() override
    {
        TestShaderBuilder builder("Test/CanvasBatch");
        SerializedPass pass = MakeTestPass("P", nullptr);
        builder.AddProgramPair(pass, kGood);
        builder.AddSubShader({pass});
        m_Material = Material::CreateMaterial(Load(builder), 0);
        m_Vertices = TARVO_NEW(CanvasGeometryHolder, kMemGeometry)(nullptr);
        m_Indices = TARVO_NEW(CanvasGeometryHolder, kMemGeometry)(nullptr);
    }
    void TearDown() override
    {
        // Both lists are emptied first, so the batches release their geometry and leave m_Canvas
        // while it, the holders and the material still exist. The global list outlives the
        // fixture, and a batch left there would keep a link into a destroyed canvas.
        m_CameraList.Clear(0);
        ClearGlobalIntermediateRenderers();
        m_Vertices->Release(kMemGeometry);
        m_Indices->Release(kMemGeometry);
        DestroySingleObject(m_Material);
    }
    CanvasBatchIntermediateRenderer* Batch(IntermediateRendererList& list)
    {
        return CanvasBatchIntermediateRenderer::Create(
            BatchArgs(&m_Canvas, m_Vertices, m_Indices, m_Material->GetInstanceID()), list);
    }
    // Culls lists 2 and 3 (the global and the camera's) and builds the nodes.
    void CullAndBuild(CullResults& results, RenderNodeQueue& queue)
    {
        // Planes and lists have to be in the parameters before CullScene reads them, and the jobs
        // have to finish before the queue is built from their results. The empty LightProbeSetup
        // stands for a scene without probes.
        LookAlongZ(results.parameters);
        SetIntermediateCullLists(results.parameters, m_CameraList);
        CullScene(results);
        results.WaitForJobs();
        BuildRenderNodeQueue(results, 0, queue, LightProbeSetup());
    }

    Material* m_Material = nullptr;
    CanvasGeometryHolder* m_Vertices = nullptr;
    CanvasGeometryHolder* m_Indices = nullptr;
    CanvasBatchList m_Canvas;
    IntermediateRendererList m_CameraList;
};
} // namespace

TEST_F(CanvasBatchNodeTest, ABatchWithoutSubBatchesIsCulledButMakesNoNode)
{
    Batch(m_CameraList);
    CullResults results;
    RenderNodeQueue queue(kMemTempJobAlloc);
    CullAndBuild(results, queue);
    EXPECT_EQ(1, results.visible[kCullListCameraIntermediate].count);
    EXPECT_EQ(0, queue.GetSize());
    queue.Reset();
    m_CameraList.Clear(0);
    EXPECT_TRUE(m_Canvas.IsEmpty());
}

TEST_F(CanvasBatchNodeTest, ANodeCopiesTheSubBatchesAndHoldsItsOwnReferencesPastTheRenderer)
{
    CanvasPropertyBlock* block = TARVO_NEW(CanvasPropertyBlock, kMemShader)();
    CanvasBatchIntermediateRenderer* batch = Batch(GetGlobalIntermediateRenderers());
    DrawBuffersRange range{};
    range.indexCount = 6;
    batch->AddSubBatch(range, block);
    batch->AddSubBatch(range, nullptr);
    CullResults results;
    RenderNodeQueue queue(kMemTempJobAlloc);
    CullAndBuild(results, queue);
    EXPECT_EQ(1, results.visible[kCullListIntermediate].count);
    ASSERT_EQ(1, queue.GetSize());
    const RenderNode& node = queue.GetNode(0);
    EXPECT_EQ(batch, node.renderer);
    EXPECT_EQ(3, node.canvasOrder);
    ASSERT_EQ(1, node.materialCount);
    EXPECT_EQ(m_Material->GetInstanceID(), node.materials[0].data->materialInstanceID);
    EXPECT_NE(nullptr, node.drawCallback);
    EXPECT_EQ(0u, node.batchFlags & kNodeBatchDynamicAllowed);
    EXPECT_EQ(3, m_Vertices->GetRefCount()) << "the test, the batch and the node";
    // The block's three references are the test's, the first sub-batch's and the one on the node's
    // copy. The second sub-batch was given a null block and adds nothing.
    EXPECT_EQ(3, block->GetRefCount());

    // The renderer goes first (the end of its camera's render); the node still holds the geometry.
    ClearGlobalIntermediateRenderers();
    // From here node.renderer points at a destroyed batch and must not be followed. The count
    // falls from 3 to 2, the test and the node, which shows that the node does not borrow the
    // batch's reference.
    EXPECT_EQ(2, m_Vertices->GetRefCount());
    EXPECT_EQ(2, block->GetRefCount());
    queue.Reset();
    EXPECT_EQ(1, m_Vertices->GetRefCount());
    EXPECT_EQ(1, m_Indices->GetRefCount());
    EXPECT_EQ(1, block->GetRefCount());
    block->Release(kMemShader);
}

// Node queues are released wherever their last holder lets go: here a worker resets each queue
// while the main thread builds the next from the same batches, geometry and property blocks.
TEST_F(CanvasBatchNodeTest, QueuesReleasedOnAnotherThreadWhileTheNextIsBuiltKeepTheCountsRight)
{
    CanvasPropertyBlock* block = TARVO_NEW(CanvasPropertyBlock, kMemShader)();
    for (int i = 0; i < 16; ++i)
    {
        CanvasBatchIntermediateRenderer* batch = Batch(m_CameraList);
        // Each batch holds the block once, as its other sub-batch has none. With the test's own
        // reference the resting count is 16 + 1 = 17, the number checked after the worker is done.
        batch->AddSubBatch(DrawBuffersRange{}, block);
        batch->AddSubBatch(DrawBuffersRange{}, nullptr);
    }
    constexpr int kRounds = 200;
    std::vector<std::unique_ptr<RenderNodeQueue>> queues;
    std::atomic<int> built{0};
    std::thread releaser(
        [&]
        {
            for (int r = 0; r < kRounds; ++r)
            {
                // `built` is the number of finished queues, so queue r may be touched once it
                // exceeds r. The acquire pairs with the release store below: when the worker sees
                // the new count, it also sees the queue's contents and its place in the vector.
                while (built.load(std::memory_order_acquire) <= r)
                    std::this_thread::yield();
                queues[static_cast<size_t>(r)]->Reset();
            }
        });
    // Room for all 200 pointers is made before the first count is published, so push_back does not
    // move the array while the worker indexes it.
    queues.reserve(kRounds);
    for (int r = 0; r < kRounds; ++r)
    {
        CullResults results;
        queues.push_back(std::make_unique<RenderNodeQueue>(kMemTempJobAlloc));
        CullAndBuild(results, *queues.back());
        // The size is read before the store: once the count is published, the worker may reset
        // this queue at any moment.
        EXPECT_EQ(16, queues.back()->GetSize());
        built.store(r + 1, std::memory_order_release);
    }
    // Joining makes sure that the 200 resets are over before the counts are read. By then 200 * 16
    // = 3200 node references on the block have been taken and given back, so a single lost update
    // would leave a number other than 17.
    releaser.join();
    EXPECT_EQ(17, block->GetRefCount()) << "the test and the 16 batches";
    EXPECT_EQ(17, m_Vertices->GetRefCount());
    m_CameraList.Clear(0);
    EXPECT_EQ(1, block->GetRefCount());
    block->Release(kMemShader);
}
