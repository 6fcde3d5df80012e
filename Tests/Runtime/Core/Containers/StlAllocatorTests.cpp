/*
 * Checks that containers built on stl_allocator take their memory from the allocator behind their
 * label, whether the label is a template argument or, with kMemLabelRunTime, a value given at
 * construction. Ownership is tested by asking a label's allocator whether it contains a block. For
 * map nodes, a counting allocator registered under a custom label shows where the requests arrive.
 * The other tests cover comparison, move assignment between unequal labels and oversized requests.
 */
#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Containers/StlAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <new>
#include <set>
#include <utility>
#include <vector>

namespace
{
// Two labels served by different allocators, so a block taken from the wrong one shows.
constexpr MemLabel kLabelA = kMemTexture;
constexpr MemLabel kLabelB = kMemString;

bool OwnedBy(MemLabel label, const void* block)
{
    return GetMemoryManager().GetAllocatorForLabel(label)->Contains(block);
}

// Serves a custom label from the default allocator and remembers the blocks it handed out.
class CountingAllocator : public BaseAllocator
{
  public:
    CountingAllocator() : BaseAllocator("COUNTING"), m_Inner(GetMemoryManager().GetAllocatorForLabel(kMemDefault)) {}
    void* Allocate(size_t size, int alignment) override
    {
        void* block = m_Inner->Allocate(size, alignment);
        // Recorded here so that Contains answers only for blocks served through this object;
        // m_Inner may own many others.
        m_Live.insert(block);
        ++m_Served;
        return block;
    }
    void* Reallocate(void*, size_t, int) override { return nullptr; }
    void Deallocate(void* block) override
    {
        m_Live.erase(block);
        m_Inner->Deallocate(block);
    }
    bool Contains(const void* block) const override { return m_Live.count(block) != 0; }
    size_t GetBlockSize(const void* block) const override { return m_Inner->GetBlockSize(block); }
    size_t Served() const { return m_Served; }

  private:
    BaseAllocator* m_Inner;
    std::set<const void*> m_Live;
    size_t m_Served = 0;
};

template <typename T> using RunTimeVector = std::vector<T, stl_allocator<T, kMemLabelRunTime>>;
} // namespace

TEST(StlAllocator, RunTimeLabelReachesEveryBlockIncludingReboundNodes)
{
    // If both labels shared one allocator, the EXPECT_FALSE on kLabelB below could not hold, so
    // the test stops here.
    ASSERT_NE(GetMemoryManager().GetAllocatorForLabel(kLabelA), GetMemoryManager().GetAllocatorForLabel(kLabelB));

    RunTimeVector<int> v{stl_allocator<int, kMemLabelRunTime>(kLabelA)};
    v.assign(100, 7);
    EXPECT_EQ(v.get_allocator().GetLabel(), kLabelA);
    EXPECT_TRUE(OwnedBy(kLabelA, v.data()));
    EXPECT_FALSE(OwnedBy(kLabelB, v.data()));

    // Map nodes come from an allocator rebound from the pair allocator: the label must survive.
    CountingAllocator counting;
    const MemLabel custom = GetMemoryManager().RegisterCustomAllocator(&counting);
    {
        using Pair = std::pair<const int, int>;
        std::map<int, int, std::less<int>, stl_allocator<Pair, kMemLabelRunTime>> m{
            stl_allocator<Pair, kMemLabelRunTime>(custom)};
        m[1] = 2;
        m[3] = 4;
        EXPECT_EQ(m.get_allocator().GetLabel(), custom);
        // One node per new key: keys 1 and 3 make two requests, and the map object itself adds
        // none.
        EXPECT_EQ(counting.Served(), 2u);
    }
    // Comes after the inner scope has destroyed the map, because freeing its nodes still needs the
    // custom label to lead to counting.
    GetMemoryManager().UnregisterCustomAllocator(custom);

    RunTimeVector<int> byDefault;
    EXPECT_EQ(byDefault.get_allocator().GetLabel(), kMemDefault);
}

TEST(StlAllocator, RunTimeLabelsCompareByLabelAndMovesKeepEachLabel)
{
    const stl_allocator<int, kMemLabelRunTime> a(kLabelA);
    EXPECT_TRUE(a == (stl_allocator<char, kMemLabelRunTime>(kLabelA)));
    EXPECT_TRUE(a != (stl_allocator<int, kMemLabelRunTime>(kLabelB)));

    // Unequal allocators cannot take over each other's storage: the elements move, the labels stay.
    RunTimeVector<int> from{stl_allocator<int, kMemLabelRunTime>(kLabelA)};
    from.assign(50, 3);
    RunTimeVector<int> to{stl_allocator<int, kMemLabelRunTime>(kLabelB)};
    to = std::move(from);
    ASSERT_EQ(to.size(), 50u);
    EXPECT_EQ(to[49], 3);
    EXPECT_EQ(to.get_allocator().GetLabel(), kLabelB);
    EXPECT_TRUE(OwnedBy(kLabelB, to.data()));
}

TEST(StlAllocator, ByteCountOverflowThrowsInBothForms)
{
    stl_allocator<uint64_t, kLabelA> fixed;
    EXPECT_EQ(fixed.GetLabel(), kLabelA);
    // With a 64-bit size_t this asks for 2^62 - 1 elements of 8 bytes, 2^65 - 8 bytes in all. That
    // does not fit in size_t, so the call must throw rather than go on with a wrapped size.
    EXPECT_THROW((void)fixed.allocate(SIZE_MAX / 4), std::bad_alloc);
    stl_allocator<uint64_t, kMemLabelRunTime> runTime(kLabelB);
    EXPECT_THROW((void)runTime.allocate(SIZE_MAX / 4), std::bad_alloc);
}
