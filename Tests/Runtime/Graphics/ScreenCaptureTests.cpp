/*
 * Drives screen captures from request to file with fake screen hooks, then decodes the PNG with
 * libpng and compares sizes and pixels. A request only records a path and a factor;
 * CaptureScreenshot takes it, reads the pixels through the hooks and leaves the file to a writer.
 * Tests therefore wait for that writer before they look at the disk. The hooks share file-level
 * variables, which the fixture resets for each test. The encoder tests at the end need no fixture
 * and work on memory alone.
 */
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Core/Utilities/PngEncoder.h"
#include "Runtime/FileSystem/PlatformPaths.h"
#include "Runtime/Graphics/ScreenCapture.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/FileSystemScopes.h"
#include "Tests/Common/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <memory>
#include <png.h>
#include <sys/stat.h>
#include <vector>
#include <zlib.h>

namespace
{
// Holds three bytes per pixel in packed rows. The flag stays false unless the whole image was
// decoded, so check it before reading pixels.
struct DecodedPng
{
    bool ok = false;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;
};

DecodedPng DecodePng(const std::string& path)
{
    DecodedPng out;
    png_image image;
    // libpng's simplified API wants the structure zeroed and its version set before reading
    // begins.
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return out;
    // The output format is chosen after the header is read and before the size is computed,
    // because PNG_IMAGE_SIZE depends on it. Alpha is dropped here.
    image.format = PNG_FORMAT_RGB;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means packed rows.
    out.ok = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
    out.width = image.width;
    out.height = image.height;
    return out;
}

// The hooks are plain function pointers without a context argument, so what they report and record
// lives in these variables.
int g_Width = 0;
int g_Height = 0;
int g_Reads = 0;
bool g_FailRead = false;
std::vector<std::string> g_Calls;

bool ScreenSize(int& width, int& height)
{
    width = g_Width;
    height = g_Height;
    return true;
}

// Pixel (x, y) of read number k: (x, y, k, 255).
bool ReadPattern(int, int, int width, int height, uint8_t* rgba)
{
    // A failed read leaves the counter alone, so g_Reads counts successful reads only.
    if (g_FailRead)
        return false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = rgba + (static_cast<size_t>(y) * width + x) * 4;
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            // Blue carries the number of the read, counted from 0, which shows which tile a pixel
            // of the final image came from.
            p[2] = static_cast<uint8_t>(g_Reads);
            p[3] = 255;
        }
    ++g_Reads;
    return true;
}

void BeginSuper(int n)
{
    g_Calls.push_back("begin" + std::to_string(n));
}
void RenderTile(int c, int r, int)
{
    // The column comes first: "tile10" is column 1, row 0.
    g_Calls.push_back("tile" + std::to_string(c) + std::to_string(r));
}
void EndSuper(int n)
{
    g_Calls.push_back("end" + std::to_string(n));
}

class ScreenCaptureTest : public TemporaryFolderTest
{
  protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        // Needs the folder made by the base SetUp. From here on the documents path lies inside
        // that folder, so screenshots stay out of the real home.
        m_Home = std::make_unique<ScopedPlatformApplicationHome>(m_Folder.c_str());
        m_Saved = GetScreenCaptureHooks();
        SetScreenCaptureHooks({&ScreenSize, &ReadPattern, &BeginSuper, &RenderTile, &EndSuper});
        g_Width = 8;
        g_Height = 6;
        g_Reads = 0;
        g_FailRead = false;
        g_Calls.clear();
    }
    void TearDown() override
    {
        // Comes first so that no file is still being stored when the application home is put back.
        WaitForScreenCaptureWriter();
        SetScreenCaptureHooks(m_Saved);
        m_Home.reset();
    }
    std::string Shot(const char* name) const { return AppendPathName(GetPlatformDocumentsPath(), name).c_str(); }
    static bool FileThere(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }

    std::unique_ptr<ScopedPlatformApplicationHome> m_Home;
    ScreenCaptureHooks m_Saved;
};
} // namespace

TEST_F(ScreenCaptureTest, WritesAPngOfTheScreenSizeAndSuperSizeMultipliesBothSides)
{
    struct Case
    {
        int superSize;
        int factor;
    };
    // The factor is held to the range 1 to 16: 0 and -3 become 1, and 20 becomes 16, which gives a
    // 128 x 96 image from 256 reads.
    const Case cases[] = {{0, 1}, {1, 1}, {-3, 1}, {2, 2}, {3, 3}, {20, 16}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.superSize);
        g_Reads = 0;
        g_Calls.clear();
        // Each case writes the same name, so the size check also shows that the previous image was
        // replaced.
        RequestScreenCapture("shot.png", c.superSize);
        EXPECT_TRUE(IsScreenCaptureRequested());
        CaptureScreenshot();
        // The request is gone as soon as the capture returns, before the writer has been waited
        // for.
        EXPECT_FALSE(IsScreenCaptureRequested());
        WaitForScreenCaptureWriter();
        const DecodedPng png = DecodePng(Shot("shot.png"));
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.width, static_cast<uint32_t>(8 * c.factor));
        EXPECT_EQ(png.height, static_cast<uint32_t>(6 * c.factor));
        EXPECT_EQ(g_Reads, c.factor * c.factor);
        if (c.factor == 2)
        {
            // Tile (column c, row r) is read number r * n + c and lands at (x * n + c, y * n + r).
            const auto at = [&](uint32_t x, uint32_t y) { return &png.rgb[(y * png.width + x) * 3]; };
            // Pixel (7, 8) is x = 3, c = 1 and y = 4, r = 0, so it comes from read 0 * 2 + 1 = 1
            // at position (3, 4).
            EXPECT_EQ(at(2 * 3 + 1, 2 * 4 + 0)[0], 3);
            EXPECT_EQ(at(2 * 3 + 1, 2 * 4 + 0)[1], 4);
            EXPECT_EQ(at(2 * 3 + 1, 2 * 4 + 0)[2], 1);
            // Pixel (10, 5) is column 0, row 1, hence read 1 * 2 + 0 = 2.
            EXPECT_EQ(at(2 * 5 + 0, 2 * 2 + 1)[2], 2);
            // Tiles go row by row with the column changing fastest, between one begin and one end
            // call.
            EXPECT_EQ(g_Calls, (std::vector<std::string>{"begin2", "tile00", "tile10", "tile01", "tile11", "end2"}));
        }
        if (c.factor == 1)
        {
            // At factor 1 the screen is read directly and the super-size hooks stay unused.
            EXPECT_TRUE(g_Calls.empty());
        }
    }
}

TEST_F(ScreenCaptureTest, ANameThatLeavesTheDocumentsFolderIsRefusedAndNothingIsRequested)
{
    struct Case
    {
        const char* name;
        const char* relative; // null: refused
    };
    // A name is refused when it climbs above the documents folder at any point, or when nothing is
    // left to name a file. "a/../../x.png" is back at the folder after "a/.." and leaves it with
    // the next "..", while "a/.." names the folder itself. "...png" is an ordinary file name, and
    // a leading slash is ignored.
    const Case cases[] = {
        {"shot.png", "shot.png"},
        {"/shot.png", "shot.png"},
        {"a/./b/../shot.png", "a/shot.png"},
        {"a//shot.png", "a/shot.png"},
        {"../x.png", nullptr},
        {"a/../../x.png", nullptr},
        {"/../x.png", nullptr},
        {"", nullptr},
        {"a/..", nullptr},
        {"..", nullptr},
        {"...png", "...png"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Takes whatever the case before requested.
        CaptureScreenshot();
        WaitForScreenCaptureWriter();
        ConsoleCapture console;
        EXPECT_EQ(RequestScreenCapture(c.name, 2), c.relative != nullptr);
        core::string path;
        int superSize = 0;
        if (c.relative == nullptr)
        {
            // A refusal must leave nothing pending, not even a request with an empty path.
            EXPECT_FALSE(GetScreenCaptureRequest(path, superSize));
            EXPECT_NE(console.Text().find("Screenshot refused"), std::string::npos) << console.Text();
            continue;
        }
        ASSERT_TRUE(GetScreenCaptureRequest(path, superSize));
        EXPECT_EQ(std::string(path.c_str()), Shot(c.relative));
        EXPECT_EQ(superSize, 2);
    }
    // Takes the request of the last case, so it does not stay pending for the next test.
    CaptureScreenshot();
}

TEST_F(ScreenCaptureTest, TheNullDeviceGivesAClearedImageAndFailuresAreReported)
{
    // No read-back: a cleared image of the screen size.
    SetScreenCaptureHooks({&ScreenSize, nullptr, nullptr, nullptr, nullptr});
    RequestScreenCapture("null.png", 0);
    CaptureScreenshot();
    WaitForScreenCaptureWriter();
    DecodedPng png = DecodePng(Shot("null.png"));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 8u);
    EXPECT_EQ(png.height, 6u);
    // 8 * 6 pixels of 3 bytes make 144 zeros.
    EXPECT_EQ(png.rgb, std::vector<uint8_t>(8 * 6 * 3, 0));

    // Two requests in one frame: only the second is written.
    // NOLINT(scoped-global): a second case; the fixture puts the hooks back.
    SetScreenCaptureHooks({&ScreenSize, &ReadPattern, nullptr, nullptr, nullptr}); // NOLINT(scoped-global)
    RequestScreenCapture("first.png", 0);
    RequestScreenCapture("second.png", 0);
    CaptureScreenshot();
    WaitForScreenCaptureWriter();
    EXPECT_FALSE(FileThere(Shot("first.png")));
    EXPECT_TRUE(FileThere(Shot("second.png")));

    ConsoleCapture console;
    g_FailRead = true;
    RequestScreenCapture("failed.png", 0);
    CaptureScreenshot();
    WaitForScreenCaptureWriter();
    EXPECT_TRUE(console.Contains("Failed to capture screen shot"));
    EXPECT_FALSE(IsScreenCaptureRequested());
    EXPECT_FALSE(FileThere(Shot("failed.png")));
    // A super-sized capture whose first tile fails still puts the cameras and textures back.
    // NOLINT(scoped-global): the fixture's hooks again; it puts the saved ones back.
    SetScreenCaptureHooks({&ScreenSize, &ReadPattern, &BeginSuper, &RenderTile, &EndSuper}); // NOLINT(scoped-global)
    g_Calls.clear();
    RequestScreenCapture("failed-big.png", 2);
    CaptureScreenshot();
    WaitForScreenCaptureWriter();
    // The first tile is rendered and its read fails. The other three tiles are skipped, but the
    // end hook must still run to undo the begin hook.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"begin2", "tile00", "end2"}));
    EXPECT_FALSE(IsScreenCaptureRequested());
    EXPECT_FALSE(FileThere(Shot("failed-big.png")));
    // Reads succeed again, so the failure reported next can only come from storing the file.
    g_FailRead = false;

    // A folder in the way of the file: the writer reports.
    ASSERT_EQ(mkdir(Shot("taken.png").c_str(), 0755), 0);
    RequestScreenCapture("taken.png", 0);
    CaptureScreenshot();
    WaitForScreenCaptureWriter();
    EXPECT_TRUE(console.Contains(("Failed to store screen shot (" + Shot("taken.png") + ")").c_str()));

    // A screen too large to super-size is refused before anything is allocated.
    g_Width = 20000;
    // At factor 16 each side would be 320000 pixels. At 4 bytes per pixel that is about 410 GB,
    // and the pixel count alone no longer fits in 32 bits.
    g_Height = 20000;
    RequestScreenCapture("huge.png", 16);
    CaptureScreenshot();
    EXPECT_FALSE(FileThere(Shot("huge.png")));
}

TEST_F(ScreenCaptureTest, TheCaptureStepLeavesTheRequestToThePresentWithoutAMetalDevice)
{
    // The step table outlives this test, so the entry is kept here and put back at the end.
    PlayerLoopStep saved = GetPlayerLoopStepTable().steps[kStepScreenCapture];
    InstallScreenCaptureStep();
    EXPECT_EQ(GetPlayerLoopStepTable().steps[kStepScreenCapture], &ScreenCaptureStep);
    // With no request pending, the step must not read the screen.
    ScreenCaptureStep();
    EXPECT_EQ(g_Reads, 0);
    // No Metal device: the OpenGL ES display's present takes it, not the step.
    RequestScreenCapture("step.png", 0);
    ScreenCaptureStep();
    EXPECT_EQ(g_Reads, 0);
    EXPECT_TRUE(IsScreenCaptureRequested());
    // Plays the part of the present: the request the step left alone is still complete and gives a
    // file.
    CaptureScreenshot();
    WaitForScreenCaptureWriter();
    EXPECT_EQ(g_Reads, 1);
    EXPECT_TRUE(FileThere(Shot("step.png")));
    GetPlayerLoopStepTable().steps[kStepScreenCapture] = saved;
}

TEST(PngEncoder, EncodesRowsWithStridesAndRefusesBadInput)
{
    const uint32_t w = 5;
    const uint32_t h = 3;
    // Rows are 20 bytes of pixels and 7 of padding. The padding is filled with 0xEE, so an encoder
    // that ignored the stride would show it in the decoded pixels.
    const uint32_t stride = w * 4 + 7;
    std::vector<uint8_t> rgba(stride * h, 0xEE);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            uint8_t* p = &rgba[y * stride + x * 4];
            p[0] = static_cast<uint8_t>(10 * x);
            p[1] = static_cast<uint8_t>(10 * y);
            p[2] = 7;
            // Column 0 is fully transparent but keeps its colour. The byte comparison below fails
            // if the encoder clears or premultiplies such pixels.
            p[3] = static_cast<uint8_t>(x == 0 ? 0 : 255);
        }
    dynamic_array<uint8_t> png(kMemTempAlloc);
    ASSERT_TRUE(EncodePNGToMemory(rgba.data(), w, h, stride, kPngRGBA32, png));
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
    EXPECT_EQ(image.width, w);
    EXPECT_EQ(image.height, h);
    // Checked before the format is overwritten below, while it still describes the file itself.
    EXPECT_NE(image.format & PNG_FORMAT_FLAG_ALPHA, 0u);
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> back(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr));
    // The decoded rows are packed and the source rows are padded, so they are compared one at a
    // time.
    for (uint32_t y = 0; y < h; ++y)
        EXPECT_EQ(0, memcmp(&back[y * w * 4], &rgba[y * stride], w * 4)) << y;

    std::vector<uint8_t> rgb(w * h * 3);
    ConvertRGBA32ToRGB24(rgba.data(), w, h, stride, rgb.data());
    // The last pixel, x = 4 and y = 2, has index 2 * 5 + 4 = 14, with red 10 * 4 and green 10 * 2.
    EXPECT_EQ(rgb[3 * (2 * w + 4) + 0], 40);
    EXPECT_EQ(rgb[3 * (2 * w + 4) + 1], 20);

    EXPECT_FALSE(EncodePNGToMemory(nullptr, w, h, stride, kPngRGBA32, png));
    EXPECT_FALSE(EncodePNGToMemory(rgba.data(), 0, h, stride, kPngRGBA32, png));
    EXPECT_FALSE(EncodePNGToMemory(rgba.data(), w, 0, stride, kPngRGBA32, png));
    EXPECT_FALSE(EncodePNGToMemory(rgba.data(), w, h, w * 4 - 1, kPngRGBA32, png)) << "rows shorter than the width";
    // The buffer still held the good image from above, so this shows that a refused call empties
    // its output.
    EXPECT_TRUE(png.empty());
}

namespace
{
// The rows as stored in the file: each one's filter byte, then its bytes (IDAT inflated).
std::vector<uint8_t> InflatedRows(const dynamic_array<uint8_t>& png, size_t rawSize)
{
    std::vector<uint8_t> deflated;
    // Chunks start after the 8-byte signature. Each has a 4-byte length, a 4-byte type, its data
    // and a 4-byte checksum, so 12 bytes come on top of the data.
    for (size_t at = 8; at + 12 <= png.size();)
    {
        // PNG stores lengths with the highest byte first.
        const uint32_t length = (uint32_t{png[at]} << 24) | (uint32_t{png[at + 1]} << 16) |
                                (uint32_t{png[at + 2]} << 8) | uint32_t{png[at + 3]};
        // The compressed data may be split over several IDAT chunks; joined in file order, they
        // form one zlib stream.
        if (memcmp(&png[at + 4], "IDAT", 4) == 0)
            deflated.insert(deflated.end(), &png[at + 8], &png[at + 8] + length);
        at += 12 + length;
    }
    // The spare byte lets a stream that is one byte too long show up as a wrong size.
    std::vector<uint8_t> raw(rawSize + 1);
    uLongf size = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &size, deflated.data(), deflated.size()), Z_OK);
    EXPECT_EQ(size, rawSize);
    raw.resize(size);
    return raw;
}
} // namespace

TEST(PngEncoder, RowFilterChoiceKeepsThePixelsAndUnfilteredRowsAreStoredAsGiven)
{
    // A gradient: libpng's own choice filters its rows; unfiltered, each row is stored as given.
    const uint32_t w = 40, h = 12;
    std::vector<uint8_t> rgba(w * h * 4);
    // Within a row, each byte is 12 more, modulo 256, than the same channel of the pixel to its
    // left. Filters that store differences therefore gain a lot here.
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<uint8_t>(3 * i + i / (w * 4));
    for (const PngRowFilters filters : {kPngFiltersAdaptive, kPngFiltersNone})
    {
        SCOPED_TRACE(filters == kPngFiltersNone ? "none" : "adaptive");
        dynamic_array<uint8_t> png(kMemTempAlloc);
        ASSERT_TRUE(EncodePNGToMemory(rgba.data(), w, h, w * 4, kPngRGBA32, png, false, filters));
        png_image image;
        memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> back(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr));
        // Filters are undone in decoding, so the pixels must match under either setting.
        EXPECT_EQ(back, rgba);

        // Each of the 12 rows is one filter byte and 160 pixel bytes, 1932 in all.
        const std::vector<uint8_t> raw = InflatedRows(png, h * (w * 4 + 1));
        ASSERT_EQ(raw.size(), h * (w * 4 + 1));
        int filtered = 0;
        for (uint32_t y = 0; y < h; ++y)
        {
            const uint8_t* row = &raw[y * (w * 4 + 1)];
            // A filter byte of 0 means that the row is stored unfiltered.
            filtered += row[0] != 0;
            if (filters == kPngFiltersNone)
            {
                EXPECT_EQ(0, memcmp(row + 1, &rgba[y * w * 4], w * 4)) << y;
            }
        }
        // Checks both directions: no row may be filtered when filters are off, and at least one
        // must be under the adaptive choice. Otherwise the two settings could not be told apart.
        EXPECT_EQ(filtered == 0, filters == kPngFiltersNone) << filtered << " rows filtered";
    }
}
