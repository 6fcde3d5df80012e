/*
 * Lays out one draw's constant buffers as a block inside a scratch-ring region, converts prepared
 * float values into it and binds it to an encoder. A frame opens with BeginFrame, which takes a
 * region; a layout is then ResetBlock, AddBuffer for each buffer and FinishLayout, after which
 * BufferData and BindBuffer have valid places to point at. DuplicateBlock moves on to a fresh copy
 * once a block is bound, and Save with Restore brings an earlier block's contents back. Offsets
 * are relative to the block, so moving it leaves them valid.
 */
#include "Runtime/GfxDevice/Metal/MetalConstants.h"

#include "Platform/Metal/MetalLibrary.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/HalfFloat.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Rounds up to the next multiple of 64: 100 becomes 163 with the low six bits cleared, which is
// 128, while 128 stays as it is. The sum is made in 64 bits so that adding 63 cannot overflow.
int32_t Align64(int64_t value)
{
    return static_cast<int32_t>((value + kMetalConstantAlignment - 1) & ~int64_t(kMetalConstantAlignment - 1));
}

bool InRange(int stage, int bindIndex)
{
    return stage >= 0 && stage < kMetalShaderStages && bindIndex >= 0 && bindIndex < kMetalBindIndices;
}

// Must agree with the number of bytes WriteValue stores for the same type, since element positions
// and bounds are computed from it. Types not listed count as four bytes, just as WriteValue stores
// them as floats.
size_t TypeBytes(int dataType)
{
    switch (dataType)
    {
    case 2:
        return 1;
    case 3:
    case 4:
        return 2;
    default:
        return 4;
    }
}

// Values written per element: matrices sixteen, vectors by their columns (three take four).
size_t WrittenValues(const GpuValueParameter& v)
{
    if ((v.flags & 1) != 0)
        return 16;
    return v.colCount <= 1 ? 1 : v.colCount == 2 ? 2 : 4;
}

// Stores through memcpy because the target may not be aligned for its type. Integer conversions
// drop the fraction, so 2.9 gives 2 and -2.9 gives -2.
void WriteValue(uint8_t* to, float value, int dataType)
{
    switch (dataType)
    {
    case 1:
    {
        // Converting NaN to an integer is undefined in C++, so it is written as zero.
        const int32_t i = std::isnan(value) ? 0 : static_cast<int32_t>(value);
        std::memcpy(to, &i, 4);
        break;
    }
    case 2:
        *to = value != 0.0f ? 1 : 0;
        break;
    case 3:
    {
        const uint16_t h = FloatToHalfTruncated(value);
        std::memcpy(to, &h, 2);
        break;
    }
    case 4:
    {
        const int16_t s = std::isnan(value) ? int16_t(0) : static_cast<int16_t>(value);
        std::memcpy(to, &s, 2);
        break;
    }
    default:
        std::memcpy(to, &value, 4);
        break;
    }
}
} // namespace

MetalConstantBufferSet::~MetalConstantBufferSet()
{
    ReleaseRegion();
    m_Ring = nullptr;
    m_Allocation.buffer.reset();
    m_SavedBuffer.reset();
}

// Takes a new region of whole 256 KiB steps, at least one: 512 bytes ask for 262144, and 300000
// bytes ask for 524288. Without a ring or when the allocation fails, the fields keep their former
// values, so callers test the region pointer afterwards.
void MetalConstantBufferSet::AcquireRegion(uint32_t length)
{
    if (m_Ring == nullptr)
        return;
    const uint64_t steps = (static_cast<uint64_t>(length) + kMetalConstantRegionStep - 1) / kMetalConstantRegionStep;
    const uint64_t size = std::max<uint64_t>(steps, 1) * kMetalConstantRegionStep;
    MetalScratchAllocation allocation;
    if (m_Ring->Allocate(size, allocation, kMetalConstantAlignment) == nullptr)
        return;
    m_Allocation = allocation;
    m_RegionBuffer = allocation.buffer;
    m_RegionOffset = allocation.offset;
    m_RegionData = allocation.contents;
    // Positions count from the start of the region, so a new region begins again at zero.
    m_BlockPosition = 0;
    m_UsedEnd = 0;
}

void MetalConstantBufferSet::BeginFrame()
{
    AcquireRegion(512);
    std::memset(m_Offsets, 0, sizeof(m_Offsets));
    m_BlockSize = 0;
}

void MetalConstantBufferSet::EndFrame()
{
    // The region's memory belongs to the ring's frame: nothing is written there afterwards.
    m_RegionData = nullptr;
    m_RegionBuffer.reset();
    m_Allocation.buffer.reset();
    m_SavedBuffer.reset();
}

void MetalConstantBufferSet::ReleaseRegion()
{
    m_RegionBuffer.reset();
    m_RegionOffset = 0;
    m_RegionData = nullptr;
    m_SavedData = nullptr;
    m_BlockPosition = 0;
    m_SavedBlockPosition = 0;
    m_UsedEnd = 0;
    std::memset(m_Offsets, 0, sizeof(m_Offsets));
    m_BlockSize = 0;
    m_SavedBlockSize = 0;
}

// Steps past the current block before clearing the layout, so the bytes an earlier draw reads are
// left alone. A second call in a row moves nothing because the size is already zero.
void MetalConstantBufferSet::ResetBlock()
{
    m_BlockPosition += m_BlockSize;
    std::memset(m_Offsets, 0, sizeof(m_Offsets));
    m_BlockSize = 0;
}

void MetalConstantBufferSet::AddBuffer(int stage, int size, int bindIndex)
{
    if (!InRange(stage, bindIndex) || size < 0)
        return;
    // The running size is the next free aligned offset. Buffers of 100 and 20 bytes land at 0 and
    // 128 and leave a block size of 192.
    m_Offsets[stage][bindIndex] = m_BlockSize;
    m_BlockSize = Align64(int64_t(m_BlockSize) + size);
}

void MetalConstantBufferSet::FinishLayout()
{
    m_BlockSize = Align64(m_BlockSize);
    // Space is checked only here, once the total is known. A block that does not fit starts a new
    // region at position zero, and nothing is copied, so the values have to be written after this
    // call.
    if (m_RegionData == nullptr || int64_t(m_Allocation.size) < int64_t(m_BlockPosition) + m_BlockSize)
        AcquireRegion(static_cast<uint32_t>(m_BlockSize));
}

void MetalConstantBufferSet::MoveBlockTo(const uint8_t* from, int32_t size)
{
    // The step uses the size of the block being left, so callers change m_BlockSize only after
    // this returns.
    int64_t position = int64_t(m_BlockPosition) + m_BlockSize;
    // The old region stays referenced until the bytes are copied.
    MTLRef<MTLBuffer> keep;
    if (m_RegionData == nullptr || position + size > int64_t(m_Allocation.size))
    {
        // AcquireRegion replaces the references to the old buffer, while the source bytes may
        // still lie in it.
        keep = m_Allocation.buffer;
        AcquireRegion(static_cast<uint32_t>(size));
        position = 0;
    }
    if (m_RegionData == nullptr)
        return;
    // memmove tolerates a source that overlaps the destination.
    if (from != nullptr && size > 0 && from != m_RegionData + position)
        std::memmove(m_RegionData + position, from, static_cast<size_t>(size));
    m_BlockPosition = static_cast<int32_t>(position);
}

// The copy keeps values that the next draw does not rewrite. With a block of 192 bytes at position
// 0, the copy sits at 192 and later writes go there.
void MetalConstantBufferSet::DuplicateBlock()
{
    if (m_BlockSize <= 0 || m_RegionData == nullptr)
        return;
    const int32_t size = m_BlockSize;
    MoveBlockTo(m_RegionData + m_BlockPosition, size);
}

// Keeps a reference to the buffer along with the raw pointer, since a later region change drops
// the set's own reference. The bytes themselves are not copied until Restore.
void MetalConstantBufferSet::Save()
{
    m_SavedData = m_RegionData;
    m_SavedBuffer = m_Allocation.buffer;
    m_SavedBlockPosition = m_BlockPosition;
    m_SavedBlockSize = m_BlockSize;
    std::memcpy(m_SavedOffsets, m_Offsets, sizeof(m_Offsets));
}

// Copies the saved bytes into a new block after the current one instead of returning to the old
// position, so draws already bound to either block keep their data. The saved pointer is cleared
// at the end, which makes a second call without a new Save do nothing.
void MetalConstantBufferSet::Restore()
{
    if (m_SavedData == nullptr)
        return;
    std::vector<uint8_t> saved(m_SavedData + m_SavedBlockPosition,
                               m_SavedData + m_SavedBlockPosition + std::max<int32_t>(m_SavedBlockSize, 0));
    // Runs while m_BlockSize still describes the current block; the saved size and offsets take
    // over afterwards.
    MoveBlockTo(saved.data(), m_SavedBlockSize);
    std::memcpy(m_Offsets, m_SavedOffsets, sizeof(m_Offsets));
    m_BlockSize = m_SavedBlockSize;
    m_SavedBuffer.reset();
    m_SavedData = nullptr;
}

void MetalConstantBufferSet::MarkUsed()
{
    if (m_RegionData != nullptr)
        m_UsedEnd = m_BlockPosition + m_BlockSize;
}

uint8_t* MetalConstantBufferSet::BufferData(int stage, int bindIndex) const
{
    if (m_RegionData == nullptr || !InRange(stage, bindIndex))
        return nullptr;
    return m_RegionData + m_BlockPosition + m_Offsets[stage][bindIndex];
}

void MetalConstantBufferSet::BindBuffer(MTLRenderCommandEncoder& encoder, int stage, int bindIndex) const
{
    if (m_RegionBuffer == nullptr || !InRange(stage, bindIndex))
        return;
    // Three parts add up: the region's start in the Metal buffer, the block's start in the region
    // and the buffer's start in the block. Stages other than vertex and fragment bind nothing
    // here.
    const size_t offset = size_t(m_RegionOffset) + size_t(m_BlockPosition) + size_t(m_Offsets[stage][bindIndex]);
    if (stage == 1)
        encoder.setVertexBuffer(m_RegionBuffer, offset, static_cast<uint32_t>(bindIndex));
    else if (stage == 2)
        encoder.setFragmentBuffer(m_RegionBuffer, offset, static_cast<uint32_t>(bindIndex));
}

void MetalConstantBufferSet::BindBuffer(MTLComputeCommandEncoder& encoder, int bindIndex) const
{
    if (m_RegionBuffer == nullptr || !InRange(0, bindIndex))
        return;
    encoder.setBuffer(m_RegionBuffer,
                      size_t(m_RegionOffset) + size_t(m_BlockPosition) + size_t(m_Offsets[0][bindIndex]),
                      static_cast<uint32_t>(bindIndex));
}

void FillBuiltinMatrixSlots(const GpuProgramParameters* const* params, MetalBuiltinMatrixSlot slots[6])
{
    for (int kind = 0; kind < kGpuProgramPerDrawMatrixCount; ++kind)
        slots[kind] = MetalBuiltinMatrixSlot();
    // Starts at the vertex stage, so a compute program contributes no slots. A null entry for a
    // stage leaves its values at -1.
    for (int stage = 1; stage < kMetalShaderStages; ++stage)
    {
        const GpuProgramParameters* p = params != nullptr ? params[stage] : nullptr;
        if (p == nullptr)
            continue;
        for (int kind = 0; kind < kGpuProgramPerDrawMatrixCount; ++kind)
        {
            const GpuPerDrawMatrixSlot& entry = p->perDraw[kind];
            if (entry.location < 0)
                continue;
            MetalBuiltinMatrixSlot& slot = slots[kind];
            slot.offset[stage] = entry.location;
            // cbBinding is a position in the constant buffer list, not a bind index, so it is
            // looked up there. An entry outside the list keeps its offset and its mask bit but
            // gets bind index -1.
            const bool listed = entry.cbBinding >= 0 && size_t(entry.cbBinding) < p->constantBuffers.size();
            slot.bindIndex[stage] = listed ? p->constantBuffers[size_t(entry.cbBinding)].binding : -1;
            slot.stageMask = static_cast<uint8_t>(slot.stageMask | (1u << (stage - 1)));
        }
    }
}

size_t MetalParameterElementBytes(const GpuValueParameter& parameter)
{
    return WrittenValues(parameter) * TypeBytes(parameter.dataType);
}

// Walks the stream group by group in the order of the parameter lists, each group closed by an end
// marker. Its position has to move past values that are not stored too, or the next header would
// be read from the wrong place.
const uint8_t* WriteConstantValues(const MetalConstantBufferSet& set, int stage, const GpuProgramParameters& params,
                                   const uint8_t* values)
{
    if (values == nullptr)
        return nullptr;
    const uint8_t* position = values;
    for (size_t group = 0; group <= params.constantBuffers.size(); ++group)
    {
        // The default group first: a Metal program keeps no value outside its buffers.
        const GpuValueGroup& g = group == 0 ? params.defaultGroup : params.constantBuffers[group - 1];
        // The default group gets no base, so its entries are stepped over without a write.
        uint8_t* base = group == 0 ? nullptr : set.BufferData(stage, g.binding);
        for (;;)
        {
            uint32_t header;
            std::memcpy(&header, position, 4);
            position += 4;
            // The low half of the header is the parameter's index and the high half its element
            // count: 0x00030002 means three elements of parameter 2.
            const uint32_t index = header & 0xFFFFu;
            if (index == kPreparedGroupEnd)
                break;
            if (index >= g.values.size())
            {
                ErrorString("Metal: prepared values name a parameter the program lacks; the rest is skipped");
                return nullptr;
            }
            const GpuValueParameter& v = g.values[index];
            const bool matrix = (v.flags & 1) != 0;
            // The stream pads vectors to four floats, whereas the buffer packs them by
            // WrittenValues. The second element of a two-column float array is read at byte 16 and
            // written at byte 8.
            const size_t streamBytes = matrix ? 64 : (v.colCount <= 1 ? 4 : 16);
            const size_t count = header >> 16;
            const uint8_t* data = position;
            position += count * streamBytes;
            if (base == nullptr || v.index < 0)
                continue;
            const size_t declared = v.arraySize > 0 ? size_t(v.arraySize) : 1;
            // Surplus elements in the stream are ignored, as position has already passed them.
            const size_t elements = std::min(count, declared);
            const size_t written = WrittenValues(v);
            const size_t bytes = TypeBytes(v.dataType);
            // Limits writes to the bytes left in the buffer after the parameter's offset, and
            // gives zero when the offset is at or past the end.
            const size_t room = g.size > v.index ? size_t(g.size - v.index) : 0;
            for (size_t e = 0; e < elements; ++e)
                for (size_t c = 0; c < written; ++c)
                {
                    const size_t at = (e * written + c) * bytes;
                    if (at + bytes > room)
                        break;
                    float value;
                    std::memcpy(&value, data + e * streamBytes + c * 4, 4);
                    WriteValue(base + v.index + at, value, v.dataType);
                }
        }
    }
    return position;
}

bool ValidateMetalParameters(const GpuProgramParameters& params, const char* programName)
{
    for (const GpuValueGroup& g : params.constantBuffers)
    {
        bool fits = g.binding >= 0 && g.binding < kMetalBindIndices;
        char what[200] = {};
        if (!fits)
            std::snprintf(what, sizeof(what), "constant buffer bind index %d is outside 0..30", g.binding);
        for (size_t i = 0; fits && i < g.values.size(); ++i)
        {
            const GpuValueParameter& v = g.values[i];
            const int64_t elements = v.arraySize > 0 ? v.arraySize : 1;
            // Computed in 64 bits so a large array cannot wrap around and appear to fit. Two
            // four-float elements at offset 16 end at 48, which a 40-byte buffer rejects.
            const int64_t end = int64_t(v.index) + elements * int64_t(MetalParameterElementBytes(v));
            if (v.index < 0 || end > g.size)
            {
                fits = false;
                std::snprintf(what, sizeof(what), "a parameter at offset %d (%lld bytes) passes its %d-byte buffer",
                              v.index, static_cast<long long>(end - v.index), g.size);
            }
        }
        if (!fits)
        {
            char message[320];
            std::snprintf(message, sizeof(message), "Metal: program '%s' is not supported: %s",
                          programName != nullptr ? programName : "", what);
            ErrorString(message);
            return false;
        }
    }
    for (const GpuTextureParameter& t : params.textures)
        if (t.index < 0 || t.index >= kMetalBindIndices)
        {
            char message[240];
            std::snprintf(message, sizeof(message),
                          "Metal: program '%s' is not supported: texture bind index %d is outside 0..30",
                          programName != nullptr ? programName : "", t.index);
            ErrorString(message);
            return false;
        }
    return true;
}
