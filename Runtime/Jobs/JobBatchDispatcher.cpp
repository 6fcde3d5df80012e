/*
 * Gathers job groups into a linked chain and hands the chain to the queue in one go, folds several
 * for-each fences into one, and cuts item groups into ranges filed under fixed-capacity batches.
 * In the dispatcher, both schedule calls go through Append, which fills in the fence and kicks
 * once the job limit is reached. The multi-fence half runs Begin, ScheduleForEach, Combine in that
 * order, passing a heap record along until a job frees it. The range functions share a
 * RangeBatchState that carries the partly filled batch from one call to the next.
 */
#include "Runtime/Jobs/JobBatchDispatcher.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

#include <new>

JobBatchDispatcher::JobBatchDispatcher(int flags, int maximumPerKick)
    : m_Queue(GetJobQueue()), m_First(nullptr), m_Last(nullptr), m_MaximumPerKick(maximumPerKick), m_JobsInBatch(0)
{
    if (m_Queue != nullptr && (flags & kJobScheduleNoDefaultDependency) == 0)
        m_DefaultDependency = m_Queue->GetNoDependencyFence();
    if (m_MaximumPerKick == kKickPerWorkerCount)
    {
        // With no workers the limit becomes 1, so every append kicks at once.
        const int workers = static_cast<int>(GetJobWorkerCount());
        m_MaximumPerKick = workers > 0 ? workers : 1;
    }
}

JobBatchDispatcher::~JobBatchDispatcher()
{
    KickJobs();
}

// Links a created group to the end of the chain and points the fence at it. The fence pairs the
// group with the tag read here plus 2 (a tag of 6 gives 8), so the read must come before the group
// can be kicked.
void JobBatchDispatcher::Append(JobFence& fence, JobGroup* group, int jobs)
{
    const uint64_t tag = __atomic_load_n(&group->state.tag, __ATOMIC_ACQUIRE);
    __atomic_or_fetch(&group->count, 0x80000000u, __ATOMIC_SEQ_CST);
    group->scheduleFlags = 0;
    if (m_Last != nullptr)
        m_Last->holder->SetNext(group->holder);
    else
        m_First = group;
    m_Last = group;
    fence = {group, static_cast<uint32_t>(tag + 2)};
    // Counts iterations, not groups: with a limit of 8, a single for-each of 20 kicks immediately.
    m_JobsInBatch += jobs;
    if (m_MaximumPerKick != kNeverKick && m_JobsInBatch >= m_MaximumPerKick)
        KickJobs();
}

void JobBatchDispatcher::ScheduleJob(JobFence& fence, JobFunc function, void* data, const JobFence& dependsOn)
{
    // The fence is about to be overwritten, so work it still stands for is finished first.
    WaitForJobFence(fence);
    // Without a queue the job runs inline on the calling thread, and no group is ever chained.
    if (m_Queue == nullptr)
    {
        function(data);
        return;
    }
    JobGroup* group =
        m_Queue->CreateSingleJobGroup(function, data, dependsOn.IsEmpty() ? m_DefaultDependency : dependsOn);
    Append(fence, group, 1);
}

void JobBatchDispatcher::ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* data, unsigned count,
                                            JobFunc combine, const JobFence& dependsOn)
{
    WaitForJobFence(fence);
    // An empty for-each creates no group, and its combine function is not called either.
    if (count == 0)
        return;
    if (m_Queue == nullptr)
    {
        for (unsigned i = 0; i < count; ++i)
            function(data, i);
        if (combine != nullptr)
            combine(data);
        return;
    }
    JobGroup* group = m_Queue->CreateForEachGroup(function, data, count, combine,
                                                  dependsOn.IsEmpty() ? m_DefaultDependency : dependsOn);
    Append(fence, group, static_cast<int>(count));
}

void JobBatchDispatcher::KickJobs()
{
    // The chain is empty whenever the queue is null, so this test also guards the call through
    // m_Queue.
    if (m_First != nullptr && m_JobsInBatch > 0)
        m_Queue->KickGroups(m_First, m_Last);
    m_First = m_Last = nullptr;
    m_JobsInBatch = 0;
}

// Variable-length block: fences is declared with one element but extends to capacity elements in
// the same allocation.
struct MultiJobFenceRecord
{
    int capacity;
    int count;
    int combined;
    JobFence fences[1];
};

namespace
{
MultiJobFenceRecord* AllocateMultiFenceRecord(int capacity)
{
    // One fence is already inside the struct, so capacity 4 adds room for 3 more. The placement
    // new constructs element 0 and the loop below the others.
    const size_t size = sizeof(MultiJobFenceRecord) + sizeof(JobFence) * static_cast<size_t>(capacity - 1);
    void* memory =
        MallocWithLabel(size, alignof(MultiJobFenceRecord), kMemTempJobAlloc, kAllocateOptionNone, "", __LINE__);
    MultiJobFenceRecord* record = new (memory) MultiJobFenceRecord();
    record->capacity = capacity;
    record->count = 0;
    record->combined = 0;
    for (int i = 1; i < capacity; ++i)
        new (&record->fences[i]) JobFence();
    return record;
}

// Serves both as the job scheduled by Combine and as a direct call from Begin. It takes ownership
// of the record and frees it, so nobody may touch the record afterwards.
void WaitForMultiFenceRecord(void* data)
{
    MultiJobFenceRecord* record = static_cast<MultiJobFenceRecord*>(data);
    for (int i = 0; i < record->count; ++i)
        WaitForJobFence(record->fences[i]);
    FreeWithLabel(record, kMemTempJobAlloc);
}
} // namespace

void MultiJobFence::Begin(MultiJobFence& holder, int capacity)
{
    WaitForJobFence(holder.fence);
    if (holder.record != nullptr)
    {
        // Begun but never combined: finish it here so nothing is left behind.
        MultiJobFenceRecord* record = holder.record;
        holder.record = nullptr;
        WaitForMultiFenceRecord(record);
    }
    // A capacity of 0 or less leaves the record null, and ScheduleForEach then waits for each
    // group itself.
    if (capacity > 0)
        holder.record = AllocateMultiFenceRecord(capacity);
}

void MultiJobFence::ScheduleForEach(MultiJobFence& holder, JobForEachFunc function, void* data, unsigned count,
                                    const JobFence& dependsOn, JobFunc combine, int flags)
{
    MultiJobFenceRecord* record = holder.record;
    if (record == nullptr || record->count >= record->capacity)
    {
        // No room: the work still runs, but the caller waits for it here.
        ErrorString("MultiJobFence: more groups scheduled than it was begun with");
        JobFence fence;
        ScheduleJobForEachDepends(fence, function, data, count, dependsOn, combine, flags);
        WaitForJobFence(fence);
        return;
    }
    JobFence& fence = record->fences[record->count];
    fence = JobFence();
    ScheduleJobForEachDepends(fence, function, data, count, dependsOn, combine, flags);
    // Counted only after scheduling, so the final wait covers just the slots that were filled.
    record->count += 1;
}

void MultiJobFence::Combine(MultiJobFence& holder, int flags)
{
    MultiJobFenceRecord* record = holder.record;
    if (record == nullptr)
        return;
    // Ownership moves to the job, which may free the record at any time once scheduled; hence the
    // holder lets go first and the dependency is a copy. Depending on fence 0 only delays the
    // job's start, since the job itself waits for the rest. With no groups it just frees the
    // record.
    holder.record = nullptr;
    record->combined = 1;
    const JobFence first = record->count > 0 ? record->fences[0] : JobFence();
    ScheduleJobDepends(holder.fence, &WaitForMultiFenceRecord, record, first, flags);
}

RangeBatchState::RangeBatchState(uint64_t batchCapacity) : capacity(batchCapacity)
{
    // Batch 0 starts at range 0, which holds only if the caller's range array is empty at first
    // use.
    batches.push_back(RangeBatch{0, 0, 0});
}

// Range starts are relative to their own item group. With capacity 10, groups of 7 and 8 give
// {0,7} and {0,3} in batch 0, then {3,5} in batch 1; the second call returns first 1, count 2.
AddedRanges AddItemGroupToBatches(RangeBatchState& state, uint64_t itemCount, dynamic_array<ItemRange>& ranges,
                                  dynamic_array<int32_t>& itemGroupIndices)
{
    AddedRanges added = {static_cast<int>(ranges.size()), 0};
    if (state.capacity == 0 && itemCount > 0)
    {
        ErrorString("Range batches with a capacity of 0 cannot take items");
        // The counter advances for refused and empty groups too, so group indices keep matching
        // the order of calls.
        state.itemGroupCounter += 1;
        return added;
    }
    uint64_t taken = 0;
    while (taken < itemCount)
    {
        // A new batch opens only when items remain, so an exactly full batch leaves no empty one
        // behind it.
        if (state.fill >= state.capacity)
        {
            state.currentBatch += 1;
            if (state.currentBatch >= state.batches.size())
                state.batches.push_back(RangeBatch{0, 0, 0});
            RangeBatch& batch = state.batches[state.currentBatch];
            batch.firstRange = ranges.size();
            batch.rangeCount = 0;
            state.fill = 0;
        }
        const uint64_t room = state.capacity - state.fill;
        const uint64_t n = itemCount - taken < room ? itemCount - taken : room;
        ranges.push_back(ItemRange{taken, n, 0});
        itemGroupIndices.push_back(static_cast<int32_t>(state.itemGroupCounter));
        state.batches[state.currentBatch].rangeCount += 1;
        state.fill += n;
        taken += n;
        added.count += 1;
    }
    state.itemGroupCounter += 1;
    return added;
}

// Gives the index one past the last range in use, skipping empty batches at the tail; 0 if all are
// empty.
int32_t GetLastBatchEnd(const RangeBatch* batches, int batchCount)
{
    for (int i = batchCount - 1; i >= 0; --i)
    {
        if (batches[i].rangeCount != 0)
            return static_cast<int32_t>(batches[i].firstRange + batches[i].rangeCount);
    }
    return 0;
}

int32_t TakeRangeFromEnd(RangeBatch* batches, int batchCount, int lowestBatch)
{
    for (int i = batchCount - 1; i > lowestBatch; --i)
    {
        if (batches[i].rangeCount != 0)
        {
            // Shrinking the count first makes the sum the index of the removed range: firstRange 2
            // with 3 ranges yields 4, then 3, then 2.
            batches[i].rangeCount -= 1;
            return static_cast<int32_t>(batches[i].firstRange + batches[i].rangeCount);
        }
    }
    return -1;
}
