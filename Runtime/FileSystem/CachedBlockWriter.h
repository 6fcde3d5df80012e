#pragma once
// Block cache for writing: a cacher hands out writable fixed-size blocks of a growing target
// (a byte array, or a list of separately allocated blocks); the cursor writes through them.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/String.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

class CacheWriterBase
{
  public:
    virtual ~CacheWriterBase() = default;
    virtual bool FinishWriting(uint64_t size) = 0;
    virtual bool ReservedOperation() { return false; }
    virtual void AcquireBlock(uint64_t block, uint8_t** start, uint8_t** end) = 0;
    virtual void ReleaseBlock(uint64_t block) = 0;
    virtual uint64_t GetBlockSize() const = 0;
    virtual core::string GetSourceName() const = 0;
    virtual void* GetAddressOfMemory();
};

// Writes into a byte array that grows; FinishWriting trims it to the written size.
class MemoryCacheWriter : public CacheWriterBase
{
  public:
    explicit MemoryCacheWriter(dynamic_array<uint8_t>& target) : m_Data(&target), m_LockCount(0) {}

    bool FinishWriting(uint64_t size) override;
    void AcquireBlock(uint64_t block, uint8_t** start, uint8_t** end) override;
    void ReleaseBlock(uint64_t) override { --m_LockCount; }
    uint64_t GetBlockSize() const override { return kBlockSize; }
    core::string GetSourceName() const override { return "MemoryStream"; }

    static constexpr uint64_t kBlockSize = 256;

  private:
    dynamic_array<uint8_t>* m_Data;
    int m_LockCount;
};

// Writes into separately allocated 256-byte blocks, which it owns.
class BlockMemoryCacheWriter : public CacheWriterBase
{
  public:
    explicit BlockMemoryCacheWriter(MemLabel label);
    ~BlockMemoryCacheWriter() override;

    bool FinishWriting(uint64_t size) override;
    void AcquireBlock(uint64_t block, uint8_t** start, uint8_t** end) override;
    void ReleaseBlock(uint64_t) override { --m_LockCount; }
    uint64_t GetBlockSize() const override { return kBlockSize; }
    core::string GetSourceName() const override { return "MemoryStream"; }
    uint64_t GetWrittenSize() const { return m_WrittenSize; }
    uint8_t** GetBlocks() { return m_Blocks.empty() ? nullptr : m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }

    static constexpr uint64_t kBlockSize = 256;

  private:
    void ResizeBlocks(size_t count);
    uint64_t m_WrittenSize;
    int m_LockCount;
    MemLabel m_Label;
    dynamic_array<uint8_t*> m_Blocks;
};

class CachedBlockWriter
{
  public:
    CachedBlockWriter() = default;
    CachedBlockWriter(const CachedBlockWriter&) = delete;
    CachedBlockWriter& operator=(const CachedBlockWriter&) = delete;

    void Begin(CacheWriterBase& cacher);
    bool End();
    uint64_t GetPosition() const
    {
        return static_cast<uint64_t>(m_Cache - m_CacheStart) +
               static_cast<uint64_t>(m_Block) * m_Cacher->GetBlockSize();
    }

    template <typename T> inline void Write(const T& value)
    {
        // Strictly inside: a write that fills the block goes through the slow path, which moves
        // on to the next block at once.
        if (static_cast<size_t>(m_CacheEnd - m_Cache) > sizeof(T))
        {
            memcpy(m_Cache, &value, sizeof(T));
            m_Cache += sizeof(T);
        }
        else
            Write(&value, sizeof(T));
    }
    inline void WriteByte(uint8_t value) { Write(value); }
    void Write(const void* source, uint64_t size);
    void WriteLarge(const void* source, uint64_t size);
    void Align();
    void MoveTo(uint64_t position);

  private:
    uint8_t* m_Cache = nullptr;
    uint8_t* m_CacheStart = nullptr;
    uint8_t* m_CacheEnd = nullptr;
    int64_t m_Block = 0;
    CacheWriterBase* m_Cacher = nullptr;
};
