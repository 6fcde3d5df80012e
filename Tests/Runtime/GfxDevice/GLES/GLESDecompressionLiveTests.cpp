// The software decoders against the driver's own decoding of the same blocks: upload the blocks,
// draw the texture's texels into an RGBA8 framebuffer and read them back.
#include "GLESTestSupport.h"
#include "Platform/ASTC/ASTCCodec.h"
#include "Runtime/Images/TextureDecompression.h"
#include "Runtime/Images/TextureFormat.h"
#include "TexelCopyProgram.h"

#include <random>
#include <string>

namespace
{
// Copies every texel of level 0 of a 2D texture into an RGBA8 framebuffer with texelFetch.
std::vector<uint8_t> ReadTextureTexels(GLWrapperGLES& gl, uint32_t texture, int width, int height)
{
    // The stage index passed to CompileShader, 0 for vertex and 4 for fragment, matches the
    // argument position in CreateProgram; the three zeros between leave the other stages empty.
    uint32_t vertex = gl.CompileShader(0, kTexelCopyVertexSource);
    uint32_t fragment = gl.CompileShader(4, kTexelCopyFragmentSource);
    uint32_t program = gl.CreateProgram(vertex, 0, 0, 0, fragment);
    gl.LinkProgram(program);
    EXPECT_TRUE(gl.CheckProgram(program));
    const uint32_t target = gl.CreateTexture(GL_TEXTURE_2D, 3, 1, width, height, 1);
    GLObjectHandle framebuffer = gl.GenFramebuffer();
    // Bound at both indices so that the draw writes, and glReadPixels later reads, the same
    // framebuffer.
    gl.BindFramebuffer(0, framebuffer);
    gl.BindFramebuffer(1, framebuffer);
    gl.gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    EXPECT_TRUE(gl.CheckFramebufferStatus(framebuffer));
    gl.gl.glViewport(0, 0, width, height);
    // Raw binds: the texture alone, complete at level 0, with no sampler object over it.
    gl.gl.glActiveTexture(GL_TEXTURE0);
    gl.gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.gl.glBindSampler(0, 0);
    gl.gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // With the maximum level held at 0, completeness rests on level 0 alone, so the same code
    // reads a texture uploaded with one level or with three.
    gl.gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // State left over from earlier work on the context could drop or alter fragments, and the
    // pixels read would then no longer be the fetched texels.
    for (uint32_t capability : {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_BLEND, GL_CULL_FACE})
        gl.gl.glDisable(capability);
    gl.gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // A colour that is neither black nor white: if the draw fails to cover some pixels, they come
    // back as roughly (64, 128, 191, 255) and stand out in a failure message.
    gl.gl.glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    gl.gl.glClear(GL_COLOR_BUFFER_BIT);
    // A fresh vertex array has no attributes enabled, so nothing bound earlier is fetched. The
    // draw supplies only three vertex indices, and the vertex shader has to make its positions
    // from those.
    GLuint vertexArray = 0;
    gl.gl.glGenVertexArrays(1, &vertexArray);
    gl.gl.glBindVertexArray(vertexArray);
    gl.gl.glUseProgram(program);
    gl.gl.glUniform1i(gl.gl.glGetUniformLocation(program, "source"), 0);
    gl.gl.glDrawArrays(GL_TRIANGLES, 0, 3);
    // Rows of four-byte texels are always a multiple of four bytes long, so the default pack
    // alignment adds no padding, even at a width of 6 (24 bytes).
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    gl.gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(gl.gl.glGetError(), 0u);
    gl.gl.glUseProgram(0);
    gl.gl.glBindVertexArray(0);
    gl.gl.glDeleteVertexArrays(1, &vertexArray);
    gl.gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.DeleteFramebuffer(framebuffer, GLObjectHandle{0, gl.GetContext()});
    uint32_t targetName = target;
    gl.DeleteTexture(targetName);
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    return pixels;
}

// Uploads the blocks through the layer's own upload path into a fresh record, then draws them out
// again. With mipCount above 1, data must hold the levels one after another, largest first, but
// only level 0 is returned. The texture is deleted before returning, which lets each call use the
// same id.
std::vector<uint8_t> UploadAndReadBack(GLWrapperGLES& gl, int format, const std::vector<uint8_t>& data, int width,
                                       int height, int mipCount = 1)
{
    TextureRecordGLES record;
    TextureUploadDesc desc;
    desc.id = TextureID{9301};
    desc.format = format;
    desc.data = data.data();
    desc.dataSize = data.size();
    desc.width = width;
    desc.height = height;
    desc.mipCount = mipCount;
    EXPECT_GT(UploadTextureLevels(gl, record, desc), 0u);
    // Checked before the read-back so that a GL error from the upload is reported here, with its
    // format, and not by the glGetError after the draw.
    EXPECT_TRUE(gl.CheckErrors("compressed upload", "", 0)) << format;
    std::vector<uint8_t> pixels = ReadTextureTexels(gl, record.name, width, height);
    gl.DeleteTexture(record.name);
    return pixels;
}

std::vector<uint8_t> SoftwareDecode(int format, const std::vector<uint8_t>& data, int width, int height)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    EXPECT_TRUE(DecompressImage(format, kTexFormatRGBA32, width, height, data.data(), width, height, pixels.data()));
    return pixels;
}

// The first pixel where two RGBA images differ by more than the tolerance, or -1.
int FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance)
{
    // The index counts bytes, so dividing by 4 gives the pixel: byte 21 is the second channel of
    // pixel 5.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i])) > tolerance)
            return static_cast<int>(i / 4);
    return a.size() == b.size() ? -1 : 0;
}

// Expects a real pixel index, so callers test for -1 first. The first image is labelled software
// and the second driver, which fixes the argument order. Pixel 70 at width 64 prints as (6, 1).
std::string DescribePixel(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int pixel, int width)
{
    char text[160];
    snprintf(text, sizeof(text), "pixel (%d, %d): software %d %d %d %d, driver %d %d %d %d", pixel % width,
             pixel / width, a[pixel * 4], a[pixel * 4 + 1], a[pixel * 4 + 2], a[pixel * 4 + 3], b[pixel * 4],
             b[pixel * 4 + 1], b[pixel * 4 + 2], b[pixel * 4 + 3]);
    return text;
}

// Keeps the low eight bits of each draw. The generator is passed by reference, so successive calls
// continue one seeded sequence and a failure can be repeated.
std::vector<uint8_t> RandomBytes(std::mt19937& random, size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

// ASTC blocks of a footprint: mostly blocks the LDR profile decodes (found by drawing random
// blocks), with raw random blocks and void-extent blocks mixed in.
std::vector<uint8_t> ASTCTestBlocks(std::mt19937& random, int edge, int count)
{
    // The decoder's tables are built by its first image decode.
    uint8_t scratch[16 * 4] = {};
    const uint8_t zeros[16] = {};
    DecompressImage(kTexFormatASTC_RGBA_4x4, kTexFormatRGBA32, 4, 4, zeros, 4, 4, scratch);
    std::vector<uint8_t> blocks;
    const astc::BlockFootprint footprint = {edge, edge, 1};
    for (int i = 0; i < count; ++i)
    {
        astc::PhysicalBlock physical;
        // Of the 144 blocks made for a footprint, nine are void-extent (i = 5, 21, ... 133) and
        // nine are raw (i = 11, 27, ... 139).
        if (i % 16 == 5)
        {
            // Void extent: mode bits 0x1FC, the extent all ones, a random colour.
            const uint64_t low = 0x1FCull | (3ull << 10) | (0xFFFFFFFFFFFFFull << 12);
            // The upper eight bytes hold four 16-bit channels. Bit 9 of the low word stays clear,
            // which marks them as normalised values and not half floats. Copying whole words puts
            // the mode bits in the first bytes only on a little-endian host.
            const uint64_t colour = (static_cast<uint64_t>(random()) << 32) | random();
            memcpy(physical.bytes, &low, 8);
            memcpy(physical.bytes + 8, &colour, 8);
        }
        else
        {
            astc::SymbolicBlock symbolic;
            // Draws until the decoder accepts the block for this footprint. A raw slot leaves
            // after its first draw, valid or not, so error blocks are compared too. The cap bounds
            // the search; if it runs out, the last draw is used as it is.
            for (int attempt = 0; attempt < 1000; ++attempt)
            {
                for (uint8_t& b : physical.bytes)
                    b = static_cast<uint8_t>(random());
                astc::PhysicalToSymbolic(footprint, physical, &symbolic);
                if (!symbolic.error || i % 16 == 11)
                    break;
            }
        }
        blocks.insert(blocks.end(), physical.bytes, physical.bytes + 16);
    }
    return blocks;
}
} // namespace

// Random blocks hit every mode of these formats (ETC2's T, H and planar modes included).
TEST_F(LiveGLESTest, ETCAndDXTBlocksDecodeAsTheDriverDecodesThem)
{
    struct Case
    {
        int format;
        int tolerance;
    };
    // The driver interpolates DXT's thirds and sevenths in its own fixed point: within two.
    const Case cases[] = {{kTexFormatETC_RGB4, 0},   {kTexFormatETC2_RGB, 0}, {kTexFormatETC2_RGBA1, 0},
                          {kTexFormatETC2_RGBA8, 0}, {kTexFormatDXT1, 2},     {kTexFormatDXT3, 2},
                          {kTexFormatDXT5, 2}};
    std::mt19937 random(42);
    for (const Case& c : cases)
    {
        // Without native support the upload could fall back to the software decoder, and the test
        // would compare that decoder with itself.
        ASSERT_TRUE(GL().Caps().supportsTextureFormat[c.format]) << c.format;
        const int size = 64; // 256 random blocks per format
        // 2048 bytes for the formats with 8-byte blocks, 4096 for those with 16-byte blocks.
        const std::vector<uint8_t> data = RandomBytes(random, GetImageSize(size, size, c.format));
        const std::vector<uint8_t> software = SoftwareDecode(c.format, data, size, size);
        const std::vector<uint8_t> driver = UploadAndReadBack(GL(), c.format, data, size, size);
        const int pixel = FirstDifference(software, driver, c.tolerance);
        EXPECT_EQ(pixel, -1) << "format " << c.format << " "
                             << (pixel >= 0 ? DescribePixel(software, driver, pixel, size) : "");
    }
}

TEST_F(LiveGLESTest, ASTCBlocksDecodeWithinOneOfTheDriver)
{
    std::mt19937 random(1234);
    // Relies on the RGB footprints being consecutive enum values, from 4x4 up to 12x12.
    for (int format = kTexFormatASTC_RGB_4x4; format <= kTexFormatASTC_RGB_12x12; ++format)
    {
        ASSERT_TRUE(GL().Caps().supportsTextureFormat[format]);
        const int edge = GetASTCBlockEdge(format);
        const int blocks = 12; // 144 blocks per footprint
        const int size = blocks * edge;
        const std::vector<uint8_t> data = ASTCTestBlocks(random, edge, blocks * blocks);
        // An ASTC block takes 16 bytes whatever its footprint, so each pass has 144 * 16 = 2304
        // bytes while the image grows from 48 to 144 texels a side.
        ASSERT_EQ(data.size(), GetImageSize(size, size, format));
        const std::vector<uint8_t> software = SoftwareDecode(format, data, size, size);
        const std::vector<uint8_t> driver = UploadAndReadBack(GL(), format, data, size, size);
        const int pixel = FirstDifference(software, driver, 1);
        if (pixel >= 0)
        {
            // Turns the pixel into its block's index. With edge 6 and size 72, pixel 1000 is at
            // (64, 13), so block column 10 of row 2: 2 * 12 + 10 = 34, whose bytes start at 544.
            const int block = (pixel / size / edge) * blocks + (pixel % size) / edge;
            std::string bytes;
            for (int i = 0; i < 16; ++i)
                bytes += std::to_string(data[block * 16 + i]) + " ";
            ADD_FAILURE() << "footprint " << edge << " " << DescribePixel(software, driver, pixel, size) << " block "
                          << bytes;
        }
    }
}

TEST_F(LiveGLESTest, SixBySixETCUploadsWholeBlocks)
{
    // 2 x 2 blocks; the level's size counts whole blocks, as the driver expects.
    std::mt19937 random(3);
    for (int format : {kTexFormatETC_RGB4, kTexFormatETC2_RGBA8})
    {
        // Four blocks make 32 bytes for ETC_RGB4 and 64 for ETC2_RGBA8. The right and bottom
        // blocks reach past the image, and their outer texels must be dropped without shifting the
        // rows.
        const std::vector<uint8_t> data = RandomBytes(random, GetImageSize(6, 6, format));
        const std::vector<uint8_t> driver = UploadAndReadBack(GL(), format, data, 6, 6);
        EXPECT_EQ(FirstDifference(SoftwareDecode(format, data, 6, 6), driver, 0), -1) << format;
    }
}

TEST_F(LiveGLESTest, WithoutExtensionsASTCIsDecodedOncePerUpload)
{
    std::mt19937 random(99);
    const int size = 32;
    const int mips = 3;
    const int format = kTexFormatASTC_RGBA_4x4;
    std::vector<uint8_t> data;
    // Levels of 32, 16 and 8 texels take 64, 16 and 4 blocks, packed back to back: 84 blocks or
    // 1344 bytes.
    for (int level = 0; level < mips; ++level)
    {
        const int edge = std::max(1, size >> level);
        const int blocks = (edge + 3) / 4;
        const std::vector<uint8_t> levelData = ASTCTestBlocks(random, 4, blocks * blocks);
        data.insert(data.end(), levelData.begin(), levelData.end());
    }
    const std::vector<uint8_t> native = UploadAndReadBack(GL(), format, data, size, size, mips);

    // Must be in force before plain.Init below, since the assertion after it depends on the
    // capabilities found with extensions turned off.
    ScopedCommandLine commandLine({"-no-extensions"});
    GLWrapperGLES plain;
    {
        ConsoleCapture quiet;
        int level = kGLContextLevelES3;
        plain.Init(level);
        plain.ResetState();
    }
    ASSERT_FALSE(plain.Caps().supportsTextureFormat[format]);
    // Capture starts after initialisation, so the text searched below comes from the upload and
    // read-back alone.
    ConsoleCapture console;
    const std::vector<uint8_t> decoded = UploadAndReadBack(plain, format, data, size, size, mips);
    const std::string text = console.Text();
    const std::string warning = "WARNING: ASTC texture format is not supported, decompressing texture\n";
    size_t count = 0;
    // Three levels are uploaded, so a count of one shows that the warning is given per upload and
    // not per level.
    for (size_t at = text.find(warning); at != std::string::npos; at = text.find(warning, at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << text;
    // The driver's own decoding, read earlier through the first wrapper, is the reference, with
    // the same tolerance of one as the footprint test. Only level 0 is compared.
    const int pixel = FirstDifference(decoded, native, 1);
    EXPECT_EQ(pixel, -1) << (pixel >= 0 ? DescribePixel(decoded, native, pixel, size) : "");
    // plain is a local and is destroyed when the test returns, so the fixture's wrapper has to be
    // the current one again before that.
    GLWrapperGLES::SetCurrent(m_Wrapper.get());
}
