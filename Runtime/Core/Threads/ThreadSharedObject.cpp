#include "Runtime/Core/Threads/ThreadSharedObject.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Memory/MemoryManager.h"

void ThreadSharedObject::Release(MemLabel label)
{
    if (__atomic_sub_fetch(&m_RefCount, 1, __ATOMIC_SEQ_CST) == 0)
    {
        // The block starts at the most-derived object, which need not be this base.
        void* block = dynamic_cast<void*>(this);
        this->~ThreadSharedObject();
        FreeWithLabel(block, label);
    }
}

void ThreadSharedObject::ReleaseVirtual()
{
    if (__atomic_sub_fetch(&m_RefCount, 1, __ATOMIC_SEQ_CST) == 0)
        delete this;
}

namespace
{
AsyncOperation::ObjectLookup g_AsyncOperationObjectLookup = nullptr;
}

void AsyncOperation::SetObjectLookup(ObjectLookup lookup)
{
    NoteSeamInstalled("AsyncOperation::SetObjectLookup", lookup != nullptr);
    g_AsyncOperationObjectLookup = lookup;
}

AsyncOperation::ObjectLookup AsyncOperation::GetObjectLookup()
{
    return g_AsyncOperationObjectLookup;
}

void AsyncOperation::SetCoroutineCallback(CoroutineCallback callback, int32_t objectInstanceID, void* userData,
                                          CoroutineCleanup cleanup)
{
    m_CoroutineCallback = callback;
    m_CoroutineObjectInstanceID = objectInstanceID;
    m_CoroutineUserData = userData;
    m_CoroutineCleanup = cleanup;
}

void AsyncOperation::InvokeCoroutine()
{
    if (m_CoroutineCallback == nullptr)
        return;
    // Unbind first: the callback may bind again or complete other operations.
    CoroutineCallback callback = m_CoroutineCallback;
    CoroutineCleanup cleanup = m_CoroutineCleanup;
    void* userData = m_CoroutineUserData;
    const int32_t instanceID = m_CoroutineObjectInstanceID;
    SetCoroutineCallback(nullptr, 0, nullptr, nullptr);
    Object* object = nullptr;
    if (instanceID != 0 && g_AsyncOperationObjectLookup != nullptr)
        object = g_AsyncOperationObjectLookup(instanceID);
    if (object != nullptr)
        callback(object, userData);
    if (cleanup != nullptr)
        cleanup(userData);
}

void AsyncOperation::CleanupCoroutine()
{
    if (m_CoroutineCallback == nullptr)
        return;
    CoroutineCleanup cleanup = m_CoroutineCleanup;
    void* userData = m_CoroutineUserData;
    SetCoroutineCallback(nullptr, 0, nullptr, nullptr);
    if (cleanup != nullptr)
        cleanup(userData);
}
