/*
 * Runs engine threads and keeps track of which thread is the main one. Run fills in the fields and
 * creates the thread, ThreadMain sets up the allocator and name around the entry function, and
 * WaitForExit joins and clears the handle. A zero handle means there is nothing to join. The
 * handle and the two flags are touched by both sides and therefore go through atomic operations.
 * The name and allocator size are read by the new thread, so they must be set before Run.
 */
#include "Runtime/Core/Threads/Thread.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sched.h>

namespace
{
// Atomic: any thread may ask while the main thread is named again.
std::atomic<ThreadID> g_MainThreadID{};
std::atomic<bool> g_MainThreadRecorded{false};

// Before main only the main thread runs, so the first query made there records it.
struct RecordMainThreadID
{
    // This runs during dynamic initialisation; the atomics it writes, including the epoch defined
    // further down, have constant initial values and are ready by then.
    RecordMainThreadID() { SetMainThreadID(pthread_self()); }
} g_RecordMainThreadID;
} // namespace

ThreadID GetCurrentThreadID()
{
    return pthread_self();
}

ThreadID GetMainThreadID()
{
    // With nothing recorded yet, the caller itself is taken as the main thread.
    if (!g_MainThreadRecorded)
        SetMainThreadID(pthread_self());
    return g_MainThreadID;
}

namespace threads_detail
{
// Starts at 1: a thread's zeroed answer is never current.
std::atomic<uint32_t> g_MainThreadEpoch{1};
thread_local MainThreadAnswer t_MainThreadAnswer;

bool RecomputeIsMainThread()
{
    // The epoch is read before the id. If the main thread is renamed in between, the answer is
    // stored under the old epoch and worked out again on the next call; the reverse order could
    // keep a stale answer as current.
    const uint32_t epoch = g_MainThreadEpoch.load(std::memory_order_acquire);
    const bool isMain = pthread_equal(GetMainThreadID(), pthread_self()) != 0;
    t_MainThreadAnswer = MainThreadAnswer{epoch, isMain};
    return isMain;
}
} // namespace threads_detail

void SetMainThreadID(ThreadID id)
{
    g_MainThreadID = id;
    g_MainThreadRecorded = true;
    // Raised last, so a thread that acquires the new epoch also sees the new id.
    threads_detail::g_MainThreadEpoch.fetch_add(1, std::memory_order_acq_rel);
}

void SleepSeconds(double seconds)
{
    // Written as a negation so that NaN returns here too.
    if (!(seconds > 0))
        return;
    const double whole = std::floor(seconds);
    // 1.25 becomes 1 s and 250000 microseconds; anything finer than a microsecond is cut off.
    const long micros = static_cast<long>((seconds - whole) * 1000000.0);
    timespec request = {static_cast<time_t>(whole), micros * 1000L};
    timespec remaining;
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

void SetCurrentThreadName(const char* name)
{
    if (name == nullptr)
        return;
    char shortName[16];
    strncpy(shortName, name, sizeof(shortName) - 1);
    // strncpy writes no terminator when the name fills the space, and pthread_setname_np refuses a
    // longer name instead of cutting it.
    shortName[sizeof(shortName) - 1] = '\0';
    pthread_setname_np(pthread_self(), shortName);
}

int ComputeSchedulingPriority(int priority, int defaultPriority, int minPriority, int maxPriority)
{
    switch (priority)
    {
    case kHighPriority:
        return maxPriority;
    case kNormalPriority:
        return defaultPriority;
    case kBelowNormalPriority:
        // With a range of 1 to 99 and a default of 50 this gives 1 + 49 / 2 = 25. Where the
        // policy's range is 0 to 0 and the default 0, every priority comes out as 0.
        return minPriority + (defaultPriority - minPriority) / 2;
    default:
        return minPriority;
    }
}

Thread::Thread()
    : m_Thread(), m_DefaultPriority(0), m_Processor(-1), m_UserData(nullptr), m_Entry(nullptr), m_Running(false),
      m_QuitRequested(false), m_Priority(kNormalPriority), m_TempAllocatorSize(0x10000), m_Name(nullptr)
{
}

// Does not join. ThreadMain uses the object until after the entry returns, so call WaitForExit
// before destroying it.
Thread::~Thread() {}

void* Thread::ThreadMain(void* data)
{
    Thread* thread = static_cast<Thread*>(data);
    // The creator stores the same handle after pthread_create returns, which may be later than
    // this thread's first look at it.
    __atomic_store_n(&thread->m_Thread, pthread_self(), __ATOMIC_SEQ_CST);
    GetMemoryManager().AttachThread(thread->m_TempAllocatorSize);
    if (thread->m_Name != nullptr)
        SetCurrentThreadName(thread->m_Name);
    void* result = thread->m_Entry(thread->m_UserData);
    // Not running does not yet mean finished: the allocator is still to be detached, and the
    // thread still has to be joined.
    __atomic_store_n(&thread->m_Running, false, __ATOMIC_SEQ_CST);
    GetMemoryManager().DetachThread();
    return result;
}

bool Thread::Run(EntryFunction entry, void* userData, uint32_t stackSize, int processor)
{
    __atomic_store_n(&m_QuitRequested, false, __ATOMIC_SEQ_CST);
    m_Entry = entry;
    m_UserData = userData;
    m_Processor = processor;
    // Set before the thread exists; set afterwards, it could overwrite the false of an entry that
    // has already returned.
    __atomic_store_n(&m_Running, true, __ATOMIC_SEQ_CST);

    pthread_attr_t attr;
    pthread_attr_t* attrPtr = nullptr;
    if (stackSize != 0 && pthread_attr_init(&attr) == 0)
    {
        pthread_attr_setstacksize(&attr, stackSize);
        attrPtr = &attr;
    }
    pthread_t handle;
    const int result = pthread_create(&handle, attrPtr, &Thread::ThreadMain, this);
    if (attrPtr != nullptr)
        pthread_attr_destroy(attrPtr);
    if (result != 0)
    {
        __atomic_store_n(&m_Running, false, __ATOMIC_SEQ_CST);
        __atomic_store_n(&m_Thread, pthread_t(), __ATOMIC_SEQ_CST);
        ErrorFormat("Could not start thread '%s': error %d", m_Name ? m_Name : "", result);
        return false;
    }
    __atomic_store_n(&m_Thread, handle, __ATOMIC_SEQ_CST);

    int policy = 0;
    sched_param param;
    // The default must be known before ApplyPriority, which computes from it; a priority chosen
    // before Run was only stored and takes effect here.
    if (pthread_getschedparam(handle, &policy, &param) == 0)
        m_DefaultPriority = param.sched_priority;
    if (m_Priority != kNormalPriority)
        ApplyPriority();
    return true;
}

void Thread::ApplyPriority()
{
    const pthread_t handle = __atomic_load_n(&m_Thread, __ATOMIC_SEQ_CST);
    int policy = 0;
    sched_param param;
    if (pthread_getschedparam(handle, &policy, &param) != 0)
        return;
    const int target = ComputeSchedulingPriority(m_Priority, m_DefaultPriority, sched_get_priority_min(policy),
                                                 sched_get_priority_max(policy));
    if (target != param.sched_priority)
    {
        param.sched_priority = target;
        pthread_setschedparam(handle, policy, &param);
    }
}

void Thread::SignalQuit()
{
    __atomic_store_n(&m_QuitRequested, true, __ATOMIC_SEQ_CST);
}

void Thread::WaitForExit(bool signalQuit)
{
    if (IsRunning() && signalQuit)
        SignalQuit();
    const pthread_t none = pthread_t();
    const pthread_t handle = __atomic_load_n(&m_Thread, __ATOMIC_SEQ_CST);
    if (handle != none && pthread_equal(handle, pthread_self()))
    {
        ErrorFormat("***Thread '%s' tried to join itself!***", m_Name ? m_Name : "");
    }
    // The handle decides, not m_Running: a thread whose entry has returned still needs its join.
    if (handle != none)
    {
        const int result = pthread_join(handle, nullptr);
        if (result != 0)
        {
            ErrorFormat("Error joining threads: %d", result);
        }
        // Joining a thread twice is undefined, so the cleared handle makes a repeated call skip
        // the join.
        __atomic_store_n(&m_Thread, none, __ATOMIC_SEQ_CST);
    }
    __atomic_store_n(&m_Running, false, __ATOMIC_SEQ_CST);
}

void Thread::SetPriority(int priority)
{
    if (priority == m_Priority)
        return;
    m_Priority = priority;
    if (IsRunning() && __atomic_load_n(&m_Thread, __ATOMIC_SEQ_CST) != pthread_t())
        ApplyPriority();
}
