// Task submission and the reference counting of light tasks.
#include "Platform/PhysX/PxTask.h"

namespace physx
{
void PxTaskManager::submit(PxBaseTask& task)
{
    if (m_Dispatcher)
    {
        m_Dispatcher->submitTask(task);
        return;
    }
    task.run();
    task.release();
}

void PxLightCpuTask::setContinuation(PxTaskManager& tm, PxBaseTask* continuation)
{
    mTm = &tm;
    mCont = continuation;
    mRefCount.store(1);
    if (auto* light = dynamic_cast<PxLightCpuTask*>(continuation))
        light->addReference();
}

void PxLightCpuTask::setContinuation(PxBaseTask* continuation)
{
    if (!continuation || !continuation->getTaskManager())
    {
        if (PxFoundation* foundation = PxGetFoundation())
            foundation->report(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__,
                               "PxLightCpuTask::setContinuation: the continuation has no task manager");
        return;
    }
    setContinuation(*continuation->getTaskManager(), continuation);
}

void PxLightCpuTask::addReference()
{
    mRefCount.fetch_add(1);
}

void PxLightCpuTask::removeReference()
{
    if (mRefCount.fetch_sub(1) != 1)
        return;
    if (mTm)
        mTm->submit(*this);
    else
    {
        // Never started through a manager: nothing can dispatch it, so it runs here.
        run();
        release();
    }
}

void PxLightCpuTask::release()
{
    // The continuation may be freed by whoever waits on it, so it is read before anything else.
    PxBaseTask* continuation = mCont.exchange(nullptr);
    if (!continuation)
        return;
    if (auto* light = dynamic_cast<PxLightCpuTask*>(continuation))
        light->removeReference();
    else if (PxTaskManager* tm = continuation->getTaskManager())
        tm->submit(*continuation);
    else
    {
        continuation->run();
        continuation->release();
    }
}
} // namespace physx
