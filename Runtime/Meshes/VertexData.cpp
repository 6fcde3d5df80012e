/*
 * Computes the memory layout of a mesh's vertex data and owns the single block that holds it. A
 * layout maps channels to at most four interleaved streams that follow one another in the block.
 * UpdateStreams is the one place that derives strides, offsets and total size; Resize and
 * ReadStoredRecord call it first, then allocate and fill the block to match. The tables and the
 * block are separate state: Clear resets only the tables and Deallocate frees only the block, so
 * code that drops the data has to deal with both.
 */
#include "Runtime/Meshes/VertexData.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>

// Bit c of entry s places channel c in stream s. The masks of one layout do not overlap, because
// m_Channels records a single stream per channel. The skinned split puts channels 0, 1 and 7
// (0x83) in stream 0 and channels 2 to 6 (0x7C) in stream 1.
const VertexStreamsLayout kVertexStreamsDefault = {{0xFF, 0, 0, 0}};
const VertexStreamsLayout kVertexStreamsSkinned = {{0x83, 0x7C, 0, 0}};
const VertexChannelsLayout kDefaultVertexChannelsLayout = {{{kChannelFormatFloat, 3},
                                                            {kChannelFormatFloat, 3},
                                                            {kChannelFormatColor, 4},
                                                            {kChannelFormatFloat, 2},
                                                            {kChannelFormatFloat, 2},
                                                            {kChannelFormatFloat, 2},
                                                            {kChannelFormatFloat, 2},
                                                            {kChannelFormatFloat, 4}}};

// An unknown format answers 0, so such a channel adds nothing to a stride.
int GetChannelFormatSize(int format)
{
    static const int kSizes[kChannelFormatCount] = {4, 2, 1, 1, 4};
    return format >= 0 && format < kChannelFormatCount ? kSizes[format] : 0;
}

// Channels are packed in index order without padding. With the default layout, mask 0x0B (channels
// 0, 1 and 3) gives offsets 0, 12 and 24 and a size of 32. Entries of `offsets` for channels
// outside the mask are left untouched.
uint32_t CalculateVertexSize(uint32_t mask, const VertexChannelsLayout& layout, uint8_t* offsets)
{
    uint32_t size = 0;
    // The second condition ends the loop after the highest set bit; a zero mask never enters it.
    for (int c = 0; c < kShaderChannelCount && (1u << c) <= mask; ++c)
    {
        if (!(mask & (1u << c)))
            continue;
        if (offsets != nullptr)
            offsets[c] = static_cast<uint8_t>(size);
        size += static_cast<uint32_t>(GetChannelFormatSize(layout.channels[c].format)) * layout.channels[c].dimension;
    }
    return size;
}

// Same packing as CalculateVertexSize, but fills whole channel records for stream 0. Entries
// outside the mask are not written, so the caller has to initialise `out`.
uint32_t BuildSingleStreamChannels(uint32_t mask, const VertexChannelsLayout& layout,
                                   ChannelInfo out[kShaderChannelCount])
{
    uint32_t stride = 0;
    for (int c = 0; c < kShaderChannelCount && (1u << c) <= mask; ++c)
    {
        if (!(mask & (1u << c)))
            continue;
        out[c] = ChannelInfo{0, static_cast<uint8_t>(stride), layout.channels[c].format, layout.channels[c].dimension};
        stride += static_cast<uint32_t>(GetChannelFormatSize(layout.channels[c].format)) * layout.channels[c].dimension;
    }
    return stride;
}

VertexData::VertexData() : m_Data(nullptr)
{
    Clear();
}

VertexData::~VertexData()
{
    Deallocate();
}

// Leaves m_Data alone: the constructor nulls it beforehand, and elsewhere the block is freed
// separately.
void VertexData::Clear()
{
    std::memset(m_Channels, 0, sizeof(m_Channels));
    std::memset(m_Streams, 0, sizeof(m_Streams));
    m_VertexSize = 0;
    m_CurrentChannels = 0;
    m_VertexCount = 0;
    m_DataSize = 0;
}

void VertexData::Deallocate()
{
    if (m_Data != nullptr)
        TARVO_FREE(kMemVertexData, m_Data);
    m_Data = nullptr;
}

bool VertexData::AllocateBlock(size_t dataSize)
{
    Deallocate();
    // The 16 extra bytes are not counted in m_DataSize; the in-place path of Resize has to ask for
    // the same tail.
    m_Data = static_cast<uint8_t*>(TARVO_MALLOC_ALIGNED(kMemVertexData, dataSize + 16, 32));
    if (m_Data == nullptr)
        return false;
    // Resize relies on this zero fill: added channels, added vertices and the gaps between streams
    // are not written afterwards.
    std::memset(m_Data, 0, dataSize + 16);
    return true;
}

// Only the tables change here, so m_Data does not match them until the caller has reallocated.
// `set` wins over `clear`: current 0x03, clear 0x02 and set 0x08 give 0x09.
bool VertexData::UpdateStreams(uint32_t vertexCount, uint32_t set, uint32_t clear, const VertexStreamsLayout& streams,
                               const VertexChannelsLayout& layout)
{
    const uint32_t channels = (m_CurrentChannels & ~clear) | set;
    m_CurrentChannels = 0;
    m_VertexCount = vertexCount;
    m_VertexSize = 0;
    size_t offset = 0;
    bool ok = true;
    for (int s = 0; s < kVertexStreamCount; ++s)
    {
        StreamInfo& stream = m_Streams[s];
        stream = StreamInfo{0, 0, 0};
        // A requested channel that no stream mask names is dropped, which is why m_CurrentChannels
        // is rebuilt from the masks actually placed.
        const uint32_t mask = streams.channelMasks[s] & channels;
        stream.channelMask = mask;
        if (mask == 0)
            continue;
        m_CurrentChannels |= mask;
        uint32_t stride = 0;
        for (int c = 0; c < kShaderChannelCount && (1u << c) <= mask; ++c)
        {
            if (!(mask & (1u << c)))
                continue;
            ChannelInfo& info = m_Channels[c];
            info.stream = static_cast<uint8_t>(s);
            info.offset = static_cast<uint8_t>(stride);
            // Only channels in `set` take their format from `layout`; kept channels retain the one
            // they have, so their entries in `layout` are not read.
            if (set & (1u << c))
            {
                info.format = layout.channels[c].format;
                info.dimension = layout.channels[c].dimension;
            }
            stride += static_cast<uint32_t>(GetChannelFormatSize(info.format)) * info.dimension;
        }
        // Strides and channel offsets are stored in 8 bits, so a wider stream cannot be described.
        if (stride > 255)
            ok = false;
        // Each stream starts on a 16-byte boundary. Three vertices of stride 12 end at 36, so the
        // next stream starts at 48; the end of the last stream is not rounded up.
        offset = (offset + 15) & ~static_cast<size_t>(15);
        stream.offset = static_cast<uint32_t>(offset);
        stream.stride = static_cast<uint8_t>(stride);
        offset += static_cast<size_t>(stride) * vertexCount;
        m_VertexSize += stride;
    }
    // Absent channels are zeroed so that dimension 0 means "not present" and Resize can compare
    // whole tables byte by byte.
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (!(m_CurrentChannels & (1u << c)))
            m_Channels[c] = ChannelInfo{0, 0, 0, 0};
    m_DataSize = offset;
    if (!ok)
    {
        ErrorString("VertexData: a vertex stream is wider than 255 bytes; layout refused");
        Clear();
    }
    return ok;
}

// Keeps the contents of channels that survive with the same format, up to the smaller vertex
// count. The old tables are saved first because UpdateStreams overwrites them and the copy needs
// both layouts.
bool VertexData::Resize(uint32_t vertexCount, uint32_t set, uint32_t clear, const VertexStreamsLayout& streams,
                        const VertexChannelsLayout& layout)
{
    ChannelInfo oldChannels[kShaderChannelCount];
    StreamInfo oldStreams[kVertexStreamCount];
    std::memcpy(oldChannels, m_Channels, sizeof(oldChannels));
    std::memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    const uint32_t oldMask = m_CurrentChannels;
    const uint32_t oldCount = m_VertexCount;
    const size_t oldSize = m_DataSize;
    uint8_t* oldData = m_Data;
    if (!UpdateStreams(vertexCount, set, clear, streams, layout))
    {
        // UpdateStreams has cleared the tables but not the block.
        Deallocate();
        return false;
    }
    if (vertexCount == 0)
    {
        // The new layout is kept; only the block goes.
        Deallocate();
        return true;
    }
    // Equal tables mean every old byte is already in place, so the block can be reallocated
    // without moving channels. With several streams a new vertex count usually shifts the later
    // offsets and leads to the copy below.
    if (oldData != nullptr && std::memcmp(oldChannels, m_Channels, sizeof(oldChannels)) == 0 &&
        std::memcmp(oldStreams, m_Streams, sizeof(oldStreams)) == 0)
    {
        uint8_t* grown = static_cast<uint8_t*>(
            ReallocWithLabel(oldData, m_DataSize + 16, 32, kMemVertexData, kAllocateOptionNone, "", __LINE__));
        if (grown == nullptr)
            return false;
        m_Data = grown;
        if (oldSize < m_DataSize + 16)
            std::memset(m_Data + oldSize, 0, m_DataSize + 16 - oldSize);
        return true;
    }
    // Detached so that the Deallocate inside AllocateBlock does not free the old block, which is
    // still to be read.
    m_Data = nullptr;
    if (!AllocateBlock(m_DataSize))
    {
        m_Data = oldData;
        Deallocate();
        return false;
    }
    if (oldData != nullptr)
    {
        const uint32_t copyCount = oldCount < vertexCount ? oldCount : vertexCount;
        const uint32_t both = oldMask & m_CurrentChannels;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            const ChannelInfo& from = oldChannels[c];
            const ChannelInfo& to = m_Channels[c];
            // Values are not converted between formats; a channel whose format changed stays zero.
            if (!(both & (1u << c)) || from.format != to.format)
                continue;
            const size_t fromBytes = static_cast<size_t>(GetChannelFormatSize(from.format)) * from.dimension;
            const size_t toBytes = static_cast<size_t>(GetChannelFormatSize(to.format)) * to.dimension;
            // A change of dimension copies the shared components: going from two floats to three
            // copies 8 bytes and leaves the third at zero.
            const size_t bytes = fromBytes < toBytes ? fromBytes : toBytes;
            const StreamInfo& fs = oldStreams[from.stream];
            const StreamInfo& ts = m_Streams[to.stream];
            for (uint32_t v = 0; v < copyCount; ++v)
                std::memcpy(m_Data + ts.offset + to.offset + static_cast<size_t>(v) * ts.stride,
                            oldData + fs.offset + from.offset + static_cast<size_t>(v) * fs.stride, bytes);
        }
        TARVO_FREE(kMemVertexData, oldData);
    }
    return true;
}

// Rebuilds the layout from a serialized channel table, then accepts the blob only if its size fits
// exactly. Stored offsets are not used, since UpdateStreams recomputes them. A refused record
// leaves the object empty.
bool VertexData::ReadStoredRecord(uint32_t currentChannels, uint32_t vertexCount, const ChannelInfo* stored,
                                  int storedCount, const uint8_t* blob, size_t blobSize)
{
    Deallocate();
    Clear();
    ChannelInfo channels[kShaderChannelCount];
    std::memset(channels, 0, sizeof(channels));
    uint32_t mask = 0;
    if (storedCount == 0)
    {
        // With no table there is only a mask, in the six-channel numbering. Bits 0 to 4 stay and
        // bit 5 moves to bit 7, so 0x23 becomes 0x83.
        mask = (currentChannels & 0x1F) | ((currentChannels & 0x20) << 2);
    }
    else if (storedCount == 6)
    {
        for (int c = 0; c < 5; ++c)
            channels[c] = stored[c];
        channels[kShaderChannelTangent] = stored[5];
        if (channels[kShaderChannelColor].format == kChannelFormatColor)
            channels[kShaderChannelColor].dimension = 4;
    }
    else if (storedCount == 8)
    {
        std::memcpy(channels, stored, sizeof(channels));
    }
    else
    {
        ErrorString("Unknown shader channel count");
        return false;
    }
    // Checked before use because the stream number indexes channelMasks below.
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = channels[c];
        if (info.stream >= kVertexStreamCount || info.format >= kChannelFormatCount ||
            info.dimension > kMaxVertexChannelDimension)
        {
            ErrorFormat("VertexData: channel %d has an impossible layout (stream %d, format %d, dimension %d); "
                        "vertex data refused",
                        c, info.stream, info.format, info.dimension);
            return false;
        }
    }
    VertexStreamsLayout streams = {{0, 0, 0, 0}};
    uint32_t present = 0;
    VertexChannelsLayout layout;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        layout.channels[c].format = channels[c].format;
        layout.channels[c].dimension = channels[c].dimension;
        if (channels[c].dimension != 0)
        {
            present |= 1u << c;
            streams.channelMasks[channels[c].stream] |= 1u << c;
        }
    }
    bool ok;
    if (present != 0)
    {
        std::memcpy(m_Channels, channels, sizeof(channels));
        // Passing the complement as `clear` makes the result exactly the stored channels.
        ok = UpdateStreams(vertexCount, present, ~present, streams, layout);
    }
    else
    {
        m_CurrentChannels = mask;
        ok = UpdateStreams(vertexCount, mask, ~mask, kVertexStreamsDefault, kDefaultVertexChannelsLayout);
    }
    if (!ok)
        return false;
    if (blobSize != m_DataSize)
    {
        ErrorFormat("VertexData: stored data is %zu bytes, the layout needs %zu; vertex data refused", blobSize,
                    m_DataSize);
        Clear();
        return false;
    }
    if (blobSize == 0)
        return true;
    if (!AllocateBlock(blobSize))
    {
        Clear();
        return false;
    }
    std::memcpy(m_Data, blob, blobSize);
    return true;
}

// Answers null with stride 1 when the channel or the block is absent. vertexIndex is not checked,
// so it must be below the vertex count.
uint8_t* VertexData::GetChannelDataPointer(int channel, uint32_t vertexIndex, uint32_t& stride) const
{
    stride = 1;
    if (channel < 0 || channel >= kShaderChannelCount || m_Data == nullptr || !(m_CurrentChannels & (1u << channel)))
        return nullptr;
    const ChannelInfo& info = m_Channels[channel];
    const StreamInfo& s = m_Streams[info.stream];
    stride = s.stride;
    return m_Data + s.offset + info.offset + static_cast<size_t>(vertexIndex) * s.stride;
}

void VertexData::FillDefaults(uint32_t first, uint32_t count, uint32_t mask)
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(mask & m_CurrentChannels & (1u << c)) || m_Data == nullptr)
            continue;
        const ChannelInfo& info = m_Channels[c];
        const size_t bytes = static_cast<size_t>(GetChannelFormatSize(info.format)) * info.dimension;
        // Colour becomes all ones and the rest zero. Resize leaves a new colour channel at zero,
        // so it needs this call to get the default.
        const uint8_t fill = c == kShaderChannelColor ? 0xFF : 0x00;
        for (uint32_t v = first; v < first + count && v < m_VertexCount; ++v)
        {
            uint32_t stride = 0;
            std::memset(GetChannelDataPointer(c, v, stride), fill, bytes);
        }
    }
}

// Passing this back to Resize keeps the stream split, but absent channels are in none of its
// masks, so one added that way would be dropped.
VertexStreamsLayout VertexData::GetStreamsLayout() const
{
    VertexStreamsLayout layout;
    for (int s = 0; s < kVertexStreamCount; ++s)
        layout.channelMasks[s] = m_Streams[s].channelMask;
    return layout;
}

VertexChannelsLayout VertexData::GetChannelsLayout() const
{
    VertexChannelsLayout layout;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        layout.channels[c].format = m_Channels[c].format;
        layout.channels[c].dimension = m_Channels[c].dimension;
    }
    return layout;
}

// Unlike GetChannelsLayout, this also carries each channel's stream and offset.
VertexChannelLayout VertexData::GetChannelLayout() const
{
    VertexChannelLayout layout;
    std::memcpy(layout.channels, m_Channels, sizeof(m_Channels));
    return layout;
}
