/*
 * Exercises the memory manager: how labels are routed to allocators, how a block finds its owner
 * when freed or reallocated, and what happens on zero, huge or refused requests. The tests in the
 * process itself share the live manager from GetMemoryManager, so they compare counts with earlier
 * readings and give back what they take. Start-up, shut-down and the debug allocator cannot be
 * tried on that manager without harming other tests, so they run in forked children on a manager
 * from MakeFreshManager, where CHILD_CHECK and the exit code carry the result back.
 */
#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Tests/Common/AllocatorTestSupport.h"
#include "Tests/Common/ChildCheck.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <new>
#include <thread>
#include <unistd.h>

namespace
{
// An allocator that owns nothing and refuses every request, bound to a custom label.
class RefusingAllocator : public BaseAllocator
{
  public:
    RefusingAllocator() : BaseAllocator("REFUSING") {}
    // Refusing each request drives the out-of-memory path without using up real memory.
    void* Allocate(size_t, int) override { return nullptr; }
    void* Reallocate(void*, size_t, int) override { return nullptr; }
    void Deallocate(void*) override {}
    // Owning nothing makes an owner search pass over this allocator and go on to the others.
    bool Contains(const void*) const override { return false; }
    size_t GetBlockSize(const void*) const override { return 0; }
};

// A fresh manager in static storage, for checks in forked children after the process's own
// manager was shut down.
MemoryManager* MakeFreshManager()
{
    GetMemoryManager().Shutdown();
    // The storage is static and no destructor runs for the object in it, so a second call in the
    // same process would build over the first manager. Each child calls this once.
    alignas(64) static char storage[sizeof(MemoryManager)];
    return new (storage) MemoryManager();
}
} // namespace

TEST(MemoryManager, TestsRunWithTheRealAllocatorSet)
{
    MemoryManager& manager = GetMemoryManager();
    // The fatal checks come first because the loop below indexes seven allocators.
    ASSERT_TRUE(manager.IsRoutingActive());
    ASSERT_EQ(manager.GetAllocatorCount(), 7);
    const char* expected[] = {"ALLOC_DEFAULT", "ALLOC_TEMP_JOB", "IOS new_delete",   "ALLOC_GAMEOBJECT",
                              "ALLOC_GFX",     "ALLOC_PROFILER", "ALLOC_TEMP_THREAD"};
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(manager.GetAllocator(i)->GetName(), expected[i]);
    EXPECT_STREQ(manager.GetAllocatorForLabel(kMemTexture)->GetName(), "ALLOC_GFX");
    EXPECT_STREQ(manager.GetAllocatorForLabel(kMemBaseObject)->GetName(), "ALLOC_GAMEOBJECT");
    EXPECT_STREQ(manager.GetAllocatorForLabel(kMemMemoryProfilerString)->GetName(), "ALLOC_PROFILER");
    EXPECT_STREQ(manager.GetAllocatorForLabel(kMemString)->GetName(), "ALLOC_DEFAULT");
    EXPECT_STREQ(manager.GetAllocatorForLabel(kMemTempJobAlloc)->GetName(), "ALLOC_TEMP_JOB");
    EXPECT_STREQ(manager.GetAllocatorForLabel(kMemNewDelete)->GetName(), "IOS new_delete");
}

TEST(MemoryManager, AlignmentIsRaisedToAMultipleOf16)
{
    struct Case
    {
        size_t requested;
        size_t guaranteed;
    };
    // The expected guarantee is the request rounded up to a power of two, with 16 as the floor: 0
    // gives 16, 24 gives 32 and 48 gives 64, although 48 is already a multiple of 16.
    const Case cases[] = {{0, 16}, {1, 16}, {8, 16}, {16, 16}, {24, 32}, {48, 64}, {64, 64}, {256, 256}, {4096, 4096}};
    const MemLabel labels[] = {kMemDefault,   kMemTempAlloc,  kMemTempJobAlloc,
                               kMemNewDelete, kMemBaseObject, kMemTexture};
    for (MemLabel label : labels)
    {
        for (const Case& c : cases)
        {
            // Several blocks, so that a lucky system address does not hide a missing rounding.
            void* blocks[8];
            for (void*& block : blocks)
            {
                block = MallocWithLabel(40, c.requested, label, kAllocateOptionNone, "", __LINE__);
                ASSERT_NE(block, nullptr);
                EXPECT_TRUE(IsAligned(block, c.guaranteed)) << "label " << label << " alignment " << c.requested;
                memset(block, 0x5A, 40);
            }
            // Frees the newest block first, the natural order for the thread's stack allocator
            // behind kMemTempAlloc.
            for (int i = 7; i >= 0; --i)
                FreeWithLabel(blocks[i], label);
        }
    }
}

TEST(MemoryManager, ZeroSizeGivesDistinctUsableBlocks)
{
    void* a = MallocWithLabel(0, 16, kMemDefault, kAllocateOptionNone, "", __LINE__);
    void* b = MallocWithLabel(0, 16, kMemDefault, kAllocateOptionNone, "", __LINE__);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both blocks are live at once, so one shared address for all empty requests would fail here.
    EXPECT_NE(a, b);
    *static_cast<char*>(a) = 1;
    // A request for 0 bytes is recorded as 1 byte, which also makes the write above legal.
    EXPECT_EQ(GetMemoryManager().GetAllocatorContainingPtr(a)->GetBlockSize(a), 1u);
    FreeWithLabel(a, kMemDefault);
    FreeWithLabel(b, kMemDefault);

    int* n = new int[0];
    EXPECT_NE(n, nullptr);
    delete[] n;
}

TEST(MemoryManager, SizesNearTheLimitReportOverflowNotOutOfMemory)
{
    ConsoleCapture capture;
    // Adding bookkeeping or alignment to such a size can wrap around SIZE_MAX to a small number
    // and yield a tiny block. The request has to be turned down before that, with an overflow
    // report rather than an out-of-memory one.
    EXPECT_EQ(MallocWithLabel(SIZE_MAX - 65536, 16, kMemDefault, kAllocateOptionNone, "", __LINE__), nullptr);
    EXPECT_EQ(MallocWithLabel(SIZE_MAX - 65536 - 60, 64, kMemDefault, kAllocateOptionNone, "", __LINE__), nullptr);
    void* block = MallocWithLabel(16, 16, kMemDefault, kAllocateOptionNone, "", __LINE__);
    // A failed reallocation leaves the old block alone, so it is still freed below.
    EXPECT_EQ(ReallocWithLabel(block, SIZE_MAX - 10, 16, kMemDefault, kAllocateOptionNone, "", __LINE__), nullptr);
    FreeWithLabel(block, kMemDefault);
    EXPECT_EQ(capture.Count("Overflow in memory allocator."), 3u);
    EXPECT_FALSE(capture.Contains("out of memory"));
    // (SIZE_MAX / 2) * 3 wraps to 2^63 - 3 with a 64-bit size_t, so the product has to be checked
    // before it is used. This adds the fourth report.
    EXPECT_EQ(CheckedCalloc(SIZE_MAX / 2, 3), nullptr);
    EXPECT_EQ(capture.Count("Overflow in memory allocator."), 4u);
}

TEST(MemoryManager, ThrowingNewThrowsAndNothrowNewReturnsNull)
{
    ConsoleCapture capture;
    // Not a constant, so the compiler does not reject the size outright.
    volatile size_t hugeSize = SIZE_MAX - 100;
    // Calls the operators directly, as a compiler may leave out the allocation of an unused new
    // expression. The plain, array and aligned forms are separate functions, so each is tried.
    EXPECT_THROW((void)::operator new(hugeSize), std::bad_alloc);
    EXPECT_THROW((void)::operator new[](hugeSize), std::bad_alloc);
    EXPECT_THROW((void)::operator new(hugeSize, std::align_val_t(64)), std::bad_alloc);
    EXPECT_EQ(::operator new(hugeSize, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](hugeSize, std::nothrow), nullptr);
}

TEST(MemoryManager, GlobalNewUsesTheNewDeleteAllocator)
{
    MemoryManager& manager = GetMemoryManager();
    int* value = new int(7);
    EXPECT_STREQ(manager.GetAllocatorContainingPtr(value)->GetName(), "IOS new_delete");
    delete value;
    // An alignment above the default for new makes the compiler call the overload with
    // std::align_val_t, which has to end in the same allocator as the plain one.
    struct alignas(128) Wide
    {
        char bytes[128];
    };
    Wide* wide = new Wide;
    EXPECT_TRUE(IsAligned(wide, 128));
    EXPECT_STREQ(manager.GetAllocatorContainingPtr(wide)->GetName(), "IOS new_delete");
    delete wide;
}

TEST(MemoryManager, FreeingUnderAnotherLabelReachesTheRealOwner)
{
    MemoryManager& manager = GetMemoryManager();
    BaseAllocator* gameObject = manager.GetAllocatorForLabel(kMemBaseObject);
    BaseAllocator* defaults = manager.GetAllocatorForLabel(kMemDefault);
    // Later counts are compared with these readings, since other code in the process may hold
    // blocks of its own.
    const int gameObjectCount = gameObject->GetAllocationCount();
    const int defaultCount = defaults->GetAllocationCount();

    void* block = MallocWithLabel(100, 16, kMemBaseObject, kAllocateOptionNone, "", __LINE__);
    EXPECT_EQ(gameObject->GetAllocationCount(), gameObjectCount + 1);
    FreeWithLabel(block, kMemAudio); // routed to ALLOC_DEFAULT, owned by ALLOC_GAMEOBJECT
    EXPECT_EQ(gameObject->GetAllocationCount(), gameObjectCount);
    // An unchanged count shows that the free was not booked on the allocator of the label that was
    // passed.
    EXPECT_EQ(defaults->GetAllocationCount(), defaultCount);

    // Also for the temporary overflow label and for new/delete.
    block = MallocWithLabel(100, 16, kMemTexture, kAllocateOptionNone, "", __LINE__);
    FreeWithLabel(block, kMemTempOverflow);
    int* value = new int(3);
    FreeWithLabel(value, kMemDefault);
    EXPECT_EQ(defaults->GetAllocationCount(), defaultCount);

    // Null is accepted under an ordinary label, a temporary one and a bare number such as 400.
    FreeWithLabel(nullptr, kMemDefault);
    FreeWithLabel(nullptr, kMemTempAlloc);
    FreeWithLabel(nullptr, 400);
}

TEST(MemoryManager, TemporaryLabelsFreeBlocksOfEveryOwner)
{
    // Labels 0, 2 and 3 each route to an allocator that owns only some blocks; a block of another
    // owner freed under them must reach its owner (no "invalid pointer" report, no leak).
    MemoryManager& manager = GetMemoryManager();
    struct Source
    {
        MemLabel label;
        size_t size;
    };
    // The default and the temporary job allocator appear with two sizes each, so that small and
    // larger blocks are both covered.
    const Source sources[] = {{kMemDefault, 1000},   {kMemDefault, 5000},   {kMemBaseObject, 1000},
                              {kMemTexture, 1000},   {kMemNewDelete, 1000}, {kMemTempJobAlloc, 1000},
                              {kMemTempJobAlloc, 40}};
    for (MemLabel freeLabel : {kMemTempLabels, kMemTempJobAlloc, kMemTempOverflow})
    {
        for (const Source& source : sources)
        {
            ConsoleCapture console;
            void* block = MallocWithLabel(source.size, 16, source.label, kAllocateOptionNone, "", __LINE__);
            ASSERT_NE(block, nullptr);
            // Looked up before the free, because a released block may no longer lead to its owner.
            BaseAllocator* owner = manager.GetAllocatorContainingPtr(block);
            ASSERT_NE(owner, nullptr);
            FreeWithLabel(block, freeLabel);
            EXPECT_FALSE(console.Contains("Invalid memory pointer"))
                << "freed under " << freeLabel << ", made under " << source.label << ": " << console.Text();
            // The linear allocator owns whole blocks of memory; the others forget a freed block.
            if (source.label != kMemTempJobAlloc)
            {
                EXPECT_FALSE(owner->Contains(block)) << "freed under " << freeLabel << ", made under " << source.label;
            }
        }
    }
}

TEST(MemoryManager, SystemHeapBlocksAreReleasedWithTheSystemFree)
{
    // Leak checking in sanitizer builds shows the block was really released.
    void* block = malloc(64);
    // No allocator claims a block straight from malloc. FreeWithLabel has to take the missing
    // owner as the sign of a system block and hand it to free, as for the strdup text below.
    EXPECT_EQ(GetMemoryManager().GetAllocatorContainingPtr(block), nullptr);
    FreeWithLabel(block, kMemDefault);
    char* text = strdup("system text");
    FreeWithLabel(text, kMemString);
}

TEST(MemoryManager, ReallocateFollowsTheNullAndZeroRulesAndMovesBetweenAllocators)
{
    MemoryManager& manager = GetMemoryManager();
    // A null block turns the call into a plain allocation.
    char* block = static_cast<char*>(ReallocWithLabel(nullptr, 32, 16, kMemDefault, kAllocateOptionNone, "", __LINE__));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 32; ++i)
        block[i] = static_cast<char>(i);
    const int count = manager.GetAllocatorForLabel(kMemDefault)->GetAllocationCount();
    // Size 0 frees the block and returns null, so this null is no failure and the block must not
    // be freed again. The count below drops by one as proof.
    EXPECT_EQ(ReallocWithLabel(block, 0, 16, kMemDefault, kAllocateOptionNone, "", __LINE__), nullptr);
    EXPECT_EQ(manager.GetAllocatorForLabel(kMemDefault)->GetAllocationCount(), count - 1);

    // A block made under one allocator, grown under a label of another, keeps its bytes.
    block = static_cast<char*>(MallocWithLabel(32, 16, kMemDefault, kAllocateOptionNone, "", __LINE__));
    for (int i = 0; i < 32; ++i)
        block[i] = static_cast<char>(i);
    // Changes three things at once: the size from 32 to 4000, the alignment from 16 to 64 and the
    // allocator to ALLOC_GFX. The block cannot stay where it is, so its 32 bytes have to be copied
    // before the old memory is released.
    char* moved = static_cast<char*>(ReallocWithLabel(block, 4000, 64, kMemTexture, kAllocateOptionNone, "", __LINE__));
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(IsAligned(moved, 64));
    EXPECT_STREQ(manager.GetAllocatorContainingPtr(moved)->GetName(), "ALLOC_GFX");
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(moved[i], static_cast<char>(i));
    // Shrinking keeps the prefix.
    moved = static_cast<char*>(ReallocWithLabel(moved, 8, 16, kMemTexture, kAllocateOptionNone, "", __LINE__));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(moved[i], static_cast<char>(i));
    FreeWithLabel(moved, kMemTexture);
}

// A growing array's steps: each reallocation under the block's own label keeps the bytes and the
// allocator's count, from the small-block classes to large system blocks; a block of another
// heap-backed allocator moves to the label's allocator.
TEST(MemoryManager, ReallocationUnderTheOwnLabelKeepsBytesAndCounts)
{
    MemoryManager& manager = GetMemoryManager();
    BaseAllocator* arrays = manager.GetAllocatorForLabel(kMemDynamicArray);
    const int count = arrays->GetAllocationCount();
    char* block = static_cast<char*>(MallocWithLabel(4, 16, kMemDynamicArray, kAllocateOptionNone, "", __LINE__));
    memcpy(block, "abcd", 4);
    size_t size = 4;
    // Doubles from 8 to 262144 bytes in 16 steps, so the block passes through small and large
    // sizes under one label.
    for (size_t grown = 8; grown <= 256 * 1024; grown *= 2)
    {
        block =
            static_cast<char*>(ReallocWithLabel(block, grown, 16, kMemDynamicArray, kAllocateOptionNone, "", __LINE__));
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(memcmp(block, "abcd", 4), 0) << grown;
        // Checks the last byte of the previous size. In the first step size is 4 and block[3] is
        // 'd'; afterwards the tail was filled with 'e', which is 'd' + 1.
        ASSERT_EQ(block[size - 1], 'd' + (size > 4 ? 1 : 0)) << grown;
        // Fills just the new part, so the old bytes stay as proof for the next step.
        memset(block + size, 'e', grown - size);
        size = grown;
        // A reallocation replaces a block and must not count as another one, whether it grew in
        // place or moved.
        EXPECT_EQ(arrays->GetAllocationCount(), count + 1);
        EXPECT_EQ(manager.GetAllocatorContainingPtr(block), arrays);
    }
    block = static_cast<char*>(ReallocWithLabel(block, 100, 16, kMemDynamicArray, kAllocateOptionNone, "", __LINE__));
    // Shrinking from 262144 to 100 bytes keeps the start: the four letters and the first of the
    // filled bytes.
    EXPECT_EQ(memcmp(block, "abcdeeee", 8), 0);
    FreeWithLabel(block, kMemDynamicArray);
    EXPECT_EQ(arrays->GetAllocationCount(), count);

    // Now the label changes together with the size, from 64 to 128 and from 4000 to 8000 bytes, so
    // even a block that could grow in place has to move.
    for (size_t start : {64u, 4000u})
    {
        char* object =
            static_cast<char*>(MallocWithLabel(start, 16, kMemBaseObject, kAllocateOptionNone, "", __LINE__));
        memset(object, 'o', start);
        char* moved =
            static_cast<char*>(ReallocWithLabel(object, 2 * start, 16, kMemDefault, kAllocateOptionNone, "", __LINE__));
        ASSERT_NE(moved, nullptr);
        EXPECT_STREQ(manager.GetAllocatorContainingPtr(moved)->GetName(), "ALLOC_DEFAULT");
        for (size_t i = 0; i < start; ++i)
            ASSERT_EQ(moved[i], 'o');
        FreeWithLabel(moved, kMemDefault);
    }
}

TEST(MemoryManager, TempAllocIsServedByTheThreadStackOrByTheOverflowLabel)
{
    MemoryManager& manager = GetMemoryManager();
    // TempAlloc memory belongs to one thread's stack, so a block meant to cross threads is taken
    // from TempJobAlloc instead. The other labels tried here, even the number 300, map to
    // themselves.
    EXPECT_EQ(manager.GetCrossThreadLabel(kMemTempAlloc), kMemTempJobAlloc);
    EXPECT_EQ(manager.GetCrossThreadLabel(kMemDefault), kMemDefault);
    EXPECT_EQ(manager.GetCrossThreadLabel(300), 300);

    // The main thread has its stack allocator.
    void* block = MallocWithLabel(64, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
    EXPECT_STREQ(manager.GetAllocatorContainingPtr(block)->GetName(), "ALLOC_TEMP_THREAD");
    FreeWithLabel(block, kMemTempAlloc);

    // Requests the main thread's 1 MB stack cannot hold overflow to TempJobAlloc (and from there,
    // when too big for its blocks, to label 3); they are freed under label 1 all the same.
    void* held = MallocWithLabel(900 * 1024, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
    // held leaves 1024 - 900 = 124 KB of the stack, too little for 200 KB. It must therefore stay
    // allocated until this request is made.
    void* jobSized = MallocWithLabel(200 * 1024, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
    void* huge = MallocWithLabel(4 * 1024 * 1024, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
    EXPECT_STREQ(manager.GetAllocatorContainingPtr(held)->GetName(), "ALLOC_TEMP_THREAD");
    EXPECT_STREQ(manager.GetAllocatorContainingPtr(jobSized)->GetName(), "ALLOC_TEMP_JOB");
    EXPECT_STREQ(manager.GetAllocatorContainingPtr(huge)->GetName(), "ALLOC_TEMP_JOB"); // its overflow block
    memset(huge, 1, 4 * 1024 * 1024);
    BaseAllocator* jobTemp = manager.GetAllocatorForLabel(kMemTempJobAlloc);
    // Read while both overflow blocks are live, so the figure has to fall once they are freed.
    const size_t jobUsed = jobTemp->GetUsedBytes();
    FreeWithLabel(huge, kMemTempAlloc);
    FreeWithLabel(jobSized, kMemTempAlloc);
    FreeWithLabel(held, kMemTempAlloc);
    EXPECT_LT(jobTemp->GetUsedBytes(), jobUsed);

    // A thread that never attached: label 1 is served by label 3 and freed under label 1.
    std::thread(
        [&]
        {
            BaseAllocator* defaults = manager.GetAllocatorForLabel(kMemDefault);
            void* foreign = MallocWithLabel(64, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
            ASSERT_NE(foreign, nullptr);
            EXPECT_TRUE(defaults->Contains(foreign));
            // Reallocation under label 1 has to find the block's real owner too, since this thread
            // has no stack allocator that could hold it.
            foreign = ReallocWithLabel(foreign, 128, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
            EXPECT_TRUE(defaults->Contains(foreign));
            FreeWithLabel(foreign, kMemTempAlloc);
            EXPECT_FALSE(defaults->Contains(foreign));
        })
        .join();
}

TEST(MemoryManager, OutOfMemoryReportListsEveryAllocator)
{
    MemoryManager& manager = GetMemoryManager();
    RefusingAllocator refusing;
    // The allocator lives on this test's stack, so its label must be unregistered before the
    // function ends.
    const MemLabel label = manager.RegisterCustomAllocator(&refusing);
    ASSERT_GE(label, kMemFirstCustomLabel);
    {
        ConsoleCapture capture;
        // The unusual line number is easy to tell apart when the report is searched for it below.
        EXPECT_EQ(MallocWithLabel(1000, 16, label, kAllocateOptionNone, "", 4321), nullptr);
        const std::string& text = capture.Text();
        EXPECT_TRUE(capture.Contains("Could not allocate memory: System out of memory!\n"));
        EXPECT_TRUE(capture.Contains("1000"));
        EXPECT_TRUE(capture.Contains("Custom"));
        EXPECT_TRUE(capture.Contains("4321"));
        EXPECT_TRUE(capture.Contains("Memory overview\n\n"));
        // Each search starts where the last one matched, so the names must follow the overview
        // heading in this order and not just appear somewhere in the text.
        size_t last = text.find("Memory overview");
        for (const char* name :
             {"[ ALLOC_DEFAULT ] used: ", "[ ALLOC_TEMP_JOB ]", "[ IOS new_delete ]", "[ ALLOC_GAMEOBJECT ]",
              "[ ALLOC_GFX ]", "[ ALLOC_PROFILER ]", "[ ALLOC_TEMP_THREAD ]"})
        {
            const size_t at = text.find(name, last);
            ASSERT_NE(at, std::string::npos) << name;
            last = at;
        }
    }
    {
        // Option bit 0: a quiet null.
        ConsoleCapture capture;
        EXPECT_EQ(MallocWithLabel(1000, 16, label, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__), nullptr);
        EXPECT_TRUE(capture.Text().empty());
    }
    {
        // A throwing new never hands the null on.
        ConsoleCapture capture;
        EXPECT_EQ(TARVO_NEW(int, label)(5), nullptr);
    }
    manager.UnregisterCustomAllocator(label);
    EXPECT_EQ(manager.RegisterCustomAllocator(&refusing), label); // the slot is free again
    manager.UnregisterCustomAllocator(label);
}

TEST(MemoryManager, CustomLabelsAreFoundAsOwners)
{
    MemoryManager& manager = GetMemoryManager();
    RefusingAllocator refusing;
    const MemLabel first = manager.RegisterCustomAllocator(&refusing);
    // An allocator that already serves built-in labels can be bound to a custom one as well; the
    // block below then comes from the default allocator.
    const MemLabel second = manager.RegisterCustomAllocator(manager.GetAllocatorForLabel(kMemDefault));
    EXPECT_EQ(second, first + 1);
    void* block = MallocWithLabel(10, 16, second, kAllocateOptionNone, "", __LINE__);
    ASSERT_NE(block, nullptr);
    FreeWithLabel(block, first); // the refusing allocator does not own it
    manager.UnregisterCustomAllocator(second);
    manager.UnregisterCustomAllocator(first);
}

namespace
{
void FallbackHeapServesEverythingBeforeStartUpAndAfterShutdownChild()
{
    MemoryManager* manager = MakeFreshManager();
    // Sets an empty command line, so options given to the test program cannot switch this manager
    // to another mode.
    SetupCommandLine(0, nullptr);
    CHILD_CHECK(!manager->IsRoutingActive());
    void* early[4];
    const MemLabel labels[4] = {kMemTempAlloc, kMemDefault, kMemNewDelete, kMemTexture};
    for (int i = 0; i < 4; ++i)
    {
        early[i] = manager->Allocate(100, 16, labels[i], 0, "", __LINE__);
        // Before InitializeMainThread the label makes no difference: all four blocks come from the
        // fallback heap.
        CHILD_CHECK(manager->GetFallbackHeap()->Contains(early[i]));
    }
    // Of the four labels just kMemTempAlloc is counted, and freeing that block brings the count
    // back to 0.
    CHILD_CHECK(manager->GetPreStartupTempAllocationCount() == 1);
    manager->Deallocate(early[0], kMemTempAlloc);
    CHILD_CHECK(manager->GetPreStartupTempAllocationCount() == 0);

    manager->InitializeMainThread();
    CHILD_CHECK(manager->IsRoutingActive());
    CHILD_CHECK(manager->GetAllocatorCount() == 7);
    // Blocks from before start-up are freed by their owner, whatever the label.
    manager->Deallocate(early[1], kMemDefault);
    manager->Deallocate(early[2], kMemNewDelete);
    // New requests now go to the routed allocators, while early[3] is still held from the fallback
    // heap until after shut-down.
    void* routed = manager->Allocate(100, 16, kMemDefault, 0, "", __LINE__);
    CHILD_CHECK(!manager->GetFallbackHeap()->Contains(routed));
    CHILD_CHECK(manager->GetAllocatorContainingPtr(routed) == manager->GetAllocator(0));

    // Stays allocated across Shutdown, as an object made with new may do when it is destroyed
    // late.
    void* outliving = manager->Allocate(100, 16, kMemNewDelete, 0, "", __LINE__);

    manager->EndFrame(true);
    manager->Shutdown();
    CHILD_CHECK(!manager->IsRoutingActive());
    CHILD_CHECK(manager->GetAllocatorCount() == 0);
    // A new/delete block freed after shut-down still goes back to the system heap.
    BaseAllocator* newDelete = manager->GetAllocatorContainingPtr(outliving);
    // The allocator still answers for its block although the manager now counts no allocators.
    CHILD_CHECK(newDelete != nullptr && strcmp(newDelete->GetName(), "IOS new_delete") == 0);
    manager->Deallocate(outliving, kMemNewDelete);
    CHILD_CHECK(manager->GetAllocatorContainingPtr(outliving) == nullptr);
    void* late = manager->Allocate(100, 16, kMemTexture, 0, "", __LINE__);
    CHILD_CHECK(manager->GetFallbackHeap()->Contains(late));
    manager->Deallocate(late, kMemTexture);
    manager->Deallocate(early[3], kMemTexture);
    // early[3] was the last one. A count of 0 means that the blocks taken before start-up and
    // after shut-down all went back to this heap.
    CHILD_CHECK(manager->GetFallbackHeap()->GetAllocationCount() == 0);
    // _exit skips static destructors and exit handlers, which would otherwise run after the
    // process's own manager was shut down.
    _exit(0);
}

void DebugAllocatorModeRoutesEveryLabelToTheGuardPageAllocatorChild()
{
    MemoryManager* manager = MakeFreshManager();
    const char* argv[] = {"tests", "-DebugAllocator", "0"};
    SetupCommandLine(3, argv);
    manager->InitializeMainThread();
    CHILD_CHECK(manager->IsDebugAllocatorMode());
    // This mode replaces the usual seven allocators with two, the debug allocator at index 0 and
    // the thread allocator at index 1.
    CHILD_CHECK(manager->GetAllocatorCount() == 2);
    CHILD_CHECK(strcmp(manager->GetAllocator(0)->GetName(), "ALLOC_DEBUG") == 0);
    CHILD_CHECK(strcmp(manager->GetAllocator(1)->GetName(), "ALLOC_TEMP_THREAD") == 0);
    // No stack allocators: TempAlloc goes to the debug allocator through label 3.
    for (MemLabel label : {kMemTempAlloc, kMemDefault, kMemNewDelete, kMemTexture})
    {
        char* block = static_cast<char*>(manager->Allocate(48, 16, label, 0, "", __LINE__));
        CHILD_CHECK(manager->GetAllocatorContainingPtr(block) == manager->GetAllocator(0));
        // 48 is a multiple of the 16-byte alignment, so the block can end right at a page boundary
        // with its start still aligned; index 48 is then the first byte of the next page.
        block[48] = 1; // guard mode 0: the page after the block is writable
        manager->Deallocate(block, label);
    }
    _exit(0);
}

void DebugAllocatorTurnsAOneByteOverrunIntoAFaultChild()
{
    MemoryManager* manager = MakeFreshManager();
    // The option is in lower case here and has no value, unlike in the test above, so this child
    // also depends on both spellings being accepted and on the default guard mode making the page
    // inaccessible.
    const char* argv[] = {"tests", "-debugallocator"};
    SetupCommandLine(2, argv);
    manager->InitializeMainThread();
    // volatile keeps the compiler from dropping the two stores, whose results are never read.
    volatile char* block = static_cast<volatile char*>(manager->Allocate(64, 16, kMemDefault, 0, "", __LINE__));
    block[63] = 1; // the last byte is fine
    block[64] = 1; // one past the end hits the guard page
    // Reached if the write caused no fault. An exit with code 0 does not count as death, so the
    // test then fails.
    _exit(0);
}
} // namespace

TEST(MemoryManagerLifecycle, FallbackHeapServesEverythingBeforeStartUpAndAfterShutdown)
{
    // The function runs in a child process, so the shut-down inside it leaves the manager of the
    // other tests alone. The empty pattern accepts any text on stderr; the exit code decides.
    EXPECT_EXIT(FallbackHeapServesEverythingBeforeStartUpAndAfterShutdownChild(), ::testing::ExitedWithCode(0), "");
}

TEST(MemoryManagerLifecycle, DebugAllocatorModeRoutesEveryLabelToTheGuardPageAllocator)
{
    EXPECT_EXIT(DebugAllocatorModeRoutesEveryLabelToTheGuardPageAllocatorChild(), ::testing::ExitedWithCode(0), "");
}

TEST(MemoryManagerDeathTest, DebugAllocatorTurnsAOneByteOverrunIntoAFault)
{
    // A signal or a non-zero exit both count as death, and the empty pattern leaves the kind of
    // fault open.
    EXPECT_DEATH(DebugAllocatorTurnsAOneByteOverrunIntoAFaultChild(), "");
}

#if defined(__SANITIZE_ADDRESS__)
namespace
{
// Writes the last byte of the block, which is legal, and then the byte behind it. The exit with
// code 0 is reached if nobody noticed, and EXPECT_DEATH then fails.
void OverrunChild(MemLabel label, size_t size)
{
    volatile char* block =
        static_cast<volatile char*>(MallocWithLabel(size, 16, label, kAllocateOptionNone, "", __LINE__));
    block[size - 1] = 1;
    block[size] = 1;
    _exit(0);
}
} // namespace

// With the routing in place AddressSanitizer still sees overruns of the labelled allocators'
// blocks, of temporary stack blocks and of objects made with new.
TEST(MemoryManagerDeathTest, SanitizerSeesOverrunsThroughTheAllocators)
{
    // None of the four sizes is a multiple of 16, so the stray byte can lie in alignment padding:
    // after 100 bytes the next boundary is at 112. A report at byte 100 means that the padding is
    // marked unusable too. The pattern asks for the sanitizer's own message, so an ordinary crash
    // is not enough.
    EXPECT_DEATH(OverrunChild(kMemDefault, 24), "AddressSanitizer");
    EXPECT_DEATH(OverrunChild(kMemTexture, 100), "AddressSanitizer");
    EXPECT_DEATH(OverrunChild(kMemTempAlloc, 40), "AddressSanitizer");
    EXPECT_DEATH(OverrunChild(kMemNewDelete, 8), "AddressSanitizer");
}
#endif
