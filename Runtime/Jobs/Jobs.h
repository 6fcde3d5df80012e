#pragma once
// The engine's job system: one queue of workers ("Tarvo Job System") and the scheduling calls
// that everything else uses. Every scheduling call first waits for the group still held by its
// output fence. Without a job system (before CreateJobSystem) jobs run at once on the caller.
#include "Runtime/Jobs/JobTypes.h"

#include <cstdint>

class JobQueue;

void CreateJobSystem();
// With a given number of workers (scaling measurements and tests that compare worker counts).
void CreateJobSystemWithWorkers(unsigned workerCount);
void DestroyJobSystem();
JobQueue* GetJobQueue();
unsigned GetJobWorkerCount();
// The calling thread's worker number, 1 to GetJobWorkerCount(); 0 on the main thread and any other
// thread that is no worker. Work that runs again each frame can prefer the thread whose caches
// still hold its data.
int GetJobWorkerNumber();

void ScheduleJob(JobFence& fence, JobFunc function, void* data, int flags = kJobScheduleStartAtOnce);
void ScheduleJobDepends(JobFence& fence, JobFunc function, void* data, const JobFence& dependsOn,
                        int flags = kJobScheduleStartAtOnce);
// count jobs called with (data, index), then combine (may be null) with data.
void ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* data, unsigned count, JobFunc combine,
                        int flags = kJobScheduleStartAtOnce);
void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc function, void* data, unsigned count,
                               const JobFence& dependsOn, JobFunc combine, int flags = kJobScheduleStartAtOnce);
// One group whose jobs are the entries; a count of 0 leaves the fence untouched.
void ScheduleDifferentJobs(JobFence& fence, const JobAndData* jobs, unsigned count,
                           int flags = kJobScheduleStartAtOnce);
void ScheduleDifferentJobsDepends(JobFence& fence, const JobAndData* jobs, unsigned count, const JobFence& dependsOn,
                                  int flags = kJobScheduleStartAtOnce);

// Waits (running queued jobs meanwhile) until the group has completed, then clears the fence.
void WaitForJobFence(JobFence& fence);
void SyncJobFence(const JobFence& fence);
bool IsJobFenceDone(const JobFence& fence);
inline void ClearJobFence(JobFence& fence)
{
    fence = JobFence();
}
// Runs one ready job or starts one deferred group; for busy-waiting loops.
bool ProcessOneJob();

// True when work of itemCount items, jobs of at least minimumPerJob each, is better done on the
// calling thread: no workers, or too few items for two jobs. Waking a worker for one job costs the
// scheduling thread more than such a job, and the frame's callers wait for it soon after.
bool IsJobWorkSmall(int64_t itemCount, int64_t minimumPerJob);
// kJobScheduleRunHere when the work is small, else kJobScheduleStartAtOnce.
inline int JobScheduleFlagsForWork(int64_t itemCount, int64_t minimumPerJob)
{
    return IsJobWorkSmall(itemCount, minimumPerJob) ? kJobScheduleRunHere : kJobScheduleStartAtOnce;
}

// Splitting n items into blocks, one job each: at most 2 x workers + 2 and 16 jobs, and none with
// fewer than the minimum items.
struct BlockRange
{
    uint64_t start;
    uint64_t count;
    uint64_t rangeCount;
};
const int kMaxJobsForBlocks = 16;

int CalculateJobCountForBlocks(int itemCount, int minimumPerJob);
int CalculateJobCountForBlocks(int itemCount, int minimumPerJob, unsigned workerCount);
// `ranges` holds at least the job count entries (kMaxJobsForBlocks always suffices for the first
// form). Returns the number of ranges filled.
int ConfigureBlockRanges(BlockRange* ranges, int itemCount, int minimumPerJob);
int ConfigureBlockRangesWithJobCount(BlockRange* ranges, int itemCount, int jobCount);
