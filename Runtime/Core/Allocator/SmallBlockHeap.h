#pragma once
// Size-class heap for blocks of 1-384 bytes, carved from 1 MB spans of one address range that the
// process reserves once. Ownership is a range check plus a span-table read (no lock, no per-block
// record); a span is recorded only when a heap takes it. Each thread keeps a small cache of free
// blocks per heap and size class, so the common allocation and free touch no shared line; the
// cache spills to and refills from the heap's per-class lists in batches. Statistics are kept per
// thread and summed when read.
//
// Every block sits behind a 16-byte slot prefix: a free-list link, then the 8-byte allocation
// header ((size << 1), 0 while the slot is free).
#include <cstddef>
#include <cstdint>

class SmallBlockHeap
{
  public:
    // Classes every 16 bytes; the limit lies above the engine's common per-object records (a
    // material and its shared data are ~300 bytes each and are made per draw in some scenes).
    static constexpr int kClassCount = 24;
    static constexpr size_t kMaxSize = kClassCount * 16;
    static constexpr int kMaxHeaps = 32;

    SmallBlockHeap();
    // Spans go back to the range when no block is live; otherwise they stay reserved (a late free
    // of such a block is dropped by the memory manager).
    ~SmallBlockHeap();
    SmallBlockHeap(const SmallBlockHeap&) = delete;
    SmallBlockHeap& operator=(const SmallBlockHeap&) = delete;

    // False when no range or heap slot could be had: the owner then uses its other path.
    bool IsActive() const { return m_Slot >= 0; }

    // size in 1..kMaxSize, 16-byte aligned result; null when no memory is left.
    void* Allocate(size_t size);
    // -1: not in the range at all; 0: in the range but not a live block of this heap; 1: freed.
    int TryFree(void* block);
    // A live block of this heap.
    bool Contains(const void* block) const;
    // The block's capacity when it is a live block of this heap, else 0.
    size_t CapacityOf(const void* block) const;
    // Sets a live block's size in place; the new size must fit its capacity.
    void Resize(void* block, size_t size);

    // Sums of all threads' counters.
    void ReadCounters(size_t* usedBytes, long* count) const;

    // True for any address of the reserved range (live, free or orphaned blocks).
    static bool InRange(const void* p);
    // Frees a live block of any heap by its owner, whatever label it is freed under; a block whose
    // heap is gone is dropped. False when the pointer is no live block start in the range.
    static bool FreeByOwner(void* block);

    // Per-class central lists, each behind its own lock.
    struct alignas(64) Central
    {
        int lock;
        void* batches; // chains of free slots; the head's payload holds the next chain and its length
        char* cursor;  // uncarved part of the current span
        char* end;
    };

  private:
    friend struct SmallBlockHeapAccess;
    void FreeSlot(char* slot, int cls);

    int m_Slot;
    uint32_t m_Generation;
    uint32_t m_FirstSpan; // span index + 1, chained through the span table
    size_t m_RetiredUsed;
    long m_RetiredCount;
    Central m_Central[kClassCount];
};
