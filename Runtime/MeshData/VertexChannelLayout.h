#pragma once
// The vertex vocabulary shared by meshes and the device: shader channels, channel formats, the
// per-channel record {stream, offset, format, dimension} (dimension 0 = absent) and the 32-byte
// channel layout that keys vertex formats and declarations (ordered as a plain byte comparison).
#include <cstdint>
#include <cstring>

enum ShaderChannel
{
    kShaderChannelNone = -1,
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTexCoord2 = 5,
    kShaderChannelTexCoord3 = 6,
    kShaderChannelTangent = 7,
    kShaderChannelCount = 8,
};

enum VertexChannelFormat
{
    kChannelFormatFloat = 0,
    kChannelFormatFloat16 = 1,
    kChannelFormatColor = 2,
    kChannelFormatByte = 3,
    kChannelFormatUInt32 = 4,
    kChannelFormatCount = 5,
};

enum
{
    kVertexStreamCount = 4,
    kMaxVertexChannelDimension = 4,
};

struct ChannelInfo
{
    uint8_t stream;
    uint8_t offset;
    uint8_t format;
    uint8_t dimension;
    bool IsValid() const { return dimension != 0; }

    static const char* GetTypeString() { return "ChannelInfo"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(stream, "stream");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(format, "format");
        transfer.Transfer(dimension, "dimension");
    }
};

struct VertexChannelLayout
{
    ChannelInfo channels[kShaderChannelCount];

    bool operator==(const VertexChannelLayout& other) const { return std::memcmp(this, &other, sizeof(*this)) == 0; }
    bool operator<(const VertexChannelLayout& other) const { return std::memcmp(this, &other, sizeof(*this)) < 0; }
};
static_assert(sizeof(VertexChannelLayout) == 32, "channel layouts are 32-byte keys");

// One stream of 24-byte vertices: float3 position, byte colour at 12, float2 UV 0 at 16 (lines and
// GUI quads).
const VertexChannelLayout& GetPositionColorUVLayout();
