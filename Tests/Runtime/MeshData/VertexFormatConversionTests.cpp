/*
 * Checks how vertex channels are converted and copied between formats and layouts. Most conversion
 * cases wrap small arrays in View, run CopyVertexDataChannels between two of them and compare the
 * exact resulting components. Later tests reach the same copying through Resize and the copying
 * constructor, then cover swapping, external arrays, merged channel tables and the strided copy
 * helper. Expected values are mostly exact bit patterns, so a change in rounding or in the fill of
 * missing components makes a test fail.
 */
#include "Runtime/Core/Math/HalfFloat.h"
#include "Runtime/MeshData/VertexData.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace
{
// A one-channel view over a caller array of `count` elements of (format, dimension).
struct View
{
    // Declared before the vertex data, so it is already allocated when the constructor hands its
    // address to InitExternal. It must not be resized afterwards, because the vertex data points
    // into it.
    std::vector<uint8_t> bytes;
    VertexData data;
    View(int channel, int format, int dimension, uint32_t count)
        : bytes(static_cast<size_t>(GetChannelFormatSize(format)) * dimension * count, 0xEE)
    {
        // The 0xEE filling makes components that a copy failed to write stand out from a correct
        // zero.
        data.InitExternal(bytes.data(), count, channel, format, dimension);
    }
    // A view holding the given components.
    template <typename T>
    View(int channel, int format, int dimension, const std::vector<T>& values)
        : View(channel, format, dimension, static_cast<uint32_t>(values.size() / dimension))
    {
        // The component type must have the size of the channel format, and the number of values
        // must be a multiple of the dimension; otherwise this writes past the array. Three
        // uint16_t values at dimension 3 give one vertex of 6 bytes.
        std::memcpy(bytes.data(), values.data(), values.size() * sizeof(T));
    }
    // The index counts components of T from the start of the array, not vertices. Copying with
    // memcpy avoids any alignment or aliasing demand on the byte array.
    template <typename T> T At(size_t index) const
    {
        T value;
        std::memcpy(&value, bytes.data() + index * sizeof(T), sizeof(T));
        return value;
    }
};

uint32_t Bit(int channel)
{
    return 1u << channel;
}
} // namespace

TEST(VertexFormatConversion, ComponentConversionsAndFills)
{
    {
        // Positions converted into a float4 get w = 1; normals get 0.
        View normals(kShaderChannelNormal, kChannelFormatFloat16, 3, std::vector<uint16_t>{0x3C00, 0x3C00, 0x3C00});
        View wideNormals(kShaderChannelNormal, kChannelFormatFloat, 4, 1);
        // The arguments are vertex count, channel mask, source and destination. 0x3C00 is 1.0 as a
        // half.
        CopyVertexDataChannels(1, Bit(kShaderChannelNormal), normals.data, wideNormals.data);
        EXPECT_EQ(1.0f, wideNormals.At<float>(2));
        EXPECT_EQ(0.0f, wideNormals.At<float>(3));
        // Same format, wider destination: the missing components are zero, not (0, 1).
        View uv(kShaderChannelVertex, kChannelFormatFloat, 2, std::vector<float>{5, 6});
        // The same position channel as in the half case below, but with equal formats on both
        // sides, so a plain copy and a conversion differ in how they fill w.
        View uv4(kShaderChannelVertex, kChannelFormatFloat, 4, 1);
        CopyVertexDataChannels(1, Bit(kShaderChannelVertex), uv.data, uv4.data);
        EXPECT_EQ(0.0f, uv4.At<float>(2));
        EXPECT_EQ(0.0f, uv4.At<float>(3));
        // Half positions widened: the fill is 1 in the destination format.
        View halves(kShaderChannelVertex, kChannelFormatFloat16, 3, std::vector<uint16_t>{0x3C00, 0x0400, 0x8000});
        View floats(kShaderChannelVertex, kChannelFormatFloat, 4, 1);
        CopyVertexDataChannels(1, Bit(kShaderChannelVertex), halves.data, floats.data);
        EXPECT_EQ(1.0f, floats.At<float>(0));
        // 0x0400 is 2 to the power of -14 as a half, and a float holds it exactly.
        EXPECT_EQ(6.1035156e-05f, floats.At<float>(1)) << "smallest normal half";
        // Negative zero compares equal to zero, so the sign bit needs its own check.
        EXPECT_TRUE(std::signbit(floats.At<float>(2)) && floats.At<float>(2) == 0.0f);
        EXPECT_EQ(1.0f, floats.At<float>(3));
    }
    {
        // A float colour into colour bytes: clamped, rounded; NaN becomes 0.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        View colour(kShaderChannelColor, kChannelFormatFloat, 4, std::vector<float>{1.5f, -0.2f, 0.5f, nan});
        View bytes(kShaderChannelColor, kChannelFormatColor, 4, 1);
        CopyVertexDataChannels(1, Bit(kShaderChannelColor), colour.data, bytes.data);
        // 1.5 is clamped to 255 and -0.2 to 0, while 0.5 * 255 = 127.5 rounds up to 128.
        EXPECT_EQ(std::vector<uint8_t>({255, 0, 128, 0}), bytes.bytes);
        View back(kShaderChannelColor, kChannelFormatFloat, 4, 1);
        CopyVertexDataChannels(1, Bit(kShaderChannelColor), bytes.data, back.data);
        // The round trip returns 128/255, about 0.502, rather than the original 0.5.
        EXPECT_EQ(128.0f / 255.0f, back.At<float>(2));
    }
    {
        // A float tangent into signed bytes and back.
        View tangent(kShaderChannelTangent, kChannelFormatFloat, 4, std::vector<float>{-1.0f, 1.0f, 0.003f, -0.004f});
        View bytes(kShaderChannelTangent, kChannelFormatByte, 4, 1);
        CopyVertexDataChannels(1, Bit(kShaderChannelTangent), tangent.data, bytes.data);
        // The scale is 127, so -1 becomes -127 and not -128, which keeps the range symmetric.
        EXPECT_EQ(-127, bytes.At<int8_t>(0));
        EXPECT_EQ(127, bytes.At<int8_t>(1));
        // 0.003 * 127 = 0.381 rounds to 0, while -0.004 * 127 = -0.508 rounds to -1. Truncation
        // would give 0 for both.
        EXPECT_EQ(0, bytes.At<int8_t>(2));
        EXPECT_EQ(-1, bytes.At<int8_t>(3));
        View back(kShaderChannelTangent, kChannelFormatFloat, 4, 1);
        CopyVertexDataChannels(1, Bit(kShaderChannelTangent), bytes.data, back.data);
        // The comparison is exact, so the expected value uses the same kind of multiplication by
        // roughly 1/127 instead of a division.
        EXPECT_EQ(-127 * 0.007874016f, back.At<float>(0));
    }
    {
        // Float to half truncates: 65536 overflows, 65520 becomes 65504, 1e-8 flushes to zero.
        View floats(kShaderChannelTexCoord0, kChannelFormatFloat, 4,
                    std::vector<float>{65536.0f, 65520.0f, 1e-8f, 6.1035156e-05f});
        View halves(kShaderChannelTexCoord0, kChannelFormatFloat16, 4, 1);
        CopyVertexDataChannels(1, Bit(kShaderChannelTexCoord0), floats.data, halves.data);
        EXPECT_EQ(0x7C00, halves.At<uint16_t>(0));
        // 65520 lies halfway between 65504, the largest finite half, and 65536. Rounding to
        // nearest would give infinity, so 0x7BFF shows that the extra bits are cut off.
        EXPECT_EQ(0x7BFF, halves.At<uint16_t>(1));
        // The smallest half above zero is about 6e-8, so 1e-8 has no bits left to keep.
        EXPECT_EQ(0x0000, halves.At<uint16_t>(2));
        EXPECT_EQ(0x0400, halves.At<uint16_t>(3));
    }
}

TEST(VertexFormatConversion, UnsupportedPairsLeaveTheChannelAndCopyTheOthers)
{
    VertexData source;
    VertexChannelsLayout layout = kDefaultVertexChannelsLayout;
    ASSERT_TRUE(
        source.Resize(3, Bit(kShaderChannelVertex) | Bit(kShaderChannelColor), 0, kVertexStreamsDefault, layout));
    // The block is shorter than 256 bytes, so each byte has its own value and a position taken
    // from the wrong place is noticed.
    for (size_t i = 0; i < source.GetDataSize(); ++i)
        source.GetDataPtr()[i] = static_cast<uint8_t>(i);
    VertexChannelsLayout halfColour = kDefaultVertexChannelsLayout;
    // Colour bytes into half floats is the pair this test expects to be refused; the positions
    // have the same format on both sides.
    halfColour.channels[kShaderChannelColor] = {kChannelFormatFloat16, 4};
    VertexData destination;
    ASSERT_TRUE(destination.Resize(3, Bit(kShaderChannelVertex) | Bit(kShaderChannelColor), 0, kVertexStreamsSkinned,
                                   halfColour));
    uint32_t stride = 0;
    // Marks the first vertex's colour, four halves or 8 bytes. Its last byte is checked after the
    // copy to show that the channel was left alone.
    std::memset(destination.GetChannelDataPointer(kShaderChannelColor, 0, stride), 0x5A, 8);
    ConsoleCapture console;
    // The mask asks for all eight channels although just two exist here, and the refused colour
    // must not stop the positions from being copied.
    CopyVertexDataChannels(3, 0xFF, source, destination);
    EXPECT_TRUE(console.Contains("Unsupported conversion of vertex formats"));
    EXPECT_EQ(0x5A, destination.GetChannelDataPointer(kShaderChannelColor, 0, stride)[7]);
    for (uint32_t v = 0; v < 3; ++v)
        EXPECT_EQ(0, std::memcmp(source.GetChannelDataPointer(kShaderChannelVertex, v, stride),
                                 destination.GetChannelDataPointer(kShaderChannelVertex, v, stride), 12));

    ConsoleCapture quiet;
    CopyVertexDataChannels(0, Bit(kShaderChannelVertex), source, destination);
    EXPECT_EQ("", quiet.Text()) << "no vertices, nothing logged";
}

TEST(VertexFormatConversion, RelayoutsConvertAndCopiesKeepBytes)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(5, Bit(kShaderChannelVertex) | Bit(kShaderChannelNormal), 0, kVertexStreamsDefault,
                            kDefaultVertexChannelsLayout));
    uint32_t stride = 0;
    for (uint32_t v = 0; v < 5; ++v)
    {
        // The position's x is the vertex index, so later checks can tell which vertex they read.
        // The last three values are the normal (0, 1, 0).
        const float p[6] = {float(v), 0.5f, -2.0f, 0.0f, 1.0f, 0.0f};
        std::memcpy(data.GetChannelDataPointer(kShaderChannelVertex, v, stride), p, 12);
        std::memcpy(data.GetChannelDataPointer(kShaderChannelNormal, v, stride), p + 3, 12);
    }
    // Normals to half precision in a second stream: Resize converts through the channel copy.
    VertexChannelsLayout halfNormals = kDefaultVertexChannelsLayout;
    halfNormals.channels[kShaderChannelNormal] = {kChannelFormatFloat16, 4};
    const VertexStreamsLayout split = {{Bit(kShaderChannelVertex), Bit(kShaderChannelNormal), 0, 0}};
    // The mask names the normal alone, yet the position survives: channels already present are
    // kept and moved into the new layout.
    ASSERT_TRUE(data.Resize(5, Bit(kShaderChannelNormal), 0, split, halfNormals));
    // Four halves of 2 bytes each.
    EXPECT_EQ(8, data.GetStream(1).stride);
    uint16_t normal[4];
    std::memcpy(normal, data.GetChannelDataPointer(kShaderChannelNormal, 4, stride), 8);
    EXPECT_EQ(0x3C00, normal[1]);
    // The source normal has three components, so the fourth is filled with 0, as normals are not
    // given the w = 1 of positions.
    EXPECT_EQ(0x0000, normal[3]);
    float position[3];
    std::memcpy(position, data.GetChannelDataPointer(kShaderChannelVertex, 4, stride), 12);
    EXPECT_EQ(4.0f, position[0]);

    // A copy with the whole mask is the same bytes; with fewer channels it is relaid out.
    VertexData same(data, data.GetChannelMask(), kMemDefault);
    ASSERT_EQ(data.GetDataSize(), same.GetDataSize());
    EXPECT_EQ(0, std::memcmp(data.GetDataPtr(), same.GetDataPtr(), data.GetDataSize()));
    EXPECT_EQ(kMemDefault, same.GetMemLabel());
    VertexData positionsOnly(data, Bit(kShaderChannelVertex), kMemDefault);
    EXPECT_EQ(Bit(kShaderChannelVertex), positionsOnly.GetChannelMask());
    // Five vertices of 12 bytes, with nothing left of the normal stream.
    EXPECT_EQ(60u, positionsOnly.GetDataSize());
    std::memcpy(position, positionsOnly.GetChannelDataPointer(kShaderChannelVertex, 3, stride), 12);
    EXPECT_EQ(3.0f, position[0]);

    // Swap exchanges everything; swapping bytes twice restores them.
    VertexData other;
    // The other object was empty, so after the exchange the former owner has a null data pointer.
    other.Swap(positionsOnly);
    EXPECT_EQ(nullptr, positionsOnly.GetDataPtr());
    EXPECT_EQ(5u, other.GetVertexCount());
    std::vector<uint8_t> before(data.GetDataPtr(), data.GetDataPtr() + data.GetDataSize());
    data.SwapEndianess();
    std::memcpy(normal, data.GetChannelDataPointer(kShaderChannelNormal, 4, stride), 8);
    // Bytes are reversed within each component, two at a time for halves: 0x3C00 becomes 0x003C.
    // Floats are reversed in groups of four.
    EXPECT_EQ(0x003C, normal[1]);
    // Vertex 1 is used because its x is 1.0f, or 0x3F800000. The swapped bytes are then moved with
    // memcpy and compared as an integer, since as a float they are no longer a useful number.
    std::memcpy(position, data.GetChannelDataPointer(kShaderChannelVertex, 1, stride), 4);
    uint32_t bits;
    std::memcpy(&bits, position, 4);
    EXPECT_EQ(0x0000803Fu, bits) << "1.0f reversed";
    data.SwapEndianess();
    EXPECT_EQ(before, std::vector<uint8_t>(data.GetDataPtr(), data.GetDataPtr() + data.GetDataSize()));
}

TEST(VertexFormatConversion, ExternalViewsAreNeverFreedOrReallocated)
{
    std::vector<float> caller = {1, 2, 3, 4, 5, 6};
    VertexData view;
    view.InitExternal(caller.data(), 2, kShaderChannelVertex, kChannelFormatFloat, 3);
    EXPECT_EQ(12, view.GetStream(0).stride);
    EXPECT_EQ(24u, view.GetDataSize());
    // Growing a view moves it into a block of its own; the caller's array is left alone.
    ASSERT_TRUE(view.Resize(3, 0, 0, kVertexStreamsDefault, kDefaultVertexChannelsLayout));
    EXPECT_NE(reinterpret_cast<uint8_t*>(caller.data()), view.GetDataPtr());
    uint32_t stride = 0;
    float p[3];
    std::memcpy(p, view.GetChannelDataPointer(kShaderChannelVertex, 1, stride), 12);
    // Vertex 1 starts at the fourth caller value, so its x is 4.
    EXPECT_EQ(4.0f, p[0]);
    EXPECT_EQ(6.0f, caller[5]);

    ChannelInfo merged[kShaderChannelCount] = {};
    VertexChannelsLayout a = kDefaultVertexChannelsLayout, b = kDefaultVertexChannelsLayout;
    a.channels[kShaderChannelColor] = {kChannelFormatFloat, 4};
    // Colour is in both masks, and the first layout wins: 16 bytes of float colour rather than 4.
    // The sum is 36; with the second layout's colour it would be 24.
    EXPECT_EQ(12u + 16u + 8u,
              BuildMergedSingleStreamChannels(Bit(kShaderChannelVertex) | Bit(kShaderChannelColor), a,
                                              Bit(kShaderChannelColor) | Bit(kShaderChannelTexCoord0), b, merged));
    EXPECT_EQ(kChannelFormatFloat, merged[kShaderChannelColor].format);
    // Texture coordinates follow the position and the merged colour: 12 + 16 = 28.
    EXPECT_EQ(28, merged[kShaderChannelTexCoord0].offset);
}

// Each element size, packed and strided: every element's bytes arrive, the bytes between the
// destination's elements stay as they were.
TEST(VertexStridedCopy, EveryElementSizePackedOrStrided)
{
    struct Case
    {
        size_t bytes, srcStride, dstStride;
    };
    // The first five cases are packed on both sides. The others put gaps in the source, the
    // destination or both, and the 6-byte element is not a multiple of four.
    const Case cases[] = {{4, 4, 4},  {8, 8, 8},  {12, 12, 12}, {16, 16, 16}, {6, 6, 6},
                          {4, 4, 20}, {8, 24, 8}, {12, 12, 28}, {16, 32, 20}, {6, 10, 14}};
    constexpr uint32_t kCount = 7;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bytes << " bytes, strides " << c.srcStride << " -> " << c.dstStride);
        std::vector<uint8_t> src(c.srcStride * kCount), dst(c.dstStride * kCount, 0xEE);
        // The largest source is 32 * 7 = 224 bytes, so the values do not repeat within it and a
        // byte from the wrong element or gap differs from the expected one.
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = static_cast<uint8_t>(i * 7 + 1);
        CopyStridedElements(kCount, src.data(), c.srcStride, dst.data(), c.dstStride, c.bytes);
        for (uint32_t v = 0; v < kCount; ++v)
            for (size_t b = 0; b < c.dstStride; ++b)
            {
                // With 6-byte elements and strides 10 and 14, vertex 1 is read from source bytes
                // 10 to 15 and written to 14 to 19; destination bytes 20 to 27 must still be 0xEE.
                const uint8_t want = b < c.bytes ? src[v * c.srcStride + b] : 0xEE;
                ASSERT_EQ(want, dst[v * c.dstStride + b]) << "vertex " << v << ", byte " << b;
            }
    }
}
