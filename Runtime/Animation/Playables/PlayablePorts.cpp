/*
 * Recycles the blocks that store a playable's input and output connections, with one free list per
 * size class. Acquire pops a block or allocates one, Release pushes it back, and Refill tops up
 * exhausted classes if Acquire had to allocate since the last refill. A block doesn't store its
 * class: SizeClass derives it from the capacity, and the position of the free-list link follows
 * from that.
 */
#include "Runtime/Animation/Playables/PlayablePorts.h"

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>
#include <new>

namespace
{
PlayablePortPool* g_PortPool = nullptr;

constexpr size_t kCacheLine = 64;

size_t InlineCapacity(int sizeClass)
{
    return PortClassCapacity(sizeClass);
}

size_t LinkOffset(int sizeClass)
{
    // For class 0 this is 32 + 2 * 4 * 16 = 160 bytes.
    return sizeof(PlayablePortBlock) + 2 * InlineCapacity(sizeClass) * sizeof(PortConnection);
}
} // namespace

static_assert(sizeof(PlayablePortBlock) == 32, "the header and the first two inputs share one cache line");
static_assert(sizeof(PortConnection) == 16 && alignof(PortConnection) <= alignof(PlayablePortBlock),
              "entries follow the header without padding");

int PlayablePortBlock::SizeClass() const
{
    // Relies on power-of-two capacities: 4 has two trailing zero bits and gives class 0, 64 gives
    // 4. A grown block of 128 gives 5 and is clamped to 4, the class it came from.
    const int c = __builtin_ctz(uint32_t(inputs.m_Capacity)) - 2;
    return c < kPortSizeClassCount ? c : kPortSizeClassCount - 1;
}

AtomicNode* PlayablePortBlock::Link()
{
    return reinterpret_cast<AtomicNode*>(reinterpret_cast<char*>(this) + LinkOffset(SizeClass()));
}

PlayablePortBlock* PlayablePortBlock::FromLink(AtomicNode* link, int sizeClass)
{
    return reinterpret_cast<PlayablePortBlock*>(reinterpret_cast<char*>(link) - LinkOffset(sizeClass));
}

PlayablePortBlock* PlayablePortBlock::Create(int sizeClass)
{
    void* memory = TARVO_MALLOC_ALIGNED(kMemDirector, LinkOffset(sizeClass) + sizeof(AtomicNode), kCacheLine);
    PlayablePortBlock* block = new (memory) PlayablePortBlock();
    // Set ahead of Reset and Link, which both derive the class from it.
    block->inputs.m_Capacity = block->outputs.m_Capacity = uint32_t(InlineCapacity(sizeClass));
    block->Reset();
    new (block->Link()) AtomicNode();
    return block;
}

void PlayablePortBlock::Reset()
{
    const int sizeClass = SizeClass();
    if (inputs.m_Data != nullptr && inputs.m_Data != InlineEntries())
        TARVO_FREE(kMemDirector, inputs.m_Data); // one heap buffer holds both lists
    // Brings a grown 128 back to the 64 of the largest class.
    const uint32_t capacity = uint32_t(InlineCapacity(sizeClass));
    inputs.m_Data = InlineEntries();
    outputs.m_Data = InlineEntries() + capacity;
    inputs.m_Capacity = outputs.m_Capacity = capacity;
    inputs.m_Size = outputs.m_Size = 0;
}

// For the largest class only: doubling a capacity of 4 would make SizeClass report 1 and shift
// Link to another offset. Going from 64 to 128 allocates 256 entries, with the outputs starting at
// entry 128.
void PlayablePortBlock::Grow()
{
    const uint32_t capacity = inputs.m_Capacity * 2;
    PortConnection* entries =
        static_cast<PortConnection*>(TARVO_MALLOC(kMemDirector, 2 * size_t(capacity) * sizeof(PortConnection)));
    std::memcpy(entries, inputs.m_Data, inputs.m_Size * sizeof(PortConnection));
    std::memcpy(entries + capacity, outputs.m_Data, outputs.m_Size * sizeof(PortConnection));
    if (inputs.m_Data != InlineEntries())
        TARVO_FREE(kMemDirector, inputs.m_Data);
    inputs.m_Data = entries;
    outputs.m_Data = entries + capacity;
    inputs.m_Capacity = outputs.m_Capacity = capacity;
}

void PlayablePortBlock::Destroy(PlayablePortBlock* block)
{
    block->Reset();
    block->~PlayablePortBlock();
    TARVO_FREE(kMemDirector, block);
}

PlayablePortPool::PlayablePortPool(float refillMultiplier) : m_RefillMultiplier(refillMultiplier)
{
    for (int c = 0; c < kPortSizeClassCount; ++c)
    {
        m_Free[c] = AtomicStack::Create();
        m_Created[c].store(0, std::memory_order_relaxed);
        m_InUse[c].store(0, std::memory_order_relaxed);
    }
}

PlayablePortPool::~PlayablePortPool()
{
    for (int c = 0; c < kPortSizeClassCount; ++c)
    {
        while (AtomicNode* node = m_Free[c]->Pop())
            PlayablePortBlock::Destroy(PlayablePortBlock::FromLink(node, c));
        AtomicStack::Destroy(m_Free[c]);
    }
}

PlayablePortBlock* PlayablePortPool::NewBlock(int sizeClass)
{
    m_Created[sizeClass].fetch_add(1, std::memory_order_relaxed);
    return PlayablePortBlock::Create(sizeClass);
}

PlayablePortBlock* PlayablePortPool::Acquire(int sizeClass)
{
    PlayablePortBlock* block = nullptr;
    if (AtomicNode* node = m_Free[sizeClass]->Pop())
        block = PlayablePortBlock::FromLink(node, sizeClass);
    else
    {
        block = NewBlock(sizeClass);
        int32_t expected = 0;
        // Lets the next Refill run. NewBlock leaves the flag alone, so blocks made by Refill don't
        // trigger another one.
        m_FreshAllocated.compare_exchange_strong(expected, 1, std::memory_order_relaxed);
    }
    m_InUse[sizeClass].fetch_add(1, std::memory_order_relaxed);
    block->Reset();
    return block;
}

// A heap buffer stays with the block until the next Acquire or Destroy resets it.
void PlayablePortPool::Release(PlayablePortBlock* block)
{
    if (block == nullptr)
        return;
    const int sizeClass = block->SizeClass();
    m_InUse[sizeClass].fetch_sub(1, std::memory_order_relaxed);
    m_Free[sizeClass]->Push(block->Link());
}

void PlayablePortPool::Refill()
{
    int32_t expected = 1;
    if (!m_FreshAllocated.compare_exchange_strong(expected, 0, std::memory_order_relaxed))
        return;
    for (int c = 0; c < kPortSizeClassCount; ++c)
    {
        if (!m_Free[c]->IsEmpty())
            continue;
        // With 3 blocks created and a multiplier of 1, 3 more are added and the count becomes 6. A
        // class never used has a count of 0 and gets none.
        const int64_t n = int64_t(double(CreatedCount(c)) * m_RefillMultiplier);
        for (int64_t i = 0; i < n; ++i)
            m_Free[c]->Push(NewBlock(c)->Link());
    }
}

PlayablePortPool* GetPlayablePortPool()
{
    return g_PortPool;
}

void SetPlayablePortPool(PlayablePortPool* pool)
{
    g_PortPool = pool;
}
