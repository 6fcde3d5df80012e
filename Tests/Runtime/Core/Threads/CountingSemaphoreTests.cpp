/*
 * Checks a semaphore whose count is capped above and goes below zero while threads wait. The tests
 * use that negative count to learn that a waiter has arrived, then check that a signal releases
 * it. The last test runs equal numbers of waits and signals on eight threads and expects the count
 * to return to zero.
 */
#include "Runtime/Core/Threads/CountingSemaphore.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

TEST(CountingSemaphore, SignalsAboveTheMaximumAreDropped)
{
    CountingSemaphore semaphore(0, 4);
    semaphore.Signal(6);
    EXPECT_EQ(4, semaphore.GetCount());
    for (int i = 0; i < 4; ++i)
        semaphore.WaitForSignal();
    EXPECT_EQ(0, semaphore.GetCount());
}

TEST(CountingSemaphore, AWaitAtZeroBlocksUntilASignal)
{
    CountingSemaphore semaphore(0, 4);
    std::atomic<bool> passed{false};
    std::thread waiter(
        [&]
        {
            semaphore.WaitForSignal();
            passed = true;
        });
    // A count of -1 means the waiter has registered; the short sleep then gives a wrongly released
    // wait time to show itself.
    while (semaphore.GetCount() != -1)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(passed.load());
    semaphore.Signal();
    waiter.join();
    EXPECT_TRUE(passed.load());
    // The signal was used up by the waiter: -1 goes to 0, not 1.
    EXPECT_EQ(0, semaphore.GetCount());
}

// Many producers and consumers: every wait is matched by one signal, none is lost or doubled.
TEST(CountingSemaphore, StressBalancesWaitsAndSignals)
{
    // The maximum of 1048576 is far above the 8000 signals sent, so none is dropped; a dropped one
    // would leave a waiter blocked and the join hanging.
    CountingSemaphore semaphore(0, 1 << 20);
    constexpr int kThreads = 4, kRounds = 2000;
    std::atomic<int> taken{0};
    std::thread threads[kThreads * 2];
    for (int t = 0; t < kThreads; ++t)
    {
        threads[t] = std::thread(
            [&]
            {
                for (int i = 0; i < kRounds; ++i)
                {
                    semaphore.WaitForSignal();
                    taken.fetch_add(1);
                }
            });
        threads[kThreads + t] = std::thread(
            [&]
            {
                for (int i = 0; i < kRounds; ++i)
                    semaphore.Signal();
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(kThreads * kRounds, taken.load());
    EXPECT_EQ(0, semaphore.GetCount());
}
