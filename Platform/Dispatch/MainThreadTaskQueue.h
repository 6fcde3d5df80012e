#pragma once
// The main queue's tasks: any thread posts, the shell's run loop runs the tasks in posting order. An eventfd becomes
// readable while tasks wait, so the loop's epoll wakes for them. Tasks still waiting when the queue is destroyed are
// discarded: each one's discard frees its user data without running it.
#include <cstddef>
#include <mutex>
#include <vector>

class MainThreadTaskQueue
{
  public:
    using Task = void (*)(void* userData);

    MainThreadTaskQueue();
    ~MainThreadTaskQueue();
    MainThreadTaskQueue(const MainThreadTaskQueue&) = delete;
    MainThreadTaskQueue& operator=(const MainThreadTaskQueue&) = delete;

    // Any thread. False when the queue could not be woken (no eventfd): the task is still queued. `discard` (may be
    // null) frees `userData` when the task is discarded instead of run.
    bool Post(Task task, void* userData, Task discard = nullptr);
    // Main thread: runs what was posted before the call (tasks posted meanwhile wait for the next
    // call). Returns how many ran.
    size_t RunPending();
    // Drops every waiting task without running it, calling each one's discard. Returns how many were dropped.
    size_t DiscardPending();
    // Readable while tasks wait; -1 when the system refused an eventfd.
    int GetWakeDescriptor() const { return m_EventFD; }

  private:
    struct Entry
    {
        Task task;
        void* userData;
        Task discard;
    };
    std::mutex m_Mutex;
    std::vector<Entry> m_Tasks;
    int m_EventFD;
};
