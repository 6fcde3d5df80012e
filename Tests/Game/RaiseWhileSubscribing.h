#pragma once
// Subscription stress: attached worker threads subscribe together while this thread raises a fixed
// number of times. Fixed work on both sides, so a collection before every allocation (or a loaded
// machine) makes the test slower, never longer in raises; the workers start only when all are
// attached and this thread starts raising with them.
#include "Platform/Qorvex/Heap.h"

#include <atomic>
#include <thread>
#include <vector>

namespace GameTest
{
template <class Subscribe, class Raise>
void RaiseWhileSubscribing(int threads, int raises, Subscribe subscribe, Raise raise)
{
    std::atomic<int> attached{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(
            [&]
            {
                qv::AttachCurrentThread();
                attached.fetch_add(1);
                while (!go.load())
                    std::this_thread::yield();
                subscribe(); // its references end with it, before the thread detaches
                qv::DetachCurrentThread();
            });
    while (attached.load() != threads)
        std::this_thread::yield();
    go.store(true);
    for (int r = 0; r < raises; ++r)
        raise();
    for (std::thread& w : workers)
        w.join();
}
} // namespace GameTest
