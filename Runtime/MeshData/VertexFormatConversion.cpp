// CopyChannels: the one place vertex components change format. The conversion is chosen once per
// channel, outside the vertex loop.
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/HalfFloat.h"
#include "Runtime/MeshData/VertexData.h"

#include <cmath>
#include <cstring>

namespace
{
// One component of each format, read as float or written from float.
float ReadHalf(const uint8_t* p)
{
    // Copying through memcpy avoids any alignment demand on p, which may point anywhere inside an
    // interleaved vertex.
    uint16_t h;
    std::memcpy(&h, p, 2);
    return HalfToFloat(h);
}
float ReadColorByte(const uint8_t* p)
{
    return static_cast<float>(*p) / 255.0f;
}
float ReadSignedByte(const uint8_t* p)
{
    // The factor is about 1/127: 127 reads as 1.0, -127 as -1.0, and -128 lands slightly below,
    // near -1.008.
    return static_cast<float>(static_cast<int8_t>(*p)) * 0.007874016f;
}
void WriteFloat(uint8_t* p, float x)
{
    std::memcpy(p, &x, 4);
}
void WriteHalf(uint8_t* p, float x)
{
    const uint16_t h = FloatToHalfTruncated(x);
    std::memcpy(p, &h, 2);
}
// Clamped with the comparisons of a float minimum and maximum: NaN becomes 0.
void WriteColorByte(uint8_t* p, float x)
{
    float v = x > 0.0f ? x : 0.0f;
    // Adding 0.5 before the truncating cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and
    // 1.0 gives 255.5, stored as 255.
    v = v < 1.0f ? v : 1.0f;
    *p = static_cast<uint8_t>(v * 255.0f + 0.5f);
}
void WriteSignedByte(uint8_t* p, float x)
{
    // NaN fails both x > -1 and x == x, so it becomes 0. The later floor is needed because a cast
    // truncates towards zero: -1.0 gives -126.5, which floors to -127 where the cast alone would
    // give -126. The clamp also means -128 is never written.
    float v = x > -1.0f ? x : (x == x ? -1.0f : 0.0f);
    v = v < 1.0f ? v : 1.0f;
    *p = static_cast<uint8_t>(static_cast<int8_t>(std::floor(v * 127.0f + 0.5f)));
}

typedef float (*ReadComponent)(const uint8_t*);
typedef void (*WriteComponent)(uint8_t*, float);

// Every conversion passes through float, one component at a time: read yields a float and write
// encodes it.
struct Conversion
{
    ReadComponent read;
    WriteComponent write;
    float one; // what 1 becomes in the destination format
};

// Succeeds only when exactly one side is float; half to colour bytes, for example, is refused. On
// false, out may be partly filled and must not be used.
bool FindConversion(int from, int to, Conversion& out)
{
    if (to == kChannelFormatFloat)
    {
        out.write = WriteFloat;
        out.one = 1.0f;
        if (from == kChannelFormatFloat16)
            out.read = ReadHalf;
        else if (from == kChannelFormatColor)
            out.read = ReadColorByte;
        else if (from == kChannelFormatByte)
            out.read = ReadSignedByte;
        else
            return false;
        return true;
    }
    if (from != kChannelFormatFloat)
        return false;
    out.read = [](const uint8_t* p)
    {
        float x;
        std::memcpy(&x, p, 4);
        return x;
    };
    out.one = 1.0f;
    if (to == kChannelFormatFloat16)
        out.write = WriteHalf;
    else if (to == kChannelFormatColor)
        out.write = WriteColorByte;
    else if (to == kChannelFormatByte)
        out.write = WriteSignedByte;
    else
        return false;
    return true;
}

// With N fixed at compile time, the compiler can turn the memcpy into plain moves.
template <size_t N> void CopyWords(uint32_t n, const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride)
{
    for (uint32_t v = 0; v < n; ++v, src += srcStride, dst += dstStride)
        std::memcpy(dst, src, N);
}

void CopySameFormat(uint32_t n, const uint8_t* src, size_t srcStride, size_t srcBytes, uint8_t* dst, size_t dstStride,
                    size_t dstBytes)
{
    // A narrower destination drops the trailing components: three floats into two copies 8 of the
    // 12 bytes.
    if (dstBytes <= srcBytes)
        return CopyStridedElements(n, src, srcStride, dst, dstStride, dstBytes);
    for (uint32_t v = 0; v < n; ++v, src += srcStride, dst += dstStride)
    {
        std::memcpy(dst, src, srcBytes);
        std::memset(dst + srcBytes, 0, dstBytes - srcBytes);
    }
}
} // namespace

void CopyStridedElements(uint32_t n, const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, size_t bytes)
{
    // With no gaps on either side the whole run is one block: 100 elements of 12 bytes become a
    // single copy of 1200. The count is widened to size_t before multiplying so that the product
    // does not wrap at 32 bits.
    if (srcStride == bytes && dstStride == bytes)
    {
        if (n > 0)
            std::memcpy(dst, src, static_cast<size_t>(n) * bytes);
        return;
    }
    // These sizes cover one to four floats, among others; the rest, such as three halves at 6
    // bytes, take the default loop.
    switch (bytes)
    {
    case 4:
        return CopyWords<4>(n, src, srcStride, dst, dstStride);
    case 8:
        return CopyWords<8>(n, src, srcStride, dst, dstStride);
    case 12:
        return CopyWords<12>(n, src, srcStride, dst, dstStride);
    case 16:
        return CopyWords<16>(n, src, srcStride, dst, dstStride);
    default:
        for (uint32_t v = 0; v < n; ++v, src += srcStride, dst += dstStride)
            std::memcpy(dst, src, bytes);
        return;
    }
}

void CopyChannels(uint32_t vertexCount, uint32_t channelMask, const StreamInfo* srcStreams,
                  const ChannelInfo* srcChannels, const uint8_t* srcData, const StreamInfo* dstStreams,
                  const ChannelInfo* dstChannels, uint8_t* dstData)
{
    // The loop ends once the channel's bit exceeds the mask: 0x05 visits channels 0, 1 and 2,
    // skips 1, and stops at 3 because 8 > 5. An empty mask does nothing.
    for (int c = 0; c < kShaderChannelCount && (1u << c) <= channelMask; ++c)
    {
        if (!(channelMask & (1u << c)))
            continue;
        const ChannelInfo& from = srcChannels[c];
        const ChannelInfo& to = dstChannels[c];
        const StreamInfo& fromStream = srcStreams[from.stream];
        const StreamInfo& toStream = dstStreams[to.stream];
        // Stream offset plus channel offset gives vertex 0; each later vertex is one stride on.
        // With offsets 48 and 12 and a stride of 24, vertex 2 is at byte 108.
        const uint8_t* src = srcData + fromStream.offset + from.offset;
        uint8_t* dst = dstData + toStream.offset + to.offset;
        const size_t srcSize = static_cast<size_t>(GetChannelFormatSize(from.format));
        const size_t dstSize = static_cast<size_t>(GetChannelFormatSize(to.format));
        if (from.format == to.format)
        {
            CopySameFormat(vertexCount, src, fromStream.stride, srcSize * from.dimension, dst, toStream.stride,
                           dstSize * to.dimension);
            continue;
        }
        Conversion conversion;
        if (!FindConversion(from.format, to.format, conversion))
        {
            ErrorString("Unsupported conversion of vertex formats");
            // Only this channel is skipped; the remaining ones are still copied.
            continue;
        }
        // Only components both sides have are converted; extra source components are dropped.
        const uint32_t n = from.dimension < to.dimension ? from.dimension : to.dimension;
        const float fill = c == kShaderChannelVertex ? conversion.one : 0.0f;
        for (uint32_t v = 0; v < vertexCount; ++v, src += fromStream.stride, dst += toStream.stride)
        {
            uint32_t k = 0;
            for (; k < n; ++k)
                conversion.write(dst + k * dstSize, conversion.read(src + k * srcSize));
            // Added components also go through write, so they are encoded in the destination's
            // format. A position going from two floats to four halves gets 0 in the third and 1 in
            // the fourth.
            for (; k < to.dimension; ++k)
                conversion.write(dst + k * dstSize, k == 3 ? fill : 0.0f);
        }
    }
}

void CopyVertexDataChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source,
                            VertexData& destination)
{
    if (source.GetDataPtr() == nullptr || destination.GetDataPtr() == nullptr)
        return;
    // The smallest of the three counts wins: 100 requested, 80 in the source and 60 in the
    // destination copies 60. Destination vertices past that keep their bytes.
    uint32_t count = vertexCount < source.GetVertexCount() ? vertexCount : source.GetVertexCount();
    count = count < destination.GetVertexCount() ? count : destination.GetVertexCount();
    // A channel missing on either side drops out here, so CopyChannels never meets one without
    // storage.
    const uint32_t mask = channelMask & source.GetChannelMask() & destination.GetChannelMask();
    // The accessors hand out one entry at a time, while CopyChannels indexes whole tables, so both
    // sides are gathered into local arrays first.
    StreamInfo srcStreams[kVertexStreamCount], dstStreams[kVertexStreamCount];
    ChannelInfo srcChannels[kShaderChannelCount], dstChannels[kShaderChannelCount];
    for (int s = 0; s < kVertexStreamCount; ++s)
    {
        srcStreams[s] = source.GetStream(s);
        dstStreams[s] = destination.GetStream(s);
    }
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        srcChannels[c] = source.GetChannel(c);
        dstChannels[c] = destination.GetChannel(c);
    }
    CopyChannels(count, mask, srcStreams, srcChannels, source.GetDataPtr(), dstStreams, dstChannels,
                 destination.GetDataPtr());
}
