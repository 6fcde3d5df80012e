#pragma once
// Lock-free stack and multi-producer queue over 128-bit compare-and-swap (cmpxchg16b; built with
// -mcx16 so that no hidden lock is used). Every successful change increments a 64-bit tag, which
// keeps a recycled node address from being mistaken for the old one. Nodes belong to the callers.
#include <cstdint>

struct AtomicNode
{
    AtomicNode* _next;
    void* data[3];

    // Node fields are read by other threads while a container operation is in flight, so they
    // are accessed atomically.
    AtomicNode* Next() const { return __atomic_load_n(&_next, __ATOMIC_ACQUIRE); }
    void SetNext(AtomicNode* next) { __atomic_store_n(&_next, next, __ATOMIC_RELEASE); }
    void* GetData(int index) const { return __atomic_load_n(&data[index], __ATOMIC_RELAXED); }
    void SetData(int index, void* value) { __atomic_store_n(&data[index], value, __ATOMIC_RELAXED); }
};

struct alignas(16) AtomicWord2
{
    void* pointer;
    uint64_t tag;
};

namespace atomic_detail
{
typedef unsigned __int128 Word128;

inline Word128 Pack(void* pointer, uint64_t tag)
{
    return static_cast<Word128>(reinterpret_cast<uintptr_t>(pointer)) | (static_cast<Word128>(tag) << 64);
}
inline void* PointerOf(Word128 value)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(value));
}
inline uint64_t TagOf(Word128 value)
{
    return static_cast<uint64_t>(value >> 64);
}

// Atomic 128-bit read (a compare-and-swap that writes back what it found).
inline Word128 Load(AtomicWord2* word)
{
    return __sync_val_compare_and_swap(reinterpret_cast<Word128*>(word), Word128(0), Word128(0));
}
inline bool CompareAndSwap(AtomicWord2* word, Word128 expected, Word128 desired)
{
    return __sync_bool_compare_and_swap(reinterpret_cast<Word128*>(word), expected, desired);
}
inline Word128 Exchange(AtomicWord2* word, Word128 desired)
{
    Word128 current = Load(word);
    for (;;)
    {
        const Word128 seen = __sync_val_compare_and_swap(reinterpret_cast<Word128*>(word), current, desired);
        if (seen == current)
            return current;
        current = seen;
    }
}
} // namespace atomic_detail

class AtomicStack
{
  public:
    static AtomicStack* Create();
    static void Destroy(AtomicStack* stack);

    bool IsEmpty();
    void Push(AtomicNode* node);
    // Pushes a chain already linked from first to last.
    void PushAll(AtomicNode* first, AtomicNode* last);
    AtomicNode* Pop();
    // Takes the whole chain at once (top first).
    AtomicNode* PopAll();
    uint64_t GetTag() { return atomic_detail::TagOf(atomic_detail::Load(&m_Top)); }

  private:
    AtomicWord2 m_Top;
};

// Any node that passes through a queue may end up as its dummy and be freed by Destroy, so queue
// nodes come from MallocWithLabel under kMemThread.
class AtomicQueue
{
  public:
    static AtomicQueue* Create();
    // The queue must be drained first.
    static void Destroy(AtomicQueue* queue);

    bool IsEmpty();
    void Enqueue(AtomicNode* node);
    void EnqueueAll(AtomicNode* first, AtomicNode* last);
    // Returns a node carrying the payload of the oldest item; it is not the node that was
    // enqueued (that one became the queue's dummy). The caller owns the returned node; while
    // other consumers run they may still read it, so it goes back to a node pool rather than
    // to the system heap.
    AtomicNode* Dequeue();

  private:
    AtomicWord2 m_Head;
    AtomicNode* m_Tail;
};

class TaggedAtomicPointer
{
  public:
    void Clear();
    uint64_t LoadTag();
    void* LoadPointer();
    AtomicWord2 Load();
    void Store(void* pointer, uint64_t tag);
    // Sets {null, newTag} and returns the old pointer.
    void* TakePointer(uint64_t newTag);
    // While the tag equals expectedTag, swaps the pointer for newPointer; false once the tag differs.
    bool ReplacePointerIfTag(void* newPointer, uint64_t expectedTag, void** oldPointer);
    // Swaps {expectedPointer, expectedTag} for {null, expectedTag + 1}; the pointer or null.
    void* TakeIfUnchanged(void* expectedPointer, uint64_t expectedTag);
    static void Pause();
    // Plain exchange of a node's next pointer, for chains that only one thread holds.
    static AtomicNode* SwapNext(AtomicNode* node, AtomicNode* newNext);

  private:
    AtomicWord2 m_Word = {nullptr, 0};
};
