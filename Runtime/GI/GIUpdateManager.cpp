#include "Runtime/GI/GIUpdateManager.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/SpinWait.h"
#include "Runtime/Core/Threads/Thread.h"

#include <algorithm>
#include <new>

namespace
{
// Steps come frame after frame and, in a loop of them, microseconds apart: an idle worker polls its
// start semaphore for about a wake-up's time before it sleeps on it, and so does the caller on a
// done semaphore (it waits only for tasks already running). The caller gives way to other threads
// while it polls: a busy spin would keep a processor from the workers it waits for.
void PollThenWait(PlatformSemaphore* semaphore)
{
    if (!YieldUntil(kSpinWaitBudget, [semaphore] { return TryWaitDispatchSemaphore(semaphore); }))
        WaitDispatchSemaphore(semaphore);
}

// An idle worker first spins briefly without giving way: back-to-back steps come a few
// microseconds apart, and a yield hands the processor to any other runnable thread of the machine
// for its whole time slice, so the worker would join the next step tens of microseconds late.
void SpinPollThenWait(PlatformSemaphore* semaphore)
{
    if (!SpinUntil(kGIWorkerSpin, [semaphore] { return TryWaitDispatchSemaphore(semaphore); }))
        PollThenWait(semaphore);
}
} // namespace

AtlasedSystem::~AtlasedSystem()
{
    if (atlas != nullptr)
    {
        atlas->useCount.fetch_sub(1);
        atlas->useCount.fetch_sub(1);
    }
}

void AtlasedSystem::UpdateOutput()
{
    Enlighten::CpuSolutionSpace* space = GetSolutionSpace();
    if (space == nullptr || !space->HasFreshOutput())
        return;
    space->WriteOutputTextures();
    if (atlas == nullptr)
        return;
    for (int kind = 0; kind < 2; ++kind)
    {
        atlas->dirty[kind] = true;
        atlas->uploaded[kind] = space->IsOutputValid(kind);
    }
}

HLRTThreadGroup::HLRTThreadGroup(int32_t threadCount) : m_ThreadCount(std::max(threadCount, 1)) {}

HLRTThreadGroup::~HLRTThreadGroup()
{
    StopThreads();
}

void HLRTThreadGroup::Release()
{
    TARVO_DELETE(this, kMemGI);
}

void* HLRTThreadGroup::WorkerLoop(void* data)
{
    WorkerContext& context = *static_cast<WorkerContext*>(data);
    PrintToConsole("  Thread -> id: %llx -> priority: %d \n", static_cast<unsigned long long>(GetCurrentThreadID()),
                   context.thread->GetPriority());
    SignalDispatchSemaphore(&context.done);
    // Only a thread that just finished a task spins: one whose task the caller took back is not
    // wanted in this step, and spinning would keep a processor from those who work.
    bool worked = false;
    while (!context.thread->IsQuitSignaled())
    {
        if (worked)
            SpinPollThenWait(&context.start);
        else
            PollThenWait(&context.start);
        if (context.thread->IsQuitSignaled())
            break;
        // The caller takes back a task its thread has not taken yet: a wake-up whose task is gone
        // owes no done signal (the semaphore's count then only ever answers taken tasks). The start
        // semaphore is never reset here: the caller may be posting to it at this moment, and a
        // left-over post costs one empty wake-up, so its count stays at most two.
        Enlighten::ThreadGroupTask* work = context.work.exchange(nullptr, std::memory_order_acq_rel);
        worked = work != nullptr;
        if (work == nullptr)
            continue;
        work->RunToEnd();
        SignalDispatchSemaphore(&context.done);
    }
    return nullptr;
}

void HLRTThreadGroup::StartThreads()
{
    StopThreads();
    m_Threads.resize_initialized(m_ThreadCount, nullptr);
    m_Contexts.resize_initialized(m_ThreadCount, nullptr);
    for (int32_t i = 0; i < m_ThreadCount; ++i)
    {
        m_Threads[i] = TARVO_NEW(Thread, kMemGI)();
        m_Contexts[i] = TARVO_NEW(WorkerContext, kMemGI)();
        CreateDispatchSemaphore(&m_Contexts[i]->start);
        CreateDispatchSemaphore(&m_Contexts[i]->done);
    }
    PrintToConsole("Setting up %d worker threads for Enlighten.\n", m_ThreadCount);
    for (int32_t i = 0; i < m_ThreadCount; ++i)
    {
        WorkerContext* context = m_Contexts[i];
        context->work.store(nullptr, std::memory_order_relaxed);
        context->thread = m_Threads[i];
        ResetDispatchSemaphore(&context->start);
        m_Threads[i]->SetName("EnlightenWorker");
        // One below normal, set before the start: the thread applies it as it starts (a change from
        // inside would race with the starter's own reads).
        m_Threads[i]->SetPriority(kBelowNormalPriority);
        m_Threads[i]->Run(&WorkerLoop, context, 0, -1);
    }
    // Every thread has printed its line and polls for work when this returns: a run may leave a
    // thread without a task, and its start-up must not come later, among other output.
    for (int32_t i = 0; i < m_ThreadCount; ++i)
        if (m_Threads[i]->IsRunning())
            WaitDispatchSemaphore(&m_Contexts[i]->done);
}

void HLRTThreadGroup::RunOnAllThreads(Enlighten::ThreadGroupTask* tasks)
{
    const size_t count = m_Contexts.size();
    m_Handed.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
    {
        WorkerContext* context = m_Contexts[i];
        m_Handed[i] = context->thread->IsRunning();
        if (!m_Handed[i])
        {
            // A thread the system refused: its share runs here.
            tasks[i].RunToEnd();
            continue;
        }
        ResetDispatchSemaphore(&context->done);
        context->work.store(&tasks[i], std::memory_order_release);
        SignalDispatchSemaphore(&context->start);
    }
    // The caller works too: every task whose thread has not taken it yet runs here, so a thread
    // still waking up, or waiting for a processor, holds up nothing. Only taken tasks are waited for.
    for (size_t i = 0; i < count; ++i)
    {
        Enlighten::ThreadGroupTask* handed = &tasks[i];
        if (m_Handed[i] && m_Contexts[i]->work.compare_exchange_strong(handed, nullptr, std::memory_order_acq_rel))
        {
            m_Handed[i] = false;
            tasks[i].RunToEnd();
        }
    }
    for (size_t i = 0; i < count; ++i)
        if (m_Handed[i])
            PollThenWait(&m_Contexts[i]->done);
}

void HLRTThreadGroup::StopThreads()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        if (m_Threads[i] == nullptr)
            continue;
        m_Threads[i]->SignalQuit();
        SignalDispatchSemaphore(&m_Contexts[i]->start);
        m_Threads[i]->WaitForExit(false);
    }
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        if (m_Threads[i] != nullptr)
            TARVO_DELETE(m_Threads[i], kMemGI);
        if (m_Contexts[i] != nullptr)
        {
            DestroyDispatchSemaphore(&m_Contexts[i]->start);
            DestroyDispatchSemaphore(&m_Contexts[i]->done);
            TARVO_DELETE(m_Contexts[i], kMemGI);
        }
        m_Threads[i] = nullptr;
        m_Contexts[i] = nullptr;
    }
    m_Threads.clear_dealloc();
    m_Contexts.clear_dealloc();
}

HLRTManager* HLRTManager::Create(const Enlighten::UpdateManagerProperties& properties)
{
    void* memory = Geo::GeoAlignedMalloc(sizeof(HLRTManager), 16, "HLRTManager (properties)");
    return memory != nullptr ? new (memory) HLRTManager(properties) : nullptr;
}

void HLRTManager::Release()
{
    this->~HLRTManager();
    Geo::GeoAlignedFree(this, "HLRTManager this");
}

Enlighten::CpuSystem* HLRTManager::CreateCpuSystem(const Enlighten::InputWorkspace* workspace,
                                                   const Enlighten::PrecomputedVisibilityData* visibility)
{
    void* memory = Geo::GeoAlignedMalloc(sizeof(AtlasedSystem), 16, "AtlasedSystem");
    if (memory == nullptr)
        return nullptr;
    AtlasedSystem* system = new (memory) AtlasedSystem(workspace, visibility);
    system->atlas = nullptr;
    return system;
}

int GetRealtimeGIWorkerCount(int processorCount, int cpuUsagePercent)
{
    const float usage = std::clamp(static_cast<float>(cpuUsagePercent) / 100.0f, 0.0f, 1.0f);
    int n = static_cast<int>(static_cast<float>(processorCount) * usage);
    if (n >= processorCount)
        n = processorCount;
    if (n < 2)
        n = 1;
    return n;
}
