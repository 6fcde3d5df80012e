#pragma once
// Pool-based heap: small and medium blocks come from large pools managed by TLSF; blocks of the
// pool size or larger go straight to the system heap. Pools are released as soon as they empty.
#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

template <class LLAlloc> class DynamicHeapAllocator : public BaseAllocator
{
  public:
    DynamicHeapAllocator(size_t poolSize, size_t splitSize, bool useLocking, const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    void Deallocate(void* block) override;
    bool TryDeallocate(void* block) override;
    bool Contains(const void* block) const override;
    size_t GetBlockSize(const void* block) const override;
    bool CheckIntegrity() override;

    // Pool count of both lists and large-block count, for tests and statistics.
    int GetPoolCount() const;
    int GetLargeBlockCount() const;

  private:
    struct PoolElement
    {
        PoolElement* prev;
        PoolElement* next;
        void* tlsf;
        void* memory;
        uint32_t size;
        int allocationCount;
        bool ContainsPtr(const void* p) const { return p >= memory && p < static_cast<const char*>(memory) + size; }
    };
    struct LargeAllocation
    {
        LargeAllocation* next;
        void* systemBlock;
        void* block;
        size_t systemSize;
        size_t size;
    };

    PoolElement* FindPool(const void* block) const;
    PoolElement& ListFor(size_t roundedSize);
    PoolElement* CreatePool(PoolElement& list, size_t requestSize);
    void MoveToFront(PoolElement& list, PoolElement* pool);
    void* AllocateFromPool(PoolElement* pool, size_t size, int alignment);
    void* AllocateLarge(size_t size, int alignment);
    LargeAllocation* FindLarge(const void* block, LargeAllocation** previous) const;
    bool NeedsLock() const;

    size_t m_SplitSize;
    PoolElement m_SmallPools; // sentinels of the two circular lists
    PoolElement m_LargePools;
    mutable Mutex m_Mutex;
    bool m_UseLocking;
    size_t m_PoolSize;
    LargeAllocation* m_LargeAllocations = nullptr;
};

extern template class DynamicHeapAllocator<LowLevelAllocator>;
