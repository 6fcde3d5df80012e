#pragma once
// Allocators for short-lived memory: a per-thread stack allocator behind label TempAlloc (found
// through one TLS allocator), and a lock-free linear allocator behind label TempJobAlloc whose
// blocks any thread may free.
#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/PointerRegistry.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Threads/Mutex.h"

class StackAllocator final : public BaseAllocator
{
public:
    StackAllocator(size_t blockSize, MemLabel overflowLabel, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    void Deallocate(void* block) override;
    bool TryDeallocate(void* block) override;
    bool Contains(const void* block) const override;
    size_t GetBlockSize(const void* block) const override;
    void EndFrame(bool final) override;

    MemLabel GetOverflowLabel() const { return m_OverflowLabel; }
    size_t GetStackBlockSize() const { return m_BlockSize; }
    void SetRequestedBlockSize(size_t size) { m_RequestedBlockSize = size; }
    bool IsEmpty() const { return m_Top == nullptr; }
    // True when the block lies in this stack's own memory (not in the overflow allocator).
    bool InOwnBlock(const void* block) const { return block >= m_Block && block < m_Block + m_BlockSize; }

    // Inline paths for the common case: a block that fits with 16-byte alignment, and freeing the
    // top. Null and false send the caller to the full operations.
    void* TryAllocateInBlock(size_t size)
    {
        char* freePosition = m_Top ? m_Top + (SizeWordOf(m_Top) >> 1) : m_Block;
        char* start = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(freePosition) + 15) & ~uintptr_t(15));
        const size_t need = (size + 16 + 15) & ~size_t(15);
        if (size > 0x7FFFFFFF || start + need > m_Block + m_BlockSize || m_Block == nullptr)
            return nullptr;
        char* block = start + 16;
        *reinterpret_cast<char**>(block - 16) = m_Top;
        SizeWordOf(block) = static_cast<uint32_t>(size << 1);
        m_Top = block;
        m_UsedBytes += size;
        m_OverheadBytes += 16;
        UpdatePeak();
        m_AllocationCount++;
        return block;
    }
    bool TryFreeTop(void* block)
    {
        if (block != m_Top || block == nullptr)
            return false;
        m_UsedBytes -= SizeWordOf(block) >> 1;
        m_OverheadBytes -= 16;
        m_AllocationCount--;
        m_Top = *reinterpret_cast<char**>(m_Top - 16);
        while (m_Top != nullptr && (SizeWordOf(m_Top) & 1) != 0)
            m_Top = *reinterpret_cast<char**>(m_Top - 16);
        return true;
    }

private:
    static uint32_t& SizeWordOf(const void* block) { return *reinterpret_cast<uint32_t*>(const_cast<char*>(static_cast<const char*>(block)) - 8); }
    char* FreePosition() const;
    BaseAllocator* OverflowAllocator() const;

    char* m_Block;
    size_t m_BlockSize;
    size_t m_RequestedBlockSize;
    MemLabel m_OverflowLabel;
    char* m_Top;
};

// The calling thread's stack allocator (set by TLSAllocator::AttachThread), or null.
extern constinit thread_local BaseAllocator* t_TempThreadAllocator __attribute__((tls_model("initial-exec")));
inline StackAllocator* GetThreadStackAllocator()
{
    return static_cast<StackAllocator*>(t_TempThreadAllocator);
}

template<class Alloc>
class TLSAllocator : public BaseAllocator
{
public:
    static constexpr int kMaxThreads = 128;

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    void Deallocate(void* block) override;
    bool TryDeallocate(void* block) override;
    bool Contains(const void* block) const override;
    size_t GetBlockSize(const void* block) const override;
    bool IsAvailable() const override;
    bool CheckIntegrity() override { return true; }
    size_t GetUsedBytes() const override;
    size_t GetReservedBytes() const override;
    size_t GetOverheadBytes() const override;
    size_t GetPeakUsedBytes() const override { return 0; }
    int GetAllocationCount() const override { return 0; }
    void AttachThread(BaseAllocator* threadAllocator) override;
    void DetachThread() override;
    void EndFrame(bool final) override;

    // The calling thread's allocator, or null.
    Alloc* GetCurrentAllocator() const;
    // True when the block lies in the own memory of any thread's allocator.
    bool IsInAnyThreadBlock(const void* block) const;

private:
    Alloc* m_ThreadAllocators[kMaxThreads];
};

extern template class TLSAllocator<StackAllocator>;

class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
    ThreadsafeLinearAllocator(int blockSize, int maxBlocks, const char* name);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    void Deallocate(void* block) override;
    bool TryDeallocate(void* block) override;
    bool Contains(const void* block) const override;
    size_t GetBlockSize(const void* block) const override;
    size_t GetUsedBytes() const override;
    size_t GetReservedBytes() const override;
    void EndFrame(bool final) override;

    int GetBlockCount() const { return __atomic_load_n(&m_BlockCount, __ATOMIC_ACQUIRE); }
    int GetOverflowCount() const { return __atomic_load_n(&m_OverflowCount, __ATOMIC_ACQUIRE); }

private:
    struct BlockRecord
    {
        char* memory;
        int usedBytes;
        int liveCount;
    };

    bool AddOrReuseBlock(int expectedCurrent);

    BlockRecord* m_Blocks;
    int m_CurrentBlock;
    int m_BlockCount;
    int m_OverflowCount;
    int m_BlockSize;
    int m_MaxBlocks;
    mutable Mutex m_Mutex;
    int m_FrameIndex;
    int m_FrameLiveCounts[4];
    bool m_LeakReported;
    // Blocks served by the overflow label: they start inside their label-3 block, so that
    // allocator cannot tell they are there.
    mutable PointerRegistry m_OverflowBlocks;
};
