// Image records, pixel converters, rectangle access and the whole-image helpers.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Images/ImageBuffer.h"
#include "Runtime/Images/TextureFormat.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

// Checks pixel storage from the bottom up: views over memory the test supplies, buffers that
// allocate their own, pixel and rectangle conversion, then operations on whole images. Pixels sit
// in small arrays, so that expected bytes can be worked out by hand. Refused rectangle calls are
// checked by their result and by the text that ConsoleCapture collected while in scope. The tests
// share no state and can run in any order.
TEST(ImageReference, DataOnlyForPlainFormatsAndClipping)
{
    uint8_t pixels[8 * 8 * 4] = {};
    for (int format : {9, 12, static_cast<int>(kTexFormatL8), static_cast<int>(kTexFormatARGB1555)})
        EXPECT_EQ(ImageReference(8, 8, 32, format, pixels).GetImageData(), nullptr) << format;
    EXPECT_EQ(ImageReference(0, 8, 32, 4, pixels).GetImageData(), nullptr);
    const ImageReference image(8, 8, 32, 4, pixels);
    // The origin is clamped first and the size then limited to what remains: x -3 becomes 0 and 10
    // becomes 8 - 0 = 8 columns; from y 2 there are 8 - 2 = 6 rows.
    const ImageReference clipped = image.ClipImage(-3, 2, 10, 10);
    EXPECT_EQ(clipped.GetWidth(), 8);
    EXPECT_EQ(clipped.GetHeight(), 6);
    EXPECT_EQ(clipped.GetImageData(), pixels + 2 * 32);
    const ImageReference outside = image.ClipImage(20, 20, 4, 4);
    EXPECT_EQ(outside.GetWidth(), 0);
    EXPECT_EQ(outside.GetImageData(), nullptr);
}

TEST(ImageBuffer, AllocationTailAndReallocation)
{
    ImageBuffer buffer(4, 4, kTexFormatRGBA32);
    ASSERT_NE(buffer.GetImageData(), nullptr);
    EXPECT_EQ(buffer.GetRowBytes(), 16);
    // The 4 x 16 = 64 pixel bytes are followed by kImageTailBytes more, which have to start out as
    // zero.
    for (int i = 0; i < kImageTailBytes; ++i)
        EXPECT_EQ(buffer.GetImageData()[64 + i], 0);
    uint8_t* block = buffer.GetImageData();
    // With false as the last argument a smaller image stays in the block it has, so pointers to it
    // remain valid.
    buffer.Reallocate(2, 2, kTexFormatRGBA32, false);
    EXPECT_EQ(buffer.GetImageData(), block);
    buffer.Reallocate(4, 4, kTexFormatRGBA32, false);
    ImageBuffer exact(4, 4, kTexFormatRGBA32);
    uint8_t* exactBlock = exact.GetImageData();
    // With true the block may be replaced, so data pointers have to be fetched again afterwards.
    exact.Reallocate(2, 2, kTexFormatRGBA32, true);
    EXPECT_EQ(exact.GetWidth(), 2);
    ASSERT_NE(exact.GetImageData(), nullptr);
    (void)exactBlock;
    exact.Reallocate(4, 4, 10, false);
    EXPECT_EQ(exact.GetImageData(), nullptr);
    ImageBuffer none(4, 4, 10);
    EXPECT_EQ(none.GetImageData(), nullptr);
}

TEST(ImagePixels, RoundTripPerFormat)
{
    // Alpha is 1 so that formats storing no alpha, which read back as opaque, pass the same check
    // as the others.
    const ColorRGBAf color(0.25f, 0.5f, 0.75f, 1.0f);
    struct Case
    {
        int format;
        float tolerance;
        bool hasAlpha;
    };
    // The tolerance is one step of the coarsest channel, such as 1/31 for the 5-bit fields of
    // format 7. It is 0 where floats hold 0.25, 0.5 and 0.75 exactly.
    const Case cases[] = {{3, 1 / 255.0f, false}, {4, 1 / 255.0f, true}, {5, 1 / 255.0f, true}, {8, 1 / 255.0f, false},
                          {14, 1 / 255.0f, true}, {2, 1 / 15.0f, true},  {13, 1 / 15.0f, true}, {7, 1 / 31.0f, false},
                          {6, 0, true},           {17, 1e-3f, true},     {20, 0, true},         {23, 0, false},
                          {22, 1e-2f, false}};
    for (const Case& c : cases)
    {
        uint8_t pixel[16] = {};
        SetPixelColor(pixel, c.format, color);
        const ColorRGBAf back = GetPixelColor(pixel, c.format);
        EXPECT_NEAR(back.r, color.r, c.tolerance) << c.format;
        EXPECT_NEAR(back.g, color.g, c.tolerance) << c.format;
        EXPECT_NEAR(back.b, color.b, c.tolerance) << c.format;
        EXPECT_NEAR(back.a, 1.0f, c.tolerance) << c.format;
    }
    // ARGBFloat stores a, r, g, b.
    uint8_t argb[16];
    SetPixelColor(argb, 6, ColorRGBAf(1, 2, 3, 4));
    float first;
    memcpy(&first, argb, 4);
    EXPECT_EQ(first, 4.0f);
    // RGB565 widens its fields to full bytes.
    uint8_t rgb565[2] = {0xFF, 0xFF};
    // Shifting alone would turn the 5-bit 31 into 248 and the 6-bit 63 into 252, so 255 shows that
    // the fields are scaled to the full range.
    EXPECT_EQ(GetPixelColor32(rgb565, 7), ColorRGBA32(255, 255, 255, 255));
    ConsoleCapture console;
    // An unsupported format answers opaque white and logs the reason. The array is shorter than
    // one 16-byte DXT5 block, so no block may be read here.
    EXPECT_EQ(GetPixelColor32(rgb565, 12), ColorRGBA32(255, 255, 255, 255));
    EXPECT_TRUE(console.Contains("Unsupported texture format - needs to be ARGB32"));
}

// The 8-bit layouts' block forms give exactly the per-pixel forms' values, inside the block only:
// RGBA32 takes its own path, ARGB32 the general one.
TEST(ImagePixels, BlockReadsAndWritesMatchThePixelForms)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Values below 0, above 1 and NaN must be converted alike by both forms. 0.5 x 255 = 127.5
    // lies halfway between two bytes, where a different rounding would show.
    const ColorRGBAf written[] = {{0.0f, 0.25f, 0.5f, 1.0f}, {0.2f, 0.7f, 0.999f, 0.001f},
                                  {-1.0f, 2.0f, nan, 0.5f},  {1.0f / 255.0f, 0.5f, 0.501f, 0.3f},
                                  {0.75f, 0.0f, 1.0f, 0.0f}, {0.1f, 0.9f, 0.4f, 0.6f}};
    for (const int format : {4, 5})
    {
        SCOPED_TRACE(format);
        // Both images start as 7s, so comparing them whole also catches a write outside the 3 x 2
        // rectangle.
        std::vector<uint8_t> block(4 * 3 * 4, 7), single(4 * 3 * 4, 7);
        ASSERT_TRUE(SetImagePixels(block.data(), 4, 3, format, 1, 1, 3, 2, 6, written));
        // Colours run row by row from (1, 1): i = 4 lands on row 2, column 2, which is pixel 10 at
        // byte 40.
        for (int i = 0; i < 6; ++i)
            SetPixelColor(&single[((1 + i / 3) * 4 + 1 + i % 3) * 4], format, written[i]);
        EXPECT_EQ(block, single);
        std::vector<ColorRGBAf> read(12);
        ASSERT_TRUE(GetImagePixels(block.data(), 4, 3, format, 0, 0, 4, 3, read.data()));
        std::vector<ColorRGBA32> read32(12);
        ASSERT_TRUE(GetImagePixels32(block.data(), 4, 3, format, 0, 0, 4, 3, read32.data()));
        for (int i = 0; i < 12; ++i)
        {
            const ColorRGBAf one = GetPixelColor(&block[i * 4], format);
            EXPECT_EQ(read[i].r, one.r) << i;
            EXPECT_EQ(read[i].g, one.g) << i;
            EXPECT_EQ(read[i].b, one.b) << i;
            EXPECT_EQ(read[i].a, one.a) << i;
            EXPECT_EQ(read32[i], GetPixelColor32(&block[i * 4], format)) << i;
        }
    }
}

TEST(ImagePixels, RectangleAccessChecks)
{
    std::vector<uint8_t> data(4 * 4 * 4, 0);
    std::vector<ColorRGBAf> colors(16, ColorRGBAf(1, 0, 0, 1));
    {
        // Each capture has its own scope, so this "out of bounds" text cannot satisfy the same
        // check further down.
        ConsoleCapture console;
        // This rectangle breaks two limits, -1 < 0 and -1 + 6 = 5 > 4. The far edge is the one
        // reported.
        EXPECT_FALSE(GetImagePixels(data.data(), 4, 4, 4, -1, 0, 6, 1, colors.data()));
        EXPECT_TRUE(console.Contains("Texture rectangle is out of bounds (-1 + 6 > 4)"));
        EXPECT_FALSE(console.Contains("(-1 < 0)"));
    }
    {
        ConsoleCapture console;
        EXPECT_FALSE(GetImagePixels(data.data(), 4, 4, 12, 0, 0, 4, 4, colors.data()));
        EXPECT_TRUE(console.Contains("cannot be partially decompressed"));
        // Format 13 can be written one pixel at a time, as RoundTripPerFormat does, but rectangle
        // writes accept fewer formats.
        EXPECT_FALSE(SetImagePixels(data.data(), 4, 4, 13, 0, 0, 2, 2, 4, colors.data()));
        EXPECT_TRUE(console.Contains("needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats"));
        EXPECT_FALSE(SetImagePixels(data.data(), 4, 4, 4, 0, 0, 2, 2, 3, colors.data()));
        EXPECT_TRUE(console.Contains("Array size must be at least width*height"));
        EXPECT_FALSE(SetImagePixels(data.data(), 4, 4, 4, 3, 3, 2, 2, 4, colors.data()));
        EXPECT_TRUE(console.Contains("Texture rectangle is out of bounds"));
        EXPECT_FALSE(GetImagePixels(data.data(), 4, 4, 4, 0, 0, 0, 2, colors.data()));
        EXPECT_TRUE(console.Contains("Width and height must be positive"));
    }
    EXPECT_TRUE(SetImagePixels(data.data(), 4, 4, 4, 1, 1, 2, 2, 4, colors.data()));
    std::vector<ColorRGBA32> read(16);
    ASSERT_TRUE(GetImagePixels32(data.data(), 4, 4, 4, 0, 0, 4, 4, read.data()));
    EXPECT_EQ(read[5], ColorRGBA32(255, 0, 0, 255));
    // Pixel 0 lies outside the 2 x 2 rectangle at (1, 1). It was inside two of the refused writes,
    // so zero also shows that those wrote nothing.
    EXPECT_EQ(read[0], ColorRGBA32(0, 0, 0, 0));
    // Wrapping and clamping of single-pixel reads.
    EXPECT_EQ(GetImagePixel(data.data(), 4, 4, 4, false, -3, 5).r, 1.0f); // (1, 1)
    EXPECT_EQ(GetImagePixel(data.data(), 4, 4, 4, true, -3, 5).r, 0.0f);  // (0, 3)
    // Bilinear at u = 0.5 / width lies between pixels 0 and 1.
    const ColorRGBAf between = GetImagePixelBilinear(data.data(), 4, 4, 4, true, 0.5f / 4, 1.0f / 4);
    EXPECT_FLOAT_EQ(between.r, 0.5f);
}

TEST(ImageHelpers, FlipEdgesNormalsPaddingAndDecodeValues)
{
    ImageBuffer image(2, 3, kTexFormatR8);
    for (int i = 0; i < 6; ++i)
        image.GetImageData()[i] = static_cast<uint8_t>(i);
    FlipImageY(image);
    EXPECT_EQ(image.GetImageData()[0], 4);
    EXPECT_EQ(image.GetImageData()[4], 0);

    ImageBuffer edges(4, 3, kTexFormatR8);
    memset(edges.GetImageData(), 0, 12);
    edges.GetImageData()[0] = 1;
    edges.GetImageData()[1] = 2;
    edges.GetImageData()[4] = 3;
    edges.GetImageData()[5] = 4;
    // Only the lower-left 2 x 2 pixels count as filled. Their last column is repeated to the right
    // and their last row upwards, so the far corner takes the 4 of pixel (1, 1).
    ExtendImageEdges(edges, 2, 2);
    const uint8_t expected[12] = {1, 2, 2, 2, 3, 4, 4, 4, 3, 4, 4, 4};
    EXPECT_EQ(memcmp(edges.GetImageData(), expected, 12), 0);

    ImageBuffer normals(1, 1, kTexFormatRGBA32);
    uint8_t* n = normals.GetImageData();
    // Red goes in as 0 and must come out as 255, the value held in alpha.
    n[0] = 0, n[1] = 255, n[2] = 0, n[3] = 255;
    UnpackNormalMapImage(normals);
    EXPECT_EQ(n[0], 255);
    EXPECT_EQ(n[2], 0);
    EXPECT_EQ(n[3], 255);

    // DXT5 5 x 5 (2 x 2 blocks) into 8 x 12 (2 x 3 blocks), zero filled; a smaller target never overflows.
    std::vector<uint8_t> source(2 * 2 * 16, 0x11), target(2 * 3 * 16, 0xEE);
    // Sizes round up to whole blocks, so 5 pixels take 2. Two block rows of 32 bytes fill bytes 0
    // to 63, and the third row, from byte 64, is padding.
    CopyBlockImageWithPadding(12, source.data(), 5, 5, target.data(), 8, 12, true);
    EXPECT_EQ(target[63], 0x11);
    EXPECT_EQ(target[64], 0);
    std::vector<uint8_t> small(16, 0xEE);
    CopyBlockImageWithPadding(12, source.data(), 5, 5, small.data(), 4, 4, true);
    EXPECT_EQ(small[15], 0x11);

    // 34.493244 is 5 to the power 2.2; with false instead of true, the last check below gets 5 x 2
    // = 10 for an intensity of 2.
    const TextureDecodeValues rgbm = GetTextureDecodeValues(2, true);
    EXPECT_FLOAT_EQ(rgbm.multiplier, 34.493244f);
    EXPECT_FLOAT_EQ(rgbm.exponent, 2.2f);
    const TextureDecodeValues signedValues = GetTextureDecodeValuesWithIntensity(4, false, 1, 3.0f);
    EXPECT_EQ(signedValues.offset, -1.0f);
    EXPECT_FLOAT_EQ(GetTextureDecodeValuesWithIntensity(0, false, 1, 1.0f).multiplier, 1.0f);
    EXPECT_FLOAT_EQ(GetTextureDecodeValuesWithIntensity(2, false, 0, 2.0f).multiplier, 10.0f);
}
