/*
 * Keeps singly linked lists of callbacks whose heads belong to the callers, with nodes drawn from
 * one shared pool. AddEvent gives a node one reference for its list, and InvokeEvents adds one for
 * each node it is about to visit, so a callback may remove listeners during the walk. ReleaseNode
 * returns a node to the pool when the last reference goes. The counts are atomic but the links are
 * not, so changes to one list must not overlap.
 */
#include "Runtime/Core/Callbacks/EventManager.h"

#include "Runtime/Core/Containers/BlockPool.h"
#include "Runtime/Core/Memory/StaticInitializer.h"

static_assert(sizeof(EventListenerNode) <= 32, "a listener node fills one 32-byte pool block");

namespace
{
FixedSizeBlockPool* s_Pool = nullptr;

void CreatePoolStatic(void*)
{
    EventManager::CreatePool();
}
void DestroyPoolStatic(void*)
{
    EventManager::DestroyPool();
}
StaticInitRegistrar s_PoolInit(CreatePoolStatic, DestroyPoolStatic, 0);
} // namespace

void EventManager::CreatePool()
{
    // The test lets the static initializer and GetPool both call this in either order.
    if (s_Pool == nullptr)
        s_Pool = TARVO_NEW(FixedSizeBlockPool, kMemManager)(kMemManager, false, "EventManager", 32, 4096, 16);
}

void EventManager::DestroyPool()
{
    TARVO_DELETE(s_Pool, kMemManager);
    // Makes a later GetPool build a new pool instead of using the deleted one.
    s_Pool = nullptr;
}

FixedSizeBlockPool& EventManager::GetPool()
{
    CreatePool();
    return *s_Pool;
}

// Adds at the head, so the newest listener is called first. Duplicates are accepted, and without
// memory the listener is silently not added.
void EventManager::AddEvent(EventListenerNode*& head, EventCallback callback, void* userData)
{
    EventListenerNode* node = static_cast<EventListenerNode*>(GetPool().Allocate(sizeof(EventListenerNode)));
    if (node == nullptr)
        return;
    node->userData = userData;
    node->callback = callback;
    node->referenceCount = 1;
    node->next = head;
    head = node;
}

// Removes only the first match, which is the newest, and returns the head to store, changed if the
// first node went.
EventListenerNode* EventManager::RemoveEventFromList(FixedSizeBlockPool& pool, EventListenerNode* first,
                                                     EventCallback callback, void* userData)
{
    EventListenerNode* previous = nullptr;
    for (EventListenerNode* node = first; node != nullptr; previous = node, node = node->next)
    {
        if (node->callback == callback && node->userData == userData)
        {
            if (previous)
                previous->next = node->next;
            else
                first = node->next;
            ReleaseNode(node, pool);
            // Leaving here also skips the loop step, which would read node->next after the node
            // may have gone back to the pool.
            break;
        }
    }
    return first;
}

void EventManager::RemoveEvent(EventListenerNode*& head, EventCallback callback, void* userData)
{
    head = RemoveEventFromList(GetPool(), head, callback, userData);
}

bool EventManager::HasEvent(const EventListenerNode* head, EventCallback callback, void* userData)
{
    for (const EventListenerNode* node = head; node != nullptr; node = node->next)
        if (node->callback == callback && node->userData == userData)
            return true;
    return false;
}

void EventManager::ReleaseNode(EventListenerNode* node, FixedSizeBlockPool& pool)
{
    // Whoever brings the count to 0 frees the node; a running InvokeEvents delays that until its
    // own release.
    if (__atomic_sub_fetch(&node->referenceCount, 1, __ATOMIC_ACQ_REL) == 0)
        pool.Deallocate(node);
}

void EventManager::InvokeEvents(FixedSizeBlockPool& pool, EventListenerNode* first, Object* sender, int eventKind)
{
    if (first == nullptr)
        return;
    // Capture the walk first: a listener unlinked by another listener's callback is then still
    // visited (not called, since its count fell back to 1) and its last reference dropped,
    // instead of being skipped and lost to the pool.
    EventListenerNode* local[32];
    dynamic_array<EventListenerNode*> overflow(kMemTempAlloc);
    size_t count = 0;
    for (EventListenerNode* node = first; node != nullptr; node = node->next)
    {
        // Listeners added by a callback are not part of this capture and wait for the next call.
        __atomic_add_fetch(&node->referenceCount, 1, __ATOMIC_ACQ_REL);
        if (count < 32)
            local[count] = node;
        else
            overflow.push_back(node);
        ++count;
    }
    for (size_t i = 0; i < count; ++i)
    {
        // The 33rd listener has i = 32 and is found at overflow[0].
        EventListenerNode* node = i < 32 ? local[i] : overflow[i - 32];
        if (__atomic_load_n(&node->referenceCount, __ATOMIC_ACQUIRE) > 1)
            node->callback(node->userData, sender, eventKind);
        ReleaseNode(node, pool);
    }
}

void EventManager::InvokeEvents(EventListenerNode* first, Object* sender, int eventKind)
{
    InvokeEvents(GetPool(), first, sender, eventKind);
}

void EventManager::ReleaseAll(EventListenerNode*& head)
{
    FixedSizeBlockPool& pool = GetPool();
    EventListenerNode* node = head;
    head = nullptr;
    while (node != nullptr)
    {
        // Read before the release, which may give the node back to the pool.
        EventListenerNode* next = node->next;
        ReleaseNode(node, pool);
        node = next;
    }
}
