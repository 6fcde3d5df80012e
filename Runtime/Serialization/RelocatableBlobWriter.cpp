#include "Runtime/Serialization/RelocatableBlobWriter.h"

#include "Runtime/Core/Logging/Log.h"

namespace
{
bool RoundUp(uint64_t value, size_t alignment, uint64_t& result)
{
    const uint64_t a = alignment == 0 ? 1 : alignment;
    // Every field aligns twice: alignments are powers of two, and a division per field would cost
    // more than the field's write.
    const uint64_t rem = (a & (a - 1)) == 0 ? value & (a - 1) : value % a;
    if (rem == 0)
    {
        result = value;
        return true;
    }
    return !__builtin_add_overflow(value, a - rem, &result);
}

void StoreBytes(uint8_t* destination, const void* source, size_t size, bool swap)
{
    if (swap && size > 1)
    {
        const uint8_t* s = static_cast<const uint8_t*>(source);
        for (size_t i = 0; i < size; ++i)
            destination[i] = s[size - 1 - i];
    }
    else
        memcpy(destination, source, size);
}

bool Overlaps(uint64_t aBegin, uint64_t aEnd, uint64_t bBegin, uint64_t bEnd)
{
    return aBegin < bEnd && bBegin < aEnd;
}
} // namespace

RelocatableBlobWriter::RelocatableBlobWriter(dynamic_array<uint8_t>& target, uint32_t flags, int targetPlatform)
    : TransferBase(flags, kMemSerialization), m_Target(&target), m_TargetPlatform(targetPlatform), m_BeginNext(true),
      m_ShareIdenticalData(false),
      m_Use64BitOffsets(targetPlatform == 19 || targetPlatform == 24 || targetPlatform == 25 || targetPlatform == -2),
      m_Swap((flags & kSwapEndianess) != 0), m_Error(false), m_PendingReferrer(kNoReferrerPosition),
      m_Blocks(kMemSerialization), m_Top(nullptr), m_FoldedPointers(kMemSerialization)
{
    // Deep enough for the runtime's records without regrowing while a tree is written.
    m_Blocks.reserve(8);
}

void RelocatableBlobWriter::SetError(const char* message)
{
    if (!m_Error)
        ErrorString(message);
    m_Error = true;
}

void RelocatableBlobWriter::BeginBlock(uint64_t size, const void* sourceData, size_t alignment)
{
    const uint64_t current = m_Target->size();
    uint64_t start = 0;
    uint64_t end = 0;
    // Filled in place: a context built aside and copied in would be stored in halves and read back
    // whole, a stalled store forward per block.
    BlockContext& block = m_Blocks.emplace_back();
    block.offset = current;
    block.position = 0;
    block.sourceData = sourceData;
    block.size = 0;
    block.referrerPosition = m_PendingReferrer;
    if (!RoundUp(current, alignment, start) || __builtin_add_overflow(start, size, &end) || end > SIZE_MAX / 2)
        SetError("Relocatable blob: a block of this size cannot be added");
    else
    {
        block.offset = start;
        block.size = size;
        // Padding and block zero-filled in one go, without a per-byte fill.
        m_Target->resize_uninitialized(static_cast<size_t>(end));
        memset(m_Target->data() + current, 0, static_cast<size_t>(end - current));
    }
    m_Top = &block;
    m_PendingReferrer = kNoReferrerPosition;
    m_BeginNext = false;
}

void RelocatableBlobWriter::EndBlock()
{
    if (m_Blocks.empty())
    {
        SetError("Relocatable blob: a block was ended that was never begun");
        return;
    }
    m_Blocks.pop_back();
    m_Top = m_Blocks.empty() ? nullptr : &m_Blocks.back();
}

void RelocatableBlobWriter::AlignCurrentFieldSlow(size_t alignment)
{
    if (m_Blocks.empty())
    {
        SetError("Relocatable blob: a field was aligned outside any block");
        return;
    }
    BlockContext& block = m_Blocks.back();
    uint64_t aligned = 0;
    if (!RoundUp(block.offset + block.position, alignment, aligned))
    {
        SetError("Relocatable blob: a field lies past the end of its block");
        block.position = block.size;
        return;
    }
    block.position = aligned - block.offset;
}

bool RelocatableBlobWriter::ReserveInBlock(size_t size, uint64_t& position)
{
    if (m_Blocks.empty())
    {
        SetError("Relocatable blob: a value was written outside any block");
        return false;
    }
    BlockContext& block = m_Blocks.back();
    const bool fits = block.position <= block.size && size <= block.size - block.position;
    position = block.offset + block.position;
    block.position += size;
    if (!fits)
        SetError("Relocatable blob: a value lies past the end of its block (its size pass disagrees with its writes)");
    return fits;
}

void RelocatableBlobWriter::WriteValueBytesSlow(const void* data, size_t size)
{
    uint64_t position = 0;
    if (ReserveInBlock(size, position))
        StoreBytes(m_Target->data() + position, data, size, m_Swap);
}

void RelocatableBlobWriter::WriteOffsetPointerSlow(bool nonNull, BlobPointerRecord* record, size_t alignment)
{
    m_BeginNext = nonNull;
    uint64_t targetPosition = 0;
    if (!RoundUp(m_Target->size(), alignment, targetPosition))
        targetPosition = m_Target->size();
    uint64_t pointerPosition = 0;
    const bool fits = ReserveInBlock(GetOffsetSize(), pointerPosition);
    if (fits)
        WriteOffset(pointerPosition, nonNull ? static_cast<int64_t>(targetPosition - pointerPosition) : 0);
    // The pointee opens its block next; remember who points at it until then.
    m_PendingReferrer = nonNull && fits ? pointerPosition : kNoReferrerPosition;
    if (record != nullptr)
    {
        if (nonNull)
            *record = {pointerPosition, targetPosition, m_Target->size()};
        else
            *record = {kBlobNullPointerRecordValue, kBlobNullPointerRecordValue, kBlobNullPointerRecordValue};
    }
}

void RelocatableBlobWriter::WriteOffset(uint64_t position, int64_t value)
{
    const size_t width = GetOffsetSize();
    if (position > m_Target->size() || width > m_Target->size() - position)
    {
        SetError("Relocatable blob: an offset was written outside the target");
        return;
    }
    uint8_t* destination = m_Target->data() + position;
    if (m_Use64BitOffsets)
        StoreBytes(destination, &value, 8, m_Swap);
    else
    {
        const uint32_t low = static_cast<uint32_t>(static_cast<uint64_t>(value));
        StoreBytes(destination, &low, 4, m_Swap);
    }
}

bool RelocatableBlobWriter::IsFinalRange(uint64_t begin, uint64_t end, uint64_t pointerPosition) const
{
    // Bytes that a later write still changes: the unwritten rest of every open block, the offset
    // fields of the pointers whose pointees are still being written, and the pointer being folded.
    const uint64_t width = GetOffsetSize();
    if (Overlaps(begin, end, pointerPosition, pointerPosition + width))
        return false;
    for (const BlockContext& block : m_Blocks)
    {
        if (Overlaps(begin, end, block.offset + block.position, block.offset + block.size))
            return false;
        if (block.referrerPosition != kNoReferrerPosition &&
            Overlaps(begin, end, block.referrerPosition, block.referrerPosition + width))
            return false;
    }
    return true;
}

void RelocatableBlobWriter::ShareIdenticalData(const BlobPointerRecord& record, size_t step)
{
    if (!m_ShareIdenticalData || record.targetPosition == kBlobNullPointerRecordValue || record.targetPosition == 0 ||
        step == 0)
        return;
    const uint64_t size = m_Target->size();
    const uint64_t targetPosition = record.targetPosition;
    const uint64_t sizeBefore = record.targetSizeBefore;
    if (targetPosition > size || sizeBefore > targetPosition || record.pointerPosition > sizeBefore)
        return;

    // A pointee holding a pointer that was itself folded onto earlier bytes points outside its own
    // bytes; an identical copy elsewhere would then point somewhere else.
    for (uint64_t folded : m_FoldedPointers)
        if (folded >= targetPosition)
            return;

    const uint64_t n = size - targetPosition;
    const uint8_t* bytes = m_Target->data();
    for (uint64_t k = 0; k < targetPosition; k += step)
    {
        // The copy must survive the shrink below and never change afterwards.
        if (k + n > sizeBefore)
            break;
        if (memcmp(bytes + k, bytes + targetPosition, static_cast<size_t>(n)) != 0 ||
            !IsFinalRange(k, k + n, record.pointerPosition))
            continue;
        WriteOffset(record.pointerPosition, static_cast<int64_t>(k) - static_cast<int64_t>(record.pointerPosition));
        m_Target->resize(static_cast<size_t>(sizeBefore));
        // Folded pointers inside the dropped bytes are gone with them.
        size_t kept = 0;
        for (uint64_t folded : m_FoldedPointers)
            if (folded < sizeBefore)
                m_FoldedPointers[kept++] = folded;
        m_FoldedPointers.resize(kept);
        m_FoldedPointers.push_back(record.pointerPosition);
        return;
    }
}
