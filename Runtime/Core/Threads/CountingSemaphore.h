#pragma once
// A counting semaphore with a ceiling: the count says how many waits pass at once (negative: that
// many threads are blocked), and signals beyond the maximum are dropped, so a limit such as "at
// most four frames in flight" cannot be widened by surplus signals. Any thread may signal or wait.
#include "Runtime/Core/Threads/PlatformSemaphore.h"

#include <atomic>
#include <cstdint>

class CountingSemaphore
{
  public:
    CountingSemaphore(int32_t count, int32_t maximum);
    ~CountingSemaphore();
    CountingSemaphore(const CountingSemaphore&) = delete;
    CountingSemaphore& operator=(const CountingSemaphore&) = delete;

    // Raises the count by n, never above the maximum, waking one blocked waiter per step taken
    // from below zero.
    void Signal(int32_t n = 1);
    // Lowers the count; blocks while it was 0 or less until a signal comes.
    void WaitForSignal();
    int32_t GetCount() const { return m_Count.load(std::memory_order_acquire); }
    int32_t GetMaximum() const { return m_Maximum; }

  private:
    std::atomic<int32_t> m_Count;
    int32_t m_Maximum;
    PlatformSemaphore m_Semaphore;
};
