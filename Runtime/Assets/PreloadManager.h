#pragma once
// Background loading: operations are queued on the one PreloadManager, whose thread "TarvoPreload"
// performs them one at a time, highest priority first. The main thread completes them in the order
// the thread took them, within a per-frame time budget (PreloadUpdateStep).
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/PlatformSemaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"

#include <atomic>
#include <cstdint>

// Monotonic clock in nanoseconds, for the operations' timings.
uint64_t GetPreloadClockNanoseconds();

class PreloadManagerOperation : public AsyncOperation
{
  public:
    enum State : int32_t
    {
        kWaitingOrPerforming = 0,
        kPerformed = 1,
        kDone = 2,
    };

    PreloadManagerOperation() = default;
    ~PreloadManagerOperation() override {}

    bool IsDone() override { return GetState() == kDone; }
    float GetProgress() override { return m_Progress.load(std::memory_order_relaxed); }
    int GetPriority() override { return m_Priority.load(std::memory_order_relaxed); }
    // A negative priority is refused with an error and replaced by 0.
    void SetPriority(int priority) override;

    // Milliseconds: perform time, main-thread integration, time-sliced integration, total.
    virtual void ReportLoadingTimes(float performMs, float integrateMainThreadMs, float timeSlicedMs, float totalMs)
    {
        (void)performMs;
        (void)integrateMainThreadMs;
        (void)timeSlicedMs;
        (void)totalMs;
    }
    // The heavy part, on the preload thread.
    virtual void Perform() = 0;
    // Main thread, once per frame while the operation heads the integration queue (also while
    // Perform still runs); answers true when nothing is left to integrate within the budget.
    virtual bool IntegrateTimeSliced(int budgetMs)
    {
        (void)budgetMs;
        return true;
    }
    // Main thread, once, after Perform: completes the operation.
    virtual void IntegrateMainThread() {}
    // True makes the next frame wait for every queued operation.
    virtual bool MustCompleteNextFrame() { return false; }
    // False keeps the preload thread waiting until the main thread has completed this operation.
    virtual bool AllowsParallelLoading() { return true; }
    virtual const char* GetDebugName() { return ""; }

    State GetState() const { return static_cast<State>(m_State.load(std::memory_order_seq_cst)); }
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_relaxed); }

  private:
    friend class PreloadManager;
    // Sequentially consistent stores and loads: who sees a state also sees the effects before it.
    std::atomic<int32_t> m_State{kWaitingOrPerforming};
    std::atomic<int32_t> m_Priority{0};
    std::atomic<float> m_Progress{0.0f};
    uint64_t m_PerformStart = 0;    // preload thread, before state 1
    uint64_t m_PerformTime = 0;     // preload thread, before state 1
    uint64_t m_IntegrationTime = 0; // main thread
};

// Functions the layers above install; each may stay null.
struct PreloadManagerHooks
{
    // On the preload thread when it starts and when it ends (scripting domain attach and detach).
    void (*attachThread)();
    void (*detachThread)();
    // Main thread, at every completion step: finished asynchronous texture uploads, queued
    // procedural-material work.
    void (*mainThreadWork)();
};
void SetPreloadManagerHooks(const PreloadManagerHooks& hooks);
const PreloadManagerHooks& GetPreloadManagerHooks();

class PreloadManager
{
  public:
    enum StepFlags : uint32_t
    {
        kStepStopping = 1,
        kStepWaitingForAll = 2,
    };
    static constexpr const char* kThreadName = "TarvoPreload";
    static constexpr uint32_t kThreadStackSize = 128 * 1024;
    static constexpr size_t kThreadTempAllocatorSize = 256 * 1024;
    static constexpr int kUnlimitedBudget = 0x7FFFFFFF;

    PreloadManager();
    ~PreloadManager(); // stops first

    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Any thread. Takes a reference of its own; the caller keeps its reference.
    void AddToQueue(PreloadManagerOperation* operation);
    // Main thread, once per frame.
    void UpdatePreloading();
    // Main thread: completes at most one operation; true when it did.
    bool UpdatePreloadingSingleStep(uint32_t flags, int budgetMs);
    // Main thread: returns once both queues are empty (activation is not waited for).
    void WaitForAllAsyncOperationsToComplete();
    bool IsLoadingOrQueued();
    // Main thread: completes what the thread took, cancels what it did not (their coroutines are
    // cleaned up without resuming) and ends the thread. The manager may be used again afterwards.
    void Stop();

    bool IsThreadRunning() const { return m_Thread.IsRunning(); }
    int GetThreadPriority() const { return m_Thread.GetPriority(); }
    // The per-frame budget for the thread's current priority.
    int GetFrameBudgetMs() const;

  private:
    static void* ThreadEntry(void* self);
    void ThreadMain();
    bool StartThread();
    PreloadManagerOperation* TakeNextOperation();
    // Integrates queued operations with no budget, waiting for the thread's background parts,
    // until the queues are empty or (unless forced) the front one is held by its activation flag.
    void CompleteQueuedOperations(uint32_t stepFlags);
    bool FrontOperationHeld();

    Thread m_Thread;
    PlatformSemaphore m_WorkSemaphore;
    PlatformSemaphore m_IntegratedSemaphore;
    // Posted by the thread each time an operation's background part ends; the synchronous wait
    // sleeps on it instead of a fixed time.
    PlatformSemaphore m_PerformedSemaphore;
    Mutex m_QueueMutex;
    dynamic_array<PreloadManagerOperation*> m_Pending;
    dynamic_array<PreloadManagerOperation*> m_Integrating;
};

// Created on first call (main thread).
PreloadManager& GetPreloadManager();
// Frame-locked (`IsFrameLockedWork`, a fixed frame clock), each frame's update finishes every queued
// operation, waiting for the loading thread, so the frame an operation completes in never depends on
// how fast the thread ran. An operation held by its activation flag still holds those behind it.
// Stops and deletes the manager (player shut-down); a later GetPreloadManager makes a new one.
void ReleasePreloadManager();

// Unloads the files nothing uses any more on the preload thread, then runs the collector of unused
// assets on the main thread; the preload thread waits meanwhile.
class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
  public:
    explicit UnloadUnusedAssetsOperation(bool includeScripts) : m_IncludeScripts(includeScripts) {}
    void Perform() override;
    void IntegrateMainThread() override;
    bool AllowsParallelLoading() override { return false; }
    const char* GetDebugName() override { return "UnloadUnusedAssets"; }
    bool GetIncludeScripts() const { return m_IncludeScripts; }

  private:
    bool m_IncludeScripts;
};

// The collector of unused assets (installed by its owner; null: nothing is collected).
using UnusedAssetCollector = void (*)(bool includeScripts);
void SetUnusedAssetCollector(UnusedAssetCollector collector);
UnusedAssetCollector GetUnusedAssetCollector();

// Creates the operation (one reference, the caller's), queues it and returns it.
UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool includeScripts);

// The player-loop step of the preload queue (position kStepPreloadUpdate).
void PreloadUpdateStep();
