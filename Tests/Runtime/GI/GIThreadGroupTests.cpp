// The "EnlightenWorker" thread group: a run gives every task exactly once to one thread (its own or
// the caller) and returns only once all of them are done, whatever the threads are doing; the kit's
// steps on it end where they do without it. Run under the tsan preset too.
#include "Platform/Enlighten/EnlightenBlockWriter.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GI/GIDataStore.h"
#include "Runtime/GI/GIUpdateManager.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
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

// A system of 1,000 clusters (16 ranges: threads take from each other's runs) solved step after
// step on the group and without one, its emission changed every 7 steps: the radiosity is the same
// bit for bit after every step.
TEST(GIThreadGroup, TheKitsStepsOnTheGroupEqualTheOnesWithoutStress)
{
    using namespace Enlighten;
    InstallGIKitAllocator();
    constexpr uint32_t kClusters = 1000;
    const Geo::GeoGuid id{5, 6};
    std::mt19937 random(3);
    std::vector<Cluster> clusters;
    std::vector<VisibilityEntry> entries;
    for (uint32_t i = 0; i < kClusters; ++i)
    {
        clusters.push_back({{float(i), 0, 0}, {0, 0, 1}, 1.0f});
        for (uint32_t k = random() % 24; k > 0; --k)
            entries.push_back({i, uint32_t(random() % kClusters), float(random() % 1000) / 24000.0f});
    }
    const std::vector<uint8_t> iwsBytes = WriteInputWorkspace(id, clusters);
    const std::vector<uint8_t> visBytes = WriteVisibility(id, kClusters, entries);
    MemoryInputStream a(iwsBytes), b(visBytes);
    InputWorkspace* iws = ReadInputWorkspace(a);
    PrecomputedVisibilityData* vis = ReadPrecomputedVisibility(b);
    ASSERT_NE(iws, nullptr);
    ASSERT_NE(vis, nullptr);
    std::vector<float> albedo(kClusters * 3, 0.6f), emission(kClusters * 3, 0.0f);
    AlbedoBuffer albedoBuffer{kClusters, albedo.data()};
    EmissiveBuffer emissiveBuffer{kClusters, emission.data()};
    for (const int threads : {1, 3, 6})
    {
        UpdateManagerProperties plain, grouped;
        grouped.threadGroup = TARVO_NEW(HLRTThreadGroup, kMemGI)(threads);
        MultithreadCpuUpdateManager alone(plain), shared(grouped);
        for (MultithreadCpuUpdateManager* manager : {&alone, &shared})
            ASSERT_TRUE(manager->AddSystem(manager->AllocateSystem(iws, vis, 1)));
        for (int step = 0; step < 150; ++step)
        {
            if (step % 7 == 0)
            {
                for (float& e : emission)
                    e = random() % 5 == 0 ? float(random() % 100) / 25.0f : 0.0f;
                for (MultithreadCpuUpdateManager* manager : {&alone, &shared})
                {
                    manager->EnqueueCommand(new SetParameterCommand<BaseSystem, SystemAlbedoData>(
                        id, &BaseSystem::SetAlbedoData, SystemAlbedoData{&albedoBuffer, &emissiveBuffer}));
                    manager->FlushAndWait();
                }
            }
            alone.UpdateRadiosity();
            shared.UpdateRadiosity();
            const CpuSystem* one = static_cast<const CpuSystem*>(alone.FindSystem(id));
            const CpuSystem* many = static_cast<const CpuSystem*>(shared.FindSystem(id));
            ASSERT_EQ(memcmp(one->GetRadiosity(), many->GetRadiosity(), kClusters * 3 * sizeof(float)), 0)
                << threads << " threads, step " << step;
        }
    }
    ReleaseInputWorkspace(iws);
    ReleasePrecomputedVisibility(vis);
    UninstallGIKitAllocator();
}
} // namespace
