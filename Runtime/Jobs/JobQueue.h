#pragma once
// A pool of worker threads running job groups. Everything the workers share is lock-free: ready
// jobs sit on an atomic stack, groups scheduled for later on an atomic queue, and a group's state
// is one {list, tag} pair changed only by 128-bit compare-and-swap.
//
// Tag protocol of a group (the tag only grows): even and not started, the list holds the group's
// own jobs; starting swaps {jobs, T} for {null, T + 1} and from then on the list collects what
// waits for the group (jobs of dependent groups, sleeping waiters); completion swaps
// {waiting, T + 1} for {null, T + 2}. A fence of version V = T + 2 therefore reads "not started"
// at tag V - 2, "running" at V - 1 and "done" at anything else, also after the group was reused.
#include "Runtime/Core/Threads/AtomicContainers.h"
#include "Runtime/Core/Threads/PlatformSemaphore.h"
#include "Runtime/Jobs/JobTypes.h"

#include <cstddef>
#include <cstdint>

class Thread;

// One job. The first member is the link of the atomic stacks it travels on.
struct JobInfo
{
    AtomicNode node;
    void* function;
    void* data;
    JobGroup* group; // null for the node of a sleeping waiter (data = its semaphore)
    uint32_t flags;  // bit 30: pass the index (bits 0-29); bit 31: part of a multi-job group
};

struct JobGroup
{
    AtomicWord2 state; // {JobInfo* list, tag}
    uint32_t count;    // jobs not finished (+1 for a combine); bit 31: held by the deferred queue
    uint32_t jobCount; // jobs at creation (without the combine)
    JobInfo* lastNode;
    JobFunc combineFunction;
    void* combineData;
    AtomicNode* holder; // represents the group in the pool and the deferred queue (data[0] = group)
    JobGroup* dependency;
    uint32_t dependencyVersion;
    int32_t scheduleFlags;
};

// Counting semaphore whose count never rises above the worker count, so that a burst of releases
// wakes no more workers than exist. Blocked threads sleep on a futex word of wake tokens: one
// release wakes all the threads it frees in one call (woken one by one, the first woken worker
// could take the releasing thread's processor before it woke the next).
class JobSemaphore
{
  public:
    explicit JobSemaphore(int cap);
    ~JobSemaphore();
    void Release(int units);
    void Wait();

  private:
    int32_t m_Count;
    int32_t m_Cap;
    int32_t m_Tokens; // wakes handed out and not yet taken
};

class JobQueue
{
  public:
    enum ShutdownMode
    {
        kShutdownRunning = 0,
        kShutdownImmediate = 1, // workers leave at their next check; queued work is dropped
        kShutdownWhenIdle = 2,  // workers drain the queues first
    };

    JobQueue(unsigned workerCount, uint32_t stackSize, int processor, int flags, const char* name,
             const char* threadName);
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    void Shutdown(int mode);
    void SetThreadPriority(int priority);
    unsigned GetWorkerCount() const { return m_WorkerCount; }
    const char* GetName() const { return m_Name; }

    // Groups: created with their job nodes linked, then scheduled (or chained and kicked).
    JobGroup* CreateGroup(unsigned jobCount, JobGroup* dependency, uint32_t dependencyVersion);
    JobGroup* CreateSingleJobGroup(JobFunc function, void* data, const JobFence& dependsOn);
    JobGroup* CreateForEachGroup(JobForEachFunc function, void* data, unsigned count, JobFunc combine,
                                 const JobFence& dependsOn);
    JobFence ScheduleGroup(JobGroup* group, int flags);
    // Hands a chain of groups (linked through their holders, each holding the deferred reference)
    // to the workers at once.
    void KickGroups(JobGroup* first, JobGroup* last);
    void WaitForJobGroup(JobGroup* group, uint32_t version);

    // Runs one ready job or starts one deferred group; false when there was nothing.
    bool ProcessOneJob();

    JobFence GetNoDependencyFence() const { return {m_NoDependency, m_NoDependencyVersion}; }
    bool HasRealDependency(const JobGroup* group) const { return group != nullptr && group != m_NoDependency; }
    int32_t GetPendingJobCount() const { return __atomic_load_n(&m_PendingJobs, __ATOMIC_SEQ_CST); }
    // Idle workers polling for work before they sleep (0 or 1).
    int32_t GetPollingWorkerCount() const { return __atomic_load_n(&m_PollingWorkers, __ATOMIC_SEQ_CST); }

    static bool IsFenceDone(const JobFence& fence);
    // The running thread's number among the workers of its queue, 1 to the worker count, in the
    // order they started; 0 on a thread that is no worker.
    static int CurrentWorkerNumber();

  private:
    static void* WorkerMain(void* data);
    void WorkerLoop();
    bool RunReadyJob(JobGroup* waitedGroup, bool* completedWaited);
    bool HasWorkOrQuit();
    bool StartDeferredGroup();
    bool ExecuteJob(JobInfo* node, uint64_t completionTag, uint32_t decrement);
    int TryStartGroup(JobGroup* group, JobInfo* head, uint64_t tag, uint32_t decrement, bool runFirst);
    void AttachToDependency(JobGroup* group, JobInfo* first, JobInfo* last);
    void WaitForDependency(JobGroup* dependency, uint32_t version);
    void DropDeferredReference(JobGroup* group);
    void PushReady(JobInfo* first, JobInfo* last, int count);
    void WakeWorkers(int units);
    bool AddToWaitingList(JobGroup* group, uint64_t runningTag, JobInfo* first, JobInfo* last);

    AtomicStack* m_ReadyStack;
    AtomicQueue* m_DeferredQueue;
    JobGroup* m_NoDependency;
    uint32_t m_NoDependencyVersion;
    unsigned m_WorkerCount;
    Thread* m_Threads;
    JobSemaphore m_Semaphore;
    int32_t m_PendingJobs;
    int32_t m_ActiveWorkers;
    int32_t m_PollingWorkers;
    int32_t m_StartedWorkers;
    int32_t m_DelegatedWakes; // wake-ups a scheduling thread left to the polling worker
    int32_t m_QuitMode;
    const char* m_Name;
    const char* m_ThreadName;
};

// Workers for a machine with this many processors: one per processor but the main thread's,
// at least 1 and at most 128.
unsigned ComputeJobWorkerCount(int processorCount);
