/*
 * Checks generation-tagged handles, a sorted map, an aligned growable byte buffer and a packed
 * time stamp. A handle joins a slot index with a generation, and the pool accepts it only while
 * both match the slot's current state, which is what the stale and double free cases probe. The
 * remaining tests each build one object, change it and read the result back.
 */
#include "Runtime/Core/Containers/GrowableBuffer.h"
#include "Runtime/Core/Containers/HandlePool.h"
#include "Runtime/Core/Containers/VectorMap.h"
#include "Runtime/Core/Strings/FileTimeStamp.h"
#include "Tests/Common/ConsoleCapture.h"

#include <gtest/gtest.h>

namespace
{
TEST(HandlePool, GenerationsInvalidateStaleHandles)
{
    HandlePool pool;
    EXPECT_FALSE(pool.IsValid(0));
    const uint32_t first = pool.Allocate();
    // Slot 0 is never handed out, so indices start at 1 and the zero handle can stand for no
    // object. The generation sits in the top 8 bits.
    EXPECT_EQ(1u, first & HandlePool::kIndexMask);
    EXPECT_EQ(1u, first >> 24);
    EXPECT_TRUE(pool.IsValid(first));
    pool.Free(first);
    EXPECT_FALSE(pool.IsValid(first));
    const uint32_t second = pool.Allocate();
    EXPECT_EQ(1u, second & HandlePool::kIndexMask);
    // Slot 1 is reused with generation 2, so the old handle with generation 1 no longer matches
    // though its index does.
    EXPECT_EQ(2u, second >> 24);
    EXPECT_FALSE(pool.IsValid(first));
    EXPECT_TRUE(pool.IsValid(second));

    const uint32_t a = pool.Allocate();
    const uint32_t b = pool.Allocate();
    EXPECT_EQ(2u, a & HandlePool::kIndexMask);
    EXPECT_EQ(3u, b & HandlePool::kIndexMask);
    pool.FreeAll();
    EXPECT_FALSE(pool.IsValid(a));
    EXPECT_FALSE(pool.IsValid(b));
    EXPECT_FALSE(pool.IsValid(second));
    EXPECT_FALSE(pool.IsValid(0x05000063u)); // index past the table
}

TEST(HandlePool, StaleAndDoubleFreesAreRefusedAndTheHolderKeepsItsSlot)
{
    HandlePool pool;
    const uint32_t stale = pool.Allocate();
    ASSERT_TRUE(pool.Free(stale));
    const uint32_t holder = pool.Allocate(); // same slot, next generation
    ASSERT_EQ(stale & HandlePool::kIndexMask, holder & HandlePool::kIndexMask);

    // In order: an old generation, the zero handle, the sentinel slot with a generation, index
    // 0x63 (99) past the table, and the holder's slot one generation ahead.
    const uint32_t refused[] = {stale, 0u, 0x01000000u, 0x01000063u, holder + (1u << 24)};
    for (uint32_t handle : refused)
    {
        ConsoleCapture console;
        EXPECT_FALSE(pool.Free(handle)) << std::hex << handle;
        EXPECT_TRUE(console.Contains("not in use")) << std::hex << handle;
        // A refused free must leave the slot's generation alone, or the current holder would lose
        // its handle.
        EXPECT_TRUE(pool.IsValid(holder));
    }
    {
        ConsoleCapture console;
        EXPECT_FALSE(pool.FreeIndex(7)); // past the table
        EXPECT_FALSE(pool.FreeIndex(0)); // the sentinel
    }

    // The free list is intact: new handles never share the holder's slot or each other's.
    uint32_t others[4];
    // Had a refused free put the holder's slot on the free list, one of these allocations would
    // hand it out a second time.
    for (uint32_t& other : others)
    {
        other = pool.Allocate();
        EXPECT_NE(other & HandlePool::kIndexMask, holder & HandlePool::kIndexMask);
    }
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE(others[i] & HandlePool::kIndexMask, others[j] & HandlePool::kIndexMask);

    // A double free of the index form is refused too.
    const uint32_t index = others[0] & HandlePool::kIndexMask;
    EXPECT_TRUE(pool.FreeIndex(index));
    {
        ConsoleCapture console;
        EXPECT_FALSE(pool.FreeIndex(index));
        EXPECT_FALSE(pool.Free(others[0]));
    }
    EXPECT_EQ(pool.AllocateIndex(), index);
    // A slot linked twice by the second free would come out again here.
    EXPECT_NE(pool.AllocateIndex(), index);
    EXPECT_TRUE(pool.IsValid(holder));
}

TEST(VectorMap, SortedFindInsertErase)
{
    vector_map<int, int> map;
    for (int k : {5, -3, 9, 1})
        map.insert({k, k * 10});
    EXPECT_FALSE(map.insert({5, 0}).second);
    // Starts below the smallest key, -3, so the first comparison holds.
    int previous = -100;
    for (auto& kv : map)
    {
        EXPECT_LT(previous, kv.first);
        previous = kv.first;
    }
    EXPECT_EQ(-30, map.find(-3)->second);
    EXPECT_EQ(map.end(), map.find(2));
    EXPECT_EQ(1u, map.erase(9));
    EXPECT_EQ(map.end(), map.find(9));
    // Key 2 is absent, so the subscript inserts it before the assignment.
    map[2] = 7;
    EXPECT_EQ(7, map.find(2)->second);
}

TEST(GrowableBuffer, AlignmentGrowthAndCopy)
{
    GrowableBuffer buffer(kMemGfxThread);
    const char text[] = "command";
    for (int i = 0; i < 100; ++i)
        buffer.Append(text, sizeof text);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(buffer.GetData()) % 64);
    EXPECT_EQ(800u, buffer.GetSize());
    buffer.SetExtra(42);
    GrowableBuffer copy(buffer);
    EXPECT_EQ(buffer.GetCapacity(), copy.GetCapacity());
    EXPECT_EQ(42u, copy.GetExtra());
    EXPECT_EQ(0, memcmp(buffer.GetData(), copy.GetData(), 800));
    // The copy owns separate storage, so neither buffer depends on the other's lifetime.
    EXPECT_NE(buffer.GetData(), copy.GetData());

    LabelledBuffer held(TARVO_MALLOC(kMemDefault, 32), kMemDefault); // freed with its label
    EXPECT_NE(nullptr, held.data);
}

TEST(FileTimeStamp, Packing)
{
    const int64_t seconds = 0x0000123456789ABCll;
    FileTimeStamp t = FileTimeStamp::FromSeconds(seconds);
    // The 32-bit halves are swapped: the low half 0x56789ABC moves to the top and the high half
    // 0x00001234 to the bottom.
    EXPECT_EQ(0x56789ABC00001234ull, t.packed);
    EXPECT_EQ(seconds, t.ToSeconds());
    t.Clear();
    EXPECT_EQ(0u, t.packed);
}
} // namespace
