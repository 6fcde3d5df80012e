// The "EnlightenWorker" thread group: a run gives every task exactly once to one thread (its own or
// the caller) and returns only once all of them are done, whatever the threads are doing. Run under
// the tsan preset too.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GI/GIUpdateManager.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
// A run's tasks share a pool of items, as the kit's ranges are; each task counts its finishes in a
// plain integer, so a task run twice at once, or read by the caller before it finished, is a race
// the thread checker reports (and a wrong count otherwise).
struct SharedRun
{
    static constexpr uint32_t kItems = 200;
    std::atomic<uint32_t> next{0};
    std::atomic<uint64_t> sum{0};
    std::vector<int> finished;
    bool pooled = false, slow = false;
};

bool Work(void* context, int32_t, int32_t index)
{
    SharedRun& run = *static_cast<SharedRun*>(context);
    const uint32_t item = run.pooled ? run.next.fetch_add(1) : SharedRun::kItems;
    if (item >= SharedRun::kItems)
    {
        ++run.finished[static_cast<size_t>(index)];
        return false;
    }
    if (run.slow && item % 50 == 0)
        std::this_thread::yield();
    run.sum.fetch_add(item + 1);
    return true;
}

TEST(GIThreadGroup, EveryTaskRunsOnceAndTheRunWaitsForAllStress)
{
    for (const int threads : {1, 3, 6})
    {
        HLRTThreadGroup group(threads);
        SharedRun run;
        run.finished.assign(static_cast<size_t>(threads), 0);
        std::vector<Enlighten::ThreadGroupTask> tasks(static_cast<size_t>(threads));
        for (int32_t i = 0; i < threads; ++i)
            tasks[static_cast<size_t>(i)] = {&Work, &run, i, i};
        for (int restart = 0; restart < 3; ++restart)
        {
            // A restart meets threads that still owe a wake-up for a task the caller took back.
            group.StartThreads();
            for (int step = 1; step <= 400; ++step)
            {
                run.next.store(0);
                run.sum.store(0);
                run.pooled = step % 2 == 0;
                run.slow = step % 3 == 0;
                group.RunOnAllThreads(tasks.data());
                const int expected = restart * 400 + step;
                for (size_t i = 0; i < run.finished.size(); ++i)
                {
                    ASSERT_EQ(run.finished[i], expected) << threads << " threads, task " << i;
                }
                if (run.pooled)
                {
                    ASSERT_EQ(run.sum.load(), uint64_t(SharedRun::kItems) * (SharedRun::kItems + 1) / 2) << threads;
                }
            }
            group.StopThreads();
        }
    }
}
} // namespace
