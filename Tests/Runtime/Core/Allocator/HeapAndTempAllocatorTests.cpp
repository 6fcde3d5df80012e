/*
 * Exercises allocators that carve many blocks out of larger areas: the TLSF structure, the heap
 * that grows by pools, stacks with one owner thread, and a linear allocator shared by threads.
 * Most tests follow a request to the place that serves it, be it a pool, a separate large block,
 * the allocator's own area or an overflow label, and then check that freeing finds the same place
 * again. Random and threaded tests stamp each block with a fill byte, so overlapping blocks show
 * up as changed contents. Misuse is checked through captured console text. The thread-local and
 * overflow cases go through the process-wide memory manager, so its labels must already be set up.
 */
#include "Runtime/Core/Allocator/DynamicHeapAllocator.inl"
#include "Runtime/Core/Allocator/TempAllocators.h"
#include "Runtime/Core/Allocator/Tlsf.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Tests/Common/AllocatorTestSupport.h"
#include "Tests/Common/ConsoleCapture.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr size_t KB = 1024;
constexpr size_t MB = 1024 * 1024;
typedef DynamicHeapAllocator<LowLevelAllocator> Heap;
} // namespace

// Explicit instantiation makes the compiler generate every member of the template for this
// low-level allocator, including those no test calls, so all of them must compile with it.
template class DynamicHeapAllocator<LimitedLowLevelAllocator>;

TEST(Tlsf, RefusesPoolsBelowTheMinimum)
{
    EXPECT_EQ(tlsf::MinimumPoolSize(), 6576u);
    std::vector<char> memory(8192);
    ConsoleCapture capture;
    // One byte below the minimum is refused with a message; exactly the minimum is accepted below.
    EXPECT_EQ(tlsf::CreateWithPool(memory.data(), 6575), nullptr);
    EXPECT_TRUE(capture.Contains("tlsf_create: Pool size must be at least 6576 bytes.\n"));
    void* instance = tlsf::CreateWithPool(memory.data(), 6576);
    ASSERT_NE(instance, nullptr);
    void* block = tlsf::MemAlign(instance, 8, 16);
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(tlsf::MemAlign(instance, 8, 64), nullptr); // only one minimum block fits
    tlsf::Free(instance, block);
    EXPECT_TRUE(tlsf::Check(instance));
}

TEST(Tlsf, RandomUseKeepsBlocksDisjointAndTheStructureSound)
{
    std::vector<char> memory(MB);
    void* instance = tlsf::CreateWithPool(memory.data(), memory.size());
    struct Live
    {
        unsigned char* block;
        size_t size;
        unsigned char fill;
    };
    std::vector<Live> live;
    std::mt19937 random(11);
    for (int i = 0; i < 20000; ++i)
    {
        if (!live.empty() && random() % 2 == 0)
        {
            const size_t at = random() % live.size();
            Live item = live[at];
            // Every byte must still carry the fill of its own block. A neighbour that overlapped
            // it, or allocator data written into it, would show here.
            for (size_t k = 0; k < item.size; ++k)
                ASSERT_EQ(item.block[k], item.fill);
            if (random() % 4 == 0)
            {
                const size_t newSize = 1 + random() % 3000;
                // A null result means the block could not be resized where it is and remains as it
                // was. The step then falls through and frees it.
                if (tlsf::ReallocInPlace(instance, item.block, newSize) != nullptr)
                {
                    // The stored size and the fill are both brought up to the new size, because a
                    // grown tail does not hold the fill byte yet and would fail the next check.
                    live[at].size = newSize;
                    memset(item.block, item.fill, newSize);
                    ASSERT_GE(tlsf::BlockSize(item.block), newSize);
                    continue;
                }
            }
            tlsf::Free(instance, item.block);
            live[at] = live.back();
            live.pop_back();
        }
        else
        {
            const size_t size = 1 + random() % 3000;
            // Shifts of 0 to 4 give alignments of 8, 16, 32, 64 and 128.
            const size_t alignment = size_t(8) << (random() % 5);
            // A pool that has no fitting hole is an ordinary outcome of random use, so the step is
            // skipped instead of failing.
            unsigned char* block = static_cast<unsigned char*>(tlsf::MemAlign(instance, alignment, size));
            if (block == nullptr)
                continue;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u);
            ASSERT_GE(tlsf::BlockSize(block), size);
            const unsigned char fill = static_cast<unsigned char>(random());
            memset(block, fill, size);
            live.push_back({block, size, fill});
        }
    }
    EXPECT_TRUE(tlsf::Check(instance));
    for (const Live& item : live)
        tlsf::Free(instance, item.block);
    EXPECT_TRUE(tlsf::Check(instance));
    // Everything merged back into one block: the largest request fits again.
    EXPECT_NE(tlsf::MemAlign(instance, 8, MB - 64 * KB), nullptr);
}

TEST(DynamicHeapAllocator, RequestSizeDecidesBetweenPoolsAndLargeBlocks)
{
    Heap heap(MB, 0, true, "ALLOC_FALLBACK");
    // Twice the pool size can never fit a pool, so the request becomes a large block of its own.
    void* huge = heap.Allocate(2 * MB, 16);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetLargeBlockCount(), 1);
    void* medium = heap.Allocate(300 * KB, 16); // no pool to try, and too big to open one
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetLargeBlockCount(), 2);
    void* small = heap.Allocate(200 * KB, 16); // opens a pool
    EXPECT_EQ(heap.GetPoolCount(), 1);
    // Large blocks count with the size asked for and the pool with its full size: 2048 + 300 +
    // 1024 = 3372 KB.
    EXPECT_EQ(heap.GetReservedBytes(), 2 * MB + 300 * KB + MB);
    void* fits = heap.Allocate(300 * KB, 16); // the front pool has room
    EXPECT_EQ(heap.GetLargeBlockCount(), 2);
    // The pool already holds 200 + 300 KB, which leaves less than 524 KB of its 1024, and a
    // request this big does not open another pool.
    void* tooBig = heap.Allocate(600 * KB, 16); // the front pool is too full
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_EQ(heap.GetLargeBlockCount(), 3);
    for (void* block : {huge, medium, small, fits, tooBig})
        EXPECT_TRUE(heap.Contains(block));
    EXPECT_TRUE(heap.CheckIntegrity());

    heap.Deallocate(small);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    heap.Deallocate(fits); // the pool's last block: the pool goes
    EXPECT_EQ(heap.GetPoolCount(), 0);
    for (void* block : {huge, medium, tooBig})
        EXPECT_TRUE(heap.TryDeallocate(block));
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
    EXPECT_EQ(heap.GetUsedBytes(), 0u);
    EXPECT_EQ(heap.GetAllocationCount(), 0);
    int local;
    // An address that is in no pool and is no large block is refused without a free.
    EXPECT_FALSE(heap.TryDeallocate(&local));
}

TEST(DynamicHeapAllocator, ReallocationKeepsContentsAcrossPoolsAndLargeBlocks)
{
    Heap heap(64 * KB, 0, true, "TEST");
    char* block = static_cast<char*>(heap.Allocate(100, 16));
    for (int i = 0; i < 100; ++i)
        block[i] = static_cast<char>(i);
    // The first two sizes fit a 64 KB pool, 200 KB cannot and has to become a large block, and 50
    // bytes shrinks it again, so the contents are carried across both kinds of storage.
    for (size_t size : {size_t(200), size_t(10 * KB), size_t(200 * KB), size_t(50)})
    {
        block = static_cast<char*>(heap.Reallocate(block, size, 32));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 32, 0u);
        // 50 is the smallest size in the sequence, so the first 50 bytes must survive every step.
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(block[i], static_cast<char>(i));
        EXPECT_GE(heap.GetBlockSize(block), size);
    }
    // Reallocating to zero frees the block and returns null, so the count drops to zero without a
    // Deallocate.
    EXPECT_EQ(heap.Reallocate(block, 0, 16), nullptr);
    EXPECT_EQ(heap.GetAllocationCount(), 0);
}

TEST(DynamicHeapAllocator, RefusedPoolIsRetriedAtHalfTheSize)
{
    // The limit keeps a pointer to this list, so the list is declared first and outlives it.
    std::vector<size_t> requests;
    const ScopedLowLevelLimit limit(256 * KB, &requests);
    {
        DynamicHeapAllocator<LimitedLowLevelAllocator> heap(MB, 0, true, "TEST");
        void* block = heap.Allocate(10 * KB, 16);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(heap.GetPoolCount(), 1);
        // 1 MB and 512 KB both exceed the limit and are refused; 256 KB just meets it and becomes
        // the pool.
        EXPECT_EQ(heap.GetReservedBytes(), 256 * KB);
        // An assert, because the lines below index the first three entries.
        ASSERT_GE(requests.size(), 3u);
        EXPECT_EQ(requests[0], MB);
        EXPECT_EQ(requests[1], 512 * KB);
        EXPECT_EQ(requests[2], 256 * KB);
        heap.Deallocate(block);
    }
}

TEST(DynamicHeapAllocator, SizeOverflowIsReported)
{
    Heap heap(MB, 0, true, "TEST");
    ConsoleCapture capture;
    // Adding more than 20 bytes for bookkeeping and alignment would wrap past SIZE_MAX to a tiny
    // number, so the overflow must be caught before memory is requested.
    EXPECT_EQ(heap.Allocate(SIZE_MAX - 20, 16), nullptr);
    EXPECT_TRUE(capture.Contains("Size overflow in allocator."));
}

TEST(DynamicHeapAllocator, ThreadsShareOneLockedHeap)
{
    Heap heap(256 * KB, 0, true, "TEST");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&heap, t]
            {
                std::mt19937 random(t);
                std::vector<std::pair<char*, size_t>> live;
                for (int i = 0; i < 3000; ++i)
                {
                    if (!live.empty() && random() % 2)
                    {
                        auto item = live.back();
                        live.pop_back();
                        // The fill is the thread's own index, so a block handed to two threads at
                        // once would show the other's value.
                        for (size_t k = 0; k < item.second; ++k)
                            ASSERT_EQ(item.first[k], static_cast<char>(t));
                        heap.Deallocate(item.first);
                    }
                    else
                    {
                        const size_t size = 8 + random() % 2000;
                        char* block = static_cast<char*>(heap.Allocate(size, 16));
                        ASSERT_NE(block, nullptr);
                        memset(block, t, size);
                        live.push_back({block, size});
                    }
                }
                for (auto& item : live)
                    heap.Deallocate(item.first);
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Every thread frees its leftovers, so no block remains and the last pool must have gone with
    // them.
    EXPECT_EQ(heap.GetAllocationCount(), 0);
    EXPECT_EQ(heap.GetPoolCount(), 0);
}

// ---------------------------------------------------------------------------------------------

TEST(StackAllocator, OutOfOrderFreesAreReclaimedWhenTheTopGoes)
{
    StackAllocator stack(4 * KB, kMemTempOverflow, "TEST");
    void* a = stack.Allocate(100, 16);
    void* b = stack.Allocate(100, 16);
    void* c = stack.Allocate(100, 16);
    ASSERT_TRUE(stack.InOwnBlock(a) && stack.InOwnBlock(b) && stack.InOwnBlock(c));
    stack.Deallocate(b);
    // The count drops at once, although the memory of a block below the top cannot be reused yet.
    EXPECT_EQ(stack.GetAllocationCount(), 2);
    // b's memory is still held: the next block comes after c.
    void* d = stack.Allocate(16, 16);
    EXPECT_GT(d, c);
    stack.Deallocate(d);
    // Freeing the top block moves the top back, so an equal request gets the same address again.
    EXPECT_EQ(stack.Allocate(16, 16), d);
    stack.Deallocate(d);
    stack.Deallocate(c); // pops c and the freed b
    void* e = stack.Allocate(16, 16);
    // The new block lies between a and c, in the space b held, which shows that popping c also
    // released b.
    EXPECT_LT(e, c);
    EXPECT_GT(e, a);
    stack.Deallocate(e);
    stack.Deallocate(a);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.GetUsedBytes(), 0u);
    EXPECT_EQ(stack.GetOverheadBytes(), 0u);
}

TEST(StackAllocator, FullStackOverflowsToItsLabelAndFreesThere)
{
    StackAllocator stack(4 * KB, kMemTempOverflow, "TEST");
    BaseAllocator* overflow = GetMemoryManager().GetAllocatorForLabel(kMemTempOverflow);
    // The label's allocator is shared with the rest of the process, so counts are compared with
    // this starting value and not with zero.
    const int overflowCount = overflow->GetAllocationCount();
    void* inside = stack.Allocate(3 * KB, 16);
    // 3 KB of 4 KB are taken, so 2 KB more cannot fit and the overflow label serves the request.
    void* outside = stack.Allocate(2 * KB, 16);
    EXPECT_TRUE(stack.InOwnBlock(inside));
    EXPECT_FALSE(stack.InOwnBlock(outside));
    EXPECT_EQ(overflow->GetAllocationCount(), overflowCount + 1);
    // Contains also covers blocks the stack placed in its overflow label, whereas InOwnBlock
    // covers only the stack's own memory.
    EXPECT_TRUE(stack.Contains(outside));
    EXPECT_EQ(stack.GetBlockSize(outside), 2 * KB);
    stack.Deallocate(outside);
    EXPECT_EQ(overflow->GetAllocationCount(), overflowCount);
    stack.Deallocate(inside);
}

TEST(StackAllocator, ReallocationGrowsTheTopInPlace)
{
    StackAllocator stack(4 * KB, kMemTempOverflow, "TEST");
    char* a = static_cast<char*>(stack.Allocate(64, 16));
    char* top = static_cast<char*>(stack.Allocate(64, 16));
    memset(top, 7, 64);
    // Nothing lies above the top block, so it can grow without moving.
    EXPECT_EQ(stack.Reallocate(top, 1000, 16), top);
    EXPECT_EQ(stack.GetBlockSize(top), 1000u);
    EXPECT_EQ(stack.Reallocate(a, 32, 16), a);                      // shrinking below the top stays
    char* moved = static_cast<char*>(stack.Reallocate(a, 128, 16)); // growing below the top moves
    EXPECT_NE(moved, a);
    // 10 KB is more than the whole 4 KB stack, so no position inside it could serve this request.
    char* big = static_cast<char*>(stack.Reallocate(top, 10 * KB, 16)); // too big: overflow label
    EXPECT_FALSE(stack.InOwnBlock(big));
    // Only the first 64 bytes were ever written, although the block had grown to 1000.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(big[i], 7);
    stack.Deallocate(big);
    // The old places of a and top were given up by reallocation but still lie below this block.
    // Freeing it as the top releases them too, which leaves the stack empty.
    stack.Deallocate(moved);
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(TLSAllocator, ThreadsWithoutAStackGetNothing)
{
    MemoryManager& manager = GetMemoryManager();
    BaseAllocator* tls = manager.GetAllocatorForLabel(kMemTempAlloc);
    ASSERT_STREQ(tls->GetName(), "ALLOC_TEMP_THREAD");
    // The thread running the test already has a stack; the new thread below starts without one.
    EXPECT_TRUE(tls->IsAvailable());
    // The temporary thread is joined within the same statement, since destroying a thread that is
    // still joinable would terminate the program.
    std::thread(
        [tls]
        {
            EXPECT_FALSE(tls->IsAvailable());
            // Without a stack the result is null; the allocator does not fall back to another heap
            // on its own.
            EXPECT_EQ(tls->Allocate(16, 16), nullptr);
            int local;
            EXPECT_FALSE(tls->TryDeallocate(&local));
            // Attaching gives the thread a stack that overflows to label 3; detaching releases it.
            GetMemoryManager().AttachThread(16 * KB);
            EXPECT_TRUE(tls->IsAvailable());
            void* block = MallocWithLabel(100, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
            EXPECT_TRUE(tls->Contains(block));
            FreeWithLabel(block, kMemTempAlloc);
            // The block was freed first, so the thread's stack is empty when it is released.
            GetMemoryManager().DetachThread();
            EXPECT_FALSE(tls->IsAvailable());
        })
        .join();
}

TEST(TLSAllocator, SecondInstanceIsReported)
{
    ConsoleCapture capture;
    // The manager already owns the first instance, so constructing this one is enough to trigger
    // the report. The capture has to exist before it.
    TLSAllocator<StackAllocator> second("SECOND");
    EXPECT_TRUE(capture.Contains("Only one instance of the TLS allocator is allowed because of TLS implementation"));
}

// ---------------------------------------------------------------------------------------------

TEST(ThreadsafeLinearAllocator, LargeRequestsGoToTheOverflowLabel)
{
    ThreadsafeLinearAllocator linear(256 * KB, 4, "TEST");
    // 256 KB - 32 is the largest request a 256 KB block accepts; the one below is a single byte
    // larger and overflows.
    void* fits = linear.Allocate(256 * KB - 32, 16);
    EXPECT_EQ(linear.GetOverflowCount(), 0);
    void* over = linear.Allocate(256 * KB - 31, 16);
    EXPECT_EQ(linear.GetOverflowCount(), 1);
    EXPECT_TRUE(linear.Contains(fits));
    EXPECT_TRUE(linear.Contains(over));
    EXPECT_EQ(linear.GetBlockSize(over), 256 * KB - 31);
    linear.Deallocate(over);
    linear.Deallocate(fits);
    // The counter follows live overflow blocks, so it returns to zero when they are freed.
    EXPECT_EQ(linear.GetOverflowCount(), 0);
}

TEST(ThreadsafeLinearAllocator, FullBlocksAreReusedOnceEmpty)
{
    ThreadsafeLinearAllocator linear(4 * KB, 2, "TEST");
    std::vector<void*> blocks;
    for (int i = 0; i < 40; ++i)
        blocks.push_back(linear.Allocate(200, 16)); // 231 bytes each: 17 per block
    // Two blocks hold 2 * 17 = 34 allocations, so the other six of the 40 go to the overflow
    // label.
    EXPECT_EQ(linear.GetBlockCount(), 2);
    EXPECT_GT(linear.GetOverflowCount(), 0); // both blocks full
    for (void* block : blocks)
        linear.Deallocate(block);
    EXPECT_EQ(linear.GetOverflowCount(), 0);
    void* again = linear.Allocate(200, 16);
    // The emptied blocks serve the new request: nothing overflows and no third block is made.
    EXPECT_EQ(linear.GetOverflowCount(), 0);
    EXPECT_EQ(linear.GetBlockCount(), 2);
    linear.Deallocate(again);
}

TEST(ThreadsafeLinearAllocator, DoubleFreeAndOldBlocksAreReported)
{
    ThreadsafeLinearAllocator linear(64 * KB, 4, "TEST");
    ConsoleCapture capture;
    void* block = linear.Allocate(64, 16);
    void* reallocated = linear.Reallocate(block, 32, 16);
    EXPECT_EQ(reallocated, block);
    linear.Deallocate(block);
    // Shrinking in place must leave the block freeable, so its first free is silent and only the
    // second is reported.
    EXPECT_FALSE(capture.Contains("Invalid memory pointer"));
    linear.Deallocate(block);
    EXPECT_TRUE(capture.Contains("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!"));

    void* kept = linear.Allocate(64, 16);
    // A block may live through three frame ends without a message; the fourth one reports it.
    for (int frame = 1; frame <= 3; ++frame)
    {
        linear.EndFrame(false);
        EXPECT_FALSE(capture.Contains("more than 4 frames old")) << frame;
    }
    linear.EndFrame(false);
    EXPECT_TRUE(capture.Contains("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not "
                                 "allowed and likely a leak"));
    linear.EndFrame(true);
    EXPECT_EQ(capture.Count("Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will "
                            "impact performance"),
              1u);
    // The leak message is given once: a second call with the same block still live adds no further
    // line.
    linear.EndFrame(true);
    EXPECT_EQ(capture.Count("remaining Allocations"), 1u);
    linear.Deallocate(kept);
}

TEST(ThreadsafeLinearAllocator, ManyThreadsAllocateAndFreeEachOthersBlocks)
{
    ThreadsafeLinearAllocator linear(16 * KB, 8, "TEST");
    constexpr int kThreads = 4;
    constexpr int kPerThread = 4000;
    // Each thread changes only its own inner list and the outer one keeps its size, so no lock is
    // needed.
    std::vector<std::vector<char*>> produced(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kPerThread; ++i)
                {
                    // Sizes cycle through 8, 48, 88, 128 and 168. About two thirds of the 16000
                    // blocks stay live, far more than the eight 16 KB blocks hold, so overflow
                    // blocks are mixed in as well.
                    char* block = static_cast<char*>(linear.Allocate(8 + (i % 5) * 40, 16));
                    ASSERT_NE(block, nullptr);
                    // Eight bytes is the smallest size, so the tag fits every block.
                    memset(block, t + 1, 8);
                    produced[t].push_back(block);
                    if (i % 3 == 0)
                    {
                        linear.Deallocate(produced[t].back());
                        produced[t].pop_back();
                    }
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    // The joined threads are dropped, because the second loop would otherwise call join on them
    // again, which throws.
    threads.clear();
    // Each thread frees another thread's blocks.
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                // Taking the next thread's list means each list is freed by exactly one thread;
                // thread 3 takes list 0 and expects the tag 1.
                for (char* block : produced[(t + 1) % kThreads])
                {
                    ASSERT_EQ(block[0], static_cast<char>((t + 1) % kThreads + 1));
                    linear.Deallocate(block);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(linear.GetOverflowCount(), 0);
    EXPECT_EQ(linear.GetUsedBytes(), 0u);
}

TEST(StackAllocator, BlockFreedOnAnotherThreadIsReportedNotHandedToTheSystemHeap)
{
    void* block = MallocWithLabel(64, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
    ASSERT_STREQ(GetMemoryManager().GetAllocatorContainingPtr(block)->GetName(), "ALLOC_TEMP_THREAD");
    {
        ConsoleCapture capture;
        std::thread(
            [block]
            {
                // The freeing thread gets a stack of its own, so the free reaches a valid stack
                // that does not hold this block.
                GetMemoryManager().AttachThread(16 * KB);
                FreeWithLabel(block, kMemTempAlloc);
                GetMemoryManager().DetachThread();
            })
            .join();
        EXPECT_TRUE(capture.Contains("freed on another thread"));
    }
    // The reported free changed nothing in the owner's stack, so the block is still live there and
    // is released here.
    FreeWithLabel(block, kMemTempAlloc); // its own thread still can
}
