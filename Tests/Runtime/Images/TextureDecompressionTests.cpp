// Software decoding of compressed blocks, and pixel reads of compressed images through it. The
// ETC, DXT and ASTC decoders are also checked against the driver's own decoding in the GLES tests.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Images/ImageBlit.h"
#include "Runtime/Images/ImageBuffer.h"
#include "Runtime/Images/TextureDecompression.h"
#include "Runtime/Images/TextureFormat.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <vector>

namespace
{
// Every 8-byte PVRTC block the same: a modulation word and a colour word.
std::vector<uint8_t> PVRTCBlocks(int count, uint32_t modulation, uint32_t colour)
{
    std::vector<uint8_t> data(static_cast<size_t>(count) * 8);
    for (int i = 0; i < count; ++i)
    {
        memcpy(&data[i * 8], &modulation, 4);
        memcpy(&data[i * 8 + 4], &colour, 4);
    }
    return data;
}

std::vector<uint8_t> Decode(int format, const std::vector<uint8_t>& data, int width, int height)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0xCD);
    EXPECT_TRUE(DecompressImage(format, kTexFormatRGBA32, width, height, data.data(), width, height, pixels.data()));
    return pixels;
}

const uint8_t* At(const std::vector<uint8_t>& pixels, int width, int x, int y)
{
    return &pixels[(static_cast<size_t>(y) * width + x) * 4];
}

// An ASTC void-extent block: one colour for the whole block (16-bit channels).
std::vector<uint8_t> ASTCConstantBlock(uint16_t r, uint16_t g, uint16_t b, uint16_t a)
{
    std::vector<uint8_t> block(16);
    const uint64_t low = 0x1FCull | (3ull << 10) | (0xFFFFFFFFFFFFFull << 12);
    const uint64_t colour =
        r | (static_cast<uint64_t>(g) << 16) | (static_cast<uint64_t>(b) << 32) | (static_cast<uint64_t>(a) << 48);
    memcpy(&block[0], &low, 8);
    memcpy(&block[8], &colour, 8);
    return block;
}
} // namespace

TEST(DecompressImage, PVRTCFourBitsInterpolatesBetweenBlockCentres)
{
    // 4 x 4 on a 2 x 2 grid. Block (0, 0) has colour B opaque red, the others opaque black; colour
    // A is black everywhere and every modulation index is 3 (all B).
    const uint32_t redB = 0x80008000u | (31u << 26), blackB = 0x80008000u;
    std::vector<uint8_t> data = PVRTCBlocks(4, 0xFFFFFFFFu, blackB);
    memcpy(&data[4], &redB, 4); // Morton index 0 is block (0, 0)
    const std::vector<uint8_t> pixels = Decode(kTexFormatPVRTC_RGB4, data, 4, 4);
    // (2, 2) is block (0, 0)'s centre; (0, 0) lies a quarter in each of the four wrapped blocks:
    // red 31 x 4 / 16 in 5 bits, widened as (v >> 2) + (v >> 7) of the sum at 32 x scale.
    struct Case
    {
        int x, y, red;
    };
    const Case cases[] = {{2, 2, 255}, {0, 0, 63}, {1, 2, 191}, {3, 3, 143}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(At(pixels, 4, c.x, c.y)[0], c.red) << c.x << "," << c.y;
        EXPECT_EQ(At(pixels, 4, c.x, c.y)[1], 0);
        EXPECT_EQ(At(pixels, 4, c.x, c.y)[3], 255);
    }

    // Modulation weights 0, 3, 5, 8 between A (black) and B (white); in punch-through mode index 2
    // is half way with alpha 0.
    const uint32_t white = 0xFFFF8000u;
    const std::vector<uint8_t> ramp = Decode(kTexFormatPVRTC_RGB4, PVRTCBlocks(4, 0xE4E4E4E4u, white), 4, 4);
    const int expected[4] = {0, 95, 159, 255};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(At(ramp, 4, x, 1)[0], expected[x]) << x;
    const std::vector<uint8_t> punch = Decode(kTexFormatPVRTC_RGBA4, PVRTCBlocks(4, 0xE4E4E4E4u, white | 1), 4, 4);
    EXPECT_EQ(At(punch, 4, 1, 0)[0], 127);
    EXPECT_EQ(At(punch, 4, 1, 0)[3], 255);
    EXPECT_EQ(At(punch, 4, 2, 0)[0], 127);
    EXPECT_EQ(At(punch, 4, 2, 0)[3], 0);

    // Translucent colours: B as 4/4/4 with 3-bit alpha 4 -> alpha 8 of 15 -> 136.
    const uint32_t translucentB = (4u << 28) | (0xFu << 24) | 0x8000u;
    const std::vector<uint8_t> glass = Decode(kTexFormatPVRTC_RGBA4, PVRTCBlocks(4, 0xFFFFFFFFu, translucentB), 4, 4);
    EXPECT_EQ(At(glass, 4, 1, 1)[0], 255);
    EXPECT_EQ(At(glass, 4, 1, 1)[3], 136);
}

TEST(DecompressImage, PVRTCTwoBitsModulationModes)
{
    // 8 x 8 on a 2 x 2 grid of 8 x 4 blocks; A opaque black, B opaque white everywhere.
    const uint32_t interpolated = 0xFFFF8001u, plain = 0xFFFF8000u;
    // One bit per pixel: alternate columns.
    const std::vector<uint8_t> bits = Decode(kTexFormatPVRTC_RGB2, PVRTCBlocks(4, 0xAAAAAAAAu, plain), 8, 8);
    EXPECT_EQ(At(bits, 8, 0, 0)[0], 0);
    EXPECT_EQ(At(bits, 8, 1, 0)[0], 255);
    // Interpolated: stored values 3 on rows 0 and 2, 0 on rows 1 and 3. Bits 0 and 20 choose how
    // the other pixels are filled: vertical pairs (0), horizontal pairs (8) or all four (4).
    struct Case
    {
        uint32_t modulation;
        int value;
    };
    const Case cases[] = {{0x00FF00FFu, 0}, {0x00EF00FFu, 255}, {0x00FF00FEu, 127}};
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> pixels =
            Decode(kTexFormatPVRTC_RGB2, PVRTCBlocks(4, c.modulation, interpolated), 8, 8);
        EXPECT_EQ(At(pixels, 8, 1, 0)[0], c.value) << std::hex << c.modulation;
        EXPECT_EQ(At(pixels, 8, 0, 0)[0], 255); // a stored value
    }
}

TEST(DecompressImage, WritesOnlyThePixelsInside)
{
    std::mt19937 random(6);
    // A 6 x 6 ETC image decodes 2 x 2 blocks but writes 6 x 6 pixels of a wider destination.
    std::vector<uint8_t> etc(GetImageSize(6, 6, kTexFormatETC_RGB4));
    ASSERT_EQ(etc.size(), 32u);
    for (uint8_t& b : etc)
        b = static_cast<uint8_t>(random());
    std::vector<uint8_t> wide(8 * 8 * 4, 0xCD);
    ASSERT_TRUE(DecompressImage(kTexFormatETC_RGB4, kTexFormatRGBA32, 6, 6, etc.data(), 8, 8, wide.data()));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(At(wide, 8, x, y)[3] == 0xCD, x >= 6 || y >= 6) << x << "," << y;

    // A 13 x 13 ASTC 12 x 12 image: 2 x 2 blocks, 13 rows of 13 pixels into an exact buffer.
    std::vector<uint8_t> astc;
    for (int i = 0; i < 4; ++i)
    {
        const std::vector<uint8_t> block = ASTCConstantBlock(0xFFFF, static_cast<uint16_t>(i * 0x4000), 0, 0xFFFF);
        astc.insert(astc.end(), block.begin(), block.end());
    }
    ASSERT_EQ(astc.size(), GetImageSize(13, 13, kTexFormatASTC_RGBA_12x12));
    const std::vector<uint8_t> pixels = Decode(kTexFormatASTC_RGBA_12x12, astc, 13, 13);
    EXPECT_EQ(At(pixels, 13, 0, 0)[1], 0);
    EXPECT_EQ(At(pixels, 13, 12, 0)[1], 64);
    EXPECT_EQ(At(pixels, 13, 0, 12)[1], 128);
    EXPECT_EQ(At(pixels, 13, 12, 12)[1], 191);
    EXPECT_EQ(At(pixels, 13, 12, 12)[0], 255);

    // A destination narrower and shorter than the image takes what fits.
    std::vector<uint8_t> narrow(5 * 3 * 4);
    ASSERT_TRUE(DecompressImage(kTexFormatASTC_RGBA_12x12, kTexFormatRGBA32, 13, 13, astc.data(), 5, 3, narrow.data()));
    EXPECT_EQ(At(narrow, 5, 4, 2)[0], 255);
    ASSERT_TRUE(DecompressImage(kTexFormatETC_RGB4, kTexFormatRGBA32, 6, 6, etc.data(), 3, 2, narrow.data()));
}

TEST(DecompressImage, FormatsWithoutDecoderWriteNothing)
{
    const int formats[] = {kTexFormatATC_RGB4,
                           kTexFormatATC_RGBA8,
                           kTexFormatBC6H,
                           kTexFormatBC7,
                           kTexFormatBC4,
                           kTexFormatBC5,
                           kTexFormatDXT1Crunched,
                           kTexFormatEAC_R,
                           kTexFormatEAC_RG_SIGNED,
                           kTexFormatRGBA32,
                           60};
    std::vector<uint8_t> source(256, 0x55);
    for (int format : formats)
    {
        std::vector<uint8_t> destination(4 * 4 * 4, 0xCD);
        EXPECT_FALSE(DecompressImage(format, kTexFormatRGBA32, 4, 4, source.data(), 4, 4, destination.data()))
            << format;
        EXPECT_EQ(destination, std::vector<uint8_t>(4 * 4 * 4, 0xCD)) << format;
    }
}

TEST(DecompressImage, DXTBlocks)
{
    // DXT1, c0 red > c1 blue: red, blue, 2/3 red, 1/3 red. c0 <= c1: the midpoint and opaque black.
    struct Case
    {
        uint16_t c0, c1;
        uint8_t expected[4][4];
    };
    const Case cases[] = {
        {0xF800, 0x001F, {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}}},
        {0x001F, 0xF800, {{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, 255}}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> block(8);
        memcpy(&block[0], &c.c0, 2);
        memcpy(&block[2], &c.c1, 2);
        block[4] = 0xE4; // row 0: indices 0, 1, 2, 3
        const std::vector<uint8_t> pixels = Decode(kTexFormatDXT1, block, 4, 4);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(memcmp(At(pixels, 4, x, 0), c.expected[x], 4), 0) << x;
    }
    // DXT5 alpha: 8 steps for a0 > a1, 6 steps and 0, 255 otherwise.
    std::vector<uint8_t> block(16, 0);
    block[0] = 255, block[1] = 0;
    block[2] = 0x88; // pixel 0 index 0, pixel 1 index 1, pixel 2 index 2
    block[3] = 0x00;
    const std::vector<uint8_t> pixels = Decode(kTexFormatDXT5, block, 4, 4);
    EXPECT_EQ(At(pixels, 4, 0, 0)[3], 255);
    EXPECT_EQ(At(pixels, 4, 1, 0)[3], 0);
    EXPECT_EQ(At(pixels, 4, 2, 0)[3], 218); // (6 x 255 + 0) / 7
}

// Random bytes in every format the decoders take, at sizes that end mid-block, into exact buffers.
TEST(DecompressImage, HostileBlocksDecodeWithinBounds)
{
    std::mt19937 random(13);
    std::vector<int> formats = {10, 11, 12, 30, 31, 32, 33, 34, 45, 46, 47};
    for (int format = kTexFormatASTC_RGB_4x4; format <= kTexFormatASTC_RGBA_12x12; ++format)
        formats.push_back(format);
    const int sizes[][2] = {{1, 1}, {13, 7}, {16, 16}, {5, 29}, {40, 3}};
    for (int format : formats)
        for (const auto& size : sizes)
        {
            std::vector<uint8_t> source(GetImageSize(size[0], size[1], format));
            for (uint8_t& b : source)
                b = static_cast<uint8_t>(random());
            std::vector<uint8_t> destination(static_cast<size_t>(size[0]) * size[1] * 4);
            EXPECT_TRUE(DecompressImage(format, kTexFormatRGBA32, size[0], size[1], source.data(), size[0], size[1],
                                        destination.data()));
            std::vector<uint8_t> narrow(static_cast<size_t>(size[0] / 2 + 1) * 2 * 4);
            EXPECT_TRUE(DecompressImage(format, kTexFormatRGBA32, size[0], size[1], source.data(), size[0] / 2 + 1, 2,
                                        narrow.data()));
        }
}

TEST(DecompressImage, WarningsByFamily)
{
    struct Case
    {
        int format;
        const char* text;
    };
    const Case cases[] = {
        {11, "WARNING: DXT texture format is not supported, decompressing texture\n"},
        {31, "WARNING: PVRTC texture format is not supported, decompressing texture\n"},
        {34, "WARNING: ETC texture format is not supported, decompressing texture\n"},
        {44, "WARNING: EAC texture format is not supported, decompressing texture\n"},
        {46, "WARNING: ETC2 texture format is not supported, decompressing texture\n"},
        {59, "WARNING: ASTC texture format is not supported, decompressing texture\n"},
        {28, "WARNING: Crunch texture format is not supported, decompressing texture\n"},
        {60, "WARNING: Compressed texture format (60) is not supported, decompressing texture\n"},
    };
    for (const Case& c : cases)
    {
        ConsoleCapture console;
        PrintDecompressionWarning(c.format);
        EXPECT_EQ(console.Text(), c.text);
    }
}

TEST(ImagePixels, CompressedReadsDecodeTheCoveringBlocks)
{
    // An 8 x 8 ASTC 4x4 image: four constant blocks of different red.
    std::vector<uint8_t> astc;
    for (int i = 0; i < 4; ++i)
    {
        const std::vector<uint8_t> block = ASTCConstantBlock(static_cast<uint16_t>(i * 0x5555), 0, 0, 0xFFFF);
        astc.insert(astc.end(), block.begin(), block.end());
    }
    EXPECT_NEAR(GetImagePixel(astc.data(), 8, 8, kTexFormatASTC_RGBA_4x4, false, 5, 1).r, 1.0f / 3, 1e-6);
    EXPECT_NEAR(GetImagePixel(astc.data(), 8, 8, kTexFormatASTC_RGBA_4x4, false, -1, 7).r, 1.0f, 1e-6); // wraps
    ColorRGBA32 colors[4 * 2];
    ASSERT_TRUE(GetImagePixels32(astc.data(), 8, 8, kTexFormatASTC_RGBA_4x4, 2, 3, 4, 2, colors));
    EXPECT_EQ(colors[0].r, 0);   // (2, 3): block 0
    EXPECT_EQ(colors[2].r, 85);  // (4, 3): block 1
    EXPECT_EQ(colors[4].r, 170); // (2, 4): block 2
    EXPECT_EQ(colors[7].r, 255); // (5, 4): block 3
    // Between blocks 0 and 1 of row 0: a bilinear read over a footprint inside the image.
    EXPECT_NEAR(GetImagePixelBilinear(astc.data(), 8, 8, kTexFormatASTC_RGBA_4x4, true, 3.5f / 8, 0.1f).r, 0.5f / 3,
                1e-5);

    // ETC rectangles match the whole-image decode.
    std::mt19937 random(17);
    std::vector<uint8_t> etc(GetImageSize(12, 8, kTexFormatETC2_RGBA8));
    for (uint8_t& b : etc)
        b = static_cast<uint8_t>(random());
    std::vector<uint8_t> whole(12 * 8 * 4);
    ASSERT_TRUE(DecompressImage(kTexFormatETC2_RGBA8, kTexFormatRGBA32, 12, 8, etc.data(), 12, 8, whole.data()));
    ColorRGBA32 rectangle[5 * 3];
    ASSERT_TRUE(GetImagePixels32(etc.data(), 12, 8, kTexFormatETC2_RGBA8, 6, 3, 5, 3, rectangle));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(memcmp(&rectangle[y * 5 + x], At(whole, 12, 6 + x, 3 + y), 4), 0) << x << "," << y;

    // PVRTC only as a whole image; DXT never, even whole.
    const std::vector<uint8_t> pvrtc = PVRTCBlocks(4, 0xFFFFFFFFu, 0xFFFF8000u);
    ColorRGBA32 all[16];
    EXPECT_TRUE(GetImagePixels32(pvrtc.data(), 4, 4, kTexFormatPVRTC_RGB4, 0, 0, 4, 4, all));
    EXPECT_EQ(all[15].g, 255);
    ConsoleCapture console;
    EXPECT_FALSE(GetImagePixels32(pvrtc.data(), 4, 4, kTexFormatPVRTC_RGB4, 1, 0, 2, 2, all));
    std::vector<uint8_t> dxt(16, 0);
    EXPECT_FALSE(GetImagePixels32(dxt.data(), 4, 4, kTexFormatDXT5, 0, 0, 4, 4, all));
    EXPECT_TRUE(console.Contains("Cannot access pixel data of compressed texture formats which cannot be partially "
                                 "decompressed (such as Crunch)."));
    const ColorRGBAf white = GetImagePixel(dxt.data(), 4, 4, kTexFormatDXT5, true, 0, 0);
    EXPECT_EQ(white.r, 1.0f);
}

// Decoders and blits share only tables built once (the ASTC kit's, the luminance table); many
// threads decoding and converting at once must agree with one thread.
TEST(DecompressImage, ConcurrentDecodesAndConversionsAgree)
{
    std::mt19937 random(23);
    const int formats[] = {kTexFormatASTC_RGBA_4x4 + 2, kTexFormatETC2_RGBA8, kTexFormatPVRTC_RGBA2, kTexFormatDXT5};
    std::vector<std::vector<uint8_t>> sources;
    for (int format : formats)
    {
        std::vector<uint8_t> source(GetImageSize(36, 36, format));
        for (uint8_t& b : source)
            b = static_cast<uint8_t>(random());
        sources.push_back(source);
    }
    // The threads start first, so that in a process of its own they also build the shared tables.
    const int threadCount = 8, rounds = 20;
    std::vector<std::vector<std::vector<uint8_t>>> results(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (int round = 0; round < rounds; ++round)
                {
                    const size_t which = static_cast<size_t>(t + round) % sources.size();
                    std::vector<uint8_t> pixels(36 * 36 * 4), luminance(36 * 36);
                    DecompressImage(formats[which], kTexFormatRGBA32, 36, 36, sources[which].data(), 36, 36,
                                    pixels.data());
                    ConvertPixelRow(kTexFormatRGBA32, pixels.data(), kTexFormatL8, luminance.data(), 36 * 36);
                    results[t].push_back(luminance);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (size_t which = 0; which < sources.size(); ++which)
    {
        std::vector<uint8_t> expected(36 * 36);
        ConvertPixelRow(kTexFormatRGBA32, Decode(formats[which], sources[which], 36, 36).data(), kTexFormatL8,
                        expected.data(), 36 * 36);
        for (int t = 0; t < threadCount; ++t)
        {
            for (int round = 0; round < rounds; ++round)
            {
                if (static_cast<size_t>(t + round) % sources.size() == which)
                {
                    EXPECT_EQ(results[t][round], expected) << "thread " << t << " round " << round;
                }
            }
        }
    }
}
