// Per-format sizes, sets and layouts.
#include "Runtime/Images/TextureFormat.h"

#include <gtest/gtest.h>

TEST(TextureFormat, ImageSizesPerFamily)
{
    // Sizes follow from whole blocks or from pixels. Format 10 uses 8 bytes per 4 x 4 block, so 5
    // x 5 needs 2 x 2 blocks, 32 bytes. Format 6 uses 16 bytes per pixel, so 3 x 3 gives 144. A
    // zero or negative side and the invalid code 28 give 0.
    struct Case
    {
        int w, h, format;
        // The last case is 2^36 bytes, which a 32-bit size could not hold.
        uint64_t bytes;
    };
    // ETC and EAC levels take whole 4 x 4 blocks, as the device and the decoders read them (counting
    // bits per pixel would give a 6 x 6 ETC level 18 bytes of its 32).
    const Case cases[] = {
        {1, 1, 10, 8},   {5, 5, 10, 32}, {1, 1, 30, 32},   {1, 1, 32, 32},
        {6, 6, 34, 32},  {6, 6, 47, 64}, {5, 9, 41, 48},   {1, 1, 60, 8},
        {6, 6, 60, 18},  {1, 1, 47, 16}, {13, 13, 53, 64}, {3, 5, 4, 60},
        {0, 5, 4, 0},    {4, 4, 21, 32}, {7, 3, 12, 32},   {2, 2, 43, 16},
        {16, 16, 28, 0}, {3, 3, 6, 144}, {-1, 4, 4, 0},    {65536, 65536, 20, 65536ull * 65536ull * 16}};
    for (const Case& c : cases)
        EXPECT_EQ(GetImageSize(c.w, c.h, c.format), c.bytes) << c.w << "x" << c.h << " format " << c.format;
}

TEST(TextureFormat, MipChains)
{
    // The longest side decides: 256 halves down to 1 in 9 levels, whatever the other two are.
    EXPECT_EQ(GetMipChainLength(256, 64, 1), 9);
    EXPECT_EQ(GetMipChainLength(1, 1, 1), 1);
    EXPECT_EQ(GetMipChainLength(0, 0, 0), 0);
    EXPECT_EQ(GetMipChainLength(1, 1, 300), 9);
    // Levels of 4 x 4, 2 x 2 and 1 x 1 at 4 bytes per pixel add 64 + 16 + 4.
    EXPECT_EQ(GetMipChainSize(4, 4, 4, 3), 84u);
    EXPECT_EQ(GetMipChainSize(0, 4, 4, 3), 0u);
    EXPECT_EQ(GetMipChainSize(4, 4, 4, 0), 0u);
    EXPECT_EQ(GetFullMipChainSize(4, 4, 4), 84u);
    // The offset of level i is the chain of i levels.
    EXPECT_EQ(GetMipChainSize(64, 64, 10, 2), GetMipLevelSize(64, 64, 10, 0) + GetMipLevelSize(64, 64, 10, 1));
    // Width needs two halvings to reach 64 and height one to reach 128; the larger count wins.
    EXPECT_EQ(GetBestSourceMip(256, 256, 64, 128), 2);
    // Level 1 is only 50 x 50, so the chosen level may be smaller than the size asked for.
    EXPECT_EQ(GetBestSourceMip(100, 100, 64, 64), 1);
    EXPECT_EQ(GetBestSourceMip(64, 64, 256, 256), 0);
}

TEST(TextureFormat, DeviceTextureSizes)
{
    TextureSizeCaps none{0, false}, restricted{1, false}, full{2, false};
    EXPECT_EQ(GetGPUTextureSize(100, false, 4, restricted), 100);
    EXPECT_EQ(GetGPUTextureSize(100, false, 4, full), 100);
    EXPECT_EQ(GetGPUTextureSize(100, false, 4, none), 128);
    EXPECT_EQ(GetGPUTextureSize(100, true, 4, restricted), 128);
    // A side of 6 is rounded up to whole blocks of 4 even where any size is allowed.
    EXPECT_EQ(GetGPUTextureSize(6, false, 10, full), 8);
    EXPECT_EQ(GetGPUTextureSize(6, false, 10, none), 8);
    TextureSizeCaps compressedPOT{1, true};
    // 20 is already a multiple of 4, so the step to 32 comes from the power-of-two flag alone.
    EXPECT_EQ(GetGPUTextureSize(20, false, 10, compressedPOT), 32);
    // Zero stays zero instead of being rounded up to 1.
    EXPECT_EQ(GetGPUTextureSize(0, false, 4, none), 0);
}

TEST(TextureFormat, Sets)
{
    EXPECT_FALSE(IsValidTextureFormat(28));
    EXPECT_TRUE(IsValidTextureFormat(60));
    EXPECT_FALSE(IsValidTextureFormat(37));
    EXPECT_FALSE(IsValidTextureFormat(64));
    // Format 60 is not in the compressed set although it takes half a byte per pixel.
    EXPECT_FALSE(IsCompressedFormat(60));
    EXPECT_TRUE(IsCompressedFormat(59));
    EXPECT_EQ(GetBlockDimension(34), 4);
    EXPECT_EQ(GetBlockDimension(48), 1);
    EXPECT_TRUE(HasAlphaChannel(61));
    EXPECT_FALSE(HasAlphaChannel(60));
    EXPECT_TRUE(IsHDRFormat(24));
    // The half and float sets are separate, so a caller that wants both must ask twice.
    EXPECT_FALSE(IsFloatFormat(17));
    EXPECT_TRUE(IsHalfFormat(17));
    EXPECT_EQ(GetMinimumDecodeDimension(31), 16);
    EXPECT_EQ(GetMinimumDecodeDimension(61), 8);
    EXPECT_EQ(GetMinimumDecodeDimension(55), 1);
    EXPECT_EQ(GetExtraAllocationBytes(4), 4);
    EXPECT_EQ(GetExtraAllocationBytes(10), 0);
    EXPECT_TRUE(IsDepthRenderTextureFormat(3));
    EXPECT_TRUE(IsHDRRenderTextureFormat(22));
    EXPECT_FALSE(IsHDRRenderTextureFormat(0));
}

TEST(TextureFormat, PixelLayouts)
{
    const PixelLayout& rgba = GetPixelLayout(4);
    EXPECT_EQ(rgba.packedInteger, 1);
    EXPECT_EQ(rgba.bytesPerPixel, 4u);
    // Entry 0 is the top byte here and entry 3 starts at bit 16, so entries do not run in bit
    // order.
    EXPECT_EQ(rgba.channels[0].mask, 0xff000000u);
    EXPECT_EQ(rgba.channels[3].shift, 16u);
    const PixelLayout& half = GetPixelLayout(17);
    EXPECT_EQ(half.float16, 1);
    // For the half format the mask is a single bit, 1 << 3 = 8, and not a run of channel bits.
    EXPECT_EQ(half.channels[0].shift, 3u);
    EXPECT_EQ(half.channels[0].mask, 8u);
    const PixelLayout& rgb565 = GetPixelLayout(7);
    EXPECT_EQ(rgb565.channels[2].mask, 0x7e0u);
    EXPECT_EQ(GetPixelLayout(1002).channels[0].mask, 0x8000u);
    // Codes without a record (1001 included) use the RGBA32 record.
    EXPECT_EQ(&GetPixelLayout(1001), &GetPixelLayout(9999));
    EXPECT_EQ(GetPixelLayout(1001).channels[0].mask, 0xff000000u);
    EXPECT_EQ(GetBytesPerPixel(1000), 4);
}
