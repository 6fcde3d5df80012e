// Texture slots, uploads, copies, native textures and debug names of the OpenGL ES device, live on
// the machine's driver and through GfxDevice operations.
#include "GLESBufferTextureFixture.h"
#include "Runtime/GfxDevice/GLES/TextureBlitProgramGLES.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Images/TextureFormat.h"

namespace
{
// A 4 x 4 RGBA32 checker: (x + y) even is red, odd is green.
std::vector<uint8_t> Checker(int size)
{
    // Rows are packed with no padding, 4 bytes per texel, so texel (x, y) starts at byte (y * size
    // + x) * 4. For size 4 the buffer is 64 bytes, and texel (1, 2) starts at byte 36.
    std::vector<uint8_t> texels(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            uint8_t* p = &texels[(y * size + x) * 4];
            const bool even = ((x + y) & 1) == 0;
            p[0] = even ? 255 : 0;
            p[1] = even ? 0 : 255;
            // Blue stores the position, because red and green repeat along each diagonal. Texels
            // (1, 1) and (2, 2) are both red, but their blue values are 17 and 34, so a copy that
            // lands shifted is still noticed. The values stay distinct up to size 16; beyond that
            // the cast wraps and they repeat.
            p[2] = static_cast<uint8_t>(x * 16 + y);
            p[3] = 255;
        }
    }
    return texels;
}

// Builds one tightly packed RGBA32 image of a single colour. Alpha is fixed at 255, so the "blank"
// images made with 0, 0, 0 are opaque black and not all-zero bytes.
std::vector<uint8_t> Solid(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> texels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < texels.size(); i += 4)
    {
        texels[i] = r;
        texels[i + 1] = g;
        texels[i + 2] = b;
        texels[i + 3] = 255;
    }
    return texels;
}

// Sampling parameters for draws that compare individual texels. Blending between neighbours would
// mix the red and green of the checker and break the narrow tolerances.
GfxTextureParams PointClamp()
{
    GfxTextureParams params;
    params.filter = 0;
    params.wrap = 1;
    return params;
}
} // namespace

// Upload, sampler parameters and binding through the device, then sampled by a draw and read back.
TEST_F(GLESBufferTextureTest, UploadedTextureSamplesThroughTheDevice)
{
    const TextureID id = Device().AllocateTextureID();
    const std::vector<uint8_t> checker = Checker(4);
    Device().UploadTexture2D(id, kTexDim2D, checker.data(), checker.size(), 4, 4, kTexFormatRGBA32, 1, 0, 0, 0);
    Device().SetTextureParams(id, kTexDim2D, PointClamp());
    // The middle value is the texture unit, which is the index GetUnitTexture is asked for below.
    const GfxTextureBinding binding{id.m_ID, 0, 0};
    Device().SetTextures(kShaderFragment, 1, &binding);
    EXPECT_NE(Device().GetNativeTexturePointer(id), 0);
    // The unit has to hold the same GL name that the device reports for the ID, so the ID lookup
    // and the binding agree.
    EXPECT_EQ(GL().GetUnitTexture(0), static_cast<uint32_t>(Device().GetNativeTexturePointer(id)));

    BindTarget();
    TextureBlitProgramGLES blit;
    ASSERT_TRUE(blit.Create(Device().GetDeviceStateGLES(), 0, false));
    blit.DrawFull(Device().GetDeviceStateGLES(), id);
    const std::vector<uint8_t> target = ReadTarget(0, 0, kTargetSize, kTargetSize);
    // Takes one pixel per texel, with each texel covering 4 x 4 pixels: pixel (6, 9) belongs to
    // texel (1, 2). The divisor 4 holds for a 16-pixel target, so a change of kTargetSize needs
    // other steps and divisors. The sampled pixels lie off the texel centres (x = 2 has its centre
    // at 2.5 of 4), so linear filtering would blend in a neighbour and fail.
    for (int y = 1; y < kTargetSize; y += 4)
    {
        for (int x = 2; x < kTargetSize; x += 4)
        {
            const uint8_t* got = &target[(y * kTargetSize + x) * 4];
            const uint8_t* want = &checker[((y / 4) * 4 + x / 4) * 4];
            EXPECT_NEAR(got[0], want[0], 2) << x << "," << y;
            EXPECT_NEAR(got[1], want[1], 2) << x << "," << y;
            EXPECT_NEAR(got[2], want[2], 2) << x << "," << y;
        }
    }
    blit.Destroy(Device().GetDeviceStateGLES());
    Device().DeleteTexture(id);
    // After the delete the ID resolves to no GL object, which the device reports as 0.
    EXPECT_EQ(Device().GetNativeTexturePointer(id), 0);
}

// The colour space handed with an upload: 1 stores the texels as sRGB, so sampling decodes them
// (128 reads about 55); 0 samples them as stored.
TEST_F(GLESBufferTextureTest, ColourSpaceOfAnUploadDecidesWhetherSamplingDecodesSRGB)
{
    const std::vector<uint8_t> grey = Solid(4, 4, 128, 128, 128);
    TextureBlitProgramGLES blit;
    ASSERT_TRUE(blit.Create(Device().GetDeviceStateGLES(), 0, false));
    // Both cases upload the same grey bytes, so the colour space argument alone accounts for a
    // different result. The 55 comes from the sRGB curve: 128 / 255 is 0.502, ((0.502 + 0.055) /
    // 1.055) ^ 2.4 is about 0.216, and times 255 that is 55.
    const struct
    {
        int colorSpace;
        int expected;
    } cases[] = {{0, 128}, {1, 55}};
    for (const auto& c : cases)
    {
        const TextureID id = Device().AllocateTextureID();
        Device().UploadTexture2D(id, kTexDim2D, grey.data(), grey.size(), 4, 4, kTexFormatRGBA32, 1, 0, 2,
                                 c.colorSpace);
        Device().SetTextureParams(id, kTexDim2D, PointClamp());
        BindTarget();
        blit.DrawFull(Device().GetDeviceStateGLES(), id);
        // One pixel is enough because the texture has a single colour. The tolerance of 3 absorbs
        // rounding and is far too small to confuse 55 with 128.
        const std::vector<uint8_t> texel = ReadTarget(kTargetSize / 2, kTargetSize / 2, 1, 1);
        EXPECT_NEAR(texel[0], c.expected, 3) << "colour space " << c.colorSpace;
        Device().DeleteTexture(id);
    }
    blit.Destroy(Device().GetDeviceStateGLES());
}

TEST_F(GLESBufferTextureTest, AnUnknownTextureIdBindsTextureZero)
{
    const TextureID id = Device().AllocateTextureID();
    const std::vector<uint8_t> texels = Solid(2, 2, 9, 9, 9);
    Device().UploadTexture2D(id, kTexDim2D, texels.data(), texels.size(), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    // Unit 3 first gets a real texture, so the zero expected later must come from the second
    // SetTextures call and not from a unit that was empty all along.
    const GfxTextureBinding known{id.m_ID, 3, 0};
    Device().SetTextures(kShaderFragment, 1, &known);
    ASSERT_NE(GL().GetUnitTexture(3), 0u);
    // Covers an ID that has no texture behind it and the ID 0, in one call, on two units.
    const GfxTextureBinding unknown[2] = {{424242, 3, 0}, {0, 4, 0}};
    Device().SetTextures(kShaderFragment, 2, unknown);
    EXPECT_EQ(GL().GetUnitTexture(3), 0u);
    EXPECT_EQ(GL().GetUnitTexture(4), 0u);
    // GL_TEXTURE_BINDING_2D reports the binding of the active unit only, so unit 3 has to be
    // selected before the query. Asking the driver checks the real binding in addition to what the
    // wrapper reports.
    GL().ActiveTexture(3);
    // Starts at -1 so that a query that writes nothing cannot pass as texture 0.
    GLint bound = -1;
    GL().gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    Device().DeleteTexture(id);
}

TEST_F(GLESBufferTextureTest, DeletingATextureBoundOnTwoUnitsResetsBoth)
{
    const TextureID id = Device().AllocateTextureID();
    const std::vector<uint8_t> texels = Solid(2, 2, 1, 2, 3);
    Device().UploadTexture2D(id, kTexDim2D, texels.data(), texels.size(), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    const GfxTextureBinding bindings[2] = {{id.m_ID, 1, 0}, {id.m_ID, 5, 0}};
    Device().SetTextures(kShaderFragment, 2, bindings);
    // The name is read before the delete, since the device answers 0 for the ID afterwards.
    const uint32_t name = static_cast<uint32_t>(Device().GetNativeTexturePointer(id));
    // The count is compared relative to this value, so records that exist for other reasons do not
    // matter.
    const size_t records = GetTextureRecordCountGLES();
    Device().DeleteTexture(id);
    EXPECT_EQ(GetTextureRecordCountGLES(), records - 1);
    EXPECT_FALSE(glIsTexture(name));
    // GL unbinds a deleted texture from the units of the current context, and the tracked state
    // has to follow. GL may hand the same name out again, and a unit still recorded as holding it
    // could then make a needed bind look redundant.
    DeviceStateGLES& units = Device().GetDeviceStateGLES();
    EXPECT_NE(units.units[1].texture, name);
    EXPECT_NE(units.units[5].texture, name);
    EXPECT_EQ(GL().GetUnitTexture(1), 0u);
    EXPECT_EQ(GL().GetUnitTexture(5), 0u);
    Device().DeleteTexture(id); // a second delete finds nothing
}

TEST_F(GLESBufferTextureTest, NativeTexturesKeepTheirGLObjectAfterUnregistering)
{
    GLuint native = 0;
    // This only reserves a name. GL treats it as a texture object once it has been bound for the
    // first time, which the SetTextures call below brings about; without that bind the later
    // glIsTexture check would fail.
    GL().gl.glGenTextures(1, &native);
    const TextureID id = Device().AllocateTextureID();
    Device().RegisterNativeTexture(id, static_cast<intptr_t>(native), kTexDim2D);
    EXPECT_EQ(Device().GetNativeTexturePointer(id), static_cast<intptr_t>(native));
    const GfxTextureBinding binding{id.m_ID, 2, 0};
    Device().SetTextures(kShaderFragment, 1, &binding);
    EXPECT_EQ(GL().GetUnitTexture(2), native);
    Device().UnregisterNativeTexture(id);
    EXPECT_EQ(Device().GetNativeTexturePointer(id), 0);
    EXPECT_TRUE(glIsTexture(native));
    // Unregistering leaves the GL object to whoever made it, so the test deletes it itself.
    uint32_t name = native;
    GL().DeleteTexture(name);
}

TEST_F(GLESBufferTextureTest, CopiesBetweenFormatsOfOneBlockSize)
{
    if (!GetGraphicsCaps().glesHasCopyImage)
        GTEST_SKIP() << "the context cannot copy images";
    const TextureID source = Device().AllocateTextureID();
    const TextureID same = Device().AllocateTextureID();
    const TextureID half = Device().AllocateTextureID();
    const TextureID unmade = Device().AllocateTextureID();
    const std::vector<uint8_t> checker = Checker(4);
    const std::vector<uint8_t> blank = Solid(4, 4, 0, 0, 0);
    // Four 16-bit channels for each of 16 texels give 64 elements, or 128 bytes. This is why the
    // upload passes halves.size() * 2 as its byte count.
    const std::vector<uint16_t> halves(4 * 4 * 4, 0);
    Device().UploadTexture2D(source, kTexDim2D, checker.data(), checker.size(), 4, 4, kTexFormatRGBA32, 1, 0, 0, 0);
    Device().UploadTexture2D(same, kTexDim2D, blank.data(), blank.size(), 4, 4, kTexFormatRGBA32, 1, 0, 0, 0);
    Device().UploadTexture2D(half, kTexDim2D, reinterpret_cast<const uint8_t*>(halves.data()), halves.size() * 2, 4, 4,
                             kTexFormatRGBAHalf, 1, 0, 0, 0);
    Device().SetTextureParams(unmade, kTexDim2D, PointClamp()); // a record with a GL name but no storage

    Device().CopyTexture(source, same);
    EXPECT_EQ(ReadTexture(static_cast<uint32_t>(Device().GetNativeTexturePointer(same)), 4, 4), checker);

    // A copy that must be turned down, with the exact console text it has to produce.
    struct Case
    {
        TextureID from, to;
        const char* message;
    };
    // The first pair fails on block size: four 8-bit channels take 4 bytes per texel, four half
    // floats take 8. The other two use IDs that were never given a texture, one as the source and
    // one as the destination, and each has its own message.
    const Case refused[] = {
        {source, half,
         "Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: src=32856, "
         "blockSize=4 ; dst=34842, blockSize=8)"},
        {TextureID{777777}, same,
         "Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that is not "
         "created yet?"},
        {source, TextureID{777778},
         "Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture that is "
         "not created yet?"},
    };
    for (const Case& c : refused)
    {
        // A fresh capture per case keeps a message logged by an earlier case from satisfying this
        // one.
        ConsoleCapture console;
        Device().CopyTexture(c.from, c.to);
        EXPECT_TRUE(console.Contains(c.message)) << c.message;
    }
    // Nothing was copied into the half-float texture.
    GL().CheckErrors("copies", "", 0);

    // A region lands at its offset; the rest stays.
    Device().UploadTexture2D(same, kTexDim2D, blank.data(), blank.size(), 4, 4, kTexFormatRGBA32, 1, 0, 0, 0);
    // Takes the 2 x 2 block at (1, 1) of the source, element 0 and level 0, and places it at (0,
    // 2) of the destination.
    Device().CopyTextureRegion(source, 0, 0, 1, 1, 2, 2, same, 0, 0, 0, 2);
    const std::vector<uint8_t> region =
        ReadTexture(static_cast<uint32_t>(Device().GetNativeTexturePointer(same)), 4, 4);
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            const bool inside = x < 2 && y >= 2;
            const uint8_t* got = &region[(y * 4 + x) * 4];
            // Maps a destination texel back to its source by undoing the offset, x + 1 and y - 1:
            // (0, 2) came from (1, 1) and (1, 3) from (2, 2). Texels outside the block must still
            // be black.
            const uint8_t* want = inside ? &checker[((y - 1) * 4 + (x + 1)) * 4] : &blank[0];
            EXPECT_EQ(got[0], want[0]) << x << "," << y;
            EXPECT_EQ(got[2], want[2]) << x << "," << y;
        }
    }
    for (TextureID id : {source, same, half, unmade})
        Device().DeleteTexture(id);
}

// Every level and every face: a two-level 2D texture and a cube map copied whole.
TEST_F(GLESBufferTextureTest, CopyTextureCopiesEveryLevelAndFace)
{
    if (!GetGraphicsCaps().glesHasCopyImage)
        GTEST_SKIP() << "the context cannot copy images";
    const TextureID from = Device().AllocateTextureID();
    const TextureID to = Device().AllocateTextureID();
    std::vector<uint8_t> levels = Solid(4, 4, 10, 20, 30);
    const std::vector<uint8_t> level1 = Solid(2, 2, 40, 50, 60);
    // Levels follow each other without gaps, largest first: 64 bytes for 4 x 4, then 16 bytes for
    // 2 x 2.
    levels.insert(levels.end(), level1.begin(), level1.end());
    const std::vector<uint8_t> blank = Solid(4, 4, 0, 0, 0);
    std::vector<uint8_t> blankLevels = blank;
    // The first 16 bytes of the black 4 x 4 image serve as the black 2 x 2 level.
    blankLevels.insert(blankLevels.end(), blank.begin(), blank.begin() + 16);
    Device().UploadTexture2D(from, kTexDim2D, levels.data(), levels.size(), 4, 4, kTexFormatRGBA32, 2, 0, 0, 0);
    Device().UploadTexture2D(to, kTexDim2D, blankLevels.data(), blankLevels.size(), 4, 4, kTexFormatRGBA32, 2, 0, 0, 0);
    Device().CopyTexture(from, to);
    const uint32_t toName = static_cast<uint32_t>(Device().GetNativeTexturePointer(to));
    // Reads level 1, which a copy of the base level alone would leave black.
    EXPECT_EQ(ReadTexture(toName, 2, 2, 1), level1);

    const TextureID cubeFrom = Device().AllocateTextureID();
    const TextureID cubeTo = Device().AllocateTextureID();
    std::vector<uint8_t> faces, blankFaces;
    for (int face = 0; face < 6; ++face)
    {
        // Red tells the faces apart, running 0, 40, 80 up to 200 for face 5.
        const std::vector<uint8_t> texels = Solid(2, 2, static_cast<uint8_t>(face * 40), 7, 9);
        faces.insert(faces.end(), texels.begin(), texels.end());
        const std::vector<uint8_t> none = Solid(2, 2, 0, 0, 0);
        blankFaces.insert(blankFaces.end(), none.begin(), none.end());
    }
    // The 16 is the byte size of one 2 x 2 RGBA32 face, while faces.size() covers all six, 96
    // bytes.
    Device().UploadTextureCube(cubeFrom, faces.data(), faces.size(), 16, 2, kTexFormatRGBA32, 1, 0, 0);
    Device().UploadTextureCube(cubeTo, blankFaces.data(), blankFaces.size(), 16, 2, kTexFormatRGBA32, 1, 0, 0);
    Device().CopyTexture(cubeFrom, cubeTo);
    GLWrapperGLES& gl = GL();
    GLObjectHandle framebuffer = gl.GenFramebuffer();
    // The framebuffer is bound to both targets because GL attaches through GL_FRAMEBUFFER to the
    // draw binding, while glReadPixels reads from the read binding.
    gl.BindFramebuffer(0, framebuffer);
    gl.BindFramebuffer(1, framebuffer);
    // The cube face enums are consecutive, so + 5 selects the last face, the one a copy that
    // stopped early would miss.
    gl.gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + 5,
                                 static_cast<uint32_t>(Device().GetNativeTexturePointer(cubeTo)), 0);
    ASSERT_TRUE(gl.CheckFramebufferStatus(framebuffer));
    uint8_t texel[4] = {};
    gl.gl.glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    // Face 5 was filled with 5 * 40 = 200; an uncopied face would read 0.
    EXPECT_EQ(texel[0], 200);
    gl.DeleteFramebuffer(framebuffer, GLObjectHandle{0, gl.GetContext()});
    for (TextureID id : {from, to, cubeFrom, cubeTo})
        Device().DeleteTexture(id);
}

TEST_F(GLESBufferTextureTest, ArraySlicesUploadAndCopyOneElement)
{
    if (!GetGraphicsCaps().glesHasCopyImage)
        GTEST_SKIP() << "the context cannot copy images";
    const TextureID array = Device().AllocateTextureID();
    const TextureID single = Device().AllocateTextureID();
    std::vector<uint8_t> slices = Solid(4, 4, 10, 20, 30);
    const std::vector<uint8_t> second = Solid(4, 4, 200, 100, 50);
    slices.insert(slices.end(), second.begin(), second.end());
    // The size passed is that of one slice, 64 bytes, although the buffer holds both slices one
    // after the other.
    Device().UploadTexture2DArray(array, slices.data(), second.size(), 4, 4, 2, kTexFormatRGBA32, 1, 0);
    const std::vector<uint8_t> blank = Solid(4, 4, 0, 0, 0);
    Device().UploadTexture2D(single, kTexDim2D, blank.data(), blank.size(), 4, 4, kTexFormatRGBA32, 1, 0, 0, 0);
    const uint32_t arrayName = static_cast<uint32_t>(Device().GetNativeTexturePointer(array));
    // Reads level 0 of slice 1. The slices differ in colour, so uploading the first one twice
    // would fail here.
    EXPECT_EQ(ReadTexture(arrayName, 4, 4, 0, 1), second);

    // Copies element 1 of the array into the only element of a texture that was black until now,
    // so a match with the second slice can only come from this copy.
    Device().CopyTextureElement(array, 1, 0, 0, single, 0, 0, 0);
    EXPECT_EQ(ReadTexture(static_cast<uint32_t>(Device().GetNativeTexturePointer(single)), 4, 4), second);
    // Short slice data uploads nothing past the data and says so.
    {
        ConsoleCapture console;
        // Halving the size gives 32 bytes per slice where 64 are needed. Two such slices still add
        // up to the 64 bytes the vector really holds.
        Device().UploadTexture2DArray(array, second.data(), second.size() / 2, 4, 4, 2, kTexFormatRGBA32, 1, 0);
        EXPECT_TRUE(console.Contains("too short"));
    }
    Device().DeleteTexture(array);
    Device().DeleteTexture(single);
}

TEST_F(GLESBufferTextureTest, TextureNamesReachTheGLObject)
{
    if (!GetGraphicsCaps().glesHasDebugLabel)
        GTEST_SKIP() << "the context has no debug labels";
    const TextureID id = Device().AllocateTextureID();
    const std::vector<uint8_t> texels = Solid(2, 2, 1, 1, 1);
    Device().UploadTexture2D(id, kTexDim2D, texels.data(), texels.size(), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    Device().SetTextureName(id, "Checker");
    Device().SetTextureName(TextureID{989898}, "Nobody"); // no record: nothing happens
    // The label is read back from GL after the call with the unknown ID, so this also shows that
    // "Nobody" did not end up on this texture.
    EXPECT_EQ(ObjectLabel(GL_TEXTURE, static_cast<uint32_t>(Device().GetNativeTexturePointer(id))), "Checker");
    Device().DeleteTexture(id);
}

// The device makes the texture-ID registry when device creation has not, and frees it with its
// records; a registry made by someone else keeps living, emptied of the device's records.
TEST_F(GLESBufferTextureTest, TheDeviceUsesTheOneTextureRegistry)
{
    // The fixture's device exists already, yet there must be no registry at this point. A registry
    // left behind by another test would make the rest meaningless, hence the assertion.
    ASSERT_FALSE(TextureIdMap::IsInitialized());
    const TextureID id = Device().AllocateTextureID();
    // Setting parameters is enough to create a record; no upload is needed.
    Device().SetTextureParams(id, kTexDim2D, PointClamp());
    EXPECT_TRUE(TextureIdMap::IsInitialized());
    NativeTextureEntry entry;
    EXPECT_TRUE(TextureIdMap::Find(id, entry));
    // Destroyed without ReleaseBuffersAndTextures: the records and the registry still go.
    ConsoleCapture quiet;
    m_Device.reset();
    EXPECT_FALSE(TextureIdMap::IsInitialized());
    EXPECT_EQ(GetTextureRecordCountGLES(), 0u);

    // The registry has to exist before the new device is used, so that the device finds it and
    // does not make its own.
    ScopedTextureIdMap registry;
    m_Device = std::make_unique<GfxDeviceGLES>();
    ASSERT_TRUE(m_Device->Init(kGLContextLevelES3));
    // The ID came from the destroyed device. It still works because it is a plain key, for which
    // the new device creates its own record.
    Device().SetTextureParams(id, kTexDim2D, PointClamp());
    EXPECT_EQ(TextureIdMap::Count(), 1u);
    // The GL object is deleted while the device is still there, as GL() is reached through it.
    uint32_t name = static_cast<uint32_t>(Device().GetNativeTexturePointer(id));
    GL().DeleteTexture(name);
    m_Device->ReleaseBuffersAndTextures();
    m_Device.reset();
    // The registry outlives the device, but the entry counted above is gone. The test body ends
    // with m_Device null, so code that runs after it cannot count on a device.
    EXPECT_TRUE(TextureIdMap::IsInitialized());
    EXPECT_EQ(TextureIdMap::Count(), 0u);
}
