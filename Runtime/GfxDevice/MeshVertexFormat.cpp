/*
 * Interns channel layouts as shared MeshVertexFormat objects and turns a format plus a channel
 * request into a device vertex declaration. GetVertexFormat keeps its array sorted, so equal
 * layouts give the same pointer and ID. GetVertexDeclarationForChannels trims the request,
 * searches the format's own cache and, on a miss, has BuildDeclarationLayout fill the gaps before
 * it asks the device. Static records only queue up at first: their format is null until
 * ResolveStaticVertexFormats runs.
 */
#include "Runtime/GfxDevice/MeshVertexFormat.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/MeshData/VertexData.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <algorithm>
#include <cstring>

namespace
{
// Holds the callers' records by address, so each must outlive the table. Both globals are
// constant-initialised, so static initialisers elsewhere can register in whichever order they run.
StaticVertexFormat* g_StaticFormats[kMaxStaticVertexFormats];
int g_StaticFormatCount = 0;
// Bits 3 to 6. A requested one survives the trimming even when the format lacks it, because
// BuildDeclarationLayout can fill it from a lower set.
const uint32_t kTexCoordChannels = 0x78;

bool IsTexCoordChannel(int c)
{
    return c >= kShaderChannelTexCoord0 && c <= kShaderChannelTexCoord3;
}
} // namespace

int MeshVertexFormat::GetStreamCount() const
{
    // Counts up to the highest stream index, gaps included: channels on streams 0 and 2 give 3. A
    // layout with no valid channel still counts as one stream.
    int highest = -1;
    for (const ChannelInfo& info : m_Layout.channels)
        if (info.IsValid())
            highest = std::max<int>(highest, info.stream);
    return highest < 0 ? 1 : highest + 1;
}

VertexChannelLayout MeshVertexFormat::BuildDeclarationLayout(uint32_t mask, const MeshVertexFormat* additional,
                                                             uint32_t defaultStreamChannels) const
{
    VertexChannelLayout result;
    std::memset(&result, 0, sizeof(result));
    int startStream = GetStreamCount();
    VertexChannelLayout extra;
    std::memset(&extra, 0, sizeof(extra));
    if (additional != nullptr)
    {
        extra = additional->m_Layout;
        // The additional streams follow this format's own: with two own streams, additional stream
        // 0 becomes 2. Default streams then start after both.
        for (ChannelInfo& info : extra.channels)
            if (info.IsValid())
                info.stream = static_cast<uint8_t>(info.stream + startStream);
        startStream += additional->GetStreamCount();
    }
    int defaultSlots[2] = {-1, -1};
    int nextStream = startStream;
    bool haveTexCoord = false;
    ChannelInfo lastTexCoord = {0, 0, 0, 0};
    for (int c = 0; c < kShaderChannelCount && (1u << c) <= mask; ++c)
    {
        const ChannelInfo& source = extra.channels[c].IsValid() ? extra.channels[c] : m_Layout.channels[c];
        // Runs before the mask test, so a coordinate set that was not requested can still stand in
        // for a later one that was.
        if (source.IsValid() && IsTexCoordChannel(c))
        {
            haveTexCoord = true;
            lastTexCoord = source;
        }
        if (!(mask & (1u << c)))
            continue;
        // Order matters: real data wins, then the nearest lower texture coordinate, then a default
        // stream. A channel none of them covers stays zeroed.
        if (source.IsValid())
            result.channels[c] = source;
        else if (IsTexCoordChannel(c) && haveTexCoord)
            result.channels[c] = lastTexCoord;
        else if (defaultStreamChannels & (1u << c))
        {
            const int kind = (c == kShaderChannelNormal || c == kShaderChannelTangent) ? 1 : 0;
            if (defaultSlots[kind] < 0)
                defaultSlots[kind] = nextStream++;
            // Channels of one kind share a stream. If color and the first coordinate set both fall
            // back here and startStream is 1, both read stream 1, at offsets 0 and 4.
            const uint8_t offset = (c == kShaderChannelNormal || c == kShaderChannelColor) ? 0 : 4;
            result.channels[c] = ChannelInfo{static_cast<uint8_t>(defaultSlots[kind]), offset, kChannelFormatColor, 4};
        }
    }
    return result;
}

MeshVertexFormatManager::~MeshVertexFormatManager()
{
    for (MeshVertexFormat* format : m_Formats)
        TARVO_DELETE(format, kMemGeometry);
}

MeshVertexFormat* MeshVertexFormatManager::GetVertexFormat(const VertexChannelLayout& layout)
{
    MeshVertexFormat** at =
        std::lower_bound(m_Formats.begin(), m_Formats.end(), layout,
                         [](const MeshVertexFormat* f, const VertexChannelLayout& l) { return f->GetLayout() < l; });
    if (at != m_Formats.end() && (*at)->GetLayout() == layout)
        return *at;
    // Saved as an index because push_back may reallocate and leave the iterator dangling.
    const size_t index = static_cast<size_t>(at - m_Formats.begin());
    MeshVertexFormat* format = TARVO_NEW(MeshVertexFormat, kMemGeometry)();
    // IDs start at 1, which leaves 0 in a declaration cache key to mean no additional format.
    format->m_ID = ++m_LastID;
    format->m_Layout = layout;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (layout.channels[c].IsValid())
            format->m_AvailableChannels |= 1u << c;
    m_Formats.push_back(format);
    // Moves the tail one place right to open the gap. The order must hold, or the binary search
    // would miss existing layouts and create duplicates.
    for (size_t i = m_Formats.size() - 1; i > index; --i)
        m_Formats[i] = m_Formats[i - 1];
    m_Formats[index] = format;
    return format;
}

MeshVertexFormatManager& GetMeshVertexFormatManager()
{
    static MeshVertexFormatManager s_Manager;
    return s_Manager;
}

bool RegisterStaticVertexFormat(StaticVertexFormat& record, int32_t channelMask)
{
    if (g_StaticFormatCount >= kMaxStaticVertexFormats)
    {
        ErrorString("RegisterStaticVertexFormat: the static vertex format table is full");
        return false;
    }
    record.channelMask = channelMask;
    record.format = nullptr;
    g_StaticFormats[g_StaticFormatCount++] = &record;
    return true;
}

void ResolveStaticVertexFormats()
{
    for (int i = 0; i < g_StaticFormatCount; ++i)
    {
        StaticVertexFormat& record = *g_StaticFormats[i];
        VertexChannelLayout layout;
        std::memset(&layout, 0, sizeof(layout));
        BuildSingleStreamChannels(static_cast<uint32_t>(record.channelMask), kDefaultVertexChannelsLayout,
                                  layout.channels);
        record.format = GetMeshVertexFormatManager().GetVertexFormat(layout);
    }
}

VertexDeclaration* GetVertexDeclarationForChannels(MeshVertexFormat* format, uint32_t channels,
                                                   const MeshVertexFormat* additional)
{
    const uint32_t defaultStreamChannels = static_cast<uint32_t>(GetGraphicsCaps().defaultVertexChannelMask);
    // Dropping the other bits lets requests that differ only there share an entry: available 0x01
    // and default 0x02 allow 0x7B, so a request of 0x87 becomes 0x03.
    const uint32_t mask = channels & (format->m_AvailableChannels | defaultStreamChannels | kTexCoordChannels);
    // The mask fills the low half and the additional format's ID the high half: mask 0x03 with ID
    // 5 gives 0x500000003.
    uint64_t key = mask;
    if (additional != nullptr)
        key |= static_cast<uint64_t>(static_cast<uint32_t>(additional->GetID())) << 32;
    dynamic_array<MeshVertexFormat::CacheEntry>& cache = format->m_Cache;
    // Declarations die with the cache that made them: a device torn down since filling drops them all.
    const uint32_t generation = VertexDeclarationCache::GetClearGeneration();
    if (format->m_CacheGeneration != generation)
    {
        cache.clear();
        format->m_CacheGeneration = generation;
    }
    GfxDevice& device = format->m_UseRealDevice ? GetRealGfxDevice() : GetGfxDevice();
    MeshVertexFormat::CacheEntry* at = std::lower_bound(
        cache.begin(), cache.end(), key, [](const MeshVertexFormat::CacheEntry& e, uint64_t k) { return e.key < k; });
    const bool found = at != cache.end() && at->key == key;
    if (found && (at->declaration != nullptr || at->noDeclarationDevice == device.GetDeviceSerial()))
        return at->declaration;
    const size_t index = static_cast<size_t>(at - cache.begin());
    const VertexChannelLayout layout = format->BuildDeclarationLayout(mask, additional, defaultStreamChannels);
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    // A device without declarations (the null device) answers none: that answer is remembered for
    // that device only, so another device is asked rather than handed "none".
    const MeshVertexFormat::CacheEntry entry{key, declaration, declaration == nullptr ? device.GetDeviceSerial() : 0u};
    // The entry holds another device's null answer, so it is replaced in place; inserting would
    // leave two entries with one key.
    if (found)
    {
        *at = entry;
        return declaration;
    }
    cache.push_back(entry);
    for (size_t i = cache.size() - 1; i > index; --i)
        cache[i] = cache[i - 1];
    cache[index] = entry;
    return declaration;
}

void AddDefaultVertexStreams(GfxDevice& device, MeshBuffers& buffers, int vertexCount, uint32_t wanted,
                             uint32_t available)
{
    const uint32_t missing = wanted & ~available & static_cast<uint32_t>(GetGraphicsCaps().defaultVertexChannelMask);
    if (missing == 0)
        return;
    bool added[2] = {false, false};
    for (int c = 0; c < kShaderChannelCount && (1u << c) <= missing; ++c)
    {
        if (!(missing & (1u << c)))
            continue;
        const int kind = (c == kShaderChannelNormal || c == kShaderChannelTangent) ? 1 : 0;
        // One stream serves a whole kind, so a missing normal and tangent add a single buffer.
        // Once the stream slots are full, nothing more is added.
        if (added[kind] || buffers.streamCount >= MeshBuffers::kMaxStreams)
            continue;
        added[kind] = true;
        int stride = 0;
        GfxBuffer* buffer = device.GetDefaultVertexBuffer(kind, vertexCount, stride);
        buffers.streams[buffers.streamCount].buffer = buffer;
        buffers.streams[buffers.streamCount].stride = stride;
        buffers.streamCount++;
    }
}
