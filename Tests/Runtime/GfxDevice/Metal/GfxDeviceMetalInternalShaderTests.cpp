/*
 * Drives the blit, clear and attachment helpers of the Metal device directly and checks what they
 * leave behind: descriptors, encoder counts, texture views and finished pixels. The blit is a
 * two-step affair, in which Prepare fixes the target and the pipeline and a later Blit names just
 * the source, slice and level to read. The first tests compare recorded state, while the last two
 * let the work run and read the textures back on the CPU. A test that draws therefore begins a
 * frame first, and one that reads results ends and commits its work before looking.
 */
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/MetalInternalShaders.h"
#include "Runtime/ShaderData/TextureDimension.h"
#include "Tests/Runtime/GfxDevice/Metal/MetalDeviceFixture.h"

#include <string>

namespace
{
// Makes an 8 by 8 texture, so four levels are the full chain of 8, 4, 2 and 1 texels. Width and
// height are set together because a cube's faces must be square.
MTLRef<MTLTexture> Texture(MTLDevice& device, MTLTextureType type, uint32_t format, uint32_t levels)
{
    MTLTextureDescriptor desc;
    desc.textureType = type;
    desc.pixelFormat = format;
    desc.width = desc.height = 8;
    desc.mipmapLevelCount = levels;
    return device.newTextureWithDescriptor(desc);
}
} // namespace

TEST_F(MetalDeviceTest, TheBlitPipelineIsRebuiltOnlyForAnotherFormat)
{
    ASSERT_NE(nullptr, MakeDevice());
    BlitProgramMetal& blit = D().GetBlitProgram();
    MTLDevice& device = D().GetMetalDevice();
    ASSERT_TRUE(blit.Prepare(device, Texture(device, MTLTextureType2D, MTLPixelFormatBGRA8Unorm, 1)));
    ASSERT_NE(nullptr, blit.pipeline);
    EXPECT_EQ("Final Blit", blit.pipeline->descriptor().label);
    EXPECT_EQ(1, blit.pipelineBuilds);
    MTLRef<MTLTexture> second = Texture(device, MTLTextureType2D, MTLPixelFormatBGRA8Unorm, 1);
    ASSERT_TRUE(blit.Prepare(device, second));
    EXPECT_EQ(1, blit.pipelineBuilds);
    // The target is replaced although the pipeline is kept. A Prepare that returned early on a
    // matching format would leave the blit drawing into the previous texture.
    EXPECT_EQ(second, blit.target);
    ASSERT_TRUE(blit.Prepare(device, Texture(device, MTLTextureType2D, MTLPixelFormatRGBA8Unorm, 1)));
    EXPECT_EQ(2, blit.pipelineBuilds);
    EXPECT_EQ(uint32_t(MTLPixelFormatRGBA8Unorm), blit.pipeline->descriptor().colorAttachments[0].pixelFormat);
}

TEST_F(MetalDeviceTest, BlitsFromAFaceOrALevelReadAView)
{
    ASSERT_NE(nullptr, MakeDevice());
    BlitProgramMetal& blit = D().GetBlitProgram();
    MTLDevice& device = D().GetMetalDevice();
    // Blit takes no target argument, so this call has to come first: it decides where the passes
    // below draw.
    ASSERT_TRUE(blit.Prepare(device, Texture(device, MTLTextureType2D, MTLPixelFormatRGBA8Unorm, 1)));
    MTLRef<MTLTexture> cube = Texture(device, MTLTextureTypeCube, MTLPixelFormatRGBA8Unorm, 1);
    MTLRef<MTLTexture> mipped = Texture(device, MTLTextureType2D, MTLPixelFormatRGBA8Unorm, 4);
    const struct
    {
        MTLRef<MTLTexture> source;
        uint32_t slice, level;
        bool view;
    } rows[] = {{mipped, 0, 0, false}, {cube, 3, 0, true}, {mipped, 0, 1, true}};
    D().BeginFrame();
    for (const auto& row : rows)
    {
        // The rows share one command buffer, whose encoder count keeps growing, so each row is
        // measured against the count just before its own blit.
        const int before = D().GetCurrentCommandBuffer()->renderEncoderCount();
        MTLRef<MTLTexture> read = blit.Blit(D(), row.source, row.slice, row.level, 0, 0);
        EXPECT_EQ(before + 1, D().GetCurrentCommandBuffer()->renderEncoderCount());
        ASSERT_NE(nullptr, read);
        // A texture read directly has no parent, which is how the first row shows that no view was
        // made. The cube row expects a plain 2D texture whose parent is the cube, so that a shader
        // taking a 2D texture can read one face.
        EXPECT_EQ(row.view ? row.source : nullptr, read->parentTexture());
        EXPECT_EQ(row.view ? MTLTextureType2D : row.source->textureType(), read->textureType());
        EXPECT_EQ(row.level, read->parentRelativeLevel());
        EXPECT_EQ(row.slice, read->parentRelativeSlice());
    }
    // Which texture each pass read is the stand-in's record of its encoder; the view's parent and
    // level and slice say what it shows.
    MTLRef<MTLTexture> view = MTLNewTextureView(mipped, mipped->pixelFormat(), MTLTextureType2D, 1, 0);
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(mipped, view->parentTexture());
    EXPECT_EQ(1u, view->parentRelativeLevel());
    // Level 1 of an 8 texel wide texture is 8 >> 1 = 4 texels wide.
    EXPECT_EQ(4u, view->width());
    // The texture has levels 0 to 3, so level 4 is one past the end and gives null instead of a
    // view.
    EXPECT_EQ(nullptr, MTLNewTextureView(mipped, mipped->pixelFormat(), MTLTextureType2D, 4, 0));
    EXPECT_EQ(3u, MTLNewTextureView(cube, cube->pixelFormat(), MTLTextureType2D, 0, 3)->parentRelativeSlice());

    // Without texture views the blit is skipped with one line.
    GetGraphicsCaps().metalHasTextureViews = false;
    ConsoleCapture log;
    const int before = D().GetCurrentCommandBuffer()->renderEncoderCount();
    // Face 2 of a cube can't be read without a view, so the blit returns null and must do so
    // before opening an encoder, or an empty pass would be left in the command buffer.
    EXPECT_EQ(nullptr, blit.Blit(D(), cube, 2, 0, 0, 0));
    EXPECT_EQ(before, D().GetCurrentCommandBuffer()->renderEncoderCount());
    EXPECT_EQ(1u, log.Count("skipping blit"));
    // The capabilities outlive this test, so the flag is put back. The checks above are EXPECTs,
    // which don't return early and skip this line.
    GetGraphicsCaps().metalHasTextureViews = true;
}

TEST_F(MetalDeviceTest, TheClearProgramsCompileThroughTheLibrary)
{
    ASSERT_NE(nullptr, MakeDevice());
    ClearProgramsMetal& clear = D().GetClearPrograms();
    ASSERT_TRUE(clear.Prepare(D().GetMetalDevice()));
    ASSERT_NE(nullptr, clear.vertex);
    ASSERT_NE(nullptr, clear.fragment);
    EXPECT_NE(nullptr, clear.vertex->GetFunction());
    EXPECT_NE(nullptr, clear.fragment->GetFunction());
    EXPECT_EQ("Hidden/InternalClearMetal", clear.vertex->GetName());
    EXPECT_EQ(kMetalStageFragment, clear.fragment->GetStage());
    // Position and colour take attributes 0 and 1; a channel the program doesn't read answers -1.
    EXPECT_EQ(0, clear.vertex->GetChannelAttribute(kShaderChannelVertex));
    EXPECT_EQ(1, clear.vertex->GetChannelAttribute(kShaderChannelColor));
    EXPECT_EQ(-1, clear.vertex->GetChannelAttribute(kShaderChannelNormal));
    ASSERT_EQ(1u, clear.vertexParams->constantBuffers.size());
    EXPECT_EQ(128, clear.vertexParams->constantBuffers[0].size);
    // The offset in bytes of the world matrix within the 128 byte buffer.
    EXPECT_EQ(0, clear.vertexParams->perDraw[0].location);
    EXPECT_TRUE(ValidateMetalParameters(*clear.vertexParams, "clear"));
    EXPECT_TRUE(clear.Prepare(D().GetMetalDevice())); // made once
    clear.Release(D());
    EXPECT_EQ(nullptr, clear.vertex);
}

TEST_F(MetalDeviceTest, AttachmentsSelectTheirLevelFaceAndSlice)
{
    ASSERT_NE(nullptr, MakeDevice());
    MTLDevice& device = D().GetMetalDevice();
    // Out-of-range values are clamped: mip 9 becomes 3 on a four-level texture, mip -2 becomes 0,
    // face 7 becomes 5 and a negative face or index becomes 0. A 3D target puts its index in the
    // depth plane and leaves the slice at 0, while an array does the reverse.
    const struct
    {
        int dimension, mip, face, index;
        uint32_t level, slice, plane;
    } rows[] = {
        {kTexDim2D, 9, 0, 0, 3, 0, 0},    {kTexDim2D, -2, 0, 0, 0, 0, 0},      {kTexDimCUBE, 1, 7, 0, 1, 5, 0},
        {kTexDimCUBE, 0, -1, 0, 0, 0, 0}, {kTexDim2DArray, 0, 0, -1, 0, 0, 0}, {kTexDim2DArray, 0, 0, 6, 0, 6, 0},
        {kTexDim3D, 0, 0, 2, 0, 0, 2},
    };
    for (const auto& row : rows)
    {
        MTLRenderPassAttachmentDescriptor attachment;
        // The same 2D texture serves each row. The dimension argument alone chooses between face,
        // slice and plane, and the texture supplies the level count for the clamp.
        attachment.texture = Texture(device, MTLTextureType2D, MTLPixelFormatRGBA8Unorm, 4);
        // The value 99 shows that both fields are written each time, including the one that the
        // dimension doesn't use and that must end as 0.
        attachment.slice = attachment.depthPlane = 99;
        SetAttachmentSlice(row.dimension, row.mip, row.face, row.index, attachment);
        EXPECT_EQ(row.level, attachment.level) << row.dimension << " " << row.mip;
        EXPECT_EQ(row.slice, attachment.slice) << row.dimension << " " << row.face << " " << row.index;
        EXPECT_EQ(row.plane, attachment.depthPlane) << row.dimension;
    }
    MTLRenderPassAttachmentDescriptor empty;
    // With no texture there is no level count to clamp against, so the level falls back to 0 even
    // though mip 5 was asked for.
    SetAttachmentSlice(kTexDim2D, 5, 0, 0, empty);
    EXPECT_EQ(0u, empty.level);
}

// The blit's shaders run in the stand-in's executor: its linear clamped sampler spreads a black
// and a white texel over four pixels.
TEST_F(MetalDeviceTest, TheBlitDrawsItsSourceFiltered)
{
    ASSERT_NE(nullptr, MakeDevice());
    BlitProgramMetal& blit = D().GetBlitProgram();
    MTLDevice& device = D().GetMetalDevice();
    MTLRef<MTLTexture> target = device.newTextureWithDescriptor(
        MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatRGBA8Unorm, 4, 1, false));
    MTLRef<MTLTexture> source = device.newTextureWithDescriptor(
        MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatRGBA8Unorm, 2, 1, false));
    const uint8_t texels[8] = {0, 0, 0, 255, 255, 255, 255, 255};
    source->replaceRegion(MTLRegionMake2D(0, 0, 2, 1), 0, texels, 8);
    ASSERT_TRUE(blit.Prepare(device, target));
    ConsoleCapture log;
    D().BeginFrame();
    ASSERT_NE(nullptr, blit.Blit(D(), source, 0, 0, 0, 0));
    // The reference is taken before the frame ends, while this is still the current command
    // buffer, so that the test can wait on the very buffer that holds the blit.
    MTLRef<MTLCommandBuffer> commands = D().GetCurrentCommandBuffer();
    D().EndFrame();
    D().PresentFrame();
    commands->waitUntilCompleted();
    uint8_t pixels[16];
    target->getBytes(pixels, 16, MTLRegionMake2D(0, 0, 4, 1), 0);
    // Pixel x samples the source at (x + 0.5) / 4 * 2 - 0.5 texels, that is -0.25, 0.25, 0.75 and
    // 1.25. Clamped to the two texels these give weights 0, 0.25, 0.75 and 1 for white, and 255
    // times those rounds to 0, 64, 191 and 255.
    const uint8_t expected[4] = {0, 64, 191, 255};
    for (int x = 0; x < 4; ++x)
    {
        EXPECT_EQ(expected[x], pixels[x * 4]) << x;
        EXPECT_EQ(255, pixels[x * 4 + 3]) << x;
    }
    EXPECT_FALSE(log.Contains("not run by the executor")) << log.Text();
}

// A colour-only quad clear inside an open pass: every pixel takes the colour through the clear
// programs, depth and stencil keep what the pass loaded, and the programs and stencil reference
// the device had come back.
TEST_F(MetalDeviceTest, AColourOnlyQuadClearLeavesDepthAndStencil)
{
    ASSERT_NE(nullptr, MakeDevice());
    D().BeginFrame();
    RenderSurfaceHandle color = Color(8, 8, 1, 7);
    RenderSurfaceHandle depth = Depth(8, 8, 1, 2);
    D().SetRenderTargets(Setup(color, depth));
    D().SetViewport(RectInt{0, 0, 8, 8});
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    // These are the values the pass starts from. The quad below must replace the red and leave the
    // depth and the stencil value 7 alone.
    D().Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, red, 0.25f, 7);
    // Opens the pass now, so that the quad is drawn inside it and isn't merged into the clear
    // above.
    D().EnsureRenderPass();
    const GfxStencilDesc stencilDesc = {};
    // Reference 3 differs from the stored 7, so a reference that isn't restored and a stencil that
    // is overwritten can be told apart.
    D().SetStencilState(D().CreateStencilState(stencilDesc), 3);
    GpuProgram* const vertexBefore = D().GetCurrentProgram(kShaderVertex);
    ConsoleCapture log;
    D().GetClearPrograms().ClearWithQuad(D(), kGfxClearColor, green);
    EXPECT_EQ(vertexBefore, D().GetCurrentProgram(kShaderVertex));
    EXPECT_EQ(3, D().GetStencilRef());
    D().EndRenderPass();
    // The surfaces are read on the CPU below, so the pass is ended and its commands committed
    // first. The device then gets a new command buffer to carry on with.
    D().CommitCommandBuffer(true);
    D().StartCommandBuffer();
    EXPECT_FALSE(log.Contains("not run by the executor")) << log.Text();
    auto* c = static_cast<RenderSurfaceMetal*>(color);
    auto* d = static_cast<RenderDepthSurfaceMetal*>(depth);
    const std::vector<uint8_t> pixels = SurfaceTexture(c->texture)->ReadLevel(0, 0);
    int greenPixels = 0;
    for (size_t at = 0; at + 4 <= pixels.size(); at += 4)
        greenPixels += pixels[at] == 0 && pixels[at + 1] == 255 && pixels[at + 2] == 0;
    // 8 times 8 pixels, so a single one left red fails the test.
    EXPECT_EQ(64, greenPixels);
    const std::vector<uint8_t> depthBytes = SurfaceTexture(d->texture)->ReadLevel(0, 0);
    float storedDepth;
    // Texel 27 is column 3 of row 3 (3 * 8 + 3), an inner one, at four bytes per depth value.
    std::memcpy(&storedDepth, depthBytes.data() + 4 * 27, 4);
    // Depth is stored reversed, so the clear to 0.25 reads back as 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(0.75f, storedDepth);
    // Stencil lies in a texture of its own with one byte per texel, hence the index without a
    // factor.
    EXPECT_EQ(7, SurfaceTexture(d->resolveOrStencil)->ReadLevel(0, 0)[27]);
}
