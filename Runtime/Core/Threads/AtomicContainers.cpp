/*
 * Implements the stack, the queue and the tagged pointer as loops that read a 128-bit
 * pointer-and-tag word, build its replacement and try to swap it in. A failed swap returns the
 * word it found, which feeds the next attempt without another load. The queue swaps only its head
 * this way; producers exchange the tail pointer and link their nodes afterwards. Nodes can be read
 * by a thread that has already lost the race for them, so their memory must stay readable while
 * operations run.
 */
#include "Runtime/Core/Threads/AtomicContainers.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <immintrin.h>

using namespace atomic_detail;

AtomicStack* AtomicStack::Create()
{
    // The 16-byte alignment is required: cmpxchg16b faults on an unaligned address.
    AtomicStack* stack = static_cast<AtomicStack*>(
        MallocWithLabel(sizeof(AtomicStack), 16, kMemThread, kAllocateOptionNone, "", __LINE__));
    if (stack != nullptr)
        stack->m_Top = {nullptr, 0};
    return stack;
}

void AtomicStack::Destroy(AtomicStack* stack)
{
    FreeWithLabel(stack, kMemThread);
}

bool AtomicStack::IsEmpty()
{
    return __atomic_load_n(&m_Top.pointer, __ATOMIC_ACQUIRE) == nullptr;
}

void AtomicStack::Push(AtomicNode* node)
{
    PushAll(node, node);
}

void AtomicStack::PushAll(AtomicNode* first, AtomicNode* last)
{
    Word128 current = Load(&m_Top);
    for (;;)
    {
        // Linked before the swap publishes the chain, and linked again on each retry, because the
        // top may have changed.
        last->SetNext(static_cast<AtomicNode*>(PointerOf(current)));
        const Word128 desired = Pack(first, TagOf(current) + 1);
        const Word128 seen = __sync_val_compare_and_swap(reinterpret_cast<Word128*>(&m_Top), current, desired);
        if (seen == current)
            return;
        current = seen;
    }
}

AtomicNode* AtomicStack::Pop()
{
    Word128 current = Load(&m_Top);
    for (;;)
    {
        // Another thread may pop this node before Next() is read below. The value may then be
        // stale, but the changed tag makes the swap fail and it is discarded.
        AtomicNode* head = static_cast<AtomicNode*>(PointerOf(current));
        if (head == nullptr)
            return nullptr;
        // The head may be popped and pushed again meanwhile; the tag makes the swap fail then.
        const Word128 desired = Pack(head->Next(), TagOf(current) + 1);
        const Word128 seen = __sync_val_compare_and_swap(reinterpret_cast<Word128*>(&m_Top), current, desired);
        if (seen == current)
            return head;
        current = seen;
    }
}

AtomicNode* AtomicStack::PopAll()
{
    Word128 current = Load(&m_Top);
    for (;;)
    {
        AtomicNode* head = static_cast<AtomicNode*>(PointerOf(current));
        if (head == nullptr)
            return nullptr;
        // No node is dereferenced here, only the top word is replaced. The tag still advances, so
        // a Pop in progress notices the change.
        const Word128 seen =
            __sync_val_compare_and_swap(reinterpret_cast<Word128*>(&m_Top), current, Pack(nullptr, TagOf(current) + 1));
        if (seen == current)
            return head;
        current = seen;
    }
}

AtomicQueue* AtomicQueue::Create()
{
    AtomicQueue* queue = static_cast<AtomicQueue*>(
        MallocWithLabel(sizeof(AtomicQueue), 16, kMemThread, kAllocateOptionNone, "", __LINE__));
    AtomicNode* dummy = static_cast<AtomicNode*>(
        MallocWithLabel(sizeof(AtomicNode), 16, kMemThread, kAllocateOptionNone, "", __LINE__));
    if (queue == nullptr || dummy == nullptr)
    {
        FreeWithLabel(queue, kMemThread);
        FreeWithLabel(dummy, kMemThread);
        return nullptr;
    }
    dummy->_next = nullptr;
    dummy->data[0] = dummy->data[1] = dummy->data[2] = nullptr;
    // Head and tail both start at the dummy. The queue always keeps one such node, so neither end
    // is ever null.
    queue->m_Head = {dummy, 0};
    __atomic_store_n(&queue->m_Tail, dummy, __ATOMIC_RELEASE);
    return queue;
}

void AtomicQueue::Destroy(AtomicQueue* queue)
{
    if (queue == nullptr)
        return;
    // Frees just the node at the head, which in a drained queue is the dummy.
    FreeWithLabel(queue->m_Head.pointer, kMemThread);
    FreeWithLabel(queue, kMemThread);
}

bool AtomicQueue::IsEmpty()
{
    // A plain load of the head (no compare-and-swap): idle workers poll this, and a write would
    // bounce the line between them. A dequeued head stays readable (nodes are pooled).
    AtomicNode* head = static_cast<AtomicNode*>(__atomic_load_n(&m_Head.pointer, __ATOMIC_ACQUIRE));
    return head->Next() == nullptr;
}

void AtomicQueue::Enqueue(AtomicNode* node)
{
    EnqueueAll(node, node);
}

void AtomicQueue::EnqueueAll(AtomicNode* first, AtomicNode* last)
{
    // Has to precede the exchange: once last is the tail, another producer may link its own chain
    // behind it, and a later null would cut that chain off.
    last->SetNext(nullptr);
    // The exchange gives each producer its own predecessor. Until the link below is stored,
    // consumers see the chain end at previous, so Dequeue can return null while an enqueue is
    // still under way.
    AtomicNode* previous = __atomic_exchange_n(&m_Tail, last, __ATOMIC_ACQ_REL);
    previous->SetNext(first);
}

AtomicNode* AtomicQueue::Dequeue()
{
    Word128 current = Load(&m_Head);
    for (;;)
    {
        AtomicNode* head = static_cast<AtomicNode*>(PointerOf(current));
        AtomicNode* next = head->Next();
        if (next == nullptr)
            return nullptr;
        // The payload is read before the swap because afterwards next is the dummy, and another
        // consumer could dequeue it and overwrite its data. With dummy D and items A and B, the
        // caller gets D carrying A's payload, and A becomes the dummy.
        void* payload0 = next->GetData(0);
        void* payload1 = next->GetData(1);
        void* payload2 = next->GetData(2);
        const Word128 seen =
            __sync_val_compare_and_swap(reinterpret_cast<Word128*>(&m_Head), current, Pack(next, TagOf(current) + 1));
        if (seen == current)
        {
            // The item's node stays as the new dummy; the old dummy carries the payload out.
            head->SetData(0, payload0);
            head->SetData(1, payload1);
            head->SetData(2, payload2);
            return head;
        }
        current = seen;
    }
}

void TaggedAtomicPointer::Clear()
{
    Store(nullptr, 0);
}

uint64_t TaggedAtomicPointer::LoadTag()
{
    return TagOf(atomic_detail::Load(&m_Word));
}

void* TaggedAtomicPointer::LoadPointer()
{
    return PointerOf(atomic_detail::Load(&m_Word));
}

AtomicWord2 TaggedAtomicPointer::Load()
{
    const Word128 value = atomic_detail::Load(&m_Word);
    return {PointerOf(value), TagOf(value)};
}

void TaggedAtomicPointer::Store(void* pointer, uint64_t tag)
{
    Exchange(&m_Word, Pack(pointer, tag));
}

void* TaggedAtomicPointer::TakePointer(uint64_t newTag)
{
    // The tag is set to the caller's value rather than incremented, so choosing one that differs
    // from earlier tags is up to the caller.
    return PointerOf(Exchange(&m_Word, Pack(nullptr, newTag)));
}

bool TaggedAtomicPointer::ReplacePointerIfTag(void* newPointer, uint64_t expectedTag, void** oldPointer)
{
    Word128 current = atomic_detail::Load(&m_Word);
    // A change of pointer alone leads to a retry; a change of tag ends the loop. The tag itself is
    // kept on success. oldPointer is written on each attempt, so its value counts only when the
    // result is true.
    while (TagOf(current) == expectedTag)
    {
        *oldPointer = PointerOf(current);
        const Word128 seen =
            __sync_val_compare_and_swap(reinterpret_cast<Word128*>(&m_Word), current, Pack(newPointer, expectedTag));
        if (seen == current)
            return true;
        current = seen;
    }
    return false;
}

void* TaggedAtomicPointer::TakeIfUnchanged(void* expectedPointer, uint64_t expectedTag)
{
    // Pointer and tag must both match. Since null also reports failure, a null expectedPointer
    // cannot tell the two outcomes apart.
    if (CompareAndSwap(&m_Word, Pack(expectedPointer, expectedTag), Pack(nullptr, expectedTag + 1)))
        return expectedPointer;
    return nullptr;
}

void TaggedAtomicPointer::Pause()
{
    // Spin-wait hint for the processor; it neither blocks nor yields to the scheduler.
    _mm_pause();
}

AtomicNode* TaggedAtomicPointer::SwapNext(AtomicNode* node, AtomicNode* newNext)
{
    AtomicNode* old = node->_next;
    node->_next = newNext;
    return old;
}
