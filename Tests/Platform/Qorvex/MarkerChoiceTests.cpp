// The collector's marker count follows the heap the last collection left in use: one marker below
// the threshold, all of them above it, whatever thread allocates or collects.
#include "Platform/Qorvex/Heap.h"
#include "Platform/Qorvex/Runtime.h"
#include "Tests/Common/DeadStack.h"
#include "Tests/Platform/Qorvex/HeapChainSupport.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace QvMarkerTests
{
// A scanned array of about `bytes`, held by a strong handle alone.
__attribute__((noinline)) int64_t HoldScannedBytes(size_t bytes)
{
    qv::Ref<qv::Array<qv::Ref<System::Object>>> array =
        qv::Array<qv::Ref<System::Object>>::New(int32_t(bytes / sizeof(void*)));
    return qv::NewHandle(array, qv::HandleKind::Strong);
}

TEST(QorvexMarkers, TheMarkerCountFollowsTheHeapTheLastCollectionLeftInUse)
{
    const int all = qv::Heap::MarkerThreads();
    ASSERT_GE(all, 1);
    struct Case
    {
        size_t liveBytes;
        bool everyMarker;
    };
    constexpr size_t kMiB = size_t(1) << 20;
    const Case cases[] = {{0, false},        {2 * kMiB, false}, {5 * kMiB, false}, {12 * kMiB, true},
                          {24 * kMiB, true}, {3 * kMiB, false}, {0, false}};
    for (const Case& c : cases)
    {
        const int64_t handle = c.liveBytes > 0 ? HoldScannedBytes(c.liveBytes) : qv::kInvalidHandle;
        ClearDeadStack();
        qv::Heap::Collect();
        EXPECT_EQ(qv::Heap::NextCollectionMarkers(), c.everyMarker ? all : 1) << c.liveBytes << " bytes live";
        if (handle != qv::kInvalidHandle)
            qv::FreeHandle(handle);
    }
}

// Threads allocate linked chains of small objects in rounds; between the rounds this thread
// collects with a large array live on odd rounds only, so the marker choice turns over while the
// threads' allocations put each choice into effect. Every object carries its owner and index: an
// object reclaimed while its chain still reaches it breaks the chain. The threads wait for the
// collections blocked (ThreadSanitizer defers the collector's stop signal in instrumented code).
TEST(QorvexMarkers, ChainsSurviveWhileTheMarkerChoiceTurnsOverUnderManyThreads)
{
    constexpr int kThreads = 8;
    const bool torture = qv::Heap::TortureInterval() > 0;
    const int kRounds = torture ? 4 : 8;
    const uint64_t kPerRound = torture ? 20 : 2000;
    std::mutex lock;
    std::condition_variable changed;
    int waiting = 0;
    int round = 0;
    std::atomic<int> broken{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                qv::AttachCurrentThread();
                QorvexTest::HeapBlockChain chain{uint64_t(t)};
                for (int r = 0; r < kRounds; ++r)
                {
                    // Sizes past the thread lists' too.
                    chain.Grow(kPerRound, [](uint64_t n) { return size_t(16 + (n * 24) % 480); });
                    std::unique_lock<std::mutex> held(lock);
                    ++waiting;
                    changed.notify_all();
                    changed.wait(held, [&] { return round > r; });
                }
                if (!chain.Intact())
                    broken.fetch_add(1);
                qv::DetachCurrentThread();
            });
    std::vector<int> chosen;
    for (int r = 0; r < kRounds; ++r)
    {
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [&] { return waiting == kThreads; });
        const int64_t large =
            r % 2 == 1 ? HoldScannedBytes(qv::Heap::kParallelMarkingFrom + (size_t(4) << 20)) : qv::kInvalidHandle;
        ClearDeadStack();
        qv::Heap::Collect();
        chosen.push_back(qv::Heap::NextCollectionMarkers());
        if (large != qv::kInvalidHandle)
            qv::FreeHandle(large);
        waiting = 0;
        ++round;
        changed.notify_all();
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(broken.load(), 0);
    // The first round had no large array yet; every odd one had it live.
    EXPECT_EQ(chosen[0], 1);
    for (int r = 1; r < kRounds; r += 2)
        EXPECT_EQ(chosen[size_t(r)], qv::Heap::MarkerThreads()) << "round " << r;
}
} // namespace QvMarkerTests
