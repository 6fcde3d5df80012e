#pragma once
// Engine threads over POSIX threads. Every engine thread starts through Thread::Run so that it
// gets its temporary allocator and its name.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <pthread.h>

using ThreadID = pthread_t;

enum ThreadPriority
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kHighPriority = 4,
};

class Thread
{
  public:
    typedef void* (*EntryFunction)(void* userData);

    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread. Returns false (and logs) when the system refuses to create it; the
    // thread is then not running and WaitForExit has nothing to join.
    bool Run(EntryFunction entry, void* userData, uint32_t stackSize = 0, int processor = -1);
    void SignalQuit();
    void WaitForExit(bool signalQuit = true);
    void SetPriority(int priority);

    bool IsRunning() const { return __atomic_load_n(&m_Running, __ATOMIC_SEQ_CST); }
    bool IsQuitSignaled() const { return __atomic_load_n(&m_QuitRequested, __ATOMIC_SEQ_CST); }
    int GetPriority() const { return m_Priority; }
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }
    void SetTempAllocatorSize(size_t size) { m_TempAllocatorSize = size; }
    size_t GetTempAllocatorSize() const { return m_TempAllocatorSize; }
    int GetDefaultSchedulingPriority() const { return m_DefaultPriority; }

  private:
    static void* ThreadMain(void* data);
    void ApplyPriority();

    pthread_t m_Thread;
    int m_DefaultPriority;
    int m_Processor;
    void* m_UserData;
    EntryFunction m_Entry;
    bool m_Running;
    bool m_QuitRequested;
    int m_Priority;
    size_t m_TempAllocatorSize;
    const char* m_Name;
};

// Scheduling priority for an engine priority, given the thread's default and the policy's range.
int ComputeSchedulingPriority(int priority, int defaultPriority, int minPriority, int maxPriority);

// Linux limits thread names to 15 characters plus the terminator; longer names are cut.
void SetCurrentThreadName(const char* name);

ThreadID GetCurrentThreadID();
ThreadID GetMainThreadID();
void SetMainThreadID(ThreadID id);

namespace threads_detail
{
// Each thread's answer of IsMainThread, valid while its epoch is current (SetMainThreadID starts a
// new one): hot paths ask on every call.
struct MainThreadAnswer
{
    uint32_t epoch;
    bool isMain;
};
extern std::atomic<uint32_t> g_MainThreadEpoch;
extern thread_local MainThreadAnswer t_MainThreadAnswer;
bool RecomputeIsMainThread();
} // namespace threads_detail

inline bool IsMainThread()
{
    const threads_detail::MainThreadAnswer& answer = threads_detail::t_MainThreadAnswer;
    if (answer.epoch == threads_detail::g_MainThreadEpoch.load(std::memory_order_relaxed)) [[likely]]
        return answer.isMain;
    return threads_detail::RecomputeIsMainThread();
}
// Sleeps with microsecond precision.
void SleepSeconds(double seconds);
