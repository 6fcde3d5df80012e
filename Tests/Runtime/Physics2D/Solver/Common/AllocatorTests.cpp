/*
 * Checks the block allocator and the stack allocator from the outside, through the addresses they
 * return, their counters and the number of live heap blocks. Tests that count heap blocks read
 * LiveLabelBlocks first and compare with that baseline, so blocks alive beforehand do not matter.
 * Inner scopes let an allocator's destructor run before the last count. Blocks are freed with the
 * size they were requested with in the block allocator, and newest first in the stack allocator.
 * The two death tests run their bodies in a child process.
 */
#include "Runtime/Physics2D/Solver/Common/BlockAllocator.h"
#include "Runtime/Physics2D/Solver/Common/StackAllocator.h"
#include "Tests/Common/ChildCheck.h"
#include "Tests/Runtime/Physics2D/Solver/SolverTestSupport.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

using solvertest::LiveLabelBlocks;

namespace
{
// The class a size lands in, seen from outside: the distance between two consecutive blocks of
// a fresh allocator's first chunk.
int32_t ClassSizeOf(int32_t size)
{
    // A new allocator has no freed blocks to reuse, so the two blocks are neighbours at the start
    // of one chunk. For size 17 they lie 32 bytes apart, which is the class size.
    b2BlockAllocator allocator;
    char* first = static_cast<char*>(allocator.Allocate(size));
    char* second = static_cast<char*>(allocator.Allocate(size));
    const int32_t distance = static_cast<int32_t>(second - first);
    allocator.Free(second, size);
    allocator.Free(first, size);
    return distance;
}
} // namespace

TEST(BlockAllocator, SizesMapToTheSmallestClassThatHoldsThem)
{
    // The sizes sit on both sides of class limits: 16 stays in the 16-byte class, while 17 moves
    // up to 32.
    const struct
    {
        int32_t size;
        int32_t classSize;
    } cases[] = {{1, 16},    {16, 16},   {17, 32},   {32, 32},   {33, 64},   {65, 96},
                 {100, 128}, {129, 160}, {161, 192}, {193, 224}, {225, 256}, {256, 256},
                 {257, 320}, {321, 384}, {385, 448}, {449, 512}, {513, 640}, {640, 640}};
    for (const auto& c : cases)
        EXPECT_EQ(ClassSizeOf(c.size), c.classSize) << "size " << c.size;
}

TEST(BlockAllocator, ZeroIsNullAndLargeBlocksGoToTheHeapAndBack)
{
    const int before = LiveLabelBlocks();
    {
        b2BlockAllocator allocator;
        EXPECT_EQ(LiveLabelBlocks(), before + 1) << "the chunk array";
        EXPECT_EQ(allocator.Allocate(0), nullptr);
        allocator.Free(nullptr, 0);

        // 640 is the largest class, so 641 is the first size served by a heap block of its own.
        void* large = allocator.Allocate(641);
        ASSERT_NE(large, nullptr);
        // Writing all 641 bytes shows that the whole requested length is usable.
        std::memset(large, 0xA5, 641);
        EXPECT_EQ(LiveLabelBlocks(), before + 2);
        EXPECT_EQ(allocator.GetChunkCount(), 0) << "641 bytes take no chunk";
        // The size passed to Free selects the path: 641 returns the block to the heap at once,
        // while 640 below puts it back on a free list and the chunk stays.
        allocator.Free(large, 641);
        EXPECT_EQ(LiveLabelBlocks(), before + 1);

        void* small = allocator.Allocate(640);
        EXPECT_EQ(allocator.GetChunkCount(), 1);
        EXPECT_EQ(LiveLabelBlocks(), before + 2) << "one 16 KB chunk";
        allocator.Free(small, 640);
        EXPECT_EQ(LiveLabelBlocks(), before + 2) << "chunks stay until the allocator goes";
    }
    EXPECT_EQ(LiveLabelBlocks(), before) << "every chunk and the array are returned";
}

TEST(BlockAllocator, AChunkIsCarvedIntoBlocksOfItsClass)
{
    // Block counts are 16,384 bytes divided by the class size, rounded down: 16,384 / 640 is 25.6,
    // so 25 blocks fit and the tail of the chunk stays unused.
    const struct
    {
        int32_t size;
        int32_t blocks;
    } cases[] = {{16, 1024}, {640, 25}, {96, 170}};
    for (const auto& c : cases)
    {
        b2BlockAllocator allocator;
        std::vector<char*> blocks;
        for (int32_t i = 0; i < c.blocks; ++i)
            blocks.push_back(static_cast<char*>(allocator.Allocate(c.size)));
        // The last block that fits must still come from the first chunk; the allocation after the
        // loop is the one that needs a second.
        EXPECT_EQ(allocator.GetChunkCount(), 1) << c.size;
        for (int32_t i = 1; i < c.blocks; ++i)
            ASSERT_EQ(blocks[i], blocks[0] + i * ClassSizeOf(c.size)) << c.size << " block " << i;
        allocator.Allocate(c.size);
        EXPECT_EQ(allocator.GetChunkCount(), 2) << "block " << c.blocks + 1 << " of " << c.size << " opens a chunk";
    }
}

TEST(BlockAllocator, FreedBlocksComeBackLastInFirstOutPerClass)
{
    b2BlockAllocator allocator;
    // Sizes 20 and 30 share the 32-byte class, while 64 has a class and a chunk of its own. That
    // makes the two chunks expected at the end.
    void* a = allocator.Allocate(20);
    void* b = allocator.Allocate(30);
    void* other = allocator.Allocate(64);
    allocator.Free(a, 20);
    allocator.Free(b, 30);
    // b was freed last, so it heads the 32-byte list and comes back first, then a. The requests
    // for 17 and 32 differ from the freed sizes but map to the same class.
    EXPECT_EQ(allocator.Allocate(17), b);
    EXPECT_EQ(allocator.Allocate(32), a);
    // The block in other is still live, so the 64-byte class has to hand out a different address.
    EXPECT_NE(allocator.Allocate(64), other);
    EXPECT_EQ(allocator.GetChunkCount(), 2);
}

TEST(BlockAllocator, TheChunkArrayGrowsBy128AndKeepsEarlierBlocks)
{
    const int before = LiveLabelBlocks();
    {
        b2BlockAllocator allocator;
        // One 640-byte class chunk holds 25 blocks: 128 chunks are 3,200 blocks.
        std::vector<unsigned char*> blocks;
        for (int i = 0; i < 128 * 25; ++i)
        {
            auto* block = static_cast<unsigned char*>(allocator.Allocate(640));
            // Fills the block with the low byte of its index, so neighbouring blocks hold
            // different values and an overlap or a lost block shows up in the check below.
            std::memset(block, i & 0xFF, 640);
            blocks.push_back(block);
        }
        EXPECT_EQ(allocator.GetChunkCount(), 128);
        EXPECT_EQ(allocator.GetChunkSpace(), 128);
        // Block 3,201 needs chunk 129, which no longer fits an array of 128 entries and forces the
        // growth to 256.
        blocks.push_back(static_cast<unsigned char*>(allocator.Allocate(640)));
        EXPECT_EQ(allocator.GetChunkCount(), 129);
        EXPECT_EQ(allocator.GetChunkSpace(), 256);
        // One array plus 129 chunks. A leaked old array would make the count one higher.
        EXPECT_EQ(LiveLabelBlocks(), before + 1 + 129) << "the old array is freed";
        for (int i = 0; i < 128 * 25; ++i)
            ASSERT_TRUE(blocks[i][0] == (i & 0xFF) && blocks[i][639] == (i & 0xFF)) << "block " << i;
        // Blocks of the first chunks are still the allocator's: freed and handed out again.
        allocator.Free(blocks[0], 640);
        // The freed block goes to the head of its list, ahead of the unused blocks of chunk 129,
        // so the next request returns it.
        EXPECT_EQ(allocator.Allocate(640), blocks[0]);
    }
    EXPECT_EQ(LiveLabelBlocks(), before);
}

// Concurrent first constructors (particle jobs make allocators too): the size table is built
// once, and every thread sees it whole. Runs in a fresh process, so no allocator came first.
TEST(BlockAllocatorDeathTest, ConcurrentFirstConstructorsShareOneSizeTable)
{
    // The threadsafe style starts the test binary again for the child, which gives it a size table
    // that has not been built yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            constexpr int kThreads = 8;
            std::atomic<int> ready{0};
            std::atomic<int> wrong{0};
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t)
                threads.emplace_back(
                    [&]
                    {
                        ready.fetch_add(1);
                        // Spins until all eight threads have arrived, so that their constructors
                        // run as close together as possible.
                        while (ready.load() < kThreads)
                        {
                        }
                        b2BlockAllocator allocator;
                        // Each class's second block follows its first at the class size.
                        for (int32_t size = 1; size <= b2_maxBlockSize; ++size)
                        {
                            char* first = static_cast<char*>(allocator.Allocate(size));
                            char* second = static_cast<char*>(allocator.Allocate(size));
                            int32_t expected = 0;
                            // The class sizes are in ascending order, so the first one that is not
                            // below size is the smallest that fits: 17 skips 16 and stops at 32.
                            for (int32_t c : b2_blockSizes)
                                if (c >= size)
                                {
                                    expected = c;
                                    break;
                                }
                            if (second - first != expected)
                                wrong.fetch_add(1);
                            // Freeing second before first leaves first at the head of the list.
                            // The next size of the same class then gets the pair in the same order
                            // and the distance stays positive; the opposite order would make it
                            // negative.
                            allocator.Free(second, size);
                            allocator.Free(first, size);
                        }
                    });
            for (std::thread& thread : threads)
                thread.join();
            CHILD_CHECK(wrong.load() == 0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(StackAllocator, ServesTheAreaInOrderAndFallsBackToTheHeap)
{
    // Taken before the stack allocator exists. The count is unchanged once the whole area is in
    // use, so the object itself is not among the counted blocks.
    const int before = LiveLabelBlocks();
    auto stack = std::make_unique<b2StackAllocator>();
    char* whole = static_cast<char*>(stack->Allocate(b2_stackSize));
    EXPECT_EQ(LiveLabelBlocks(), before) << "102,400 bytes fit the area";
    stack->Free(whole);

    // Leaves 400 of the 102,400 bytes free, so the 500-byte request must go to the heap and the
    // 400-byte one fits exactly.
    char* first = static_cast<char*>(stack->Allocate(102000));
    EXPECT_EQ(first, whole);
    char* heap = static_cast<char*>(stack->Allocate(500));
    EXPECT_EQ(LiveLabelBlocks(), before + 1) << "102,500 bytes exceed the area";
    EXPECT_TRUE(heap < whole || heap >= whole + b2_stackSize);
    std::memset(heap, 0x5A, 500);
    char* area = static_cast<char*>(stack->Allocate(400));
    EXPECT_EQ(area, first + 102000) << "400 bytes still fit, right after the first block";
    // A zero-size request still returns an address, here the end of the full area, and is freed
    // like the others.
    char* odd = static_cast<char*>(stack->Allocate(0));
    EXPECT_EQ(odd, area + 400);
    // The maximum includes heap bytes: 102,000 + 500 + 400 + 0 = 102,900.
    EXPECT_EQ(stack->GetMaxAllocation(), 102900);

    // Blocks are released in the reverse order of allocation, whether they came from the area or
    // the heap.
    stack->Free(odd);
    stack->Free(area);
    stack->Free(heap);
    EXPECT_EQ(LiveLabelBlocks(), before);
    stack->Free(first);
    EXPECT_EQ(stack->Allocate(7), whole) << "the area is empty again";
    EXPECT_EQ(stack->Allocate(3), whole + 7) << "no alignment between blocks";
    stack->Free(whole + 7);
    stack->Free(whole);
    // The maximum is a high-water mark: the later 7 and 3 bytes neither raise nor reset it.
    EXPECT_EQ(stack->GetMaxAllocation(), 102900);
}

#ifndef NDEBUG
// 32 live entries is a limit the callers respect; a 33rd is an engine fault, stopped in debug.
TEST(StackAllocatorDeathTest, AThirtyThirdLiveAllocationIsStopped)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 33 blocks of 8 bytes are 264 bytes, far below the area's size, so the entry count is the
    // limit that stops the child.
    EXPECT_DEATH(
        {
            auto stack = std::make_unique<b2StackAllocator>();
            for (int i = 0; i < b2_maxStackEntries + 1; ++i)
                stack->Allocate(8);
        },
        "32 live stack allocations");
}
#endif
