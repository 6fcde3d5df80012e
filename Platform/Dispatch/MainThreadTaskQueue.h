#pragma once
// The main queue's tasks: any thread posts, the shell's run loop runs the tasks in posting order. An eventfd becomes
// readable while tasks wait, so the loop's epoll wakes for them.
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

    // Any thread. False when the queue could not be woken (no eventfd): the task is still queued.
    bool Post(Task task, void* userData);
    // Main thread: runs what was posted before the call (tasks posted meanwhile wait for the next
    // call). Returns how many ran.
    size_t RunPending();
    // Readable while tasks wait; -1 when the system refused an eventfd.
    int GetWakeDescriptor() const { return m_EventFD; }

  private:
    struct Entry
    {
        Task task;
        void* userData;
    };
    std::mutex m_Mutex;
    std::vector<Entry> m_Tasks;
    int m_EventFD;
};
