// Creation checks, sampler settings and the uploads of Texture2D and Cubemap against a device that
// keeps what it was given.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Images/ImageBuffer.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/Shaders/TarvoPropertySheet.h"
#include "TextureTestSupport.h"

#include <cstring>

namespace
{
// The initialiser registers the texture classes with the suite during static initialisation,
// before a test runs; the variable is there to carry the call.
const bool s_TextureClasses = AddSuiteClassList(&RegisterTextureClasses);

struct CreationCase
{
    int width, height, format;
    const char* message;
};

// Addresses the top level of an upload with four bytes per texel and rows without padding. In a
// 128-wide upload, texel (127, 10) starts at (10 x 128 + 127) x 4 = 5628. Other formats need a
// different stride.
const uint8_t* TexelOf(const TextureUploadCall& call, int x, int y)
{
    return &call.bytes[(static_cast<size_t>(y) * call.width + x) * 4];
}
} // namespace

TEST_F(TextureTest, CreationRefusesSizesAndFormatsWithTheirMessages)
{
    // Turns off a format that is otherwise valid, so that its case gets past the format check and
    // reaches the platform message.
    GetGraphicsCaps().supportsTextureFormat[kTexFormatRHalf] = false;
    // The sizes lie one past the limit on either side, plus a negative one. The messages are
    // searched for as parts of the log, so other text around them does not matter.
    const CreationCase cases[] = {
        {16385, 1, kTexFormatRGBA32, "Texture has out of range width / height"},
        {1, 16385, kTexFormatRGBA32, "Texture has out of range width / height"},
        {-4, 4, kTexFormatRGBA32, "Texture has out of range width / height"},
        {4, 4, kTexFormatDXT1Crunched, "TextureFormat is invalid!"},
        {4, 4, 64, "TextureFormat is invalid!"},
        {4, 4, kTexFormatRHalf, "TextureFormat 15 is not supported on this platform"},
    };
    for (const CreationCase& c : cases)
    {
        Texture2D* texture = New();
        ConsoleCapture log;
        EXPECT_FALSE(texture->InitTexture(c.width, c.height, c.format, 0, 1, -1, 0)) << c.message;
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
        // A refused creation leaves the texture as it was when new: no image and zero width.
        EXPECT_EQ(texture->GetCPUImage(), nullptr);
        EXPECT_EQ(texture->GetDataWidth(), 0);
    }
    Texture2D* wide = New();
    // The limit itself is allowed. One row of one-byte texels keeps this to 16384 bytes.
    EXPECT_TRUE(wide->InitTexture(16384, 1, kTexFormatAlpha8, 0, 1, -1, 0));
    EXPECT_EQ(wide->GetDataWidth(), 16384);
}

TEST_F(TextureTest, CreationDerivesMipsAndFillsNewPixels)
{
    Texture2D* texture = New();
    // Each level halves and rounds down: 100, 50, 25, 12, 6, 3, 1 on the longer side, hence 7
    // levels.
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGBA32, Texture2D::kMipMaps, 1, -1, 0));
    // The chain follows the GPU size (full support here: 100 x 60 itself).
    EXPECT_EQ(texture->GetMipCount(), 7);
    EXPECT_EQ(texture->GetCPUImage()->GetImageSize(), GetMipChainSize(100, 60, kTexFormatRGBA32, 7));
    // New pixels start from a known fill byte, so nothing depends on what the memory held before.
    EXPECT_EQ(texture->GetCPUImage()->GetData()[0], SharedTextureData::kFillByte);
    Texture2D* plain = New();
    ASSERT_TRUE(plain->InitTexture(8, 8, kTexFormatRGB24, 0, 1, -1, 0));
    EXPECT_EQ(plain->GetMipCount(), 1);
    // Three bytes per texel and no padding at the end of a row: 192 bytes.
    EXPECT_EQ(plain->GetCPUImage()->GetImageSize(), 8u * 8u * 3u);
}

TEST_F(TextureTest, CubemapCreationNeedsSquarePowerOfTwoFacesUnlessTheDeviceTakesOthers)
{
    struct CubeCase
    {
        // The device's support for sizes that are not powers of two: 0 refuses them for cubemaps
        // and 2 takes them. The 64 x 32 case runs with 2, so that its shape is the one thing left
        // to object to.
        int width, height, npot;
        const char* message; // null: created
    } cases[] = {
        {64, 32, 2, "Cubemap faces must be square"},
        {48, 48, 0, "NPOT Cubemaps are not supported"},
        {48, 48, 2, nullptr},
        {32, 32, 0, nullptr},
    };
    for (const CubeCase& c : cases)
    {
        GetGraphicsCaps().npotTextures = c.npot;
        Cubemap* cube = New<Cubemap>();
        ConsoleCapture log;
        // Asks for one image on purpose; a created cube must come out with six all the same.
        EXPECT_EQ(cube->InitTexture(c.width, c.height, kTexFormatRGBA32, 0, 1, -1, 0), c.message == nullptr);
        if (c.message != nullptr)
            EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
        else
            EXPECT_EQ(cube->GetCPUImage()->GetImageCount(), 6) << "the caller's image count is ignored";
    }
}

// In mode 1 the texture's own value is held between 1 and 16, so 20 becomes 16 and 0 becomes 1.
// Mode 2 also raises low values, 2 to 9, and leaves 12 alone. Mode 0, or filter 0 in mode 1, gives
// 1.
TEST_F(TextureTest, AnisotropyFollowsTheLimitsAndTheMode)
{
    struct AnisoCase
    {
        int mode, filter, aniso, expected;
    } cases[] = {
        {1, 1, 20, 16}, {1, 1, 4, 4}, {2, 1, 2, 9}, {2, 1, 12, 12}, {0, 1, 8, 1}, {1, 0, 8, 1}, {1, 1, 0, 1},
    };
    Texture2D* texture = NewPatterned(4, 4, false);
    for (const AnisoCase& c : cases)
    {
        Texture::SetAnisotropicFilteringMode(c.mode);
        texture->GetSettingsForEdit().m_FilterMode = c.filter;
        texture->GetSettingsForEdit().m_Aniso = c.aniso;
        // The edits above change the texture's own settings; this call sends them, and the device
        // then reports the value worked out from them.
        texture->ApplySettings();
        EXPECT_EQ(m_Device.LastParams(texture->GetTextureID()).anisotropy, c.expected)
            << "mode " << c.mode << " filter " << c.filter << " aniso " << c.aniso;
    }
    ConsoleCapture log;
    // Limits outside 1 to 16 are reported but kept as given. This comes after the loop so that the
    // cases above run under the starting limits.
    Texture::SetAnisoLimits(0, 17);
    int minimum = 0, maximum = 0;
    Texture::GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 17);
    EXPECT_NE(log.Text().find("gUserMinAniso < 1"), std::string::npos);
    EXPECT_NE(log.Text().find("gUserMaxAniso > 16"), std::string::npos);
}

TEST_F(TextureTest, SettersReachTheDeviceOnlyWhenTheValueChanges)
{
    Texture2D* texture = NewPatterned(4, 4, false);
    // Creation may already have sent sampler settings, so the record is emptied before the setters
    // are counted.
    m_Device.sampling.clear();
    // Setting the current value is the unchanged case, whatever the defaults are.
    texture->SetFilterMode(texture->GetFilterMode());
    texture->SetWrapMode(texture->GetWrapMode());
    EXPECT_TRUE(m_Device.sampling.empty());
    // Relies on the texture starting with a wrap mode other than 1; otherwise this would be no
    // change and nothing would be sent.
    texture->SetWrapMode(1);
    ASSERT_EQ(m_Device.sampling.size(), 1u);
    EXPECT_EQ(m_Device.sampling[0].params.wrap, 1);
}

TEST_F(TextureTest, SettersWithoutADeviceKeepTheirValues)
{
    // The tools set textures up with no device at all.
    Texture2D* texture = NewPatterned(4, 4, false);
    // Takes the device away until the end of the test and then puts it back, so the fixture can
    // destroy the texture with a device in place. The texture is made before this line for the
    // same reason.
    ScopedGlobal<GfxDevice*> noDevice(&SetGfxDevice, nullptr, &m_Device);
    texture->SetUsageMode(2);
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    EXPECT_EQ(texture->GetUsageMode(), 2);
    EXPECT_EQ(texture->GetFilterMode(), 0);
    EXPECT_EQ(texture->GetWrapMode(), 1);
}

TEST_F(TextureTest, NonPowerOfTwoTexturesClampOnDevicesWithRestrictedSupport)
{
    // 1 is restricted support and 2 is full support. Only the first forces wrap mode 1 on a 100 x
    // 64 texture, where one side that is not a power of two is enough.
    for (int npot : {1, 2})
    {
        GetGraphicsCaps().npotTextures = npot;
        Texture2D* texture = NewPatterned(100, 64, false);
        texture->GetSettingsForEdit().m_WrapMode = 0;
        texture->ApplySettings();
        EXPECT_EQ(m_Device.LastParams(texture->GetTextureID()).wrap, npot == 1 ? 1 : 0) << npot;
        EXPECT_EQ(texture->GetSettings().m_WrapMode, 0) << "the texture keeps its own setting";
    }
}

TEST_F(TextureTest, HalfFloatTexturesTheDeviceCannotFilterFallBackToPoint)
{
    GetGraphicsCaps().hasHalfFloatFiltering = false;
    Texture2D* texture = New();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBAHalf, 0, 1, -1, 0));
    texture->ApplySettings();
    // The fallback is written into the texture's own settings, where the clamping in the test
    // above changes just what the device is given. A new texture starts with filter 1, so the 0
    // comes from ApplySettings.
    EXPECT_EQ(texture->GetSettings().m_FilterMode, 0);
    EXPECT_EQ(m_Device.LastParams(texture->GetTextureID()).filter, 0);
}

TEST_F(TextureTest, RestrictedDeviceUploadsAScaledMainAndAPaddedUnscaledTexture)
{
    // An ES 2 context with clamped non-power-of-two support and no partial mip chains.
    m_Device.SetRenderer(kGfxRendererOpenGLES2);
    GetGraphicsCaps().npotTextures = 1;
    GetGraphicsCaps().hasMipMaxLevel = false;
    Texture2D* texture = NewPatterned(100, 60, true);
    // Each side goes up to the next power of two: 100 to 128 and 60 to 64.
    EXPECT_EQ(texture->GetGPUWidth(), 128);
    EXPECT_EQ(texture->GetGPUHeight(), 64);
    texture->UploadTexture();

    // The scaled main texture is uploaded first and the padded one second; the references below
    // depend on that order.
    ASSERT_EQ(m_Device.uploads.size(), 2u);
    const TextureUploadCall& main = m_Device.uploads[0];
    const TextureUploadCall& padded = m_Device.uploads[1];
    EXPECT_EQ(main.id, texture->GetTextureID().m_ID);
    EXPECT_EQ(main.width, 128);
    EXPECT_EQ(main.height, 64);
    // A full chain from 128 down to 1 has 8 levels, one more than the 7 of the 100-wide data.
    EXPECT_EQ(main.mipCount, 8);
    EXPECT_EQ(main.flags, 3u) << "readable";
    EXPECT_EQ(padded.id, texture->GetUnscaledTextureID().m_ID);
    EXPECT_NE(padded.id, main.id);
    EXPECT_EQ(padded.width, 128);
    EXPECT_EQ(padded.height, 64);
    // The padded copy lacks the readable flag that the main upload carries, although both come
    // from the same readable texture.
    EXPECT_EQ(padded.flags, 1u);
    EXPECT_TRUE(texture->HasUnscaledTexture());
    float x = 0, y = 0;
    texture->GetTexelSize(x, y);
    // The texel size follows the 100 x 60 data and not the 128 x 64 upload.
    EXPECT_FLOAT_EQ(x, 1.0f / 100.0f);
    EXPECT_FLOAT_EQ(y, 1.0f / 60.0f);

    // The padded copy keeps the texels in place and repeats the last column and row.
    for (int py : {0, 30, 59})
        for (int px : {0, 50, 99})
            EXPECT_EQ(0, memcmp(TexelOf(padded, px, py),
                                std::vector<uint8_t>{uint8_t(px), uint8_t(py), uint8_t(px ^ py), 255}.data(), 4))
                << px << ", " << py;
    // Column 127 lies in the padding from 100 to 127 and must equal column 99; row 63 lies in the
    // padding from 60 to 63 and must equal row 59.
    EXPECT_EQ(0, memcmp(TexelOf(padded, 127, 10), TexelOf(padded, 99, 10), 4));
    EXPECT_EQ(0, memcmp(TexelOf(padded, 40, 63), TexelOf(padded, 40, 59), 4));
    // The scaled copy stretches: its last texel comes from the source's last.
    EXPECT_NEAR(TexelOf(main, 127, 63)[0], 99, 2);
    // Scaling blends neighbouring texels, so the value may be off by up to 2 from the source's
    // last row, 59.
    EXPECT_NEAR(TexelOf(main, 127, 63)[1], 59, 2);
    // Both IDs sample clamped (the main texture's size is a power of two, the padded one's too).
    EXPECT_NE(Texture::FindTextureByID(texture->GetUnscaledTextureID()), nullptr);
    EXPECT_EQ(Texture::FindTextureByID(texture->GetTextureID()), texture);
}

// The counterpart of the restricted device: the same 100 x 60 texture needs no second copy, so its
// unscaled ID is simply the main one.
TEST_F(TextureTest, FullSupportUploadsOnceAtTheDataSize)
{
    Texture2D* texture = NewPatterned(100, 60, true);
    texture->UploadTexture();
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].width, 100);
    EXPECT_EQ(m_Device.uploads[0].height, 60);
    EXPECT_EQ(m_Device.uploads[0].mipCount, 7);
    EXPECT_FALSE(texture->HasUnscaledTexture());
    EXPECT_EQ(texture->GetUnscaledTextureID(), texture->GetTextureID());
}

// The usage code always goes with the upload; the stored colour space only in linear colour space.
TEST_F(TextureTest, UploadsCarryTheUsageCodeAndTheActiveColourSpace)
{
    const struct
    {
        bool linear;
        // The value expected in the upload. The texture stores 1 in both cases, so the 0 shows
        // that it is held back while the active space is not linear.
        int colorSpace;
    } cases[] = {{false, 0}, {true, 1}};
    for (const auto& c : cases)
    {
        // The plus signs turn both lambdas into plain function pointers, which gives the two
        // branches of the conditional one common type. The source goes back to null at the end of
        // each pass.
        ScopedGlobal<int (*)()> space(
            &SetActiveColorSpaceSource, c.linear ? +[] { return 1; } : +[] { return 0; }, nullptr);
        m_Device.uploads.clear();
        Texture2D* texture = NewPatterned(8, 8, false);
        texture->SetUsageMode(2);
        texture->SetStoredColorSpace(1);
        texture->UploadTexture();
        ASSERT_EQ(m_Device.uploads.size(), 1u);
        EXPECT_EQ(m_Device.uploads[0].usage, 2);
        EXPECT_EQ(m_Device.uploads[0].colorSpace, c.colorSpace) << "linear " << c.linear;
    }
}

// With limit 2, 256 goes to 64 and keeps 7 of its 9 levels. A 16-wide texture stops at 8 after one
// step, and an 8-wide one skips nothing even with limit 3.
TEST_F(TextureTest, TheGlobalMipLimitSkipsTopLevelsButKeepsEightTexels)
{
    struct LimitCase
    {
        int size, limit, width, mips;
    } cases[] = {{256, 2, 64, 7}, {16, 2, 8, 4}, {16, 0, 16, 5}, {8, 3, 8, 4}};
    for (const LimitCase& c : cases)
    {
        // The second argument is false because textures from earlier cases need no reload; each
        // case uploads its own new texture.
        Texture::SetMasterTextureLimit(c.limit, false);
        Texture2D* texture = NewPatterned(c.size, c.size, true);
        m_Device.uploads.clear();
        texture->UploadTexture();
        ASSERT_EQ(m_Device.uploads.size(), 1u);
        const TextureUploadCall& call = m_Device.uploads[0];
        EXPECT_EQ(call.width, c.width) << c.size << " limit " << c.limit;
        EXPECT_EQ(call.mipCount, c.mips) << c.size << " limit " << c.limit;
        // The upload starts at the level it names.
        const int level = GetMipChainLength(c.size, c.size, 1) - c.mips;
        // The size of the skipped levels is the offset of the first uploaded one. For 256 with two
        // skipped that is 262144 + 65536 = 327680 bytes.
        const uint8_t* cpu = texture->GetCPUImage()->GetData() + GetMipChainSize(c.size, c.size, 4, level);
        EXPECT_EQ(0, memcmp(call.bytes.data(), cpu, call.bytes.size()));
    }
    Texture::SetMasterTextureLimit(-3, false);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 0) << "a negative limit is clamped";
}

TEST_F(TextureTest, ATextureTooLargeForTheDeviceUploadsAPlaceholder)
{
    // The texture has a single level of 64 x 64, so there is no smaller one that would fit into
    // 32.
    GetGraphicsCaps().maxTextureSize = 32;
    Texture2D* texture = NewPatterned(64, 64, false);
    texture->UploadTexture();
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].width, 1);
    EXPECT_EQ(m_Device.uploads[0].format, kTexFormatARGB32);
    EXPECT_EQ(m_Device.uploads[0].bytes, (std::vector<uint8_t>{0xFF, 0x80, 0x80, 0xFF}));
}

TEST_F(TextureTest, NonReadableTexturesDropTheirPixelsAfterUploadAndKeepThemThroughReloads)
{
    Texture2D* texture = NewPatterned(8, 8, false);
    // Has to come before the upload, since the upload is what frees the pixels of a texture that
    // is not readable.
    texture->SetIsReadable(false);
    texture->UploadTexture();
    EXPECT_EQ(texture->GetCPUImage(), nullptr);
    EXPECT_EQ(m_Device.uploads.back().flags, 1u);

    // Made unreadable by Apply: the device copy is the only one, so reloads leave it alone.
    Texture2D* applied = NewPatterned(8, 8, false);
    // The second argument gives up the pixels once they are on the device.
    applied->Apply(false, true);
    EXPECT_EQ(applied->GetCPUImage(), nullptr);
    EXPECT_FALSE(applied->HasPixelData());
    // Emptied here so that the check below sees just what the reload deletes.
    m_Device.deleted.clear();
    // A changed limit together with true asks loaded textures to reload. This one has nothing left
    // to upload from, so deleting its device texture would lose the picture.
    Texture::SetMasterTextureLimit(1, true);
    EXPECT_TRUE(std::find(m_Device.deleted.begin(), m_Device.deleted.end(), applied->GetTextureID().m_ID) ==
                m_Device.deleted.end());
}

TEST_F(TextureTest, ChangingTheMipLimitReuploadsReadableTextures)
{
    // The mip chain is needed here: with a single level there would be no smaller one to start
    // from.
    Texture2D* texture = NewPatterned(64, 64, true);
    texture->UploadTexture();
    m_Device.uploads.clear();
    Texture::SetMasterTextureLimit(Texture::GetMasterTextureLimit(), true);
    EXPECT_TRUE(m_Device.uploads.empty()) << "the same limit does nothing";
    // One level skipped takes the 64-wide texture to 32.
    Texture::SetMasterTextureLimit(1, true);
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].width, 32);
}

TEST_F(TextureTest, CubemapUploadsSixFacesAndClamps)
{
    Cubemap* cube = New<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(16, 16, kTexFormatRGBA32, Texture2D::kMipMaps, 6, -1, 0));
    cube->GetSettingsForEdit().m_WrapMode = 0;
    cube->UploadTexture();
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    const TextureUploadCall& call = m_Device.uploads[0];
    EXPECT_EQ(call.dimension, kTexDimCube);
    EXPECT_EQ(call.width, 16);
    EXPECT_EQ(call.mipCount, 5);
    // One face holds its whole chain: (256 + 64 + 16 + 4 + 1) x 4 = 1364 bytes. The six faces
    // follow one another, 8184 bytes in total.
    EXPECT_EQ(static_cast<uint64_t>(call.faceSize), GetMipChainSize(16, 16, kTexFormatRGBA32, 5));
    EXPECT_EQ(call.bytes.size(), 6u * call.faceSize);
    // The wrap mode set to 0 above is replaced in the cube's own settings as well as on the
    // device.
    EXPECT_EQ(cube->GetSettings().m_WrapMode, 1);
    EXPECT_EQ(m_Device.LastParams(cube->GetTextureID()).wrap, 1);
    EXPECT_TRUE(cube->IsUploaded());

    Cubemap* dropped = New<Cubemap>();
    ASSERT_TRUE(dropped->InitTexture(8, 8, kTexFormatRGBA32, 0, 6, -1, 0));
    dropped->SetIsReadable(false);
    dropped->UploadTexture();
    EXPECT_EQ(dropped->GetCPUImage(), nullptr);

    ConsoleCapture log;
    Cubemap* plain = New<Cubemap>();
    ASSERT_TRUE(plain->InitTexture(8, 8, kTexFormatRGBA32, 0, 6, -1, 0));
    plain->RebuildMipMap();
    EXPECT_EQ(log.Text(), "") << "no mipmaps: nothing to rebuild";
}

TEST_F(TextureTest, ReleasingATextureForgetsBothIDs)
{
    // Restricted support gives the 100 x 60 texture a second, padded copy, so there are two IDs to
    // release.
    GetGraphicsCaps().npotTextures = 1;
    Texture2D* texture = NewPatterned(100, 60, true);
    texture->UploadTexture();
    // Both IDs are copied out now because the texture cannot be asked for them once it is
    // destroyed.
    const TextureID main = texture->GetTextureID();
    const TextureID unscaled = texture->GetUnscaledTextureID();
    ASSERT_NE(main, unscaled);
    // The fixture must let go of the texture first, or it would destroy it a second time at the
    // end of the test.
    m_Objects.clear();
    DestroySingleObject(texture);
    EXPECT_EQ(Texture::FindTextureByID(main), nullptr);
    EXPECT_EQ(Texture::FindTextureByID(unscaled), nullptr);
    EXPECT_NE(std::find(m_Device.deleted.begin(), m_Device.deleted.end(), main.m_ID), m_Device.deleted.end());
    EXPECT_NE(std::find(m_Device.deleted.begin(), m_Device.deleted.end(), unscaled.m_ID), m_Device.deleted.end());
}

TEST_F(TextureTest, PropertySheetsTakeATexturesReferenceAndSizes)
{
    GetGraphicsCaps().npotTextures = 1;
    Texture2D* texture = NewPatterned(100, 60, true);
    texture->UploadTexture();
    ShaderPropertySheet sheet;
    const int32_t id = PropertyIDFromName("_MainTex");
    const float scale[2] = {2, 3}, offset[2] = {0.5f, 0.25f};
    // The last argument chooses between the main texture, with true, and the unscaled one, with
    // false.
    sheet.SetTextureWithScaleOffset(id, texture, scale, offset, true);
    Vector4f texelSize, st;
    ASSERT_TRUE(sheet.LookupVector(PropertyIDFromName("_MainTex_TexelSize"), texelSize));
    ASSERT_TRUE(sheet.LookupVector(PropertyIDFromName("_MainTex_ST"), st));
    // The sheet fills in two companion vectors named after the property. This one holds one over
    // width, one over height, width and height, taken from the 100 x 60 data; the other holds
    // scale, then offset.
    EXPECT_EQ(texelSize, Vector4f(1.0f / 100, 1.0f / 60, 100, 60));
    EXPECT_EQ(st, Vector4f(2, 3, 0.5f, 0.25f));
    // The position is looked up once and used again after the later calls, which replace the value
    // of the same property and do not add another.
    const int position = sheet.FindProperty(id, kShaderPropTexture);
    ASSERT_GE(position, 0);
    EXPECT_EQ(sheet.GetTextureValue(position).textureID, texture->GetTextureID().m_ID);
    EXPECT_EQ(sheet.GetTextureValue(position).dimension, kTexDim2D);

    // The immediate-mode form samples the padded texture at its uploaded size.
    sheet.SetTextureWithScaleOffset(id, texture, scale, offset, false);
    EXPECT_EQ(sheet.GetTextureValue(position).textureID, texture->GetUnscaledTextureID().m_ID);
    ASSERT_TRUE(sheet.LookupVector(PropertyIDFromName("_MainTex_TexelSize"), texelSize));
    // The texel size now describes the padded upload, 128 wide, to match the texture being
    // sampled.
    EXPECT_EQ(texelSize.z, 128.0f);

    // A null texture leaves the property in place with texture ID 0, and its texel size becomes
    // all ones, not zeros or the previous texture's values.
    sheet.SetTexture(id, nullptr);
    EXPECT_EQ(sheet.GetTextureValue(position).textureID, 0);
    ASSERT_TRUE(sheet.LookupVector(PropertyIDFromName("_MainTex_TexelSize"), texelSize));
    EXPECT_EQ(texelSize, Vector4f(1, 1, 1, 1));
}

TEST_F(TextureTest, MaterialsResolveSavedReferencesThroughTheTextureClasses)
{
    // Materials go through the registered resolver, so this check ties the direct calls below to
    // what they get.
    EXPECT_EQ(GetSavedTextureResolver(), &ResolveSavedTexture);
    Texture2D* texture = NewPatterned(8, 4, false);
    TextureReferenceRecord record = {};
    ASSERT_TRUE(ResolveSavedTexture(texture->GetInstanceID(), record));
    EXPECT_EQ(record.textureID, texture->GetTextureID().m_ID);
    EXPECT_EQ(record.dimension, kTexDim2D);
    // The record uses the same order as the sheet: one over the width of 8 comes first and the
    // height of 4 comes last.
    EXPECT_FLOAT_EQ(record.texelSize[0], 1.0f / 8.0f);
    EXPECT_FLOAT_EQ(record.texelSize[3], 4.0f);
    // Neither ID 0 nor an ID that belongs to no object resolves; the caller is told by the return
    // value.
    EXPECT_FALSE(ResolveSavedTexture(0, record));
    EXPECT_FALSE(ResolveSavedTexture(-987654, record));
}
