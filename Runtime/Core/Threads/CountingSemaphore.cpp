/*
 * The atomic count settles uncontended calls by itself; the platform semaphore is used only to put
 * a thread to sleep or wake one.
 */
#include "Runtime/Core/Threads/CountingSemaphore.h"

CountingSemaphore::CountingSemaphore(int32_t count, int32_t maximum) : m_Count(count), m_Maximum(maximum)
{
    CreateDispatchSemaphore(&m_Semaphore);
}

CountingSemaphore::~CountingSemaphore()
{
    DestroyDispatchSemaphore(&m_Semaphore);
}

void CountingSemaphore::Signal(int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
    {
        int32_t current = m_Count.load(std::memory_order_relaxed);
        for (;;)
        {
            if (current >= m_Maximum)
                return;
            if (m_Count.compare_exchange_weak(current, current + 1, std::memory_order_acq_rel))
                break;
        }
        // With two threads blocked the count is -2: the step to -1 posts once, while a step from 0
        // to 1 has nobody to wake.
        if (current < 0)
            SignalDispatchSemaphore(&m_Semaphore);
    }
}

void CountingSemaphore::WaitForSignal()
{
    if (m_Count.fetch_sub(1, std::memory_order_acq_rel) <= 0)
        WaitDispatchSemaphore(&m_Semaphore);
}
