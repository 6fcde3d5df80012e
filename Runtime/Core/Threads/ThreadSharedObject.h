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
    void Retain(int count) { __atomic_add_fetch(&m_RefCount, count, __ATOMIC_SEQ_CST); }
    // For objects made with TARVO_NEW under the given label.
    void Release(MemLabel label);
    // Deleting destructor: for objects made with a plain new-expression.
    void ReleaseVirtual();
    int GetRefCount() const { return __atomic_load_n(&m_RefCount, __ATOMIC_SEQ_CST); }

  private:
    int m_RefCount;
};

// References one thread takes on a few shared objects for many holders (the render nodes a job
// fills, which share a handful of meshes and materials). The first take of an object retains it
// for the thread, later takes are only counted, and Flush adds the count with one atomic add: the
// counts' cache lines no longer move between threads per holder. From its first take an object
// stays alive whatever its owner does; after Flush each holder owns one reference, as if it had
// retained it itself, so holders must not release before Flush. With the table full an object is
// retained per take. One thread only.
class DeferredRetains
{
  public:
    DeferredRetains() = default;
    ~DeferredRetains() { Flush(); }
    DeferredRetains(const DeferredRetains&) = delete;
    DeferredRetains& operator=(const DeferredRetains&) = delete;

    // One reference on `object` (null: nothing) for a holder; `label` is the object's release label.
    void Take(ThreadSharedObject* object, MemLabel label)
    {
        Entry& home = m_Entries[Home(object)];
        if (home.object == object && object != nullptr)
            ++home.count;
        else
            TakeSlow(object, label);
    }
    // Gives back a reference Take gave to a holder that is not kept.
    void Drop(ThreadSharedObject* object, MemLabel label);
    // Hands the counted references to their holders; an object whose takes were all dropped loses
    // the thread's reference (and may be destroyed here).
    void Flush();
    int GetObjectCount() const { return m_Used; }

  private:
    static constexpr int kBits = 5;
    static constexpr int kSize = 1 << kBits;
    static constexpr int kMaxUsed = kSize * 3 / 4; // short probe runs
    struct Entry
    {
        ThreadSharedObject* object;
        int32_t count;
        MemLabel label;
    };
    static uint32_t Home(const ThreadSharedObject* object)
    {
        const uint64_t key = reinterpret_cast<uintptr_t>(object) >> 4;
        return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kBits));
    }
    Entry* Find(ThreadSharedObject* object, Entry*& empty);
    void TakeSlow(ThreadSharedObject* object, MemLabel label);

    Entry m_Entries[kSize] = {};
    int m_Used = 0;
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
