/*
 * Runs groups of jobs on worker threads, and on threads that wait for a group and help out
 * meanwhile. A scheduled group goes either straight to the ready stack or, through its holder
 * node, to the deferred queue, from which a worker or a waiter starts it later. Starting moves the
 * job list out of the group's state, and the thread that finishes the last job swaps in the
 * completion tag and releases whatever was queued on the group. Workers look for ready jobs first,
 * then deferred groups, then poll briefly and sleep on the semaphore. Job nodes and groups return
 * to process-wide pools with their tags intact, so old fences stay readable until the last queue
 * shuts down.
 */
#include "Runtime/Jobs/JobQueue.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/SpinWait.h"
#include "Runtime/Core/Threads/Thread.h"

#include <climits>
#include <linux/futex.h>
#include <new>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace atomic_detail;

namespace jobqueue_detail
{
// Bit 31 of a group's count. While it is set the group is still referenced from the deferred queue
// and must not be recycled, even if its jobs have all run.
const uint32_t kDeferredReference = 0x80000000u;
const uint32_t kCountMask = 0x7FFFFFFFu;
// These two masks apply to a job's flags, not to a group's count: the flag selects the call
// signature in ExecuteJob, and the low 30 bits carry the index.
const uint32_t kPassIndexFlag = 0x40000000u;
const uint32_t kIndexMask = 0x3FFFFFFFu;

// Group holders and job nodes are recycled through pools shared by every queue. They are freed
// only when the last queue has shut down: a pool that another queue still pops from must not lose
// its nodes underneath it.
Mutex g_PoolLock;
// Changed only under g_PoolLock. The pools themselves are used without the lock, which works
// because a live queue keeps this count above zero.
int g_LiveQueues = 0;
AtomicStack* g_GroupPool = nullptr;
AtomicStack* g_NodePool = nullptr;

// Sleeping waiters block on a semaphore of their own thread.
struct ThreadWaiter
{
    PlatformSemaphore semaphore;
    ~ThreadWaiter() { DestroyDispatchSemaphore(&semaphore); }
};
thread_local ThreadWaiter t_Waiter;
// Stays 0 on threads that do not run WorkerLoop. WakeWorkers uses that to tell outside callers
// from workers.
thread_local int t_WorkerNumber = 0;

// Valid because the node is the first member of JobInfo, so both share one address. Moving that
// member would break this cast.
inline JobInfo* AsJob(AtomicNode* node)
{
    return reinterpret_cast<JobInfo*>(node);
}
inline JobInfo* NextJob(JobInfo* job)
{
    return AsJob(job->node.Next());
}

// A pooled node still carries the fields of its last use, so the caller must set group, function,
// data and flags itself.
JobInfo* AllocateJobNode()
{
    if (AtomicNode* pooled = g_NodePool->Pop())
        return AsJob(pooled);
    void* memory = MallocWithLabel(sizeof(JobInfo), 16, kMemThread, kAllocateOptionNone, "", __LINE__);
    JobInfo* job = new (memory) JobInfo();
    return job;
}

void FreeJobNode(JobInfo* job)
{
    g_NodePool->Push(&job->node);
}

// A recycled group keeps its old state tag; only CreateGroup fills in the other fields. Resetting
// the tag here would make fences from earlier uses match again and read as unfinished.
JobGroup* AllocateGroup()
{
    if (AtomicNode* holder = g_GroupPool->Pop())
    {
        JobGroup* group = static_cast<JobGroup*>(holder->GetData(0));
        group->holder = holder;
        return group;
    }
    // Holders may end up as the deferred queue's dummy, which the queue frees under kMemThread.
    AtomicNode* holder = static_cast<AtomicNode*>(
        MallocWithLabel(sizeof(AtomicNode), 16, kMemThread, kAllocateOptionNone, "", __LINE__));
    JobGroup* group = static_cast<JobGroup*>(
        MallocWithLabel(sizeof(JobGroup), alignof(JobGroup), kMemThread, kAllocateOptionNone, "", __LINE__));
    new (holder) AtomicNode();
    new (group) JobGroup();
    holder->SetData(0, group);
    group->holder = holder;
    return group;
}

void FreeGroup(JobGroup* group)
{
    AtomicNode* holder = group->holder;
    // The holder may be a different node from the one the group was allocated with, because the
    // deferred queue swaps nodes. The link is therefore written again before the pair goes back.
    holder->SetData(0, group);
    g_GroupPool->Push(holder);
}

// Called with g_PoolLock held, once no queue is left. Each pooled holder owns exactly one group,
// so the two are freed together.
void FreePools()
{
    while (AtomicNode* holder = g_GroupPool->Pop())
    {
        FreeWithLabel(holder->GetData(0), kMemThread);
        FreeWithLabel(holder, kMemThread);
    }
    while (AtomicNode* node = g_NodePool->Pop())
        FreeWithLabel(node, kMemThread);
    AtomicStack::Destroy(g_GroupPool);
    AtomicStack::Destroy(g_NodePool);
    g_GroupPool = nullptr;
    g_NodePool = nullptr;
}

inline uint64_t LoadTag(JobGroup* group)
{
    return __atomic_load_n(&group->state.tag, __ATOMIC_ACQUIRE);
}
inline uint64_t NotStartedTag(uint32_t version)
{
    // Widened before subtracting, so the result is a 64-bit value comparable with a tag. Version
    // 12 gives 10 here and 11 in RunningTag.
    return static_cast<uint64_t>(version) - 2;
}
inline uint64_t RunningTag(uint32_t version)
{
    return static_cast<uint64_t>(version) - 1;
}
inline uint32_t LoadCount(JobGroup* group)
{
    return __atomic_load_n(&group->count, __ATOMIC_SEQ_CST);
}
} // namespace jobqueue_detail

using namespace jobqueue_detail;

// For example, 8 processors give 7 workers, 1 gives 0 and is raised to 1, and 200 gives 199 and is
// cut to 128.
unsigned ComputeJobWorkerCount(int processorCount)
{
    const int workers = processorCount - 1;
    if (workers < 1)
        return 1;
    return workers > 128 ? 128u : static_cast<unsigned>(workers);
}

JobSemaphore::JobSemaphore(int cap) : m_Count(0), m_Cap(cap), m_Tokens(0) {}

JobSemaphore::~JobSemaphore() = default;

// A negative count is the number of blocked threads. With a cap of 4, a count of -3 and 2 units,
// the count becomes -1 and 2 threads wake. From -1 with 4 units it becomes 3: 1 thread wakes and 3
// units stay for later waits.
void JobSemaphore::Release(int units)
{
    if (units <= 0)
        return;
    int32_t old = __atomic_load_n(&m_Count, __ATOMIC_SEQ_CST);
    int32_t raised;
    for (;;)
    {
        raised = old + units > m_Cap ? m_Cap : old + units;
        // Already at the cap, so the extra units are dropped.
        if (raised <= old)
            return;
        // A failed exchange reloads old, and the raised value is then computed afresh from it.
        if (__atomic_compare_exchange_n(&m_Count, &old, raised, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
            break;
    }
    // One wake-up per unit by which the count rose while threads were blocked (count below 0),
    // all of them in one call.
    if (old < 0)
    {
        const int wake = (raised < 0 ? raised : 0) - old;
        // The tokens must be added before the futex call: a woken thread that found none would go
        // back to sleep.
        __atomic_add_fetch(&m_Tokens, wake, __ATOMIC_SEQ_CST);
        syscall(SYS_futex, &m_Tokens, FUTEX_WAKE_PRIVATE, wake, nullptr, nullptr, 0);
    }
}

void JobSemaphore::Wait()
{
    if (__atomic_load_n(&m_Count, __ATOMIC_SEQ_CST) == INT_MIN + 1)
        return;
    // The value before the subtraction decides. Above 0 a unit was available and the caller goes
    // on; at 0 or below the caller now counts as blocked and needs a token.
    if (__atomic_fetch_sub(&m_Count, 1, __ATOMIC_SEQ_CST) > 0)
        return;
    // Blocked: take one wake token, sleeping while there is none (a token added between the load
    // and the sleep makes the futex call return at once).
    for (;;)
    {
        int32_t tokens = __atomic_load_n(&m_Tokens, __ATOMIC_SEQ_CST);
        if (tokens > 0)
        {
            // Another thread may take the token first. The loop then looks again, so a wake-up
            // alone does not let a thread through.
            if (__atomic_compare_exchange_n(&m_Tokens, &tokens, tokens - 1, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
                return;
            continue;
        }
        syscall(SYS_futex, &m_Tokens, FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);
    }
}

JobQueue::JobQueue(unsigned workerCount, uint32_t stackSize, int processor, int /*flags*/, const char* name,
                   const char* threadName)
    : m_ReadyStack(nullptr), m_DeferredQueue(nullptr), m_NoDependency(nullptr), m_NoDependencyVersion(0),
      m_WorkerCount(workerCount), m_Threads(nullptr), m_Semaphore(static_cast<int>(workerCount)), m_PendingJobs(0),
      m_ActiveWorkers(0), m_PollingWorkers(0), m_StartedWorkers(0), m_DelegatedWakes(0), m_QuitMode(kShutdownRunning),
      m_Name(name), m_ThreadName(threadName)
{
    {
        Mutex::AutoLock lock(g_PoolLock);
        if (g_LiveQueues++ == 0)
        {
            g_GroupPool = AtomicStack::Create();
            g_NodePool = AtomicStack::Create();
        }
    }
    m_ReadyStack = AtomicStack::Create();
    m_DeferredQueue = AtomicQueue::Create();

    // A group that never gets jobs: its fence always reads done.
    m_NoDependency = CreateGroup(0, nullptr, 0);
    // The tag is moved to the fence's own version. With a tag of 10 the version is 12 and the tag
    // becomes 12, so the fence tests for 10 and 11 both fail and it reads done.
    m_NoDependencyVersion = static_cast<uint32_t>(LoadTag(m_NoDependency) + 2);
    __atomic_store_n(&m_NoDependency->state.tag, LoadTag(m_NoDependency) + 2, __ATOMIC_SEQ_CST);

    if (workerCount > 0)
    {
        m_Threads = static_cast<Thread*>(MallocWithLabel(sizeof(Thread) * workerCount, alignof(Thread), kMemThread,
                                                         kAllocateOptionNone, "", __LINE__));
        for (unsigned i = 0; i < workerCount; ++i)
        {
            Thread* thread = new (&m_Threads[i]) Thread();
            thread->SetName(m_ThreadName);
            // The new thread may enter WorkerLoop at once, so the containers and the no-dependency
            // group have to be in place before this loop.
            thread->Run(&JobQueue::WorkerMain, this, stackSize, processor);
        }
    }
}

// Does nothing more if Shutdown was already called, since only the first call gets past the quit
// mode exchange.
JobQueue::~JobQueue()
{
    Shutdown(kShutdownImmediate);
}

// Takes effect once: the first mode other than kShutdownRunning wins, and a later call returns
// without waiting or changing it.
void JobQueue::Shutdown(int mode)
{
    int32_t expected = kShutdownRunning;
    if (mode == kShutdownRunning ||
        !__atomic_compare_exchange_n(&m_QuitMode, &expected, mode, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
        return;
    // Gives sleeping workers a way out of Wait, and leaves units for those about to enter it, so
    // that they reach the quit check.
    m_Semaphore.Release(static_cast<int>(m_WorkerCount));
    for (unsigned i = 0; i < m_WorkerCount; ++i)
    {
        // The workers must be gone before the containers are emptied and destroyed below, because
        // they pop from them without a lock.
        m_Threads[i].WaitForExit(false);
        m_Threads[i].~Thread();
    }
    FreeWithLabel(m_Threads, kMemThread);
    m_Threads = nullptr;

    // Work dropped by an immediate shutdown goes back to the pools with its nodes.
    while (AtomicNode* node = m_ReadyStack->Pop())
        FreeJobNode(AsJob(node));
    while (AtomicNode* holder = m_DeferredQueue->Dequeue())
    {
        JobGroup* group = static_cast<JobGroup*>(holder->GetData(0));
        group->holder = holder;
        const uint64_t tag = LoadTag(group);
        // With an even tag the list holds the group's own unstarted jobs, or nothing if the group
        // has already completed. With an odd tag the jobs have left the list, and what it holds
        // belongs to other groups or to waiters.
        if ((tag & 1) == 0)
        {
            JobInfo* job = static_cast<JobInfo*>(PointerOf(Exchange(&group->state, Pack(nullptr, tag))));
            while (job != nullptr)
            {
                JobInfo* next = NextJob(job);
                FreeJobNode(job);
                job = next;
            }
        }
        FreeGroup(group);
    }
    FreeGroup(m_NoDependency);
    m_NoDependency = nullptr;
    AtomicQueue::Destroy(m_DeferredQueue);
    AtomicStack::Destroy(m_ReadyStack);
    m_DeferredQueue = nullptr;
    m_ReadyStack = nullptr;

    // Comes last because the steps above still push nodes and groups into the shared pools.
    Mutex::AutoLock lock(g_PoolLock);
    if (--g_LiveQueues == 0)
        FreePools();
}

void JobQueue::SetThreadPriority(int priority)
{
    for (unsigned i = 0; m_Threads != nullptr && i < m_WorkerCount; ++i)
        m_Threads[i].SetPriority(priority);
}

void* JobQueue::WorkerMain(void* data)
{
    static_cast<JobQueue*>(data)->WorkerLoop();
    return nullptr;
}

// Each pass tries ready jobs, then deferred groups, and only then decides whether to leave, poll,
// sleep or yield.
void JobQueue::WorkerLoop()
{
    t_WorkerNumber = __atomic_add_fetch(&m_StartedWorkers, 1, __ATOMIC_SEQ_CST);
    __atomic_add_fetch(&m_ActiveWorkers, 1, __ATOMIC_SEQ_CST);
    while (__atomic_load_n(&m_QuitMode, __ATOMIC_SEQ_CST) != kShutdownImmediate)
    {
        if (RunReadyJob(nullptr, nullptr) || StartDeferredGroup())
            continue;
        // Reached only when this pass found nothing to run, which is what lets kShutdownWhenIdle
        // drain the queues before a worker leaves.
        if (__atomic_load_n(&m_QuitMode, __ATOMIC_SEQ_CST) == kShutdownWhenIdle)
            break;
        // Pending jobs are those scheduled but not yet begun. With 3 active workers and 2 pending
        // jobs this worker can be spared; with 1 active and 1 pending, 1 < 1 fails and it keeps
        // looking.
        if (__atomic_load_n(&m_PendingJobs, __ATOMIC_SEQ_CST) < __atomic_load_n(&m_ActiveWorkers, __ATOMIC_SEQ_CST))
        {
            // One idle worker polls for the next burst and wakes the others as it arrives; more
            // pollers only burn processors the frame's own threads could use. A lone worker (a
            // process held to two processors) does not poll: it would take the processor the
            // main thread does not hold from the render and audio threads.
            int32_t noPoller = 0;
            if (m_WorkerCount > 1 &&
                __atomic_compare_exchange_n(&m_PollingWorkers, &noPoller, 1, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
            {
                const bool found = SpinUntil(kSpinWaitBudget, [this] { return HasWorkOrQuit(); });
                __atomic_store_n(&m_PollingWorkers, 0, __ATOMIC_SEQ_CST);
                // Wakes left to this poller (after the store: a thread that saw no poller keeps
                // its own).
                const int32_t delegated = __atomic_exchange_n(&m_DelegatedWakes, 0, __ATOMIC_SEQ_CST);
                // Released even if the poller found work itself: it can take only one job at a
                // time, and the scheduling thread counted on these workers being woken.
                if (delegated > 0)
                    m_Semaphore.Release(delegated);
                if (found)
                    continue;
            }
            // Taken off before sleeping, so the comparison with pending jobs counts only workers
            // that are awake.
            __atomic_sub_fetch(&m_ActiveWorkers, 1, __ATOMIC_SEQ_CST);
            m_Semaphore.Wait();
            __atomic_add_fetch(&m_ActiveWorkers, 1, __ATOMIC_SEQ_CST);
        }
        else
        {
            // Jobs are pending but held back by dependencies: poll.
            sched_yield();
        }
    }
    __atomic_sub_fetch(&m_ActiveWorkers, 1, __ATOMIC_SEQ_CST);
}

// Only a hint for ending the spin. The relaxed read is enough because WorkerLoop loads the quit
// mode again and pops for itself.
bool JobQueue::HasWorkOrQuit()
{
    return !m_ReadyStack->IsEmpty() || !m_DeferredQueue->IsEmpty() ||
           __atomic_load_n(&m_QuitMode, __ATOMIC_RELAXED) != kShutdownRunning;
}

// Builds the nodes as a linked list in job order and leaves the group not started. With no jobs
// the list stays null, which ScheduleGroup treats as an empty group.
JobGroup* JobQueue::CreateGroup(unsigned jobCount, JobGroup* dependency, uint32_t dependencyVersion)
{
    JobGroup* group = AllocateGroup();
    JobInfo* first = nullptr;
    JobInfo* last = nullptr;
    for (unsigned i = 0; i < jobCount; ++i)
    {
        JobInfo* job = AllocateJobNode();
        job->group = group;
        job->flags = 0;
        job->function = nullptr;
        job->data = nullptr;
        if (last != nullptr)
            last->node.SetNext(&job->node);
        else
            first = job;
        last = job;
    }
    if (last != nullptr)
        last->node.SetNext(nullptr);
    group->lastNode = last;
    group->jobCount = jobCount;
    __atomic_store_n(&group->count, jobCount, __ATOMIC_SEQ_CST);
    group->combineFunction = nullptr;
    group->combineData = nullptr;
    // The no-dependency group is stored as null, so later code needs only a null check to see
    // whether there is something to wait for.
    group->dependency = HasRealDependency(dependency) ? dependency : nullptr;
    group->dependencyVersion = dependencyVersion;
    group->scheduleFlags = 0;
    // Puts the list in place while keeping the tag the group came with. The fence version is later
    // derived from that tag.
    Exchange(&group->state, Pack(first, LoadTag(group)));
    return group;
}

JobGroup* JobQueue::CreateSingleJobGroup(JobFunc function, void* data, const JobFence& dependsOn)
{
    JobGroup* group = CreateGroup(1, dependsOn.group, dependsOn.version);
    JobInfo* job = static_cast<JobInfo*>(PointerOf(Load(&group->state)));
    job->function = reinterpret_cast<void*>(function);
    job->data = data;
    return group;
}

// Each job gets the same function and data and differs only by its index. A combine for zero jobs
// is not stored, so it does not run.
JobGroup* JobQueue::CreateForEachGroup(JobForEachFunc function, void* data, unsigned count, JobFunc combine,
                                       const JobFence& dependsOn)
{
    JobGroup* group = CreateGroup(count, dependsOn.group, dependsOn.version);
    unsigned index = 0;
    for (JobInfo* job = static_cast<JobInfo*>(PointerOf(Load(&group->state))); job != nullptr;
         job = (job == group->lastNode) ? nullptr : NextJob(job), ++index)
    {
        job->function = reinterpret_cast<void*>(function);
        job->data = data;
        // Index 5 becomes 0xC0000005: ExecuteJob sees bit 30 and passes the low 30 bits, 5, to the
        // function.
        job->flags = (index & kIndexMask) | 0xC0000000u;
    }
    if (combine != nullptr && count > 0)
    {
        group->combineFunction = combine;
        group->combineData = data;
        // The extra unit keeps the group open until the combine has run. With 4 jobs the count is
        // 5, and the thread that brings it down to 1 runs the combine.
        __atomic_add_fetch(&group->count, 1, __ATOMIC_SEQ_CST);
    }
    return group;
}

void JobQueue::WakeWorkers(int units)
{
    if (units <= 0)
        return;
    // A thread that is no worker leaves the wake-up to the polling worker, which is about to find
    // the work anyway: the futex call takes the caller microseconds per sleeper woken, time that
    // delays its own share of the work it just scheduled.
    if (t_WorkerNumber == 0 && __atomic_load_n(&m_PollingWorkers, __ATOMIC_SEQ_CST) != 0)
    {
        __atomic_add_fetch(&m_DelegatedWakes, units, __ATOMIC_SEQ_CST);
        // Seen polling after the add: it takes the wakes when it stops. Otherwise they may be ours
        // again (whoever exchanges them first wakes).
        if (__atomic_load_n(&m_PollingWorkers, __ATOMIC_SEQ_CST) != 0)
            return;
        // The exchange takes the whole sum, which may include units left by other threads. Getting
        // 0 means the poller or another caller has already taken them.
        units = __atomic_exchange_n(&m_DelegatedWakes, 0, __ATOMIC_SEQ_CST);
        if (units <= 0)
            return;
    }
    m_Semaphore.Release(units);
}

void JobQueue::PushReady(JobInfo* first, JobInfo* last, int count)
{
    m_ReadyStack->PushAll(&first->node, &last->node);
    if (count > 0)
        WakeWorkers(count < static_cast<int>(m_WorkerCount) ? count : static_cast<int>(m_WorkerCount));
}

// Consumes the group: the caller should go on with the returned fence only, since the group may
// finish and be reused before this returns. An empty group is recycled at once and yields a
// default fence.
JobFence JobQueue::ScheduleGroup(JobGroup* group, int flags)
{
    const Word128 state = Load(&group->state);
    JobInfo* head = static_cast<JobInfo*>(PointerOf(state));
    const uint64_t tag = TagOf(state);
    if (head == nullptr)
    {
        FreeGroup(group);
        return JobFence();
    }
    // The combine is left out because it is not run as a job of its own and so takes nothing off
    // the pending count. With 4 jobs and a combine the count is 5 and 4 is added.
    const uint32_t jobs = (LoadCount(group) & kCountMask) - (group->combineFunction != nullptr ? 1 : 0);
    // Raised before the jobs become visible, because a worker that gets one subtracts from this
    // count right away.
    __atomic_add_fetch(&m_PendingJobs, static_cast<int32_t>(jobs), __ATOMIC_SEQ_CST);
    group->scheduleFlags = flags;
    if (flags == kJobScheduleStartAtOnce)
    {
        Exchange(&group->state, Pack(nullptr, tag + 1));
        if (group->dependency != nullptr)
            AttachToDependency(group, head, group->lastNode);
        else
            m_ReadyStack->PushAll(&head->node, &group->lastNode->node);
    }
    else
    {
        // Set before the group is queued: a worker may dequeue it immediately and will drop this
        // reference.
        __atomic_or_fetch(&group->count, kDeferredReference, __ATOMIC_SEQ_CST);
        m_DeferredQueue->Enqueue(group->holder);
    }
    WakeWorkers(jobs < m_WorkerCount ? static_cast<int>(jobs) : static_cast<int>(m_WorkerCount));
    // Uses the tag read at the top, because the group's present tag may already belong to a later
    // use.
    return {group, static_cast<uint32_t>(tag + 2)};
}

// The last group must be reachable from the first through the holders, or the walk does not end at
// it. Counting comes before EnqueueAll, after which the links belong to the queue.
void JobQueue::KickGroups(JobGroup* first, JobGroup* last)
{
    if (first == nullptr)
        return;
    // Every job counts once, also those of a group a waiting thread started before the kick: each
    // executed job takes one off the pending count.
    int32_t jobs = 0;
    for (JobGroup* group = first;;)
    {
        // The creation count is used because the live count falls as jobs run and also includes
        // the combine and the deferred bit.
        jobs += static_cast<int32_t>(group->jobCount);
        if (group == last)
            break;
        group = static_cast<JobGroup*>(group->holder->Next()->GetData(0));
    }
    __atomic_add_fetch(&m_PendingJobs, jobs, __ATOMIC_SEQ_CST);
    m_DeferredQueue->EnqueueAll(first->holder, last->holder);
    WakeWorkers(jobs < static_cast<int32_t>(m_WorkerCount) ? jobs : static_cast<int32_t>(m_WorkerCount));
}

// Puts a chain in front of the group's waiting list: X, Y added to A, B gives X, Y, A, B. Returns
// false once the tag has moved on, and the chain is then still the caller's to place.
bool JobQueue::AddToWaitingList(JobGroup* group, uint64_t runningTag, JobInfo* first, JobInfo* last)
{
    Word128 state = Load(&group->state);
    while (TagOf(state) == runningTag)
    {
        // Linked again on each try, since another thread may have changed the list head in
        // between.
        last->node.SetNext(static_cast<AtomicNode*>(PointerOf(state)));
        if (CompareAndSwap(&group->state, state, Pack(first, runningTag)))
            return true;
        state = Load(&group->state);
    }
    return false;
}

// Places a started group's jobs where they will be found once its dependency is done. If C depends
// on B and B on A, none started, B is started and C's jobs wait on B, then A is started and B's
// jobs wait on A, and A's jobs go to the ready stack. The loop replaces recursion along the chain.
void JobQueue::AttachToDependency(JobGroup* group, JobInfo* first, JobInfo* last)
{
    JobGroup* dependency = group->dependency;
    uint32_t version = group->dependencyVersion;
    while (HasRealDependency(dependency))
    {
        const Word128 state = Load(&dependency->state);
        const uint64_t tag = TagOf(state);
        if (tag == RunningTag(version))
        {
            if (AddToWaitingList(dependency, tag, first, last))
                return;
            continue; // completed meanwhile: the next look pushes the chain
        }
        if (tag == NotStartedTag(version) && PointerOf(state) != nullptr)
        {
            if (!CompareAndSwap(&dependency->state, state, Pack(nullptr, tag + 1)))
                continue; // another thread started it
            // This thread started the dependency: its jobs are now ours to place, and it cannot
            // complete before they run, so our chain waits on it safely.
            JobInfo* dependencyJobs = static_cast<JobInfo*>(PointerOf(state));
            AddToWaitingList(dependency, tag + 1, first, last);
            first = dependencyJobs;
            last = dependency->lastNode;
            // Must be read before the next line moves on to the next dependency. The fields are
            // still valid because the jobs now in hand keep that group from completing.
            version = dependency->dependencyVersion;
            dependency = dependency->dependency;
            continue;
        }
        break; // completed
    }
    m_ReadyStack->PushAll(&first->node, &last->node);
}

// Adding bit 31 to a count that has it set clears it by overflow: 0x80000003 becomes 3, and
// 0x80000000 becomes 0. Zero means the jobs finished first and left the recycling to this thread.
void JobQueue::DropDeferredReference(JobGroup* group)
{
    if (__atomic_add_fetch(&group->count, kDeferredReference, __ATOMIC_SEQ_CST) != 0)
        return;
    // All jobs have run; the completing thread may not have published the completion yet.
    while ((LoadTag(group) & 1) != 0)
        sched_yield();
    FreeGroup(group);
}

void JobQueue::WaitForDependency(JobGroup* dependency, uint32_t version)
{
    for (;;)
    {
        const Word128 state = Load(&dependency->state);
        const uint64_t tag = TagOf(state);
        if (tag == NotStartedTag(version))
        {
            // A positive result means the group's only job ran here and the group is complete.
            // Otherwise the loop looks at the tag again.
            if (TryStartGroup(dependency, static_cast<JobInfo*>(PointerOf(state)), tag, 1, true) > 0)
                return;
        }
        else if (tag == RunningTag(version))
        {
            // Helping instead of blocking matters because the jobs waited for may be on the ready
            // stack with no other thread free to run them.
            if (!RunReadyJob(nullptr, nullptr))
                sched_yield();
        }
        else
            return;
    }
}

// Runs one job and, if it was the group's last, completes the group. The decrement is 1, or 1 plus
// bit 31 when the caller also gives up the deferred reference; 0x80000001 then drops to 0 in one
// step. Returns true only for the thread that completed the group.
bool JobQueue::ExecuteJob(JobInfo* job, uint64_t completionTag, uint32_t decrement)
{
    __atomic_sub_fetch(&m_PendingJobs, 1, __ATOMIC_SEQ_CST);
    JobGroup* group = job->group;
    // Read before this job counts as finished: afterwards the group may complete and be reused.
    const JobFunc combine = group->combineFunction;
    void* const combineData = group->combineData;
    if (group->dependency != nullptr)
        WaitForDependency(group->dependency, group->dependencyVersion);

    if ((job->flags & kPassIndexFlag) != 0)
        reinterpret_cast<JobForEachFunc>(job->function)(job->data, job->flags & kIndexMask);
    else
        reinterpret_cast<JobFunc>(job->function)(job->data);

    uint32_t remaining = __atomic_sub_fetch(&group->count, decrement, __ATOMIC_SEQ_CST);
    // Only the combine's unit is left, and just one thread sees that value, so the combine runs
    // once and after all the jobs.
    if (combine != nullptr && (remaining & kCountMask) == 1)
    {
        combine(combineData);
        remaining = __atomic_sub_fetch(&group->count, 1, __ATOMIC_SEQ_CST);
    }
    // Other jobs are outstanding, and they may complete and recycle the group at any moment, so
    // from here only the job's own node is touched.
    if ((remaining & kCountMask) != 0)
    {
        FreeJobNode(job);
        return false;
    }

    // One exchange both publishes completion and takes the list. An AddToWaitingList that comes
    // later fails on the tag, so no waiter can be added to a list nobody will read.
    JobInfo* waiting = static_cast<JobInfo*>(PointerOf(Exchange(&group->state, Pack(nullptr, completionTag))));
    JobInfo* readyFirst = nullptr;
    JobInfo* readyLast = nullptr;
    int readyCount = 0;
    while (waiting != nullptr)
    {
        // Read first, because both branches below give up or overwrite the link.
        JobInfo* next = NextJob(waiting);
        if (waiting->group == nullptr)
        {
            SignalDispatchSemaphore(static_cast<PlatformSemaphore*>(waiting->data));
            FreeJobNode(waiting);
        }
        else
        {
            // Rebuilds the chain in reverse without the sleepers' nodes: X, Y, Z becomes Z, Y, X,
            // with X as the last node.
            waiting->node.SetNext(readyFirst != nullptr ? &readyFirst->node : nullptr);
            if (readyLast == nullptr)
                readyLast = waiting;
            readyFirst = waiting;
            ++readyCount;
        }
        waiting = next;
    }
    if (readyFirst != nullptr)
        PushReady(readyFirst, readyLast, readyCount);
    // Zero includes bit 31. If that bit is still set, the group is left for DropDeferredReference
    // to recycle.
    if (remaining == 0)
        FreeGroup(group);
    FreeJobNode(job);
    return true;
}

// Returns 0 if another thread started the group or its jobs went to a dependency, 1 if its only
// job ran here and the group is complete, and -1 if it was started but jobs were handed to the
// ready stack.
int JobQueue::TryStartGroup(JobGroup* group, JobInfo* head, uint64_t tag, uint32_t decrement, bool runFirst)
{
    const bool holdsDeferred = (decrement & kDeferredReference) != 0;
    if (head == nullptr || !CompareAndSwap(&group->state, Pack(head, tag), Pack(nullptr, tag + 1)))
    {
        if (holdsDeferred)
            DropDeferredReference(group);
        return 0;
    }
    JobInfo* last = group->lastNode;
    if (group->dependency != nullptr)
    {
        // The jobs will each take off only 1 when they run, so a deferred reference has to be
        // dropped separately on this path.
        AttachToDependency(group, head, last);
        if (holdsDeferred)
            DropDeferredReference(group);
        return 0;
    }
    if (!runFirst)
    {
        m_ReadyStack->PushAll(&head->node, &last->node);
        if (holdsDeferred)
            DropDeferredReference(group);
        return -1;
    }
    int result = 1;
    if (head != last)
    {
        // The rest is shared out before the first job runs, so other threads can work in parallel.
        // The link is read now because the head's node is recycled by ExecuteJob.
        m_ReadyStack->PushAll(head->node.Next(), &last->node);
        result = -1;
    }
    ExecuteJob(head, tag + 2, decrement);
    return result;
}

bool JobQueue::RunReadyJob(JobGroup* waitedGroup, bool* completedWaited)
{
    AtomicNode* node = m_ReadyStack->Pop();
    if (node == nullptr)
        return false;
    JobInfo* job = AsJob(node);
    JobGroup* group = job->group;
    // A job on the ready stack belongs to a started group, whose tag is odd and cannot move while
    // this job is uncounted. Adding 1 therefore gives the completion tag.
    const bool completed = ExecuteJob(job, LoadTag(group) + 1, 1);
    if (completedWaited != nullptr)
        *completedWaited = completed && group == waitedGroup;
    return true;
}

// A waiter or a dependent group may have started this group while it was queued. Then only the
// reference is dropped, and true is still returned because the queue did hold an entry.
bool JobQueue::StartDeferredGroup()
{
    AtomicNode* holder = m_DeferredQueue->Dequeue();
    if (holder == nullptr)
        return false;
    // The queue hands back another node carrying the group; it becomes the group's holder.
    JobGroup* group = static_cast<JobGroup*>(holder->GetData(0));
    group->holder = holder;
    const Word128 state = Load(&group->state);
    if ((TagOf(state) & 1) == 0 && PointerOf(state) != nullptr)
        TryStartGroup(group, static_cast<JobInfo*>(PointerOf(state)), TagOf(state), kDeferredReference | 1, true);
    else
        DropDeferredReference(group);
    return true;
}

bool JobQueue::ProcessOneJob()
{
    return RunReadyJob(nullptr, nullptr) || StartDeferredGroup();
}

void JobQueue::WaitForJobGroup(JobGroup* group, uint32_t version)
{
    if (group == nullptr)
        return;
    for (;;)
    {
        const Word128 state = Load(&group->state);
        const uint64_t tag = TagOf(state);
        if (tag == NotStartedTag(version))
        {
            // The waiting thread starts the group itself rather than wait for a worker to reach it
            // in the deferred queue.
            if (TryStartGroup(group, static_cast<JobInfo*>(PointerOf(state)), tag, 1, true) > 0)
                return;
            continue;
        }
        if (tag != RunningTag(version))
            return;
        bool completed = false;
        // Takes whatever job is ready, not just one of the awaited group, so the wait can last as
        // long as an unrelated job.
        if (RunReadyJob(group, &completed))
        {
            if (completed)
                return;
            continue;
        }
        // The group's last jobs run elsewhere: poll a while, they usually finish within it.
        if (SpinUntil(kSpinWaitBudget,
                      [this, group, tag] { return LoadTag(group) != tag || !m_ReadyStack->IsEmpty(); }))
            continue;
        if (!IsMainThread())
        {
            sched_yield();
            continue;
        }
        // Nothing to run here: the main thread sleeps until the group's completion wakes it.
        ThreadWaiter& waiter = t_Waiter;
        // Created on a thread's first sleep and kept for its later ones.
        if (!waiter.semaphore.created)
            CreateDispatchSemaphore(&waiter.semaphore);
        JobInfo* node = AllocateJobNode();
        node->group = nullptr;
        node->function = nullptr;
        node->data = &waiter.semaphore;
        node->flags = 0;
        // If the group completed in the meantime, nobody would signal the semaphore, so the node
        // is given back and the loop sees the new tag. Otherwise the completing thread signals and
        // frees the node.
        if (AddToWaitingList(group, tag, node, node))
            WaitDispatchSemaphore(&waiter.semaphore);
        else
            FreeJobNode(node);
    }
}

int JobQueue::CurrentWorkerNumber()
{
    return t_WorkerNumber;
}

// A fence without a group reads done. For version 12, tags 10 and 11 mean unfinished, while 12 or
// a later 14 from a reused group means done.
bool JobQueue::IsFenceDone(const JobFence& fence)
{
    if (fence.group == nullptr)
        return true;
    const uint64_t tag = LoadTag(fence.group);
    return tag != NotStartedTag(fence.version) && tag != RunningTag(fence.version);
}
