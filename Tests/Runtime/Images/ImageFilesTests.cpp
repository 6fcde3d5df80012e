// PNG and JPEG decoding from memory, the fallback image and PNG encoding.
#include "ImageFileTestSupport.h"
#include "Runtime/Core/Utilities/PngEncoder.h"
#include "Runtime/Images/ImageBuffer.h"
#include "Runtime/Images/ImageFiles.h"
#include "Runtime/Images/TextureFormat.h"
#include "Tests/Common/ConsoleCapture.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace
{
// Result of one decode, as filled in by DecodeBytes. The size stays 0 and the pixels stay empty if
// the file was refused on opening, so check failed before calling At.
struct Decoded
{
    // Starts as true so that the early return in DecodeBytes reports a failure without setting
    // anything.
    bool failed = true;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    // Assumes rows without padding: in a 2-pixel-wide image with 4 bytes per pixel, (1, 1) starts
    // at byte (1 x 2 + 1) x 4 = 12.
    const uint8_t* At(int x, int y, int bytesPerPixel) const
    {
        return &pixels[(static_cast<size_t>(y) * width + x) * bytesPerPixel];
    }
};

// Runs a decoder in the order it needs: open, check, size the target from the header, decode,
// check again. Both decoder classes fit because they offer the same members.
template <typename Decoder> Decoded DecodeBytes(const std::vector<uint8_t>& bytes, int format, bool flip = true)
{
    Decoded result;
    // The decoder is given a pointer to this source, which is declared first and therefore
    // outlives it.
    MemoryImageSource source = {bytes.data(), bytes.size()};
    Decoder decoder;
    decoder.Open(&MemoryImageSource::Read, &source);
    // Width and height are used only after this check, so a refused header never decides how much
    // is allocated.
    if (decoder.IsFailed())
        return result;
    result.width = decoder.GetWidth();
    result.height = decoder.GetHeight();
    const int rowBytes = GetRowBytes(result.width, format);
    // The buffer is exactly rowBytes x height, and its 0xEE filling keeps unwritten pixels from
    // passing for black or transparent ones.
    result.pixels.assign(static_cast<size_t>(rowBytes) * result.height, 0xEE);
    decoder.Decode(result.pixels.data(), rowBytes, flip, format);
    // Asked again because damage in the pixel data may show only while decoding.
    result.failed = decoder.IsFailed();
    return result;
}

std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

// A 2 x 2 RGB PNG: top row red, green; bottom row blue, white.
std::vector<uint8_t> TwoByTwoRgbPng()
{
    return MakeTestPng(2, 2, {Bytes({255, 0, 0, 0, 255, 0}), Bytes({0, 0, 255, 255, 255, 255})});
}

// Noise hardly compresses, which makes a small picture give a JPEG longer than several of the
// decoder's reads. The fixed seed gives the same bytes on each run.
std::vector<uint8_t> NoisyRgb(int width, int height)
{
    std::mt19937 random(5);
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (uint8_t& b : rgb)
        b = static_cast<uint8_t>(random());
    return rgb;
}
} // namespace

TEST(ImageFiles, PngColourTypesDecodeToEightBitArgbFlipped)
{
    // The file has no alpha, so the first byte of each ARGB pixel is expected to be 255.
    const Decoded rgb = DecodeBytes<PngDecoder>(TwoByTwoRgbPng(), kTexFormatARGB32);
    ASSERT_FALSE(rgb.failed);
    // The file's top row is the texture's last row.
    EXPECT_EQ(std::vector<uint8_t>(rgb.At(0, 1, 4), rgb.At(0, 1, 4) + 4), Bytes({255, 255, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(rgb.At(1, 1, 4), rgb.At(1, 1, 4) + 4), Bytes({255, 0, 255, 0}));
    EXPECT_EQ(std::vector<uint8_t>(rgb.At(0, 0, 4), rgb.At(0, 0, 4) + 4), Bytes({255, 0, 0, 255}));

    TestPngOptions palette;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {{10, 20, 30}, {200, 100, 50}};
    // Entry 0 is fully transparent, yet its colour 10, 20, 30 must survive: alpha is stored beside
    // the colour and not multiplied into it.
    palette.transparency = {0, 128};
    const Decoded indexed = DecodeBytes<PngDecoder>(MakeTestPng(2, 1, {Bytes({0, 1})}, palette), kTexFormatARGB32);
    ASSERT_FALSE(indexed.failed);
    EXPECT_EQ(std::vector<uint8_t>(indexed.pixels.begin(), indexed.pixels.begin() + 8),
              Bytes({0, 10, 20, 30, 128, 200, 100, 50}));

    TestPngOptions rgba;
    rgba.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    const Decoded alpha = DecodeBytes<PngDecoder>(MakeTestPng(1, 1, {Bytes({1, 2, 3, 4})}, rgba), kTexFormatARGB32);
    EXPECT_EQ(std::vector<uint8_t>(alpha.pixels.begin(), alpha.pixels.begin() + 4), Bytes({4, 1, 2, 3}));

    TestPngOptions grey;
    grey.colorType = PNG_COLOR_TYPE_GRAY;
    grey.bitDepth = 2;
    // 0xC0 is 11 00 00 00 in binary: the first 2-bit pixel is 3, the second 0. The maximum 3 must
    // widen to 255.
    const Decoded twoBit = DecodeBytes<PngDecoder>(MakeTestPng(2, 1, {Bytes({0xC0})}, grey), kTexFormatRGBA32);
    ASSERT_FALSE(twoBit.failed);
    EXPECT_EQ(std::vector<uint8_t>(twoBit.pixels.begin(), twoBit.pixels.begin() + 8),
              Bytes({255, 255, 255, 255, 0, 0, 0, 255}));

    TestPngOptions deep;
    deep.bitDepth = 16;
    // PNG stores 16-bit samples high byte first, so red 0x1234 becomes 0x12 and green 0xABCD
    // becomes 0xAB. The BGRA target then puts blue first.
    const Decoded sixteen = DecodeBytes<PngDecoder>(
        MakeTestPng(1, 1, {Bytes({0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF})}, deep), kTexFormatBGRA32);
    EXPECT_EQ(std::vector<uint8_t>(sixteen.pixels.begin(), sixteen.pixels.begin() + 4), Bytes({255, 0xAB, 0x12, 255}));
}

TEST(ImageFiles, PngGammaIsCorrectedForTheScreen)
{
    TestPngOptions gamma;
    // A display exponent of 2.2 would cancel this gamma out and leave 128 as it is. The test
    // expects a small change, so the decoder has to correct for a different exponent.
    gamma.gamma = 1.0 / 2.2;
    const Decoded corrected =
        DecodeBytes<PngDecoder>(MakeTestPng(1, 1, {Bytes({128, 128, 128})}, gamma), kTexFormatRGBA32);
    ASSERT_FALSE(corrected.failed);
    EXPECT_NE(corrected.pixels[0], 128);
    EXPECT_NEAR(corrected.pixels[0], 128, 12) << "values change slightly";
}

TEST(ImageFiles, BrokenPngsFailWithoutWritingPastTheRows)
{
    const std::vector<uint8_t> good = TwoByTwoRgbPng();
    std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
    std::vector<uint8_t> corrupt = good;
    // The signature and header chunk end at byte 32, so the size stays readable and the failure
    // has to come from the later chunks.
    for (size_t i = 40; i < corrupt.size(); ++i)
        corrupt[i] ^= 0x5A;
    ConsoleCapture quiet;
    for (const std::vector<uint8_t>& bytes : {truncated, corrupt, std::vector<uint8_t>{0x89, 'P'}})
    {
        const Decoded decoded = DecodeBytes<PngDecoder>(bytes, kTexFormatARGB32);
        EXPECT_TRUE(decoded.failed);
    }
    // The file is valid and itself RGB, so the target format alone causes this failure.
    EXPECT_TRUE(DecodeBytes<PngDecoder>(good, kTexFormatRGB24).failed) << "no 3-byte PNG target";
    // A file claiming a huge image fails at the header, before anything is allocated for it.
    std::vector<uint8_t> huge = good;
    // The width is stored high byte first at bytes 16-19. The header's CRC no longer matches
    // either, but CRC errors are ignored, so the size itself has to be refused.
    huge[16] = 0x7F; // width 0x7F000002
    EXPECT_TRUE(DecodeBytes<PngDecoder>(huge, kTexFormatARGB32).failed);
}

// CRC errors are ignored in every chunk, the header's included; the library's own reason for a
// failure reaches the engine's log.
TEST(ImageFiles, PngCrcErrorsAreIgnoredAndTheLibrarysReasonsAreLogged)
{
    const std::vector<uint8_t> good = TwoByTwoRgbPng();
    const Decoded reference = DecodeBytes<PngDecoder>(good, kTexFormatARGB32);
    ASSERT_FALSE(reference.failed);
    // The header chunk's CRC sits at bytes 29-32 (8 signature, 8 chunk head, 13 fields).
    std::vector<uint8_t> headerCrc = good;
    headerCrc[30] ^= 0xFF;
    {
        ConsoleCapture log;
        const Decoded decoded = DecodeBytes<PngDecoder>(headerCrc, kTexFormatARGB32);
        EXPECT_FALSE(decoded.failed) << log.Text();
        EXPECT_EQ(reference.pixels, decoded.pixels);
    }
    std::vector<uint8_t> badDepth = good;
    // The depth follows the 4-byte width and height, at 16 + 8 = 24. The CRC mismatch this causes
    // is ignored, which leaves the depth as the reason to fail.
    badDepth[24] = 3; // bit depth 3 exists for no colour type
    ConsoleCapture log;
    EXPECT_TRUE(DecodeBytes<PngDecoder>(badDepth, kTexFormatARGB32).failed);
    EXPECT_NE(std::string::npos, log.Text().find("PNG: ")) << log.Text();
}

TEST(ImageFiles, JpegDecodesToEveryTargetAndStopsAtBrokenData)
{
    std::vector<uint8_t> rgb(8 * 8 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3)
    {
        // One flat colour survives lossy compression within a few steps, and three distinct
        // channel values let swapped channels show.
        rgb[i] = 200;
        rgb[i + 1] = 40;
        rgb[i + 2] = 90;
    }
    const std::vector<uint8_t> jpeg = MakeTestJpeg(8, 8, rgb);
    struct TargetCase
    {
        // red and green are byte offsets within a pixel of the target format, and bytes is the
        // pixel's size.
        int format, bytes, red, green;
    } cases[] = {{kTexFormatRGB24, 3, 0, 1},
                 {kTexFormatRGBA32, 4, 0, 1},
                 {kTexFormatARGB32, 4, 1, 2},
                 {kTexFormatBGR24, 3, 2, 1},
                 {kTexFormatBGRA32, 4, 2, 1}};
    for (const TargetCase& c : cases)
    {
        const Decoded decoded = DecodeBytes<JpegDecoder>(jpeg, c.format);
        ASSERT_FALSE(decoded.failed) << c.format;
        EXPECT_EQ(decoded.width, 8);
        EXPECT_NEAR(decoded.At(3, 3, c.bytes)[c.red], 200, 4) << c.format;
        EXPECT_NEAR(decoded.At(3, 3, c.bytes)[c.green], 40, 4) << c.format;
    }
    ConsoleCapture quiet;
    EXPECT_TRUE(DecodeBytes<JpegDecoder>(jpeg, kTexFormatAlpha8).failed);
    // A JPEG starts with the bytes FF D8, so these four are refused as no JPEG at all.
    EXPECT_TRUE(DecodeBytes<JpegDecoder>(Bytes({0xFF, 0x00, 0x12, 0x34}), kTexFormatRGB24).failed);
}

TEST(ImageFiles, TruncatedJpegsDecodeWhatArrived)
{
    const int width = 320, height = 320;
    const std::vector<uint8_t> rgb = NoisyRgb(width, height);
    const std::vector<uint8_t> jpeg = MakeTestJpeg(width, height, rgb, 100);
    // Also guards the cuts below: each length must lie within the file, or the copy would run past
    // its end.
    ASSERT_GT(jpeg.size(), 2 * JpegDecoder::kChunkSize);
    // Without flipping, row 0 is the first row in the file, and so among those that arrive even
    // when the end is missing.
    const Decoded whole = DecodeBytes<JpegDecoder>(jpeg, kTexFormatRGB24, false);
    ASSERT_FALSE(whole.failed);
    // Lengths whose last refill delivers 65,535 bytes (the end-of-image marker then fills the
    // buffer's last two bytes), a short tail, and half the file.
    for (size_t length : {2 * JpegDecoder::kChunkSize - 1, JpegDecoder::kChunkSize + 7, jpeg.size() / 2})
    {
        ConsoleCapture quiet;
        const std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<ptrdiff_t>(length));
        const Decoded decoded = DecodeBytes<JpegDecoder>(cut, kTexFormatRGB24, false);
        // Missing data at the end is not a failure: the decoder keeps the full size and the rows
        // it could read.
        EXPECT_FALSE(decoded.failed) << length;
        ASSERT_EQ(decoded.width, width);
        // The first rows arrived whole.
        EXPECT_EQ(0, memcmp(decoded.At(0, 0, 3), whole.At(0, 0, 3), width * 3 * 8)) << length;
    }
}

TEST(ImageFiles, TheQuestionMarkIsRedOnWhite)
{
    const uint8_t* image = GetQuestionMarkImage();
    const char* const top = "WWRRRRWW";
    const char* const bottom = "WWWRRWWW";
    for (int x = 0; x < 8; ++x)
    {
        // Rows are stored bottom first, so row 7 is the top. Red and white both have 255 in the
        // red channel; green tells them apart, 0 against 255.
        EXPECT_EQ(image[(7 * 8 + x) * 3 + 1], top[x] == 'R' ? 0 : 255) << x;
        EXPECT_EQ(image[x * 3 + 1], bottom[x] == 'R' ? 0 : 255) << x;
        EXPECT_EQ(image[(2 * 8 + x) * 3 + 2], 255) << "row 2 is white";
    }
}

TEST(ImageFiles, EncodedPngsStartWithTheImagesTopRow)
{
    // A 2 x 2 ARGB32 image, bottom row first: bottom (1, 2, 3, A 10) (4, 5, 6, A 20), top ...
    ImageBuffer image(2, 2, kTexFormatARGB32);
    const uint8_t argb[] = {10, 1, 2, 3, 20, 4, 5, 6, 30, 7, 8, 9, 40, 11, 12, 13};
    memcpy(image.GetRowPtr(0), argb, 8);
    memcpy(image.GetRowPtr(1), argb + 8, 8);
    dynamic_array<uint8_t> png(kMemTempAlloc);
    ASSERT_TRUE(EncodeImageToPNG(image, png));
    // libpng's own reader checks the file independently of PngDecoder. It needs the structure
    // zeroed and its version set before the first call.
    png_image read;
    memset(&read, 0, sizeof read);
    read.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&read, png.data(), png.size()));
    // Must come before the next assignment: format first describes the file and is then
    // overwritten with the layout wanted for reading.
    EXPECT_EQ(read.format & PNG_FORMAT_FLAG_ALPHA, PNG_FORMAT_FLAG_ALPHA);
    read.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(read));
    ASSERT_TRUE(png_image_finish_read(&read, nullptr, rgba.data(), 0, nullptr));
    EXPECT_EQ(rgba, Bytes({7, 8, 9, 30, 11, 12, 13, 40, 1, 2, 3, 10, 4, 5, 6, 20}));
    // The same bytes come back through the decoder, in texture order.
    const Decoded back = DecodeBytes<PngDecoder>(std::vector<uint8_t>(png.begin(), png.end()), kTexFormatARGB32);
    EXPECT_EQ(back.pixels, std::vector<uint8_t>(argb, argb + 16));

    ImageBuffer opaque(3, 1, kTexFormatRGB24);
    // The pixels are never set because only the header is examined. The array still holds the
    // first PNG, so the encoder has to replace it, or alpha would be found again.
    ASSERT_TRUE(EncodeImageToPNG(opaque, png));
    memset(&read, 0, sizeof read);
    read.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&read, png.data(), png.size()));
    EXPECT_EQ(read.format & PNG_FORMAT_FLAG_ALPHA, 0u);
    // Reading stops after the header here, so the reader's memory must be freed by hand; above,
    // png_image_finish_read did that.
    png_image_free(&read);
    EXPECT_FALSE(EncodeImageToPNG(ImageReference(), png));
}
