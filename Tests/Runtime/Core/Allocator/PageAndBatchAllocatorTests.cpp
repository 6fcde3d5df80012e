/*
 * Exercises a page allocator whose blocks are released together, a linear allocator that cuts
 * small pieces from those pages, and a batch allocator that places several arrays in one block.
 * The page tests watch allocation and page counts, which show when a new page is taken and when
 * the memory is given back. The linear allocator is tied to its page source by Init and draws on
 * it from then on. The batch tests first describe the arrays, then read the pointers after Commit
 * has placed them, and free the single block under the label given to Commit.
 */
#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/BatchAllocator.h"
#include "Runtime/Core/Allocator/PageAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Tests/Common/ConsoleCapture.h"

#include <atomic>
#include <cstdint>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(PageAllocator, PagesAreAlignedAndReleasedTogether)
{
    PageAllocator pages("TEST", kMemDefault);
    BaseAllocator* defaults = GetMemoryManager().GetAllocatorForLabel(kMemDefault);
    // Other code may hold blocks under this label too, so the checks compare with a starting count
    // and not with zero.
    const int before = defaults->GetAllocationCount();
    for (int i = 0; i < 5; ++i)
    {
        // Sizes 1000 to 1004 are not multiples of 128, so the alignment cannot come from the sizes
        // alone.
        void* page = pages.AllocatePage(1000 + i);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(page) % 128, 0u);
    }
    EXPECT_EQ(defaults->GetAllocationCount(), before + 5);
    pages.ReleaseAll();
    EXPECT_EQ(pages.GetPageCount(), 0);
    EXPECT_EQ(defaults->GetAllocationCount(), before);
}

TEST(PageAllocator, PagesFromSeveralThreadsGetTheirOwnSlots)
{
    PageAllocator pages("TEST", kMemDefault);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&pages]
            {
                // A failed ASSERT_NE returns from this lambda only, which ends one thread's loop
                // and not the test.
                for (int i = 0; i < 100; ++i)
                    ASSERT_NE(pages.AllocatePage(64), nullptr);
            });
    for (std::thread& thread : threads)
        thread.join();
    // Read after the joins, when no thread can still add a page: 4 threads times 100 pages.
    EXPECT_EQ(pages.GetPageCount(), 400);
    pages.ReleaseAll();
}

TEST(LinearFrameAllocator, PiecesAreCutFromPagesOfAtLeast32KB)
{
    PageAllocator pages("TEST", kMemDefault);
    LinearFrameAllocator linear;
    linear.Init(&pages);
    EXPECT_EQ(pages.GetPageCount(), 1);
    char* a = static_cast<char*>(linear.Allocate(1));
    char* b = static_cast<char*>(linear.Allocate(1));
    EXPECT_EQ(b - a, 8);        // one byte takes 8
    linear.Allocate(40 * 1024); // does not fit the first page: a page of its own size
    EXPECT_EQ(pages.GetPageCount(), 2);
    linear.Allocate(100); // the 40 KB page is full: a new 32 KB page
    EXPECT_EQ(pages.GetPageCount(), 3);
    char* c = static_cast<char*>(linear.Allocate(100));
    char* d = static_cast<char*>(linear.Allocate(100));
    // 100 bytes round up to 104, the next multiple of 8. Three such pieces take 312 bytes of the
    // third page, so no further page is needed.
    EXPECT_EQ(d - c, 104);
    EXPECT_EQ(pages.GetPageCount(), 3);
    pages.ReleaseAll();
}

TEST(LinearFrameAllocator, RefusedPageGivesNullAndIsRetriedLater)
{
    PageAllocator pages("RenderNodeQueue", kMemDefault);
    // Leaves exactly one slot free, which Init below uses up.
    for (int i = 0; i < PageAllocator::kMaxPages - 1; ++i)
        ASSERT_NE(pages.AllocatePage(16), nullptr);
    LinearFrameAllocator linear;
    linear.Init(&pages); // takes the last slot
    // Takes the whole 32 KB page, so the next request, however small, needs a page that can no
    // longer be had.
    ASSERT_NE(linear.Allocate(32 * 1024), nullptr);
    {
        ConsoleCapture capture;
        EXPECT_EQ(linear.Allocate(16), nullptr);
        EXPECT_EQ(linear.Allocate(16), nullptr);
        EXPECT_TRUE(capture.Contains("RenderNodeQueue Page Allocator out of memory. Maximum allowed memory: 256.0 MB"));
    }
    pages.ReleaseAll();
    // With the slots free again, the same linear allocator serves the size it refused before,
    // without a second Init.
    void* piece = linear.Allocate(16);
    ASSERT_NE(piece, nullptr);
    static_cast<char*>(piece)[15] = 1;
    pages.ReleaseAll();
}

TEST(BatchAllocator, NestedArraysAreLaidOutInOneBlock)
{
    struct Record
    {
        int id;
        float* values;
    };
    Record* records = nullptr;
    int* counts = nullptr;
    BatchAllocator batch;
    ASSERT_TRUE(batch.Allocate(records, 3));
    // The first argument is a byte offset into the parent, here that of records[1].values: with
    // 8-byte pointers, 8 + 16 = 24. The 0 names the parent by its entry index, the records array
    // added first.
    ASSERT_TRUE(batch.Add(offsetof(Record, values) + sizeof(Record), 0, sizeof(float), 10, alignof(float)));
    ASSERT_TRUE(batch.Allocate(counts, 5));
    // The offset is one past the last record, so there is no pointer there to fill.
    EXPECT_FALSE(batch.Add(sizeof(Record) * 3, 0, sizeof(float), 1, 4)); // outside the parent array
    void* block = batch.Commit(kMemDefault);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(static_cast<void*>(records), block);
    char* floats = reinterpret_cast<char*>(records[1].values);
    EXPECT_GE(floats, reinterpret_cast<char*>(records + 3));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(floats) % alignof(float), 0u);
    EXPECT_GE(reinterpret_cast<char*>(counts), floats + 10 * sizeof(float));
    EXPECT_LE(reinterpret_cast<char*>(counts + 5), static_cast<char*>(block) + batch.GetTotalSize());
    for (int i = 0; i < 10; ++i)
        records[1].values[i] = static_cast<float>(i);
    // Records, floats and counts share this block, so one free releases them all.
    FreeWithLabel(block, kMemDefault);
}

TEST(BatchAllocator, AlignTo64StartsTheNextArrayOnA64ByteBoundary)
{
    char* head = nullptr;
    double* tail = nullptr;
    BatchAllocator batch;
    batch.Allocate(head, 5);
    batch.AlignTo64();
    // The 5 bytes of head are padded up to 64, the offset where tail then starts.
    EXPECT_EQ(batch.GetTotalSize(), 64u);
    EXPECT_GE(batch.GetAlignment(), 64u);
    batch.Allocate(tail, 3);
    void* block = batch.Commit(kMemDefault);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<char*>(tail) - head, 64);
    FreeWithLabel(block, kMemDefault);
}

TEST(BatchAllocator, OverflowingSizesAreRefused)
{
    char* data = nullptr;
    BatchAllocator batch;
    // Three elements of SIZE_MAX / 2 bytes exceed what size_t can hold. The refused call must also
    // leave no entry behind.
    EXPECT_FALSE(batch.Add(static_cast<void*>(&data), -1, SIZE_MAX / 2, 3, 1));
    EXPECT_EQ(batch.GetEntryCount(), 0u);
}
