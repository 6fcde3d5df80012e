/*
 * Each lock or unlock first settles who owns the lock by a compare-and-swap on the state word, and
 * only then touches a semaphore. Ownership is handed over: the leaving thread's update and post
 * already admit the sleeper, so a woken thread does not look at the state again. A post that comes
 * before the sleeper reaches its wait is kept by the semaphore and not lost.
 */
#include "Runtime/Core/Threads/ReadWriteLock.h"

namespace
{
constexpr unsigned kCounterBits = 21;
constexpr uint64_t kCounterMask = (uint64_t(1) << kCounterBits) - 1;
constexpr unsigned kWaitingReaderShift = kCounterBits;
constexpr unsigned kWriterShift = 2 * kCounterBits;
constexpr uint64_t kActiveReaderOne = 1;
constexpr uint64_t kWaitingReaderOne = uint64_t(1) << kWaitingReaderShift;
constexpr uint64_t kWriterOne = uint64_t(1) << kWriterShift;

uint64_t ActiveReaders(uint64_t state)
{
    return state & kCounterMask;
}
uint64_t WaitingReaders(uint64_t state)
{
    return (state >> kWaitingReaderShift) & kCounterMask;
}
uint64_t Writers(uint64_t state)
{
    return (state >> kWriterShift) & kCounterMask;
}
} // namespace

ReadWriteLock::ReadWriteLock() : m_State(0)
{
    CreateDispatchSemaphore(&m_ReadersSemaphore);
    CreateDispatchSemaphore(&m_WritersSemaphore);
}

ReadWriteLock::~ReadWriteLock()
{
    DestroyDispatchSemaphore(&m_ReadersSemaphore);
    DestroyDispatchSemaphore(&m_WritersSemaphore);
}

void ReadWriteLock::ReadLock()
{
    uint64_t old = m_State.load(std::memory_order_relaxed);
    uint64_t next;
    do
    {
        next = Writers(old) == 0 ? old + kActiveReaderOne : old + kWaitingReaderOne;
    } while (!m_State.compare_exchange_weak(old, next, std::memory_order_acq_rel, std::memory_order_relaxed));

    // The writer leaving moves this reader to the active count before it signals.
    if (Writers(old) != 0)
        WaitDispatchSemaphore(&m_ReadersSemaphore);
}

void ReadWriteLock::ReadUnlock()
{
    uint64_t old = m_State.load(std::memory_order_relaxed);
    while (!m_State.compare_exchange_weak(old, old - kActiveReaderOne, std::memory_order_acq_rel,
                                          std::memory_order_relaxed))
    {
    }
    // The old state still counts this reader, so 1 means the last one left; one waiting writer
    // then takes over.
    if (ActiveReaders(old) == 1 && Writers(old) != 0)
        SignalDispatchSemaphore(&m_WritersSemaphore);
}

void ReadWriteLock::WriteLock()
{
    uint64_t old = m_State.load(std::memory_order_relaxed);
    while (!m_State.compare_exchange_weak(old, old + kWriterOne, std::memory_order_acq_rel, std::memory_order_relaxed))
    {
    }
    // The writer is counted before it waits, which is what makes later readers queue.
    if (ActiveReaders(old) != 0 || Writers(old) != 0)
        WaitDispatchSemaphore(&m_WritersSemaphore);
}

void ReadWriteLock::WriteUnlock()
{
    uint64_t old = m_State.load(std::memory_order_relaxed);
    uint64_t next;
    uint64_t released;
    do
    {
        // With two readers and one more writer waiting, the word goes from active 0, waiting 2,
        // writers 2 to active 2, waiting 0, writers 1. The remaining writer is woken by the last
        // of those readers in ReadUnlock.
        released = WaitingReaders(old);
        next = old - kWriterOne;
        next &= ~(kCounterMask << kWaitingReaderShift);
        next += released * kActiveReaderOne;
    } while (!m_State.compare_exchange_weak(old, next, std::memory_order_acq_rel, std::memory_order_relaxed));

    if (released != 0)
    {
        for (uint64_t i = 0; i < released; ++i)
            SignalDispatchSemaphore(&m_ReadersSemaphore);
    }
    else if (Writers(old) > 1)
    {
        // The old count includes the leaving writer, so more than 1 means another waits; just one
        // is woken.
        SignalDispatchSemaphore(&m_WritersSemaphore);
    }
}
