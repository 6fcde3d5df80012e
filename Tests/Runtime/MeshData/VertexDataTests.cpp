/*
 * Checks how VertexData turns a channel mask, a stream layout and channel formats into offsets,
 * strides and one data block. Resize is shown to keep existing channels and add the requested
 * ones, while ResizeForOverwrite replaces them. Stored records are read in older forms, and
 * impossible ones must leave the object empty and log a message. The expected figures follow from
 * channel sizes: 12 bytes for a position or normal, 8 for a texture coordinate, 4 for a default
 * colour and 16 for a tangent.
 */
#include "Runtime/MeshData/VertexData.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
const uint32_t kPosNormalUV =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTexCoord0);
}

TEST(VertexDataLayout, DefaultAndSkinnedStreams)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(10, kPosNormalUV, 0, kVertexStreamsDefault, kDefaultVertexChannelsLayout));
    // Position, normal and texture coordinate share one stream: 12 + 12 + 8 = 32 bytes a vertex,
    // 320 for ten.
    EXPECT_EQ(32, data.GetStream(0).stride);
    EXPECT_EQ(0, data.GetChannel(kShaderChannelVertex).offset);
    EXPECT_EQ(12, data.GetChannel(kShaderChannelNormal).offset);
    EXPECT_EQ(24, data.GetChannel(kShaderChannelTexCoord0).offset);
    EXPECT_EQ(320u, data.GetDataSize());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(data.GetDataPtr()) % 32);

    VertexData skinned;
    ASSERT_TRUE(skinned.Resize(10, kPosNormalUV, 0, kVertexStreamsSkinned, kDefaultVertexChannelsLayout));
    // The skinned layout moves the texture coordinate to stream 1. Stream 0 takes 10 * 24 = 240
    // bytes, already a multiple of 16, so stream 1 follows without padding and the total stays
    // 320.
    EXPECT_EQ(24, skinned.GetStream(0).stride);
    EXPECT_EQ(8, skinned.GetStream(1).stride);
    EXPECT_EQ(240u, skinned.GetStream(1).offset);
    EXPECT_EQ(320u, skinned.GetDataSize());

    // Stream 0 empty, stream 1 used: alignment starts at the first non-empty stream.
    VertexData second;
    const VertexStreamsLayout onlySecond = {{0, kPosNormalUV, 0, 0}};
    ASSERT_TRUE(second.UpdateStreams(3, kPosNormalUV, 0, onlySecond, kDefaultVertexChannelsLayout));
    EXPECT_EQ(0u, second.GetStream(1).offset);
}

TEST(VertexDataLayout, ResizeKeepsChannelsAndZeroesNewOnes)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(4, 1u << kShaderChannelVertex, 0, kVertexStreamsDefault, kDefaultVertexChannelsLayout));
    uint32_t stride = 0;
    for (uint32_t v = 0; v < 4; ++v)
    {
        // The vertex index goes into x, so a position that lands on the wrong vertex after the
        // resize is noticed.
        const float p[3] = {static_cast<float>(v), 1, 2};
        std::memcpy(data.GetChannelDataPointer(kShaderChannelVertex, v, stride), p, 12);
    }
    // Only colour is requested, yet the positions survive: the mask adds to the channels already
    // present.
    ASSERT_TRUE(data.Resize(4, 1u << kShaderChannelColor, 0, kVertexStreamsDefault, kDefaultVertexChannelsLayout));
    float p[3];
    // The pointer has to be fetched again, since the resize changes the layout: the stride grows
    // from 12 to 16 bytes as colour joins the position.
    std::memcpy(p, data.GetChannelDataPointer(kShaderChannelVertex, 3, stride), 12);
    EXPECT_EQ(3.0f, p[0]);
    EXPECT_EQ(16u, stride);
    // A newly added channel reads as zero until FillDefaults writes the colour value into it.
    EXPECT_EQ(0, *data.GetChannelDataPointer(kShaderChannelColor, 2, stride));
    data.FillDefaults(0, 4, 0xFF);
    EXPECT_EQ(0xFF, *data.GetChannelDataPointer(kShaderChannelColor, 2, stride));
    EXPECT_EQ(nullptr, data.GetChannelDataPointer(-1, 0, stride));
    // An invalid channel index yields a null pointer, and a stride of 1 rather than 0.
    EXPECT_EQ(1u, stride);
    ASSERT_TRUE(data.Resize(0, 0, 0, kVertexStreamsDefault, kDefaultVertexChannelsLayout));
    EXPECT_EQ(nullptr, data.GetDataPtr());
}

TEST(VertexDataRecord, LegacyAndSixChannelTables)
{
    VertexData legacy;
    // With no channel table, the mask alone describes the layout, in the older numbering. Bit 5
    // there is the tangent, now bit 7, so 0x21 becomes 0x81. Position and tangent make 12 + 16 =
    // 28 bytes, 56 for two vertices.
    ASSERT_TRUE(legacy.ReadStoredRecord(0x21, 2, nullptr, 0, std::vector<uint8_t>(56).data(), 56));
    EXPECT_EQ(0x81u, legacy.GetChannelMask());
    EXPECT_EQ(28, legacy.GetStream(0).stride);

    // In a six-entry table the last entry is the tangent, which moves to its present index and
    // leaves the third texture coordinate unset. Sizes add up to 12 + 12 + 4 + 8 + 8 + 16 = 60,
    // the blob length, and the tangent starts at 36 + 8 = 44.
    ChannelInfo six[6] = {{0, 0, 0, 3},  {0, 12, 0, 3}, {0, 24, kChannelFormatColor, 1},
                          {0, 28, 0, 2}, {0, 36, 0, 2}, {0, 99, 0, 4}};
    VertexData data;
    ASSERT_TRUE(data.ReadStoredRecord(0, 1, six, 6, std::vector<uint8_t>(60).data(), 60));
    // The table stores colour with dimension 1, but it is read back as four components.
    EXPECT_EQ(4, data.GetChannel(kShaderChannelColor).dimension);
    EXPECT_EQ(4, data.GetChannel(kShaderChannelTangent).dimension);
    EXPECT_EQ(44, data.GetChannel(kShaderChannelTangent).offset); // recomputed, not the stored 99
    EXPECT_FALSE(data.GetChannel(kShaderChannelTexCoord2).IsValid());
}

TEST(VertexDataRecord, ImpossibleLayoutsAreRefused)
{
    struct Case
    {
        ChannelInfo channel;
        size_t blob;
    };
    // Each row breaks one rule only. The five-component row has a 20-byte blob, which matches 5 *
    // 4, so its length cannot be the cause of the refusal.
    const Case cases[] = {
        {{4, 0, 0, 3}, 12}, // stream > 3
        {{0, 0, 5, 3}, 12}, // format > 4
        {{0, 0, 0, 5}, 20}, // dimension > 4
        {{0, 0, 0, 3}, 11}, // blob shorter than the layout
        {{0, 0, 0, 3}, 13}, // or longer
    };
    for (const Case& c : cases)
    {
        ConsoleCapture console;
        ChannelInfo channels[8] = {};
        channels[0] = c.channel;
        std::vector<uint8_t> blob(c.blob);
        VertexData data;
        EXPECT_FALSE(data.ReadStoredRecord(1, 1, channels, 8, blob.data(), blob.size()));
        // A refused record leaves no half-built state: no channels and no block.
        EXPECT_EQ(0u, data.GetChannelMask());
        EXPECT_EQ(nullptr, data.GetDataPtr());
        EXPECT_TRUE(console.Contains("VertexData"));
    }
    {
        // Eight four-float channels in one stream: 128 bytes; a stride over 255 is refused.
        ConsoleCapture console;
        VertexChannelsLayout wide;
        for (auto& ch : wide.channels)
            ch = {kChannelFormatFloat, 4};
        VertexData data;
        EXPECT_TRUE(data.UpdateStreams(1, 0xFF, 0, kVertexStreamsDefault, wide));
        EXPECT_EQ(128, data.GetStream(0).stride);
    }
    {
        ConsoleCapture console;
        VertexData data;
        // A table of 5 entries is refused for its count, with a message of its own.
        EXPECT_FALSE(data.ReadStoredRecord(1, 1, nullptr, 5, nullptr, 0));
        EXPECT_TRUE(console.Contains("Unknown shader channel count"));
    }
}

TEST(VertexDataLayout, FloatColourDefaultsAndRegrowingFromEmpty)
{
    VertexChannelsLayout floatColour = kDefaultVertexChannelsLayout;
    // Four floats make the colour 16 bytes, in place of the default 4.
    floatColour.channels[kShaderChannelColor] = {kChannelFormatFloat, 4};
    VertexData data;
    ASSERT_TRUE(data.Resize(2, 1u << kShaderChannelColor, 0, kVertexStreamsDefault, floatColour));
    data.FillDefaults(0, 2, 0xFF);
    uint32_t stride = 0;
    // Bytes are compared rather than floats, because four 0xFF bytes form a NaN, which never
    // equals itself.
    const uint8_t* colour = data.GetChannelDataPointer(kShaderChannelColor, 1, stride);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(0xFF, colour[i]) << "every byte of every component, whatever the format";

    ASSERT_TRUE(data.Resize(0, 0, 0, kVertexStreamsDefault, floatColour));
    EXPECT_EQ(nullptr, data.GetDataPtr());
    // The mask is 0 here, so a non-null block shows that the colour channel outlived the resize to
    // no vertices.
    ASSERT_TRUE(data.Resize(3, 0, 0, kVertexStreamsDefault, floatColour));
    ASSERT_NE(nullptr, data.GetDataPtr());
    // Reading 16 bytes past the data size is allowed: the block has that much spare room, and it
    // must be zeroed too.
    for (size_t i = 0; i < data.GetDataSize() + 16; ++i)
        EXPECT_EQ(0, data.GetDataPtr()[i]) << "a block grown from nothing is zeroed, nothing copied";
}

TEST(VertexDataLayout, OverwriteLayoutZeroesOnlyWhatNoChannelCovers)
{
    // Two streams of 3 vertices: 72 bytes, 8 of alignment, 24, then the block's 16 spare bytes.
    VertexData expected;
    // A plain Resize on an empty object supplies the reference for offsets, strides and size.
    ASSERT_TRUE(expected.Resize(3, kPosNormalUV, 0, kVertexStreamsSkinned, kDefaultVertexChannelsLayout));
    VertexData data;
    // Starting from another count and channel set makes sure that nothing of the old layout
    // carries over.
    ASSERT_TRUE(data.Resize(5, 1u << kShaderChannelColor, 0, kVertexStreamsDefault, kDefaultVertexChannelsLayout));
    ASSERT_TRUE(data.ResizeForOverwrite(3, kPosNormalUV, kVertexStreamsSkinned, kDefaultVertexChannelsLayout));
    EXPECT_EQ(kPosNormalUV, data.GetChannelMask()) << "the old channels are gone";
    EXPECT_EQ(3u, data.GetVertexCount());
    ASSERT_EQ(expected.GetDataSize(), data.GetDataSize());
    for (int s = 0; s < 2; ++s)
    {
        EXPECT_EQ(expected.GetStream(s).offset, data.GetStream(s).offset);
        EXPECT_EQ(expected.GetStream(s).stride, data.GetStream(s).stride);
    }
    const uint8_t* block = data.GetDataPtr();
    // Stream 0 ends at 3 * 24 = 72 and stream 1 starts at 80, the next multiple of 16. The channel
    // bytes themselves are not checked, since the caller is expected to write them.
    for (size_t i = 72; i < 80; ++i)
        EXPECT_EQ(0, block[i]) << "between the streams, byte " << i;
    for (size_t i = data.GetDataSize(); i < data.GetDataSize() + 16; ++i)
        EXPECT_EQ(0, block[i]) << "after the block, byte " << i;

    // No vertices means no block, even though the mask still names channels.
    ASSERT_TRUE(data.ResizeForOverwrite(0, kPosNormalUV, kVertexStreamsSkinned, kDefaultVertexChannelsLayout));
    EXPECT_EQ(nullptr, data.GetDataPtr());
}
