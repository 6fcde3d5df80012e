/*
 * Exercises a fixed-size block pool, the registry that owns such pools, and an index allocator
 * with side arrays attached to it. The pool tests follow blocks from chunk to caller and back
 * through a last-freed-first reuse order. The index test shares one allocator between two bit sets
 * and a float array, so each allocation or free shows up in the attachments as well.
 */
#include "Runtime/Core/Containers/BlockPool.h"
#include "Runtime/Core/Containers/IndexAllocator.h"
#include "Tests/Common/ConsoleCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

TEST(FixedSizeBlockPool, SizesAndChunks)
{
    // Both requested sizes are raised, 4 to 8 and 5000 to 8192, so code that needs the real sizes
    // has to read them back.
    FixedSizeBlockPool small(kMemPoolAlloc, false, "test", 4, 5000);
    EXPECT_EQ(8, small.GetBlockSize());
    EXPECT_EQ(8192, small.GetChunkSize());

    FixedSizeBlockPool pool(kMemPoolAlloc, false, "test", 32, 4096);
    // 4096 / 32 = 128: blocks fill the whole chunk, with nothing taken out for a header.
    EXPECT_EQ(128, pool.GetBlocksPerChunk());
    std::vector<void*> blocks;
    for (int i = 0; i < 128; ++i)
        blocks.push_back(pool.AllocateBlock());
    EXPECT_EQ(1u, pool.GetChunkCount());
    // Blocks of one chunk come out in address order and do not overlap.
    for (int i = 1; i < 128; ++i)
        EXPECT_EQ(static_cast<char*>(blocks[i - 1]) + 32, blocks[i]);
    blocks.push_back(pool.AllocateBlock());
    EXPECT_EQ(2u, pool.GetChunkCount());

    pool.Deallocate(blocks[5]);
    // A request below the block size still takes a whole block.
    EXPECT_EQ(blocks[5], pool.Allocate(16)); // last freed first
    pool.Deallocate(nullptr);

    ConsoleCapture console;
    EXPECT_EQ(nullptr, pool.Allocate(40));
    EXPECT_THAT(console.Text(),
                ::testing::StartsWith("requested larger amount than block size! requested: 40, blocksize: 32\n"));
    EXPECT_EQ(1u, console.Count("(Filename:"));
}

TEST(FixedSizeBlockPool, RegistryDestroysPools)
{
    CreateBlockPoolRegistry();
    const size_t before = GetRegisteredBlockPoolCount();
    FixedSizeBlockPool* pool =
        TARVO_NEW(FixedSizeBlockPool, kMemPoolAlloc)(kMemPoolAlloc, false, "mempoolalloc", 32, 4096, 16);
    pool->AllocateBlock();
    RegisterBlockPool(pool);
    EXPECT_EQ(before + 1, GetRegisteredBlockPoolCount());
    DestroyBlockPoolRegistry(); // frees the pool and its chunk (ASan reports a leak otherwise)
    EXPECT_EQ(0u, GetRegisteredBlockPoolCount());
    CreateBlockPoolRegistry();
}

TEST(IndexAllocator, GrowthRecyclingAndAttachments)
{
    IndexAllocator allocator;
    IndexAllocator::BitSet live(allocator, true);
    IndexAllocator::BitSet flags(allocator, false);
    float* values = nullptr;
    const float newValue = 1.5f, freedValue = -1.0f;
    // The allocator keeps the address of the pointer, not its value: it sets the null pointer to
    // real storage as indices are allocated and back to null in RemoveArray.
    allocator.AddArray(sizeof(float), reinterpret_cast<void**>(&values), &newValue, &freedValue);

    EXPECT_EQ(0, allocator.Allocate());
    EXPECT_EQ(1, allocator.GetCapacity());
    EXPECT_EQ(1, allocator.Allocate());
    EXPECT_EQ(2, allocator.GetCapacity());
    EXPECT_EQ(2, allocator.Allocate());
    // Capacity doubles when full: 1, 2, then 4 for the third index.
    EXPECT_EQ(4, allocator.GetCapacity());
    EXPECT_EQ(3, live.GetSetCount());
    EXPECT_TRUE(live.Test(2));
    EXPECT_FALSE(flags.Test(2));
    EXPECT_EQ(1.5f, values[2]);

    allocator.Free(1);
    allocator.Free(2);
    EXPECT_EQ(1, live.GetSetCount());
    EXPECT_FALSE(live.Test(1));
    EXPECT_EQ(-1.0f, values[2]);
    // Index 2 was freed after 1, so it returns first.
    EXPECT_EQ(2, allocator.Allocate());
    EXPECT_EQ(1, allocator.Allocate());

    for (int i = 0; i < 100; ++i)
        allocator.Allocate();
    // Three live indices plus 100 new ones make 103, the highest being 102.
    EXPECT_EQ(103, live.GetSetCount());
    EXPECT_TRUE(live.Test(102));
    EXPECT_EQ(1.5f, values[102]);
    allocator.RemoveArray(reinterpret_cast<void**>(&values));
    EXPECT_EQ(nullptr, values);

    uint32_t words[3] = {0, 0, 0};
    IndexAllocator::FillWithOnes(words, 3);
    EXPECT_EQ(0xFFFFFFFFu, words[2]);
}
} // namespace
