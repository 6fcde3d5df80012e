#pragma once
// Base of objects that several threads hold at once; the release that drops the count to zero
// destroys the object, on whatever thread it runs.
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstdint>

class Object;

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

// What a coroutine that yielded an operation waits on: called once on the main thread when the
// operation completes (with the object of `instanceID`, resolved by the completing code), then
// `cleanup`.
struct AsyncOperationCoroutineCallback
{
    int (*callback)(Object* object, void* userData) = nullptr;
    int32_t instanceID = 0;
    void* userData = nullptr;
    void (*cleanup)(void* userData) = nullptr;
};

class AsyncOperation : public ThreadSharedObject
{
  public:
    bool HasCoroutineCallback() const { return m_CoroutineCallback.callback != nullptr; }
    void SetCoroutineCallback(int (*callback)(Object*, void*), int32_t instanceID, void* userData,
                              void (*cleanup)(void*))
    {
        m_CoroutineCallback = AsyncOperationCoroutineCallback{callback, instanceID, userData, cleanup};
    }
    void ClearCoroutineCallback() { m_CoroutineCallback = AsyncOperationCoroutineCallback(); }
    // Hands the callback to the completing code and clears it (it runs at most once).
    AsyncOperationCoroutineCallback TakeCoroutineCallback()
    {
        const AsyncOperationCoroutineCallback c = m_CoroutineCallback;
        m_CoroutineCallback = AsyncOperationCoroutineCallback();
        return c;
    }

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int priority) { (void)priority; }
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool allow) { (void)allow; }
    virtual void Release() { ReleaseVirtual(); }

  private:
    AsyncOperationCoroutineCallback m_CoroutineCallback;
};
