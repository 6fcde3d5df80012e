#pragma once
// Template body of DynamicHeapAllocator; included by its .cpp (and by tests that plug in their own
// system-heap policy).
#include "Runtime/Core/Allocator/DynamicHeapAllocator.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "Runtime/Core/Allocator/AllocationHeader.h"
#include "Runtime/Core/Allocator/Tlsf.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Threads/Thread.h"

namespace dynamic_heap_detail
{
struct OptionalLock
{
    OptionalLock(Mutex& mutex, bool lock) : m_Mutex(lock ? &mutex : nullptr)
    {
        if (m_Mutex)
            m_Mutex->Lock();
    }
    ~OptionalLock()
    {
        if (m_Mutex)
            m_Mutex->Unlock();
    }
    Mutex* m_Mutex;
};

inline void SleepMilliseconds(int ms)
{
    timespec ts = {ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}
}

template<class LLAlloc>
DynamicHeapAllocator<LLAlloc>::DynamicHeapAllocator(size_t poolSize, size_t splitSize, bool useLocking, const char* name)
    : BaseAllocator(name), m_SplitSize(splitSize), m_UseLocking(useLocking), m_PoolSize(poolSize)
{
    m_SmallPools.prev = m_SmallPools.next = &m_SmallPools;
    m_LargePools.prev = m_LargePools.next = &m_LargePools;
}

template<class LLAlloc>
DynamicHeapAllocator<LLAlloc>::~DynamicHeapAllocator()
{
    Mutex::AutoLock lock(m_Mutex);
    PoolElement* lists[2] = {&m_SmallPools, &m_LargePools};
    for (PoolElement* list : lists)
    {
        for (PoolElement* pool = list->next; pool != list;)
        {
            PoolElement* next = pool->next;
            tlsf::Destroy(pool->tlsf);
            LLAlloc::Free(pool->memory, pool->size);
            LLAlloc::Free(pool, sizeof(PoolElement));
            pool = next;
        }
        list->prev = list->next = list;
    }
    // Large blocks still alive belong to their holders; their records go with the allocator.
    while (m_LargeAllocations)
    {
        LargeAllocation* next = m_LargeAllocations->next;
        LLAlloc::Free(m_LargeAllocations, sizeof(LargeAllocation));
        m_LargeAllocations = next;
    }
}

template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::NeedsLock() const
{
    return m_UseLocking || !IsMainThread();
}

template<class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::PoolElement& DynamicHeapAllocator<LLAlloc>::ListFor(size_t roundedSize)
{
    return roundedSize < m_SplitSize ? m_SmallPools : m_LargePools;
}

template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::MoveToFront(PoolElement& list, PoolElement* pool)
{
    Mutex::AutoLock lock(m_Mutex);
    if (list.next == pool)
        return;
    pool->prev->next = pool->next;
    pool->next->prev = pool->prev;
    pool->next = list.next;
    pool->prev = &list;
    list.next->prev = pool;
    list.next = pool;
}

template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::AllocateFromPool(PoolElement* pool, size_t size, int alignment)
{
    void* block = tlsf::MemAlign(pool->tlsf, static_cast<size_t>(alignment), size);
    if (block == nullptr)
        return nullptr;
    pool->allocationCount++;
    m_UsedBytes += tlsf::BlockSize(block);
    UpdatePeak();
    m_AllocationCount++;
    return block;
}

template<class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::PoolElement* DynamicHeapAllocator<LLAlloc>::CreatePool(PoolElement& list, size_t requestSize)
{
    size_t poolSize = m_PoolSize;
    void* memory = LLAlloc::Malloc(poolSize);
    while (memory == nullptr && poolSize / 2 > 2 * requestSize)
    {
        poolSize /= 2;
        memory = LLAlloc::Malloc(poolSize);
    }
    if (memory == nullptr)
        return nullptr;
    void* instance = tlsf::CreateWithPool(memory, poolSize);
    PoolElement* pool = instance ? static_cast<PoolElement*>(LLAlloc::Malloc(sizeof(PoolElement))) : nullptr;
    if (pool == nullptr)
    {
        LLAlloc::Free(memory, poolSize);
        return nullptr;
    }
    m_ReservedBytes += poolSize;
    pool->tlsf = instance;
    pool->memory = memory;
    pool->size = static_cast<uint32_t>(poolSize);
    pool->allocationCount = 0;
    Mutex::AutoLock lock(m_Mutex);
    pool->next = list.next;
    pool->prev = &list;
    list.next->prev = pool;
    list.next = pool;
    return pool;
}

template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::AllocateLarge(size_t size, int alignment)
{
    const size_t align = AllocationHeader::EffectiveAlignment(alignment);
    size_t systemSize;
    if (!AllocationHeader::SystemSize(size, align, &systemSize))
        return nullptr;
    void* systemBlock = nullptr;
    for (int attempt = 1;; ++attempt)
    {
        systemBlock = LLAlloc::Malloc(systemSize);
        if (systemBlock != nullptr)
            break;
        if (attempt == 5)
        {
            PrintToConsole("DynamicHeapAllocator out of memory - Could not get memory for large allocation %llu!\n", static_cast<unsigned long long>(size));
            return nullptr;
        }
        PrintToConsole("DynamicHeapAllocator allocation probe %d failed - Could not get memory for large allocation %llu.\n", attempt, static_cast<unsigned long long>(size));
        dynamic_heap_detail::SleepMilliseconds(50 * attempt);
    }
    LargeAllocation* record = static_cast<LargeAllocation*>(LLAlloc::Malloc(sizeof(LargeAllocation)));
    if (record == nullptr)
    {
        LLAlloc::Free(systemBlock, systemSize);
        return nullptr;
    }
    void* block = AllocationHeader::Layout(systemBlock, size, align);
    record->systemBlock = systemBlock;
    record->block = block;
    record->systemSize = systemSize;
    record->size = size;
    record->next = m_LargeAllocations;
    m_LargeAllocations = record;
    m_ReservedBytes += size;
    m_UsedBytes += size;
    m_OverheadBytes += systemSize - size;
    UpdatePeak();
    m_AllocationCount++;
    return block;
}

template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Allocate(size_t size, int alignment)
{
    dynamic_heap_detail::OptionalLock lock(m_Mutex, m_UseLocking);
    const size_t align = static_cast<size_t>(alignment < 1 ? 1 : alignment);
    size_t rounded;
    if (__builtin_add_overflow(size, align - 1, &rounded))
    {
        ErrorString("Size overflow in allocator.");
        return nullptr;
    }
    rounded &= ~(align - 1);
    if (rounded > 32)
    {
        const int s = 63 - __builtin_clzll(rounded);
        const size_t granule = (size_t(1) << (s - 5)) - 1;
        if (__builtin_add_overflow(rounded, granule, &rounded))
        {
            ErrorString("Size overflow in allocator.");
            return nullptr;
        }
        rounded &= ~granule;
    }

    PoolElement& list = ListFor(rounded);
    if (size < m_PoolSize)
    {
        if (list.next != &list)
        {
            if (void* block = AllocateFromPool(list.next, rounded, alignment))
                return block;
        }
        if (size < m_PoolSize / 4)
        {
            for (PoolElement* pool = list.next; pool != &list; pool = pool->next)
            {
                if (void* block = AllocateFromPool(pool, rounded, alignment))
                {
                    MoveToFront(list, pool);
                    return block;
                }
            }
            if (PoolElement* pool = CreatePool(list, size))
            {
                if (void* block = AllocateFromPool(pool, rounded, alignment))
                    return block;
            }
        }
    }
    return AllocateLarge(size, alignment);
}

template<class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::PoolElement* DynamicHeapAllocator<LLAlloc>::FindPool(const void* block) const
{
    const PoolElement* lists[2] = {&m_SmallPools, &m_LargePools};
    for (const PoolElement* list : lists)
    {
        for (PoolElement* pool = list->next; pool != list; pool = pool->next)
        {
            if (pool->ContainsPtr(block))
                return pool;
        }
    }
    return nullptr;
}

template<class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::LargeAllocation* DynamicHeapAllocator<LLAlloc>::FindLarge(const void* block, LargeAllocation** previous) const
{
    LargeAllocation* prev = nullptr;
    for (LargeAllocation* record = m_LargeAllocations; record; prev = record, record = record->next)
    {
        if (record->block == block)
        {
            if (previous)
                *previous = prev;
            return record;
        }
    }
    return nullptr;
}

template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::TryDeallocate(void* block)
{
    if (block == nullptr)
        return true;
    dynamic_heap_detail::OptionalLock lock(m_Mutex, m_UseLocking);
    if (PoolElement* pool = FindPool(block))
    {
        m_UsedBytes -= tlsf::BlockSize(block);
        m_AllocationCount--;
        pool->allocationCount--;
        tlsf::Free(pool->tlsf, block);
        if (pool->allocationCount == 0)
        {
            Mutex::AutoLock listLock(m_Mutex);
            pool->prev->next = pool->next;
            pool->next->prev = pool->prev;
            tlsf::Destroy(pool->tlsf);
            m_ReservedBytes -= pool->size;
            LLAlloc::Free(pool->memory, pool->size);
            LLAlloc::Free(pool, sizeof(PoolElement));
        }
        return true;
    }
    LargeAllocation* previous = nullptr;
    if (LargeAllocation* record = FindLarge(block, &previous))
    {
        m_UsedBytes -= record->size;
        m_OverheadBytes -= record->systemSize - record->size;
        m_AllocationCount--;
        if (previous)
            previous->next = record->next;
        else
            m_LargeAllocations = record->next;
        m_ReservedBytes -= record->size;
        LLAlloc::Free(record->systemBlock, record->systemSize);
        LLAlloc::Free(record, sizeof(LargeAllocation));
        return true;
    }
    return false;
}

template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::Deallocate(void* block)
{
    TryDeallocate(block);
}

template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Reallocate(void* block, size_t size, int alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    if (size == 0)
    {
        Deallocate(block);
        return nullptr;
    }
    size_t oldSize;
    {
        dynamic_heap_detail::OptionalLock lock(m_Mutex, m_UseLocking);
        if (PoolElement* pool = FindPool(block))
        {
            oldSize = tlsf::BlockSize(block);
            const size_t align = static_cast<size_t>(alignment < 1 ? 1 : alignment);
            void* result = IsPointerAligned(block, align) ? tlsf::ReallocInPlace(pool->tlsf, block, AlignSize(size, align)) : nullptr;
            if (result != nullptr)
            {
                m_UsedBytes += tlsf::BlockSize(result);
                m_UsedBytes -= oldSize;
                UpdatePeak();
                return result;
            }
        }
        else
            oldSize = AllocationHeader::GetSize(block);
    }
    void* newBlock = Allocate(size, alignment);
    if (newBlock == nullptr)
        return nullptr;
    memcpy(newBlock, block, size < oldSize ? size : oldSize);
    Deallocate(block);
    return newBlock;
}

template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::Contains(const void* block) const
{
    dynamic_heap_detail::OptionalLock lock(m_Mutex, NeedsLock());
    return FindPool(block) != nullptr || FindLarge(block, nullptr) != nullptr;
}

template<class LLAlloc>
size_t DynamicHeapAllocator<LLAlloc>::GetBlockSize(const void* block) const
{
    dynamic_heap_detail::OptionalLock lock(m_Mutex, NeedsLock());
    if (FindPool(block))
        return tlsf::BlockSize(block);
    return AllocationHeader::GetSize(block);
}

template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::CheckIntegrity()
{
    Mutex::AutoLock lock(m_Mutex);
    bool ok = true;
    const PoolElement* lists[2] = {&m_SmallPools, &m_LargePools};
    for (const PoolElement* list : lists)
    {
        for (PoolElement* pool = list->next; pool != list; pool = pool->next)
        {
            ok = tlsf::Check(pool->tlsf) && ok;
            tlsf::WalkPool(pool->tlsf, nullptr, nullptr);
        }
    }
    return ok;
}

template<class LLAlloc>
int DynamicHeapAllocator<LLAlloc>::GetPoolCount() const
{
    dynamic_heap_detail::OptionalLock lock(m_Mutex, NeedsLock());
    int count = 0;
    const PoolElement* lists[2] = {&m_SmallPools, &m_LargePools};
    for (const PoolElement* list : lists)
        for (PoolElement* pool = list->next; pool != list; pool = pool->next)
            ++count;
    return count;
}

template<class LLAlloc>
int DynamicHeapAllocator<LLAlloc>::GetLargeBlockCount() const
{
    dynamic_heap_detail::OptionalLock lock(m_Mutex, NeedsLock());
    int count = 0;
    for (LargeAllocation* record = m_LargeAllocations; record; record = record->next)
        ++count;
    return count;
}

