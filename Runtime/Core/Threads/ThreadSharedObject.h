#pragma once
// Base of objects that several threads hold at once; the release that drops the count to zero
// destroys the object, on whatever thread it runs.
#include "Runtime/Core/Memory/MemoryLabels.h"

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

class AsyncOperation : public ThreadSharedObject
{
  public:
    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int priority) { (void)priority; }
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool allow) { (void)allow; }
    virtual void Release() { ReleaseVirtual(); }
};
