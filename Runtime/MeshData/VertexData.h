#pragma once
// The CPU-side store of a mesh's vertices: up to eight channels in up to four interleaved
// streams inside one block. Every non-empty stream starts at a multiple of 16 bytes; the block is
// the data size plus 16 bytes, 32-byte aligned, under the label "VertexData".
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/MeshData/VertexChannelLayout.h"

#include <cstddef>
#include <cstdint>

struct StreamInfo
{
    uint32_t channelMask;
    uint32_t offset;
    uint8_t stride;
};

struct VertexStreamsLayout
{
    uint32_t channelMasks[kVertexStreamCount];
};

struct VertexChannelsLayout
{
    struct Channel
    {
        uint8_t format;
        uint8_t dimension;
    } channels[kShaderChannelCount];
};

extern const VertexStreamsLayout kVertexStreamsDefault; // {0xFF, 0, 0, 0}
extern const VertexStreamsLayout kVertexStreamsSkinned; // {0x83, 0x7C, 0, 0}
extern const VertexChannelsLayout kDefaultVertexChannelsLayout;

// 4, 2, 1, 1, 4 bytes per component; 0 for a format outside the table.
int GetChannelFormatSize(int format);
// Sum of size x dimension of the mask's channels; offsets written when given.
uint32_t CalculateVertexSize(uint32_t channelMask, const VertexChannelsLayout& layout, uint8_t* offsets);
// Packs the mask's channels into stream 0; others untouched. Answers the stride.
uint32_t BuildSingleStreamChannels(uint32_t channelMask, const VertexChannelsLayout& layout,
                                   ChannelInfo out[kShaderChannelCount]);
// The same over maskA | maskB; a channel of maskA takes layoutA's format and dimension.
uint32_t BuildMergedSingleStreamChannels(uint32_t maskA, const VertexChannelsLayout& layoutA, uint32_t maskB,
                                         const VertexChannelsLayout& layoutB, ChannelInfo out[kShaderChannelCount]);

// Copies `bytes` bytes of each of n elements between two strided arrays (one block when both are
// packed): the per-element copy of a channel without a call per vertex.
void CopyStridedElements(uint32_t n, const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride,
                         size_t bytes);

class VertexData;
// Copies the mask's channels of vertexCount vertices from one layout into another, converting
// formats: half, colour bytes and signed bytes to float and float to each of them (the only place
// vertex components change format). Missing destination components get 0, and 1 in the fourth
// component of a position. Any other format pair logs "Unsupported conversion of vertex formats"
// and leaves that channel untouched. Both sides must hold the channels and the vertices.
void CopyChannels(uint32_t vertexCount, uint32_t channelMask, const StreamInfo* sourceStreams,
                  const ChannelInfo* sourceChannels, const uint8_t* sourceData, const StreamInfo* destinationStreams,
                  const ChannelInfo* destinationChannels, uint8_t* destinationData);
// The same between two VertexData; limited to the channels and vertices both hold.
void CopyVertexDataChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source,
                            VertexData& destination);

class VertexData
{
  public:
    VertexData();
    // A copy of the source limited to channelMask (same streams and formats); memLabel is the owner's.
    VertexData(const VertexData& source, uint32_t channelMask, MemLabel memLabel);
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    // The stored record: "m_CurrentChannels", "m_VertexCount", "m_Channels" (eight ChannelInfo;
    // tables of 0 and 6 from older data are understood), "m_DataSize" (the block as typeless
    // data). Stream layouts are recomputed on reading, and a record ReadStoredRecord refuses is
    // refused here the same way (its bytes are skipped). Vertex components are not byte-swapped.
    static const char* GetTypeString() { return "VertexData"; }
    template <class TF> void Transfer(TF& transfer);

    // Recomputes the layout; the block is not touched. False (and no channels) when a stream's
    // stride would not fit its byte.
    bool UpdateStreams(uint32_t vertexCount, uint32_t setChannels, uint32_t clearChannels,
                       const VertexStreamsLayout& streams, const VertexChannelsLayout& channels);
    // New layout; the block is reallocated when the layout is unchanged, else a new zeroed block
    // takes the bytes of channels whose stream, offset and format are unchanged (format conversion
    // belongs to the copy routines).
    bool Resize(uint32_t vertexCount, uint32_t setChannels, uint32_t clearChannels, const VertexStreamsLayout& streams,
                const VertexChannelsLayout& channels);
    void Deallocate();
    // A new layout (these channels, formats from `channels`) over a new block whose channel bytes
    // are left for the caller, who writes every channel of every vertex; only the bytes between
    // and after the streams are zeroed. False (and no channels) as UpdateStreams.
    bool ResizeForOverwrite(uint32_t vertexCount, uint32_t channelMask, const VertexStreamsLayout& streams,
                            const VertexChannelsLayout& channels);

    // The stored record's fields, checked: a channel with stream > 3, format > 4 or dimension > 4,
    // a stride over 255, an unknown channel count or a blob whose size is not the layout's size is
    // refused (error, empty vertex data, no channels). Channel counts 0, 6 and 8 are understood.
    bool ReadStoredRecord(uint32_t currentChannels, uint32_t vertexCount, const ChannelInfo* storedChannels,
                          int storedChannelCount, const uint8_t* blob, size_t blobSize);

    // {element of the vertex, stream stride}; {null, 1} for channel -1, no block or an absent channel.
    uint8_t* GetChannelDataPointer(int channel, uint32_t vertexIndex, uint32_t& stride) const;
    void FillDefaults(uint32_t firstVertex, uint32_t count, uint32_t channelMask);
    // A one-channel view over the caller's memory (not owned, never freed here).
    void InitExternal(void* data, uint32_t vertexCount, int channel, int format, int dimension);
    // Reverses the bytes of float and half components (a file of the other byte order).
    void SwapEndianess();
    void Swap(VertexData& other);
    MemLabel GetMemLabel() const { return m_MemLabel; }
    void SetMemLabel(MemLabel label) { m_MemLabel = label; }

    const ChannelInfo& GetChannel(int c) const { return m_Channels[c]; }
    const StreamInfo& GetStream(int s) const { return m_Streams[s]; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    size_t GetVertexSize() const { return m_VertexSize; }
    size_t GetDataSize() const { return m_DataSize; }
    uint8_t* GetDataPtr() const { return m_Data; }
    VertexStreamsLayout GetStreamsLayout() const;
    VertexChannelsLayout GetChannelsLayout() const;
    VertexChannelLayout GetChannelLayout() const;

  private:
    void Clear();
    bool AllocateBlock(size_t dataSize);
    // The channel table of a stored record checked and laid out; false (and no channels) when refused.
    bool ApplyStoredLayout(uint32_t currentChannels, uint32_t vertexCount, const ChannelInfo* storedChannels,
                           int storedChannelCount);
    // A stored blob of another size than the layout is refused (error, no channels).
    bool AcceptStoredBlobSize(size_t blobSize);

    ChannelInfo m_Channels[kShaderChannelCount];
    StreamInfo m_Streams[kVertexStreamCount];
    size_t m_VertexSize;
    uint8_t* m_Data;
    uint32_t m_CurrentChannels;
    uint32_t m_VertexCount;
    size_t m_DataSize;
    MemLabel m_MemLabel;
    bool m_OwnsData; // false for a view made by InitExternal
};
