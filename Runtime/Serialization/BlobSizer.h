#pragma once
// The size pass of the relocatable blob writer: the same field functions run over a running size
// instead of a byte buffer, so that a block can be reserved at its final size before it is filled.
// A structure's own size counts, never what it points to: a non-null pointer makes the next item
// (its pointee) add nothing. Every member mirrors the writer's (RelocatableBlobWriter.h), so one
// transfer routine serves both kinds.
#include "Runtime/Serialization/RelocatableBlobWriter.h"
#include "Runtime/Serialization/TransferBase.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

class BlobSizer : public TransferBase
{
  public:
    // Offsets are 8 bytes wide with 64-bit offsets, else 4 (copy the writer's setting).
    explicit BlobSizer(bool use64BitOffsets = true)
        : TransferBase(0, kMemSerialization), m_Use64BitOffsets(use64BitOffsets)
    {
    }

    uint64_t GetSize() const { return m_Size; }
    bool Uses64BitOffsets() const { return m_Use64BitOffsets; }
    uint32_t GetOffsetSize() const { return m_Use64BitOffsets ? 8u : 4u; }
    static constexpr bool IsPointerDebugEnabled() { return false; }
    static constexpr bool ShouldSwapEndian() { return false; }
    // The size pass never opens blocks.
    static constexpr bool IsBeginningNextBlock() { return false; }

    void AlignCurrentField(size_t alignment) { m_Size = AlignUp(m_Size, alignment); }

    // A structure (or array) item: aligned before and after its members; nothing for a pointee.
    template <typename WriteFunction>
    void TransferField(uint64_t blobSize, const void* sourceData, size_t alignment, WriteFunction&& write)
    {
        (void)blobSize;
        (void)sourceData;
        if (TakeSkip())
            return;
        AlignCurrentField(alignment);
        write();
        AlignCurrentField(alignment);
    }

    template <typename T> void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>,
                      "structures and pointers go through their own field functions");
        (void)data;
        (void)name;
        (void)metaFlags;
        if (TakeSkip())
            return;
        AlignCurrentField(alignof(T));
        m_Size += sizeof(T);
    }

    // A run of bytes written as they are (the writer's WriteValueBytes without swapping).
    void WriteValueBytes(const void* data, size_t size)
    {
        (void)data;
        if (!TakeSkip())
            m_Size += size;
    }

    // Aligns to 8, adds the offset's width and aligns to 8 again; a non-null pointer's pointee,
    // transferred next, adds nothing.
    void WriteOffsetPointer(bool nonNull, BlobPointerRecord* record, size_t alignment)
    {
        (void)alignment;
        AlignCurrentField(8);
        m_Size += GetOffsetSize();
        AlignCurrentField(8);
        m_SkipNext = nonNull;
        if (record != nullptr)
            *record = {kBlobNullPointerRecordValue, kBlobNullPointerRecordValue, kBlobNullPointerRecordValue};
    }
    void ShareIdenticalData(const BlobPointerRecord&, size_t) {}

  private:
    static uint64_t AlignUp(uint64_t v, size_t alignment)
    {
        const uint64_t a = alignment == 0 ? 1 : alignment;
        return (v + a - 1) / a * a;
    }
    bool TakeSkip()
    {
        const bool skip = m_SkipNext;
        m_SkipNext = false;
        return skip;
    }

    uint64_t m_Size = 0;
    bool m_SkipNext = false;
    bool m_Use64BitOffsets;
};
