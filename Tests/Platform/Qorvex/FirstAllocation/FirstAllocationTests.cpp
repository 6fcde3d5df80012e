// The collector's settings are made once, before its first allocation, whichever threads make that
// allocation at the same moment: a process whose runtime has not started yet.
#include "Platform/Qorvex/Heap.h"
#include "Platform/Qorvex/Runtime.h"
#include "Runtime/Core/Threads/ProcessorCount.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

TEST(QorvexFirstAllocation, ThreadsMakingTheFirstAllocationAtOnceSetTheCollectorUpOnce)
{
    ASSERT_FALSE(qv::IsStarted());
    constexpr int kThreads = 8;
    constexpr size_t kRootBytes = 256;
    std::latch start(kThreads);
    std::vector<void*> roots(kThreads, nullptr);
    std::vector<int64_t> handles(kThreads, qv::kInvalidHandle);
    std::vector<std::thread> threads;
    // Half of them through the roots' allocation, half through the handle table's.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                start.arrive_and_wait();
                if (t % 2 == 0)
                {
                    roots[size_t(t)] = qv::Heap::AllocRoot(kRootBytes);
                    if (roots[size_t(t)] != nullptr)
                        std::memset(roots[size_t(t)], t, kRootBytes);
                }
                else
                    handles[size_t(t)] = qv::NewHandle(nullptr, qv::HandleKind::Strong);
            });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        if (t % 2 == 0)
        {
            ASSERT_NE(nullptr, roots[size_t(t)]) << "thread " << t;
            EXPECT_EQ(t, static_cast<unsigned char*>(roots[size_t(t)])[kRootBytes - 1]) << "thread " << t;
            qv::Heap::FreeRoot(roots[size_t(t)]);
        }
        else
        {
            EXPECT_NE(qv::kInvalidHandle, handles[size_t(t)]) << "thread " << t;
            qv::FreeHandle(handles[size_t(t)]);
        }
    // The settings of that one set-up hold: as many markers as CPUs this process may use (the
    // collector's own default counts the machine's).
    if (std::getenv("GC_MARKERS") == nullptr)
    {
        EXPECT_EQ(std::min(GetProcessorCount(), 16), qv::Heap::MarkerThreads());
    }
    // And the runtime starts on them.
    ASSERT_TRUE(qv::Start());
    EXPECT_TRUE(qv::IsStarted());
}
