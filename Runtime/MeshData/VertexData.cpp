/*
 * Lays out, allocates, converts and loads the vertex block of a mesh: up to four streams, one
 * after another in a single allocation. UpdateStreams is the centre: from a count, channel masks
 * and formats it computes offsets, strides and the data size, but never touches the block itself.
 * Resize, ResizeForOverwrite, the copying constructor and the stored-record path therefore call it
 * first and then bring the memory into line with the new layout. The block is either owned or
 * borrowed through InitExternal, and Deallocate frees it only when owned.
 */
#include "Runtime/MeshData/VertexData.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>
#include <utility>

// Every channel interleaved in stream 0.
const VertexStreamsLayout kVertexStreamsDefault = {{0xFF, 0, 0, 0}};
// Stream 0 takes position, normal and tangent (bits 0, 1 and 7), the channels that skinning
// rewrites; stream 1 takes colour and the four texture coordinates (bits 2 to 6). With the default
// formats the strides are 40 and 36 bytes.
const VertexStreamsLayout kVertexStreamsSkinned = {{0x83, 0x7C, 0, 0}};
// Indexed by ShaderChannel: position, normal, colour, four texture coordinates, tangent. With all
// of them present a vertex takes 76 bytes.
const VertexChannelsLayout kDefaultVertexChannelsLayout = {{{kChannelFormatFloat, 3},
                                                            {kChannelFormatFloat, 3},
                                                            {kChannelFormatColor, 4},
                                                            {kChannelFormatFloat, 2},
                                                            {kChannelFormatFloat, 2},
                                                            {kChannelFormatFloat, 2},
                                                            {kChannelFormatFloat, 2},
                                                            {kChannelFormatFloat, 4}}};

int GetChannelFormatSize(int format)
{
    // Bytes per component, not per channel: a colour has size 1 and dimension 4. An unknown format
    // counts as 0 bytes.
    static const int kSizes[kChannelFormatCount] = {4, 2, 1, 1, 4};
    return format >= 0 && format < kChannelFormatCount ? kSizes[format] : 0;
}

// Packs channels in index order without gaps. Mask 0x0B (position, normal, first texture
// coordinate) with the default layout gives offsets 0, 12 and 24 and size 32. Offsets of absent
// channels are left unwritten.
uint32_t CalculateVertexSize(uint32_t mask, const VertexChannelsLayout& layout, uint8_t* offsets)
{
    uint32_t size = 0;
    // The second condition ends the loop after the highest set bit.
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

// Fills the entries of the channels in the mask and leaves the others as the caller had them, so a
// caller that reads all eight must clear the array beforehand.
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

// When both masks hold a channel, layout A decides its format. With A = 0x03 and B = 0x0A the
// normal comes from A and the texture coordinate from B, in one vertex of mask 0x0B.
uint32_t BuildMergedSingleStreamChannels(uint32_t maskA, const VertexChannelsLayout& layoutA, uint32_t maskB,
                                         const VertexChannelsLayout& layoutB, ChannelInfo out[kShaderChannelCount])
{
    const uint32_t mask = maskA | maskB;
    uint32_t stride = 0;
    for (int c = 0; c < kShaderChannelCount && (1u << c) <= mask; ++c)
    {
        if (!(mask & (1u << c)))
            continue;
        const VertexChannelsLayout::Channel& from = (maskA & (1u << c)) ? layoutA.channels[c] : layoutB.channels[c];
        out[c] = ChannelInfo{0, static_cast<uint8_t>(stride), from.format, from.dimension};
        stride += static_cast<uint32_t>(GetChannelFormatSize(from.format)) * from.dimension;
    }
    return stride;
}

VertexData::VertexData() : m_Data(nullptr), m_MemLabel(kMemVertexData), m_OwnsData(true)
{
    Clear();
}

VertexData::VertexData(const VertexData& source, uint32_t mask, MemLabel memLabel)
    : m_Data(nullptr), m_MemLabel(memLabel), m_OwnsData(true)
{
    // UpdateStreams starts from the current channel mask, so the members must be zeroed before it
    // runs.
    Clear();
    // The source's stream masks limit the result: a channel asked for in the mask but absent from
    // the source is left out.
    if (!UpdateStreams(source.m_VertexCount, mask, 0, source.GetStreamsLayout(), source.GetChannelsLayout()))
        return;
    if (!AllocateBlock(m_DataSize))
    {
        Clear();
        return;
    }
    // A source with a layout but no block leaves this copy with its zero-filled one.
    if (source.m_Data == nullptr)
        return;
    // The same layout is one copy of the block; another goes channel by channel.
    if (std::memcmp(m_Channels, source.m_Channels, sizeof(m_Channels)) == 0 &&
        std::memcmp(m_Streams, source.m_Streams, sizeof(m_Streams)) == 0)
        std::memcpy(m_Data, source.m_Data, m_DataSize);
    else
        CopyChannels(m_VertexCount, m_CurrentChannels, source.m_Streams, source.m_Channels, source.m_Data, m_Streams,
                     m_Channels, m_Data);
}

VertexData::~VertexData()
{
    Deallocate();
}

// Resets the layout only. The block and its ownership stay as they are, so a caller that holds a
// block must pair this with Deallocate.
void VertexData::Clear()
{
    std::memset(m_Channels, 0, sizeof(m_Channels));
    std::memset(m_Streams, 0, sizeof(m_Streams));
    m_VertexSize = 0;
    m_CurrentChannels = 0;
    m_VertexCount = 0;
    m_DataSize = 0;
}

// Borrowed memory is forgotten, not freed. Ownership returns to true so that the next block
// allocated here is freed again. The layout members are untouched.
void VertexData::Deallocate()
{
    if (m_Data != nullptr && m_OwnsData)
        TARVO_FREE(kMemVertexData, m_Data);
    m_Data = nullptr;
    m_OwnsData = true;
}

bool VertexData::AllocateBlock(size_t dataSize)
{
    Deallocate();
    // The 16 bytes past the data let a 16-byte load that begins at any data byte stay inside the
    // block. They are zeroed with the rest.
    m_Data = static_cast<uint8_t*>(TARVO_MALLOC_ALIGNED(kMemVertexData, dataSize + 16, 32));
    if (m_Data == nullptr)
        return false;
    std::memset(m_Data, 0, dataSize + 16);
    return true;
}

// Recomputes the layout for a vertex count. Channels in set take their format from the given
// layout; channels merely kept retain the one they have. The old block stays in place, so m_Data
// no longer matches the members until the caller replaces it.
bool VertexData::UpdateStreams(uint32_t vertexCount, uint32_t set, uint32_t clear, const VertexStreamsLayout& streams,
                               const VertexChannelsLayout& layout)
{
    // Clear is applied before set, so a channel named in both stays present and takes the new
    // format.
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
        // A channel that no stream mask names drops out here, because m_CurrentChannels is rebuilt
        // from what the streams accept.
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
            if (set & (1u << c))
            {
                info.format = layout.channels[c].format;
                info.dimension = layout.channels[c].dimension;
            }
            stride += static_cast<uint32_t>(GetChannelFormatSize(info.format)) * info.dimension;
        }
        // Stride and channel offsets are stored in single bytes, so a wider stream cannot be
        // represented. The loop still finishes; the layout is cleared at the end.
        if (stride > 255)
            ok = false;
        // Each stream starts at a multiple of 16. Three skinned vertices fill 120 bytes of stream
        // 0, so stream 1 starts at 128 and the data ends at 128 + 3 x 36 = 236.
        offset = (offset + 15) & ~static_cast<size_t>(15);
        stream.offset = static_cast<uint32_t>(offset);
        stream.stride = static_cast<uint8_t>(stride);
        offset += static_cast<size_t>(stride) * vertexCount;
        m_VertexSize += stride;
    }
    // Absent channels become all zero bytes, so layouts compared with memcmp do not differ through
    // leftovers.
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

// Changes count and channels while keeping the vertex values that both layouts share; new vertices
// and new channels read as zero. A refused layout frees the block and leaves the object empty.
bool VertexData::Resize(uint32_t vertexCount, uint32_t set, uint32_t clear, const VertexStreamsLayout& streams,
                        const VertexChannelsLayout& layout)
{
    // UpdateStreams overwrites these members, yet the old layout is still needed to find the old
    // values in the block.
    ChannelInfo oldChannels[kShaderChannelCount];
    StreamInfo oldStreams[kVertexStreamCount];
    std::memcpy(oldChannels, m_Channels, sizeof(oldChannels));
    std::memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    const uint32_t oldMask = m_CurrentChannels;
    const uint32_t oldCount = m_VertexCount;
    const size_t oldSize = m_DataSize;
    uint8_t* oldData = m_Data;
    const bool ownedOld = m_OwnsData;
    if (!UpdateStreams(vertexCount, set, clear, streams, layout))
    {
        Deallocate();
        return false;
    }
    // The new layout is kept and only the memory goes.
    if (vertexCount == 0)
    {
        Deallocate();
        return true;
    }
    // An unchanged layout lets the block grow or shrink in place. Stream offsets are part of the
    // comparison, and those of later streams depend on the count: going from 3 to 4 skinned
    // vertices moves stream 1 from 128 to 160, which needs the channel copy below. Borrowed memory
    // must not be reallocated, hence the ownership test.
    if (oldData != nullptr && ownedOld && std::memcmp(oldChannels, m_Channels, sizeof(oldChannels)) == 0 &&
        std::memcmp(oldStreams, m_Streams, sizeof(oldStreams)) == 0)
    {
        uint8_t* grown = static_cast<uint8_t*>(
            ReallocWithLabel(oldData, m_DataSize + 16, 32, kMemVertexData, kAllocateOptionNone, "", __LINE__));
        if (grown == nullptr)
            return false;
        m_Data = grown;
        // Clears the added vertices and the padding. Without the test, shrinking by more than 16
        // bytes would wrap the unsigned length.
        if (oldSize < m_DataSize + 16)
            std::memset(m_Data + oldSize, 0, m_DataSize + 16 - oldSize);
        return true;
    }
    // Detached first, because AllocateBlock frees whatever m_Data points to and the old block is
    // still the source of the copy.
    m_Data = nullptr;
    m_OwnsData = true;
    if (!AllocateBlock(m_DataSize))
    {
        if (ownedOld && oldData != nullptr)
            TARVO_FREE(kMemVertexData, oldData);
        return false;
    }
    if (oldData != nullptr)
    {
        const uint32_t copyCount = oldCount < vertexCount ? oldCount : vertexCount;
        // Only channels present before and after are copied; added ones keep the zeros from
        // AllocateBlock.
        CopyChannels(copyCount, oldMask & m_CurrentChannels, oldStreams, oldChannels, oldData, m_Streams, m_Channels,
                     m_Data);
        if (ownedOld)
            TARVO_FREE(kMemVertexData, oldData);
    }
    return true;
}

// Discards the old contents and leaves the vertex bytes uninitialised, so the caller must write
// every vertex. Only the gaps between streams and the tail are zeroed here.
bool VertexData::ResizeForOverwrite(uint32_t vertexCount, uint32_t channelMask, const VertexStreamsLayout& streams,
                                    const VertexChannelsLayout& layout)
{
    Deallocate();
    if (!UpdateStreams(vertexCount, channelMask, ~0u, streams, layout))
        return false;
    if (vertexCount == 0)
        return true;
    m_Data = static_cast<uint8_t*>(TARVO_MALLOC_ALIGNED(kMemVertexData, m_DataSize + 16, 32));
    if (m_Data == nullptr)
    {
        Clear();
        return false;
    }
    // Streams follow each other in order; channels fill their stream's stride without gaps.
    size_t end = 0;
    // For three skinned vertices this clears bytes 120 to 127 before stream 1, and the memset
    // after the loop clears the 16 bytes from 236 on.
    for (const StreamInfo& stream : m_Streams)
        if (stream.channelMask != 0)
        {
            std::memset(m_Data + end, 0, stream.offset - end);
            end = stream.offset + static_cast<size_t>(stream.stride) * vertexCount;
        }
    std::memset(m_Data + end, 0, m_DataSize + 16 - end);
    return true;
}

// The order matters: the layout yields m_DataSize, the blob size is checked against it, and only
// then is memory allocated and filled. An empty blob that matches an empty layout succeeds without
// a block.
bool VertexData::ReadStoredRecord(uint32_t currentChannels, uint32_t vertexCount, const ChannelInfo* stored,
                                  int storedCount, const uint8_t* blob, size_t blobSize)
{
    if (!ApplyStoredLayout(currentChannels, vertexCount, stored, storedCount) || !AcceptStoredBlobSize(blobSize))
        return false;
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

// The size must match exactly, since a shorter blob would leave vertices unset and a longer one
// means another layout. A mismatch clears the layout, so it relies on no block being held yet.
bool VertexData::AcceptStoredBlobSize(size_t blobSize)
{
    if (blobSize == m_DataSize)
        return true;
    ErrorFormat("VertexData: stored data is %zu bytes, the layout needs %zu; vertex data refused", blobSize,
                m_DataSize);
    Clear();
    return false;
}

// Accepts three stored forms: no channel records (just a mask), six records, or the current eight.
// Each is brought to the eight-channel order before the streams are built, and no memory is
// allocated.
bool VertexData::ApplyStoredLayout(uint32_t currentChannels, uint32_t vertexCount, const ChannelInfo* stored,
                                   int storedCount)
{
    Deallocate();
    Clear();
    ChannelInfo channels[kShaderChannelCount];
    std::memset(channels, 0, sizeof(channels));
    uint32_t mask = 0;
    if (storedCount == 0)
    {
        // In the short numbering the tangent is bit 5, while here it is bit 7; bits 0 to 4 agree.
        // A stored 0x23 becomes 0x83.
        mask = (currentChannels & 0x1F) | ((currentChannels & 0x20) << 2);
    }
    else if (storedCount == 6)
    {
        for (int c = 0; c < 5; ++c)
            channels[c] = stored[c];
        channels[kShaderChannelTangent] = stored[5];
        // Byte colours take four components whatever dimension was stored, which gives them 4
        // bytes in the stride.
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
    // Checked before use: the stream number indexes channelMasks below, and the format and
    // dimension determine the strides. Absent channels are held to the same limits.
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
        // Only the stored stream, format and dimension count. Offsets are computed anew, packed in
        // channel order within each stream.
        ok = UpdateStreams(vertexCount, present, ~present, streams, layout);
    }
    else
    {
        m_CurrentChannels = mask;
        // Without any described channel, the mask is laid out in one stream with the default
        // formats.
        ok = UpdateStreams(vertexCount, mask, ~mask, kVertexStreamsDefault, kDefaultVertexChannelsLayout);
    }
    return ok;
}

// Returns the address of one channel of one vertex, or null with a stride of 1 when the channel or
// the block is absent. In the three-vertex skinned layout, the first texture coordinate of vertex
// 2 lies at 128 + 4 + 2 x 36 = 204. The vertex index is not checked.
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
        // In byte colours 0xFF everywhere is opaque white; the other channels become zero.
        const uint8_t fill = c == kShaderChannelColor ? 0xFF : 0x00;
        for (uint32_t v = first; v < first + count && v < m_VertexCount; ++v)
        {
            uint32_t stride = 0;
            std::memset(GetChannelDataPointer(c, v, stride), fill, bytes);
        }
    }
}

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

// Unlike GetChannelsLayout, this includes stream and offset, so the result identifies the exact
// vertex format.
VertexChannelLayout VertexData::GetChannelLayout() const
{
    VertexChannelLayout layout;
    std::memcpy(layout.channels, m_Channels, sizeof(m_Channels));
    return layout;
}

// Describes caller-owned memory as a single tightly packed channel in stream 0. Nothing is copied,
// so the memory must outlive its use here. A channel out of range leaves the object empty.
void VertexData::InitExternal(void* data, uint32_t vertexCount, int channel, int format, int dimension)
{
    // Runs before m_OwnsData changes, so a block owned until now is still freed.
    Deallocate();
    Clear();
    if (channel < 0 || channel >= kShaderChannelCount)
        return;
    const uint32_t size = static_cast<uint32_t>(GetChannelFormatSize(format)) * static_cast<uint32_t>(dimension);
    m_Data = static_cast<uint8_t*>(data);
    m_OwnsData = false;
    m_VertexCount = vertexCount;
    m_VertexSize = size;
    m_DataSize = static_cast<size_t>(vertexCount) * size;
    m_CurrentChannels = 1u << channel;
    m_Streams[0].channelMask = 1u << channel;
    m_Streams[0].stride = static_cast<uint8_t>(size);
    m_Channels[channel] = ChannelInfo{0, 0, static_cast<uint8_t>(format), static_cast<uint8_t>(dimension)};
}

void VertexData::SwapEndianess()
{
    if (m_Data == nullptr)
        return;
    for (int s = 0; s < kVertexStreamCount; ++s)
    {
        const StreamInfo& stream = m_Streams[s];
        if (stream.stride == 0 || m_VertexCount == 0)
            continue;
        for (uint32_t v = 0; v < m_VertexCount; ++v)
        {
            uint8_t* vertex = m_Data + stream.offset + static_cast<size_t>(v) * stream.stride;
            // Walks the channels in index order, the same order in which UpdateStreams assigns
            // offsets within a stream.
            uint32_t position = 0;
            for (int c = 0; c < kShaderChannelCount; ++c)
            {
                if (!(stream.channelMask & (1u << c)))
                    continue;
                const ChannelInfo& info = m_Channels[c];
                const uint32_t componentSize = static_cast<uint32_t>(GetChannelFormatSize(info.format));
                for (uint32_t k = 0; k < info.dimension; ++k)
                {
                    uint8_t* component = vertex + position + k * componentSize;
                    if (info.format == kChannelFormatFloat)
                    {
                        uint32_t word;
                        // Going through memcpy keeps the access valid for components at any
                        // alignment.
                        std::memcpy(&word, component, 4);
                        word = __builtin_bswap32(word);
                        std::memcpy(component, &word, 4);
                    }
                    else if (info.format == kChannelFormatFloat16)
                    {
                        uint16_t half;
                        std::memcpy(&half, component, 2);
                        half = __builtin_bswap16(half);
                        std::memcpy(component, &half, 2);
                    }
                }
                position += componentSize * info.dimension;
            }
        }
    }
}

// Ownership and label travel with the block, so each one is later released according to how it was
// obtained. No vertex is copied.
void VertexData::Swap(VertexData& other)
{
    ChannelInfo channels[kShaderChannelCount];
    std::memcpy(channels, m_Channels, sizeof(channels));
    std::memcpy(m_Channels, other.m_Channels, sizeof(channels));
    std::memcpy(other.m_Channels, channels, sizeof(channels));
    StreamInfo streams[kVertexStreamCount];
    std::memcpy(streams, m_Streams, sizeof(streams));
    std::memcpy(m_Streams, other.m_Streams, sizeof(streams));
    std::memcpy(other.m_Streams, streams, sizeof(streams));
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_MemLabel, other.m_MemLabel);
    std::swap(m_OwnsData, other.m_OwnsData);
}

const VertexChannelLayout& GetPositionColorUVLayout()
{
    static const VertexChannelLayout layout = []
    {
        VertexChannelLayout l;
        // The layout is compared byte by byte, so the absent channels must be zero too.
        std::memset(&l, 0, sizeof(l));
        l.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        l.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};
        l.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 16, kChannelFormatFloat, 2};
        return l;
    }();
    return layout;
}
