#include "Runtime/Core/Allocator/AllocationHeader.h"
#include "Runtime/Core/Allocator/SmallBlockHeap.h"
#include "Runtime/Core/Allocator/TarvoDefaultAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Tests/Common/AllocatorTestSupport.h"
#include "Tests/Common/ConsoleCapture.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using DefaultAllocator = TarvoDefaultAllocator<LowLevelAllocator>;
} // namespace

// Every size of every class: aligned, owned only at its start, sized by its header, and no longer
// owned once freed; another allocator never claims it.
TEST(SmallBlockHeap, OwnershipIsExactForEverySize)
{
    DefaultAllocator allocator("TEST");
    DefaultAllocator other("OTHER");
    std::vector<char*> blocks;
    for (size_t size = 1; size <= SmallBlockHeap::kMaxSize; ++size)
    {
        char* block = static_cast<char*>(allocator.Allocate(size, 16));
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << size;
        EXPECT_TRUE(SmallBlockHeap::InRange(block));
        EXPECT_EQ(allocator.GetBlockSize(block), size);
        EXPECT_EQ(AllocationHeader::GetGap(block), 0u);
        FillPattern(block, size, static_cast<unsigned>(size));
        blocks.push_back(block);
    }
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        char* block = blocks[i];
        EXPECT_TRUE(allocator.Contains(block));
        EXPECT_FALSE(allocator.Contains(block + 16));
        EXPECT_FALSE(allocator.Contains(block - 16));
        EXPECT_FALSE(other.Contains(block));
        EXPECT_FALSE(other.TryDeallocate(block));
        EXPECT_TRUE(CheckPattern(block, i + 1, static_cast<unsigned>(i + 1))) << i + 1;
    }
    EXPECT_EQ(allocator.GetAllocationCount(), static_cast<int>(blocks.size()));
    for (char* block : blocks)
    {
        EXPECT_TRUE(allocator.TryDeallocate(block));
        EXPECT_FALSE(allocator.Contains(block));
    }
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
}

// The heap serves every size up to its limit at alignment 16, directly and through a heap-backed
// label; a larger or more aligned block is a registered system-heap block.
TEST(SmallBlockHeap, TheLimitSplitsTheTwoPaths)
{
    GetMemoryManager().InitializeMainThread();
    DefaultAllocator allocator("TEST");
    struct Case
    {
        size_t size;
        int alignment;
        bool small;
    };
    const Case cases[] = {{288, 16, true},
                          {296, 16, true},
                          {SmallBlockHeap::kMaxSize, 16, true},
                          {SmallBlockHeap::kMaxSize + 1, 16, false},
                          {296, 32, false}};
    for (const Case& c : cases)
    {
        void* direct = allocator.Allocate(c.size, c.alignment);
        void* labelled =
            MallocWithLabel(c.size, static_cast<size_t>(c.alignment), kMemDefault, kAllocateOptionNone, "", __LINE__);
        ASSERT_NE(direct, nullptr);
        ASSERT_NE(labelled, nullptr);
        EXPECT_EQ(SmallBlockHeap::InRange(direct), c.small) << c.size << " / " << c.alignment;
        EXPECT_EQ(SmallBlockHeap::InRange(labelled), c.small) << c.size << " / " << c.alignment;
        EXPECT_TRUE(allocator.Contains(direct));
        EXPECT_EQ(allocator.GetBlockSize(direct), c.size);
        EXPECT_EQ(allocator.GetUsedBytes(), c.size);
        allocator.Deallocate(direct);
        FreeWithLabel(labelled, kMemDefault);
        EXPECT_EQ(allocator.GetAllocationCount(), 0);
    }
}

// Reallocation inside a class keeps the block; across classes or to the system-heap path it
// moves the contents.
TEST(SmallBlockHeap, ReallocationStaysInPlaceWithinAClass)
{
    DefaultAllocator allocator("TEST");
    char* block = static_cast<char*>(allocator.Allocate(40, 16));
    FillPattern(block, 40, 1);
    EXPECT_EQ(allocator.Reallocate(block, 48, 16), block);
    EXPECT_EQ(allocator.GetBlockSize(block), 48u);
    EXPECT_EQ(allocator.GetUsedBytes(), 48u);
    char* grown = static_cast<char*>(allocator.Reallocate(block, 200, 16));
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(CheckPattern(grown, 40, 1));
    EXPECT_FALSE(allocator.Contains(block));
    char* large = static_cast<char*>(allocator.Reallocate(grown, 5000, 16));
    ASSERT_NE(large, nullptr);
    EXPECT_FALSE(SmallBlockHeap::InRange(large));
    EXPECT_TRUE(CheckPattern(large, 40, 1));
    EXPECT_TRUE(allocator.Contains(large));
    EXPECT_EQ(allocator.GetAllocationCount(), 1);
    EXPECT_EQ(allocator.GetUsedBytes(), 5000u);
    allocator.Deallocate(large);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
}

// Blocks made on some threads and freed on others keep their contents, and the counters add up
// once the threads are gone (their cached blocks and counts return to the heap).
TEST(SmallBlockHeap, BlocksMoveBetweenThreads)
{
    DefaultAllocator allocator("TEST");
    constexpr int kThreads = 4;
    constexpr int kRounds = 3000;
    std::mutex exchangeMutex;
    std::vector<std::pair<char*, size_t>> exchange;
    std::atomic<int> corrupt{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                uint32_t seed = 1234u + static_cast<uint32_t>(t);
                std::vector<std::pair<char*, size_t>> own;
                for (int i = 0; i < kRounds; ++i)
                {
                    seed = seed * 1664525u + 1013904223u;
                    const size_t size = 1 + (seed >> 8) % SmallBlockHeap::kMaxSize;
                    char* block = static_cast<char*>(allocator.Allocate(size, 16));
                    if (block == nullptr)
                    {
                        corrupt++;
                        return;
                    }
                    FillPattern(block, size, static_cast<unsigned>(size));
                    if (seed & 1)
                    {
                        std::lock_guard<std::mutex> lock(exchangeMutex);
                        exchange.emplace_back(block, size);
                    }
                    else
                        own.emplace_back(block, size);
                    if ((seed & 6) == 0)
                    {
                        std::pair<char*, size_t> taken{nullptr, 0};
                        {
                            std::lock_guard<std::mutex> lock(exchangeMutex);
                            if (!exchange.empty())
                            {
                                taken = exchange.back();
                                exchange.pop_back();
                            }
                        }
                        if (taken.first != nullptr)
                        {
                            if (!CheckPattern(taken.first, taken.second, static_cast<unsigned>(taken.second)))
                                corrupt++;
                            allocator.Deallocate(taken.first);
                        }
                    }
                }
                // Half of the own blocks outlive the thread.
                for (size_t i = 0; i < own.size(); ++i)
                {
                    if (i % 2 == 0)
                    {
                        if (!CheckPattern(own[i].first, own[i].second, static_cast<unsigned>(own[i].second)))
                            corrupt++;
                        allocator.Deallocate(own[i].first);
                    }
                    else
                    {
                        std::lock_guard<std::mutex> lock(exchangeMutex);
                        exchange.push_back(own[i]);
                    }
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(corrupt.load(), 0);
    size_t used = 0;
    for (const auto& entry : exchange)
        used += entry.second;
    EXPECT_EQ(allocator.GetAllocationCount(), static_cast<int>(exchange.size()));
    EXPECT_EQ(allocator.GetUsedBytes(), used);
    for (const auto& entry : exchange)
    {
        EXPECT_TRUE(CheckPattern(entry.first, entry.second, static_cast<unsigned>(entry.second)));
        EXPECT_TRUE(allocator.Contains(entry.first));
        allocator.Deallocate(entry.first);
    }
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
    // Blocks cached by the finished threads are handed out again.
    std::vector<void*> again;
    for (int i = 0; i < 2000; ++i)
        again.push_back(allocator.Allocate(64, 16));
    for (void* block : again)
        allocator.Deallocate(block);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
}

TEST(SmallBlockHeap, DoubleFreeIsReportedAndIgnored)
{
    DefaultAllocator allocator("TEST");
    void* block = allocator.Allocate(32, 16);
    void* neighbour = allocator.Allocate(32, 16);
    allocator.Deallocate(block);
    ConsoleCapture capture;
    EXPECT_TRUE(allocator.TryDeallocate(block));
    EXPECT_TRUE(capture.Contains("A memory block was freed twice."));
    EXPECT_EQ(allocator.GetAllocationCount(), 1);
    // The slot is handed out once only.
    void* first = allocator.Allocate(32, 16);
    void* second = allocator.Allocate(32, 16);
    EXPECT_NE(first, second);
    allocator.Deallocate(first);
    allocator.Deallocate(second);
    allocator.Deallocate(neighbour);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
}

// Freed under any label, a small block goes back to the allocator that made it; a block that
// outlives its allocator stays readable and its late free is dropped.
TEST(SmallBlockHeap, LabelledFreesFindTheOwner)
{
    GetMemoryManager().InitializeMainThread();
    BaseAllocator* gfx = GetMemoryManager().GetAllocatorForLabel(kMemTexture);
    BaseAllocator* defaultAllocator = GetMemoryManager().GetAllocatorForLabel(kMemDefault);
    const int gfxCount = gfx->GetAllocationCount();
    void* block = MallocWithLabel(100, 16, kMemTexture, kAllocateOptionNone, "", __LINE__);
    EXPECT_TRUE(SmallBlockHeap::InRange(block));
    EXPECT_EQ(GetMemoryManager().GetAllocatorContainingPtr(block), gfx);
    EXPECT_FALSE(defaultAllocator->Contains(block));
    EXPECT_EQ(gfx->GetAllocationCount(), gfxCount + 1);
    FreeWithLabel(block, kMemDefault);
    EXPECT_EQ(gfx->GetAllocationCount(), gfxCount);

    alignas(DefaultAllocator) unsigned char storage[sizeof(DefaultAllocator)];
    DefaultAllocator* shortLived = new (storage) DefaultAllocator("SHORT");
    char* survivor = static_cast<char*>(shortLived->Allocate(24, 16));
    FillPattern(survivor, 24, 5);
    shortLived->~DefaultAllocator();
    EXPECT_TRUE(CheckPattern(survivor, 24, 5));
    EXPECT_EQ(GetMemoryManager().GetAllocatorContainingPtr(survivor), nullptr);
    FreeWithLabel(survivor, kMemDefault);
    GetMemoryManager().FreeByOwner(survivor);
}

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

namespace
{
// A fresh system-heap block whose address is kept only in `slot`.
__attribute__((noinline)) void HideBlockIn(void* slot)
{
    void* payload = std::malloc(48);
    std::memcpy(slot, &payload, sizeof(payload));
}

void* HiddenBlock(const void* slot)
{
    void* payload;
    std::memcpy(&payload, slot, sizeof(payload));
    return payload;
}

__attribute__((noinline)) uintptr_t MaskedLeak()
{
    return reinterpret_cast<uintptr_t>(std::malloc(48)) ^ ~uintptr_t(0);
}
} // namespace

// Whatever order heaps take and give back their spans (neighbouring spans of different heaps,
// released ones taken again, a heap gone with live blocks), a system-heap block held only from
// a small block is reachable for the leak check, and one held from nowhere is still a leak.
TEST(SmallBlockHeap, EveryHeldSpanIsALeakCheckRoot)
{
    constexpr int kHeaps = 6;
    constexpr size_t kSizes[] = {16, 64, 160, 256};
    std::vector<std::unique_ptr<SmallBlockHeap>> heaps;
    std::vector<std::vector<void*>> blocks(kHeaps);
    const auto fill = [&](int h, size_t size)
    {
        void* block = heaps[h]->Allocate(size);
        ASSERT_NE(block, nullptr);
        HideBlockIn(block);
        blocks[h].push_back(block);
    };
    const auto empty = [&](int h)
    {
        for (void* block : blocks[h])
        {
            std::free(HiddenBlock(block));
            EXPECT_EQ(heaps[h]->TryFree(block), 1);
        }
        blocks[h].clear();
    };
    for (int h = 0; h < kHeaps; ++h)
    {
        heaps.push_back(std::make_unique<SmallBlockHeap>());
        ASSERT_TRUE(heaps.back()->IsActive());
    }
    for (size_t size : kSizes)
        for (int h = 0; h < kHeaps; ++h)
            fill(h, size);
    // Every other heap gives its spans back, splitting the held ones into runs of one...
    for (int h = 1; h < kHeaps; h += 2)
    {
        empty(h);
        heaps[h] = std::make_unique<SmallBlockHeap>();
    }
    // ...which new holders join again, in the released list's order, some in fresh spans.
    for (int h = 1; h < kHeaps; h += 2)
        for (size_t size : kSizes)
            fill(h, size);
    heaps[0].reset(); // its spans stay held with their live blocks
    for (int h = 2; h < kHeaps; h += 2)
        for (size_t size : {32, 96})
            fill(h, size);
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);

    const uintptr_t leak = MaskedLeak();
    EXPECT_NE(__lsan_do_recoverable_leak_check(), 0) << "the leak check did not run";
    std::free(reinterpret_cast<void*>(leak ^ ~uintptr_t(0)));

    for (void* block : blocks[0])
        std::free(HiddenBlock(block));
    for (int h = 1; h < kHeaps; ++h)
        empty(h);
    heaps.clear();
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}

namespace
{
void TouchChild(size_t size, bool afterFree)
{
    volatile char* block =
        static_cast<volatile char*>(MallocWithLabel(size, 16, kMemDefault, kAllocateOptionNone, "", __LINE__));
    block[size - 1] = 1;
    if (afterFree)
    {
        FreeWithLabel(const_cast<char*>(block), kMemDefault);
        (void)block[0];
    }
    else
        block[size] = 1;
    _exit(0);
}
} // namespace

// A block that fills its class exactly still ends at poisoned memory (the next slot's link), and
// a freed block is poisoned whole.
TEST(SmallBlockHeapDeathTest, SanitizerSeesOverrunsAndUseAfterFree)
{
    EXPECT_DEATH(TouchChild(32, false), "AddressSanitizer");
    EXPECT_DEATH(TouchChild(256, false), "AddressSanitizer");
    EXPECT_DEATH(TouchChild(100, true), "AddressSanitizer");
}
#endif
