/*
 * Checks which meshes may be batched dynamically and how their triangle strips are joined into one
 * index list. The join tests plan the whole batch first, then let threads copy separate mesh
 * ranges into a shared output, and compare the result with that of a single job. This works only
 * because the plan fixes each mesh's place, base vertex and join index before any copying starts.
 */
#include "Runtime/GfxDevice/BatchIndices.h"
#include "Runtime/MeshData/VertexData.h"

#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(DynamicBatching, VertexAndAttributeLimits)
{
    // One channel makes only 301 attributes, well under the 900 accepted next, so it is the vertex
    // count that is refused. Four channels at 300 vertices make 1,200.
    EXPECT_FALSE(CanDynamicBatchVertices(301, 0x1, true, true));
    EXPECT_TRUE(CanDynamicBatchVertices(300, 0x0B, true, true));  // 3 channels: 900 attributes
    EXPECT_FALSE(CanDynamicBatchVertices(300, 0x0F, true, true)); // 4 channels
    EXPECT_FALSE(CanDynamicBatchVertices(10, 0x1, false, true));
    EXPECT_FALSE(CanDynamicBatchVertices(10, 0x1, true, false));

    VertexChannelLayout layout;
    std::memset(&layout, 0, sizeof(layout));
    BuildSingleStreamChannels(0x0F, kDefaultVertexChannelsLayout, layout.channels);
    EXPECT_TRUE(IsBatchableVertexFormat(layout));
    layout.channels[kShaderChannelNormal].format = kChannelFormatFloat16;
    EXPECT_FALSE(IsBatchableVertexFormat(layout));
    // Puts the normal back to float, so that the texture coordinate set next is the only reason
    // left for a refusal.
    layout.channels[kShaderChannelNormal].format = kChannelFormatFloat;
    layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 28, kChannelFormatFloat16, 1}; // 2 bytes
    EXPECT_FALSE(IsBatchableVertexFormat(layout));
}

namespace
{
// Writes the batch with the given mesh ranges per job, each job on its own thread.
std::vector<uint16_t> RunStripBatch(const std::vector<BatchMeshIndices>& meshes, const std::vector<int>& jobStarts)
{
    std::vector<BatchIndexPlan> plans(meshes.size());
    const uint32_t total = PlanBatchIndices(meshes.data(), static_cast<int>(meshes.size()), true, plans.data());
    // The filler marks slots no job has written.
    std::vector<uint16_t> out(total, 0xEEEE);
    std::vector<std::thread> jobs;
    for (size_t j = 0; j < jobStarts.size(); ++j)
    {
        // A job runs up to the next one's start and the last to the end, so the starts must ascend
        // from 0 for every mesh to be copied once. Both bounds are captured by value because they
        // change with each turn of the loop.
        const int begin = jobStarts[j];
        const int end = j + 1 < jobStarts.size() ? jobStarts[j + 1] : static_cast<int>(meshes.size());
        jobs.emplace_back(
            [&, begin, end]
            {
                for (int m = begin; m < end; ++m)
                    CopyBatchIndices(out.data() + plans[m].indexOffset, meshes[m].indices, meshes[m].count,
                                     meshes[m].firstVertex, plans[m].baseVertex, true, plans[m].joinIndex);
            });
    }
    // The threads hold references to locals of this function, so all must finish before it
    // returns.
    for (std::thread& t : jobs)
        t.join();
    return out;
}
} // namespace

TEST(DynamicBatching, StripsJoinTheSameAcrossJobs)
{
    const uint16_t strip[5] = {0, 1, 2, 3, 4};
    const std::vector<BatchMeshIndices> three(3, BatchMeshIndices{strip, 5, 0, 5});
    const std::vector<uint16_t> single = RunStripBatch(three, {0});
    // Each odd strip repeats its last index, making 6, and each join adds the previous strip's
    // last index and the next one's first: 3 * 6 + 2 * 2 = 22. The strips start at positions 0, 8
    // and 16; even starts keep the winding, which alternates along a strip.
    const std::vector<uint16_t> expected = {0, 1, 2, 3, 4, 4, 4, 5, 5, 6, 7, 8, 9, 9, 9, 10, 10, 11, 12, 13, 14, 14};
    EXPECT_EQ(expected, single);
    EXPECT_EQ(single, RunStripBatch(three, {0, 1, 2}));

    // Many odd and even strips over several parallel jobs equal the one-job result.
    std::vector<std::vector<uint16_t>> sources;
    std::vector<BatchMeshIndices> meshes;
    for (int m = 0; m < 64; ++m)
    {
        const uint32_t count = 3 + static_cast<uint32_t>(m % 4);
        std::vector<uint16_t> s;
        // 7 shares no factor with the counts 3 to 6, so each strip uses each of its vertices once.
        // For m = 1 the count is 4 and the indices are 11, 10, 13, 12.
        for (uint32_t i = 0; i < count; ++i)
            s.push_back(static_cast<uint16_t>(10 + (i * 7 + static_cast<uint32_t>(m)) % count));
        sources.push_back(s);
    }
    // A separate loop, so the pointers are taken once `sources` has stopped growing.
    for (int m = 0; m < 64; ++m)
        meshes.push_back(BatchMeshIndices{sources[m].data(), static_cast<uint32_t>(sources[m].size()), 10,
                                          static_cast<uint32_t>(sources[m].size())});
    const std::vector<uint16_t> reference = RunStripBatch(meshes, {0});
    // Jobs of 5, 12, 1, 22, 23 and 1 meshes, repeated because thread timing differs from run to
    // run.
    for (int round = 0; round < 20; ++round)
        EXPECT_EQ(reference, RunStripBatch(meshes, {0, 5, 17, 18, 40, 63}));
    // Equal results could still share an unwritten gap. The meshes have 288 vertices in all, so no
    // real index comes near 0xEEEE.
    for (uint16_t index : reference)
        EXPECT_NE(0xEEEE, index);
}
