/*
 * Gives byte stores with shared ownership a common interface, so that a file handle can use any of
 * them through the same calls. A new object starts with one reference, which belongs to its
 * creator. Callers must check the result of LockContiguous and pair a true result with
 * UnlockContiguous on the same pointer. The ring store refuses that view, ignores SetSize and
 * returns null from Clone.
 */
#pragma once
// Reference-counted byte stores behind memory files: grown in blocks, one contiguous buffer
// (possibly borrowed), or a bounded producer/consumer ring of blocks.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstdint>

class MemoryFileData
{
  public:
    explicit MemoryFileData(MemLabel label) : m_RefCount(1), m_Label(label) {}
    MemoryFileData(const MemoryFileData&) = delete;
    MemoryFileData& operator=(const MemoryFileData&) = delete;
    virtual ~MemoryFileData() = default;

    virtual bool LockContiguous(void** out) = 0;
    virtual void UnlockContiguous(void* pointer) = 0;
    virtual uint64_t Read(uint64_t position, uint64_t size, void* buffer) = 0;
    virtual uint64_t Write(uint64_t position, uint64_t size, const void* data) = 0;
    virtual void SetSize(uint64_t size) = 0;
    virtual uint64_t GetSize() = 0;
    virtual MemoryFileData* Clone() = 0;

    // Relaxed order is enough because the caller must already hold a reference, so the count
    // cannot reach zero meanwhile.
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one destroys the store and frees it under its own label.
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    MemLabel GetLabel() const { return m_Label; }

  private:
    std::atomic<int> m_RefCount;
    MemLabel m_Label;
};

class MultiBlocksMemoryFileData : public MemoryFileData
{
  public:
    MultiBlocksMemoryFileData(MemLabel label, uint64_t blockSize);
    ~MultiBlocksMemoryFileData() override;

    bool LockContiguous(void** out) override;
    void UnlockContiguous(void* pointer) override;
    uint64_t Read(uint64_t position, uint64_t size, void* buffer) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* data) override;
    void SetSize(uint64_t size) override;
    uint64_t GetSize() override;
    MemoryFileData* Clone() override;

  private:
    uint64_t ReadLocked(uint64_t position, uint64_t size, void* buffer);
    uint64_t m_BlockSize;
    // Entry i holds the bytes from i * m_BlockSize on, or null for a hole. The table reaches at
    // least as far as m_Size.
    dynamic_array<uint8_t*> m_Blocks;
    uint64_t m_Size;
    Mutex m_Mutex;
};

class SingleBlockMemoryFileData : public MemoryFileData
{
  public:
    SingleBlockMemoryFileData(MemLabel label, void* buffer, uint64_t size, bool takeOwnership);
    ~SingleBlockMemoryFileData() override;

    bool LockContiguous(void** out) override;
    void UnlockContiguous(void* pointer) override;
    uint64_t Read(uint64_t position, uint64_t size, void* buffer) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* data) override;
    void SetSize(uint64_t size) override;
    uint64_t GetSize() override;
    MemoryFileData* Clone() override;

  private:
    void Reserve(uint64_t capacity);
    uint8_t* m_Data;
    uint64_t m_Size;
    uint64_t m_Capacity;
    // False while m_Data is borrowed; the destructor and Reserve then leave the old buffer
    // unfreed.
    bool m_Owned;
    Mutex m_Mutex;
};

class RingBufferMemoryFileData : public MemoryFileData
{
  public:
    explicit RingBufferMemoryFileData(MemLabel label);
    ~RingBufferMemoryFileData() override;

    bool LockContiguous(void**) override { return false; }
    void UnlockContiguous(void*) override {}
    uint64_t Read(uint64_t position, uint64_t size, void* buffer) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* data) override;
    void SetSize(uint64_t) override {}
    uint64_t GetSize() override;
    MemoryFileData* Clone() override { return nullptr; }

    void FinishWriting();
    void ReleaseBefore(uint64_t position);
    void SetWaiting(bool on);
    void SetBlockLimit(uint32_t limit);
    void SetUnlimited(bool unlimited) { m_Unlimited.store(unlimited); }

    static constexpr uint64_t kBlockSize = 32768;

  private:
    struct Waits;
    uint8_t* AcquireBlock();

    // Counts blocks ever allocated, not recycled ones. Guarded by m_FreeMutex, like m_BlockLimit
    // and m_Free.
    uint32_t m_BlocksMade;
    uint32_t m_BlockLimit;
    uint64_t m_WriteOffset;
    uint8_t* m_CurrentBlock;
    // Stream position of the first byte in m_Filled, always a multiple of kBlockSize. Guarded by
    // m_FilledMutex, like m_FilledBytes and m_Filled.
    uint64_t m_Base;
    uint64_t m_FilledBytes;
    dynamic_array<uint8_t*> m_Filled;
    dynamic_array<uint8_t*> m_Free;
    Mutex m_FilledMutex;
    Mutex m_FreeMutex;
    std::atomic<bool> m_Unlimited;
    std::atomic<bool> m_WritingFinished;
    std::atomic<bool> m_FreeWaitStopped;
    std::atomic<bool> m_DataWaitStopped;
    // Set in the destructor, as is m_DataWaitEnded; SetWaiting(true) leaves a stop in place once
    // these are true.
    bool m_FreeWaitEnded;
    bool m_DataWaitEnded;
    Waits* m_Waits;
};
