/*
 * Runs queued operations in two halves: a worker thread calls Perform, and the main thread
 * integrates the results. AddToQueue puts an operation on m_Pending and posts the work semaphore;
 * ThreadMain moves it to m_Integrating, performs it and marks it kPerformed;
 * UpdatePreloadingSingleStep then completes the front of that list and drops the queue's
 * reference. m_QueueMutex guards both lists, while semaphores carry the hand-offs between the two
 * threads. UpdatePreloading chooses each frame between a time budget and finishing everything, and
 * Stop ends the thread and cancels what it never took.
 */
#include "Runtime/Assets/PreloadManager.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/FrameLockedWork.h"
#include "Runtime/Persistence/PersistentManager.h"

#include <ctime>
#include <exception>

namespace
{
PreloadManagerHooks g_PreloadManagerHooks = {};
UnusedAssetCollector g_UnusedAssetCollector = nullptr;
PreloadManager* g_PreloadManager = nullptr;

float PreloadNanosecondsToMs(uint64_t ns)
{
    // Divides in double so large counts keep their precision until the final narrowing; 1,500,000
    // ns gives 1.5 ms.
    return static_cast<float>(static_cast<double>(ns) / 1000000.0);
}
} // namespace

uint64_t GetPreloadClockNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The seconds are widened before the multiplication, so the product is computed in 64 bits; 2
    // s and 5 ns give 2000000005.
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

void PreloadManagerOperation::SetPriority(int priority)
{
    if (priority < 0)
    {
        ErrorString("Priority can't be set to negative value");
        priority = 0;
    }
    m_Priority.store(priority, std::memory_order_relaxed);
}

void SetPreloadManagerHooks(const PreloadManagerHooks& hooks)
{
    NoteSeamInstalled("SetPreloadManagerHooks", hooks.attachThread != nullptr);
    g_PreloadManagerHooks = hooks;
}

const PreloadManagerHooks& GetPreloadManagerHooks()
{
    return g_PreloadManagerHooks;
}

PreloadManager::PreloadManager() : m_Pending(kMemDynamicArray), m_Integrating(kMemDynamicArray)
{
    CreateDispatchSemaphore(&m_WorkSemaphore);
    CreateDispatchSemaphore(&m_IntegratedSemaphore);
    CreateDispatchSemaphore(&m_PerformedSemaphore);
    m_Thread.SetName(kThreadName);
    m_Thread.SetTempAllocatorSize(kThreadTempAllocatorSize);
    m_Thread.SetPriority(kBelowNormalPriority);
}

PreloadManager::~PreloadManager()
{
    Stop();
    DestroyDispatchSemaphore(&m_WorkSemaphore);
    DestroyDispatchSemaphore(&m_IntegratedSemaphore);
    DestroyDispatchSemaphore(&m_PerformedSemaphore);
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    {
        Mutex::AutoLock lock(m_QueueMutex);
        // The queue's own reference, taken before the thread can see the operation;
        // UpdatePreloadingSingleStep or Stop releases it.
        operation->Retain();
        m_Pending.push_back(operation);
    }
    // Posted after the push, so the woken thread finds the entry, and outside the lock, so it need
    // not wait for the mutex.
    SignalDispatchSemaphore(&m_WorkSemaphore);
}

bool PreloadManager::IsLoadingOrQueued()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return !m_Pending.empty() || !m_Integrating.empty();
}

int PreloadManager::GetFrameBudgetMs() const
{
    // Indexed by the thread's priority value: 2 gives 10 ms and 4 gives 50 ms, while a value
    // outside 0 to 4 falls back to 4 ms.
    static const int kBudgetByPriority[] = {2, 4, 10, 4, 50};
    const int priority = m_Thread.GetPriority();
    return priority >= 0 && priority < 5 ? kBudgetByPriority[priority] : 4;
}

bool PreloadManager::StartThread()
{
    return m_Thread.Run(&PreloadManager::ThreadEntry, this, kThreadStackSize);
}

void* PreloadManager::ThreadEntry(void* self)
{
    static_cast<PreloadManager*>(self)->ThreadMain();
    return nullptr;
}

PreloadManagerOperation* PreloadManager::TakeNextOperation()
{
    Mutex::AutoLock lock(m_QueueMutex);
    if (m_Pending.empty())
        return nullptr;
    // Highest priority first; among equals the one queued first.
    size_t best = 0;
    int bestPriority = m_Pending[0]->GetPriority();
    for (size_t i = 1; i < m_Pending.size(); ++i)
    {
        const int priority = m_Pending[i]->GetPriority();
        // Strictly greater keeps the earlier entry on a tie: priorities 0, 5, 5 pick index 1.
        if (priority > bestPriority)
        {
            best = i;
            bestPriority = priority;
        }
    }
    PreloadManagerOperation* operation = m_Pending[best];
    m_Pending.erase(m_Pending.begin() + best);
    // Moved under the same lock, so IsLoadingOrQueued cannot see the operation missing from both
    // lists in between.
    m_Integrating.push_back(operation);
    return operation;
}

void PreloadManager::ThreadMain()
{
    if (g_PreloadManagerHooks.attachThread != nullptr)
        g_PreloadManagerHooks.attachThread();
    for (;;)
    {
        WaitDispatchSemaphore(&m_WorkSemaphore);
        // Checked before taking anything, so operations still pending when Stop signals stay in
        // m_Pending for it to cancel.
        if (m_Thread.IsQuitSignaled())
            break;
        PreloadManagerOperation* operation = TakeNextOperation();
        if (operation == nullptr)
            continue;

        operation->m_PerformStart = GetPreloadClockNanoseconds();
        // An exception must not end the process from this thread; the operation still completes.
        try
        {
            operation->Perform();
        }
        catch (const std::exception& e)
        {
            ErrorFormat("An exception escaped the background part of '%s': %s", operation->GetDebugName(), e.what());
        }
        catch (...)
        {
            ErrorFormat("An exception escaped the background part of '%s'.", operation->GetDebugName());
        }
        operation->m_PerformTime = GetPreloadClockNanoseconds() - operation->m_PerformStart;

        // Asked before the state changes: from then on the main thread may complete and free it.
        const bool parallel = operation->AllowsParallelLoading();
        operation->m_State.store(PreloadManagerOperation::kPerformed, std::memory_order_seq_cst);
        // Posted after the state is stored, so a main thread woken by it already reads kPerformed.
        SignalDispatchSemaphore(&m_PerformedSemaphore);
        // Uses the saved answer because the operation may be freed by now.
        // UpdatePreloadingSingleStep posts this semaphore after IntegrateMainThread.
        if (!parallel)
            WaitDispatchSemaphore(&m_IntegratedSemaphore);
        GetMemoryManager().EndFrameForThread();
    }
    if (g_PreloadManagerHooks.detachThread != nullptr)
        g_PreloadManagerHooks.detachThread();
}

bool PreloadManager::UpdatePreloadingSingleStep(uint32_t flags, int budgetMs)
{
    // The thread is started lazily, once something is queued. A stopping step must not do this, or
    // it would restart the thread that Stop is ending.
    if ((flags & kStepStopping) == 0 && !m_Thread.IsRunning())
    {
        bool queued;
        {
            Mutex::AutoLock lock(m_QueueMutex);
            queued = !m_Pending.empty();
        }
        if (queued)
            StartThread();
    }
    // Runs before the queue is looked at, so the hook gets its turn even when nothing is loading.
    if (g_PreloadManagerHooks.mainThreadWork != nullptr)
        g_PreloadManagerHooks.mainThreadWork();

    PreloadManagerOperation* operation;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        if (m_Integrating.empty())
            return false;
        // Stays valid after the unlock: the preload thread only appends to this list, and the
        // queue's reference is held until the end of this step.
        operation = m_Integrating[0];
    }
    // Read before the time slice on purpose. If Perform ended during the slice, it could have left
    // work the slice did not see, so the operation completes only in a later step that starts with
    // kPerformed.
    const int32_t stateBefore = operation->m_State.load(std::memory_order_seq_cst);

    const uint64_t sliceStart = GetPreloadClockNanoseconds();
    const bool integrated = operation->IntegrateTimeSliced(budgetMs);
    operation->m_IntegrationTime += GetPreloadClockNanoseconds() - sliceStart;
    if (!integrated)
        return false;
    // An operation whose activation is not allowed holds back every operation behind it.
    const bool forced = (flags & (kStepStopping | kStepWaitingForAll)) != 0;
    // With flags 0, a performed operation that disallows activation stays at the front;
    // kStepWaitingForAll or kStepStopping completes it all the same.
    if (stateBefore != PreloadManagerOperation::kPerformed || !(forced || operation->GetAllowSceneActivation()))
        return false;

    {
        Mutex::AutoLock lock(m_QueueMutex);
        // Removed before IntegrateMainThread, so a step nested inside that call cannot pick the
        // same operation again.
        m_Integrating.erase(m_Integrating.begin());
    }
    const uint64_t mainStart = GetPreloadClockNanoseconds();
    operation->IntegrateMainThread();
    const uint64_t mainEnd = GetPreloadClockNanoseconds();
    // Must give the same answer as it gave in ThreadMain, since each wait there is paired with one
    // post here.
    if (!operation->AllowsParallelLoading())
        SignalDispatchSemaphore(&m_IntegratedSemaphore);
    // The total runs from the start of Perform, so it includes any wait for activation but not the
    // time spent in m_Pending.
    operation->ReportLoadingTimes(PreloadNanosecondsToMs(operation->m_PerformTime),
                                  PreloadNanosecondsToMs(mainEnd - mainStart),
                                  PreloadNanosecondsToMs(operation->m_IntegrationTime),
                                  PreloadNanosecondsToMs(mainEnd - operation->m_PerformStart));
    // Set before InvokeCoroutine, so code that runs from there finds IsDone true.
    operation->m_State.store(PreloadManagerOperation::kDone, std::memory_order_seq_cst);
    operation->InvokeCoroutine();
    // May destroy the operation if the caller has dropped its reference; nothing may touch it
    // after this.
    operation->Release();
    return true;
}

void PreloadManager::UpdatePreloading()
{
    bool mustComplete = false;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        for (PreloadManagerOperation* operation : m_Pending)
            mustComplete = operation->MustCompleteNextFrame() || mustComplete;
        for (PreloadManagerOperation* operation : m_Integrating)
            mustComplete = operation->MustCompleteNextFrame() || mustComplete;
    }
    if (mustComplete)
    {
        WaitForAllAsyncOperationsToComplete();
        return;
    }
    // Flags 0 still respect activation, unlike the forced wait above.
    if (IsFrameLockedWork())
    {
        CompleteQueuedOperations(0);
        return;
    }
    const int budget = GetFrameBudgetMs();
    const uint64_t start = GetPreloadClockNanoseconds();
    for (;;)
    {
        // The budget is checked between steps only, so one long integration can overrun it. With a
        // budget of 10 ms and 7 spent, the next step is told 3; part milliseconds are dropped.
        const int spent = static_cast<int>((GetPreloadClockNanoseconds() - start) / 1000000ull);
        const int left = budget - spent;
        if (left <= 0 || !UpdatePreloadingSingleStep(0, left))
            break;
    }
}

void PreloadManager::WaitForAllAsyncOperationsToComplete()
{
    CompleteQueuedOperations(kStepWaitingForAll);
}

bool PreloadManager::FrontOperationHeld()
{
    Mutex::AutoLock lock(m_QueueMutex);
    if (m_Integrating.empty())
        return false;
    PreloadManagerOperation* front = m_Integrating[0];
    // An operation still in Perform does not count as held, so CompleteQueuedOperations keeps
    // waiting for it.
    return front->m_State.load(std::memory_order_seq_cst) == PreloadManagerOperation::kPerformed &&
           !front->GetAllowSceneActivation();
}

void PreloadManager::CompleteQueuedOperations(uint32_t stepFlags)
{
    const bool forced = (stepFlags & kStepWaitingForAll) != 0;
    const int previousPriority = m_Thread.GetPriority();
    // Raised only for the wait. GetFrameBudgetMs derives the budget from this priority, so leaving
    // it raised would also change later frames' budgets.
    m_Thread.SetPriority(kHighPriority);
    // Signals of operations performed before now stand for states the next step sees anyway.
    while (TryWaitDispatchSemaphore(&m_PerformedSemaphore))
    {
    }
    while (IsLoadingOrQueued())
    {
        if (UpdatePreloadingSingleStep(stepFlags, kUnlimitedBudget))
            continue;
        // Without this exit, an unforced wait would keep the main thread here until something
        // allowed the activation.
        if (!forced && FrontOperationHeld())
            break;
        // A thread that could not be started would leave queued operations waiting forever.
        if (!m_Thread.IsRunning() && IsLoadingOrQueued())
        {
            bool taken;
            {
                Mutex::AutoLock lock(m_QueueMutex);
                taken = !m_Integrating.empty();
            }
            // Operations the thread already took can still be completed here without it, so the
            // wait is given up only when none are left.
            if (!taken)
            {
                ErrorString("The preload thread is not running: queued operations cannot complete.");
                break;
            }
        }
        // Woken as soon as the thread ends an operation's background part. The bounds keep the
        // main-thread work hook and a thread that waits on it turning, as the fixed sleeps did.
        if (!TimedWaitDispatchSemaphore(&m_PerformedSemaphore, 0.010))
            TimedWaitDispatchSemaphore(&m_PerformedSemaphore, 0.001);
    }
    m_Thread.SetPriority(previousPriority);
}

void PreloadManager::Stop()
{
    m_Thread.SignalQuit(); // a sequentially consistent store
    // Wakes a thread that sleeps for work, so that it notices the quit signal.
    SignalDispatchSemaphore(&m_WorkSemaphore);
    for (;;)
    {
        bool integrating;
        {
            Mutex::AutoLock lock(m_QueueMutex);
            integrating = !m_Integrating.empty();
        }
        if (!m_Thread.IsRunning() && !integrating)
            break;
        // Stepping goes on while the thread ends, because it may be blocked on
        // m_IntegratedSemaphore, which only a completing step posts. The stopping flag also
        // overrides a disallowed activation.
        UpdatePreloadingSingleStep(kStepStopping, kUnlimitedBudget);
        SleepSeconds(0.010);
    }
    m_Thread.WaitForExit(false);
    // Signals meant for operations that never ran must not wake the next thread.
    DestroyDispatchSemaphore(&m_WorkSemaphore);
    CreateDispatchSemaphore(&m_WorkSemaphore);

    dynamic_array<PreloadManagerOperation*> cancelled(kMemTempAlloc);
    {
        Mutex::AutoLock lock(m_QueueMutex);
        // Swapped out so that the cleanup and the releases below run without the queue mutex.
        cancelled.swap(m_Pending);
    }
    for (PreloadManagerOperation* operation : cancelled)
    {
        // The state is left as it was, so IsDone stays false for anyone still holding a cancelled
        // operation.
        operation->CleanupCoroutine();
        operation->Release();
    }
}

PreloadManager& GetPreloadManager()
{
    if (g_PreloadManager == nullptr)
        g_PreloadManager = TARVO_NEW(PreloadManager, kMemManager)();
    return *g_PreloadManager;
}

void ReleasePreloadManager()
{
    if (g_PreloadManager == nullptr)
        return;
    PreloadManager* manager = g_PreloadManager;
    // Stopped while the global still points to it, so operations completing now that call
    // GetPreloadManager reach this manager instead of creating another.
    manager->Stop();
    g_PreloadManager = nullptr;
    TARVO_DELETE(manager, kMemManager);
}

void SetUnusedAssetCollector(UnusedAssetCollector collector)
{
    NoteSeamInstalled("SetUnusedAssetCollector", collector != nullptr);
    g_UnusedAssetCollector = collector;
}

UnusedAssetCollector GetUnusedAssetCollector()
{
    return g_UnusedAssetCollector;
}

void UnloadUnusedAssetsOperation::Perform()
{
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->UnloadUnusedStreams();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    // Because the operation refuses parallel loading, no other Perform runs between the stream
    // unload and this call. Without a collector the operation still completes.
    if (g_UnusedAssetCollector != nullptr)
        g_UnusedAssetCollector(m_IncludeScripts);
    SetProgress(1.0f);
}

UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool includeScripts)
{
    UnloadUnusedAssetsOperation* operation = new UnloadUnusedAssetsOperation(includeScripts);
    GetPreloadManager().AddToQueue(operation);
    // The queue releases only its own reference, so the pointer stays valid for the caller even
    // after completion.
    return operation;
}

void PreloadUpdateStep()
{
    GetPreloadManager().UpdatePreloading();
}
