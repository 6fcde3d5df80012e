#pragma once
// Threads that run managed code (attached to the collector for their whole life), the auto-reset
// event that hands one job to such a thread, and interlocked operations on plain fields.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace System::Threading
{
class Thread
{
  public:
    using Body = void (*)(void* user);
    // A managed exception that escapes the body is reported as unhandled (AppDomain) and ends it.
    Thread(Body body, void* user) : m_Body(body), m_User(user) {}
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // A background thread does not keep the process alive: at exit it is left running.
    void set_IsBackground(bool v) { m_Background = v; }
    bool get_IsBackground() const { return m_Background; }
    void Start();
    void Join();
    bool IsAlive() const { return m_Alive.load(std::memory_order_acquire); }
    static void Sleep(int32_t milliseconds);

  private:
    static void Run(Thread* self);
    Body m_Body;
    void* m_User;
    bool m_Background = false;
    std::atomic<bool> m_Alive{false};
    std::thread m_Thread;
};

// Set releases one waiter (or the next one to wait) and resets itself.
class AutoResetEvent
{
  public:
    explicit AutoResetEvent(bool initialState) : m_Signalled(initialState) {}
    void Set();
    void Reset();
    void WaitOne();
    // False when the time ran out first.
    bool WaitOne(int32_t milliseconds);

  private:
    std::mutex m_Lock;
    std::condition_variable m_Wake;
    bool m_Signalled;
};

class Interlocked
{
  public:
    template <class T> static T CompareExchange(T& location, T value, T comparand)
    {
        std::atomic_ref<T>(location).compare_exchange_strong(comparand, value, std::memory_order_seq_cst);
        return comparand;
    }
    template <class T> static T Exchange(T& location, T value)
    {
        return std::atomic_ref<T>(location).exchange(value, std::memory_order_seq_cst);
    }
    static int32_t Increment(int32_t& location) { return std::atomic_ref<int32_t>(location).fetch_add(1) + 1; }
    static int32_t Decrement(int32_t& location) { return std::atomic_ref<int32_t>(location).fetch_sub(1) - 1; }
    static void MemoryBarrier() { std::atomic_thread_fence(std::memory_order_seq_cst); }
};
} // namespace System::Threading
