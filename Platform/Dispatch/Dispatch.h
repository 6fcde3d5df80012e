#pragma once
// Task queues and timers: the main queue (the shell's run loop drains it), a global queue (a pool of
// worker threads) and repeating timers on the engine clock. The engine clock moves only when the
// shell says so (once per display refresh), so a fixed-clock run fires its timers on the same frames
// every time.
#include <cstdint>
#include <functional>
#include <memory>

class MainThreadTaskQueue;

class DispatchQueue
{
  public:
    virtual ~DispatchQueue() = default;
    // Any thread. False when the queue cannot take tasks (the task is dropped, never run).
    virtual bool Async(std::function<void()> task) = 0;
};

// The main queue posts into the run loop's tasks the shell installs while it runs; with none
// installed it takes no tasks. Once SetMainQueueTasks (or ClearMainQueueTasks) returns, no task
// posted through the main queue reaches the tasks it replaced, so their owner may destroy them
// (which frees, without running, what they still hold).
DispatchQueue& DispatchMainQueue();
void SetMainQueueTasks(MainThreadTaskQueue* tasks);
// Uninstalls `tasks` if they are the installed ones (false otherwise, nothing changed).
bool ClearMainQueueTasks(MainThreadTaskQueue* tasks);
MainThreadTaskQueue* GetMainQueueTasks();

// Worker threads running tasks as they come (several at a time, in no set order). The destructor
// runs what was queued, then joins the threads; called from one of the pool's own tasks, it joins
// the others and that worker ends once the queue is empty.
class DispatchWorkerPool final : public DispatchQueue
{
  public:
    explicit DispatchWorkerPool(int threads);
    ~DispatchWorkerPool() override;
    DispatchWorkerPool(const DispatchWorkerPool&) = delete;
    DispatchWorkerPool& operator=(const DispatchWorkerPool&) = delete;
    bool Async(std::function<void()> task) override;

  private:
    struct Shared;
    std::shared_ptr<Shared> m_Shared;
};

// The process's global queue (threads start with its first task).
DispatchQueue& DispatchGlobalQueue();

// Fires its handler on the target queue every interval of the engine clock, the first time one
// interval after it was made (or at once, when asked). A fire not yet run when the next falls due takes both (fires
// never pile up). After Cancel (or the destructor) returns, the handler is not running and never runs again; a handler
// may cancel its own timer.
class DispatchTimer
{
  public:
    DispatchTimer(DispatchQueue& target, double intervalSeconds, std::function<void()> handler,
                  bool firstFireAtOnce = false);
    ~DispatchTimer();
    DispatchTimer(const DispatchTimer&) = delete;
    DispatchTimer& operator=(const DispatchTimer&) = delete;
    void Cancel();

    // Main thread: moves the engine clock and posts the fires that fell due.
    static void AdvanceClock(double seconds);
    static int64_t ClockNanoseconds();

    struct State;

  private:
    std::shared_ptr<State> m_State;
};
