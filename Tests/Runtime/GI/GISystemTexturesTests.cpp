// The GI system textures: each kind's format, lightmap format, name and filter; refused sizes
// leave nothing behind.
#include "GITestSupport.h"
#include "Runtime/GI/GISystemTextures.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
using GISystemTexturesTest = GITest;

// The fixture's built-in textures may be counted too, so only the difference between two calls
// means something.
size_t TextureCount()
{
    dynamic_array<Object*> textures(kMemTempAlloc);
    FindObjectsOfType(TypeOf<Texture2D>(), textures, false);
    return textures.size();
}
} // namespace

TEST_F(GISystemTexturesTest, EachKindGetsItsFormatNameAndFilter)
{
    bool& rgb9e5 = GetGraphicsCaps().supportsTextureFormat[kTexFormatRGB9e5Float];
    // Switches the format off for the table below and hands over the flag's present value for
    // restoring, so that neither this nor the later `rgb9e5 = true` reaches other tests.
    const ScopedGlobal<bool> noHdr([&](bool v) { rgb9e5 = v; }, false, rgb9e5);
    struct Case
    {
        int kind;
        const char* name;
        int format, lightmapFormat, colorSpace, filter;
    };
    // With RGB9e5 off, kind 3 falls back to RGBM in RGBA32. The two RGBM rows pair lightmap format
    // 2 with color space 0, the others 0 with 1. Kind 8 stands for a kind without a case of its
    // own: its name gets no suffix and the build logs a message.
    const Case cases[] = {
        {3, "Tarvo GI (256x128) Irradiance RGBM", kTexFormatRGBA32, 2, 0, 1},
        {4, "Tarvo GI (256x128) Directionality RGBM", kTexFormatRGBA32, 2, 0, 1},
        {0, "Tarvo GI (256x128) Charting", kTexFormatRGBA32, 0, 1, 0},
        {9, "Tarvo GI (256x128) Baked Albedo", kTexFormatARGB32, 0, 1, 0},
        {8, "Tarvo GI (256x128)", kTexFormatRGBA32, 0, 1, 1},
    };
    for (const Case& c : cases)
    {
        // Clearing per case makes the count below cover this build alone, wherever the kind 8 row
        // stands in the table.
        m_Console.Clear();
        Texture2D* texture = BuildSystemTexture(256, 128, c.kind);
        ASSERT_NE(texture, nullptr) << c.kind;
        // Handed to the fixture before the checks, so its destructor destroys the texture even
        // when a later assertion leaves the test.
        m_Objects.push_back(texture);
        EXPECT_STREQ(texture->GetName(), c.name);
        EXPECT_EQ(texture->GetTextureFormat(), c.format) << c.kind;
        EXPECT_EQ(texture->GetUsageMode(), c.lightmapFormat) << c.kind;
        EXPECT_EQ(texture->GetStoredColorSpace(), c.colorSpace) << c.kind;
        EXPECT_EQ(texture->GetFilterMode(), c.filter) << c.kind;
        EXPECT_EQ(texture->GetWrapMode(), 1);
        EXPECT_EQ(texture->GetHideFlags(), 61u);
        EXPECT_EQ(m_Console.Count("Explicitly handle all the GI texture types in BuildSystemTexture."),
                  c.kind == 8 ? 1u : 0u);
        SharedTextureData* data = texture->GetCPUImage();
        ASSERT_NE(data, nullptr);
        // The number of zero bytes equals the size only if every byte is zero.
        EXPECT_EQ(size_t(std::count(data->GetData(), data->GetData() + data->GetDataSize(), 0)), data->GetDataSize())
            << "new pixels read back zero";
    }
    rgb9e5 = true;
    // The same kind 3 as in the table, now with the format supported: the lightmap format becomes
    // 0 instead of 2, as the texels no longer need RGBM decoding.
    Texture2D* hdr = BuildSystemTexture(16, 16, 3);
    ASSERT_NE(hdr, nullptr);
    m_Objects.push_back(hdr);
    EXPECT_STREQ(hdr->GetName(), "Tarvo GI (16x16) Irradiance RGB9e5");
    EXPECT_EQ(hdr->GetTextureFormat(), kTexFormatRGB9e5Float);
    EXPECT_EQ(hdr->GetUsageMode(), 0);
}

TEST_F(GISystemTexturesTest, ARefusedSizeLeavesNoTexture)
{
    // A null result alone would not show whether a texture object was created and left alive,
    // hence the count before and after.
    const size_t before = TextureCount();
    EXPECT_EQ(BuildSystemTexture(16385, 4, 3), nullptr);
    EXPECT_EQ(TextureCount(), before);
    EXPECT_TRUE(m_Console.Contains("Texture has out of range width / height"));
}
