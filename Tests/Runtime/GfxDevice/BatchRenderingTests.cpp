/*
 * Exercises DrawBatchedNodes on a recording device: which neighbouring nodes merge, what vertices
 * and indices a merged draw carries, and which nodes fall back to their own callback. The fixture
 * turns a mesh into nodes and nodes into a BatchList; merged dynamic chunks then show up in
 * device.VBO().draws, static batches in device.draws and fallbacks in g_SingleDraws. These records
 * grow during a test unless it clears them, so several expected counts are running totals. The job
 * system has to exist before the first draw, because dynamic chunks are filled by jobs.
 */
#include "BatchTestSupport.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/BatchIndices.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/Jobs/Jobs.h"
#include "Tests/Common/ScopedGlobal.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
std::vector<std::pair<int, int>> g_SingleDraws; // (node, sub-mesh) drawn by their own callback

// The callback signature has no slot for the fixture, so the result goes through the global list.
// That is why SetUp and TearDown both empty it.
void RecordSingleDraw(const RenderNode*, int nodeIndex, uint32_t, int subMeshIndex)
{
    g_SingleDraws.emplace_back(nodeIndex, subMeshIndex);
}

class BatchRendering : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        CreateJobSystem();
        g_SingleDraws.clear();
    }
    void TearDown() override
    {
        g_SingleDraws.clear();
        DestroyJobSystem();
    }
    // The nodes share one mesh and stand 1000 units apart in x, so a position in a merged chunk
    // tells which node it came from: x = 1001 is vertex 1 of node 1. They point at mesh, which
    // must outlive them.
    std::vector<RenderNode> Nodes(const MeshBatchData& mesh, int count)
    {
        std::vector<RenderNode> nodes;
        for (int i = 0; i < count; ++i)
        {
            nodes.push_back(MeshNode(mesh, static_cast<float>(i * 1000)));
            nodes.back().drawCallback = RecordSingleDraw;
        }
        return nodes;
    }
    // Lists the nodes in order, each with sub-mesh 0. The list borrows the items array, so both
    // live until the draw has returned.
    void Draw(const std::vector<RenderNode>& nodes, uint32_t mask, bool allowDynamic = true)
    {
        std::vector<BatchItem> items;
        for (size_t i = 0; i < nodes.size(); ++i)
            items.push_back(BatchItem{static_cast<uint32_t>(i), 0});
        BatchList list;
        list.items = items.data();
        list.count = static_cast<int>(items.size());
        list.allowDynamicBatching = allowDynamic;
        DrawBatchedNodes(device, nodes.data(), list, mask);
    }

    // Declared first and therefore destroyed last: current refers to this device and has to be
    // gone before it.
    BatchRecordingDevice device;
    ScopedGlobal<GfxDevice*> current{&SetGfxDevice, &device, nullptr};
    MeshVertexFormatManager formats;
};

std::vector<uint16_t> Iota(uint16_t count)
{
    std::vector<uint16_t> v(count);
    for (uint16_t i = 0; i < count; ++i)
        v[i] = i;
    return v;
}
} // namespace

TEST_F(BatchRendering, DynamicBatchingLimitsDecideBetweenOneChunkAndSingleDraws)
{
    // A mesh of 301 vertices never batches; 300 with 3 requested channels do (900 attributes), with
    // a fourth channel they do not.
    TestMesh big(formats, 301, Iota(301), {SubMesh(0, 301, kPrimitiveTriangles, 0, 301)});
    TestMesh limit(formats, 300, Iota(300), {SubMesh(0, 300, kPrimitiveTriangles, 0, 300)});
    // 0x0B has three bits set, so the channel count is within bounds here and the 301st vertex
    // alone forces the single draws.
    Draw(Nodes(big.data, 2), 0x0B);
    EXPECT_EQ(2u, g_SingleDraws.size());
    EXPECT_EQ(0u, device.VBO().draws.size());

    g_SingleDraws.clear();
    Draw(Nodes(limit.data, 2), 0x0B);
    EXPECT_EQ(0u, g_SingleDraws.size());
    ASSERT_EQ(1u, device.VBO().draws.size());
    const RecordedChunkDraw& chunk = device.VBO().draws[0];
    EXPECT_EQ(600u, chunk.vertexCount);
    ASSERT_EQ(600u, chunk.indices.size());
    // The source index is 0 and the first mesh put 300 vertices into the chunk, so the copied
    // index is 0 + 300.
    EXPECT_EQ(300, chunk.indices[300]); // the second mesh's first index moved by 300 vertices
    float x;
    // With mask 0x0B a chunk vertex takes 32 bytes, and the second node starts at vertex 300,
    // which puts its vertex 1 at byte 301 * 32.
    std::memcpy(&x, chunk.vertices.data() + 301 * 32, 4); // vertex 1 of the second node, moved by 1000
    EXPECT_EQ(1001.0f, x);
    // The list covers both draws so far, so the two single draws set no batching kind. The merged
    // draw sets 2 and goes back to 0 afterwards.
    EXPECT_EQ((std::vector<int>{2, 0}), device.batchingKinds);

    g_SingleDraws.clear();
    // 0x0F has four bits set, which makes 300 * 4 = 1200 attributes. The chunk count below stays
    // at 1 because it still holds the earlier merged draw.
    Draw(Nodes(limit.data, 2), 0x0F);
    EXPECT_EQ(2u, g_SingleDraws.size());
    EXPECT_EQ(1u, device.VBO().draws.size());

    // One batchable node alone, a node flagged never to batch, or batching switched off: own draws.
    g_SingleDraws.clear();
    Draw(Nodes(limit.data, 1), 0x0B);
    std::vector<RenderNode> flagged = Nodes(limit.data, 2);
    // Flagging one node of a pair leaves the other without a partner, so both end up drawn singly.
    flagged[1].flags = kRenderNodeNeverBatch;
    Draw(flagged, 0x0B);
    Draw(Nodes(limit.data, 2), 0x0B, false);
    // One from the lone node, two from the flagged pair and two from the draw with batching off.
    EXPECT_EQ(5u, g_SingleDraws.size());
    EXPECT_EQ(1u, device.VBO().draws.size());
}

TEST_F(BatchRendering, StripsJoinIntoTwentyTwoIndicesAndTheSameOverSeveralJobs)
{
    TestMesh strip(formats, 5, Iota(5), {SubMesh(0, 5, kPrimitiveTriangleStrip, 0, 5)});
    Draw(Nodes(strip.data, 3), 0x01);
    ASSERT_EQ(1u, device.VBO().draws.size());
    // Each strip of 5 is padded to 6 by repeating its last index, and each of the two joins adds 2
    // more: 3 * 6 + 2 * 2 = 22. The strips thus start at the even positions 0, 8 and 16, which
    // keeps their winding, and the repeated indices form triangles without area.
    const std::vector<uint16_t> expected = {0, 1, 2, 3, 4, 4, 4, 5, 5, 6, 7, 8, 9, 9, 9, 10, 10, 11, 12, 13, 14, 14};
    EXPECT_EQ(expected, device.VBO().draws[0].indices);
    EXPECT_EQ(15u, device.VBO().draws[0].vertexCount);

    // 200 odd and even strips: 64 meshes per job, so four jobs run at once; each joins its first
    // strip with the index the planner gave it. The result equals the one-thread plan.
    TestMesh odd(formats, 7, {6, 5, 4, 3, 2, 1, 0}, {SubMesh(0, 7, kPrimitiveTriangleStrip, 0, 7)});
    TestMesh even(formats, 4, {3, 1, 2, 0}, {SubMesh(0, 4, kPrimitiveTriangleStrip, 0, 4)});
    std::vector<RenderNode> nodes;
    std::vector<BatchMeshIndices> plan;
    for (int i = 0; i < 200; ++i)
    {
        // Two strips in three are odd, so a job's first strip can follow either kind. 200 meshes
        // split into 64 + 64 + 64 + 8.
        const TestMesh& m = (i % 3) ? odd : even;
        nodes.push_back(MeshNode(m.data, static_cast<float>(i)));
        plan.push_back(BatchMeshIndices{m.data.indices, m.data.subMeshes[0].indexCount, 0, m.data.vertexCount});
    }
    std::vector<BatchIndexPlan> plans(plan.size());
    // Planning comes first because it fixes where each mesh's indices go and which index it joins
    // to. With that known the copies do not depend on one another, and this loop can run them in
    // order on one thread as the reference.
    const uint32_t total = PlanBatchIndices(plan.data(), static_cast<int>(plan.size()), true, plans.data());
    std::vector<uint16_t> reference(total);
    for (size_t m = 0; m < plan.size(); ++m)
        CopyBatchIndices(reference.data() + plans[m].indexOffset, plan[m].indices, plan[m].count, 0,
                         plans[m].baseVertex, true, plans[m].joinIndex);
    // Repeated because jobs can finish in a different order each time, while the indices have to
    // come out the same.
    for (int round = 0; round < 10; ++round)
    {
        Draw(nodes, 0x01);
        // One draw from the first part of the test, plus one for each round including this one.
        ASSERT_EQ(static_cast<size_t>(2 + round), device.VBO().draws.size());
        EXPECT_EQ(reference, device.VBO().draws.back().indices);
    }
}

TEST_F(BatchRendering, StaticBatchMergesTouchingSubMeshRanges)
{
    // One combined mesh: sub-meshes 0 and 1 touch in the index buffer, sub-mesh 2 does not.
    TestMesh combined(formats, 12, Iota(18),
                      {SubMesh(0, 6, kPrimitiveTriangles, 0, 4), SubMesh(6, 3, kPrimitiveTriangles, 4, 4),
                       SubMesh(12, 6, kPrimitiveTriangles, 8, 4)});
    std::vector<RenderNode> nodes = Nodes(combined.data, 3);
    // A shared marker and ID make the three nodes one static batch. They still stand at x = 0,
    // 1000 and 2000, so differing world matrices do not split it.
    for (RenderNode& node : nodes)
    {
        node.staticBatchMarker = 1;
        node.staticBatchID = 7;
    }
    // Node i draws sub-mesh i, so the index ranges arrive in ascending order and neighbours can be
    // joined.
    const BatchItem items[3] = {{0, 0}, {1, 1}, {2, 2}};
    BatchList list;
    list.items = items;
    list.count = 3;
    DrawBatchedNodes(device, nodes.data(), list, 0x01);
    ASSERT_EQ(1u, device.draws.size());
    ASSERT_EQ(2u, device.draws[0].size());
    EXPECT_EQ(0u, device.draws[0][0].firstIndexByte);
    // Indices 0 to 5 and 6 to 8 touch and become one range of 9, whose vertices 0 to 3 and 4 to 7
    // become one span of 8.
    EXPECT_EQ(9u, device.draws[0][0].indexCount);
    EXPECT_EQ(0u, device.draws[0][0].firstVertex);
    EXPECT_EQ(8u, device.draws[0][0].vertexCount);
    // Sub-mesh 2 starts at index 12, which is byte 24 with 16-bit indices. The gap from 9 to 11
    // keeps it a range of its own within the same draw.
    EXPECT_EQ(24u, device.draws[0][1].firstIndexByte);
    EXPECT_EQ((std::vector<int>{1, 0}), device.batchingKinds);
    EXPECT_TRUE(g_SingleDraws.empty());

    // Another static batch ends the run: two draws.
    nodes[2].staticBatchID = 8;
    DrawBatchedNodes(device, nodes.data(), list, 0x01);
    // One draw from before plus two new ones. The first new draw still joins sub-meshes 0 and 1
    // into a single range.
    EXPECT_EQ(3u, device.draws.size());
    EXPECT_EQ(1u, device.draws[1].size());
}

TEST_F(BatchRendering, QuadsBecomeTrianglesAndSharedVertexDataIsHeldWhileJobsRead)
{
    TestMesh quad(formats, 4, {0, 1, 2, 3}, {SubMesh(0, 4, kPrimitiveQuads, 0, 4)});
    ThreadSharedObject* shared = TARVO_NEW(ThreadSharedObject, kMemGeometry)();
    quad.data.sharedVertexData = shared;
    Draw(Nodes(quad.data, 2), 0x01);
    ASSERT_EQ(1u, device.VBO().draws.size());
    // A quad 0 1 2 3 becomes the triangles 0 1 2 and 0 2 3, so 4 indices turn into 6. The second
    // mesh gets the same pattern moved by its 4 preceding vertices.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), device.VBO().draws[0].indices);
    EXPECT_EQ(1, shared->GetRefCount()); // retained for the jobs, released after the draw
    // Drops the reference the test got from TARVO_NEW, with the same memory label it was allocated
    // under.
    shared->Release(kMemGeometry);
}

TEST_F(BatchRendering, MoreMeshesThanEightyEightJobsHoldGoOnInAnotherChunk)
{
    // 6000 one-point meshes: 88 jobs of 64 meshes fill the first chunk, the rest a second one whose
    // indices start again at 0.
    TestMesh point(formats, 1, {0}, {SubMesh(0, 1, kPrimitivePoints, 0, 1)});
    std::vector<RenderNode> nodes;
    for (int i = 0; i < 6000; ++i)
        nodes.push_back(MeshNode(point.data, static_cast<float>(i)));
    Draw(nodes, 0x01);
    ASSERT_EQ(2u, device.VBO().draws.size());
    const RecordedChunkDraw& first = device.VBO().draws[0];
    const RecordedChunkDraw& second = device.VBO().draws[1];
    // 88 * 64 = 5632 meshes of one vertex each, which leaves 6000 - 5632 = 368 for the second
    // chunk.
    EXPECT_EQ(88u * 64u, first.vertexCount);
    EXPECT_EQ(6000u - 88u * 64u, second.vertexCount);
    EXPECT_EQ(5631, first.indices.back());
    EXPECT_EQ(0, second.indices.front());
    EXPECT_EQ(367, second.indices.back());
    float x;
    // Mask 0x01 stores the position alone, 12 bytes a vertex. Vertex 367 of the second chunk
    // belongs to node 5632 + 367 = 5999, whose x is its own number.
    std::memcpy(&x, second.vertices.data() + 367 * 12, 4);
    EXPECT_EQ(5999.0f, x);
}
