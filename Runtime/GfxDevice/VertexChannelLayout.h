#pragma once
// The per-channel vertex layout the device keys vertex declarations by: eight channel records
// {stream, offset, format, dimension}; dimension 0 is an absent channel. Layouts order as a
// plain byte comparison of their 32 bytes.
#include <cstdint>
#include <cstring>

enum
{
    kShaderChannelCount = 8,
    kVertexStreamCount = 4,
};

struct ChannelInfo
{
    uint8_t stream;
    uint8_t offset;
    uint8_t format;
    uint8_t dimension;
    bool IsValid() const { return dimension != 0; }
};

struct VertexChannelLayout
{
    ChannelInfo channels[kShaderChannelCount];

    bool operator==(const VertexChannelLayout& other) const { return std::memcmp(this, &other, sizeof(*this)) == 0; }
    bool operator<(const VertexChannelLayout& other) const { return std::memcmp(this, &other, sizeof(*this)) < 0; }
};
static_assert(sizeof(VertexChannelLayout) == 32, "channel layouts are 32-byte keys");
