/*
 * Ends the life of reference-counted objects, batches a thread's retains and releases, and runs
 * the callback bound to an asynchronous operation. DeferredRetains holds one real reference per
 * table entry and counts further takes and drops without atomics until Flush settles the
 * difference. AsyncOperation unbinds its callback before calling out, so one binding is invoked or
 * cleaned up at most once.
 */
#include "Runtime/Core/Threads/ThreadSharedObject.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

void ThreadSharedObject::Release(MemLabel label)
{
    if (__atomic_sub_fetch(&m_RefCount, 1, __ATOMIC_SEQ_CST) == 0)
    {
        // The block starts at the most-derived object, which need not be this base.
        void* block = dynamic_cast<void*>(this);
        // The block's address must be found before this call, since the dynamic type is gone once
        // the destructor has run.
        this->~ThreadSharedObject();
        FreeWithLabel(block, label);
    }
}

// For objects whose own delete gives back the memory; Release frees the block under a label
// instead.
void ThreadSharedObject::ReleaseVirtual()
{
    if (__atomic_sub_fetch(&m_RefCount, 1, __ATOMIC_SEQ_CST) == 0)
        delete this;
}

// On a miss, empty is the slot where the object belongs; on a hit it is left alone. The mask wraps
// correctly only if kSize is a power of two, and the loop needs a free slot to end on a miss, so
// kMaxUsed must stay below kSize.
DeferredRetains::Entry* DeferredRetains::Find(ThreadSharedObject* object, Entry*& empty)
{
    // Entries are never removed before Flush, so a probe run ends at the first empty slot.
    for (uint32_t at = Home(object);; at = (at + 1) & (kSize - 1))
    {
        Entry& entry = m_Entries[at];
        if (entry.object == object)
            return &entry;
        if (entry.object == nullptr)
        {
            empty = &entry;
            return nullptr;
        }
    }
}

void DeferredRetains::TakeSlow(ThreadSharedObject* object, MemLabel label)
{
    if (object == nullptr)
        return;
    Entry* empty = nullptr;
    if (Entry* entry = Find(object, empty))
    {
        ++entry->count;
        return;
    }
    // The first take retains: with room, for the thread (Flush hands it to a holder), else for
    // the holder.
    object->Retain();
    // Without an entry the retain belongs to the holder directly, and a Drop that finds no entry
    // releases it directly.
    if (m_Used == kMaxUsed)
        return;
    *empty = {object, 1, label};
    ++m_Used;
}

void DeferredRetains::Drop(ThreadSharedObject* object, MemLabel label)
{
    if (object == nullptr)
        return;
    Entry* empty = nullptr;
    if (Entry* entry = Find(object, empty))
    {
        TARVO_ASSERT(entry->count > 0);
        // At 0 the object still lives, because the entry keeps its own reference until Flush.
        --entry->count;
    }
    else
        object->Release(label);
}

void DeferredRetains::Flush()
{
    if (m_Used == 0)
        return;
    for (Entry& entry : m_Entries)
    {
        if (entry.object == nullptr)
            continue;
        // The entry already owns one reference: a count of 3 needs 2 more, a count of 1 passes it
        // on unchanged, and 0 gives it back.
        if (entry.count > 1)
            entry.object->Retain(entry.count - 1);
        else if (entry.count == 0)
            entry.object->Release(entry.label);
        entry = {};
    }
    m_Used = 0;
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

// Replaces a binding without running the earlier cleanup; the two methods below copy the fields
// first and rely on this to unbind.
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
    // The object is looked up by id only now, so if the lookup finds none the callback is skipped.
    if (instanceID != 0 && g_AsyncOperationObjectLookup != nullptr)
        object = g_AsyncOperationObjectLookup(instanceID);
    if (object != nullptr)
        callback(object, userData);
    // Runs even when the callback was skipped, so userData gets its cleanup either way.
    if (cleanup != nullptr)
        cleanup(userData);
}

// Gives up the binding without calling the callback; a second call finds nothing bound.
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
