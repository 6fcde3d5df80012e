// The ASTC kit on hand-built blocks: the bit layout of a simple block, void extents and the
// illegal encodings that give the error colour. Random blocks of every footprint are compared with
// the driver's decoder in the GLES tests.
#include "Platform/ASTC/ASTCCodec.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
class ASTCCodec : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        astc::InitQuantizationTables();
        astc::InitBlockModeTables();
    }

    struct Bits
    {
        uint8_t bytes[16] = {};
        void Set(int position, int count, uint32_t value)
        {
            for (int i = 0; i < count; ++i)
            {
                const int bit = position + i;
                bytes[bit / 8] =
                    static_cast<uint8_t>((bytes[bit / 8] & ~(1 << (bit % 8))) | (((value >> i) & 1) << (bit % 8)));
            }
        }
    };

    // Decodes one block of a footprint; texel (x, y) at the result's [y * edge + x].
    astc::ImageBlock Decode(const Bits& bits, int edge)
    {
        astc::PhysicalBlock physical;
        memcpy(physical.bytes, bits.bytes, 16);
        const astc::BlockFootprint footprint = {edge, edge, 1};
        astc::SymbolicBlock symbolic;
        astc::PhysicalToSymbolic(footprint, physical, &symbolic);
        astc::ImageBlock block;
        astc::DecompressSymbolicBlock(footprint, 0, 0, 0, symbolic, &block);
        return block;
    }

    static bool IsErrorColour(const uint8_t* t) { return t[0] == 255 && t[1] == 0 && t[2] == 255 && t[3] == 255; }

    // A 4 x 4 grid of 2-bit weights, one partition, luminance endpoints v0 and v1 of 8 bits.
    static Bits SimpleBlock(int v0, int v1, const int weights[16])
    {
        Bits bits;
        bits.Set(0, 11, 0x42); // grid 4 x 4, weights 0..3
        bits.Set(11, 2, 0);    // one partition
        bits.Set(13, 4, 0);    // luminance, direct
        bits.Set(17, 8, static_cast<uint32_t>(v0));
        bits.Set(25, 8, static_cast<uint32_t>(v1));
        // Weights run down from bit 127, each value's low bit highest.
        for (int i = 0; i < 16; ++i)
        {
            bits.Set(127 - 2 * i, 1, weights[i] & 1);
            bits.Set(126 - 2 * i, 1, (weights[i] >> 1) & 1);
        }
        return bits;
    }

    static Bits VoidExtent(uint16_t r, uint16_t g, uint16_t b, uint16_t a)
    {
        Bits bits;
        bits.Set(0, 9, 0x1FC);
        bits.Set(10, 2, 3);
        for (int i = 0; i < 4; ++i)
            bits.Set(12 + 13 * i, 13, 0x1FFF);
        const uint16_t channels[4] = {r, g, b, a};
        for (int c = 0; c < 4; ++c)
            bits.Set(64 + 16 * c, 16, channels[c]);
        return bits;
    }
};
} // namespace

TEST_F(ASTCCodec, SimpleBlockWeightsAndEndpoints)
{
    int weights[16] = {};
    weights[0] = 3;  // texel (0, 0): white
    weights[5] = 1;  // texel (1, 1): 21 of 64
    weights[15] = 2; // texel (3, 3): 43 of 64
    const astc::ImageBlock block = Decode(SimpleBlock(0, 255, weights), 4);
    const uint8_t expected[][5] = {{0, 255}, {5, 84}, {15, 171}, {1, 0}, {14, 0}};
    for (const auto& e : expected)
    {
        const uint8_t* texel = block.texels[e[0]];
        EXPECT_EQ(texel[0], e[1]) << "texel " << int(e[0]);
        EXPECT_EQ(texel[2], e[1]);
        EXPECT_EQ(texel[3], 255);
    }
    // The same grid in a larger footprint is spread over it by infill: the corners keep theirs.
    const astc::ImageBlock spread = Decode(SimpleBlock(0, 255, weights), 6);
    EXPECT_EQ(spread.texels[0][0], 255);
    EXPECT_EQ(spread.texels[35][0], 171);
}

TEST_F(ASTCCodec, VoidExtentAndItsIllegalForms)
{
    const astc::ImageBlock constant = Decode(VoidExtent(0xFFFF, 0x8000, 0, 0x4000), 8);
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ(constant.texels[i][0], 255);
        EXPECT_EQ(constant.texels[i][1], 128);
        EXPECT_EQ(constant.texels[i][2], 0);
        EXPECT_EQ(constant.texels[i][3], 64);
    }
    Bits hdr = VoidExtent(0, 0, 0, 0);
    hdr.Set(9, 1, 1);
    EXPECT_TRUE(IsErrorColour(Decode(hdr, 4).texels[3]));
    Bits emptyExtent = VoidExtent(0, 0, 0, 0);
    emptyExtent.Set(12, 13, 5); // min s 5 >= max s 5
    emptyExtent.Set(25, 13, 5);
    EXPECT_TRUE(IsErrorColour(Decode(emptyExtent, 4).texels[0]));
    Bits extent = emptyExtent;
    extent.Set(25, 13, 6);
    extent.Set(38, 13, 1), extent.Set(51, 13, 2);
    EXPECT_FALSE(IsErrorColour(Decode(extent, 4).texels[0]));
}

TEST_F(ASTCCodec, IllegalEncodingsGiveTheErrorColour)
{
    const int weights[16] = {};
    struct Case
    {
        const char* what;
        int edge;
        Bits bits;
    };
    std::vector<Case> cases;
    Bits reserved;
    reserved.Set(0, 11, 0x000); // low four mode bits zero
    cases.push_back({"reserved block mode", 4, reserved});
    Bits wide = SimpleBlock(0, 255, weights);
    wide.Set(0, 11, 0x008); // a 12 x 2 grid of weights 0..3
    cases.push_back({"grid wider than the footprint", 4, wide});
    Bits dualFour = SimpleBlock(0, 255, weights);
    dualFour.Set(10, 1, 1);
    dualFour.Set(11, 2, 3);
    cases.push_back({"dual plane with four partitions", 12, dualFour});
    Bits tooManyValues = SimpleBlock(0, 255, weights);
    tooManyValues.Set(11, 2, 3);    // four partitions
    tooManyValues.Set(23, 6, 0x3C); // all RGBA direct: 32 values
    cases.push_back({"more than 18 colour values", 4, tooManyValues});
    for (const Case& c : cases)
    {
        const astc::ImageBlock block = Decode(c.bits, c.edge);
        EXPECT_TRUE(IsErrorColour(block.texels[0])) << c.what;
        EXPECT_TRUE(IsErrorColour(block.texels[c.edge * c.edge - 1])) << c.what;
    }
}

TEST_F(ASTCCodec, HDREndpointsShowTheErrorColourInTheirPartition)
{
    const int weights[16] = {};
    Bits hdr = SimpleBlock(10, 20, weights);
    hdr.Set(13, 4, 2); // HDR luminance, large range
    EXPECT_TRUE(IsErrorColour(Decode(hdr, 4).texels[7]));
}

TEST_F(ASTCCodec, ImagesAndBlockWrites)
{
    EXPECT_EQ(astc::AllocateImage8(0, 4, 1, 0), nullptr);
    EXPECT_EQ(astc::AllocateImage8(4, 4, 1, 1), nullptr);
    EXPECT_EQ(astc::AllocateImage8(1 << 30, 1 << 30, 1 << 30, 0), nullptr);
    astc::Image8* image = astc::AllocateImage8(6, 5, 1, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->data[6 * 5 * 4 - 1], 0);
    // A 4 x 4 block at (4, 4) writes only its 2 x 1 part inside; channels reordered to B, G, R, 1.
    astc::ImageBlock block;
    for (int i = 0; i < 16; ++i)
        block.texels[i][0] = 10, block.texels[i][1] = 20, block.texels[i][2] = 30, block.texels[i][3] = 40;
    astc::WriteImageBlock(image, block, {4, 4, 1}, 4, 4, 0, astc::Swizzle{2, 1, 0, 5});
    const uint8_t* written = image->data + (4 * 6 + 5) * 4;
    EXPECT_EQ(written[0], 30);
    EXPECT_EQ(written[2], 10);
    EXPECT_EQ(written[3], 255);
    EXPECT_EQ(image->data[(3 * 6 + 5) * 4], 0); // the row above is untouched
    astc::FreeImage8(image);
    astc::FreeImage8(nullptr);
}
