#pragma once
// The engine's side of the kit's update manager: HLRTManager (its system factory makes
// AtlasedSystem), AtlasedSystem (notes what its output wrote in the atlas record), and
// HLRTThreadGroup, the "EnlightenWorker" threads the kit solves on. The kit calls the thread group
// and the output hook from its update step, which the main thread runs; everything is main-thread
// but the workers' share of a step.
#include "Platform/Enlighten/EnlightenKit.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/PlatformSemaphore.h"

#include <atomic>
#include <chrono>
#include <cstdint>

class Thread;

// One lightmap atlas: its three textures (irradiance, directionality, the system "rgb" images) and
// how many system outputs use it. The dirty and uploaded flags are written by the kit's output hook
// in the update step, then read and cleared in the frame update, all on the main thread.
struct AtlasTextureRecord
{
    int32_t textures[3] = {0, 0, 0};
    bool dirty[3] = {false, false, false};
    bool uploaded[3] = {false, false, false};
    std::atomic<int32_t> useCount{1};
    std::atomic<int32_t> secondUseCount{0};
};

class AtlasedSystem final : public Enlighten::CpuSystem
{
  public:
    using Enlighten::CpuSystem::CpuSystem;
    // Gives back the two output registrations (a null record: none were made).
    ~AtlasedSystem() override;
    void UpdateOutput() override;
    AtlasTextureRecord* atlas = nullptr;
};

// How long an idle worker that just finished a task spins on its start semaphore before it polls
// yielding (see GIUpdateManager.cpp).
constexpr std::chrono::microseconds kGIWorkerSpin{20};

class HLRTThreadGroup final : public Enlighten::IThreadGroup
{
  public:
    explicit HLRTThreadGroup(int32_t threadCount);
    ~HLRTThreadGroup() override;
    void Release() override;
    void StartThreads() override;
    void StopThreads() override;
    int32_t GetNumThreads() const override { return m_ThreadCount; }
    void RunOnAllThreads(Enlighten::ThreadGroupTask* tasks) override;

  private:
    struct WorkerContext
    {
        Thread* thread = nullptr;
        // Set by the caller, taken (exchanged for null) by the thread or taken back by the caller.
        std::atomic<Enlighten::ThreadGroupTask*> work{nullptr};
        PlatformSemaphore start, done;
    };
    static void* WorkerLoop(void* context);
    int32_t m_ThreadCount;
    dynamic_array<Thread*> m_Threads{kMemDynamicArray};
    dynamic_array<WorkerContext*> m_Contexts{kMemDynamicArray};
    // Per context in a run: whether its thread has the task (the caller waits for it).
    dynamic_array<bool> m_Handed{kMemDynamicArray};
};

class HLRTManager final : public Enlighten::MultithreadCpuUpdateManager
{
  public:
    // Through the kit's allocator.
    static HLRTManager* Create(const Enlighten::UpdateManagerProperties& properties);
    using Enlighten::MultithreadCpuUpdateManager::MultithreadCpuUpdateManager;
    void Release() override;
    Enlighten::CpuSystem* CreateCpuSystem(const Enlighten::InputWorkspace* workspace,
                                          const Enlighten::PrecomputedVisibilityData* visibility) override;
};

// The tier's realtime-GI CPU share of `processorCount`, truncated, at least 1 and at most all.
int GetRealtimeGIWorkerCount(int processorCount, int cpuUsagePercent);
