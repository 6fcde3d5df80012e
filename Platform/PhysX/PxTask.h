#pragma once
// Kit tasks and the dispatcher the host supplies. A scene hands its simulation work to the
// dispatcher as tasks; a light task runs once its reference count drops to zero.
#include "Platform/PhysX/PxFoundation.h"

#include <atomic>

namespace physx
{
class PxBaseTask;

class PxCpuDispatcher
{
  public:
    virtual ~PxCpuDispatcher() = default;
    // The dispatcher runs task.run() and then task.release(), on any thread.
    virtual void submitTask(PxBaseTask& task) = 0;
    virtual PxU32 getWorkerCount() const = 0;
};

// One per scene: the way tasks reach the scene's dispatcher.
class PxTaskManager
{
  public:
    explicit PxTaskManager(PxCpuDispatcher* dispatcher = nullptr) : m_Dispatcher(dispatcher) {}
    PxCpuDispatcher* getCpuDispatcher() const { return m_Dispatcher; }
    void setCpuDispatcher(PxCpuDispatcher* dispatcher) { m_Dispatcher = dispatcher; }
    // Runs the task through the dispatcher, or at once on this thread without one.
    void submit(PxBaseTask& task);

  private:
    PxCpuDispatcher* m_Dispatcher;
};

class PxBaseTask
{
  public:
    virtual ~PxBaseTask() = default;
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    virtual void release() = 0;
    PxTaskManager* getTaskManager() const { return mTm; }

  protected:
    PxTaskManager* mTm = nullptr;
};

// A task started by reference counting: it is submitted when the count reaches zero and, once run,
// release() removes one reference from its continuation.
class PxLightCpuTask : public PxBaseTask
{
  public:
    PxLightCpuTask() = default;
    // Sets the task manager, the continuation (a reference is added to it) and a count of one.
    void setContinuation(PxTaskManager& tm, PxBaseTask* continuation);
    // Same manager as the continuation's.
    void setContinuation(PxBaseTask* continuation);
    PxBaseTask* getContinuation() const { return mCont.load(); }
    void addReference();
    void removeReference();
    PxI32 getReference() const { return mRefCount.load(); }
    void release() override;

    // The kit's id of a task it does not track.
    static constexpr PxU32 kUntrackedTaskId = 0xFFFF;
    PxU32 getTaskId() const { return kUntrackedTaskId; }

  protected:
    // Atomic: a host may start the task again while a worker is still leaving its release().
    std::atomic<PxBaseTask*> mCont{nullptr};
    std::atomic<PxI32> mRefCount{0};
};
} // namespace physx
