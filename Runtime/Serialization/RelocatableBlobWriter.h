#pragma once
// Transfer target that flattens a tree of native structures (structures holding pointers to
// arrays and to further structures) into one byte block that can be copied anywhere: every
// pointer becomes a signed offset from its own position, and every pointed-to block is appended
// behind what is already written, aligned. The structures' own field functions drive it.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialization/ByteSwap.h"
#include "Runtime/Serialization/TransferBase.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

// What writing one pointer did, so that its pointee can later be folded onto an earlier copy.
struct BlobPointerRecord
{
    uint64_t pointerPosition;  // absolute position of the offset field in the target
    uint64_t targetPosition;   // where the pointee's block starts
    uint64_t targetSizeBefore; // target size before the pointee's block was added
};

// Fills all three fields of the record of a null pointer.
constexpr uint64_t kBlobNullPointerRecordValue = 0xFFFFF;

class RelocatableBlobWriter : public TransferBase
{
  public:
    struct BlockContext
    {
        uint64_t offset;        // of the block in the target
        uint64_t position;      // write position inside the block
        const void* sourceData; // the native data the block was made from
        uint64_t size;
        uint64_t referrerPosition; // offset field of the pointer that made this block, if any
    };

    // `target` is filled, not owned. Flag kSwapEndianess writes every multi-byte value and offset
    // byte-reversed; target platforms 19, 24, 25 and -2 use 8-byte offsets, all others 4.
    RelocatableBlobWriter(dynamic_array<uint8_t>& target, uint32_t flags, int targetPlatform);

    static constexpr bool IsWriting() { return true; }

    int GetTargetPlatform() const { return m_TargetPlatform; }
    bool Uses64BitOffsets() const { return m_Use64BitOffsets; }
    bool ShouldSwapEndian() const { return m_Swap; }
    uint32_t GetOffsetSize() const { return m_Use64BitOffsets ? 8u : 4u; }
    dynamic_array<uint8_t>& GetTarget() { return *m_Target; }

    // Set while the next transferred value starts a block of its own (the root, or the pointee
    // of a non-null pointer just written).
    bool IsBeginningNextBlock() const { return m_BeginNext; }

    bool GetShareIdenticalData() const { return m_ShareIdenticalData; }
    void SetShareIdenticalData(bool share) { m_ShareIdenticalData = share; }

    // Field functions ask these. Pointer debugging is never on here (it would align structure
    // blocks to 16 instead of 8).
    static constexpr bool IsPointerDebugEnabled() { return false; }
    RelocatableBlobWriter& GetBlobWriter() { return *this; }

    // Set once a block could not be opened or a write fell outside its block (the caller's size
    // pass disagreed with its writes); such writes are dropped and logged once.
    bool HasError() const { return m_Error; }

    // Opens a block of `size` bytes at the target's size rounded up to `alignment`; the padding
    // and the block are zero-filled.
    void BeginBlock(uint64_t size, const void* sourceData, size_t alignment);
    void EndBlock();
    size_t GetBlockDepth() const { return m_Blocks.size(); }
    const BlockContext* GetCurrentBlock() const { return m_Blocks.empty() ? nullptr : &m_Blocks.back(); }

    // Advances the write position so that block offset + position is a multiple of `alignment`.
    [[gnu::always_inline]] void AlignCurrentField(size_t alignment)
    {
        // The common case inline (every field aligns twice); misuse and odd alignments out of line.
        if (m_Top != nullptr && alignment != 0 && (alignment & (alignment - 1)) == 0)
        {
            BlockContext& block = *m_Top;
            const uint64_t at = block.offset + block.position;
            if (at < (uint64_t(1) << 62))
            {
                block.position = ((at + alignment - 1) & ~uint64_t(alignment - 1)) - block.offset;
                return;
            }
        }
        AlignCurrentFieldSlow(alignment);
    }

    // Stores `size` bytes at the current position (reversed when swapping and `size` > 1) and
    // advances past them.
    void WriteValueBytes(const void* data, size_t size)
    {
        if (m_Top != nullptr && (!m_Swap || size == 1))
        {
            BlockContext& block = *m_Top;
            if (block.position <= block.size && size <= block.size - block.position)
            {
                memcpy(m_Target->data() + block.offset + block.position, data, size);
                block.position += size;
                return;
            }
        }
        WriteValueBytesSlow(data, size);
    }
    template <typename T> [[gnu::always_inline]] void WriteValue(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T> &&
                      (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8));
        if (m_Top != nullptr && (!m_Swap || sizeof(T) == 1))
        {
            BlockContext& block = *m_Top;
            if (block.position <= block.size && sizeof(T) <= block.size - block.position)
            {
                // Stored as a T, not as bytes: a byte store could alias the block's own position,
                // which a run of fields then reloads and stores once per field.
                reinterpret_cast<UnalignedValue<T>*>(m_Target->data() + block.offset + block.position)->value = value;
                block.position += sizeof(T);
                return;
            }
        }
        WriteValueBytesSlow(&value, sizeof(T));
    }

    // Writes a pointer field at the current position: the offset to where the pointee's block
    // will start (the target size rounded up to `alignment`, which the pointee's BeginBlock must
    // use), or 0 for null. A non-null pointer makes the next transferred value open that block.
    void WriteOffsetPointer(bool nonNull, BlobPointerRecord* record, size_t alignment)
    {
        // The common case inline: no record, no swapping, the field inside its block and target.
        BlockContext* block = m_Top;
        const uint64_t width = GetOffsetSize();
        const uint64_t targetSize = m_Target->size();
        if (block != nullptr && record == nullptr && !m_Swap && alignment != 0 && (alignment & (alignment - 1)) == 0 &&
            targetSize < (uint64_t(1) << 62) && block->position <= block->size &&
            width <= block->size - block->position)
        {
            const uint64_t pointerPosition = block->offset + block->position;
            if (pointerPosition <= targetSize && width <= targetSize - pointerPosition)
            {
                const uint64_t targetPosition = (targetSize + alignment - 1) & ~uint64_t(alignment - 1);
                const int64_t value = nonNull ? static_cast<int64_t>(targetPosition - pointerPosition) : 0;
                uint8_t* destination = m_Target->data() + pointerPosition;
                if (m_Use64BitOffsets)
                    reinterpret_cast<UnalignedValue<int64_t>*>(destination)->value = value;
                else
                    reinterpret_cast<UnalignedValue<uint32_t>*>(destination)->value =
                        static_cast<uint32_t>(static_cast<uint64_t>(value));
                block->position += width;
                m_BeginNext = nonNull;
                m_PendingReferrer = nonNull ? pointerPosition : kNoReferrerPosition;
                return;
            }
        }
        WriteOffsetPointerSlow(nonNull, record, alignment);
    }

    // Stores `value` at absolute `position` as 8 bytes with 64-bit offsets, else its low 4 bytes.
    void WriteOffset(uint64_t position, int64_t value);

    // After a pointee's block has ended: when sharing is on and an identical run of bytes already
    // exists at a multiple of `step`, points the pointer there and drops the new bytes. Only a copy
    // that lies wholly in bytes kept and never written again counts, and a pointee that itself
    // holds a folded pointer is never folded (its copy would point elsewhere).
    void ShareIdenticalData(const BlobPointerRecord& record, size_t step);

    // The pattern of every field: a field that is a block root opens its block (`blobSize` from the
    // caller's size pass), then the field is aligned and written by `write`, then its block ends.
    template <typename WriteFunction>
    [[gnu::always_inline]] void TransferField(uint64_t blobSize, const void* sourceData, size_t alignment,
                                              WriteFunction&& write)
    {
        const bool beginsBlock = m_BeginNext;
        if (beginsBlock)
            BeginBlock(blobSize, sourceData, alignment);
        AlignCurrentField(alignment);
        write();
        if (beginsBlock)
            EndBlock();
    }

    // Plain values: aligned to their own size (bool and char to 1).
    template <typename T> [[gnu::always_inline]] void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>,
                      "structures and pointers go through their own field functions");
        (void)name;
        (void)metaFlags;
        if (!m_BeginNext && WriteFieldInPlace(data))
            return;
        TransferField(sizeof(T), &data, alignof(T), [&] { WriteValue(data); });
    }

  private:
    // A plain field inside the open block that fits: aligned, stored and passed in one step, with
    // one read and one write of the position. Anything else (no block, swapping, a field past the
    // block) is left untouched for the general path, which reports it.
    template <typename T> [[gnu::always_inline]] bool WriteFieldInPlace(const T& value)
    {
        BlockContext* block = m_Top;
        if (block == nullptr || (sizeof(T) > 1 && m_Swap))
            return false;
        constexpr uint64_t mask = alignof(T) - 1;
        const uint64_t offset = block->offset;
        uint64_t position = block->position;
        if (position >= (uint64_t(1) << 62))
            return false;
        // Usually the field already lies aligned after the one before it: the position then only
        // ever grows by constants from field to field.
        if (((offset + position) & mask) != 0)
            position = ((offset + position + mask) & ~mask) - offset;
        if (position + sizeof(T) > block->size)
            return false;
        uint8_t* address = m_Target->data() + offset + position;
        if ((reinterpret_cast<uintptr_t>(address) & mask) != 0)
            return false;
        // A T made in place: a store of its own type, which the block's bookkeeping cannot alias.
        new (address) T(value);
        block->position = position + sizeof(T);
        return true;
    }

    // A value at any byte address, accessed as its own type.
    template <typename T> struct [[gnu::packed]] UnalignedValue
    {
        T value;
    };

    static constexpr uint64_t kNoReferrerPosition = ~uint64_t(0);

    void WriteOffsetPointerSlow(bool nonNull, BlobPointerRecord* record, size_t alignment);
    void SetError(const char* message);
    bool ReserveInBlock(size_t size, uint64_t& position);
    void AlignCurrentFieldSlow(size_t alignment);
    void WriteValueBytesSlow(const void* data, size_t size);
    bool IsFinalRange(uint64_t begin, uint64_t end, uint64_t pointerPosition) const;

    dynamic_array<uint8_t>* m_Target;
    int m_TargetPlatform;
    bool m_BeginNext;
    bool m_ShareIdenticalData;
    bool m_Use64BitOffsets;
    bool m_Swap;
    bool m_Error;
    uint64_t m_PendingReferrer;
    dynamic_array<BlockContext> m_Blocks;
    // The innermost open block, or null. The inline paths reach it through this pointer rather than
    // through the stack's size, which a position store (of the same integer type) could alias.
    BlockContext* m_Top;
    dynamic_array<uint64_t> m_FoldedPointers; // offset fields redirected to earlier bytes
};

// The name the animation runtime's field functions use for this transfer kind.
typedef RelocatableBlobWriter BlobWriter;
