#pragma once
// The inputs and outputs of a playable live in pooled blocks of five size classes (4 to 64 entries
// reserved). Blocks are recycled, never freed while the pool lives; the director refills a class
// that ran dry once per frame so that evaluation allocates nothing.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/AtomicContainers.h"

#include <atomic>
#include <cstdint>

class Playable;

struct PortConnection
{
    float weight;
    Playable* playable;
};

struct PlayablePortBlock
{
    AtomicNode link; // first: the free lists hold the block by it
    dynamic_array<PortConnection> inputs;
    dynamic_array<PortConnection> outputs;
    int32_t sizeClass = 0;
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

    // Both arrays come back empty.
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
