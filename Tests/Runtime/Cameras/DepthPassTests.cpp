// The depth and replacement passes' slices: at most one per allowed job, 256 entries at least each
// (entries / 256 + 1 of them), equal shares with the rest in the last; the depth pass's order of its
// 128-bit words against a plain sort, with ties on the key, keys that share bytes and differing
// bits of both words that fit one 64-bit word or just miss.
#include "Runtime/Cameras/RenderLoops/DepthPass.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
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

TEST(DepthPassOrderTest, WordsComeOutInTheOrderOfAPlainSort)
{
    std::mt19937_64 random(11);
    const struct
    {
        const char* what;
        size_t count;
        uint64_t keyMask;       // bits the keys vary in
        uint64_t keyCount;      // distinct keys drawn from (0: any)
        bool collected = false; // low words as a depth pass makes them: slot 0, entries ascending
        bool noSlots = false;   // low words descending without slot bits
    } cases[] = {
        {"under the radix threshold", 200, ~0ull, 0},
        {"distinct keys", 5000, ~0ull, 0},
        {"few keys: long runs of ties", 3000, ~0ull, 7},
        {"keys sharing all but their middle bytes", 1000, 0x0000FF00FF000000ull, 0},
        {"keys differing in one span across bytes, as depth bands do", 4000, 0x000003FFFF800000ull, 0},
        {"keys differing in their lowest and highest bits only", 2000, 0x8000000000000001ull, 0},
        {"keys differing in every bit, few of them", 1500, ~0ull, 40},
        {"one key", 600, 0, 0},
        {"a depth pass's words: depth bands and materials, slot 0", 5000, 0x000003FFFF000000ull, 0, true},
        {"a depth pass's words with long runs of ties", 5000, 0x000003FF00000000ull, 12, true},
        {"differing bits of both words filling 64 exactly", 3000, 0x000000FFFFFFFC00ull, 0},
        {"differing bits of both words one past 64", 3000, 0x000001FFFFFFFC00ull, 0},
        {"differing bits of both words filling 32 exactly", 3000, 0x00000000FFFFF000ull, 0, true},
        {"differing bits of both words one past 32", 3000, 0x00000001FFFFF000ull, 0, true},
        {"32 bits of both words, ties out of order", 3000, 0x00000000FFFFF000ull, 9, false, true},
        {"33 bits of both words, ties out of order", 3000, 0x00000001FFFFF000ull, 9, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint64_t> keys(c.keyCount);
        for (uint64_t& k : keys)
            k = random() & c.keyMask;
        std::vector<unsigned __int128> words(c.count);
        for (size_t i = 0; i < c.count; ++i)
        {
            const uint64_t key = c.keyCount != 0 ? keys[random() % c.keyCount] : (random() & c.keyMask);
            // Low words in descending order (but for the collected rows), so that a sort keeping the
            // given order among equal keys alone would be wrong.
            const uint64_t low = c.collected ? i : c.noSlots ? c.count - i : (random() % 4) << 32 | (c.count - i);
            words[i] = (static_cast<unsigned __int128>(key) << 64) | low;
        }
        std::vector<unsigned __int128> expected = words;
        std::sort(expected.begin(), expected.end());
        SortDepthPassWords(words.data(), words.size());
        EXPECT_TRUE(words == expected);
    }
}
