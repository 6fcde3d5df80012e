// The lower layer on the machine's OpenGL ES driver (Mesa's software renderer here and in CI).
#include "GLESTestSupport.h"
#include "Runtime/GfxDevice/GLES/TextureBlitProgramGLES.h"
#include "Runtime/Images/TextureFormat.h"
#include "Tests/Common/ScopedCommandLine.h"

#include <cstring>
#include <sstream>

namespace
{
// Reads one pixel of a level of a 2D texture through a framebuffer.
void ReadTexel(GLWrapperGLES& gl, uint32_t texture, int level, int x, int y, uint8_t out[4])
{
    // GL_FRAMEBUFFER attaches to the draw binding while glReadPixels takes its pixels from the
    // read binding, so the framebuffer goes on both indices.
    GLObjectHandle framebuffer = gl.GenFramebuffer();
    gl.BindFramebuffer(0, framebuffer);
    gl.BindFramebuffer(1, framebuffer);
    gl.gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, level);
    // If the level cannot be attached, glReadPixels raises a GL error and leaves out as it was. A
    // caller that expects zeros must therefore start with other values.
    gl.gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out);
    // The second handle is what gets bound in place of the deleted framebuffer: name 0 of this
    // context. The caller's own framebuffer binding is not put back, so bind it again before
    // drawing.
    gl.DeleteFramebuffer(framebuffer, GLObjectHandle{0, gl.GetContext()});
}
} // namespace

// Probes the capabilities with a second wrapper on the fixture's context and compares them with
// what this driver is known to offer. Another driver, or a changed format rule, shows up here
// before the upload tests fail in less obvious ways.
TEST_F(LiveGLESTest, CapabilitiesOfTheDriver)
{
    GLWrapperGLES gl;
    GraphicsCaps caps;
    // Init takes the level by reference and writes back the one it settled on, which is checked as
    // 2 further down.
    int level = kGLContextLevelES3;
    ConsoleCapture console;
    gl.Init(level, &caps);
    // Puts the fixture's wrapper back as the current one, so that the global pointer is not left
    // on a local wrapper that dies with this test. The verbose block does the same for its own
    // wrapper.
    GLWrapperGLES::SetCurrent(m_Wrapper.get());
    EXPECT_TRUE(console.Contains("Renderer: llvmpipe")) << console.Text().substr(0, 200);
    EXPECT_TRUE(console.Contains("Version:  OpenGL ES 3.2 Mesa"));
    EXPECT_TRUE(console.Contains("GLES:     3\n"));
    EXPECT_FALSE(console.Contains("GL_KHR_texture_compression_astc_ldr")) << "the extension list is for -verbose";
    {
        // The switch must be set before Init, because the extension list is logged during Init. It
        // is gone again at the end of the block.
        ScopedCommandLine commandLine({"-verbose"});
        GLWrapperGLES verbose;
        GraphicsCaps verboseCaps;
        int verboseLevel = kGLContextLevelES3;
        ConsoleCapture verboseConsole;
        verbose.Init(verboseLevel, &verboseCaps);
        GLWrapperGLES::SetCurrent(m_Wrapper.get());
        EXPECT_TRUE(verboseConsole.Contains("GL_KHR_texture_compression_astc_ldr"));
        // However many names the driver lists, the log has to break them up so that no single line
        // is longer than 1023 characters.
        std::istringstream lines(verboseConsole.Text());
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), 1023u);
    }

    EXPECT_EQ(level, 2);
    EXPECT_EQ(strncmp(caps.driverVersion.c_str(), "Mesa ", 5), 0) << caps.driverVersion.c_str();
    EXPECT_EQ(strncmp(caps.deviceName.c_str(), "llvmpipe", 8), 0);
    EXPECT_GT(caps.maxTextureSize, 1024);
    EXPECT_EQ(caps.supportsRandomWriteFormat[0], false);
    EXPECT_EQ(caps.glesLevel, 2);
    EXPECT_EQ(caps.shaderLevel, 40);
    ASSERT_EQ(caps.supportedGpuProgramTypeCount, 1);
    EXPECT_EQ(caps.supportedGpuProgramTypes[0], 4);
    // The count stops at 15. The faked drivers in GLWrapperRecordingTests.cpp show the rule: 16
    // reported attributes give 15, and 8 stay 8.
    EXPECT_EQ(caps.glesMaxVertexAttributes, 15);
    EXPECT_TRUE(caps.glesIsPowerVR);
    // The upload tests lean on these three answers: ASTC and ETC2 are uploaded as they are, while
    // PVRTC has to be missing for the decoding path to run.
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatASTC_RGBA_4x4]);
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatETC2_RGBA8]);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatPVRTC_RGBA4]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[0]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[4]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[7]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[21]);
    // Format 25 has no answer of its own: it must agree with format 19, whichever way the driver
    // decides that one.
    EXPECT_EQ(caps.supportsRenderTextureFormat[25], caps.supportsRenderTextureFormat[19]);
    // CheckErrors returns true when no GL error is pending. An error left over from probing would
    // otherwise be blamed on the next caller that checks.
    EXPECT_TRUE(gl.CheckErrors("capability probe", "", 0));
    EXPECT_TRUE(gl.HasExtension("GL_EXT_texture_format_BGRA8888"));
    ASSERT_NE(gl.gl.glDrawElementsInstanced, nullptr);
    // Extension-only names come through EGL's loader.
    EXPECT_NE(ResolveGLEntryPoint("glDiscardFramebufferEXT"), nullptr);

    // The same wrapper answered true a moment ago, so HasExtension must look at the command line
    // on each call and not keep an earlier answer. The switch is also matched in upper case.
    ScopedCommandLine commandLine({"-NO-EXTENSIONS"});
    EXPECT_FALSE(gl.HasExtension("GL_EXT_texture_format_BGRA8888"));
    EXPECT_FALSE(gl.HasExtension("GL_KHR_texture_compression_astc_ldr"));
}

// Covers both failure paths on a real compiler. CheckShader and CheckProgram take the name by
// reference, log the driver's message, delete the object and overwrite the name with
// kInvalidGLName, so that a failed object cannot be used by mistake.
TEST_F(LiveGLESTest, BadGLSLIsReportedAndDeleted)
{
    {
        ConsoleCapture console;
        uint32_t shader = GL().CompileShader(4, "#version 300 es\nthis is not glsl;\n");
        EXPECT_FALSE(GL().CheckShader(shader));
        EXPECT_EQ(shader, kInvalidGLName);
        // The wording of the message belongs to the driver, so the test looks just for the word
        // "error" in it.
        EXPECT_TRUE(console.Contains("error")) << console.Text();
    }
    {
        // Compiles, but the fragment stage reads a varying the vertex stage never writes.
        const char* vertexSource = "#version 300 es\nvoid main() { gl_Position = vec4(0.0); }\n";
        const char* fragmentSource = "#version 300 es\nprecision mediump float;\nin vec4 missing;\nout vec4 c;\n"
                                     "void main() { c = missing; }\n";
        // Stage 0 is the vertex stage and 4 the fragment stage. Both have to compile here, so that
        // the failure below can come from nothing but the link.
        uint32_t vertex = GL().CompileShader(0, vertexSource);
        uint32_t fragment = GL().CompileShader(4, fragmentSource);
        ASSERT_TRUE(GL().CheckShader(vertex));
        ASSERT_TRUE(GL().CheckShader(fragment));
        // The three zeros stand for the stages between vertex and fragment, which this program
        // does not have.
        uint32_t program = GL().CreateProgram(vertex, 0, 0, 0, fragment);
        GL().LinkProgram(program);
        // The capture starts after LinkProgram, so the message must come from CheckProgram, which
        // is where the link result is asked for.
        ConsoleCapture console;
        EXPECT_FALSE(GL().CheckProgram(program));
        EXPECT_EQ(program, kInvalidGLName);
        EXPECT_TRUE(console.Contains("-------- GLSL link error: ")) << console.Text();
        // CheckProgram gives up the program but not the shaders that went into it, so they are
        // still the test's to delete.
        GL().DeleteShader(vertex);
        GL().DeleteShader(fragment);
    }
}

// Runs the whole path of a blit: upload a texture, register its record under an ID, draw it by
// that ID into a framebuffer, and read the pixels back. The blit finds its source through the
// registry, so the record has to be stored there before DrawFull.
TEST_F(LiveGLESTest, BlitProgramCopiesATextureIntoAFramebuffer)
{
    ScopedTextureIdMap registry;
    GLWrapperGLES& gl = GL();
    // A 4 x 4 source: each texel its own colour.
    uint8_t pixels[4 * 4 * 4];
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            uint8_t* p = pixels + (y * 4 + x) * 4;
            // Red gives the column and green the row, so a flipped, swapped or shifted image is
            // noticed. Texel (3, 1) is 240, 80, 200, 77. The largest value, 3 * 80 = 240, still
            // fits a byte.
            p[0] = static_cast<uint8_t>(x * 80);
            p[1] = static_cast<uint8_t>(y * 80);
            p[2] = 200;
            // An alpha other than 255, so that the check for 255 after the blit proves it was
            // replaced and not copied.
            p[3] = 77;
        }
    }
    TextureRecordGLES record;
    TextureUploadDesc desc;
    desc.id = TextureID{9001};
    desc.format = kTexFormatRGBA32;
    desc.data = pixels;
    desc.dataSize = sizeof(pixels);
    desc.width = desc.height = 4;
    // The return value counts bytes: 4 x 4 texels of 4 bytes make 64.
    EXPECT_EQ(UploadTextureLevels(gl, record, desc), sizeof(pixels));
    // SetTextureSamplerParams takes a target and not a name, so it acts on whatever is bound
    // there. The comparisons below are exact, so the parameters must not blend neighbouring
    // texels.
    gl.BindTextureOnUnit(0, record.name, record.target);
    gl.SetTextureSamplerParams(record.target, 0, 1, 0, false, 2, 0.0f, false);
    *GetOrCreateTextureRecordGLES(desc.id, record.target) = record;

    // Format row 3 is RGBA with 8 bits a channel. At 64 x 64 each source texel covers 16 x 16
    // pixels.
    const uint32_t target = gl.CreateTexture(GL_TEXTURE_2D, 3, 1, 64, 64, 1);
    GLObjectHandle framebuffer = gl.GenFramebuffer();
    // The draw binding receives the blit and the read binding serves glReadPixels, hence both.
    gl.BindFramebuffer(0, framebuffer);
    gl.BindFramebuffer(1, framebuffer);
    gl.gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    ASSERT_TRUE(gl.CheckFramebufferStatus(framebuffer));
    gl.gl.glViewport(0, 0, 64, 64);

    TextureBlitProgramGLES blit;
    ASSERT_TRUE(blit.Create(m_State, 0, false));
    // A second Create succeeds without building anything new. Had it replaced the program by one
    // of alpha mode 1, the alpha read back would be 77 and not 255.
    EXPECT_TRUE(blit.Create(m_State, 1, true)); // the first program stays
    blit.DrawFull(m_State, desc.id);

    std::vector<uint8_t> result(64 * 64 * 4);
    gl.gl.glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, result.data());
    // Steps of 7 and 5 still visit all 16 source texels. Pixel (20, 35) belongs to texel (20 / 16,
    // 35 / 16) = (1, 2), so red 80 and green 160 are expected. Row 0 of the upload is row 0 of the
    // readback: the blit does not flip.
    for (int y = 0; y < 64; y += 7)
    {
        for (int x = 0; x < 64; x += 5)
        {
            const uint8_t* got = &result[(y * 64 + x) * 4];
            const uint8_t* want = pixels + ((y / 16) * 4 + x / 16) * 4;
            ASSERT_EQ(got[0], want[0]) << x << "," << y;
            ASSERT_EQ(got[1], want[1]) << x << "," << y;
            ASSERT_EQ(got[2], want[2]);
            ASSERT_EQ(got[3], 255); // alpha mode 0 writes 1
        }
    }

    // An unknown ID draws with texture 0 (black), never another texture.
    blit.DrawFull(m_State, TextureID{424242});
    // Starts at 1, so the zeros below must have come from the framebuffer.
    uint8_t texel[4] = {1, 1, 1, 1};
    gl.gl.glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    EXPECT_EQ(texel[0], 0);
    EXPECT_EQ(texel[2], 0);
    // The earlier texture must be gone from unit 0 in the wrapper's own record too, or a later
    // bind could be skipped wrongly.
    EXPECT_EQ(gl.GetUnitTexture(0), 0u);

    // A rectangle blit keeps the viewport.
    blit.BlitRect(m_State, 4, 4, desc.id, {0, 0, 2, 2}, {0, 0, 8, 8});
    // glGetIntegerv writes four values: x, y, width and height. The width must still be the 64 set
    // before the first blit, although the rectangle was smaller.
    GLint viewport[4];
    gl.gl.glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 64);

    blit.Destroy(m_State);
    EXPECT_EQ(blit.GetProgram(), 0u);
    gl.DeleteFramebuffer(framebuffer, GLObjectHandle{0, gl.GetContext()});
    // DeleteTexture overwrites the name it is given, and target is const, so it needs a copy.
    uint32_t targetName = target;
    gl.DeleteTexture(targetName);
    gl.DeleteTexture(record.name);
    // The registry holds its own copy of the record with the name just deleted. Dropping it keeps
    // later lookups of this ID from finding a dead texture.
    DestroyTextureRecordGLES(desc.id);
    EXPECT_TRUE(gl.CheckErrors("blit test", "", 0));
}

// Gives each level its own colour and reads back one from the middle of the chain, so a wrong
// offset or a level stored in the wrong place changes the result.
TEST_F(LiveGLESTest, UploadedMipLevelsReadBack)
{
    GLWrapperGLES& gl = GL();
    const int mips = GetMipChainLength(64, 64, 1);
    std::vector<uint8_t> data(GetMipChainSize(64, 64, kTexFormatRGBA32, mips));
    // The levels lie one after another without gaps, largest first, and this is the byte offset at
    // which the current one starts. 64 x 64 has 7 levels, so the largest red is 6 * 30 = 180.
    size_t at = 0;
    for (int level = 0; level < mips; ++level)
    {
        const size_t bytes = GetMipLevelSize(64, 64, kTexFormatRGBA32, level);
        for (size_t i = 0; i < bytes; i += 4)
        {
            data[at + i] = static_cast<uint8_t>(level * 30);
            data[at + i + 1] = 255;
            data[at + i + 2] = static_cast<uint8_t>(255 - level * 30);
            data[at + i + 3] = 255;
        }
        at += bytes;
    }
    TextureRecordGLES record;
    TextureUploadDesc desc;
    desc.id = TextureID{9002};
    desc.format = kTexFormatRGBA32;
    desc.data = data.data();
    desc.dataSize = data.size();
    desc.width = desc.height = 64;
    desc.mipCount = mips;
    EXPECT_EQ(UploadTextureLevels(gl, record, desc), data.size());
    EXPECT_EQ(record.mipCount, mips);
    uint8_t texel[4] = {};
    // Level 3 is 8 x 8, so (2, 3) lies inside it. Its colour is 3 * 30 = 90 red and 255 - 90 = 165
    // blue; a neighbouring level would give 60 or 120 red.
    ReadTexel(gl, record.name, 3, 2, 3, texel);
    EXPECT_EQ(texel[0], 90);
    EXPECT_EQ(texel[1], 255);
    EXPECT_EQ(texel[2], 165);
    gl.DeleteTexture(record.name);
}

// UploadTextureLevels must measure each level against dataSize before it reads, keep the levels
// that fit, and report the shortage with the texture's ID.
TEST_F(LiveGLESTest, ShortUploadDataIsLoggedAndNeverOverread)
{
    GLWrapperGLES& gl = GL();
    const int mips = 7; // 64 .. 1
    // 64 x 64 RGBA with 7 levels takes 21844 bytes. One byte less leaves 3 of the 4 bytes the 1 x
    // 1 level needs, so six levels or 21840 bytes are uploaded.
    const size_t full = GetMipChainSize(64, 64, kTexFormatRGBA32, mips);
    // An exact-size heap block: any read past it trips the address sanitizer.
    std::vector<uint8_t> data(full - 1, 0x40);
    TextureRecordGLES record;
    TextureUploadDesc desc;
    desc.id = TextureID{9003};
    desc.format = kTexFormatRGBA32;
    desc.data = data.data();
    desc.dataSize = data.size();
    desc.width = desc.height = 64;
    desc.mipCount = mips;
    ConsoleCapture console;
    const size_t uploaded = UploadTextureLevels(gl, record, desc);
    EXPECT_EQ(uploaded, GetMipChainSize(64, 64, kTexFormatRGBA32, mips - 1));
    EXPECT_TRUE(console.Contains("Texture 9003")) << console.Text();

    // A cube whose faces are not all there uploads only what every face has.
    TextureRecordGLES cube;
    TextureUploadDesc cubeDesc = desc;
    cubeDesc.id = TextureID{9004};
    cubeDesc.dimension = kTexDimCUBE;
    cubeDesc.mipCount = 1;
    // Faces start 16384 bytes apart. The 21843 bytes hold the first face but end within the
    // second, so no level is complete on all six faces and nothing is uploaded.
    cubeDesc.faceStride = 64 * 64 * 4;
    EXPECT_EQ(UploadTextureLevels(gl, cube, cubeDesc), 0u);
    // Zero width does nothing.
    TextureRecordGLES none;
    TextureUploadDesc empty = desc;
    // The check on the size comes before a texture name is made, so the record keeps name 0 and
    // there is nothing to delete.
    empty.width = 0;
    EXPECT_EQ(UploadTextureLevels(gl, none, empty), 0u);
    EXPECT_EQ(none.name, 0u);
    gl.DeleteTexture(record.name);
    gl.DeleteTexture(cube.name);
}

// Follows three kinds of input that are not stored as given: reordered channels, a compressed
// format that is decoded, and one that cannot be decoded. The return value is the size of what was
// stored, not of what was passed in.
TEST_F(LiveGLESTest, UploadsConvertToTheStoredFormat)
{
    GLWrapperGLES& gl = GL();
    // ARGB32 (bytes a, r, g, b) is stored as RGBA32; PVRTC, which the driver lacks, as decoded RGBA.
    std::vector<uint8_t> data(16 * 16 * 4);
    for (size_t i = 0; i < data.size(); i += 4)
        data[i] = 0x80, data[i + 1] = 10, data[i + 2] = 20, data[i + 3] = 30;
    TextureRecordGLES record;
    TextureUploadDesc desc;
    desc.id = TextureID{9005};
    desc.format = kTexFormatARGB32;
    desc.data = data.data();
    desc.dataSize = data.size();
    desc.width = desc.height = 16;
    EXPECT_EQ(UploadTextureLevels(gl, record, desc), data.size());
    uint8_t texel[4] = {};
    ReadTexel(gl, record.name, 0, 5, 5, texel);
    // The four channels all differ, so any wrong order is visible: source bytes 0x80, 10, 20, 30
    // have to come back as 10, 20, 30, 0x80.
    EXPECT_EQ(texel[0], 10);
    EXPECT_EQ(texel[1], 20);
    EXPECT_EQ(texel[2], 30);
    EXPECT_EQ(texel[3], 0x80);
    gl.DeleteTexture(record.name);

    // Every PVRTC block: colour B opaque white, modulation all B.
    std::vector<uint8_t> blocks(GetImageSize(16, 16, kTexFormatPVRTC_RGB4));
    // A block takes 8 bytes, the modulation word first and the colour word after it. 16 x 16 at 4
    // bits a texel makes 128 bytes, or 16 blocks.
    for (size_t i = 0; i < blocks.size(); i += 8)
    {
        const uint32_t modulation = 0xFFFFFFFFu, colour = 0xFFFF8000u;
        memcpy(&blocks[i], &modulation, 4);
        memcpy(&blocks[i + 4], &colour, 4);
    }
    TextureRecordGLES decoded;
    // The description is used again with its size of 16 x 16 and its single level; the ID, format
    // and data are what changes.
    desc.id = TextureID{9007};
    desc.format = kTexFormatPVRTC_RGB4;
    desc.data = blocks.data();
    desc.dataSize = blocks.size();
    ConsoleCapture console;
    // 1024 bytes of decoded RGBA, although 128 bytes of blocks went in.
    EXPECT_EQ(UploadTextureLevels(gl, decoded, desc), 16u * 16u * 4u);
    EXPECT_TRUE(console.Contains("WARNING: PVRTC texture format is not supported, decompressing texture\n"));
    ReadTexel(gl, decoded.name, 0, 7, 9, texel);
    EXPECT_EQ(texel[0], 255);
    EXPECT_EQ(texel[2], 255);
    gl.DeleteTexture(decoded.name);

    // A format without a decoder is stored as zeros, never as uninitialised memory.
    if (!gl.Caps().supportsTextureFormat[kTexFormatATC_RGB4])
    {
        // The input is all 0xFF, so zeros in the texture cannot be a copy of it.
        std::vector<uint8_t> atc(GetImageSize(16, 16, kTexFormatATC_RGB4), 0xFF);
        TextureRecordGLES undecoded;
        desc.id = TextureID{9008};
        desc.format = kTexFormatATC_RGB4;
        desc.data = atc.data();
        desc.dataSize = atc.size();
        EXPECT_EQ(UploadTextureLevels(gl, undecoded, desc), 16u * 16u * 4u);
        // Set to 1 beforehand: a failed read would leave these values and fail the test, where
        // zeros would pass unnoticed.
        uint8_t zero[4] = {1, 1, 1, 1};
        ReadTexel(gl, undecoded.name, 0, 3, 3, zero);
        EXPECT_EQ(zero[0], 0);
        EXPECT_EQ(zero[3], 0);
        gl.DeleteTexture(undecoded.name);
    }
    EXPECT_TRUE(gl.CheckErrors("converted uploads", "", 0));
}

TEST_F(LiveGLESTest, SupportedCompressedFormatsUploadAsTheyAre)
{
    GLWrapperGLES& gl = GL();
    // ETC2 RGBA8 and ASTC 4x4, 8 x 8 with all mips; zero blocks decode to defined pixels.
    for (int format : {static_cast<int>(kTexFormatETC2_RGBA8), static_cast<int>(kTexFormatASTC_RGBA_4x4)})
    {
        // 8 x 8 has four levels: 8, 4, 2 and 1.
        const int mips = GetMipChainLength(8, 8, 1);
        std::vector<uint8_t> data(GetMipChainSize(8, 8, format, mips), 0);
        TextureRecordGLES record;
        TextureUploadDesc desc;
        desc.id = TextureID{9006};
        desc.format = format;
        desc.data = data.data();
        desc.dataSize = data.size();
        desc.width = desc.height = 8;
        desc.mipCount = mips;
        ConsoleCapture console;
        // Both formats use 16 bytes for a 4 x 4 block. For ETC2 the two levels kept take 64 + 16 =
        // 80 bytes, and the return value leaves out the dropped levels.
        const size_t uploaded = UploadTextureLevels(gl, record, desc);
        // The chain stops at 4 x 4 blocks for ETC2: 8 x 8 and 4 x 4.
        EXPECT_EQ(record.mipCount, format == kTexFormatETC2_RGBA8 ? 2 : mips);
        EXPECT_EQ(uploaded, GetMipChainSize(8, 8, format, record.mipCount)) << format;
        // The message about decompressing would mean that the upload took the path for formats the
        // driver lacks.
        EXPECT_FALSE(console.Contains("decompressing")) << format;
        EXPECT_TRUE(gl.CheckErrors("compressed upload", "", 0)) << format << console.Text();
        gl.DeleteTexture(record.name);
    }
}

// Checks the three ways of changing part of a texture or copying between textures. Red and green
// mark opposite corners, so a flip or an offset in any of them is seen.
TEST_F(LiveGLESTest, FramebufferBlitSubImageAndImageCopy)
{
    GLWrapperGLES& gl = GL();
    // Source texture: cleared to a colour through its framebuffer, then a 2 x 2 corner replaced.
    uint32_t source = gl.CreateTexture(GL_TEXTURE_2D, 3, 1, 8, 8, 1);
    uint32_t destination = gl.CreateTexture(GL_TEXTURE_2D, 3, 1, 8, 8, 1);
    GLObjectHandle sourceFramebuffer = gl.GenFramebuffer();
    GLObjectHandle destinationFramebuffer = gl.GenFramebuffer();
    gl.BindFramebuffer(0, sourceFramebuffer);
    // Attaching goes through the draw binding here, so each framebuffer has to be bound on index 0
    // before its own texture is attached.
    gl.gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, source, 0);
    gl.BindFramebuffer(0, destinationFramebuffer);
    gl.gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, destination, 0);
    // The destination was bound last. Without this bind the clear would go to the wrong texture.
    gl.BindFramebuffer(0, sourceFramebuffer);
    gl.gl.glViewport(0, 0, 8, 8);
    const float red[4] = {1, 0, 0, 1};
    gl.Clear(GL_COLOR_BUFFER_BIT, red, false, 0, 1.0f);
    const uint8_t green[2 * 2 * 4] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    // Covers texels 6 and 7 in both directions, which is the corner farthest from the origin.
    UploadTextureSubImage(gl, source, kTexFormatRGBA32, green, sizeof(green), 0, 6, 6, 2, 2);
    {
        ConsoleCapture console;
        // 15 bytes where 2 * 2 * 4 = 16 are needed: the whole update is refused. It was aimed at
        // the corner that includes texel (1, 1), which is found still red after the blit.
        UploadTextureSubImage(gl, source, kTexFormatRGBA32, green, sizeof(green) - 1, 0, 0, 0, 2, 2);
        EXPECT_TRUE(console.Contains("16 needed"));
    }

    // Blit needs bindings of its own to do the copy, so the caller's draw framebuffer has to be
    // restored afterwards.
    const GLObjectHandle drawBefore = gl.GetBoundFramebuffer(0);
    gl.Blit(sourceFramebuffer, 3, destinationFramebuffer, 8, 8, 0);
    EXPECT_EQ(gl.GetBoundFramebuffer(0), drawBefore);
    uint8_t texel[4] = {};
    ReadTexel(gl, destination, 0, 1, 1, texel);
    EXPECT_EQ(texel[0], 255);
    EXPECT_EQ(texel[1], 0);
    ReadTexel(gl, destination, 0, 7, 7, texel);
    EXPECT_EQ(texel[0], 0);
    EXPECT_EQ(texel[1], 255);

    if (gl.Caps().glesHasCopyImage)
    {
        uint32_t copy = gl.CreateTexture(GL_TEXTURE_2D, 3, 1, 8, 8, 1);
        // Moves the green 2 x 2 corner from (6, 6) to (0, 0), so green at the origin proves that
        // both offsets were used.
        gl.CopyTextureImage(source, GL_TEXTURE_2D, 0, 6, 6, 0, copy, GL_TEXTURE_2D, 0, 0, 0, 0, 1, 1, 2, 2, 1);
        ReadTexel(gl, copy, 0, 0, 0, texel);
        EXPECT_EQ(texel[1], 255);
        gl.DeleteTexture(copy);
    }
    gl.BindFramebuffer(0, GLObjectHandle{0, gl.GetContext()});
    gl.DeleteFramebuffer(sourceFramebuffer, GLObjectHandle{0, gl.GetContext()});
    gl.DeleteFramebuffer(destinationFramebuffer, GLObjectHandle{0, gl.GetContext()});
    gl.DeleteTexture(source);
    gl.DeleteTexture(destination);
    EXPECT_TRUE(gl.CheckErrors("blit and copy", "", 0));
}

// Takes a buffer through its life in the pool: acquired, filled, marked as used by the GPU,
// released, pending until its fence has passed, then handed out again.
TEST_F(LiveGLESTest, BufferPoolWithRealFences)
{
    DataBufferPoolGLES& pool = DataBufferPoolGLES::Get();
    DataBufferGLES* buffer = pool.Acquire(1000, kDataBufferConstants, true);
    std::vector<uint8_t> bytes(1000, 3);
    buffer->Upload(0, 1000, bytes.data());
    buffer->MarkUsed();
    buffer->Release();
    // The buffer was marked as used, so Release cannot hand it out again at once: the GPU may
    // still be reading it.
    EXPECT_EQ(pool.GetPendingCount(), 1u);
    // Each round submits work and lets the pool look at its pending buffers again. The fence has
    // three frames to pass.
    for (int i = 0; i < 3; ++i)
    {
        GL().Submit(1);
        pool.EndOfFrame();
    }
    EXPECT_EQ(pool.GetPendingCount(), 0u);
    // A request for 900 bytes is met by the free 1000-byte buffer, so the same object comes back
    // and no new one is made.
    EXPECT_EQ(pool.Acquire(900, kDataBufferConstants, false), buffer);
    buffer->Release();
    EXPECT_TRUE(GL().CheckErrors("pool test", "", 0));
}

// The ES 2.0 paths on the same driver: an ES 2 context at level 1 (extension string, pixel format as
// internal format, GLSL without a version line).
TEST(LiveGLES2, Level1UploadsAndBlits)
{
    // The fixture makes an ES 3 context, so this test sets up and clears away everything itself.
    ScopedTextureIdMap registry;
    const char* reason = nullptr;
    if (!EAGLContext::IsAvailable(&reason))
        GTEST_SKIP() << "No OpenGL ES context: " << (reason != nullptr ? reason : "unknown");
    EAGLContext* context = EAGLContext::Create(kEAGLRenderingAPIOpenGLES2);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(context));
    {
        // The inner block ends the wrapper's life before the context is destroyed, since the
        // wrapper's GL objects belong to that context.
        GLWrapperGLES gl;
        int level = kGLContextLevelES2;
        {
            ConsoleCapture quiet;
            gl.Init(level);
        }
        gl.ResetState();
        EXPECT_EQ(level, 1);
        EXPECT_EQ(gl.Caps().shaderLevel, 30);
        EXPECT_TRUE(gl.HasExtension("GL_EXT_texture_format_BGRA8888"));

        uint8_t pixels[4 * 4 * 4];
        // Red, green and blue all differ, so swapped channels would show in the result.
        for (size_t i = 0; i < sizeof(pixels); i += 4)
        {
            pixels[i] = 10;
            pixels[i + 1] = 200;
            pixels[i + 2] = 30;
            pixels[i + 3] = 255;
        }
        TextureRecordGLES record;
        TextureUploadDesc desc;
        desc.id = TextureID{9101};
        desc.format = kTexFormatRGBA32;
        desc.data = pixels;
        desc.dataSize = sizeof(pixels);
        desc.width = desc.height = 4;
        EXPECT_EQ(UploadTextureLevels(gl, record, desc), sizeof(pixels));
        gl.SetTextureSamplerParams(record.target, 0, 1, 0, false, 2, 0.0f, false);
        *GetOrCreateTextureRecordGLES(desc.id, record.target) = record;

        const uint32_t target = gl.CreateTexture(GL_TEXTURE_2D, 3, 1, 16, 16, 1);
        GLObjectHandle framebuffer = gl.GenFramebuffer();
        // OpenGL ES 2.0 has a single framebuffer binding, so one bind is enough for both drawing
        // and reading.
        gl.BindFramebuffer(0, framebuffer);
        gl.gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        ASSERT_TRUE(gl.CheckFramebufferStatus(framebuffer));
        gl.gl.glViewport(0, 0, 16, 16);
        DeviceStateGLES state;
        // The blit program reaches GL through this pointer, which the fixture would otherwise fill
        // in.
        state.gl = &gl;
        TextureBlitProgramGLES blit;
        ASSERT_TRUE(blit.Create(state, 1, false));
        blit.DrawFull(state, desc.id);
        uint8_t texel[4] = {};
        gl.gl.glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        EXPECT_EQ(texel[0], 10);
        EXPECT_EQ(texel[1], 200);
        EXPECT_EQ(texel[2], 30);
        EXPECT_TRUE(gl.CheckErrors("level 1", "", 0));

        // GL objects go first, then the registry record and the pool, and last the pointer to the
        // current wrapper. All of it has to happen while the wrapper and its context still exist.
        blit.Destroy(state);
        gl.DeleteFramebuffer(framebuffer, GLObjectHandle{0, gl.GetContext()});
        uint32_t targetName = target;
        gl.DeleteTexture(targetName);
        gl.DeleteTexture(record.name);
        DestroyTextureRecordGLES(desc.id);
        DataBufferPoolGLES::Destroy();
        GLWrapperGLES::SetCurrent(nullptr);
    }
    EAGLContext::Destroy(context);
}
