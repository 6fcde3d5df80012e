#include "Runtime/Animation/Playables/PlayablePorts.h"

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
PlayablePortPool* g_PortPool = nullptr;

PlayablePortBlock* BlockOf(AtomicNode* node)
{
    return reinterpret_cast<PlayablePortBlock*>(node);
}
} // namespace

static_assert(offsetof(PlayablePortBlock, link) == 0, "the free lists hold a block by its first member");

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
            TARVO_DELETE(BlockOf(node), kMemDirector);
        AtomicStack::Destroy(m_Free[c]);
    }
}

PlayablePortBlock* PlayablePortPool::NewBlock(int sizeClass)
{
    PlayablePortBlock* block = TARVO_NEW(PlayablePortBlock, kMemDirector)();
    block->sizeClass = sizeClass;
    block->inputs.reserve(PortClassCapacity(sizeClass));
    block->outputs.reserve(PortClassCapacity(sizeClass));
    m_Created[sizeClass].fetch_add(1, std::memory_order_relaxed);
    return block;
}

PlayablePortBlock* PlayablePortPool::Acquire(int sizeClass)
{
    PlayablePortBlock* block = nullptr;
    if (AtomicNode* node = m_Free[sizeClass]->Pop())
        block = BlockOf(node);
    else
    {
        block = NewBlock(sizeClass);
        int32_t expected = 0;
        m_FreshAllocated.compare_exchange_strong(expected, 1, std::memory_order_relaxed);
    }
    m_InUse[sizeClass].fetch_add(1, std::memory_order_relaxed);
    block->inputs.clear();
    block->outputs.clear();
    return block;
}

void PlayablePortPool::Release(PlayablePortBlock* block)
{
    if (block == nullptr)
        return;
    m_InUse[block->sizeClass].fetch_sub(1, std::memory_order_relaxed);
    m_Free[block->sizeClass]->Push(&block->link);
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
        const int64_t n = int64_t(double(CreatedCount(c)) * m_RefillMultiplier);
        for (int64_t i = 0; i < n; ++i)
            m_Free[c]->Push(&NewBlock(c)->link);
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
