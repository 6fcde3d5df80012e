#include "Runtime/Animation/Kinetra/KinetraAllocator.h"
#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/SmallBlockHeap.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <set>

using kinetra::memory::KinetraAllocator;

namespace
{
// Serves a custom label from the default allocator and keeps the blocks it handed out.
class CountingAllocator : public BaseAllocator
{
  public:
    CountingAllocator() : BaseAllocator("COUNTING"), m_Inner(GetMemoryManager().GetAllocatorForLabel(kMemDefault)) {}
    void* Allocate(size_t size, int alignment) override
    {
        void* block = m_Inner->Allocate(size, alignment);
        m_Live.insert(block);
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
    size_t Live() const { return m_Live.size(); }

  private:
    BaseAllocator* m_Inner;
    std::set<const void*> m_Live;
};
} // namespace

// Two allocators route every block to the label they were made with, never to the other's. (Blocks
// above the small-block size: small blocks go back to their heap without the label's allocator.)
TEST(KinetraAllocator, BlocksStayUnderTheirOwnLabel)
{
    CountingAllocator first, second;
    const MemLabel a = GetMemoryManager().RegisterCustomAllocator(&first);
    const MemLabel b = GetMemoryManager().RegisterCustomAllocator(&second);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    {
        KinetraAllocator byA(a), byB(b);
        void* p = byA.Allocate(1000, 64);
        void* q = byB.Allocate(SmallBlockHeap::kMaxSize + 64, 16);
        void* r = byA.Allocate(800, 4);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
        EXPECT_EQ(first.Live(), 2u);
        EXPECT_EQ(second.Live(), 1u);
        EXPECT_TRUE(first.Contains(p) && first.Contains(r) && second.Contains(q));
        byA.Deallocate(p);
        byA.Deallocate(r);
        byB.Deallocate(q);
        byA.Deallocate(nullptr);
        EXPECT_EQ(first.Live(), 0u);
        EXPECT_EQ(second.Live(), 0u);
    }
    GetMemoryManager().UnregisterCustomAllocator(b);
    GetMemoryManager().UnregisterCustomAllocator(a);
}

// The engine's own labels: Animation (25) and Director (83) are served by their label's
// allocator, whose count is back where it was once they are freed.
TEST(KinetraAllocator, AnimationAndDirectorLabelsFreeToZero)
{
    for (MemLabel label : {kMemAnimation, kMemDirector})
    {
        BaseAllocator* owner = GetMemoryManager().GetAllocatorForLabel(label);
        const int before = owner->GetAllocationCount();
        KinetraAllocator allocator(label);
        EXPECT_EQ(allocator.GetLabel(), label);
        void* blocks[4];
        for (int i = 0; i < 4; ++i)
        {
            blocks[i] = allocator.Allocate(size_t(48) << i, 16);
            ASSERT_NE(blocks[i], nullptr);
            EXPECT_TRUE(owner->Contains(blocks[i])) << label;
        }
        EXPECT_EQ(owner->GetAllocationCount(), before + 4) << label;
        for (void* p : blocks)
            allocator.Deallocate(p);
        allocator.Deallocate(nullptr);
        EXPECT_EQ(owner->GetAllocationCount(), before) << label;
    }
}
