// The adapters the kit calls back into: streams, error reports, memory and task dispatch.
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Tests/Common/ConsoleCapture.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// A write that would reach or pass the capacity enlarges it by 4096 bytes, or by twice the write's
// size if that is more than 4096 bytes. So 4097 bytes into an empty stream give 2 * 4097 = 8194,
// while 16 bytes into a capacity of 16 give 4112.
TEST(PhysicsMemoryStream, GrowsByAPageOrTwiceALargeWrite)
{
    struct Case
    {
        uint32_t initial;
        uint32_t write;
        uint32_t capacityAfter;
    };
    const Case cases[] = {
        {0, 1, 4096},        // empty stream, small write: one 4096-byte step
        {0, 4096, 4096},     // exactly a page still grows by a page
        {0, 4097, 8194},     // larger: twice the count
        {16, 15, 16},        // fits strictly below the capacity: in place
        {16, 16, 16 + 4096}, // filling the capacity exactly grows
    };
    for (const Case& c : cases)
    {
        // With a null buffer the second argument is the capacity of a buffer the stream allocates
        // for itself.
        MemoryStream stream(nullptr, c.initial);
        std::vector<uint8_t> bytes(c.write, 0x5A);
        EXPECT_EQ(stream.write(bytes.data(), c.write), c.write);
        EXPECT_EQ(stream.GetCapacity(), c.capacityAfter) << c.initial << " + " << c.write;
        EXPECT_EQ(stream.GetWrittenSize(), c.write);
        EXPECT_TRUE(stream.OwnsBuffer());
        // The 16-byte alignment must hold for the first buffer and for one that has grown.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(stream.GetBuffer()) % 16, 0u);
    }
}

TEST(PhysicsMemoryStream, ReadsWhatWasWrittenAndNothingPastTheEnd)
{
    MemoryStream stream(nullptr, 0);
    const char text[] = "cooked bytes";
    stream.write(text, sizeof text);
    stream.write(text, 6);
    char out[64] = {};
    EXPECT_EQ(stream.read(out, 4), 4u);
    EXPECT_EQ(memcmp(out, "cook", 4), 0);
    // The rest only, though the buffer's capacity is far larger.
    EXPECT_EQ(stream.read(out, sizeof out), sizeof text + 6 - 4);
    // This read began at byte 4, so the second write, at byte 13 of the stream, lands at offset 9
    // of the output.
    EXPECT_EQ(memcmp(out + sizeof text - 4, "cooked", 6), 0);
    EXPECT_EQ(stream.read(out, sizeof out), 0u);

    // A fresh owned stream holds nothing to read (its bytes were never written).
    MemoryStream empty(nullptr, 128);
    EXPECT_EQ(empty.read(out, sizeof out), 0u);
}

TEST(PhysicsMemoryStream, ReadsACallerBufferToItsLengthAndNeverWritesIntoIt)
{
    const uint8_t source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t copy[8];
    memcpy(copy, source, sizeof copy);
    // The length given is 6 of the array's 8 bytes, so the last two must never be read.
    MemoryStream stream(copy, 6);
    EXPECT_FALSE(stream.OwnsBuffer());
    uint8_t out[8] = {};
    EXPECT_EQ(stream.read(out, 8), 6u);
    EXPECT_EQ(memcmp(out, source, 6), 0);

    const uint8_t more[2] = {9, 9};
    // The first write has to move the stream to a buffer of its own; from then on it owns its
    // memory and the caller's array stays as it was.
    EXPECT_EQ(stream.write(more, 2), 2u);
    EXPECT_TRUE(stream.OwnsBuffer());
    EXPECT_EQ(memcmp(copy, source, sizeof copy), 0) << "the caller's bytes were written";
}

TEST(PhysicsErrorStream, DropsWarningsAndReportsTheRestAsErrors)
{
    ErrorStream errors;
    {
        // Each block has its own capture, so its counts see only the reports made inside that
        // block.
        ConsoleCapture capture;
        errors.reportError(physx::PxErrorCode::ePERF_WARNING, "slow path", "kit.cpp", 10);
        errors.reportError(physx::PxErrorCode::eDEBUG_WARNING, "odd value", "kit.cpp", 11);
        EXPECT_EQ(capture.Text(), "");
    }
    {
        ConsoleCapture capture;
        errors.reportError(physx::PxErrorCode::eINVALID_PARAMETER, "bad pose", "kit.cpp", 12);
        EXPECT_EQ(capture.Count("[Physics.PhysX] bad pose"), 1u) << capture.Text();
    }
    {
        // Debug information: a plain line and then the error.
        ConsoleCapture capture;
        errors.reportError(physx::PxErrorCode::eDEBUG_INFO, "note", "kit.cpp", 13);
        EXPECT_EQ(capture.Count("[Physics.PhysX] note"), 2u) << capture.Text();
    }
    {
        // An overlong message is cut, not overrun.
        ConsoleCapture capture;
        const std::string longText(20000, 'x');
        errors.reportError(physx::PxErrorCode::eINTERNAL_ERROR, longText.c_str(), "kit.cpp", 14);
        EXPECT_TRUE(capture.Contains("[Physics.PhysX] xxxx"));
        // The beginning must be printed, but the 20000 characters must not appear in full.
        EXPECT_FALSE(capture.Contains(longText));
    }
}

TEST(PhysicsAllocator, GivesAlignedBlocksUnderThePhysicsLabel)
{
    NovodexAllocator allocator;
    for (size_t size : {1u, 24u, 300u, 70000u})
    {
        void* block = allocator.allocate(size, "Test", __FILE__, __LINE__);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << size;
        // Fills the block to its last byte, so one smaller than asked for would be overrun here.
        memset(block, 0xAB, size);
        allocator.deallocate(block);
    }
    // Freeing null must be accepted and do nothing.
    allocator.deallocate(nullptr);
}

// Counts its runs and releases; release must come after run.
class CountingTask final : public physx::PxBaseTask
{
  public:
    void run() override { runs.fetch_add(1); }
    const char* getName() const override { return "Counting"; }
    void release() override
    {
        // A release that comes before its run is not counted, so the wrong order shows as a
        // missing release and not as a normal pair.
        if (runs.load() > releases.load())
            releases.fetch_add(1);
    }
    // Atomic because workers change the counters while the test's thread polls them.
    std::atomic<int> runs{0};
    std::atomic<int> releases{0};
};

TEST(PhysicsJobDispatcher, RunsThenReleasesEveryTaskWithoutAJobSystem)
{
    PhysxJobDispatcher dispatcher;
    // One more than the number of job workers, so the kit is never told zero even when there are
    // none.
    EXPECT_EQ(dispatcher.getWorkerCount(), GetJobWorkerCount() + 1);
    CountingTask task;
    // Without a job system the task must run and be released inside this call; the checks follow
    // with no wait.
    dispatcher.submitTask(task);
    EXPECT_EQ(task.runs.load(), 1);
    EXPECT_EQ(task.releases.load(), 1);
}

TEST(PhysicsJobDispatcher, StressManyTasksOnTheWorkers)
{
    CreateJobSystem();
    {
        PhysxJobDispatcher dispatcher;
        EXPECT_EQ(dispatcher.getWorkerCount(), GetJobWorkerCount() + 1);
        // Created at full size and never resized: the atomics cannot be copied, and submitted
        // tasks must keep their addresses until they are released.
        std::vector<CountingTask> tasks(2000);
        for (CountingTask& task : tasks)
            dispatcher.submitTask(task);
        // Waits for the release and not the run, since release is the last use of a task; stopping
        // earlier could destroy the vector while a worker still needs it. ProcessOneJob lets this
        // thread help while it waits.
        for (CountingTask& task : tasks)
            while (task.releases.load() == 0)
                ProcessOneJob();
        for (CountingTask& task : tasks)
        {
            EXPECT_EQ(task.runs.load(), 1);
            EXPECT_EQ(task.releases.load(), 1);
        }
    }
    // Runs after the inner scope has closed, so the dispatcher and its tasks are gone before the
    // job system is.
    DestroyJobSystem();
}
} // namespace
