#include "Platform/Dispatch/Dispatch.h"

#include "Platform/Dispatch/MainThreadTaskQueue.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace
{
// Posters hold the lock shared from reading the installed queue until their task is in it, so once
// SetMainQueueTasks returns no poster still reaches the queue it replaced (its owner may destroy it).
std::shared_mutex g_MainTasksLock;
MainThreadTaskQueue* g_MainTasks = nullptr;

void RunOwnedTask(void* user)
{
    std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(user));
    (*owned)();
}

void DiscardOwnedTask(void* user)
{
    delete static_cast<std::function<void()>*>(user);
}

class MainQueue final : public DispatchQueue
{
  public:
    bool Async(std::function<void()> task) override
    {
        if (!task)
            return false;
        std::shared_lock<std::shared_mutex> lock(g_MainTasksLock);
        if (g_MainTasks == nullptr)
            return false;
        g_MainTasks->Post(&RunOwnedTask, new std::function<void()>(std::move(task)), &DiscardOwnedTask);
        return true;
    }
};
} // namespace

DispatchQueue& DispatchMainQueue()
{
    static MainQueue queue;
    return queue;
}

void SetMainQueueTasks(MainThreadTaskQueue* tasks)
{
    std::unique_lock<std::shared_mutex> lock(g_MainTasksLock);
    g_MainTasks = tasks;
}

bool ClearMainQueueTasks(MainThreadTaskQueue* tasks)
{
    std::unique_lock<std::shared_mutex> lock(g_MainTasksLock);
    if (g_MainTasks != tasks)
        return false;
    g_MainTasks = nullptr;
    return true;
}

MainThreadTaskQueue* GetMainQueueTasks()
{
    std::shared_lock<std::shared_mutex> lock(g_MainTasksLock);
    return g_MainTasks;
}

// ---- Worker pool ----

struct DispatchWorkerPool::Shared
{
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    std::vector<std::thread> threads;
    int threadCount = 1;
    size_t idle = 0;
    bool stopping = false;

    void Run()
    {
        pthread_setname_np(pthread_self(), "tarvo-dispatch");
        std::unique_lock<std::mutex> lock(mutex);
        for (;;)
        {
            ++idle;
            wake.wait(lock, [this] { return stopping || !tasks.empty(); });
            --idle;
            if (tasks.empty())
                return;
            std::function<void()> task = std::move(tasks.front());
            tasks.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }
};

DispatchWorkerPool::DispatchWorkerPool(int threads) : m_Shared(std::make_shared<Shared>())
{
    m_Shared->threadCount = std::max(1, threads);
}

DispatchWorkerPool::~DispatchWorkerPool()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_Shared->mutex);
        m_Shared->stopping = true;
        threads.swap(m_Shared->threads);
    }
    m_Shared->wake.notify_all();
    // Destroyed from one of its own tasks: that worker cannot join itself, so it is let go; it
    // finishes the queue with the others and its reference keeps the shared state alive until then.
    for (std::thread& t : threads)
        if (t.get_id() == std::this_thread::get_id())
            t.detach();
        else
            t.join();
}

bool DispatchWorkerPool::Async(std::function<void()> task)
{
    if (!task)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_Shared->mutex);
        if (m_Shared->stopping)
            return false;
        m_Shared->tasks.push_back(std::move(task));
        // Another thread while the waiting tasks outnumber the idle threads.
        if (static_cast<int>(m_Shared->threads.size()) < m_Shared->threadCount &&
            m_Shared->tasks.size() > m_Shared->idle)
            m_Shared->threads.emplace_back([shared = m_Shared] { shared->Run(); });
    }
    m_Shared->wake.notify_one();
    return true;
}

DispatchQueue& DispatchGlobalQueue()
{
    static DispatchWorkerPool pool(static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 4u)));
    return pool;
}

// ---- Timers ----

struct DispatchTimer::State
{
    DispatchQueue* target = nullptr;
    std::function<void()> handler;
    int64_t interval = 0;
    int64_t due = 0;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> posted{false};
    // Held while the handler runs; the thread running it may cancel without waiting for itself.
    std::mutex running;
    std::atomic<std::thread::id> runner{};
};

namespace
{
// About 31 years: an interval or a clock step beyond it (infinity among them) is taken as this, so
// the nanosecond counts never overflow; the clock itself stops at a quarter of the range.
constexpr int64_t kLongestNanoseconds = 1'000'000'000'000'000'000;
constexpr int64_t kClockEnd = INT64_MAX / 4;

int64_t Nanoseconds(double seconds)
{
    const double ns = seconds * 1e9;
    return ns < static_cast<double>(kLongestNanoseconds) ? std::llround(ns) : kLongestNanoseconds;
}

struct TimerClock
{
    std::mutex mutex;
    int64_t now = 0;
    std::vector<std::shared_ptr<DispatchTimer::State>> timers;
};

// Never destroyed: timers owned by other static objects cancel during static clean-up.
TimerClock& Clock()
{
    static TimerClock* clock = new TimerClock;
    return *clock;
}

void Fire(const std::shared_ptr<DispatchTimer::State>& state)
{
    std::lock_guard<std::mutex> lock(state->running);
    state->posted.store(false, std::memory_order_release);
    if (state->cancelled.load(std::memory_order_acquire))
        return;
    state->runner.store(std::this_thread::get_id());
    state->handler();
    state->runner.store(std::thread::id());
}
} // namespace

DispatchTimer::DispatchTimer(DispatchQueue& target, double intervalSeconds, std::function<void()> handler,
                             bool firstFireAtOnce)
    : m_State(std::make_shared<State>())
{
    m_State->target = &target;
    m_State->handler = std::move(handler);
    // At least a nanosecond: a zero interval would fall due forever.
    m_State->interval = std::max<int64_t>(1, Nanoseconds(std::max(0.0, intervalSeconds)));
    {
        TimerClock& clock = Clock();
        std::lock_guard<std::mutex> lock(clock.mutex);
        m_State->due = clock.now + m_State->interval;
        clock.timers.push_back(m_State);
    }
    if (firstFireAtOnce)
    {
        m_State->posted.store(true);
        std::shared_ptr<State> state = m_State;
        if (!target.Async([state] { Fire(state); }))
            m_State->posted.store(false);
    }
}

DispatchTimer::~DispatchTimer()
{
    Cancel();
}

void DispatchTimer::Cancel()
{
    if (m_State->cancelled.exchange(true))
        return;
    {
        TimerClock& clock = Clock();
        std::lock_guard<std::mutex> lock(clock.mutex);
        auto& timers = clock.timers;
        timers.erase(std::remove(timers.begin(), timers.end(), m_State), timers.end());
    }
    // Waits out a handler running on another thread.
    if (m_State->runner.load() != std::this_thread::get_id())
        std::lock_guard<std::mutex> wait(m_State->running);
}

void DispatchTimer::AdvanceClock(double seconds)
{
    if (!(seconds > 0.0))
        return;
    std::vector<std::shared_ptr<State>> due;
    {
        TimerClock& clock = Clock();
        std::lock_guard<std::mutex> lock(clock.mutex);
        clock.now = std::min(kClockEnd, clock.now + Nanoseconds(seconds));
        for (const std::shared_ptr<State>& state : clock.timers)
        {
            if (state->due > clock.now)
                continue;
            const int64_t missed = (clock.now - state->due) / state->interval;
            state->due += (missed + 1) * state->interval;
            if (!state->posted.exchange(true))
                due.push_back(state);
        }
    }
    for (const std::shared_ptr<State>& state : due)
        if (!state->target->Async([state] { Fire(state); }))
            state->posted.store(false);
}

int64_t DispatchTimer::ClockNanoseconds()
{
    TimerClock& clock = Clock();
    std::lock_guard<std::mutex> lock(clock.mutex);
    return clock.now;
}
