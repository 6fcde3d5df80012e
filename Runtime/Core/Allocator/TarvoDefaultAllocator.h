#pragma once
// General-purpose allocator. Blocks of up to 384 bytes with 16-byte alignment come from a
// size-class heap whose spans answer ownership by address; larger or more aligned blocks are
// system-heap blocks, recorded in a pointer registry. Both kinds carry the 8-byte header, and
// ownership questions never touch foreign memory.
#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/PointerRegistry.h"
#include "Runtime/Core/Allocator/SmallBlockHeap.h"
#include "Runtime/Core/Threads/Mutex.h"

template <class LLAlloc> class TarvoDefaultAllocator : public BaseAllocator
{
  public:
    explicit TarvoDefaultAllocator(const char* name);
    ~TarvoDefaultAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    // Reallocate for a block that may belong to another allocator: *owned tells whether it is one
    // of this allocator's (null with *owned set is out of memory); foreign blocks are left alone.
    void* ReallocateIfOwned(void* block, size_t size, int alignment, bool* owned);
    // Blocks this allocator does not own are left alone.
    void Deallocate(void* block) override;
    bool TryDeallocate(void* block) override;
    bool Contains(const void* block) const override;
    size_t GetBlockSize(const void* block) const override;
    size_t GetUsedBytes() const override;
    size_t GetReservedBytes() const override;
    // Sampled whenever the counters are read: under concurrent use it can miss a short peak.
    size_t GetPeakUsedBytes() const override;
    size_t GetOverheadBytes() const override;
    int GetAllocationCount() const override;

    // The heap of small blocks, or null when it could not be set up.
    SmallBlockHeap* GetSmallBlockHeap() { return m_Small.IsActive() ? &m_Small : nullptr; }

  private:
    // Counters kept per registry shard, under that shard's lock, so threads do not share a line.
    struct alignas(64) Stripe
    {
        size_t used;
        size_t reserved;
        size_t overhead;
        long count;
    };

    bool RegisterBlock(void* block, size_t size);
    bool UnregisterBlock(void* block, size_t size);
    void Account(int shard, long sign, size_t size);

    void ReadTotals(size_t* used, long* count) const;

    SmallBlockHeap m_Small;
    mutable PointerRegistry m_Registry;
    Stripe m_Stripes[PointerRegistry::kShardCount];
    mutable size_t m_SampledPeak;
};

extern template class TarvoDefaultAllocator<LowLevelAllocator>;

// Allocator behind global operator new and delete. Blocks come straight from the system heap
// (so that sanitizers see their exact size); its own registry answers ownership questions, since
// asking the system heap about a pointer it did not hand out is undefined. Statistics stay 0.
class IphoneNewLabelAllocator : public BaseAllocator
{
  public:
    IphoneNewLabelAllocator();
    ~IphoneNewLabelAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    void Deallocate(void* block) override;
    bool TryDeallocate(void* block) override;
    bool Contains(const void* block) const override;
    size_t GetBlockSize(const void* block) const override;

  private:
    mutable PointerRegistry m_Registry;
};

// Guard-page allocator ("-debugallocator"): every block has a mapping of its own and ends right
// before a protected page, so an overrun faults at once.
class DebugAllocator : public BaseAllocator
{
  public:
    explicit DebugAllocator(const char* name);
    ~DebugAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    void Deallocate(void* block) override;
    bool Contains(const void* block) const override;
    size_t GetBlockSize(const void* block) const override;

    // 0 no guard page, 1 read-only guard page, 2 inaccessible guard page.
    void SetGuardMode(int mode) { m_GuardMode = mode; }
    int GetGuardMode() const { return m_GuardMode; }

  private:
    void* Reserve(size_t length);

    size_t m_PageSize;
    size_t m_Granularity;
    int m_GuardMode;
    mutable Mutex m_Mutex;
    mutable PointerRegistry m_Registry;
    uintptr_t m_NextAddressHint;
};
