#pragma once
// Base of objects that several threads hold at once; the release that drops the count to zero
// destroys the object, on whatever thread it runs.
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstdint>

class ThreadSharedObject
{
  public:
    explicit ThreadSharedObject(int initialCount = 1) : m_RefCount(initialCount) {}
    virtual ~ThreadSharedObject() {}

    void Retain() { __atomic_add_fetch(&m_RefCount, 1, __ATOMIC_SEQ_CST); }
    // For objects made with TARVO_NEW under the given label.
    void Release(MemLabel label);
    // Deleting destructor: for objects made with a plain new-expression.
    void ReleaseVirtual();
    int GetRefCount() const { return __atomic_load_n(&m_RefCount, __ATOMIC_SEQ_CST); }

  private:
    int m_RefCount;
};

class Object;

// Handle on background work that scripts poll or wait for. At most one coroutine waits on an
// operation: its resume callback runs on the main thread when the owner completes the work.
class AsyncOperation : public ThreadSharedObject
{
  public:
    typedef void (*CoroutineCallback)(Object* object, void* userData);
    typedef void (*CoroutineCleanup)(void* userData);
    // How InvokeCoroutine finds the bound object (loading it when needed); installed by the object
    // layer. Without it no object is ever found, so only cleanups run.
    typedef Object* (*ObjectLookup)(int32_t instanceID);
    static void SetObjectLookup(ObjectLookup lookup);
    static ObjectLookup GetObjectLookup();

    ~AsyncOperation() override {}

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int priority) { (void)priority; }
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool allow) { (void)allow; }
    virtual void Release() { ReleaseVirtual(); }

    // Binds the waiter: the instance ID of the object the callback runs for (0 for none), the
    // callback, its user data and the cleanup that releases the user data. All nulls unbind.
    void SetCoroutineCallback(CoroutineCallback callback, int32_t objectInstanceID, void* userData,
                              CoroutineCleanup cleanup);
    bool HasCoroutineCallback() const { return m_CoroutineCallback != nullptr; }
    // Main thread. Resumes the waiter when its object still exists, then runs the cleanup; the
    // binding is gone afterwards, so a second call does nothing.
    void InvokeCoroutine();
    // Main thread. For abandoned work: the cleanup only, without resuming.
    void CleanupCoroutine();

  private:
    CoroutineCallback m_CoroutineCallback = nullptr;
    CoroutineCleanup m_CoroutineCleanup = nullptr;
    void* m_CoroutineUserData = nullptr;
    int32_t m_CoroutineObjectInstanceID = 0;
};
