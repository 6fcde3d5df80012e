// The depth and replacement passes' slices: at most one per allowed job, 256 entries at least each
// (entries / 256 + 1 of them), equal shares with the rest in the last.
#include "Runtime/Cameras/RenderLoops/DepthPass.h"

#include <gtest/gtest.h>
#include <vector>

TEST(DepthPassSlicesTest, SlicesShareTheEntriesOverTheJobsAllowed)
{
    const struct
    {
        uint32_t entries;
        int jobs;
        std::vector<uint32_t> ends;
    } cases[] = {
        {300, 4, {150, 300}},                       // 300 / 256 + 1 = 2 slices
        {300, 1, {300}},                            // no graphics jobs: one slice
        {255, 8, {255}},                            // under 256: one
        {1024, 4, {256, 512, 768, 1024}},           // five would be allowed by size, four by jobs
        {1001, 3, {333, 666, 1001}},                // the rest in the last
        {0, 4, {}},                                 // nothing to draw
        {100000, 64, std::vector<uint32_t>(16, 0)}, // capped at the slice array
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.entries << " entries, " << c.jobs << " jobs");
        uint32_t begin[kMaxDepthPassSlices], end[kMaxDepthPassSlices];
        const int count = SplitDepthPassSlices(c.entries, c.jobs, begin, end);
        ASSERT_EQ(c.ends.size(), static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            EXPECT_EQ(i == 0 ? 0u : end[i - 1], begin[i]) << "slice " << i;
            if (c.ends[static_cast<size_t>(i)] != 0)
            {
                EXPECT_EQ(c.ends[static_cast<size_t>(i)], end[i]) << "slice " << i;
            }
        }
        if (count > 0)
        {
            EXPECT_EQ(c.entries, end[count - 1]);
        }
    }
}
