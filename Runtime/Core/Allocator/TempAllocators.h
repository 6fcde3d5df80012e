#pragma once
// Allocators for short-lived memory: a per-thread stack allocator behind label TempAlloc (found
// through one TLS allocator), and a lock-free linear allocator behind label TempJobAlloc whose
// blocks any thread may free.
#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/PointerRegistry.h"
#include "Runtime/Core/Allocator/TempStackState.h"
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
    size_t GetUsedBytes() const override { return __atomic_load_n(&m_State.used, __ATOMIC_RELAXED); }
    size_t GetPeakUsedBytes() const override { return __atomic_load_n(&m_State.peak, __ATOMIC_RELAXED); }
    // Every block carries a 16-byte header.
    size_t GetOverheadBytes() const override { return static_cast<size_t>(GetAllocationCount()) * 16; }
    int GetAllocationCount() const override
    {
        return static_cast<int>(__atomic_load_n(&m_State.count, __ATOMIC_RELAXED));
    }

    MemLabel GetOverflowLabel() const { return m_OverflowLabel; }
    size_t GetStackBlockSize() const { return m_BlockSize; }
    void SetRequestedBlockSize(size_t size) { m_RequestedBlockSize = size; }
    bool IsEmpty() const { return m_State.top == nullptr; }
    // True when the block lies in this stack's own memory (not in the overflow allocator).
    bool InOwnBlock(const void* block) const { return block >= m_State.block && block < m_State.block + m_BlockSize; }
    TempStackState* GetState() { return &m_State; }

  private:
    char* FreePosition() const;
    BaseAllocator* OverflowAllocator() const;
    void SetBlock(char* block, size_t size);

    TempStackState m_State;
    size_t m_BlockSize;
    size_t m_RequestedBlockSize;
    MemLabel m_OverflowLabel;
};

// The calling thread's stack allocator (set by TLSAllocator::AttachThread), or null.
extern constinit thread_local BaseAllocator* t_TempThreadAllocator __attribute__((tls_model("initial-exec")));
inline StackAllocator* GetThreadStackAllocator()
{
    return static_cast<StackAllocator*>(t_TempThreadAllocator);
}

template <class Alloc> class TLSAllocator : public BaseAllocator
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
