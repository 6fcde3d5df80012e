// The format table, targets and reverse map of the enum tables.
#include "GLESTestSupport.h"
#include "Runtime/Images/TextureFormat.h"

// Builds the enum tables under different capability records and context levels and checks chosen
// rows, because one row number can stand for different GL enums on different contexts. The same
// tables object is built again after each change, so a later Build must replace what an earlier
// one left. The static lookups and the blend conversion need no Build.
TEST(GLEnumTablesGLES, FormatRowsFollowTheContext)
{
    GraphicsCaps caps;
    GLEnumTablesGLES tables;
    caps.hasSRGBReadWrite = true;
    tables.Build(caps, kGLContextLevelES2);
    GLFormatDesc row4 = tables.GetFormatDesc(4);
    EXPECT_EQ(row4.internalFormat, static_cast<uint32_t>(GL_SRGB_ALPHA_EXT));
    EXPECT_EQ(row4.pixelFormat, static_cast<uint32_t>(GL_SRGB_ALPHA_EXT));
    // glTexStorage accepts only sized internal formats, so the row switches to GL_SRGB8_ALPHA8 and
    // its pixel format becomes plain GL_RGBA.
    caps.glesHasTextureStorage = true;
    tables.Build(caps, kGLContextLevelES2);
    row4 = tables.GetFormatDesc(4);
    EXPECT_EQ(row4.internalFormat, static_cast<uint32_t>(GL_SRGB8_ALPHA8));
    EXPECT_EQ(row4.pixelFormat, static_cast<uint32_t>(GL_RGBA));
    EXPECT_EQ(row4.flags, static_cast<uint32_t>(kGLFormatImmutableStorage));

    // A fresh record drops the sRGB and storage flags set above, leaving the swizzle mode as the
    // only change.
    caps = GraphicsCaps();
    caps.glesTextureSwizzleMode = 2;
    tables.Build(caps, kGLContextLevelES3);
    EXPECT_EQ(tables.GetFormatDesc(13).internalFormat, static_cast<uint32_t>(GL_R8));
    EXPECT_EQ(tables.GetFormatDesc(13).swizzle, 7u);
    caps.glesTextureSwizzleMode = 0;
    tables.Build(caps, kGLContextLevelES3);
    EXPECT_EQ(tables.GetFormatDesc(13).internalFormat, static_cast<uint32_t>(GL_ALPHA));

    caps.glesTextureSwizzleMode = 1;
    tables.Build(caps, 6);
    EXPECT_EQ(tables.GetFormatDesc(7).internalFormat, static_cast<uint32_t>(GL_RGBA8));
    EXPECT_EQ(tables.GetFormatDesc(7).pixelFormat, static_cast<uint32_t>(GL_BGRA_EXT));

    caps = GraphicsCaps();
    caps.glesIsVivante = true;
    caps.glesHasTextureStorage = true;
    // Storage is available here, yet compressed row 41 loses the immutable flag on Vivante while
    // row 45 keeps it.
    tables.Build(caps, kGLContextLevelES3);
    EXPECT_EQ(tables.GetFormatDesc(41).flags, static_cast<uint32_t>(kGLFormatCompressed));
    EXPECT_TRUE(tables.GetFormatDesc(45).flags & kGLFormatImmutableStorage);
    EXPECT_EQ(tables.GetFormatDesc(0).flags, 0u);
}

TEST(GLEnumTablesGLES, TargetsSamplersAndReverseMap)
{
    GraphicsCaps caps;
    GLEnumTablesGLES tables;
    tables.Build(caps, kGLContextLevelES3);
    EXPECT_EQ(tables.GetDimensionOfTarget(GL_TEXTURE_EXTERNAL_OES), -1);
    EXPECT_EQ(tables.GetDimensionOfSamplerType(GL_SAMPLER_3D), -1);
    EXPECT_EQ(tables.GetDimensionOfSamplerType(GL_SAMPLER_2D_SHADOW), 2);
    // The capability is read during Build, so the 3D sampler answers -1 until the tables are built
    // again.
    caps.has3DTextures = true;
    tables.Build(caps, kGLContextLevelES3);
    EXPECT_EQ(tables.GetDimensionOfSamplerType(GL_SAMPLER_3D), 3);
    EXPECT_EQ(tables.GetDimensionOfTarget(GL_TEXTURE_3D), 3);
    EXPECT_EQ(GLEnumTablesGLES::GetRowOfInternalFormat(GL_RG8), 3);
    EXPECT_EQ(GLEnumTablesGLES::GetRowOfInternalFormat(GL_COMPRESSED_SRGB8_ETC2), 3);
    EXPECT_EQ(GLEnumTablesGLES::GetRowOfInternalFormat(GL_ETC1_RGB8_OES), 60);
    EXPECT_EQ(GLEnumTablesGLES::GetRowOfInternalFormat(GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6), 77);
    // Row 4 is the one the test above reads as GL_SRGB8_ALPHA8, so passing true selects the sRGB
    // row.
    EXPECT_EQ(tables.GetTextureFormatRow(kTexFormatRGBA32, true), 4);
    EXPECT_EQ(tables.GetTextureFormatRow(48, true), 73);
    EXPECT_EQ(tables.GetRenderTextureFormatRow(21, false), 0);
    EXPECT_EQ(GLEnumTablesGLES::BlendEquation(7), kGLNoValue);
    EXPECT_EQ(GLEnumTablesGLES::Topology(2), kGLNoValue);
}

TEST(GLEnumTablesGLES, BlendStateConversion)
{
    // Eight targets of 8 bytes fill the first 64 bytes; the last 4 stay zero.
    uint8_t description[68] = {};
    for (int t = 0; t < 8; ++t)
    {
        description[t * 8 + 0] = 15;
        // One times source plus zero times destination is just the source, so no target needs
        // blending.
        description[t * 8 + 1] = 1; // one
        description[t * 8 + 2] = 0; // zero
        description[t * 8 + 3] = 1;
        description[t * 8 + 4] = 0;
    }
    GLBlendRecord record;
    GLEnumTablesGLES::ConvertBlendState(description, record);
    EXPECT_FALSE(record.blendingNeeded);
    // Target 3 starts at byte 24, so these are bytes 29 and 30. Its factors stay one and zero: the
    // equations alone, on a single target, turn blending on for the whole record.
    description[3 * 8 + 5] = 4;  // max
    description[3 * 8 + 6] = 22; // screen
    GLEnumTablesGLES::ConvertBlendState(description, record);
    EXPECT_TRUE(record.blendingNeeded);
    EXPECT_EQ(record.targets[3].equationKind, 3);
    EXPECT_EQ(record.targets[3].alphaEquation, static_cast<uint16_t>(GL_SCREEN));
}
