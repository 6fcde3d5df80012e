/*
 * Every scheduling call follows one path: wait for the group in the output fence, decide whether
 * the work runs on the caller, and otherwise build a group, hand it to the shared queue and store
 * the fence that comes back. The forms without a dependency forward to the Depends forms with an
 * empty fence. The queue pointer is the state all calls share, and while it is null the work runs
 * inline. The block helpers at the end are plain arithmetic that takes at most the worker count
 * from the queue.
 */
#include "Runtime/Jobs/Jobs.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ProcessorCount.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/MainThreadCallbacks.h"

namespace
{
JobQueue* g_JobQueue = nullptr;

inline int ScheduleFlagsFor(int flags)
{
    // Starting at once needs exactly the value 1, so a caller's 1 | 2 = 3 has to become 1 here or
    // the group would be deferred.
    return flags & ~kJobScheduleNoDefaultDependency;
}

// Without a queue everything runs here; with one, a group asked to run here waits for its
// dependency (running or starting it, as any waiter does) first.
bool RunsHere(int flags, const JobFence& dependsOn)
{
    // This test comes first because callers use g_JobQueue unchecked once the answer is false.
    if (g_JobQueue == nullptr)
        return true;
    if ((flags & kJobScheduleRunHere) == 0)
        return false;
    SyncJobFence(dependsOn);
    return true;
}

void RunForEachAtOnce(JobForEachFunc function, void* data, unsigned count, JobFunc combine)
{
    for (unsigned i = 0; i < count; ++i)
        function(data, i);
    // With a count of 0 neither the function nor combine is called.
    if (combine != nullptr && count > 0)
        combine(data);
}
} // namespace

void CreateJobSystem()
{
    CreateJobSystemWithWorkers(ComputeJobWorkerCount(GetProcessorCount()));
}

void CreateJobSystemWithWorkers(unsigned workerCount)
{
    // A second call keeps the existing queue, even if it asks for another worker count.
    if (g_JobQueue != nullptr)
        return;
    g_JobQueue = TARVO_NEW(JobQueue, kMemThread)(workerCount, 0x40000u, -1, 0, "Tarvo Job System", "Worker Thread");
    CreateMainThreadCallbacks();
}

void DestroyJobSystem()
{
    if (g_JobQueue == nullptr)
        return;
    DestroyMainThreadCallbacks();
    g_JobQueue->Shutdown(JobQueue::kShutdownImmediate);
    TARVO_DELETE(g_JobQueue, kMemThread);
    // Null sends later scheduling calls down the inline path and lets a new job system be created.
    g_JobQueue = nullptr;
}

int GetJobWorkerNumber()
{
    return JobQueue::CurrentWorkerNumber();
}

JobQueue* GetJobQueue()
{
    return g_JobQueue;
}

unsigned GetJobWorkerCount()
{
    return g_JobQueue != nullptr ? g_JobQueue->GetWorkerCount() : 0;
}

void ScheduleJob(JobFence& fence, JobFunc function, void* data, int flags)
{
    ScheduleJobDepends(fence, function, data, JobFence(), flags);
}

void ScheduleJobDepends(JobFence& fence, JobFunc function, void* data, const JobFence& dependsOn, int flags)
{
    // This clears the fence, so the inline path below can return with it already done. If
    // dependsOn is the same object as fence, it has been waited for and is an empty dependency
    // from here on.
    WaitForJobFence(fence);
    if (RunsHere(flags, dependsOn))
    {
        function(data);
        return;
    }
    JobGroup* group = g_JobQueue->CreateSingleJobGroup(function, data, dependsOn);
    fence = g_JobQueue->ScheduleGroup(group, ScheduleFlagsFor(flags));
}

void ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* data, unsigned count, JobFunc combine,
                        int flags)
{
    ScheduleJobForEachDepends(fence, function, data, count, JobFence(), combine, flags);
}

void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc function, void* data, unsigned count,
                               const JobFence& dependsOn, JobFunc combine, int flags)
{
    WaitForJobFence(fence);
    if (RunsHere(flags, dependsOn))
    {
        RunForEachAtOnce(function, data, count, combine);
        return;
    }
    JobGroup* group = g_JobQueue->CreateForEachGroup(function, data, count, combine, dependsOn);
    fence = g_JobQueue->ScheduleGroup(group, ScheduleFlagsFor(flags));
}

void ScheduleDifferentJobs(JobFence& fence, const JobAndData* jobs, unsigned count, int flags)
{
    ScheduleDifferentJobsDepends(fence, jobs, count, JobFence(), flags);
}

void ScheduleDifferentJobsDepends(JobFence& fence, const JobAndData* jobs, unsigned count, const JobFence& dependsOn,
                                  int flags)
{
    if (count == 0)
        return;
    WaitForJobFence(fence);
    if (RunsHere(flags, dependsOn))
    {
        for (unsigned i = 0; i < count; ++i)
            jobs[i].function(jobs[i].data);
        return;
    }
    // The group comes with a chain of count jobs, the first at state.pointer. Function and data
    // are copied into them, so the jobs array may go away after the call, but what each data
    // points to must outlive its job.
    JobGroup* group = g_JobQueue->CreateGroup(count, dependsOn.group, dependsOn.version);
    JobInfo* job = static_cast<JobInfo*>(group->state.pointer);
    for (unsigned i = 0; i < count; ++i, job = reinterpret_cast<JobInfo*>(job->node.Next()))
    {
        job->function = reinterpret_cast<void*>(jobs[i].function);
        job->data = jobs[i].data;
        job->flags = 0x80000000u;
    }
    fence = g_JobQueue->ScheduleGroup(group, ScheduleFlagsFor(flags));
}

void SyncJobFence(const JobFence& fence)
{
    if (fence.group != nullptr && g_JobQueue != nullptr)
        g_JobQueue->WaitForJobGroup(fence.group, fence.version);
}

void WaitForJobFence(JobFence& fence)
{
    SyncJobFence(fence);
    fence = JobFence();
}

bool IsJobFenceDone(const JobFence& fence)
{
    return JobQueue::IsFenceDone(fence);
}

bool ProcessOneJob()
{
    return g_JobQueue != nullptr && g_JobQueue->ProcessOneJob();
}

bool IsJobWorkSmall(int64_t itemCount, int64_t minimumPerJob)
{
    // With a minimum of 100, 199 items run on the caller and 200 are enough for two jobs.
    return GetJobWorkerCount() == 0 || itemCount < 2 * minimumPerJob;
}

int CalculateJobCountForBlocks(int itemCount, int minimumPerJob)
{
    return CalculateJobCountForBlocks(itemCount, minimumPerJob, GetJobWorkerCount());
}

int CalculateJobCountForBlocks(int itemCount, int minimumPerJob, unsigned workerCount)
{
    // This comes before the item check, so without workers the answer is 1 even for no items.
    if (workerCount == 0)
        return 1;
    if (minimumPerJob <= 0 || itemCount <= 0)
        return 0;
    // Four workers allow 10 jobs. For 200 items and a minimum of 64, the division gives 3 with a
    // remainder, so byItems is 4 and wins.
    int jobs = static_cast<int>(2 * workerCount + 2);
    const int byItems = itemCount / minimumPerJob + (itemCount % minimumPerJob != 0 ? 1 : 0);
    if (byItems < jobs)
        jobs = byItems;
    return jobs < kMaxJobsForBlocks ? jobs : kMaxJobsForBlocks;
}

int ConfigureBlockRanges(BlockRange* ranges, int itemCount, int minimumPerJob)
{
    return ConfigureBlockRangesWithJobCount(ranges, itemCount, CalculateJobCountForBlocks(itemCount, minimumPerJob));
}

int ConfigureBlockRangesWithJobCount(BlockRange* ranges, int itemCount, int jobCount)
{
    if (jobCount <= 0 || itemCount <= 0)
        return 0;
    // Rounding the block up can leave fewer ranges than jobs: 9 items for 6 jobs give blocks of 2
    // and 5 ranges, the last holding 1 item.
    const int block = itemCount / jobCount + (itemCount % jobCount != 0 ? 1 : 0);
    const int rangeCount = itemCount / block + (itemCount % block != 0 ? 1 : 0);
    for (int i = 0; i < rangeCount; ++i)
    {
        const int start = i * block;
        ranges[i].start = static_cast<uint64_t>(start);
        ranges[i].count = static_cast<uint64_t>(i == rangeCount - 1 ? itemCount - start : block);
        ranges[i].rangeCount = static_cast<uint64_t>(rangeCount);
    }
    return rangeCount;
}
