/*
 * Runs counting jobs through the batch dispatcher and through single and combined fences, then
 * cuts item groups into batches of limited capacity. The fixture creates the job system before
 * each job test and destroys it afterwards. Jobs add to an atomic counter on the test's stack, so
 * a test waits on the fences before it reads the total or lets the counter go. The range tests
 * need no job system, as they only fill arrays.
 */
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Tests/Common/ConsoleCapture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <vector>

namespace
{
class JobBatching : public ::testing::Test
{
  protected:
    void SetUp() override { CreateJobSystem(); }
    void TearDown() override { DestroyJobSystem(); }
};

void CountJob(void* data)
{
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
}
// The index is ignored, so the totals show how many calls ran but not which items they were for.
void CountItem(void* data, unsigned)
{
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
}
} // namespace

TEST_F(JobBatching, DispatcherKicksAtItsMaximumOrWhenAsked)
{
    std::atomic<int> counter{0};
    std::vector<JobFence> fences(8);
    {
        JobBatchDispatcher dispatcher(0, 4);
        std::vector<int> inBatch;
        for (int i = 0; i < 8; ++i)
        {
            dispatcher.ScheduleJob(fences[i], &CountJob, &counter);
            inBatch.push_back(dispatcher.GetJobsInBatch());
        }
        // The count is read after each call: the fourth job reaches the maximum of 4 and kicks the
        // batch, which brings it back to 0.
        EXPECT_EQ(inBatch, (std::vector<int>{1, 2, 3, 0, 1, 2, 3, 0}));
    }
    for (JobFence& fence : fences)
        WaitForJobFence(fence);
    EXPECT_EQ(counter.load(), 8);

    JobFence forEach;
    JobFence single;
    {
        // With this limit nothing is kicked by count, so the batch grows until KickJobs.
        JobBatchDispatcher dispatcher(0, JobBatchDispatcher::kNeverKick);
        dispatcher.ScheduleJobForEach(forEach, &CountItem, &counter, 100, nullptr);
        // The fence passed last is a dependency: this job may start only after the 100 items are
        // done.
        dispatcher.ScheduleJob(single, &CountJob, &counter, forEach);
        // Each item counts as a job: 100 + 1.
        EXPECT_EQ(dispatcher.GetJobsInBatch(), 101);
        dispatcher.KickJobs();
        EXPECT_EQ(dispatcher.GetJobsInBatch(), 0);
        JobBatchDispatcher empty; // destroyed with nothing to kick
    }
    WaitForJobFence(single);
    WaitForJobFence(forEach);
    EXPECT_EQ(counter.load(), 8 + 101);
    EXPECT_EQ(GetJobQueue()->GetPendingJobCount(), 0);
}

TEST_F(JobBatching, WaitingOnAFenceOfAnUnkickedBatchRunsItsGroup)
{
    std::atomic<int> counter{0};
    JobFence fence;
    JobBatchDispatcher dispatcher(0, JobBatchDispatcher::kNeverKick);
    dispatcher.ScheduleJobForEach(fence, &CountItem, &counter, 10, nullptr);
    // Nothing has been kicked yet, so the wait itself has to get the group run, or it would never
    // return.
    WaitForJobFence(fence);
    EXPECT_EQ(counter.load(), 10);
    dispatcher.KickJobs(); // the group's deferred reference is dropped by a worker
    EXPECT_EQ(GetJobQueue()->GetPendingJobCount(), 0) << "jobs run before the kick still counted once";
}

TEST_F(JobBatching, MultiFenceCompletesAfterAllItsGroups)
{
    std::atomic<int> counter{0};
    MultiJobFence multi;
    // Reserves room for three groups. Combine then folds their fences into one and lets go of the
    // record, after which only the combined fence is waited on.
    MultiJobFence::Begin(multi, 3);
    for (int i = 0; i < 3; ++i)
        MultiJobFence::ScheduleForEach(multi, &CountItem, &counter, 50, JobFence(), nullptr);
    MultiJobFence::Combine(multi);
    EXPECT_EQ(multi.record, nullptr);
    WaitForJobFence(multi.fence);
    EXPECT_EQ(counter.load(), 150);

    // Begun with no room: the extra group still runs (the caller waits for it).
    MultiJobFence::Begin(multi, 1);
    MultiJobFence::ScheduleForEach(multi, &CountItem, &counter, 5, JobFence(), nullptr);
    MultiJobFence::ScheduleForEach(multi, &CountItem, &counter, 5, JobFence(), nullptr);
    MultiJobFence::Combine(multi);
    WaitForJobFence(multi.fence);
    // 150 from the first round plus 5 + 5, so the group beyond the reserved room was not lost.
    EXPECT_EQ(counter.load(), 160);
}

TEST(RangeBatches, ItemGroupsAreCutToFillEachBatch)
{
    // With a capacity of 100, the group of 70 leaves room for 30. The group of 50 is cut into 30 +
    // 20, and the group of 200 into 80 + 100 + 20.
    RangeBatchState state(100);
    dynamic_array<ItemRange> ranges;
    dynamic_array<int32_t> indices;
    const uint64_t groups[] = {70, 50, 200};
    const AddedRanges expectedAdded[] = {{0, 1}, {1, 2}, {3, 3}};
    for (int i = 0; i < 3; ++i)
    {
        const AddedRanges added = AddItemGroupToBatches(state, groups[i], ranges, indices);
        EXPECT_EQ(added.first, expectedAdded[i].first);
        EXPECT_EQ(added.count, expectedAdded[i].count);
    }
    // Each pair is a start and a count within the group itself, so starts go back to 0 with each
    // new group.
    const uint64_t expectedRanges[6][2] = {{0, 70}, {0, 30}, {30, 20}, {0, 80}, {80, 100}, {180, 20}};
    // Gives the group each range came from, in step with the ranges array.
    const int32_t expectedIndices[6] = {0, 1, 1, 2, 2, 2};
    ASSERT_EQ(ranges.size(), 6u);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(ranges[i].start, expectedRanges[i][0]) << i;
        EXPECT_EQ(ranges[i].count, expectedRanges[i][1]) << i;
        EXPECT_EQ(indices[i], expectedIndices[i]) << i;
    }
    ASSERT_EQ(state.batches.size(), 4u);
    // Each pair is the first range and the number of ranges: batch 0 holds 70 + 30, batch 1 holds
    // 20 + 80, and the last holds only 20.
    const uint64_t expectedBatches[4][2] = {{0, 2}, {2, 2}, {4, 1}, {5, 1}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(state.batches[i].firstRange, expectedBatches[i][0]) << i;
        EXPECT_EQ(state.batches[i].rangeCount, expectedBatches[i][1]) << i;
    }
    EXPECT_EQ(GetLastBatchEnd(state.batches.data(), 4), 6);

    const AddedRanges none = AddItemGroupToBatches(state, 0, ranges, indices);
    EXPECT_EQ(none.count, 0);
    // An empty group adds no range but still uses up a number, so the indices of later groups keep
    // matching the order of the calls.
    EXPECT_EQ(state.itemGroupCounter, 4u);

    // Ranges are taken from the last batch backwards, 5 from batch 3 and then 4 from batch 2.
    // Batch 1 is the limit and keeps its ranges, so the third call gives -1.
    EXPECT_EQ(TakeRangeFromEnd(state.batches.data(), 4, 1), 5);
    EXPECT_EQ(TakeRangeFromEnd(state.batches.data(), 4, 1), 4);
    EXPECT_EQ(TakeRangeFromEnd(state.batches.data(), 4, 1), -1);
    // The emptied batches are passed over, and batch 1 ends at 2 + 2 = 4.
    EXPECT_EQ(GetLastBatchEnd(state.batches.data(), 4), 4);
}

TEST(RangeBatches, ZeroCapacityTakesNothingInsteadOfLooping)
{
    // No item fits into a batch of 0, so cutting the group would never make progress.
    RangeBatchState state(0);
    dynamic_array<ItemRange> ranges;
    dynamic_array<int32_t> indices;
    // Must exist before the call, so that the message about the capacity is caught.
    ConsoleCapture console;
    const AddedRanges added = AddItemGroupToBatches(state, 10, ranges, indices);
    const std::string output = console.Text();
    EXPECT_EQ(added.count, 0);
    EXPECT_TRUE(ranges.empty());
    EXPECT_NE(output.find("capacity of 0"), std::string::npos);
}
