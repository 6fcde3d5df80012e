// Copying, converting, scaling and clearing CPU images.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/HalfFloat.h"
#include "Runtime/Images/ImageBlit.h"
#include "Runtime/Images/ImageBuffer.h"
#include "Runtime/Images/TextureFormat.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

// The library's implementation is compiled into the texture layer (ImageResample.cpp).
#include <stb/stb_image_resize.h>

namespace
{
// Each byte takes the low 8 bits of one generator draw, so a given seed and image size gives the
// same bytes on every run. Rows are reached through GetRowPtr and filled to GetRowBytes, which
// works for any row stride.
void FillRandom(ImageBuffer& image, uint32_t seed)
{
    std::mt19937 random(seed);
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetRowBytes(); ++x)
            image.GetRowPtr(y)[x] = static_cast<uint8_t>(random());
}

// Does no bounds check: x and y must lie inside the image. An ImageBuffer can be passed where the
// ImageReference is expected, so the tests use this for both.
const uint8_t* Pixel(const ImageReference& image, int x, int y)
{
    return image.GetRowPtr(y) + x * GetBytesPerPixel(image.GetFormat());
}

// Reads a packed 16-bit pixel in the machine's own byte order. memcpy avoids an unaligned or
// type-punned read through the byte pointer. The format must hold at least two bytes per pixel.
uint16_t Word(const ImageReference& image, int x, int y)
{
    uint16_t w;
    memcpy(&w, Pixel(image, x, y), 2);
    return w;
}

// element counts floats in storage order, not by channel name: in an ARGB float image element 0 is
// alpha and element 2 is green.
float FloatAt(const ImageReference& image, int x, int y, int element)
{
    float f;
    memcpy(&f, Pixel(image, x, y) + element * 4, 4);
    return f;
}
} // namespace

TEST(BlitImage, BilinearAndPointSamplingPositions)
{
    // 4 x 4 -> 2 x 2 bilinear samples at 0.5 and 2.5: each 2 x 2 block averaged with truncation.
    ImageBuffer source(4, 4, kTexFormatRGBA32);
    FillRandom(source, 1);
    ImageBuffer half(2, 2, kTexFormatRGBA32);
    BlitImage(half, source, kBlitBilinear);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int c = 0; c < 4; ++c)
            {
                // The blend runs along x first and then along y, and each step drops its
                // remainder. For rows 0,1 and 1,2 the result is top 0, bottom 1, final 0, although
                // the plain mean of the four is 1. Summing all four before shifting would
                // therefore not match.
                const int top = (Pixel(source, 2 * x, 2 * y)[c] + Pixel(source, 2 * x + 1, 2 * y)[c]) >> 1;
                const int bottom = (Pixel(source, 2 * x, 2 * y + 1)[c] + Pixel(source, 2 * x + 1, 2 * y + 1)[c]) >> 1;
                EXPECT_EQ(Pixel(half, x, y)[c], (top + bottom) >> 1) << x << "," << y << " channel " << c;
            }

    // 2 x 2 -> 3 x 3: the last destination pixel lands exactly on the last source pixel.
    ImageBuffer small(2, 2, kTexFormatRGBA32);
    FillRandom(small, 2);
    ImageBuffer grown(3, 3, kTexFormatRGBA32);
    BlitImage(grown, small, kBlitBilinear);
    EXPECT_EQ(memcmp(Pixel(grown, 2, 2), Pixel(small, 1, 1), 4), 0);
    EXPECT_EQ(memcmp(Pixel(grown, 0, 0), Pixel(small, 0, 0), 4), 0);
    // Destination column 1 falls at source position 0.5 and row 0 has no vertical blend, so just
    // two pixels contribute and a single truncation is applied.
    EXPECT_EQ(Pixel(grown, 1, 0)[0], (Pixel(small, 0, 0)[0] + Pixel(small, 1, 0)[0]) >> 1);

    // Point 4 -> 3 reads columns 0, 1 and 3, in a working format other than the destination's.
    ImageBuffer row(4, 1, kTexFormatRGBA32);
    FillRandom(row, 3);
    ImageBuffer three(3, 1, kTexFormatARGB32);
    BlitImage(three, row, kBlitPoint);
    // The positions are 0, 1.5 and 3, cut down to whole columns. Sampling at pixel centres would
    // choose column 2 for the middle pixel, since (1 + 0.5) x 4 / 3 = 2.
    const int columns[3] = {0, 1, 3};
    for (int i = 0; i < 3; ++i)
    {
        const uint8_t* from = Pixel(row, columns[i], 0);
        const uint8_t* to = Pixel(three, i, 0);
        // Point sampling moves whole pixels, so after the reorder from RGBA to ARGB the bytes must
        // match exactly: alpha comes from byte 3, red from byte 0 and blue from byte 2.
        EXPECT_EQ(to[0], from[3]);
        EXPECT_EQ(to[1], from[0]);
        EXPECT_EQ(to[3], from[2]);
    }
}

TEST(BlitImage, PackedScalersInterpolateEachField)
{
    // 565 with 5-bit weights and 4444 with 4-bit weights, half way between two pixels.
    struct Case
    {
        int format;
        uint16_t left, right, expected;
    };
    // At the halfway point a 5-bit field going from 0 to 31 gives 31 x 16 / 32 = 15 and the 6-bit
    // green gives 63 x 16 / 32 = 31, both truncated. For 4 bits, 15 x 8 / 16 = 7 whether the field
    // rises or falls, while the lowest nibble is 0 at both ends and stays 0. The last case checks
    // that blending two equal pixels loses nothing.
    const Case cases[] = {
        {kTexFormatRGB565, 0x0000, 0xFFFF, static_cast<uint16_t>((15 << 11) | (31 << 5) | 15)},
        {kTexFormatARGB4444, 0x0F00, 0xF0F0, 0x7770},
        {kTexFormatRGBA4444, 0x1234, 0x1234, 0x1234},
    };
    for (const Case& c : cases)
    {
        ImageBuffer source(2, 1, c.format);
        memcpy(source.GetRowPtr(0), &c.left, 2);
        memcpy(source.GetRowPtr(0) + 2, &c.right, 2);
        ImageBuffer destination(3, 1, c.format);
        BlitImage(destination, source, kBlitBilinear);
        // The three destination pixels sample positions 0, 0.5 and 1, so the outer two must
        // reproduce the source words with no blending at all.
        EXPECT_EQ(Word(destination, 0, 0), c.left) << c.format;
        EXPECT_EQ(Word(destination, 1, 0), c.expected) << c.format;
        EXPECT_EQ(Word(destination, 2, 0), c.right) << c.format;
    }
}

TEST(BlitImage, IntegerConversions)
{
    // Both vectors hold one pixel as bytes in memory order, so a 16-bit format lists its low byte
    // first: {0x1F, 0x7C} is the word 0x7C1F, with red and blue at 31 and the alpha bit clear.
    struct Case
    {
        int from;
        std::vector<uint8_t> source;
        int to;
        std::vector<uint8_t> expected;
    };
    // Narrow fields widen to the full byte range: nibble 0xA becomes 0xAA, and 31 or a set alpha
    // bit becomes 255. Narrowing keeps the top bits: L8 200 gives 200 >> 3 = 25 for red and blue
    // and 200 >> 2 = 50 for green, which is 0xCE59. A source without alpha reads as opaque, and
    // Alpha8 supplies black for its colour.
    const Case cases[] = {
        {kTexFormatRGB565, {0xFF, 0xFF}, kTexFormatRGB24, {255, 255, 255}},
        {kTexFormatARGB4444, {0x00, 0x0F}, kTexFormatRGB565, {0x00, 0xF8}}, // red 0xF -> 0x1F
        {kTexFormatARGB1555, {0x00, 0x80}, kTexFormatARGB32, {255, 0, 0, 0}},
        {kTexFormatARGB1555, {0x1F, 0x7C}, kTexFormatRGBA32, {255, 0, 255, 0}},
        {kTexFormatRGBA32, {10, 20, 30, 40}, kTexFormatARGB32, {40, 10, 20, 30}},
        {kTexFormatRGBA32, {10, 20, 30, 40}, kTexFormatABGR32, {40, 30, 20, 10}},
        {kTexFormatBGRA32, {10, 20, 30, 40}, kTexFormatBGR24, {10, 20, 30}},
        {kTexFormatAlpha8, {77}, kTexFormatRGBA32, {0, 0, 0, 77}},
        {kTexFormatRGB24, {1, 2, 3}, kTexFormatAlpha8, {255}},
        {kTexFormatRGBA4444, {0x5A, 0x12}, kTexFormatRGBA32, {0x11, 0x22, 0x55, 0xAA}},
        // Luminance: int(255 x 0.299) + int(255 x 0.587) + int(255 x 0.114) = 76 + 149 + 29.
        {kTexFormatRGB24, {255, 255, 255}, kTexFormatL8, {254}},
        {kTexFormatARGB4444, {0x00, 0x0F}, kTexFormatL8, {76}},
        {kTexFormatL8, {200}, kTexFormatRGB565, {0x59, 0xCE}},
    };
    for (const Case& c : cases)
    {
        // The 0xEE fill differs from every expected byte, so a byte the conversion fails to write
        // shows up even where the expected value is 0.
        std::vector<uint8_t> out(c.expected.size(), 0xEE);
        ASSERT_TRUE(ConvertPixelRow(c.from, c.source.data(), c.to, out.data(), 1)) << c.from << " -> " << c.to;
        EXPECT_EQ(out, c.expected) << c.from << " -> " << c.to;
    }
    // Formats outside the twelve integer and eight float ones convert only to themselves.
    uint8_t pixel[4] = {1, 2, 3, 4}, out[4] = {};
    // A refused pair returns false and must leave the output alone. The input starts with 1 and
    // out with 0, so a raw copy would be noticed below.
    EXPECT_FALSE(ConvertPixelRow(kTexFormatRGB9e5Float, pixel, kTexFormatRGBA32, out, 1));
    EXPECT_FALSE(ConvertPixelRow(kTexFormatRG16, pixel, kTexFormatR8, out, 1));
    EXPECT_EQ(out[0], 0);
}

TEST(BlitImage, FloatConversionsAndScaling)
{
    // RHalf to RGBAFloat: missing channels are 1.
    ImageBuffer half(1, 1, kTexFormatRHalf);
    // 0.25 is exactly representable as a half, so the round trip to float can be compared with
    // EXPECT_EQ rather than a tolerance.
    const uint16_t quarter = FloatToHalfRounded(0.25f);
    memcpy(half.GetImageData(), &quarter, 2);
    ImageBuffer wide(1, 1, kTexFormatRGBAFloat);
    BlitImage(wide, half, kBlitCopy);
    EXPECT_EQ(FloatAt(wide, 0, 0, 0), 0.25f);
    EXPECT_EQ(FloatAt(wide, 0, 0, 1), 1.0f);
    EXPECT_EQ(FloatAt(wide, 0, 0, 3), 1.0f);

    // Bytes become byte / 255 and back through clamp, x 255 + 0.5.
    ImageBuffer bytes(1, 1, kTexFormatRGBA32);
    // 51 is chosen because 51 / 255 = 0.2. It is the green byte, which lands in element 2 of the
    // ARGB destination.
    const uint8_t rgba[4] = {0, 51, 128, 255};
    memcpy(bytes.GetImageData(), rgba, 4);
    ImageBuffer floats(1, 1, kTexFormatARGBFloat);
    BlitImage(floats, bytes, kBlitCopy);
    EXPECT_FLOAT_EQ(FloatAt(floats, 0, 0, 0), 1.0f); // alpha first
    EXPECT_FLOAT_EQ(FloatAt(floats, 0, 0, 2), 0.2f);
    // One value for each branch of the clamp: below range gives 0, above gives 255, and 0.5 x 255
    // + 0.5 = 128. NaN has to become 0 before the cast, because converting NaN to an integer is
    // undefined in C++.
    const float outOfRange[4] = {-1.0f, 2.0f, NAN, 0.5f};
    ImageBuffer source(1, 1, kTexFormatRGBAFloat);
    memcpy(source.GetImageData(), outOfRange, 16);
    BlitImage(bytes, source, kBlitCopy);
    EXPECT_EQ(Pixel(bytes, 0, 0)[0], 0);
    EXPECT_EQ(Pixel(bytes, 0, 0)[1], 255);
    EXPECT_EQ(Pixel(bytes, 0, 0)[2], 0);
    EXPECT_EQ(Pixel(bytes, 0, 0)[3], 128);

    // Scaling between different float formats is refused; the destination stays as it was.
    ImageBuffer halves(2, 2, kTexFormatRGBAHalf);
    memset(halves.GetImageData(), 0x3C, 2 * 2 * 8);
    ImageBuffer one(1, 1, kTexFormatRGBAFloat);
    // The 0x11 pattern marks the destination, so the check after the refused blit can tell that
    // the pixel was not overwritten.
    memset(one.GetImageData(), 0x11, 16);
    {
        ConsoleCapture log;
        BlitImage(one, halves, kBlitBilinear);
        EXPECT_TRUE(log.Contains("Bilinear floating-point blitter is not supported for different pixel formats"));
    }
    EXPECT_EQ(Pixel(one, 0, 0)[0], 0x11);

    // Same float format scales bilinearly, in point mode too; integer sources convert first.
    ImageBuffer ramp(2, 1, kTexFormatRFloat);
    const float values[2] = {0.0f, 1.0f};
    memcpy(ramp.GetImageData(), values, 8);
    ImageBuffer three(3, 1, kTexFormatRFloat);
    BlitImage(three, ramp, kBlitPoint);
    EXPECT_FLOAT_EQ(FloatAt(three, 1, 0, 0), 0.5f);
    ImageBuffer gray(2, 1, kTexFormatRGB24);
    memset(gray.GetImageData(), 0, 3);
    memset(gray.GetImageData() + 3, 255, 3);
    // The order matters. Converting first gives 0.0 and 1.0, whose midpoint is exactly 0.5.
    // Scaling the bytes first would give (0 + 255) >> 1 = 127, or about 0.498, and fail.
    BlitImage(three, gray, kBlitBilinear);
    EXPECT_FLOAT_EQ(FloatAt(three, 1, 0, 0), 0.5f);
    ImageBuffer back(3, 1, kTexFormatRGB24);
    // In this direction the scaling comes before the conversion: the float midpoint 0.5 becomes
    // 128, whereas blending the bytes 0 and 255 would truncate to 127.
    BlitImage(back, ramp, kBlitBilinear);
    EXPECT_EQ(Pixel(back, 1, 0)[0], 128);
}

TEST(BlitImage, CopiesOverlapAndOffsets)
{
    // Mode 0 between different sizes converts only the overlap.
    ImageBuffer big(4, 4, kTexFormatRGBA32);
    FillRandom(big, 5);
    ImageBuffer small(2, 2, kTexFormatBGRA32);
    memset(small.GetImageData(), 0, 2 * 2 * 4);
    BlitImage(small, big, kBlitCopy);
    // Source and destination coordinates are equal here because copy mode does not scale. Bytes 0
    // and 2 swap places between RGBA and BGRA, while the rest of the 4 x 4 source is ignored.
    EXPECT_EQ(Pixel(small, 1, 1)[0], Pixel(big, 1, 1)[2]);
    EXPECT_EQ(Pixel(small, 1, 1)[2], Pixel(big, 1, 1)[0]);

    // An offset of (-2, -2) writes the top-left 2 x 2 from source pixels (2, 2) .. (3, 3).
    ImageBuffer destination(4, 4, kTexFormatRGBA32);
    memset(destination.GetImageData(), 0, 4 * 4 * 4);
    // This overload takes the destination position of the source's top-left corner. With negative
    // values the source is clipped at its left and top edges, so the remaining twelve destination
    // pixels keep their zeros.
    BlitImage(destination, -2, -2, big);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            if (x < 2 && y < 2)
                EXPECT_EQ(memcmp(Pixel(destination, x, y), Pixel(big, x + 2, y + 2), 4), 0);
            else
                EXPECT_EQ(Pixel(destination, x, y)[3], 0) << x << "," << y;
        }
    // Entirely outside: nothing.
    BlitImage(destination, 4, 0, big);
    // At x = -4 the source covers columns -4 to -1 and ends just before the destination, as x = 4
    // starts just past it. Both are the nearest offsets with no overlap.
    BlitImage(destination, -4, 1, big);
    EXPECT_EQ(Pixel(destination, 3, 3)[0], 0);

    // Two-byte code 21 copies two bytes per pixel (its layout record says four).
    std::vector<uint8_t> from = {1, 2, 3, 4, 5, 6};
    std::vector<uint8_t> into(6, 0);
    // Each vector holds exactly 3 x 2 = 6 bytes, matching the row size given here. Stepping four
    // bytes per pixel would touch 12 bytes and run past the end of both.
    BlitImage(ImageReference(3, 1, 6, 21, into.data()), ImageReference(3, 1, 6, 21, from.data()), kBlitCopy);
    EXPECT_EQ(into, from);
}

TEST(ClearImage, WritesTheSelectedFields)
{
    // before and expected hold a pixel as a little-endian word, and just the low GetBytesPerPixel
    // bytes are copied in and compared. For RGBA32 red is therefore the lowest byte and alpha the
    // highest.
    struct Case
    {
        int format;
        int flags;
        uint32_t before, expected;
    };
    // The clear colour is red 255, alpha 128. In 4-bit fields that is 0xF and 128 >> 4 = 8, so an
    // alpha clear turns 0x0ABC into 0x8ABC and keeps the colour bits. Flags naming a field the
    // format lacks change nothing, as in the RGB565 alpha and Alpha8 colour cases.
    const Case cases[] = {
        {kTexFormatRGB565, kClearImageColor, 0x0000, 0xF800},
        {kTexFormatRGB565, kClearImageAlpha, 0x1234, 0x1234}, // no alpha field
        {kTexFormatARGB4444, kClearImageAlpha, 0x0ABC, 0x8ABC},
        {kTexFormatARGB4444, kClearImageColor | kClearImageAlpha, 0x0000, 0x8F00},
        {kTexFormatRGBA32, kClearImageColor, 0x44332211, 0x440000FF},
        {kTexFormatAlpha8, kClearImageColor, 0x12, 0x12},
        {kTexFormatAlpha8, kClearImageAlpha, 0x12, 0x80},
        {kTexFormatRGB24, kClearImageColor, 0x000000, 0x0000FF},
    };
    const ColorRGBA32 red(255, 0, 0, 128);
    for (const Case& c : cases)
    {
        // The loops address all six pixels as i * bytes, which relies on the buffer's rows
        // following one another without padding.
        ImageBuffer image(3, 2, c.format);
        const int bytes = GetBytesPerPixel(c.format);
        for (int i = 0; i < 6; ++i)
            memcpy(image.GetImageData() + i * bytes, &c.before, bytes);
        ClearImage(image, red, c.flags);
        for (int i = 0; i < 6; ++i)
        {
            // Zeroed first because memcpy may fill fewer than four bytes. Leftover high bytes
            // would otherwise spoil the comparison for the smaller formats.
            uint32_t pixel = 0;
            memcpy(&pixel, image.GetImageData() + i * bytes, bytes);
            EXPECT_EQ(pixel, c.expected) << "format " << c.format << " flags " << c.flags;
        }
    }
    ImageBuffer floats(1, 1, kTexFormatRGBAFloat);
    ConsoleCapture log;
    ClearImage(floats, red, kClearImageColor);
    EXPECT_TRUE(log.Contains("Clearing float images not supported in player"));
}

TEST(BlitImage, HighQualityMatchesTheResampler)
{
    // 8-bit downscales are the library's Mitchell filter, byte for byte.
    for (int format : {kTexFormatRGBA32, kTexFormatRGB24, kTexFormatAlpha8})
    {
        ImageBuffer source(37, 29, format);
        FillRandom(source, 11);
        ImageBuffer destination(16, 11, format);
        BlitImage(destination, source, kBlitHighQuality);
        const int channels = GetBytesPerPixel(format);
        std::vector<uint8_t> expected(16 * 11 * channels);
        // Every argument has to agree with the blitter's own call for a byte-exact match. The
        // alpha index is 3 for four channels, 0 for Alpha8 and none for RGB24. The premultiplied
        // flag stops the library from weighting colour by alpha, which would change the result on
        // random pixels, and the linear colour space avoids an sRGB conversion.
        ASSERT_TRUE(stbir_resize(source.GetImageData(), 37, 29, source.GetRowBytes(), expected.data(), 16, 11,
                                 16 * channels, STBIR_TYPE_UINT8, channels,
                                 channels == 4 ? 3 : (channels == 1 ? 0 : STBIR_ALPHA_CHANNEL_NONE),
                                 STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                                 STBIR_FILTER_MITCHELL, STBIR_FILTER_MITCHELL, STBIR_COLORSPACE_LINEAR, nullptr));
        EXPECT_EQ(memcmp(destination.GetImageData(), expected.data(), expected.size()), 0) << format;
    }
    // A format the resampler lacks goes through its working format: RGB565 through RGB24.
    ImageBuffer packed(20, 20, kTexFormatRGB565);
    FillRandom(packed, 12);
    ImageBuffer packedSmall(7, 7, kTexFormatRGB565);
    BlitImage(packedSmall, packed, kBlitHighQuality);
    // Repeats the route by hand with separate steps: widen to RGB24 at full size, resample, then
    // pack to RGB565 at the final size. Resampling has to happen at 8 bits per channel, before the
    // packing drops low bits.
    ImageBuffer viaRGB(20, 20, kTexFormatRGB24), viaSmall(7, 7, kTexFormatRGB24), expectedSmall(7, 7, kTexFormatRGB565);
    BlitImage(viaRGB, packed, kBlitCopy);
    // ResampleImage takes the source first and the destination second, the reverse of BlitImage.
    ASSERT_TRUE(ResampleImage(viaRGB, viaSmall));
    BlitImage(expectedSmall, viaSmall, kBlitCopy);
    EXPECT_EQ(memcmp(packedSmall.GetImageData(), expectedSmall.GetImageData(), 7 * 7 * 2), 0);
    // No working format: nothing written.
    ImageBuffer rg(4, 4, kTexFormatRG16), rgSmall(2, 2, kTexFormatRG16);
    // 8 is the whole image, 2 x 2 pixels of two bytes. The source is left unfilled because its
    // contents must not reach the destination.
    memset(rgSmall.GetImageData(), 0x5A, 8);
    BlitImage(rgSmall, rg, kBlitHighQuality);
    EXPECT_EQ(Pixel(rgSmall, 1, 1)[0], 0x5A);
}

TEST(BlitImage, HighQualityFloatDownscaleUsesTheNonNegativeKernel)
{
    // The Mitchell cubic with B = C = 1/3. It dips below zero between 1 and 2, reaching about
    // -0.036 near t = 1.43, which is why the kernel below lifts it.
    auto mitchell = [](double t)
    {
        t = std::fabs(t);
        return t < 1 ? (21 * t * t * t - 36 * t * t + 16) / 18
                     : (t < 2 ? (-7 * t * t * t + 36 * t * t - 60 * t + 32) / 18 : 0.0);
    };
    // Adding 2/27 makes every value inside the support positive. Over a support of width 4 this
    // raises the area from 1 to 1 + 8/27 = 35/27, and the factor 27/35 brings it back to 1. At |t|
    // = 2 the kernel drops from 2/35 straight to 0.
    auto kernel = [&](double t) { return std::fabs(t) < 2 ? (mitchell(t) + 2.0 / 27.0) * 27.0 / 35.0 : 0.0; };
    // Normalised weights of source pixels for one output pixel, edges clamped.
    auto weights = [&](int source, int destination, int i)
    {
        std::vector<double> w(source, 0.0);
        const double scale = static_cast<double>(destination) / source;
        // The output pixel's centre in source units. For 13 to 5 and i = 0 it is 0.5 x 13 / 5 =
        // 1.3, and the kernel reaches 2 x 13 / 5 = 5.2 source pixels to each side.
        const double centre = (i + 0.5) / scale;
        double total = 0;
        // The range is one pixel wider than needed at both ends, which is harmless because the
        // kernel is 0 there. In the example above j runs from -5 to 7.
        for (int j = static_cast<int>(std::floor(centre - 2 / scale)) - 1; j <= centre + 2 / scale + 1; ++j)
        {
            const double k = kernel((j + 0.5 - centre) * scale);
            // Positions outside the image add to the nearest edge pixel, so several j can share
            // one entry. Assigning instead of adding would lose their weight.
            w[std::min(std::max(j, 0), source - 1)] += k;
            total += k;
        }
        // total includes the clamped positions, so the weights sum to 1 and a constant image would
        // keep its value.
        for (double& v : w)
            v /= total;
        return w;
    };
    const int sw = 13, sh = 9, dw = 5, dh = 4;
    ImageBuffer source(sw, sh, kTexFormatRGBAFloat);
    std::mt19937 random(21);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw * 4; ++x)
        {
            const float v = value(random);
            memcpy(source.GetRowPtr(y) + x * 4, &v, 4);
        }
    ImageBuffer destination(dw, dh, kTexFormatRGBAFloat);
    BlitImage(destination, source, kBlitHighQuality);
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
        {
            // The filter is separable: the weight of source pixel (i, j) is the product of its
            // column and row weights. The sum is taken in double and compared with a tolerance,
            // since the image itself stores single-precision floats.
            const std::vector<double> wx = weights(sw, dw, x), wy = weights(sh, dh, y);
            for (int c = 0; c < 4; ++c)
            {
                double expected = 0;
                for (int j = 0; j < sh; ++j)
                    for (int i = 0; i < sw; ++i)
                        expected += wx[i] * wy[j] * FloatAt(source, i, j, c);
                EXPECT_NEAR(FloatAt(destination, x, y, c), expected, 1e-5) << x << "," << y << " channel " << c;
            }
        }
}

// Every format pair, every mode, odd sizes from 1 to 9, unaligned rows with no slack behind them:
// the sanitizers watch every read and write.
TEST(BlitImage, EveryFormatPairModeAndSmallSize)
{
    const int formats[] = {1,  2,  3,  4,  5,  6,  7,  8,  13, 14, 15,
                           16, 17, 18, 19, 20, 21, 22, 23, 62, 63, kTexFormatABGR32};
    std::mt19937 random(5);
    ConsoleCapture quiet;
    for (int from : formats)
        for (int to : formats)
            for (int mode = 0; mode < 4; ++mode)
                for (int size = 1; size <= 9; size += 2)
                {
                    // The remainders mix shrinking and growing per axis while staying within 1 to
                    // 9. Size 5 scales 5 x 5 to 9 x 8, size 1 scales 1 x 9 to 8 x 6, and size 9
                    // reduces 9 x 1 to a single pixel.
                    const int sw = size, sh = 10 - size, dw = (size * 7) % 9 + 1, dh = (size * 5) % 9 + 1;
                    const int sourceRow = sw * GetBytesPerPixel(from), destinationRow = dw * GetBytesPerPixel(to);
                    // The extra byte is at the front: the image starts at data() + 1, so its rows
                    // begin at an odd address and its last pixel ends exactly where the vector
                    // does. Reading or writing one byte too far then leaves the allocation.
                    std::vector<uint8_t> sourceBytes(static_cast<size_t>(sourceRow) * sh + 1);
                    for (uint8_t& b : sourceBytes)
                        b = static_cast<uint8_t>(random());
                    std::vector<uint8_t> destinationBytes(static_cast<size_t>(destinationRow) * dh + 1);
                    const ImageReference source(sw, sh, sourceRow, from, sourceBytes.data() + 1);
                    const ImageReference destination(dw, dh, destinationRow, to, destinationBytes.data() + 1);
                    BlitImage(destination, source, mode);
                    // The offset overload has no mode argument, so once per size is enough. The
                    // offsets run from (-4, 1) to (4, -7) and cover clipping as well as complete
                    // misses.
                    if (mode == 0)
                        BlitImage(destination, size - 5, 2 - size, source);
                }
}

TEST(ImageBuffer, AssignAndReformat)
{
    ImageBuffer source(4, 4, kTexFormatRGBA32);
    FillRandom(source, 8);
    ImageBuffer copy;
    copy.Assign(source);
    ASSERT_EQ(copy.GetFormat(), kTexFormatRGBA32);
    EXPECT_EQ(memcmp(copy.GetImageData(), source.GetImageData(), 64), 0);
    // Releasing the old block before copying from the argument would destroy the pixels here,
    // since both are the same object.
    copy.Assign(copy); // itself: unchanged
    EXPECT_EQ(memcmp(copy.GetImageData(), source.GetImageData(), 64), 0);

    // Reformat from itself: converted and halved in one step; the tail stays zeroed.
    copy.ReformatIfNeeded(2, 2, kTexFormatARGB32, kBlitBilinear);
    EXPECT_EQ(copy.GetWidth(), 2);
    EXPECT_EQ(copy.GetRowBytes(), 8);
    // source still holds the original 4 x 4 pixels, so the reference result can be built after
    // copy has replaced its own.
    ImageBuffer expected(2, 2, kTexFormatARGB32);
    BlitImage(expected, source, kBlitBilinear);
    EXPECT_EQ(memcmp(copy.GetImageData(), expected.GetImageData(), 16), 0);
    // The pixels take 2 x 2 x 4 = 16 bytes, so index 16 is the first byte behind them. The buffer
    // must own readable, zeroed space there.
    EXPECT_EQ(copy.GetImageData()[16], 0);
    uint8_t* before = copy.GetImageData();
    copy.ReformatIfNeeded(2, 2, kTexFormatARGB32, kBlitBilinear); // already so: no new block
    EXPECT_EQ(copy.GetImageData(), before);
}

TEST(CreateMipMap, HalvesEachLevel)
{
    // 2D: 4 x 4 RGBA32 with levels 2 x 2 and 1 x 1, each the bilinear half of the one before.
    std::vector<uint8_t> chain(GetMipChainSize(4, 4, kTexFormatRGBA32, 3));
    std::mt19937 random(4);
    for (int i = 0; i < 64; ++i)
        chain[i] = static_cast<uint8_t>(random());
    CreateMipMap(chain.data(), 4, 4, 1, kTexFormatRGBA32);
    ImageBuffer level1(2, 2, kTexFormatRGBA32);
    BlitImage(level1, ImageReference(4, 4, 16, kTexFormatRGBA32, chain.data()), kBlitBilinear);
    EXPECT_EQ(memcmp(chain.data() + 64, level1.GetImageData(), 16), 0);
    ImageBuffer level2(1, 1, kTexFormatRGBA32);
    // Built from level1 rather than from the 4 x 4 image, because truncation at each level makes
    // the order of halving visible in the result.
    BlitImage(level2, level1, kBlitBilinear);
    EXPECT_EQ(memcmp(chain.data() + 80, level2.GetImageData(), 4), 0);

    // 3D: 4 x 4 x 4 Alpha8 gives 2 x 2 x 2 and 1 x 1 x 1; a 2 x 2 x 2 value is the mean of two
    // scaled slices.
    std::vector<uint8_t> volume(64 + 8 + 1);
    // Neighbouring slices differ by 40, so every scaled value in slice z is the slice 0 value plus
    // 40 x z, giving 2, 42, 82 and 122 for the first block.
    for (int z = 0; z < 4; ++z)
        for (int i = 0; i < 16; ++i)
            volume[z * 16 + i] = static_cast<uint8_t>(z * 40 + i);
    CreateMipMap(volume.data(), 4, 4, 4, kTexFormatAlpha8);
    // Slices 0 and 1 scaled: 2 x 2 means of (0,1,4,5) = 2 (truncated: (0+1)/2=0, (4+5)/2=4, (0+4)/2=2).
    EXPECT_EQ(volume[64], (2 + 42) >> 1);
    // Each slice of the 2 x 2 x 2 level takes 4 bytes, so this is the first value of its second
    // slice, the mean of source slices 2 and 3: 204 >> 1 = 102.
    EXPECT_EQ(volume[64 + 4], (82 + 122) >> 1);

    // Zero sizes warn; compressed formats are left alone.
    ConsoleCapture log;
    CreateMipMap(volume.data(), 0, 4, 1, kTexFormatAlpha8);
    EXPECT_TRUE(log.Contains("Invalid width (0) or height (4) used for creating mipmaps."));
    // Everything is preset to 0x33 and the last byte belongs to the smallest level, so generating
    // levels would be likely to disturb it.
    std::vector<uint8_t> blocks(GetMipChainSize(8, 8, kTexFormatDXT1, 4), 0x33);
    CreateMipMap(blocks.data(), 8, 8, 1, kTexFormatDXT1);
    EXPECT_EQ(blocks.back(), 0x33);
}
