/*
 * Posted calls wait in a queue, and their nodes are reused through a free stack: posting pops a
 * node or allocates one, and executing pushes it back. Both containers are created and destroyed
 * together, and a null queue pointer marks the facility as absent.
 */
#include "Runtime/Jobs/MainThreadCallbacks.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/AtomicContainers.h"

#include <new>

namespace
{
AtomicQueue* g_CallbackQueue = nullptr;
AtomicStack* g_FreeCallbackNodes = nullptr;

void FreeCallbackNodes(AtomicStack* stack)
{
    while (AtomicNode* node = stack->Pop())
        FreeWithLabel(node, kMemThread);
}
} // namespace

void CreateMainThreadCallbacks()
{
    if (g_CallbackQueue != nullptr)
        return;
    g_CallbackQueue = AtomicQueue::Create();
    g_FreeCallbackNodes = AtomicStack::Create();
}

void DestroyMainThreadCallbacks()
{
    if (g_CallbackQueue == nullptr)
        return;
    // Nodes still queued are freed here without calling their functions.
    while (AtomicNode* node = g_CallbackQueue->Dequeue())
        FreeWithLabel(node, kMemThread);
    AtomicQueue::Destroy(g_CallbackQueue);
    FreeCallbackNodes(g_FreeCallbackNodes);
    AtomicStack::Destroy(g_FreeCallbackNodes);
    g_CallbackQueue = nullptr;
    g_FreeCallbackNodes = nullptr;
}

bool QueueMainThreadCallback(MainThreadCallback function, void* data)
{
    if (g_CallbackQueue == nullptr)
    {
        ErrorString("A main-thread callback was queued without a job system; it will not run");
        return false;
    }
    AtomicNode* node = g_FreeCallbackNodes->Pop();
    if (node == nullptr)
    {
        // Queue nodes may become the queue's dummy, which it frees under kMemThread.
        void* memory = MallocWithLabel(sizeof(AtomicNode), 16, kMemThread, kAllocateOptionNone, "", __LINE__);
        node = new (memory) AtomicNode();
    }
    // Slot 0 holds the function and slot 1 its data; ExecuteMainThreadCallbacks reads them the
    // same way.
    node->SetData(0, reinterpret_cast<void*>(function));
    node->SetData(1, data);
    g_CallbackQueue->Enqueue(node);
    return true;
}

void ExecuteMainThreadCallbacks()
{
    if (g_CallbackQueue == nullptr)
        return;
    while (AtomicNode* node = g_CallbackQueue->Dequeue())
    {
        MainThreadCallback function = reinterpret_cast<MainThreadCallback>(node->GetData(0));
        void* data = node->GetData(1);
        // Both slots are read before the push, since another thread may then take the node and
        // overwrite it. Pushing before the call lets a callback that queues another one reuse this
        // node.
        g_FreeCallbackNodes->Push(node);
        function(data);
    }
}
