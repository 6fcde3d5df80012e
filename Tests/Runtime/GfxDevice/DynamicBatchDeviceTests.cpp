/*
 * Drives the device's dynamic batch calls directly, without nodes or a planner. A batch is opened
 * with its full vertex and index counts, meshes are added one at a time with their matrices, and
 * EndDynamicBatch issues the draw and its statistics. The tests cover a batch that is filled
 * exactly and one whose chunk is refused.
 */
#include "GfxDeviceTestSupport.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

TEST(GfxDeviceDynamicBatch, StripsCombineIntoOneDrawWithStatistics)
{
    TestRecordingDevice device;
    const float positions[5][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 0}};
    const uint16_t strip[5] = {0, 1, 2, 3, 4};
    DynamicBatchMesh mesh = {reinterpret_cast<const uint8_t*>(positions), -1, -1, 12, nullptr, 0, 0, 5, strip, 5, 0};
    // Room for exactly three strips: 3 * 5 = 15 vertices, and 3 * 6 padded indices plus 2 * 2 for
    // the joins, which is 22.
    ASSERT_TRUE(device.BeginDynamicBatch(1, 1, 12, nullptr, 15, 22, kPrimitiveTriangleStrip));
    Matrix4x4f m;
    m.SetIdentity();
    for (int i = 0; i < 3; ++i)
    {
        m.Get(0, 3) = static_cast<float>(i * 10);
        EXPECT_TRUE(device.AddMeshToDynamicBatch(m, mesh));
    }
    {
        ConsoleCapture console; // a fourth mesh does not fit the chunk
        EXPECT_FALSE(device.AddMeshToDynamicBatch(m, mesh));
        EXPECT_TRUE(console.Contains("does not fit"));
    }
    // The rejected fourth mesh leaves no trace: the draw and the counters below still describe
    // three meshes.
    device.EndDynamicBatch(0);
    const TestDynamicVBO& vbo = device.VBO();
    ASSERT_EQ(1u, vbo.draws.size());
    const std::vector<uint16_t> expected = {0, 1, 2, 3, 4, 4, 4, 5, 5, 6, 7, 8, 9, 9, 9, 10, 10, 11, 12, 13, 14, 14};
    EXPECT_EQ(expected, vbo.draws[0].indices);
    EXPECT_EQ(15u, vbo.draws[0].vertexCount);
    float x;
    std::memcpy(&x, vbo.draws[0].vertices.data() + 10 * 12 + 12, 4); // vertex 11 = mesh 2's (1, 0, 0) moved by 20
    EXPECT_EQ(21.0f, x);
    const GfxDeviceStats::RenderThreadCounters& stats = device.GetFrameStats().renderThread;
    EXPECT_EQ(1u, stats.dynamicBatches);
    EXPECT_EQ(3u, stats.dynamicBatchedDrawCalls);
    // A strip of 22 indices has 22 - 2 = 20 triangles, including those without area at the joins.
    EXPECT_EQ(20u, stats.batchedPrimitives);
    EXPECT_EQ(15u, stats.batchedVertices);
}

TEST(GfxDeviceDynamicBatch, RefusedChunkMakesTheBatchInactive)
{
    TestRecordingDevice device;
    device.VBO().refuse = true;
    EXPECT_FALSE(device.BeginDynamicBatch(1, 1, 12, nullptr, 4, 6, kPrimitiveQuads));
    const float positions[4][3] = {};
    const uint16_t quad[4] = {0, 1, 2, 3};
    DynamicBatchMesh mesh = {reinterpret_cast<const uint8_t*>(positions), -1, -1, 12, nullptr, 0, 0, 4, quad, 4, 0};
    Matrix4x4f m;
    m.SetIdentity();
    EXPECT_FALSE(device.AddMeshToDynamicBatch(m, mesh));
    // Ending is allowed after a refused begin; it draws nothing and counts no batch.
    device.EndDynamicBatch(0);
    EXPECT_TRUE(device.VBO().draws.empty());
    EXPECT_EQ(0u, device.GetFrameStats().renderThread.dynamicBatches);
}
