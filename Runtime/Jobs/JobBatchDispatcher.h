#pragma once
// Helpers over the job system: dispatching many small groups in one hand-over, turning several
// fences into one, and cutting streams of item groups into fixed-size batches of ranges.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Jobs/JobTypes.h"

#include <cstdint>

class JobQueue;

// Collects groups and hands them to the workers together (one queue operation, one wake-up).
// Used by one thread at a time; the destructor kicks what is left.
class JobBatchDispatcher
{
  public:
    enum
    {
        kNeverKick = -1,
        kKickPerWorkerCount = -2,
    };
    explicit JobBatchDispatcher(int flags = 0, int maximumPerKick = kNeverKick);
    ~JobBatchDispatcher();
    JobBatchDispatcher(const JobBatchDispatcher&) = delete;
    JobBatchDispatcher& operator=(const JobBatchDispatcher&) = delete;

    void ScheduleJob(JobFence& fence, JobFunc function, void* data, const JobFence& dependsOn = JobFence());
    void ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* data, unsigned count, JobFunc combine,
                            const JobFence& dependsOn = JobFence());
    void KickJobs();
    int GetJobsInBatch() const { return m_JobsInBatch; }

  private:
    void Append(JobFence& fence, JobGroup* group, int jobs);

    JobQueue* m_Queue;
    JobGroup* m_First;
    JobGroup* m_Last;
    JobFence m_DefaultDependency;
    int m_MaximumPerKick;
    int m_JobsInBatch;
};

// One fence for several for-each groups: Begin, schedule, Combine; the holder then holds a single
// fence that completes after all of them.
struct MultiJobFenceRecord;
struct MultiJobFence
{
    JobFence fence;
    MultiJobFenceRecord* record = nullptr;

    static void Begin(MultiJobFence& holder, int capacity);
    static void ScheduleForEach(MultiJobFence& holder, JobForEachFunc function, void* data, unsigned count,
                                const JobFence& dependsOn, JobFunc combine, int flags = kJobScheduleStartAtOnce);
    static void Combine(MultiJobFence& holder, int flags = kJobScheduleStartAtOnce);
};

// Range batches: item groups are cut into ranges so that every batch holds `capacity` items.
struct RangeBatch
{
    uint64_t firstRange;
    uint64_t rangeCount;
    uint64_t user;
};
struct ItemRange
{
    uint64_t start;
    uint64_t count;
    uint64_t user;
};
struct RangeBatchState
{
    uint64_t currentBatch = 0;
    uint64_t fill = 0;
    uint64_t itemGroupCounter = 0;
    dynamic_array<RangeBatch> batches; // starts with one empty batch
    uint64_t capacity = 0;

    explicit RangeBatchState(uint64_t batchCapacity);
};
struct AddedRanges
{
    int first;
    int count;
};
// A capacity of 0 takes nothing (logged) rather than looping forever.
AddedRanges AddItemGroupToBatches(RangeBatchState& state, uint64_t itemCount, dynamic_array<ItemRange>& ranges,
                                  dynamic_array<int32_t>& itemGroupIndices);
int32_t GetLastBatchEnd(const RangeBatch* batches, int batchCount);
// Takes the last range of the highest batch above `lowestBatch` that still has one; -1 if none.
int32_t TakeRangeFromEnd(RangeBatch* batches, int batchCount, int lowestBatch);
