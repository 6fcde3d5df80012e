// The poll-before-sleep waits: a waiter whose check takes something (a semaphore's try-wait) relies
// on it being made until its first success and never again.
#include "Runtime/Core/Threads/SpinWait.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace
{
using Wait = std::function<bool(std::chrono::nanoseconds, std::function<bool()>)>;

// Puts both waits behind one signature, so that each test runs on both and the name in the trace
// tells which one failed.
struct Waiter
{
    const char* name;
    Wait wait;
};

const Waiter kWaiters[] = {
    {"SpinUntil",
     [](std::chrono::nanoseconds budget, std::function<bool()> ready) { return ::SpinUntil(budget, ready); }},
    {"YieldUntil",
     [](std::chrono::nanoseconds budget, std::function<bool()> ready) { return ::YieldUntil(budget, ready); }},
};
} // namespace

TEST(SpinWait, ACheckIsMadeUntilItsFirstSuccessAndNeverAfter)
{
    for (const Waiter& waiter : kWaiters)
        for (int successAt : {1, 5, 64, 65, 200})
        {
            SCOPED_TRACE(testing::Message() << waiter.name << ", success at check " << successAt);
            int checks = 0;
            // The check stays true after its first success, so one call too many shows in the
            // count: 6 instead of 5. The budget of ten seconds is there so that time does not end
            // the wait first.
            EXPECT_TRUE(waiter.wait(std::chrono::seconds(10), [&] { return ++checks >= successAt; }));
            EXPECT_EQ(successAt, checks);
        }
}

TEST(SpinWait, TheBudgetEndsAWaitThatNeverSucceeds)
{
    for (const Waiter& waiter : kWaiters)
    {
        SCOPED_TRACE(waiter.name);
        const auto budget = std::chrono::microseconds(200);
        int checks = 0;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(waiter.wait(budget,
                                 [&]
                                 {
                                     ++checks;
                                     return false;
                                 }));
        // Giving up early is the error looked for; no upper bound is set, since the scheduler may
        // delay the thread by any amount.
        EXPECT_GE(std::chrono::steady_clock::now() - start, budget);
        EXPECT_GE(checks, 1);
    }
}

TEST(SpinWait, WorkHandedOverByAnotherThreadEndsTheWait)
{
    for (const Waiter& waiter : kWaiters)
    {
        SCOPED_TRACE(waiter.name);
        std::atomic<bool> handed{false};
        std::thread other(
            [&]
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                handed.store(true, std::memory_order_release);
            });
        // The acquire load pairs with the release store of the other thread. Thirty seconds
        // against a delay of one millisecond leaves ample room on a busy machine.
        EXPECT_TRUE(waiter.wait(std::chrono::seconds(30), [&] { return handed.load(std::memory_order_acquire); }));
        other.join();
    }
}
