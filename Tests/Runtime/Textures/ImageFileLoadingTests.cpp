// PNG and JPEG bytes loaded into textures, with the question-mark fallback.
#include "Runtime/Images/ImageFiles.h"
#include "Runtime/Textures/ImageFileLoading.h"
#include "Tests/Runtime/Images/ImageFileTestSupport.h"
#include "TextureTestSupport.h"

#include <cstring>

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
