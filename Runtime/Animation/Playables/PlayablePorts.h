#pragma once
// The inputs and outputs of a playable live in pooled blocks of five size classes (4 to 64 entries
// reserved). Blocks are recycled, never freed while the pool lives; the director refills a class
// that ran dry once per frame so that evaluation allocates nothing.
#include "Runtime/Core/Threads/AtomicContainers.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class Playable;

struct PortConnection
{
    float weight;
    Playable* playable;
};

// The entries of one side of a block: stored in the block itself, on the heap only once the largest
// class outgrew its reserve (PlayablePortBlock::Grow).
class PortList
{
  public:
    size_t size() const { return m_Size; }
    size_t capacity() const { return m_Capacity; }
    bool empty() const { return m_Size == 0; }
    PortConnection* begin() { return m_Data; }
    PortConnection* end() { return m_Data + m_Size; }
    const PortConnection* begin() const { return m_Data; }
    const PortConnection* end() const { return m_Data + m_Size; }
    PortConnection& operator[](size_t index) { return m_Data[index]; }
    const PortConnection& operator[](size_t index) const { return m_Data[index]; }
    // The caller grows the block first when it is full.
    void push_back(const PortConnection& entry) { m_Data[m_Size++] = entry; }
    void clear() { m_Size = 0; }

  private:
    friend struct PlayablePortBlock;

    PortConnection* m_Data = nullptr;
    uint32_t m_Size = 0;
    uint32_t m_Capacity = 0;
};

// One allocation on a cache line's start: this header, the input entries (the first two share the
// header's line, so the evaluation walk finds a small node's inputs in one line), the output
// entries, then the free-list link.
struct PlayablePortBlock
{
    PortList inputs;
    PortList outputs;

    int SizeClass() const;
    // The largest class past its reserve: both lists move to the heap with twice the capacity.
    void Grow();

  private:
    friend class PlayablePortPool;

    static PlayablePortBlock* Create(int sizeClass);
    static void Destroy(PlayablePortBlock* block);
    static PlayablePortBlock* FromLink(AtomicNode* link, int sizeClass);
    AtomicNode* Link();
    // Both lists empty, back in the block's own storage.
    void Reset();
    PortConnection* InlineEntries() { return reinterpret_cast<PortConnection*>(this + 1); }
};

constexpr int kPortSizeClassCount = 5;
constexpr size_t PortClassCapacity(int sizeClass)
{
    return size_t(4) << sizeClass;
}

class PlayablePortPool
{
  public:
    explicit PlayablePortPool(float refillMultiplier = 1.0f);
    ~PlayablePortPool();
    PlayablePortPool(const PlayablePortPool&) = delete;
    PlayablePortPool& operator=(const PlayablePortPool&) = delete;

    // Both lists come back empty.
    PlayablePortBlock* Acquire(int sizeClass);
    // Contents are kept (the next Acquire empties them).
    void Release(PlayablePortBlock* block);
    // After a fresh allocation: every class with an empty free list gets as many new blocks as it
    // ever created (times the multiplier).
    void Refill();

    int64_t CreatedCount(int sizeClass) const { return m_Created[sizeClass].load(std::memory_order_relaxed); }
    int64_t InUseCount(int sizeClass) const { return m_InUse[sizeClass].load(std::memory_order_relaxed); }
    bool FreshBlockAllocated() const { return m_FreshAllocated.load(std::memory_order_relaxed) != 0; }

  private:
    PlayablePortBlock* NewBlock(int sizeClass);

    AtomicStack* m_Free[kPortSizeClassCount];
    std::atomic<int64_t> m_Created[kPortSizeClassCount];
    std::atomic<int64_t> m_InUse[kPortSizeClassCount];
    std::atomic<int32_t> m_FreshAllocated{0};
    float m_RefillMultiplier;
};

// The pool the director creates (null before it and in tests that make their own).
PlayablePortPool* GetPlayablePortPool();
void SetPlayablePortPool(PlayablePortPool* pool);
