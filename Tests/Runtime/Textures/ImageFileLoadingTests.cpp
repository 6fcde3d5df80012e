// PNG and JPEG bytes loaded into textures, with the question-mark fallback.
#include "Runtime/Images/ImageFiles.h"
#include "Runtime/Textures/ImageFileLoading.h"
#include "Tests/Runtime/Images/ImageFileTestSupport.h"
#include "TextureTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>

namespace
{
bool HoldsQuestionMark(const Texture2D& texture)
{
    const SharedTextureData* data = texture.GetCPUImage();
    return data != nullptr && data->GetFormat() == kTexFormatRGB24 && data->GetWidth() == kQuestionMarkSize &&
           memcmp(data->GetData(), GetQuestionMarkImage(), kQuestionMarkSize * kQuestionMarkSize * 3) == 0;
}
} // namespace

TEST_F(TextureTest, DataThatIsNoImageLoadsTheQuestionMark)
{
    const std::vector<uint8_t> notJpeg = {0xFF, 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    const std::vector<uint8_t> unknown = {'G', 'I', 'F', '8'};
    struct NoImageCase
    {
        const uint8_t* data;
        size_t size;
    } cases[] = {{nullptr, 0}, {notJpeg.data(), 0}, {notJpeg.data(), notJpeg.size()}, {unknown.data(), 4}};
    for (const NoImageCase& c : cases)
    {
        Texture2D* texture = New();
        ConsoleCapture quiet;
        EXPECT_TRUE(LoadImageIntoTexture(*texture, c.data, c.size, false));
        EXPECT_TRUE(HoldsQuestionMark(*texture)) << c.size;
        EXPECT_TRUE(texture->IsUploaded());
    }
}

TEST_F(TextureTest, PngsLoadAsArgbWithTheirTransparency)
{
    TestPngOptions palette;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {{10, 20, 30}, {200, 100, 50}};
    palette.transparency = {0, 255};
    const std::vector<uint8_t> png = MakeTestPng(2, 2, {{0, 1}, {1, 0}}, palette);
    Texture2D* texture = New();
    ASSERT_TRUE(LoadImageIntoTexture(*texture, png.data(), png.size(), false));
    const SharedTextureData* data = texture->GetCPUImage();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetFormat(), kTexFormatARGB32);
    // The file's top row (indices 0, 1) is the texture's row 1.
    const uint8_t expected[] = {255, 200, 100, 50, 0, 10, 20, 30, 0, 10, 20, 30, 255, 200, 100, 50};
    EXPECT_EQ(0, memcmp(data->GetData(), expected, sizeof expected));
    EXPECT_EQ(m_Device.uploads.back().format, kTexFormatARGB32);
}

TEST_F(TextureTest, LoadingIntoAMatchingTextureKeepsItsMipsAndAllocation)
{
    Texture2D* texture = New();
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatARGB32, Texture2D::kMipMaps, 1, -1, 0));
    const std::vector<uint8_t> png = MakeTestPng(2, 2, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
    const SharedTextureData* before = texture->GetCPUImage();
    ASSERT_TRUE(LoadImageIntoTexture(*texture, png.data(), png.size(), false));
    EXPECT_EQ(texture->GetCPUImage(), before);
    EXPECT_EQ(texture->GetMipCount(), 2);
    EXPECT_EQ(m_Device.uploads.back().mipCount, 2);

    const std::vector<uint8_t> jpeg = MakeTestJpeg(2, 2, std::vector<uint8_t>(12, 128));
    ASSERT_TRUE(LoadImageIntoTexture(*texture, jpeg.data(), jpeg.size(), true));
    EXPECT_EQ(m_Device.uploads.back().format, kTexFormatRGB24);
    EXPECT_EQ(m_Device.uploads.back().mipCount, 2) << "the texture's mip setting stays";
    EXPECT_FALSE(texture->IsReadable());
    EXPECT_EQ(texture->GetCPUImage(), nullptr);
}

// A small PNG whose header claims 16384 x 16384 pixels (1 GB of ARGB) is refused before anything
// is sized by the claim: the question mark, one error.
TEST_F(TextureTest, AnImageClaimingMorePixelsThanItsBytesHoldLoadsTheQuestionMark)
{
    std::vector<uint8_t> png = MakeTestPng(2, 2, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
    for (size_t at : {16u, 20u})
    {
        png[at] = 0;
        png[at + 1] = 0;
        png[at + 2] = 0x40;
        png[at + 3] = 0;
    }
    Texture2D* texture = New();
    ConsoleCapture console;
    EXPECT_TRUE(LoadImageIntoTexture(*texture, png.data(), png.size(), false));
    EXPECT_TRUE(HoldsQuestionMark(*texture));
    EXPECT_EQ(console.Count("The image claims 16384 x 16384 pixels"), 1u) << console.Text();
}

// Mutated PNG and JPEG files (Texture2D.LoadImage's path): each loads an image or the question
// mark, and the pixels it keeps are bounded by what the file's bytes can expand to, however large
// a size the header claims (the suite's "mutation" test runs this under a 64 MB cap on any one
// allocation). TARVO_MUTATION_RUNS runs longer.
TEST_F(TextureTest, MutatedImageFilesLoadWithinWhatTheirBytesCanHold)
{
    const char* runsText = std::getenv("TARVO_MUTATION_RUNS");
    const int runs = runsText != nullptr ? std::max(1, std::atoi(runsText)) : 400;
    std::vector<std::vector<uint8_t>> rows(16, std::vector<uint8_t>(48));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            rows[y][x] = static_cast<uint8_t>(x * 5 + y * 11);
    std::vector<uint8_t> rgb;
    for (const auto& row : rows)
        rgb.insert(rgb.end(), row.begin(), row.end());
    const std::vector<uint8_t> png = MakeTestPng(16, 16, rows), jpeg = MakeTestJpeg(16, 16, rgb);
    // Where each seed keeps its size: the PNG header's width and height, the JPEG frame's.
    size_t frame = 0;
    while (frame + 1 < jpeg.size() && !(jpeg[frame] == 0xFF && jpeg[frame + 1] == 0xC0))
        ++frame;
    ASSERT_LT(frame + 9, jpeg.size());
    const std::pair<const std::vector<uint8_t>*, std::vector<size_t>> seeds[] = {{&png, {18, 22}},
                                                                                 {&jpeg, {frame + 5, frame + 7}}};
    std::mt19937 random(84);
    for (const auto& [seed, sizeFields] : seeds)
        for (int run = 0; run < runs; ++run)
        {
            std::vector<uint8_t> bytes = *seed;
            if (run % 3 == 0)
                for (size_t at : sizeFields)
                {
                    const uint32_t size = std::uniform_int_distribution<uint32_t>(1, 20000)(random);
                    bytes[at] = static_cast<uint8_t>(size >> 8);
                    bytes[at + 1] = static_cast<uint8_t>(size);
                }
            for (int n = std::uniform_int_distribution<int>(1, 3)(random); n > 0; --n)
            {
                const size_t at = std::uniform_int_distribution<size_t>(1, bytes.size() - 1)(random);
                if (random() % 2 == 0 && at + 2 <= bytes.size())
                {
                    // A big-endian size: PNG widths and heights are 32-bit, JPEG's 16-bit.
                    const uint32_t size = std::uniform_int_distribution<uint32_t>(1, 20000)(random);
                    bytes[at] = static_cast<uint8_t>(size >> 8);
                    bytes[at + 1] = static_cast<uint8_t>(size);
                }
                else
                    bytes[at] = static_cast<uint8_t>(random());
            }
            Texture2D* texture = New();
            ConsoleCapture quiet;
            EXPECT_TRUE(LoadImageIntoTexture(*texture, bytes.data(), bytes.size(), false));
            const SharedTextureData* data = texture->GetCPUImage();
            ASSERT_NE(data, nullptr);
            EXPECT_LE(data->GetDataSize(), kMaxImageBytesPerFileByte * bytes.size() + (1u << 20)) << run;
        }
}
