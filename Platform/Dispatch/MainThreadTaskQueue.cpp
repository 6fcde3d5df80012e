/*
 * Keeps posted tasks in a mutex-guarded vector and signals them through an eventfd; running and
 * discarding both swap the vector out under the lock and call its entries after releasing it.
 */
#include "Platform/Dispatch/MainThreadTaskQueue.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

MainThreadTaskQueue::MainThreadTaskQueue() : m_EventFD(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

MainThreadTaskQueue::~MainThreadTaskQueue()
{
    // Loops because a discard may post again; the descriptor is closed afterwards, since such a
    // post still writes to it.
    while (DiscardPending() > 0)
    {
    }
    if (m_EventFD >= 0)
        close(m_EventFD);
}

bool MainThreadTaskQueue::Post(Task task, void* userData, Task discard)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Tasks.push_back({task, userData, discard});
    }
    if (m_EventFD < 0)
        return false;
    const uint64_t one = 1;
    // A full counter (never in practice) still leaves the descriptor readable.
    return write(m_EventFD, &one, sizeof one) == sizeof one || true;
}

size_t MainThreadTaskQueue::RunPending()
{
    // Drained before the swap: a post landing in between costs at most an empty wake-up, while
    // draining afterwards could swallow the signal of a task still queued.
    if (m_EventFD >= 0)
    {
        uint64_t count = 0;
        while (read(m_EventFD, &count, sizeof count) == sizeof count)
        {
        }
    }
    std::vector<Entry> tasks;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        tasks.swap(m_Tasks);
    }
    for (const Entry& e : tasks)
        e.task(e.userData);
    return tasks.size();
}

size_t MainThreadTaskQueue::DiscardPending()
{
    std::vector<Entry> tasks;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        tasks.swap(m_Tasks);
    }
    // Outside the lock: a discard may post again (to be dropped by a later call).
    for (const Entry& e : tasks)
        if (e.discard != nullptr)
            e.discard(e.userData);
    return tasks.size();
}
