#pragma once
// Interface of every engine allocator. Each allocator keeps its own counters; the memory manager
// routes labels to allocators and reads the counters for its out-of-memory overview.
#include <cstddef>
#include <cstdint>

class BaseAllocator
{
  public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator() {}

    virtual void* Allocate(size_t size, int alignment) = 0;
    virtual void* Reallocate(void* block, size_t size, int alignment) = 0;
    virtual void Deallocate(void* block) = 0;
    // Frees the block when this allocator owns it.
    virtual bool TryDeallocate(void* block);
    virtual bool Contains(const void* block) const = 0;
    // Size that was requested for the block.
    virtual size_t GetBlockSize(const void* block) const = 0;
    // The memory manager skips allocators that answer false when it looks for a block's owner.
    virtual bool IsAvailable() const { return true; }
    virtual bool CheckIntegrity() { return true; }
    virtual size_t GetUsedBytes() const { return m_UsedBytes; }
    virtual size_t GetReservedBytes() const { return m_ReservedBytes; }
    virtual size_t GetPeakUsedBytes() const { return m_PeakUsedBytes; }
    virtual size_t GetOverheadBytes() const { return m_OverheadBytes; }
    virtual int GetAllocationCount() const { return m_AllocationCount; }
    virtual void AttachThread(BaseAllocator* threadAllocator) { (void)threadAllocator; }
    virtual void DetachThread() {}
    virtual void EndFrame(bool final) { (void) final; }

    const char* GetName() const { return m_Name; }
    uint32_t GetIdentifier() const { return m_Identifier; }

  protected:
    void UpdatePeak()
    {
        if (m_UsedBytes > m_PeakUsedBytes)
            m_PeakUsedBytes = m_UsedBytes;
    }

    const char* m_Name;
    uint32_t m_Identifier;
    int m_AllocationCount = 0;
    size_t m_UsedBytes = 0;
    size_t m_ReservedBytes = 0;
    size_t m_PeakUsedBytes = 0;
    size_t m_OverheadBytes = 0;
};

// System-heap policy of the heap-based allocators.
struct LowLevelAllocator
{
    static void* Malloc(size_t size);
    static void* Realloc(void* block, size_t size);
    static void Free(void* block, size_t size = 0);
};

inline size_t AlignSize(size_t size, size_t alignment)
{
    return (size + alignment - 1) & ~(alignment - 1);
}

inline bool IsPointerAligned(const void* p, size_t alignment)
{
    return (reinterpret_cast<uintptr_t>(p) & (alignment - 1)) == 0;
}
