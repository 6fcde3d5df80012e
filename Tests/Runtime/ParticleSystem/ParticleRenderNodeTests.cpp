// Type 7's render nodes: particle ranges of at most 16384 quads over one shared index list,
// mesh chunks one range each, trails in their own pass, the node block copied from the renderer
// by the fills of the node queue build (jobs first, the main thread for what they refuse).
#include "Runtime/Cameras/RenderLoops/RenderLoopContext.h"
#include "Runtime/Cameras/RenderLoops/RenderNodeQueueBuild.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/DynamicVBONull.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/MeshData/VertexChannelLayout.h"
#include "Runtime/ParticleSystem/ParticleRenderNodes.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/ScopedJobWorkers.h"
#include "Tests/Runtime/Shaders/ShaderRuntimeTestSupport.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

// A quad takes 4 vertices and 6 indices, so 16384 quads span 65536 vertices, all that a 16-bit
// index can reach. The 40000 particles split into 16384 + 16384 + 7232. The ranges share the index
// list at byte 240 and move only the base vertex: 3600 / 36 = 100, then 65636 and 131172.
TEST(ParticleRenderNodes, FortyThousandBillboardsDrawInRangesOfSixteenThousandQuads)
{
    ParticleNodeData data;
    data.particleCount = 40000;
    data.drawStride = 36;
    data.vertexByteOffset = 36 * 100;
    data.indexOffset = 240;
    data.renderMode = kParticleRenderBillboard;
    DrawBuffersRange ranges[8];
    ASSERT_EQ(BuildParticleRanges(data, ranges, 8), 3);
    const uint32_t quads[3] = {16384, 16384, 7232};
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(ranges[k].vertexCount, 4 * quads[k]) << k;
        EXPECT_EQ(ranges[k].indexCount, 6 * quads[k]) << k;
        EXPECT_EQ(ranges[k].firstIndexByte, 240u) << "one shared index list";
        // In bytes: the offset steps by 65536 x stride.
        EXPECT_EQ(uint64_t(ranges[k].baseVertex) * data.drawStride, 36u * 100u + uint64_t(k) * 65536u * 36u) << k;
    }
}

// Mode none yields no particle range although the block counts ten particles; the trail range
// comes from the trail fields alone. The mesh builder reads a chunk table of running totals, so a
// chunk's size is its entry minus the one before it.
TEST(ParticleRenderNodes, ModeNoneDrawsOnlyItsTrailsAndMeshChunksDrawOneRangeEach)
{
    ParticleNodeData trailsOnly;
    trailsOnly.particleCount = 10;
    trailsOnly.drawStride = 36;
    trailsOnly.renderMode = kParticleRenderNone;
    trailsOnly.trailVertexCount = 42;
    // Trail vertices take 24 bytes, not the block's drawStride of 36: byte 144 / 24 gives first
    // vertex 6, where 144 / 36 would give 4.
    trailsOnly.trailVertexByteOffset = 24 * 6;
    DrawBuffersRange ranges[8];
    EXPECT_EQ(BuildParticleRanges(trailsOnly, ranges, 8), 0) << "no particle range";
    const DrawBuffersRange trail = BuildTrailRange(trailsOnly);
    EXPECT_EQ(trail.vertexCount, 42u);
    EXPECT_EQ(trail.firstVertex, 6u);
    EXPECT_EQ(trail.topology, kPrimitiveTriangleStrip);

    ParticleNodeData mesh;
    mesh.particleCount = 3000;
    mesh.drawStride = 28;
    mesh.vertexByteOffset = 28 * 10;
    mesh.indexOffset = 100;
    mesh.renderMode = kParticleRenderMesh;
    mesh.meshChunks.chunkCount = 2;
    // Each particle has 24 vertices and 36 indices here. 65520 / 24 = 2730 particles fill the
    // first chunk; one more would need 65544 vertices, past the reach of 16-bit indices. The other
    // 270 go to the second chunk.
    mesh.meshChunks.chunkVertices[0] = 65520;
    mesh.meshChunks.chunkVertices[1] = 72000;
    mesh.meshChunks.chunkIndices[0] = 2730 * 36;
    mesh.meshChunks.chunkIndices[1] = 3000 * 36;
    ASSERT_EQ(BuildMeshParticleRanges(mesh, ranges, 8), 2);
    EXPECT_EQ(ranges[0].baseVertex, 10u);
    EXPECT_EQ(ranges[0].vertexCount, 65520u);
    EXPECT_EQ(ranges[1].baseVertex, 10u + 65520u);
    EXPECT_EQ(ranges[1].vertexCount, 72000u - 65520u);
    // The index offset is in bytes, 2 for each index: 100 + 2 x 2730 x 36 = 196660. The counts are
    // differences of the totals: 72000 - 65520 = 6480 vertices, which is 270 x 24.
    EXPECT_EQ(ranges[1].firstIndexByte, 100u + 2u * 2730u * 36u);
    EXPECT_EQ(ranges[1].indexCount, 270u * 36u);

    EXPECT_EQ(MeshParticleTransformType(mesh), 0);
    mesh.negativeScale = 1;
    EXPECT_EQ(MeshParticleTransformType(mesh), 4) << "a mirrored system flips the winding";
    ParticleNodeData empty;
    EXPECT_EQ(BuildParticleRanges(empty, ranges, 8), 0);
    EXPECT_EQ(BuildMeshParticleRanges(empty, ranges, 8), 0);
}

namespace particle_batch_draws
{
struct ChunkDraw
{
    int32_t chunkId;
    std::vector<DrawBuffersRange> ranges;
};

// Keeps every chunk draw's ranges; draws nothing.
class RangeVBO : public DynamicVBONull
{
  public:
    void DrawChunk(const DynamicVBOChunk& chunk, uint32_t, const VertexChannelLayout&, VertexDeclaration*,
                   const DrawBuffersRange* ranges, int rangeCount) override
    {
        // The ranges are copied because the caller's array need not outlive the call, while the
        // tests read them after the batch has returned.
        draws.push_back({chunk.id, std::vector<DrawBuffersRange>(ranges, ranges + rangeCount)});
    }
    std::vector<ChunkDraw> draws;
};

// Logs what a batch asks of the device, in call order: draws through its RangeVBO, matrices,
// transform types and property sheets. The lists only grow, so a test that wants a fresh count
// clears them first.
class BatchDevice : public GfxDeviceRecording
{
  public:
    DynamicVBO* CreateDynamicVBO() override
    {
        if (DynamicVBO* own = GfxDeviceRecording::CreateDynamicVBO())
            TARVO_DELETE(own, kMemGfxDevice);
        return TARVO_NEW(RangeVBO, kMemGfxDevice)();
    }
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType) override
    {
        // Forwarded first, then logged. Of the matrix only the x translation is kept, which is
        // enough to tell an identity (0) from the mesh test's nodes (5 and 6).
        GfxDeviceRecording::SetWorldMatrixAndType(matrix, transformType);
        worldTypes.push_back(transformType);
        worldX.push_back(matrix.Get(0, 3));
    }
    void ApplySharedShaderProperties(ShaderPropertySheet* properties) override { sheets.push_back(properties); }
    std::vector<ChunkDraw>& Draws() { return static_cast<RangeVBO*>(GetDynamicVBO())->draws; }
    std::vector<int> worldTypes;
    std::vector<float> worldX;
    std::vector<const ShaderPropertySheet*> sheets;
};

// Add fills entry `count` in two parallel arrays and links the node to its block. There is room
// for six nodes per test, and the arrays do not move, so references from earlier Add calls stay
// valid.
class ParticleBatchDraw : public ::testing::Test
{
  protected:
    ParticleNodeData& Add(uint32_t particles, uint32_t mode, int32_t chunkId)
    {
        ParticleNodeData& d = data[count];
        d.particleCount = particles;
        d.renderMode = mode;
        d.drawStride = 36;
        d.chunk.id = chunkId;
        d.chunk.stride = 36;
        d.vertexFormat = format;
        d.indexOffset = 12;
        d.particleToWorld.SetIdentity();
        nodes[count].customData = &d;
        ++count;
        return d;
    }

    BatchDevice device;
    // The member order matters: the device exists before it becomes the current one, the format
    // below is fetched with it in place, and destruction, which runs backwards, resets the global
    // before the device goes away.
    ScopedGlobal<GfxDevice*> current{&SetGfxDevice, &device, nullptr};
    MeshVertexFormat* format = GetMeshVertexFormatManager().GetVertexFormat(GetPositionColorUVLayout());
    ParticleNodeData data[6];
    RenderNode nodes[6];
    ShaderPropertySheet sheet;
    int count = 0;
};

// Seven items of five nodes end as three draws: one for the trails, one for chunk 1, one for chunk
// 2. Nodes 1, 2 and 3 share chunk 1 and bring 3 + 1 + 0 ranges to its single call.
TEST_F(ParticleBatchDraw, TrailsDrawFirstThenEveryQuadOfTheChunkInOneCall)
{
    ParticleNodeData& none = Add(10, kParticleRenderNone, 1); // mode 5: trails only
    none.trailChunk.id = 7;
    none.trailVertexCount = 42;
    none.trailVertexByteOffset = 24 * 6;
    ParticleNodeData& many = Add(40000, kParticleRenderBillboard, 1);
    many.vertexByteOffset = 36 * 100;
    ParticleNodeData& few = Add(10, kParticleRenderStretched, 1);
    few.vertexByteOffset = 36 * (100 + 4 * 40000);
    Add(0, kParticleRenderBillboard, 1); // no particles: no range
    Add(5, kParticleRenderBillboard, 2); // another chunk: its own call
    nodes[1].sharedProperties = &sheet;
    // Leaves type 4 on the device and then empties the log, so the zeros expected below can come
    // only from the batch setting its own matrix.
    device.SetWorldMatrixAndType(data[0].particleToWorld, 4);
    device.worldTypes.clear();

    // Each pair is a node index and a slot, 0 for particles and 1 for trails. Items {0, 0}, {3, 0}
    // and {1, 1} have nothing to draw and must add neither a call nor an empty range.
    const BatchItem items[] = {{0, 1}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {1, 1}};
    ParticleNodeRenderBatch(nodes, items, 7, 0x0D);

    ASSERT_EQ(3u, device.Draws().size());
    const ChunkDraw& trails = device.Draws()[0];
    EXPECT_EQ(7, trails.chunkId);
    ASSERT_EQ(1u, trails.ranges.size()) << "node 1 has no trail vertices";
    EXPECT_EQ(42u, trails.ranges[0].vertexCount);
    EXPECT_EQ(6u, trails.ranges[0].firstVertex);

    const ChunkDraw& quads = device.Draws()[1];
    EXPECT_EQ(1, quads.chunkId);
    ASSERT_EQ(4u, quads.ranges.size()) << "the mode-5 node adds no particle range";
    const uint32_t quadCounts[4] = {16384, 16384, 7232, 10};
    for (size_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ(4 * quadCounts[k], quads.ranges[k].vertexCount) << k;
        EXPECT_EQ(6 * quadCounts[k], quads.ranges[k].indexCount) << k;
        EXPECT_EQ(12u, quads.ranges[k].firstIndexByte) << "one shared index list";
    }
    EXPECT_EQ(100u + 2 * 65536u, quads.ranges[2].baseVertex);
    EXPECT_EQ(100u + 4 * 40000u, quads.ranges[3].baseVertex);
    EXPECT_EQ(2, device.Draws()[2].chunkId);
    EXPECT_EQ(1u, device.Draws()[2].ranges.size());
    // Two matrix settings serve three draws: one ahead of the trails and one for the quads of both
    // chunks. The sheet hangs on node 1 alone and is applied once.
    EXPECT_EQ((std::vector<int>{0, 0}), device.worldTypes) << "identity for the trails and the quads";
    EXPECT_EQ((std::vector<const ShaderPropertySheet*>{&sheet}), device.sheets);

    // One node by itself: slot 1 its trails only, slot 0 its particles only.
    device.Draws().clear();
    ParticleNodeRender(nodes, 0, 0x0D, 1);
    ASSERT_EQ(1u, device.Draws().size());
    EXPECT_EQ(7, device.Draws()[0].chunkId);
    // The log is not cleared between these calls, so a size that stays at 1 means the call drew
    // nothing.
    ParticleNodeRender(nodes, 0, 0x0D, 0);
    EXPECT_EQ(1u, device.Draws().size()) << "a mode-5 node draws no particles";
    ParticleNodeRender(nodes, 2, 0x0D, 1);
    EXPECT_EQ(1u, device.Draws().size()) << "a node without trail vertices draws no trails";
}

// Mesh nodes are not merged as quads are: each is drawn under its own matrix, one call for each
// chunk. Two nodes of two chunks give four draws, and node 1's trails come before them although
// their item is last.
TEST_F(ParticleBatchDraw, MeshNodesDrawWithTheirMatrixOneCallPerChunk)
{
    for (int n = 0; n < 2; ++n)
    {
        ParticleNodeData& mesh = Add(3000, kParticleRenderMesh, 3);
        mesh.drawStride = mesh.chunk.stride = 28;
        mesh.particleToWorld.Get(0, 3) = 5.0f + static_cast<float>(n);
        mesh.meshChunks.chunkCount = 2;
        mesh.meshChunks.chunkVertices[0] = 65520;
        mesh.meshChunks.chunkVertices[1] = 72000;
        mesh.meshChunks.chunkIndices[0] = 2730 * 36;
        mesh.meshChunks.chunkIndices[1] = 3000 * 36;
    }
    data[1].negativeScale = 1; // mirrored
    data[1].trailChunk.id = 9;
    data[1].trailVertexCount = 12;
    const BatchItem items[] = {{0, 0}, {1, 0}, {1, 1}};
    MeshParticleNodeRenderBatch(nodes, items, 3, 0x0D);

    ASSERT_EQ(5u, device.Draws().size()) << "the trails, then two chunks of each node";
    EXPECT_EQ(9, device.Draws()[0].chunkId);
    for (size_t k = 1; k < 5; ++k)
    {
        EXPECT_EQ(3, device.Draws()[k].chunkId);
        ASSERT_EQ(1u, device.Draws()[k].ranges.size());
    }
    EXPECT_EQ(65520u, device.Draws()[3].ranges[0].vertexCount);
    EXPECT_EQ(12u + 2u * 2730u * 36u, device.Draws()[4].ranges[0].firstIndexByte);
    // Three settings for five draws: one for the trails and one for each node, not each chunk.
    // Only node 1 has negativeScale set, hence the single 4.
    EXPECT_EQ((std::vector<int>{0, 0, 4}), device.worldTypes) << "the mirrored node flips the winding";
    EXPECT_EQ((std::vector<float>{0.0f, 5.0f, 6.0f}), device.worldX);
}
} // namespace particle_batch_draws

namespace particle_node_fills
{
class ParticleNodeFill : public ShaderRuntimeTest
{
  protected:
    // Acquiring builds the shared data and takes a reference, and the Release gives that reference
    // back. Each material thus starts with a count of 1, and the same count after a test means
    // that no node kept a reference.
    void SetUp() override
    {
        TestShaderBuilder builder("Test/ParticleNodes");
        SerializedPass pass = MakeTestPass("P", nullptr);
        builder.AddProgramPair(pass, kGood);
        builder.AddSubShader({pass});
        m_Shader = Load(builder);
        m_Material = Material::CreateMaterial(m_Shader, 0);
        m_Trails = Material::CreateMaterial(m_Shader, 0);
        // Built before the jobs look: they never build shared data.
        for (Material* material : {m_Material, m_Trails})
            material->AcquireSharedDataForRender()->Release(kMemMaterial);
    }
    // Renderers go before the materials they name. The default material goes too, since a fill may
    // have put it into a trail slot, and ForgetBuiltinMaterials follows once that object is gone.
    void TearDown() override
    {
        for (GameObject* go : m_Objects)
            DestroyGameObjectTree(go);
        DestroySingleObject(m_Material);
        DestroySingleObject(m_Trails);
        DestroySingleObject(GetDefaultMaterial());
        ForgetBuiltinMaterials();
    }

    // A renderer with this frame's draw state; `trailMaterial` names its second slot.
    ParticleSystemRenderer* MakeRenderer(uint32_t particles, int mode, bool customStreams, int32_t trailMaterial)
    {
        GameObject* go = MakeGameObject("P", false);
        m_Objects.push_back(go);
        auto* renderer = AddComponent<ParticleSystemRenderer>(go);
        renderer->SetMaterialCount(2);
        renderer->SetMaterial(0, m_Material->GetInstanceID());
        renderer->SetMaterial(1, trailMaterial);
        renderer->SetRenderMode(mode);
        renderer->SetUseCustomVertexStreams(customStreams);
        // Must come after the mode and the stream flag: the layout and its hash depend on them,
        // and the node's customDrawKey is checked against that hash.
        renderer->UpdateVertexLayout();
        // The values derive from the particle count, so a node holding another renderer's state is
        // caught. A count of 3 gives vertex byte 108, index offset 6, 4 trail vertices,
        // negativeScale 1 and x = 3.
        ParticleRendererDrawState& d = renderer->GetDrawState();
        d.particleCount = particles;
        d.vertexByteOffset = 36 * particles;
        d.indexOffset = 2 * particles;
        d.trailVertexCount = particles + 1;
        d.negativeScale = particles % 2;
        d.particleToWorld.Get(0, 3) = static_cast<float>(particles);
        m_Entries.push_back(SceneEntry{renderer, 0, -1, 0, 0});
        m_Bounds.push_back(AABB::Zero());
        return renderer;
    }
    // Takes the place of culling by listing each entry as visible, in creation order, which makes
    // the queue's order predictable. The parameters point straight into m_Entries and m_Bounds, so
    // no renderer may be added while `results` is in use: a growing vector moves its storage.
    void Visible(CullResults& results)
    {
        results.parameters.rendererLists[kCullListScene] = {m_Bounds.data(), m_Entries.data(), m_Entries.size()};
        results.AllocateVisibleLists();
        VisibleIndexList& list = results.visible[kCullListScene];
        for (size_t i = 0; i < m_Entries.size(); ++i)
            list.indices[i] = static_cast<int32_t>(i);
        list.count = static_cast<int32_t>(m_Entries.size());
    }
    // The node holds a copy of its renderer's draw state and type 7's fields.
    static void ExpectParticleNode(const RenderNode& node, const ParticleSystemRenderer& renderer)
    {
        const auto* data = static_cast<const ParticleNodeData*>(node.customData);
        // A failed ASSERT leaves only this function, which is why the callers wrap it in the
        // NO_FATAL_FAILURE macros.
        ASSERT_NE(nullptr, data);
        const ParticleRendererDrawState& d = renderer.GetDrawState();
        EXPECT_EQ(d.particleCount, data->particleCount);
        EXPECT_EQ(d.vertexByteOffset, data->vertexByteOffset);
        EXPECT_EQ(d.indexOffset, data->indexOffset);
        EXPECT_EQ(d.trailVertexCount, data->trailVertexCount);
        EXPECT_EQ(d.negativeScale, data->negativeScale);
        EXPECT_EQ(d.particleToWorld.Get(0, 3), data->particleToWorld.Get(0, 3));
        EXPECT_EQ(renderer.GetSettings().renderMode, data->renderMode);
        const bool mesh = data->renderMode == kParticleRenderMesh;
        // The mode picks the callback pair: mesh mode gets the two mesh functions, the other
        // modes, none included, the two quad functions.
        EXPECT_EQ(mesh ? &MeshParticleNodeRender : &ParticleNodeRender, node.drawCallback);
        EXPECT_EQ(mesh ? &MeshParticleNodeRenderBatch : &ParticleNodeRenderBatch, node.batchDrawCallback);
        EXPECT_EQ(kParticleCustomDrawKind, node.customDrawKind);
        EXPECT_EQ(renderer.GetLayout().vertexStreamsHash, node.customDrawKey);
        EXPECT_EQ(renderer.GetSortingFudge(), node.sortFudge);
        EXPECT_EQ(renderer.GetInstanceID(), node.rendererId);
        EXPECT_EQ(2, node.materialCount);
    }

    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    Material* m_Trails = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<SceneEntry> m_Entries;
    std::vector<AABB> m_Bounds;
};

// The jobs' fill takes only materials already built; an empty trail slot (the default material)
// or one naming something else is left to the main thread, which puts the default material there.
TEST_F(ParticleNodeFill, JobFilledNodesComeFirstThenWhatTheJobsRefusedForAnyWorkerCount)
{
    std::vector<const ParticleSystemRenderer*> jobFilled, mainThread;
    std::map<const BaseRenderer*, bool> defaultTrails;
    // Enough renderers for several fill jobs at once.
    for (uint32_t i = 0; i < 600; ++i)
    {
        // Renderers 3, 10, ... have an empty trail slot; 5, 16, ... name the shader instead of a
        // material. Where both rules hold, as for 38, empty wins. That leaves 86 + 47 = 133 of the
        // 600 to the main thread and 467 to the jobs.
        const bool empty = i % 7 == 3, notAMaterial = i % 11 == 5 && !empty;
        const int32_t trails = empty ? 0 : notAMaterial ? m_Shader->GetInstanceID() : m_Trails->GetInstanceID();
        const int mode = i % 3 == 0 ? kParticleRenderMesh : i % 3 == 1 ? kParticleRenderBillboard : kParticleRenderNone;
        const ParticleSystemRenderer* r = MakeRenderer(i + 1, mode, i % 2 == 0, trails);
        (empty || notAMaterial ? mainThread : jobFilled).push_back(r);
        defaultTrails[r] = empty || notAMaterial;
    }
    // Renderers 0 and 1 differ in the custom flag. With equal hashes, the customDrawKey check
    // could not tell one renderer's key from the other's.
    ASSERT_NE(static_cast<const ParticleSystemRenderer*>(jobFilled[0])->GetLayout().vertexStreamsHash,
              static_cast<const ParticleSystemRenderer*>(jobFilled[1])->GetLayout().vertexStreamsHash)
        << "custom and default stream lists differ";
    // One expected order for the three worker counts: both groups keep their visible order,
    // however the jobs interleave.
    std::vector<const ParticleSystemRenderer*> expected = jobFilled;
    expected.insert(expected.end(), mainThread.begin(), mainThread.end());
    for (unsigned workers : {0u, 4u, 7u})
    {
        ScopedJobWorkers jobs(workers);
        CullResults results;
        Visible(results);
        // Made anew for each worker count and destroyed at the end of the round, so the reference
        // counts after the loop are read with no queue left.
        RenderNodeQueue queue(kMemTempJobAlloc);
        ASSERT_TRUE(BuildRenderNodeQueue(results, kRenderNodeBuildProbes, queue, LightProbeSetup()));
        ASSERT_EQ(expected.size(), static_cast<size_t>(queue.GetSize())) << workers << " workers";
        for (int n = 0; n < queue.GetSize(); ++n)
        {
            const RenderNode& node = queue.GetNode(n);
            const ParticleSystemRenderer* renderer = expected[static_cast<size_t>(n)];
            ASSERT_EQ(static_cast<const BaseRenderer*>(renderer), node.renderer) << "node " << n;
            ASSERT_NO_FATAL_FAILURE(ExpectParticleNode(node, *renderer)) << "node " << n << ", " << workers;
            EXPECT_EQ(m_Material->GetSharedData(), node.materials[0].data);
            if (defaultTrails[renderer])
                EXPECT_EQ(-1, node.materials[1].customRenderQueue) << "node " << n;
            else
                EXPECT_EQ(m_Trails->GetSharedData(), node.materials[1].data) << "node " << n;
        }
    }
    // The queue's clean-up released every reference the nodes took, job-filled or not.
    EXPECT_EQ(1, m_Material->GetSharedData()->GetRefCount());
    EXPECT_EQ(1, m_Trails->GetSharedData()->GetRefCount());
}

// A type without fills of its own is filled through the renderer's AddAsRenderNode: the particle
// renderer's override still attaches its block.
TEST_F(ParticleNodeFill, TheRenderersOwnNodeIsTheParticleNode)
{
    const ParticleSystemRenderer* renderer = MakeRenderer(40000, kParticleRenderStretched, false, 0);
    // Null callbacks take away the type's own fills. The registration outlasts this scope, so
    // RegisterParticleRenderNodes below has to put them back.
    RegisterRenderNodeCallbacks(ParticleSystemRenderer::kRendererType, nullptr, nullptr, nullptr, nullptr);
    {
        CullResults results;
        Visible(results);
        RenderNodeQueue queue(kMemTempJobAlloc);
        ASSERT_TRUE(BuildRenderNodeQueue(results, 0, queue, LightProbeSetup()));
        ASSERT_EQ(1, queue.GetSize());
        // The EXPECT form lets the test run on after a failed node check and reach the
        // registration that restores the fills.
        EXPECT_NO_FATAL_FAILURE(ExpectParticleNode(queue.GetNode(0), *renderer));
    }
    RegisterParticleRenderNodes();
    EXPECT_EQ(1, m_Material->GetSharedData()->GetRefCount());
}
} // namespace particle_node_fills
