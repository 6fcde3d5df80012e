/*
 * Exercises allocators that must recognise their own blocks, and the address registry that answers
 * such questions from the pointer value alone. The tests allocate, stamp blocks with a seeded
 * pattern, resize or free them, and then compare contents, ownership answers and byte counters.
 * The registry tests use made-up addresses and follow its node memory as entries come and go. Two
 * tests cover the system heap under contention and page-guarded blocks, where the position of the
 * block's end decides whether an overrun faults. Blocks taken directly from malloc serve as
 * foreign pointers and go back through free, never through the allocator under test.
 */
#include "Runtime/Core/Allocator/AllocationHeader.h"
#include "Runtime/Core/Allocator/PointerRegistry.h"
#include "Runtime/Core/Allocator/SmallBlockHeap.h"
#include "Runtime/Core/Allocator/TarvoDefaultAllocator.h"
#include "Tests/Common/AllocatorTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

TEST(TarvoDefaultAllocator, HeaderRecordsSizeAndGap)
{
    TarvoDefaultAllocator<LowLevelAllocator> allocator("TEST");
    for (int alignment : {16, 32, 64, 256})
    {
        for (int i = 0; i < 16; ++i)
        {
            // Sizes run from 1 to 196 in steps of 13, so odd and even sizes both occur.
            const size_t size = 1 + i * 13;
            char* block = static_cast<char*>(allocator.Allocate(size, alignment));
            ASSERT_NE(block, nullptr);
            ASSERT_TRUE(IsAligned(block, alignment));
            EXPECT_EQ(allocator.GetBlockSize(block), size);
            // The 8 bytes right before the block hold the size shifted left by one, with the
            // lowest bit telling whether a gap precedes the header. A 14-byte block stores 28
            // without a gap and 29 with one.
            uint64_t header;
            memcpy(&header, block - 8, 8);
            EXPECT_EQ(header >> 1, size);
            const size_t gap = AllocationHeader::GetGap(block);
            EXPECT_EQ((header & 1) != 0, gap != 0);
            if (gap != 0)
            {
                // The gap lies before the header, so it starts at block - 8 - gap. Only its first
                // gap - 4 bytes are compared with the fill. The subtraction is unsigned, so the
                // loop relies on a nonzero gap being at least four bytes long.
                EXPECT_LT(gap, static_cast<size_t>(alignment));
                const unsigned char* fill = reinterpret_cast<unsigned char*>(block - 8 - gap);
                for (size_t k = 0; k < gap - 4; ++k)
                    ASSERT_EQ(fill[k], 0xAA);
            }
            allocator.Deallocate(block);
        }
    }
}

TEST(TarvoDefaultAllocator, ReallocationKeepsContentsWhenTheGapChanges)
{
    TarvoDefaultAllocator<LowLevelAllocator> allocator("TEST");
    size_t size = 24;
    char* block = static_cast<char*>(allocator.Allocate(size, 64));
    FillPattern(block, size, 3);
    // Alignment and size both go up and down between steps, so the distance from the underlying
    // memory to the user data changes and the contents have to be carried to the right place.
    const int alignments[] = {256, 16, 128, 32, 64, 16};
    const size_t sizes[] = {4000, 100, 70000, 50, 3000, 10};
    for (int step = 0; step < 6; ++step)
    {
        char* moved = static_cast<char*>(allocator.Reallocate(block, sizes[step], alignments[step]));
        ASSERT_NE(moved, nullptr);
        ASSERT_TRUE(IsAligned(moved, alignments[step]));
        // Only the part common to both sizes must survive: going from 4000 to 100 bytes keeps 100,
        // going from 100 to 70000 also keeps 100.
        const size_t kept = size < sizes[step] ? size : sizes[step];
        ASSERT_TRUE(CheckPattern(moved, kept, 3)) << "step " << step;
        size = sizes[step];
        // A grown block has an undefined tail, so the whole new size is stamped again before the
        // next step checks it.
        FillPattern(moved, size, 3);
        // If the block did not move, its old address is still owned, so null is asked about
        // instead, which must also be answered with false.
        EXPECT_FALSE(allocator.Contains(block == moved ? nullptr : block));
        EXPECT_TRUE(allocator.Contains(moved));
        block = moved;
    }
    // Six reallocations must still count as one live block, with only its last size, 10 bytes, in
    // use.
    EXPECT_EQ(allocator.GetAllocationCount(), 1);
    EXPECT_EQ(allocator.GetUsedBytes(), size);
    allocator.Deallocate(block);
}

TEST(TarvoDefaultAllocator, CountersFollowTheLiveBlocks)
{
    TarvoDefaultAllocator<LowLevelAllocator> allocator("TEST");
    void* a = allocator.Allocate(100, 16);
    void* b = allocator.Allocate(1000, 16);
    EXPECT_EQ(allocator.GetAllocationCount(), 2);
    EXPECT_EQ(allocator.GetUsedBytes(), 1100u);
    // Each block reserves 23 bytes beyond its size: the 8-byte header plus the 15 bytes that a
    // 16-byte alignment can cost at worst. Two blocks give 1100 + 46 = 1146.
    EXPECT_EQ(allocator.GetReservedBytes(), 1100u + 2 * 23);
    allocator.Deallocate(b);
    EXPECT_EQ(allocator.GetUsedBytes(), 100u);
    // The peak keeps the highest total, 1100, after the larger block is gone.
    EXPECT_EQ(allocator.GetPeakUsedBytes(), 1100u);
    allocator.Deallocate(a);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
    EXPECT_EQ(allocator.GetReservedBytes(), 0u);
    // Only the registry's permanent upper levels remain: 2 KB for the 1 TB range and 1 KB per
    // 4 GB window.
    EXPECT_LE(allocator.GetOverheadBytes(), 2 * (2048u + 1024u));
}

TEST(TarvoDefaultAllocator, OwnershipIsAnsweredWithoutTouchingForeignMemory)
{
    TarvoDefaultAllocator<LowLevelAllocator> allocator("TEST");
    void* own = allocator.Allocate(64, 16);
    void* foreign = malloc(64);
    int local = 0;
    EXPECT_TRUE(allocator.Contains(own));
    EXPECT_FALSE(allocator.Contains(foreign));
    EXPECT_FALSE(allocator.Contains(&local));
    // Only the exact start of a block counts as owned; an address inside it does not.
    EXPECT_FALSE(allocator.Contains(static_cast<char*>(own) + 16));
    EXPECT_FALSE(allocator.Contains(nullptr));
    // A refused pointer is left untouched, which is why it can still be passed to free at the end.
    EXPECT_FALSE(allocator.TryDeallocate(foreign));
    EXPECT_TRUE(allocator.TryDeallocate(own));
    EXPECT_FALSE(allocator.Contains(own));
    free(foreign);
}

TEST(PointerRegistry, TracksAddressesAcrossTheWholeUserSpace)
{
    PointerRegistry registry;
    // Addresses typical of the brk heap, mmap regions and stacks on x86-64, and many 4 GiB windows.
    std::vector<uintptr_t> addresses = {0x1000, 0x55d0'1234'5670, 0x7f12'3456'7890, 0x7ffd'ffff'fff0,
                                        0x0000'7fff'ffff'fff0};
    // One address in each of 64 neighbouring 4 GiB windows; window 3 gives 0x3'0000'0100. None of
    // these addresses is ever dereferenced, the registry only uses their bits.
    for (uintptr_t window = 0; window < 64; ++window)
        addresses.push_back((window << 32) | 0x100);
    for (uintptr_t address : addresses)
        ASSERT_TRUE(registry.Add(reinterpret_cast<void*>(address)));
    for (uintptr_t address : addresses)
    {
        EXPECT_TRUE(registry.Contains(reinterpret_cast<void*>(address)));
        // The next 16-byte slot was not added, so a registry that rounded addresses more coarsely
        // would answer wrongly here.
        EXPECT_FALSE(registry.Contains(reinterpret_cast<void*>(address + 16)));
    }
    // An address with bit 56 set lies outside the range the registry maps, and Add reports that by
    // returning false.
    EXPECT_FALSE(registry.Add(reinterpret_cast<void*>(uintptr_t(1) << 56)));
    const size_t withBlocks = registry.GetOverheadBytes();
    for (uintptr_t address : addresses)
        ASSERT_TRUE(registry.Remove(reinterpret_cast<void*>(address)));
    // A second removal finds nothing and must say so rather than upset the node counts.
    EXPECT_FALSE(registry.Remove(reinterpret_cast<void*>(addresses[0])));
    // Every per-window node went; the upper levels stay.
    std::set<uintptr_t> windows, middles, leaves;
    // The shifts give the range each node maps: 32 MB, 256 KB and 8 KB. A 32 MB node has 128
    // children and takes 128 * 8 + 8 = 1032 bytes; a 256 KB node has 32 and takes 32 * 8 + 8 =
    // 264. Sets are used because addresses can share nodes: 0x1000 and 0x100 both shift to leaf 0,
    // which must be counted once.
    for (uintptr_t address : addresses)
    {
        windows.insert(address >> 25);
        middles.insert(address >> 18);
        leaves.insert(address >> 13);
    }
    EXPECT_EQ(withBlocks - registry.GetOverheadBytes(),
              windows.size() * 1032 + middles.size() * 264 + leaves.size() * 136);
}

TEST(PointerRegistry, LeafIsFreedWithTheLastBlockOfItsRange)
{
    PointerRegistry registry;
    const uintptr_t base = 0x7f00'0000'2000; // 8 KB aligned: one leaf maps 8 KB
    registry.Add(reinterpret_cast<void*>(base));
    // 0x1ff0 is the last 16-byte slot of the first leaf and 0x2000 the first slot of the next, so
    // the two sides of the boundary are covered.
    registry.Add(reinterpret_cast<void*>(base + 0x1ff0));
    registry.Add(reinterpret_cast<void*>(base + 0x2000)); // next leaf
    const size_t full = registry.GetOverheadBytes();
    registry.Remove(reinterpret_cast<void*>(base));
    // The leaf still holds its second address, so no memory may be released yet.
    EXPECT_EQ(registry.GetOverheadBytes(), full);
    registry.Remove(reinterpret_cast<void*>(base + 0x1ff0));
    // Only the 136 bytes of one leaf go. The block in the neighbouring leaf keeps the shared
    // parent nodes alive.
    EXPECT_EQ(registry.GetOverheadBytes(), full - 136);
}

TEST(PointerRegistry, AgreesWithAReferenceSetUnderRandomUse)
{
    PointerRegistry registry;
    // The upper levels of the four regions, made once.
    for (uintptr_t region = 0; region < 4; ++region)
    {
        // Upper levels stay after a removal, so adding and removing one address per region builds
        // them in advance. Without this the baseline would be too low and the final comparison
        // would fail.
        registry.Add(reinterpret_cast<void*>(region << 36));
        registry.Remove(reinterpret_cast<void*>(region << 36));
    }
    const size_t upper = registry.GetOverheadBytes();
    std::set<uintptr_t> reference;
    // A fixed seed repeats the same sequence in each run, so a failure can be reproduced.
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i)
    {
        // A few clustered regions so that nodes are shared and released.
        const uintptr_t region = (random() % 4) << 36;
        // 50000 slots of 16 bytes span 800000 bytes, about 98 leaves per region, so leaves
        // repeatedly fill and empty.
        const uintptr_t address = region | ((random() % 50000) << 4);
        // Removals also hit addresses that are absent, and the return value must match whether the
        // set really erased something.
        if (random() % 3 == 0)
            EXPECT_EQ(registry.Remove(reinterpret_cast<void*>(address)), reference.erase(address) == 1);
        else
        {
            // The address may already be present. A repeated Add must still amount to one entry,
            // just as the set ignores a repeated insert, so that one Remove clears it.
            registry.Add(reinterpret_cast<void*>(address));
            reference.insert(address);
        }
    }
    for (int i = 0; i < 5000; ++i)
    {
        const uintptr_t address = ((random() % 4) << 36) | ((random() % 50000) << 4);
        EXPECT_EQ(registry.Contains(reinterpret_cast<void*>(address)), reference.count(address) == 1);
    }
    for (uintptr_t address : reference)
        registry.Remove(reinterpret_cast<void*>(address));
    EXPECT_EQ(registry.GetOverheadBytes(), upper);
}

// Threads grow, shrink and free system-heap blocks side by side, so addresses one thread's
// reallocation gives back are soon handed to another: every live block stays registered exactly
// once (a block that grows in place keeps its entry) and the counters return to zero.
TEST(TarvoDefaultAllocator, ConcurrentReallocationKeepsEveryBlockRegisteredOnce)
{
    TarvoDefaultAllocator<LowLevelAllocator> allocator("TEST");
    void* foreign = malloc(600);
    bool owned = true;
    // Null alone could also mean that memory ran out, so the owned flag is what tells a refusal
    // apart. The refused block stays valid and is freed at the end.
    EXPECT_EQ(allocator.ReallocateIfOwned(foreign, 1200, 16, &owned), nullptr);
    EXPECT_FALSE(owned);
    std::vector<std::thread> threads;
    // The workers add their failed checks to this counter, and it is tested once they have been
    // joined.
    std::atomic<int> failures{0};
    for (unsigned t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                std::mt19937 random(t + 1);
                struct Held
                {
                    char* block;
                    size_t size;
                    unsigned seed;
                };
                std::vector<Held> held;
                for (int step = 0; step < 3000; ++step)
                {
                    // Sizes start one byte above the small block limit, so these requests are
                    // served by the system heap.
                    const size_t size = SmallBlockHeap::kMaxSize + 1 + random() % 20000;
                    // Each thread first collects eight blocks. After that about a quarter of the
                    // steps allocate, a quarter free and half reallocate. Since eight blocks are
                    // held before the other branches run, the modulo below never divides by zero.
                    if (held.size() < 8 || random() % 4 == 0)
                    {
                        char* block = static_cast<char*>(allocator.Allocate(size, 16));
                        FillPattern(block, size, step);
                        held.push_back({block, size, static_cast<unsigned>(step)});
                        continue;
                    }
                    Held& h = held[random() % held.size()];
                    if (random() % 3 == 0)
                    {
                        failures += !CheckPattern(h.block, h.size, h.seed) || !allocator.Contains(h.block);
                        allocator.Deallocate(h.block);
                        // The last entry fills the hole before the list shrinks; if the chosen
                        // entry is itself the last, this is a harmless self-assignment.
                        h = held.back();
                        held.pop_back();
                        continue;
                    }
                    bool mine = false;
                    char* moved = static_cast<char*>(allocator.ReallocateIfOwned(h.block, size, 16, &mine));
                    failures += !mine;
                    failures += moved == nullptr || !CheckPattern(moved, h.size < size ? h.size : size, h.seed) ||
                                !allocator.Contains(moved) || (moved != h.block && allocator.Contains(h.block));
                    // The new size is stamped with this step as seed, and both are stored with the
                    // block, since the next check needs the matching pair.
                    FillPattern(moved, size, step);
                    h = {moved, size, static_cast<unsigned>(step)};
                }
                for (Held& h : held)
                    allocator.Deallocate(h.block);
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
    free(foreign);
}

TEST(IphoneNewLabelAllocator, OwnsOnlyItsOwnBlocks)
{
    IphoneNewLabelAllocator allocator;
    EXPECT_STREQ(allocator.GetName(), "IOS new_delete");
    void* own = allocator.Allocate(40, 16);
    void* aligned = allocator.Allocate(40, 64);
    void* foreign = malloc(40);
    EXPECT_TRUE(IsAligned(aligned, 64));
    EXPECT_FALSE(allocator.Contains(nullptr));
    EXPECT_TRUE(allocator.Contains(own));
    // A block from malloc elsewhere is not this allocator's: the system heap is never asked
    // about pointers it may not have handed out.
    EXPECT_FALSE(allocator.Contains(foreign));
    // The reported size may be larger than the request, so only a lower bound is checked.
    EXPECT_GE(allocator.GetBlockSize(own), 40u);
    FillPattern(own, 40, 9);
    void* grown = allocator.Reallocate(own, 4000, 16);
    // Only the 40 bytes of the old block were stamped, so the rest of the 4000 is not compared.
    EXPECT_TRUE(CheckPattern(grown, 40, 9));
    EXPECT_FALSE(allocator.Contains(own));
    allocator.Deallocate(grown);
    allocator.Deallocate(aligned);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
    free(foreign);
}

TEST(DebugAllocator, BlocksEndRightBeforeTheGuardPage)
{
    DebugAllocator allocator("ALLOC_DEBUG");
    const size_t page = static_cast<size_t>(getpagesize());
    // All sizes are multiples of 16; otherwise a block could not both start on a 16-byte boundary
    // and end exactly at a page boundary. With 4096-byte pages, 10000 bytes take three pages and
    // start 2288 bytes into the first.
    for (size_t size : {16u, 64u, 4096u, 10000u})
    {
        char* block = static_cast<char*>(allocator.Allocate(size, 16));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block + size) % page, 0u) << size;
        EXPECT_TRUE(allocator.Contains(block));
        EXPECT_EQ(allocator.GetBlockSize(block), size);
        // Writing every byte proves that the block's last byte still lies before the guard page.
        memset(block, 1, size);
        allocator.Deallocate(block);
    }
    int local = 0;
    void* foreign = malloc(32);
    EXPECT_FALSE(allocator.Contains(&local));
    EXPECT_FALSE(allocator.Contains(foreign));
    free(foreign);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
    EXPECT_EQ(allocator.GetReservedBytes(), 0u);
}

TEST(DebugAllocator, ReallocationCopiesTheContents)
{
    DebugAllocator allocator("ALLOC_DEBUG");
    char* block = static_cast<char*>(allocator.Allocate(100, 16));
    FillPattern(block, 100, 5);
    char* grown = static_cast<char*>(allocator.Reallocate(block, 9000, 64));
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(IsAligned(grown, 64));
    EXPECT_TRUE(CheckPattern(grown, 100, 5));
    allocator.Deallocate(grown);
}

TEST(DebugAllocatorDeathTest, GuardModesDecideWhetherAnOverrunFaults)
{
    DebugAllocator readOnly("ALLOC_DEBUG");
    // Mode 1 lets reads of the guard page through and faults on writes. The second allocator keeps
    // its default, where reading faults too, and mode 0 at the end allows both.
    readOnly.SetGuardMode(1);
    // Through a volatile pointer the compiler has to perform each access, even the read whose
    // result is thrown away.
    volatile char* a = static_cast<volatile char*>(readOnly.Allocate(32, 16));
    EXPECT_EQ(a[32], 0); // readable guard page
    // The death test runs the faulting statement in a child process, so the block is still intact
    // here and can be freed normally.
    EXPECT_DEATH(a[32] = 1, "");
    readOnly.Deallocate(const_cast<char*>(a));

    DebugAllocator inaccessible("ALLOC_DEBUG");
    volatile char* b = static_cast<volatile char*>(inaccessible.Allocate(32, 16));
    EXPECT_DEATH((void)b[32], "");
    inaccessible.Deallocate(const_cast<char*>(b));

    DebugAllocator open("ALLOC_DEBUG");
    open.SetGuardMode(0);
    volatile char* c = static_cast<volatile char*>(open.Allocate(32, 16));
    c[32] = 1;
    EXPECT_EQ(c[32], 1);
    open.Deallocate(const_cast<char*>(c));
}
