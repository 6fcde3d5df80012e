/*
 * Exercises the job system from its pure arithmetic (worker counts, block ranges, work size) up to
 * stress runs with several scheduling threads. A typical test builds a small record on its stack,
 * passes its address to plain callback functions as `void*`, schedules them through a fence,
 * waits, and then compares what the callbacks counted. Because jobs hold raw pointers into those
 * records, the wait must come before the record goes out of scope. Tests based on the fixture
 * share one engine-wide job system per test, while others create their own with a chosen number of
 * workers, or build a `JobQueue` directly to control exactly when jobs start.
 */
#include "Runtime/Core/Threads/ProcessorCount.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Jobs/MainThreadCallbacks.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <gtest/gtest.h>
#include <mutex>
#include <sched.h>
#include <thread>
#include <vector>

namespace
{
// Gives each test a fresh engine-wide job system sized for this machine. Tests that need a fixed
// number of workers use plain `TEST` instead and create and destroy the system themselves.
class JobSystem : public ::testing::Test
{
  protected:
    void SetUp() override { CreateJobSystem(); }
    void TearDown() override { DestroyJobSystem(); }
};

void IncrementCounter(void* data)
{
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
}

// Evidence left by one for-each group: how often each index ran, how many calls there were in
// total, and what the combine saw when it ran.
struct ForEachRecord
{
    std::atomic<int> calls{0};
    // Atomics can be neither copied nor moved, so the vector gets its full size in the constructor
    // and must not grow afterwards.
    std::vector<std::atomic<int>> perIndex;
    std::atomic<int> combines{0};
    // Plain int, because only the combine writes it and the test reads it after the group is
    // finished. The -1 remains if the combine never ran.
    int callsSeenByCombine = -1;

    explicit ForEachRecord(unsigned n) : perIndex(n) {}
};

void RecordIndex(void* data, unsigned index)
{
    ForEachRecord* record = static_cast<ForEachRecord*>(data);
    record->perIndex[index].fetch_add(1);
    record->calls.fetch_add(1);
}

void RecordCombine(void* data)
{
    ForEachRecord* record = static_cast<ForEachRecord*>(data);
    // Taken inside the combine, so a value below the item count means the combine started while
    // indices were still outstanding.
    record->callsSeenByCombine = record->calls.load();
    record->combines.fetch_add(1);
}
} // namespace

TEST(JobWorkerCount, IsOneLessThanProcessorsWithinOneTo128)
{
    const struct
    {
        int processors;
        unsigned workers;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {8, 7}, {129, 128}, {200, 128}};
    // Processors minus one, held between 1 and 128: 8 gives 7, 0 and 1 are raised to 1, and 200 is
    // cut to 128.
    for (const auto& c : cases)
        EXPECT_EQ(ComputeJobWorkerCount(c.processors), c.workers) << c.processors;
    EXPECT_GE(GetProcessorCount(), 1);
}

TEST(ProcessorCount, ACgroupQuotaAllowsItsProcessorsRoundedUp)
{
    // Each text is a quota followed by a period, and the answer is their quotient rounded up:
    // 150000 over 100000 is 1.5, so 2. Zero is the answer for no limit ("max") and for text that
    // gives no usable pair, such as a missing period, a negative quota, a zero period or a number
    // too large to hold.
    const struct
    {
        const char* cpuMax;
        int processors;
    } cases[] = {{"200000 100000\n", 2},
                 {"150000 100000", 2},
                 {"50000 100000\n", 1},
                 {"max 100000\n", 0},
                 {"", 0},
                 {"garbage", 0},
                 {"100000", 0},
                 {"-1 100000", 0},
                 {"100000 0", 0},
                 {"100000 x", 0},
                 {"99999999999999999999 1", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ProcessorsAllowedByCpuMax(c.cpuMax), c.processors) << c.cpuMax;
    EXPECT_EQ(ProcessorsAllowedByCpuMax(nullptr), 0);
    EXPECT_EQ(ProcessorsAllowedByCfsQuota(-1, 100000), 0);
    EXPECT_EQ(ProcessorsAllowedByCfsQuota(300000, 100000), 3);
    // The quotient here is far beyond int range, so the result has to be capped at 4096 rather
    // than truncated.
    EXPECT_EQ(ProcessorsAllowedByCfsQuota(1000000000000ll, 1), 4096);
}

namespace
{
// Narrows the calling thread (the process's affinity as the count sees it) for the test's length.
class ScopedAffinity
{
  public:
    explicit ScopedAffinity(int processors)
    {
        CPU_ZERO(&m_Saved);
        // Fails when the mask can't be read or already holds fewer processors than asked for; the
        // test then skips itself instead of failing on a small machine.
        m_Valid = sched_getaffinity(0, sizeof(m_Saved), &m_Saved) == 0 && CPU_COUNT(&m_Saved) >= processors;
        if (!m_Valid)
            return;
        cpu_set_t narrow;
        CPU_ZERO(&narrow);
        int taken = 0;
        // Picks the lowest-numbered processors out of those already allowed, since asking for
        // others could be refused.
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < processors; ++cpu)
            if (CPU_ISSET(cpu, &m_Saved))
            {
                CPU_SET(cpu, &narrow);
                ++taken;
            }
        // From here on the flag also means that the mask was changed, which is what tells the
        // destructor to restore it.
        m_Valid = sched_setaffinity(0, sizeof(narrow), &narrow) == 0;
    }
    ~ScopedAffinity()
    {
        if (m_Valid)
            sched_setaffinity(0, sizeof(m_Saved), &m_Saved);
    }
    // A copy would restore the saved mask a second time, at a moment of its own.
    ScopedAffinity(const ScopedAffinity&) = delete;
    ScopedAffinity& operator=(const ScopedAffinity&) = delete;
    bool Valid() const { return m_Valid; }

  private:
    cpu_set_t m_Saved;
    bool m_Valid = false;
};
} // namespace

TEST(ProcessorCount, FollowsTheAffinityMaskSoTwoAllowedProcessorsGetOneWorker)
{
    // Must come before the job system is created: new threads inherit the mask of the thread that
    // creates them, and the processor count is read under the narrowed mask. The destructor widens
    // the mask again after the workers are gone.
    ScopedAffinity two(2);
    if (!two.Valid())
        GTEST_SKIP() << "fewer than 2 processors allowed";
    EXPECT_EQ(GetProcessorCount(), 2);
    CreateJobSystem();
    EXPECT_EQ(GetJobWorkerCount(), 1u);
    DestroyJobSystem();
}

TEST(JobBlocks, JobCountFollowsWorkersItemsAndCap)
{
    // With 3 workers the cap is 8 jobs, so 1000 items at 10 per job give 8 rather than 100. Below
    // the cap the quotient rounds up: 30 items give 3 jobs, 31 give 4, and 5 still give 1. No
    // items or a zero minimum gives 0 jobs, and no workers gives a single job.
    const struct
    {
        int items, minimum;
        unsigned workers;
        int jobs;
    } cases[] = {{1000, 10, 3, 8}, {30, 10, 3, 3}, {31, 10, 3, 4},   {10000, 10, 8, 16},
                 {10, 0, 3, 0},    {0, 10, 3, 0},  {1000, 10, 0, 1}, {5, 10, 3, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(CalculateJobCountForBlocks(c.items, c.minimum, c.workers), c.jobs)
            << c.items << " " << c.minimum << " " << c.workers;
}

TEST(JobBlocks, RangesCoverItemsWithShortLastRange)
{
    BlockRange ranges[kMaxJobsForBlocks];
    ASSERT_EQ(ConfigureBlockRangesWithJobCount(ranges, 10, 4), 4);
    // Ten items over 4 jobs take 3 each (10 / 4 rounded up), starting at 0, 3, 6 and 9, which
    // leaves 1 for the last range.
    const uint64_t expected4[4][2] = {{0, 3}, {3, 3}, {6, 3}, {9, 1}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(ranges[i].start, expected4[i][0]);
        EXPECT_EQ(ranges[i].count, expected4[i][1]);
        EXPECT_EQ(ranges[i].rangeCount, 4u);
    }
    ASSERT_EQ(ConfigureBlockRangesWithJobCount(ranges, 10, 3), 3);
    // Over 3 jobs the size becomes 4, so the last range starts at 8 and holds 2.
    const uint64_t expected3[3][2] = {{0, 4}, {4, 4}, {8, 2}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(ranges[i].start, expected3[i][0]);
        EXPECT_EQ(ranges[i].count, expected3[i][1]);
    }
    EXPECT_EQ(ConfigureBlockRangesWithJobCount(ranges, 10, 0), 0);
    EXPECT_EQ(ConfigureBlockRangesWithJobCount(ranges, 0, 4), 0);
}

TEST_F(JobSystem, EngineQueueHasWorkersForThisMachine)
{
    ASSERT_NE(GetJobQueue(), nullptr);
    EXPECT_EQ(GetJobWorkerCount(), ComputeJobWorkerCount(GetProcessorCount()));
    EXPECT_STREQ(GetJobQueue()->GetName(), "Tarvo Job System");
}

TEST_F(JobSystem, ForEachRunsEveryIndexOnceThenCombineOnceBeforeDone)
{
    for (unsigned count : {1u, 4u, 1000u})
    {
        // Flags of 0 leave the group deferred until something waits on it or depends on it, so
        // both the started and the deferred path are covered for each count.
        for (int flags : {static_cast<int>(kJobScheduleStartAtOnce), 0})
        {
            ForEachRecord record(count);
            JobFence fence;
            ScheduleJobForEach(fence, &RecordIndex, &record, count, &RecordCombine, flags);
            SyncJobFence(fence);
            EXPECT_TRUE(IsJobFenceDone(fence));
            EXPECT_EQ(record.combines.load(), 1);
            EXPECT_EQ(record.callsSeenByCombine, static_cast<int>(count));
            for (unsigned i = 0; i < count; ++i)
                ASSERT_EQ(record.perIndex[i].load(), 1) << i;
            // Waiting on a group that has already finished must return and leave the fence empty.
            WaitForJobFence(fence);
            EXPECT_TRUE(fence.IsEmpty());
        }
    }
}

namespace
{
// Jobs held until all of them run at once, so that each runs on a worker of its own (a job still
// alone at a deadline gives up and counts); each records the worker's number.
struct HeldTogether
{
    explicit HeldTogether(unsigned n) : count(static_cast<int>(n)), numbers(n) {}
    // Both the number of jobs scheduled and the number that have to be present together, so a
    // queue with fewer workers than this can't satisfy `AllMet`.
    const int count;
    std::atomic<int> arrived{0};
    std::atomic<int> gaveUp{0};
    std::vector<std::atomic<int>> numbers;
    // A job that gave up has still arrived, so the arrival count alone could look complete;
    // `gaveUp` tells a real meeting from a late one.
    bool AllMet() const { return arrived.load() == count && gaveUp.load() == 0; }
};

void ArriveAndHold(void* data, unsigned index)
{
    HeldTogether& record = *static_cast<HeldTogether*>(data);
    // Stored before the arrival is counted, so once `arrived` reaches `count` the numbers are all
    // in place.
    record.numbers[index] = GetJobWorkerNumber();
    record.arrived.fetch_add(1);
    // Without a limit, a missing worker would leave the others spinning forever. With it, the test
    // fails with a count instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (record.arrived.load() < record.count)
        if (std::chrono::steady_clock::now() >= deadline)
        {
            record.gaveUp.fetch_add(1);
            return;
        }
        else
            sched_yield();
}

// Schedules the held jobs and waits without running any on this thread (SyncJobFence would), up to
// a deadline past which this thread runs what no worker came for.
void RunHeldTogether(HeldTogether& record)
{
    JobFence fence;
    ScheduleJobForEach(fence, &ArriveAndHold, &record, static_cast<unsigned>(record.count), nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!IsJobFenceDone(fence) && std::chrono::steady_clock::now() < deadline)
        sched_yield();
    // Needed even after a timeout: the jobs point at the caller's record, so this function can't
    // return while some are still to run.
    SyncJobFence(fence);
}
} // namespace

TEST(JobWorkerNumber, EachWorkerHasItsOwnFromOneAndOtherThreadsZero)
{
    CreateJobSystemWithWorkers(3);
    HeldTogether record(3);
    RunHeldTogether(record);
    ASSERT_TRUE(record.AllMet());
    std::vector<int> numbers;
    for (const std::atomic<int>& n : record.numbers)
        numbers.push_back(n.load());
    // Which worker takes which index is up to the scheduler, so only the set of numbers can be
    // compared. Three jobs that held each other up must have had three different workers.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(GetJobWorkerNumber(), 0);
    int other = -1;
    // A thread that doesn't belong to the pool reports 0 just like the main thread. The plain int
    // can be read after `join`, which orders the write before the read.
    std::thread([&other] { other = GetJobWorkerNumber(); }).join();
    EXPECT_EQ(other, 0);
    DestroyJobSystem();
}

TEST_F(JobSystem, EmptyAndClearedFencesReadDone)
{
    JobFence fence;
    EXPECT_TRUE(IsJobFenceDone(fence));
    WaitForJobFence(fence);
    std::atomic<int> counter{0};
    ScheduleJob(fence, &IncrementCounter, &counter);
    // Clearing only forgets the group; it neither waits for the job nor cancels it.
    ClearJobFence(fence);
    EXPECT_TRUE(fence.IsEmpty());
    // The job still runs; wait for it through a fresh group behind it.
    while (counter.load() == 0)
        ProcessOneJob();
}

namespace
{
struct SlowJob
{
    std::atomic<int> done{0};
};
void SleepThenFinish(void* data)
{
    // Long enough that a dependent job started too early would almost surely see `done` still at
    // 0.
    SleepSeconds(0.02);
    static_cast<SlowJob*>(data)->done.store(1);
}
void CheckPreviousDone(void* data)
{
    EXPECT_EQ(static_cast<SlowJob*>(data)->done.load(), 1);
}
} // namespace

TEST_F(JobSystem, SchedulingIntoABusyFenceWaitsForItsGroupFirst)
{
    SlowJob slow;
    JobFence fence;
    ScheduleJob(fence, &SleepThenFinish, &slow);
    ScheduleJob(fence, &CheckPreviousDone, &slow);
    // Holds without an explicit wait because the second `ScheduleJob` found the fence busy and
    // blocked until the first group was finished. Reusing one fence therefore serialises the
    // groups.
    EXPECT_EQ(slow.done.load(), 1);
    WaitForJobFence(fence);
}

TEST_F(JobSystem, DependentJobsRunAfterTheirDependency)
{
    for (int flags : {static_cast<int>(kJobScheduleStartAtOnce), 0})
    {
        SlowJob slow;
        JobFence first;
        JobFence second;
        ScheduleJob(first, &SleepThenFinish, &slow, flags);
        ScheduleJobDepends(second, &CheckPreviousDone, &slow, first, flags);
        // Only the second fence is waited on. With flags of 0 neither group needs to have started
        // yet, so the wait has to set the whole chain going.
        WaitForJobFence(second);
        EXPECT_TRUE(IsJobFenceDone(first));
    }
}

namespace
{
// Where a job ran and whether the slow dependency had finished by then.
struct RunHereRecord
{
    SlowJob* dependency = nullptr;
    std::atomic<int> runs{0};
    std::atomic<int> afterDependency{0};
    std::atomic<int> onWorker{0};
    // Captured at construction, so the record must be built on the thread that schedules the jobs.
    std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> offCaller{0};
};
void RecordRunHere(void* data)
{
    RunHereRecord& record = *static_cast<RunHereRecord*>(data);
    record.runs.fetch_add(1);
    if (record.dependency->done.load() == 1)
        record.afterDependency.fetch_add(1);
    // Counted apart from the thread check below: this catches workers, while the id comparison
    // also catches a non-worker thread other than the caller.
    if (GetJobWorkerNumber() != 0)
        record.onWorker.fetch_add(1);
    if (std::this_thread::get_id() != record.caller)
        record.offCaller.fetch_add(1);
}
void RecordRunHereIndex(void* data, unsigned)
{
    RecordRunHere(data);
}
} // namespace

// Asked to run here, every scheduling form runs its jobs (and the combine) on the calling thread
// before it returns, after a dependency that a worker or nobody has started yet, and leaves the
// fence done; the jobs depending on it then start at once.
TEST_F(JobSystem, RunHereRunsOnTheCallingThreadAfterItsDependencyAndLeavesTheFenceDone)
{
    enum Form
    {
        kSingle,
        kForEach,
        kDifferent
    };
    for (Form form : {kSingle, kForEach, kDifferent})
        for (int dependencyFlags : {static_cast<int>(kJobScheduleStartAtOnce), 0})
        {
            SCOPED_TRACE(testing::Message() << "form " << form << ", dependency flags " << dependencyFlags);
            SlowJob slow;
            JobFence dependency;
            ScheduleJob(dependency, &SleepThenFinish, &slow, dependencyFlags);
            RunHereRecord record;
            record.dependency = &slow;
            ForEachRecord combined(3);
            JobFence fence;
            const JobAndData different[2] = {{&RecordRunHere, &record}, {&RecordRunHere, &record}};
            int expectedRuns = 1;
            switch (form)
            {
            case kSingle:
                ScheduleJobDepends(fence, &RecordRunHere, &record, dependency, kJobScheduleRunHere);
                break;
            case kForEach:
                ScheduleJobForEachDepends(fence, &RecordRunHereIndex, &record, 3, dependency, &IncrementCounter,
                                          kJobScheduleRunHere);
                expectedRuns = 3;
                break;
            case kDifferent:
                ScheduleDifferentJobsDepends(fence, different, 2, dependency, kJobScheduleRunHere);
                expectedRuns = 2;
                break;
            }
            // Checked before anything waits on the fence: the scheduling call itself must have run
            // the jobs by the time it returns.
            EXPECT_EQ(record.runs.load(), expectedRuns);
            EXPECT_EQ(record.afterDependency.load(), expectedRuns);
            EXPECT_EQ(record.onWorker.load(), 0);
            EXPECT_EQ(record.offCaller.load(), 0);
            EXPECT_TRUE(IsJobFenceDone(fence));
            // Nobody waited on this fence either, even when its group was deferred; running here
            // had to start the dependency and see it through.
            EXPECT_TRUE(IsJobFenceDone(dependency));
            JobFence next;
            // Makes a normally scheduled group depend on a fence that is already done, which must
            // not hold it back.
            ScheduleJobForEachDepends(next, &RecordIndex, &combined, 3, fence, &RecordCombine);
            WaitForJobFence(next);
            EXPECT_EQ(combined.callsSeenByCombine, 3);
            WaitForJobFence(dependency);
        }
}

TEST_F(JobSystem, RunHereCombinesAfterEveryIndexOnce)
{
    ForEachRecord record(5);
    JobFence fence;
    ScheduleJobForEach(fence, &RecordIndex, &record, 5, &RecordCombine, kJobScheduleRunHere);
    // No wait comes before these checks, so the indices and then the combine must have run inside
    // the scheduling call.
    EXPECT_EQ(record.combines.load(), 1);
    EXPECT_EQ(record.callsSeenByCombine, 5);
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_EQ(record.perIndex[i].load(), 1) << i;
    EXPECT_TRUE(IsJobFenceDone(fence));
}

TEST(JobWorkSize, SmallBelowTwoJobsOfItemsOrWithoutWorkers)
{
    struct Case
    {
        unsigned workers;
        int64_t items;
        int64_t minimum;
        bool small;
    };
    // Work is small below twice the minimum: with a minimum of 16, 31 items are small and 32 are
    // not. Without workers even 100000 items count as small, and the 2^40 case would go wrong if
    // items were cut to 32 bits.
    const Case cases[] = {{0, 100000, 16, true}, {1, 0, 16, true},      {1, 31, 16, true},
                          {1, 32, 16, false},    {3, 511, 256, true},   {3, 512, 256, false},
                          {3, 999, 500, true},   {3, 1000, 500, false}, {3, int64_t(1) << 40, 500, false}};
    for (const Case& c : cases)
    {
        // Zero workers stands for having no job system at all, so none is created. The destroy
        // call below still runs for that case and must cope with it.
        if (c.workers > 0)
            CreateJobSystemWithWorkers(c.workers);
        EXPECT_EQ(IsJobWorkSmall(c.items, c.minimum), c.small)
            << c.workers << " workers, " << c.items << " items, minimum " << c.minimum;
        // The flags follow the same decision: small work runs on the caller, larger work starts on
        // the queue at once.
        EXPECT_EQ(JobScheduleFlagsForWork(c.items, c.minimum),
                  c.small ? static_cast<int>(kJobScheduleRunHere) : static_cast<int>(kJobScheduleStartAtOnce));
        DestroyJobSystem();
    }
}

TEST_F(JobSystem, DifferentJobsWithCountZeroLeaveTheFenceAlone)
{
    std::atomic<int> counter{0};
    JobAndData jobs[3] = {{&IncrementCounter, &counter}, {&IncrementCounter, &counter}, {&IncrementCounter, &counter}};
    JobFence fence;
    ScheduleDifferentJobs(fence, jobs, 3);
    // A copy to compare with: scheduling zero jobs must neither wait for the group in the fence
    // nor replace it, so group and version both stay as they were.
    const JobFence held = fence;
    ScheduleDifferentJobs(fence, jobs, 0);
    EXPECT_EQ(fence.group, held.group);
    EXPECT_EQ(fence.version, held.version);
    WaitForJobFence(fence);
    EXPECT_EQ(counter.load(), 3);
}

namespace
{
struct NestedWork
{
    std::atomic<int> inner{0};
};
void InnerJob(void* data, unsigned)
{
    static_cast<NestedWork*>(data)->inner.fetch_add(1);
}
void OuterJob(void* data, unsigned)
{
    // A job may schedule and wait; the waiting worker keeps running jobs.
    JobFence fence;
    ScheduleJobForEach(fence, &InnerJob, data, 16, nullptr);
    // With 32 outer jobs, each worker can be inside this wait at once. If waiting merely blocked,
    // nobody would be left to run the inner jobs and the test would deadlock.
    WaitForJobFence(fence);
}
} // namespace

TEST_F(JobSystem, JobsScheduleAndWaitForJobsOfTheirOwn)
{
    NestedWork work;
    JobFence fence;
    ScheduleJobForEach(fence, &OuterJob, &work, 32, nullptr);
    WaitForJobFence(fence);
    EXPECT_EQ(work.inner.load(), 32 * 16);
}

// A queue without workers makes the order of starts deterministic: only the waiting thread runs.
TEST(JobQueueWithoutWorkers, AttachingToAGroupNotYetStartedStartsIt)
{
    JobQueue queue(0, 0, -1, 0, "Test", "Test Worker");
    SlowJob slow;
    JobFence dependency = queue.ScheduleGroup(queue.CreateSingleJobGroup(&SleepThenFinish, &slow, JobFence()), 0);
    EXPECT_FALSE(JobQueue::IsFenceDone(dependency));
    // The tag counts up towards the fence's version: two below it while the group is deferred, one
    // below once it has started. The cast widens the version before the subtraction.
    EXPECT_EQ(dependency.group->state.tag, static_cast<uint64_t>(dependency.version) - 2); // deferred, not started

    JobFence dependent =
        queue.ScheduleGroup(queue.CreateSingleJobGroup(&CheckPreviousDone, &slow, dependency), kJobScheduleStartAtOnce);
    EXPECT_EQ(dependency.group->state.tag, static_cast<uint64_t>(dependency.version) - 1); // started by the attach
    // Attaching made the dependency ready but ran nothing, as there is no worker and scheduling
    // alone doesn't execute jobs here. The wait that follows does the work on this thread.
    EXPECT_EQ(slow.done.load(), 0);
    queue.WaitForJobGroup(dependent.group, dependent.version);
    EXPECT_EQ(slow.done.load(), 1);
    EXPECT_TRUE(JobQueue::IsFenceDone(dependency));
    EXPECT_TRUE(JobQueue::IsFenceDone(dependent));
    // Runs whatever the wait left in the queue, so that the pending count can be checked against
    // zero.
    while (queue.ProcessOneJob())
    {
    }
    EXPECT_EQ(queue.GetPendingJobCount(), 0);
}

TEST(JobQueueWithoutWorkers, FenceOfARecycledGroupReadsDone)
{
    JobQueue queue(0, 0, -1, 0, "Test", "Test Worker");
    std::atomic<int> counter{0};
    JobFence old = queue.ScheduleGroup(queue.CreateSingleJobGroup(&IncrementCounter, &counter, JobFence()),
                                       kJobScheduleStartAtOnce);
    queue.WaitForJobGroup(old.group, old.version);
    JobFence reused = queue.ScheduleGroup(queue.CreateSingleJobGroup(&IncrementCounter, &counter, JobFence()),
                                          kJobScheduleStartAtOnce);
    ASSERT_EQ(reused.group, old.group) << "the pool hands the group out again";
    EXPECT_FALSE(JobQueue::IsFenceDone(reused));
    // Both fences name the same group object; only the version tells the finished use from the new
    // one.
    EXPECT_TRUE(JobQueue::IsFenceDone(old));
    queue.WaitForJobGroup(old.group, old.version); // returns at once, runs nothing
    // Still 1: the new job is ready in that very group, and a wait that ignored the version would
    // have run it.
    EXPECT_EQ(counter.load(), 1);
    queue.WaitForJobGroup(reused.group, reused.version);
    EXPECT_EQ(counter.load(), 2);
}

TEST(JobQueueShutdown, WhenIdleDrainsReadyAndDeferredWork)
{
    std::atomic<int> counter{0};
    {
        JobQueue queue(2, 0, -1, 0, "Drain", "Drain Worker");
        for (int i = 0; i < 200; ++i)
        {
            // Odd rounds start at once and even ones stay deferred, 100 of each. The returned
            // fences are dropped, so nothing but the shutdown can bring the deferred half to run.
            queue.ScheduleGroup(queue.CreateSingleJobGroup(&IncrementCounter, &counter, JobFence()),
                                (i & 1) != 0 ? kJobScheduleStartAtOnce : 0);
        }
        queue.Shutdown(JobQueue::kShutdownWhenIdle);
        // Read before the queue's destructor, so the shutdown call alone must account for the 200
        // jobs.
        EXPECT_EQ(counter.load(), 200);
    }
}

namespace
{
// CPU time summed over the threads of the process, so time spent asleep adds nothing while a
// polling worker adds its full share.
double ProcessCpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Ties the job system to a scope, because a failing `ASSERT` returns from the test at once and
// would skip a destroy call at its end.
class FourWorkers
{
  public:
    FourWorkers() { CreateJobSystemWithWorkers(4); }
    ~FourWorkers() { DestroyJobSystem(); }
    FourWorkers(const FourWorkers&) = delete;
    FourWorkers& operator=(const FourWorkers&) = delete;
};
} // namespace

// Idle workers poll briefly for the next burst of work, then sleep: four workers left idle for
// 300 ms use a small part of the 1.2 CPU-seconds that polling throughout would.
TEST(JobQueueIdle, IdleWorkersStopPollingAndSleep)
{
    FourWorkers workers;
    for (int burst = 0; burst < 3; ++burst)
    {
        ForEachRecord record(64);
        JobFence fence;
        ScheduleJobForEach(fence, &RecordIndex, &record, 64, nullptr);
        WaitForJobFence(fence);
        ASSERT_EQ(64, record.calls.load());
        const double before = ProcessCpuSeconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Four workers polling for 0.3 s would burn up to 1.2 s, so 0.25 leaves room for the short
        // poll after a burst but not for one worker that never sleeps.
        EXPECT_LT(ProcessCpuSeconds() - before, 0.25) << "burst " << burst;
    }
}

// Scheduled while a worker polls, the wake-up of the sleeping workers is left to the poller: every
// worker still comes (four jobs that only finish together finish together), round after round.
TEST(JobQueueIdle, WakesLeftToThePollerStillWakeEverySleeper)
{
    FourWorkers workers;
    int whilePolling = 0;
    // A worker polls only briefly after a burst; on a loaded machine it may be switched out for all
    // of it, so rounds go on (up to 400) until one was scheduled while a worker polled.
    for (int round = 0; round < 20 || (whilePolling == 0 && round < 400); ++round)
    {
        // Right after a burst one idle worker polls while the others fall asleep.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
        while (GetJobQueue()->GetPollingWorkerCount() == 0 && std::chrono::steady_clock::now() < until)
            sched_yield();
        // Sampled just before scheduling, so it is only an indication; the poller may fall asleep
        // in between. The final check needs just one such round.
        whilePolling += GetJobQueue()->GetPollingWorkerCount();
        HeldTogether record(4);
        RunHeldTogether(record);
        // Four workers and four jobs that wait for each other: a single sleeper left unwoken shows
        // up as jobs giving up after their deadline.
        ASSERT_TRUE(record.AllMet()) << "round " << round << ": " << record.gaveUp.load() << " of 4 waited alone";
    }
    EXPECT_GT(whilePolling, 0) << "no round was scheduled while a worker polled";
}

// A frame's bursts with idle gaps between them, while another thread watches how many idle
// workers poll: never more than one (none for a lone worker), and every job still runs (the others
// sleep and are woken).
TEST(JobQueueIdle, StressAtMostOneIdleWorkerPollsBetweenBursts)
{
    for (unsigned workerCount : {4u, 1u})
    {
        SCOPED_TRACE(workerCount);
        CreateJobSystemWithWorkers(workerCount);
        std::atomic<bool> done{false};
        std::atomic<int> mostPolling{0};
        std::thread watcher(
            [&]()
            {
                while (!done.load())
                {
                    const int polling = GetJobQueue()->GetPollingWorkerCount();
                    // Load and store are two steps, which is fine with the watcher as the only
                    // writer.
                    if (polling > mostPolling.load())
                        mostPolling.store(polling);
                }
            });
        for (int burst = 0; burst < 400; ++burst)
        {
            // Cycles through 1 to 9 jobs, so bursts fall both below and above the number of
            // workers.
            const unsigned count = 1 + static_cast<unsigned>(burst % 9);
            ForEachRecord record(count);
            JobFence fence;
            ScheduleJobForEach(fence, &RecordIndex, &record, count, nullptr, kJobScheduleStartAtOnce);
            WaitForJobFence(fence);
            EXPECT_EQ(static_cast<int>(count), record.calls.load()) << "burst " << burst;
            // The pause after every eighth burst gives workers time to run out of work and go
            // idle; the other bursts follow back to back.
            if (burst % 8 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        done.store(true);
        // The watcher keeps reading the engine's queue, so it must be gone before that queue is
        // destroyed.
        watcher.join();
        EXPECT_LE(mostPolling.load(), workerCount > 1 ? 1 : 0);
        EXPECT_EQ(GetJobQueue()->GetPendingJobCount(), 0);
        DestroyJobSystem();
    }
}

namespace
{
struct CallbackLog
{
    std::vector<int> order;
};
struct CallbackEntry
{
    CallbackLog* log;
    int value;
    bool queueAnother;
};
void RecordCallback(void* data)
{
    CallbackEntry* entry = static_cast<CallbackEntry*>(data);
    EXPECT_TRUE(IsMainThread());
    entry->log->order.push_back(entry->value);
    if (entry->queueAnother)
    {
        // Static because the callback is only queued here and reads the entry later, after this
        // function has returned. Its `queueAnother` is false, so the chain ends with it.
        static CallbackEntry follow;
        follow = {entry->log, 99, false};
        QueueMainThreadCallback(&RecordCallback, &follow);
    }
}
void QueueFromWorker(void* data)
{
    QueueMainThreadCallback(&RecordCallback, data);
}
} // namespace

TEST_F(JobSystem, MainThreadCallbacksRunInQueueOrderOnTheMainThread)
{
    CallbackLog log;
    CallbackEntry first = {&log, 1, false};
    CallbackEntry fromWorker = {&log, 2, true};
    CallbackEntry last = {&log, 3, false};
    QueueMainThreadCallback(&RecordCallback, &first);
    JobFence fence;
    ScheduleJob(fence, &QueueFromWorker, &fromWorker);
    // Waiting before the third callback is queued fixes the order; otherwise the job and the main
    // thread would race for second place.
    WaitForJobFence(fence);
    QueueMainThreadCallback(&RecordCallback, &last);
    EXPECT_TRUE(log.order.empty());
    ExecuteMainThreadCallbacks();
    // 99 is queued while 2 is running, so it lands behind 3, yet it still runs within the same
    // call. The second call then finds nothing left.
    EXPECT_EQ(log.order, (std::vector<int>{1, 2, 3, 99}));
    ExecuteMainThreadCallbacks();
    EXPECT_EQ(log.order.size(), 4u);
}

// Threads schedule chains of groups with dependencies on their own previous group and on another
// thread's latest group; every group checks that what it depends on has finished.
namespace
{
// One slot in a thread's ring of groups. The owner rewrites the plain fields for each reuse, which
// it may do only once the slot's old group has finished, since jobs read them without a lock.
struct StressGroup
{
    // Iteration + 1 of the last group that finished in this slot; only grows.
    std::atomic<int> finished{0};
    int iteration = 0;
    StressGroup* previous = nullptr;
    std::atomic<int>* total = nullptr;
};
void StressJob(void* data, unsigned)
{
    StressGroup* group = static_cast<StressGroup*>(data);
    // The previous group has iteration i - 1 and its combine stores i, so a job of iteration 5
    // must find at least 5 in the previous slot.
    if (group->previous != nullptr && group->previous->finished.load() < group->iteration)
        ADD_FAILURE() << "a dependent job ran before its dependency finished";
    // Relaxed is enough because the sum is read only after the threads have been joined.
    group->total->fetch_add(1, std::memory_order_relaxed);
}
void StressCombine(void* data)
{
    StressGroup* group = static_cast<StressGroup*>(data);
    group->finished.store(group->iteration + 1);
}
} // namespace

TEST_F(JobSystem, StressGroupsWithDependenciesFromSeveralThreads)
{
    const int kThreads = 4;
    const int kGroupsPerThread = 25000;
    // Bounds each thread to 64 groups in flight and sets the distance at which a slot is reused.
    const int kWindow = 64;
    std::atomic<int> total{0};
    std::atomic<int> expected{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]()
            {
                std::vector<StressGroup> groups(kWindow);
                std::vector<JobFence> fences(kWindow);
                for (int i = 0; i < kGroupsPerThread; ++i)
                {
                    const int slot = i % kWindow;
                    // Reusing the slot waits for its old group (scheduling waits on the output fence).
                    WaitForJobFence(fences[slot]);
                    StressGroup& group = groups[slot];
                    group.iteration = i;
                    group.total = &total;
                    // Steps back one slot in the ring; adding the window first keeps it
                    // non-negative, so slot 0 leads to 63.
                    const int previousSlot = (slot + kWindow - 1) % kWindow;
                    const bool chained = i > 0;
                    group.previous = chained ? &groups[previousSlot] : nullptr;
                    const unsigned count = 1 + static_cast<unsigned>((i * 7 + t) % 5);
                    expected.fetch_add(static_cast<int>(count), std::memory_order_relaxed);
                    // One group in three is deferred. It gets started by the next group that
                    // depends on it or, for the last one, by the closing waits.
                    const int flags = ((i + t) % 3 == 0) ? 0 : kJobScheduleStartAtOnce;
                    ScheduleJobForEachDepends(fences[slot], &StressJob, &group, count,
                                              chained ? fences[previousSlot] : JobFence(), &StressCombine, flags);
                    // Now and then the scheduling thread takes a job itself, which may belong to
                    // another thread's group.
                    if (i % 997 == 0)
                        ProcessOneJob();
                }
                // `groups` is local to this thread function, so its jobs must have finished before
                // the vector is destroyed.
                for (JobFence& fence : fences)
                    WaitForJobFence(fence);
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(total.load(), expected.load());
    EXPECT_EQ(GetJobQueue()->GetPendingJobCount(), 0);
}

namespace
{
// Another thread's latest group as seen through a copy of its fence.
struct LatestGroup
{
    JobFence fence;
    StressGroup* group = nullptr;
    // Kept as a copy because the owner may reuse the slot and overwrite `group->iteration` before
    // the check runs.
    int iteration = -1;
};
struct FinishedCheck
{
    LatestGroup seen;
    int late = 0;
};
void CheckSeenGroupFinished(void* data)
{
    FinishedCheck& check = *static_cast<FinishedCheck*>(data);
    // `finished` only grows, so a slot that has since moved on to a later iteration still passes;
    // only a group that has not finished counts as late.
    if (check.seen.group->finished.load() < check.seen.iteration + 1)
        ++check.late;
}
} // namespace

// As above, with every third group run on its scheduling thread: it waits for its dependency (its
// own previous group, running, deferred or also run here), and the group after it depends on its
// done fence. Now and then a thread runs a job here behind another thread's latest group.
TEST_F(JobSystem, StressRunHereGroupsAmongScheduledOnesFromSeveralThreads)
{
    const int kThreads = 4;
    const int kGroupsPerThread = 20000;
    const int kWindow = 32;
    std::atomic<int> total{0};
    std::atomic<int> expected{0};
    std::atomic<int> late{0};
    std::mutex latestMutex;
    std::vector<LatestGroup> latest(kThreads);
    // Outside the threads: another thread may still check a group after its owner has finished.
    std::vector<std::vector<StressGroup>> allGroups(kThreads);
    // `StressGroup` holds an atomic and can't be copied, so each inner vector is built at full
    // size and moved into place.
    for (std::vector<StressGroup>& groups : allGroups)
        groups = std::vector<StressGroup>(kWindow);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]()
            {
                std::vector<StressGroup>& groups = allGroups[t];
                std::vector<JobFence> fences(kWindow);
                for (int i = 0; i < kGroupsPerThread; ++i)
                {
                    const int slot = i % kWindow;
                    WaitForJobFence(fences[slot]);
                    StressGroup& group = groups[slot];
                    group.iteration = i;
                    group.total = &total;
                    const int previousSlot = (slot + kWindow - 1) % kWindow;
                    group.previous = i > 0 ? &groups[previousSlot] : nullptr;
                    const unsigned count = 1 + static_cast<unsigned>((i * 5 + t) % 4);
                    expected.fetch_add(static_cast<int>(count), std::memory_order_relaxed);
                    const int mode = (i + t) % 3;
                    const int flags = mode == 0 ? kJobScheduleRunHere : mode == 1 ? kJobScheduleStartAtOnce : 0;
                    ScheduleJobForEachDepends(fences[slot], &StressJob, &group, count,
                                              i > 0 ? fences[previousSlot] : JobFence(), &StressCombine, flags);
                    // Equality holds here because the call has just returned and only this thread
                    // can reuse the slot; a lower value means the combine was still outstanding.
                    if (flags == kJobScheduleRunHere && group.finished.load() != i + 1)
                        ADD_FAILURE() << "a group run here returned before its combine ran";
                    LatestGroup other;
                    {
                        // Keeps fence, group and iteration together, so a reader never pairs one
                        // group's fence with another's iteration.
                        std::lock_guard<std::mutex> lock(latestMutex);
                        latest[t] = LatestGroup{fences[slot], &group, i};
                        if (i % 17 == 0)
                            other = latest[(t + 1) % kThreads];
                    }
                    // Still null when this wasn't a seventeenth round or when the neighbouring
                    // thread has not published a group yet.
                    if (other.group != nullptr)
                    {
                        FinishedCheck check{other, 0};
                        JobFence none;
                        // Running here finishes before the call returns, so `check` can live on
                        // the stack and its plain counter can be read right away. By now the other
                        // thread's group may be done and recycled, in which case its old fence
                        // simply reads done.
                        ScheduleJobDepends(none, &CheckSeenGroupFinished, &check, other.fence, kJobScheduleRunHere);
                        late.fetch_add(check.late);
                    }
                }
                for (JobFence& fence : fences)
                    WaitForJobFence(fence);
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(late.load(), 0) << "a job run here began before the other thread's group it depended on finished";
    EXPECT_EQ(total.load(), expected.load());
    EXPECT_EQ(GetJobQueue()->GetPendingJobCount(), 0);
}
