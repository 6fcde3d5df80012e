/*
 * Checks when and on which thread posted tasks run, for a main-thread queue, a worker pool, a
 * global queue and timers on a hand-stepped clock. Main-thread tasks wait in a MainThreadTaskQueue
 * until RunPending is called, so the tests play the run loop themselves and count what each drain
 * returns. DispatchMainQueue reaches that queue through one installed pointer, which has to be set
 * before a post is accepted and cleared before the queue dies. Timers post to the queue they were
 * given once AdvanceClock reaches their due time. The stress tests compare their totals only after
 * the posting threads are joined.
 */
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Dispatch/MainThreadTaskQueue.h"
#include "Tests/Common/ScopedGlobal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <thread>
#include <vector>

namespace
{
TEST(MainThreadTaskQueue, RunsTasksInPostingOrderAndWakesItsDescriptor)
{
    MainThreadTaskQueue queue;
    // Must stop the test on failure: poll ignores a negative descriptor and returns 0, so the
    // "nothing posted" check below would pass without testing anything.
    ASSERT_GE(queue.GetWakeDescriptor(), 0);
    pollfd p{queue.GetWakeDescriptor(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0) << "nothing posted yet";
    std::vector<int> order;
    // Post takes a plain function pointer, so its lambda cannot capture. The static pointer leads
    // it to the local vector, and the void* argument carries the index itself.
    static std::vector<int>* s_Order;
    s_Order = &order;
    for (intptr_t i = 0; i < 3; ++i)
        queue.Post([](void* v) { s_Order->push_back(static_cast<int>(reinterpret_cast<intptr_t>(v))); },
                   reinterpret_cast<void*>(i));
    EXPECT_EQ(poll(&p, 1, 0), 1);
    EXPECT_EQ(queue.RunPending(), 3u);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    // The drain has to clear the wake signal too; a descriptor that stayed readable would make a
    // run loop polling it spin without work.
    EXPECT_EQ(poll(&p, 1, 0), 0) << "drained";
    EXPECT_EQ(queue.RunPending(), 0u);
}

TEST(MainThreadTaskQueue, StressManyPostersOneRunner)
{
    MainThreadTaskQueue queue;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 20000;
    static std::atomic<int> s_Ran;
    s_Ran = 0;
    std::atomic<int> done{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back(
            [&]
            {
                for (int i = 0; i < kPerThread; ++i)
                    queue.Post([](void*) { s_Ran.fetch_add(1, std::memory_order_relaxed); }, nullptr);
                done.fetch_add(1);
            });
    size_t ran = 0;
    // Both conditions are needed: the posters must have finished and all 4 x 20000 = 80000 tasks
    // must have been counted. Draining during the posting is what makes posters and runner
    // overlap.
    while (done.load() < kThreads || ran < size_t(kThreads) * kPerThread)
    {
        pollfd p{queue.GetWakeDescriptor(), POLLIN, 0};
        // The 10 ms limit lets the loop read the counters again even if no further wake-up comes.
        poll(&p, 1, 10);
        ran += queue.RunPending();
    }
    for (std::thread& t : posters)
        t.join();
    // At least 80000 runs are counted by now, so this last drain can only reveal surplus tasks.
    ran += queue.RunPending();
    EXPECT_EQ(ran, size_t(kThreads) * kPerThread);
    EXPECT_EQ(s_Ran.load(), kThreads * kPerThread);
}
// The main queue posts into the installed run loop's tasks for as long as they are installed.
struct MainQueueScope
{
    MainThreadTaskQueue tasks;
    MainQueueScope() { SetMainQueueTasks(&tasks); }
    // Uninstalls before draining, so no new main-queue post is accepted while the tasks already
    // accepted run. Those tasks run at the end of the scope, so what they capture has to be
    // declared before it.
    ~MainQueueScope()
    {
        SetMainQueueTasks(nullptr);
        tasks.RunPending();
    }
};

TEST(DispatchMainQueue, RunsOnTheRunLoopInOrderAndRefusesWithoutOne)
{
    std::vector<int> order;
    EXPECT_FALSE(DispatchMainQueue().Async([&] { order.push_back(-1); })) << "no run loop installed";
    {
        MainQueueScope loop;
        std::thread other([&] { EXPECT_TRUE(DispatchMainQueue().Async([&] { order.push_back(1); })); });
        // Joining before the next post fixes the order: 1 is queued before 2, whatever the
        // scheduler does.
        other.join();
        EXPECT_TRUE(DispatchMainQueue().Async([&] { order.push_back(2); }));
        EXPECT_TRUE(order.empty()) << "nothing runs before the loop drains";
        EXPECT_EQ(loop.tasks.RunPending(), 2u);
    }
    // The missing -1 shows that the refused task was not kept for the queue installed later.
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// Tasks left waiting are freed without running, by DiscardPending or the queue's destructor: raw
// posts through their discard, main-queue tasks with what they captured.
TEST(MainThreadTaskQueue, DiscardingOrDestroyingFreesWaitingTasksWithoutRunningThem)
{
    static int s_Ran;
    s_Ran = 0;
    int discarded = 0;
    // The discard callback receives the same pointer that was posted with the task, here the
    // address of the counter.
    const auto count = [](void* d) { ++*static_cast<int*>(d); };
    auto owner = std::make_shared<int>(7);
    // The optional lets the test destroy the queue in mid-body while the counters and the shared
    // owner are still there to be examined.
    std::optional<MainThreadTaskQueue> queue(std::in_place);
    SetMainQueueTasks(&*queue);
    queue->Post([](void*) { ++s_Ran; }, &discarded, count);
    queue->Post([](void*) { ++s_Ran; }, nullptr); // no discard: dropped as it is
    EXPECT_TRUE(DispatchMainQueue().Async([owner] { ++s_Ran; }));
    // One reference is the local, the other the waiting task's capture.
    EXPECT_EQ(owner.use_count(), 2);
    // The count covers all three tasks, also the one without a discard callback, which is why
    // discarded is only 1.
    EXPECT_EQ(queue->DiscardPending(), 3u);
    EXPECT_EQ(discarded, 1);
    EXPECT_EQ(owner.use_count(), 1) << "the discarded task released its capture";
    EXPECT_EQ(queue->RunPending(), 0u);

    queue->Post([](void*) { ++s_Ran; }, &discarded, count);
    EXPECT_TRUE(DispatchMainQueue().Async([owner] { ++s_Ran; }));
    // Clearing comes before the reset below, so the installed pointer never refers to a destroyed
    // queue.
    EXPECT_TRUE(ClearMainQueueTasks(&*queue));
    EXPECT_FALSE(DispatchMainQueue().Async([owner] { ++s_Ran; })) << "uninstalled";
    queue.reset();
    EXPECT_EQ(discarded, 2) << "the destructor discards";
    EXPECT_EQ(owner.use_count(), 1);
    EXPECT_EQ(s_Ran, 0);

    // Only the installed queue is uninstalled.
    MainThreadTaskQueue a, b;
    // Declared after both queues, so it is destroyed before them.
    ScopedGlobal<MainThreadTaskQueue*> installed(&SetMainQueueTasks, &a, nullptr);
    // Passing a queue that is not installed returns false and changes nothing, so an owner
    // shutting down late cannot uninstall its successor's queue.
    EXPECT_FALSE(ClearMainQueueTasks(&b));
    EXPECT_EQ(GetMainQueueTasks(), &a);
    EXPECT_TRUE(ClearMainQueueTasks(&a));
    EXPECT_EQ(GetMainQueueTasks(), nullptr);
}

// Posters race queues being installed, uninstalled and destroyed (as a session shuts down): no post
// reaches a destroyed queue, and every task made is freed, run or not.
TEST(DispatchMainQueue, StressPostersRacingTheQueuesDestruction)
{
    // Adds one to freed per object. Copying is deleted, so a task can only copy the shared pointer
    // and the total can be compared exactly with made.
    struct Counted
    {
        std::atomic<int>* freed;
        explicit Counted(std::atomic<int>* f) : freed(f) {}
        Counted(const Counted&) = delete;
        Counted& operator=(const Counted&) = delete;
        ~Counted() { freed->fetch_add(1); }
    };
    std::atomic<int> made{0}, accepted{0}, ran{0}, freed{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> posters;
    for (int t = 0; t < 3; ++t)
        posters.emplace_back(
            [&]
            {
                while (!stop.load())
                {
                    // When Async refuses the task, this local reference is the last one left and
                    // frees the object at the end of the iteration.
                    auto counted = std::make_shared<Counted>(&freed);
                    made.fetch_add(1);
                    if (DispatchMainQueue().Async([counted, &ran] { ran.fetch_add(1); }))
                        accepted.fetch_add(1);
                }
            });
    for (int round = 0; round < 150; ++round)
    {
        auto queue = std::make_unique<MainThreadTaskQueue>();
        SetMainQueueTasks(queue.get());
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        // Even rounds drain once and odd rounds never do, so 75 of the 150 queues leave everything
        // they accepted to the destructor. Posts that arrive after a drain end there too.
        if (round % 2 == 0)
            queue->RunPending();
        // The queue is destroyed on the next line, so the test relies on no poster still being
        // inside it once this call has returned.
        EXPECT_TRUE(ClearMainQueueTasks(queue.get()));
        queue.reset();
    }
    stop.store(true);
    for (std::thread& t : posters)
        t.join();
    EXPECT_GT(accepted.load(), 0);
    // Holds only after the join: a task can run before its poster has got round to adding to
    // accepted.
    EXPECT_LE(ran.load(), accepted.load());
    EXPECT_EQ(freed.load(), made.load()) << "a task left in a destroyed queue was never freed";
}

TEST(DispatchWorkerPool, RunsEveryTaskOffTheCallerAndFinishesTheQueueOnDestruction)
{
    std::atomic<int> ran{0};
    std::mutex mutex;
    std::vector<std::thread::id> threads;
    {
        // The inner block destroys the pool before the checks. The counter, mutex and vector are
        // declared outside it because tasks still use them while the destructor finishes the
        // queue.
        DispatchWorkerPool pool(3);
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(pool.Async(
                [&]
                {
                    // 200 tasks of at least 50 microseconds are 10 ms of work, over 3 ms even on
                    // three workers, so many are likely still queued when the destructor starts.
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                    std::lock_guard<std::mutex> lock(mutex);
                    threads.push_back(std::this_thread::get_id());
                    ran.fetch_add(1);
                }));
    }
    EXPECT_EQ(ran.load(), 200);
    // std::unique removes only adjacent duplicates, so the ids are sorted first. The count may be
    // below 3, since a worker can end up without a task.
    std::sort(threads.begin(), threads.end());
    threads.erase(std::unique(threads.begin(), threads.end()), threads.end());
    EXPECT_LE(threads.size(), 3u);
    EXPECT_EQ(std::count(threads.begin(), threads.end(), std::this_thread::get_id()), 0);
    EXPECT_FALSE(DispatchWorkerPool(1).Async(std::function<void()>())) << "an empty task is refused";
}

// The last owner's release from inside one of the pool's tasks: the destructor cannot join the
// thread it runs on (that ended the process); it returns, and the queued tasks still all run.
TEST(DispatchWorkerPool, DestroyedFromItsOwnTaskFinishesTheQueueWithoutJoiningItself)
{
    // With one thread the destroying task occupies the only worker, so the 20 tasks behind it
    // cannot start until it lets go. With three, the other workers can run them meanwhile.
    for (const int threads : {1, 3})
    {
        // The outer shared pointer keeps the holder alive for both the test and the task, so the
        // task can empty it and destroy the pool it runs on.
        auto pool =
            std::make_shared<std::unique_ptr<DispatchWorkerPool>>(std::make_unique<DispatchWorkerPool>(threads));
        std::atomic<int> ran{0};
        std::atomic<bool> destroyed{false};
        std::atomic<bool> go{false};
        ASSERT_TRUE((*pool)->Async(
            [pool, &destroyed, &go]
            {
                // Holds the reset back until all 20 tasks are queued; the loop below posts through
                // the same pointer, which is null afterwards.
                while (!go.load())
                    std::this_thread::yield();
                pool->reset();
                destroyed.store(true);
            }));
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE((*pool)->Async([&ran] { ran.fetch_add(1); }));
        go.store(true);
        // Nothing can be joined here, so the test polls, for 5000 x 1 ms or about five seconds at
        // least, and then fails instead of hanging.
        for (int spins = 0; (!destroyed.load() || ran.load() < 20) && spins < 5000; ++spins)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(destroyed.load()) << threads;
        EXPECT_EQ(ran.load(), 20) << threads;
    }
}

TEST(DispatchGlobalQueue, TasksPostedFromManyThreadsAllRun)
{
    std::atomic<int> ran{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back(
            [&]
            {
                for (int i = 0; i < 500; ++i)
                    DispatchGlobalQueue().Async([&] { ran.fetch_add(1); });
            });
    for (std::thread& t : posters)
        t.join();
    // Joining the posters proves only that 4 x 500 tasks were posted. The global queue is not
    // destroyed here, so their completion has to be polled for.
    for (int spins = 0; ran.load() < 2000 && spins < 5000; ++spins)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(ran.load(), 2000);
}

TEST(DispatchTimer, FiresOnTheEngineClockOncePerDueIntervalWithoutPilingUp)
{
    MainQueueScope loop;
    int fires = 0;
    // The clock is static and no test resets it, so the times in this test count from the timer's
    // creation.
    DispatchTimer timer(DispatchMainQueue(), 1.0, [&] { ++fires; });
    struct Step
    {
        double advance;
        size_t posted; // fires the run loop takes after the step
        int total;
    };
    const Step steps[] = {
        {0.5, 0, 0}, // not due yet
        {0.5, 1, 1}, // exactly one interval after creation
        {0.999, 0, 1}, {0.001, 1, 2},
        {3.5, 1, 3},  // three intervals at once: one fire, the next due on the grid (at 6 s)
        {0.49, 0, 3}, // 5.99 s
        {0.01, 1, 4}, // 6 s
        {0.0, 0, 4},  // a zero step moves nothing
        {-2.0, 0, 4}, // the clock never runs backwards
    };
    for (const Step& step : steps)
    {
        DispatchTimer::AdvanceClock(step.advance);
        EXPECT_EQ(loop.tasks.RunPending(), step.posted) << step.advance;
        EXPECT_EQ(fires, step.total) << step.advance;
    }
    // Two intervals pass before the loop drains: one fire waits, and it runs once.
    DispatchTimer::AdvanceClock(1.0);
    // The clock goes from 6 s to 8 s and passes two due times, but the second finds a fire still
    // waiting and adds none. The total rises from 4 to 5.
    DispatchTimer::AdvanceClock(1.0);
    EXPECT_EQ(loop.tasks.RunPending(), 1u);
    EXPECT_EQ(fires, 5);
    // A fire posted before the timer was cancelled does not run.
    DispatchTimer::AdvanceClock(1.0);
    timer.Cancel();
    // The number of tasks taken is not checked; what matters is that the handler stays silent
    // after Cancel.
    loop.tasks.RunPending();
    EXPECT_EQ(fires, 5);
    DispatchTimer::AdvanceClock(10.0);
    EXPECT_EQ(loop.tasks.RunPending(), 0u) << "a cancelled timer posts nothing";
}

TEST(DispatchTimer, AFirstFireAtOnceIsPostedAtCreationAndTheGridStaysOnTheInterval)
{
    MainQueueScope loop;
    int fires = 0;
    DispatchTimer timer(
        DispatchMainQueue(), 1.0, [&] { ++fires; }, true);
    EXPECT_EQ(loop.tasks.RunPending(), 1u);
    EXPECT_EQ(fires, 1);
    // The early fire does not shift the grid: the next one is due 1 s after creation, reached by
    // the two half-second steps.
    DispatchTimer::AdvanceClock(0.5);
    EXPECT_EQ(loop.tasks.RunPending(), 0u);
    DispatchTimer::AdvanceClock(0.5);
    EXPECT_EQ(loop.tasks.RunPending(), 1u);
    EXPECT_EQ(fires, 2);
}

TEST(DispatchTimer, AHandlerMayCancelItsOwnTimerAndTheRunLoopNeedNotBeThere)
{
    int fires = 0;
    {
        DispatchTimer orphan(DispatchMainQueue(), 0.25, [&] { ++fires; });
        DispatchTimer::AdvanceClock(1.0); // no run loop: the fire is dropped, the timer lives on
    }
    MainQueueScope loop;
    // Declared before the timer is made so that the handler can refer to it. It is also destroyed
    // before the loop it posts to.
    std::unique_ptr<DispatchTimer> timer;
    timer = std::make_unique<DispatchTimer>(DispatchMainQueue(), 0.25,
                                            [&]
                                            {
                                                ++fires;
                                                // Runs inside the timer's own handler, so a Cancel
                                                // that waited for the running handler to end would
                                                // never return.
                                                timer->Cancel();
                                            });
    for (int i = 0; i < 4; ++i)
    {
        DispatchTimer::AdvanceClock(0.25);
        loop.tasks.RunPending();
    }
    EXPECT_EQ(fires, 1);
}

TEST(DispatchTimer, AnIntervalTooLongToCountNeverFallsDue)
{
    MainQueueScope loop;
    int fires = 0;
    // 1e300 s is 1e309 ns, more than even a double can hold, while a signed 64-bit nanosecond
    // count ends near 292 years. A due time that wrapped round could lie in the past and fire at
    // once.
    for (const double interval : {1e300, std::numeric_limits<double>::infinity()})
    {
        DispatchTimer timer(DispatchMainQueue(), interval, [&] { ++fires; });
        for (int i = 0; i < 3; ++i)
        {
            const int64_t before = DispatchTimer::ClockNanoseconds();
            DispatchTimer::AdvanceClock(1.0);
            EXPECT_EQ(DispatchTimer::ClockNanoseconds() - before, 1'000'000'000);
            EXPECT_EQ(loop.tasks.RunPending(), 0u) << interval;
        }
    }
    EXPECT_EQ(fires, 0);
}

// Timers on the global queue made, fired and destroyed from several threads: a destroyed timer's
// handler never runs once its destructor has returned.
TEST(DispatchTimer, StressCancellingWhileFiresRunOnTheGlobalQueue)
{
    std::atomic<bool> stop{false};
    std::thread clock(
        [&]
        {
            while (!stop.load())
            {
                DispatchTimer::AdvanceClock(0.001);
                std::this_thread::yield();
            }
        });
    std::vector<std::thread> owners;
    std::atomic<int> late{0};
    for (int t = 0; t < 3; ++t)
        owners.emplace_back(
            [&]
            {
                for (int i = 0; i < 200; ++i)
                {
                    // Shared because a handler may still hold its copy after this iteration has
                    // ended.
                    auto alive = std::make_shared<std::atomic<bool>>(true);
                    {
                        DispatchTimer timer(DispatchGlobalQueue(), 0.001,
                                            [alive, &late]
                                            {
                                                if (!alive->load())
                                                    late.fetch_add(1);
                                            });
                        std::this_thread::sleep_for(std::chrono::microseconds(100));
                    }
                    // Set only after the timer's destructor has returned, so a handler that reads
                    // false ran too late. The destructor therefore has to wait for a handler
                    // already running on another thread.
                    alive->store(false);
                }
            });
    for (std::thread& t : owners)
        t.join();
    stop.store(true);
    clock.join();
    // Gives a stray fire still on the global queue time to run and be counted before late is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(late.load(), 0);
}
} // namespace
