// The checked texture copies: one message per failed check and no copy at all; readable CPU copies
// kept in step with what the device is asked to copy.
#include "Runtime/Textures/PixelBlockTextures.h"
#include "Runtime/Textures/TextureCopy.h"
#include "TextureTestSupport.h"

#include <functional>

namespace
{
// The helpers are public because the copy cases are lambdas that reach the fixture through a
// reference.
class TextureCopyTest : public TextureTest
{
  public:
    using TextureTest::New;
    using TextureTest::NewPatterned;

    // The texture must still have its CPU image, as the pointer is used without a check; do not
    // call this after ReleaseCPUImage.
    std::vector<uint8_t> Bytes(Texture2D& texture)
    {
        SharedTextureData* image = texture.GetCPUImage();
        return std::vector<uint8_t>(image->GetData(), image->GetData() + image->GetImageSize());
    }
    // Fills the whole data block, smaller mips included. The creation check is an EXPECT because a
    // fatal gtest assertion can only be used in a function that returns void.
    Texture2D* NewFilled(int width, int height, int format, uint8_t value, bool mips = false)
    {
        Texture2D* texture = New();
        EXPECT_TRUE(texture->InitTexture(width, height, format, mips ? uint32_t(Texture2D::kMipMaps) : 0u, 1, -1, 0));
        SharedTextureData* image = texture->GetCPUImage();
        memset(image->GetData(), value, image->GetDataSize());
        return texture;
    }
};

struct RefusedCopy
{
    const char* what;
    // Creates its textures when it is called, so each case works on new ones and no state passes
    // from one case to the next.
    std::function<bool(TextureCopyTest&)> copy;
    const char* message;
};

// Checks all three parts of a refusal: false is returned, the message is logged and the device is
// asked for nothing. The copy list is not cleared here, so it has to be empty when the first case
// starts, and one wrong copy also fails the cases after it.
void ExpectRefused(TextureCopyTest& test, TextureCaptureDevice& device, const RefusedCopy& c)
{
    ConsoleCapture log;
    EXPECT_FALSE(c.copy(test)) << c.what;
    EXPECT_NE(log.Text().find(c.message), std::string::npos) << c.what << ": " << log.Text();
    EXPECT_TRUE(device.copies.empty()) << c.what;
}
} // namespace

TEST_F(TextureCopyTest, WholeTextureChecksRefuseWithOneMessage)
{
    const RefusedCopy cases[] = {
        {"null source", [](TextureCopyTest& t) { return CopyTextureChecked(nullptr, t.NewFilled(4, 4, 4, 0)); },
         "Graphics.CopyTexture called with null source texture"},
        {"null destination", [](TextureCopyTest& t) { return CopyTextureChecked(t.NewFilled(4, 4, 4, 0), nullptr); },
         "Graphics.CopyTexture called with null destination texture"},
        {"types",
         [](TextureCopyTest& t)
         {
             // The cube has the same 4x4 size as the source, so the type is the difference being
             // reported.
             Cubemap* cube = t.New<Cubemap>();
             cube->InitTexture(4, 4, 4, 0, 6, -1, 0);
             return CopyTextureChecked(t.NewFilled(4, 4, 4, 0), cube);
         },
         "Graphics.CopyTexture called with mismatching texture types (src=2 dst=4)"},
        {"sizes",
         [](TextureCopyTest& t) { return CopyTextureChecked(t.NewFilled(4, 4, 4, 0), t.NewFilled(8, 4, 4, 0)); },
         "Graphics.CopyTexture called with mismatching texture sizes (src 4x4x1 dst 8x4x1)"},
        {"mips",
         [](TextureCopyTest& t) { return CopyTextureChecked(t.NewFilled(4, 4, 4, 0, true), t.NewFilled(4, 4, 4, 0)); },
         "Graphics.CopyTexture called with mismatching mip counts (src 3 dst 1)"},
        {"itself",
         [](TextureCopyTest& t)
         {
             // One texture on both sides agrees in type, size and mip count, which leaves identity
             // as the only reason to refuse.
             Texture2D* texture = t.NewFilled(4, 4, 4, 0);
             return CopyTextureChecked(texture, texture);
         },
         "Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture."},
        {"readable data of other sizes",
         [](TextureCopyTest& t)
         { return CopyTextureChecked(t.NewFilled(4, 4, kTexFormatRGBA32, 1), t.NewFilled(4, 4, kTexFormatRGB24, 2)); },
         "Graphics.CopyTexture called with mismatching texture data sizes, perhaps formats are incompatible? "
         "(srcsize=64 dstsize=48)"},
    };
    // In the last case both textures are 4x4, and only the bytes per texel differ: 16 x 4 = 64
    // against 16 x 3 = 48. The comparison is possible because both still have CPU pixels.
    for (const RefusedCopy& c : cases)
        ExpectRefused(*this, m_Device, c);
}

TEST_F(TextureCopyTest, WholeCopiesKeepReadableDataInStep)
{
    Texture2D* source = NewFilled(4, 4, kTexFormatRGBA32, 7);
    Texture2D* destination = NewFilled(4, 4, kTexFormatRGBA32, 1);
    // The two fills differ, 7 against 1, so equal bytes afterwards can only come from the copy.
    EXPECT_TRUE(CopyTextureChecked(source, destination));
    EXPECT_EQ(Bytes(*destination), Bytes(*source));
    ASSERT_EQ(m_Device.copies.size(), 1u);
    EXPECT_EQ(m_Device.copies[0].source, source->GetTextureID().m_ID);
    EXPECT_EQ(m_Device.copies[0].destination, destination->GetTextureID().m_ID);

    // One side without CPU pixels: the device still copies, the readable side stays as it was.
    Texture2D* unreadable = NewFilled(4, 4, kTexFormatRGBA32, 3);
    // The 3 it was filled with would show up in the destination if stale CPU data were still used.
    // Expected instead are the 64 bytes of 7 left by the first copy, along with a second device
    // copy.
    unreadable->ReleaseCPUImage();
    EXPECT_TRUE(CopyTextureChecked(unreadable, destination));
    EXPECT_EQ(Bytes(*destination), std::vector<uint8_t>(64, 7));
    EXPECT_EQ(m_Device.copies.size(), 2u);

    // Arrays copy their whole block.
    Texture2DArray* a = New<Texture2DArray>();
    Texture2DArray* b = New<Texture2DArray>();
    ASSERT_TRUE(a->InitTexture(2, 2, 3, kTexFormatRGBA32, false));
    ASSERT_TRUE(b->InitTexture(2, 2, 3, kTexFormatRGBA32, false));
    memset(a->GetPixelData(), 0x21, a->GetPixelDataSize());
    EXPECT_TRUE(CopyTextureChecked(a, b));
    // The last byte of the block: three slices of 2 x 2 x 4 bytes are 48. A copy of the first
    // slice alone would leave 0xFF here.
    EXPECT_EQ(b->GetPixelData()[47], 0x21);
}

TEST_F(TextureCopyTest, ElementAndMipChecksRefuseWithOneMessage)
{
    const RefusedCopy cases[] = {
        {"source mip",
         [](TextureCopyTest& t)
         { return CopyTextureMipChecked(t.NewFilled(4, 4, 4, 0), 0, 1, t.NewFilled(4, 4, 4, 0), 0, 0); },
         "Graphics.CopyTexture called with invalid source mip level (got 1, have 1 mips)"},
        {"destination mip",
         [](TextureCopyTest& t)
         { return CopyTextureMipChecked(t.NewFilled(4, 4, 4, 0), 0, 0, t.NewFilled(4, 4, 4, 0), 0, -1); },
         "Graphics.CopyTexture called with invalid destination mip level (got -1, have 1 mips)"},
        {"source element",
         [](TextureCopyTest& t)
         { return CopyTextureMipChecked(t.NewFilled(4, 4, 4, 0), 1, 0, t.NewFilled(4, 4, 4, 0), 0, 0); },
         "Graphics.CopyTexture called with invalid source element index (got 1, have 1 elements/layers)"},
        {"destination element",
         [](TextureCopyTest& t)
         {
             Texture2DArray* array = t.New<Texture2DArray>();
             // Two elements make 0 and 1 the valid indices, so index 2 tests the first one past
             // the end.
             array->InitTexture(4, 4, 2, 4, false);
             return CopyTextureMipChecked(t.NewFilled(4, 4, 4, 0), 0, 0, array, 2, 0);
         },
         "Graphics.CopyTexture called with invalid destination element index (got 2, have 2 elements/layers)"},
        {"same element and mip",
         [](TextureCopyTest& t)
         {
             Texture2D* texture = t.NewFilled(4, 4, 4, 0);
             return CopyTextureMipChecked(texture, 0, 0, texture, 0, 0);
         },
         "Graphics.CopyTexture called with identical source and destination element (srcElement 0, srcMip 0, "
         "dstElement 0, dstMip 0)."},
        {"mip 0 onto mip 1 of itself",
         [](TextureCopyTest& t)
         {
             // Copying between different mips of one texture gets past the identity check, so this
             // case is refused for its sizes: mip 1 of an 8x8 texture is 4x4.
             Texture2D* texture = t.NewFilled(8, 8, 4, 0, true);
             return CopyTextureMipChecked(texture, 0, 0, texture, 0, 1);
         },
         "Graphics.CopyTexture called with mismatching sizes (src 8x8 dst 4x4)"},
        {"element mip counts",
         [](TextureCopyTest& t)
         { return CopyTextureElementChecked(t.NewFilled(4, 4, 4, 0, true), 0, t.NewFilled(4, 4, 4, 0), 0); },
         "Graphics.CopyTexture called with mismatching mip counts (src 3 dst 1)"},
        {"mip data sizes",
         [](TextureCopyTest& t)
         {
             // Same dimensions, different texel sizes: 16 texels take 64 bytes in one format and
             // 16 in the other.
             return CopyTextureMipChecked(t.NewFilled(4, 4, kTexFormatRGBA32, 0), 0, 0,
                                          t.NewFilled(4, 4, kTexFormatAlpha8, 0), 0, 0);
         },
         "Graphics.CopyTexture called with mismatching mip data sizes, perhaps formats are incompatible? (srcsize=64 "
         "dstsize=16)"},
        {"negative region",
         [](TextureCopyTest& t) {
             // After the source come its element, mip, x, y, width and height; after the
             // destination come its element, mip, x and y. The destination has no size of its own
             // and uses the source's.
             return CopyTextureRegionChecked(t.NewFilled(4, 4, 4, 0), 0, 0, -1, 0, 2, 2, t.NewFilled(4, 4, 4, 0), 0, 0,
                                             0, 0);
         },
         "Graphics.CopyTexture called with negative region coordinate or size (srcX -1, srcY 0, srcWidth 2, srcHeight "
         "2, dstX 0, dstY 0)"},
        {"region past the source",
         [](TextureCopyTest& t) {
             // Columns 3 and 4 are requested, but a 4-texel row ends at column 3.
             return CopyTextureRegionChecked(t.NewFilled(4, 4, 4, 0), 0, 0, 3, 0, 2, 2, t.NewFilled(4, 4, 4, 0), 0, 0,
                                             0, 0);
         },
         "Graphics.CopyTexture called with region not fitting in source element (srcX 3, srcY 0, srcWidth 2, "
         "srcHeight 2, srcMip 0)"},
        {"region past the destination",
         [](TextureCopyTest& t) {
             // The source rectangle fits; the destination does not, as two rows from row 3 reach
             // row 5 of 4.
             return CopyTextureRegionChecked(t.NewFilled(4, 4, 4, 0), 0, 0, 0, 0, 2, 2, t.NewFilled(4, 4, 4, 0), 0, 0,
                                             0, 3);
         },
         "Graphics.CopyTexture called with region not fitting in destination element (dstX 0, dstY 3, srcWidth 2, "
         "srcHeight 2, dstMip 0)"},
    };
    for (const RefusedCopy& c : cases)
        ExpectRefused(*this, m_Device, c);
}

TEST_F(TextureCopyTest, ElementCopiesGoMipByMip)
{
    Texture2DArray* from = New<Texture2DArray>();
    Texture2DArray* to = New<Texture2DArray>();
    ASSERT_TRUE(from->InitTexture(4, 4, 2, kTexFormatRGBA32, true));
    // The element counts may differ, here 2 and 3, because a single element is copied. The mip
    // counts have to agree.
    ASSERT_TRUE(to->InitTexture(4, 4, 3, kTexFormatRGBA32, true));
    const uint64_t slice = from->GetElementSize();
    // Marks element 1 alone, with its whole chain of 64 + 16 + 4 = 84 bytes, so copying element 0
    // by mistake would bring over 0xFF.
    memset(from->GetPixelData() + slice, 0x44, slice);
    EXPECT_TRUE(CopyTextureElementChecked(from, 1, to, 2));
    // One device copy for each of the three mips, from the largest down.
    ASSERT_EQ(m_Device.copies.size(), 3u);
    for (int mip = 0; mip < 3; ++mip)
    {
        // The capture device records a position as element x 100 + mip, so element 1 gives 100 to
        // 102 and destination element 2 gives 200 to 202.
        EXPECT_EQ(m_Device.copies[mip].sourceAt, 100 + mip);
        EXPECT_EQ(m_Device.copies[mip].destinationAt, 200 + mip);
    }
    // The first and last bytes of element 2, at offsets 168 and 251; the last lies in the smallest
    // mip, so the whole chain was copied.
    EXPECT_EQ(to->GetPixelData()[2 * slice], 0x44);
    EXPECT_EQ(to->GetPixelData()[3 * slice - 1], 0x44);
    EXPECT_EQ(to->GetPixelData()[slice], 0xFF) << "other slices untouched";
}

TEST_F(TextureCopyTest, RegionCopiesBlitTheReadableRectangle)
{
    Texture2D* source = NewPatterned(8, 8, false);
    Texture2D* destination = NewFilled(8, 8, kTexFormatRGBA32, 0);
    // Moves a rectangle 3 wide and 2 high from (2, 3) to (5, 0). The pattern holds x in red and y
    // in green, so each copied texel tells where it came from.
    EXPECT_TRUE(CopyTextureRegionChecked(source, 0, 0, 2, 3, 3, 2, destination, 0, 0, 5, 0));
    ColorRGBA32 texel;
    ASSERT_TRUE(destination->GetPixels32(5, 0, 1, 1, 0, &texel, 0));
    EXPECT_EQ(texel.r, 2);
    EXPECT_EQ(texel.g, 3);
    // The far corner: (7, 1) is two columns and one row into the rectangle, so it comes from
    // source texel (4, 4).
    ASSERT_TRUE(destination->GetPixels32(7, 1, 1, 1, 0, &texel, 0));
    EXPECT_EQ(texel.r, 4);
    EXPECT_EQ(texel.g, 4);
    // One column left of the rectangle, where the zero fill has to remain.
    ASSERT_TRUE(destination->GetPixels32(4, 0, 1, 1, 0, &texel, 0));
    EXPECT_EQ(texel.a, 0) << "outside the rectangle";

    // An empty region at the right edge is accepted.
    EXPECT_TRUE(CopyTextureRegionChecked(source, 0, 0, 8, 0, 0, 4, destination, 0, 0, 8, 0));

    // Compressed readable data is not blitted; the device copy still happens.
    Texture2D* compressed = New();
    ASSERT_TRUE(compressed->InitTexture(8, 8, kTexFormatDXT1, 0, 1, -1, 0));
    ConsoleCapture log;
    // Taken here because the copies above are already in the list; the check below needs only the
    // difference.
    const size_t before = m_Device.copies.size();
    // Still returns true: the skipped CPU blit is reported in the log but does not count as a
    // refusal.
    EXPECT_TRUE(CopyTextureRegionChecked(compressed, 0, 0, 0, 0, 4, 4, destination, 0, 0, 0, 0));
    EXPECT_NE(log.Text().find("will not copy readable texture data for compressed formats (source texture format 10)"),
              std::string::npos);
    EXPECT_EQ(m_Device.copies.size(), before + 1);
}

TEST_F(TextureCopyTest, RegionsOfScaledTexturesStayInsideTheirData)
{
    // GPU 128 x 64 for data 100 x 60: a region that fits the GPU mip reaches past the data.
    GetGraphicsCaps().npotTextures = 0;
    Texture2D* source = NewFilled(100, 60, kTexFormatRGBA32, 9);
    Texture2D* destination = NewFilled(100, 60, kTexFormatRGBA32, 0);
    // Stops the test if the texture was not scaled up, since the region below would then fail the
    // size check instead of reaching the clipping.
    ASSERT_EQ(source->GetGPUWidth(), 128);
    // The region fits the GPU size: 90 + 30 = 120 of 128 and 50 + 14 = 64 of 64. The source data
    // has 10 columns and 10 rows left from (90, 50), the destination 5 columns and 20 rows from
    // (95, 40). The smaller of each gives the blit, and without that limit it would read and write
    // past the CPU data.
    EXPECT_TRUE(CopyTextureRegionChecked(source, 0, 0, 90, 50, 30, 14, destination, 0, 0, 95, 40));
    // Clipped to 5 x 10 texels: (95, 40) to (99, 49).
    ColorRGBA32 texel;
    ASSERT_TRUE(destination->GetPixels32(99, 49, 1, 1, 0, &texel, 0));
    EXPECT_EQ(texel.r, 9);
    // The neighbours just outside: one column to the left and one row past the end. There is none
    // to the right, as column 99 is the last.
    for (const auto& outside : {std::make_pair(94, 45), std::make_pair(99, 50)})
    {
        ASSERT_TRUE(destination->GetPixels32(outside.first, outside.second, 1, 1, 0, &texel, 0));
        EXPECT_EQ(texel.r, 0) << outside.first << ", " << outside.second;
    }
}
