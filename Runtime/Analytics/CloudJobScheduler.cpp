/*
 * Runs jobs on the thread of a JobQueue that Start creates and Stop drains and deletes. Schedule
 * hands over just a function and its data pointer, and must fall between those two calls.
 */
#include "Runtime/Analytics/CloudJobScheduler.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Jobs/JobQueue.h"

namespace TarvoEngine
{
namespace CloudWebService
{
bool CloudJobScheduler::Start()
{
    if (m_Started)
        return false;
    m_Queue = TARVO_NEW(JobQueue, kMemCloudService)(1, 0, -1, kJobScheduleNoDefaultDependency, "CloudJobScheduler",
                                                    "Worker Thread");
    m_Queue->SetThreadPriority(kBelowNormalPriority);
    m_Started = true;
    return true;
}

bool CloudJobScheduler::Stop()
{
    if (!m_Started)
        return false;
    // Queued jobs still run here, so whatever their userData points to must stay alive until Stop
    // returns.
    m_Queue->Shutdown(JobQueue::kShutdownWhenIdle);
    TARVO_DELETE(m_Queue, kMemCloudService);
    m_Queue = nullptr;
    m_Started = false;
    return true;
}

bool CloudJobScheduler::Schedule(JobFunc function, void* userData)
{
    TARVO_ASSERT(m_Started);
    // Deferred groups leave the queue in the order they came; with one worker that is the order
    // they run in.
    JobGroup* group = m_Queue->CreateSingleJobGroup(function, userData, m_Queue->GetNoDependencyFence());
    m_Queue->ScheduleGroup(group, kJobScheduleNoDefaultDependency);
    // True means the job is queued; a job has to report its own outcome by other means.
    return true;
}
} // namespace CloudWebService
} // namespace TarvoEngine
