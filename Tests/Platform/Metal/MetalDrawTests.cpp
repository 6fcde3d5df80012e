/*
 * Renders small scenes into an 8x8 RGBA target through the Metal interface and reads the pixels
 * back to check the executor that runs the draws. The fixture compiles one shader source; a test
 * then usually takes a pipeline from Pipeline, opens a pass with Begin, records triangles and
 * closes it with End, after which the textures can be read. Begin clears colour and depth, so
 * passes within a test do not affect each other. Positions and colours are chosen so that the
 * expected bytes can be worked out by hand, and a console capture shows whether the executor
 * refused a draw.
 */
#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalLibrary.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Position and colour per vertex; the fragment function returns the colour, or samples texture
// 0 at the colour's xy.
const char* const kSource = R"(#include <metal_stdlib>
using namespace metal;
struct VIn
{
    float4 position [[attribute(0)]];
    float4 color [[attribute(1)]];
};
struct VOut
{
    float4 position [[position]];
    float4 color;
};
struct Globals
{
    float4 offset;
};
vertex VOut vmain(VIn in [[stage_in]], constant Globals& g [[buffer(1)]])
{
    VOut out;
    out.position = in.position + g.offset;
    out.color = in.color;
    return out;
}
fragment half4 fcolor(VOut in [[stage_in]])
{
    if (in.color.a < 0.01)
        discard_fragment();
    return half4(in.color);
}
fragment half4 ftexture(VOut in [[stage_in]], texture2d<half> tex [[texture(0)]], sampler s [[sampler(0)]])
{
    return tex.sample(s, in.color.xy);
}
fragment half4 fconstant(VOut in [[stage_in]], texture2d<half> tex [[texture(0)]])
{
    constexpr sampler trilinear(filter::linear, mip_filter::linear, address::repeat);
    return tex.sample(trilinear, in.color.xy);
}
)";

// Must match VIn in the shader and the vertex descriptor in Pipeline: position at byte 0, colour
// at byte 16, 32 bytes per vertex.
struct V
{
    float p[4];
    float c[4];
};

class MetalDraw : public ::testing::Test
{
  protected:
    // GoogleTest's ASSERT macros cannot be used in a constructor, so a shader that fails to
    // compile is recorded with EXPECT, together with the reason from the error object.
    MetalDraw() : m_Device(Present())
    {
        MTLRef<NSError> error;
        m_Library = m_Device.newLibraryWithSource(kSource, MTLCompileOptions(), &error);
        EXPECT_NE(nullptr, m_Library) << (error ? error->localizedFailureReason : "");
        m_Queue = m_Device.newCommandQueue();
        m_Target = m_Device.newTextureWithDescriptor(
            MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatRGBA8Unorm, 8, 8, false));
        m_Depth = m_Device.newTextureWithDescriptor(
            MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatDepth32Float, 8, 8, false));
    }
    // Static because it runs in the initializer list, before the fixture's members exist.
    static MetalStandInConfig Present()
    {
        MetalStandInConfig config;
        config.frameworkPresent = true;
        return config;
    }
    // Builds a pipeline from vmain and the named fragment function. With blendAdd the destination
    // factor One keeps what the target holds and adds the new colour to it; without it the new
    // colour replaces the old. The write mask has one bit per channel, red 8, green 4, blue 2 and
    // alpha 1, so 15 writes all four.
    MTLRef<MTLRenderPipelineState> Pipeline(const char* fragment, bool blendAdd = false, uint32_t writeMask = 15)
    {
        MTLRenderPipelineDescriptor desc;
        desc.vertexFunction = m_Library->newFunctionWithName("vmain");
        desc.fragmentFunction = m_Library->newFunctionWithName(fragment);
        desc.colorAttachments[0].pixelFormat = MTLPixelFormatRGBA8Unorm;
        desc.colorAttachments[0].blendingEnabled = blendAdd;
        desc.colorAttachments[0].destinationRGBBlendFactor = blendAdd ? MTLBlendFactorOne : MTLBlendFactorZero;
        desc.colorAttachments[0].writeMask = writeMask;
        desc.colorAttachmentCount = 1;
        desc.depthAttachmentPixelFormat = MTLPixelFormatDepth32Float;
        for (uint32_t a = 0; a < 2; ++a)
        {
            // Attribute 0 starts at byte 0 and attribute 1 at byte 16, both in vertex buffer 0.
            // Buffer 1 is left for the Globals constant.
            desc.vertexDescriptor.attributes[a] = {MTLVertexFormatFloat4, a * 16, 0, true};
        }
        desc.vertexDescriptor.layouts[0] = {sizeof(V), MTLVertexStepFunctionPerVertex, 1, true};
        MTLRef<NSError> error;
        MTLRef<MTLRenderPipelineState> state = m_Device.newRenderPipelineStateWithDescriptor(desc, &error);
        EXPECT_NE(nullptr, state) << (error ? error->localizedFailureReason : "");
        return state;
    }
    // Keeps the command buffer beside its encoder because End needs both, the encoder first.
    struct Pass
    {
        MTLRef<MTLCommandBuffer> commands;
        MTLRef<MTLRenderCommandEncoder> encoder;
    };
    // With a stencil texture: its attachment cleared to `clearStencil`.
    Pass Begin(const MTLRef<MTLTexture>& stencil = nullptr, uint32_t clearStencil = 0)
    {
        Pass pass;
        pass.commands = m_Queue->commandBuffer();
        MTLRenderPassDescriptor desc;
        desc.colorAttachments[0].texture = m_Target;
        desc.colorAttachments[0].loadAction = MTLLoadActionClear;
        desc.colorAttachments[0].storeAction = MTLStoreActionStore;
        desc.depthAttachment.texture = m_Depth;
        desc.depthAttachment.loadAction = MTLLoadActionClear;
        // 1.0 is the farthest depth, so the first quad of a pass gets through a Less test at the
        // depths used here.
        desc.depthAttachment.clearDepth = 1.0;
        // With a null texture the pass has no stencil attachment and the two settings below have
        // nothing to act on.
        desc.stencilAttachment.texture = stencil;
        desc.stencilAttachment.loadAction = MTLLoadActionClear;
        desc.stencilAttachment.clearStencil = clearStencil;
        pass.encoder = pass.commands->renderCommandEncoderWithDescriptor(desc);
        // vmain adds this offset to each position. Binding zeros to buffer 1 here gives every draw
        // of the pass a valid Globals and leaves the positions unchanged.
        const float offset[4] = {0, 0, 0, 0};
        pass.encoder->setVertexBuffer(m_Device.newBufferWithBytes(offset, sizeof(offset), 0), 0, 1);
        return pass;
    }
    // Copies the vertices into a new buffer, so the caller's vector may be a temporary. The
    // pipeline state must be set before this call, and the vertex count should be a multiple of
    // three.
    void Triangles(Pass& pass, const std::vector<V>& vertices)
    {
        pass.encoder->setVertexBuffer(m_Device.newBufferWithBytes(vertices.data(), vertices.size() * sizeof(V), 0), 0,
                                      0);
        pass.encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, uint32_t(vertices.size()), 1);
    }
    // Metal requires the encoder to be ended before its command buffer is committed. The wait
    // makes the results ready for Pixel, Count and getBytes.
    void End(Pass& pass)
    {
        pass.encoder->endEncoding();
        pass.commands->commit();
        pass.commands->waitUntilCompleted();
    }
    // RGBA bytes of pixel (x, y), row 0 at the top.
    std::vector<uint8_t> Pixel(int x, int y) const
    {
        std::vector<uint8_t> out(4);
        // The 8 * 4 is the row stride in bytes. A region of one pixel fills just the four bytes of
        // out.
        m_Target->getBytes(out.data(), 8 * 4, MTLRegionMake2D(uint32_t(x), uint32_t(y), 1, 1), 0);
        return out;
    }
    // Compares the red byte alone: Count(0) also includes pixels that are green, blue or still the
    // clear colour.
    int Count(uint8_t red) const
    {
        int n = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                n += Pixel(x, y)[0] == red;
        return n;
    }

    MTLDevice m_Device;
    MTLRef<MTLLibrary> m_Library;
    MTLRef<MTLCommandQueue> m_Queue;
    // The stride in Pixel and the loops in Count assume the 8x8 size.
    MTLRef<MTLTexture> m_Target, m_Depth;
};

// A quad of two triangles covering the left half, clip space y up (row 0 at the top).
std::vector<V> LeftHalf(float z, const float c[4])
{
    // x from -1 to 0 covers columns 0 to 3 of the target, so the quad fills 4 * 8 = 32 pixels.
    // Both triangles run clockwise on screen and share the diagonal from tr to bl; the culling
    // rows depend on that order.
    const V tl{{-1, 1, z, 1}, {c[0], c[1], c[2], c[3]}}, tr{{0, 1, z, 1}, {c[0], c[1], c[2], c[3]}},
        bl{{-1, -1, z, 1}, {c[0], c[1], c[2], c[3]}}, br{{0, -1, z, 1}, {c[0], c[1], c[2], c[3]}};
    return {tl, tr, bl, tr, br, bl};
}
} // namespace

TEST_F(MetalDraw, TrianglesCoverTheirPixelsOnceWithTheTopLeftRule)
{
    // Additive blending shows any pixel the shared diagonal would draw twice.
    Pass pass = Begin();
    pass.encoder->setRenderPipelineState(Pipeline("fcolor", true));
    const float quarter[4] = {0.25f, 0.5f, 0, 1};
    Triangles(pass, LeftHalf(0.5f, quarter));
    End(pass);
    // 0.25 * 255 is 63.75, stored as 64. A pixel drawn by both triangles would hold about twice
    // that and be missing from this count.
    EXPECT_EQ(32, Count(64)) << "left half, each pixel once";
    EXPECT_EQ(32, Count(0));
    // Column 3 is the last one inside the quad and column 4 the first one outside, so these two
    // pixels pin down the edge.
    EXPECT_EQ((std::vector<uint8_t>{64, 128, 0, 255}), Pixel(3, 7));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 255}), Pixel(4, 0)) << "the clear colour";
}

TEST_F(MetalDraw, DepthCullingWriteMaskAndDiscard)
{
    // The alpha of clear is 0, below the 0.01 at which fcolor discards the fragment, so its blue
    // must never appear.
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, clear[4] = {0, 0, 1, 0};
    MTLDepthStencilDescriptor less;
    less.depthCompareFunction = MTLCompareFunctionLess;
    less.depthWriteEnabled = true;
    const struct
    {
        // Each row draws a red quad at depth 0.5, then a second one at 0.25 or 0.75. In the
        // green-only mask row the red quad writes just its green byte, 0, and the second quad then
        // sets it to 255; the alpha of 255 comes from the clear. In rows that expect black both
        // quads are culled and only the clear colour is left.
        const char* name;
        uint32_t cull, winding, mask;
        bool secondNearer;
        const float* second;
        std::vector<uint8_t> expected;
    } rows[] = {
        {"nearer second wins", MTLCullModeNone, 0, 15, true, green, {0, 255, 0, 255}},
        {"farther second fails the depth test", MTLCullModeNone, 0, 15, false, green, {255, 0, 0, 255}},
        {"discarded fragments write nothing", MTLCullModeNone, 0, 15, true, clear, {255, 0, 0, 255}},
        {"write mask green only", MTLCullModeNone, 0, 4, true, green, {0, 255, 0, 255}},
        // The quads are clockwise on screen: front faces with clockwise winding.
        {"back faces culled keeps them", MTLCullModeBack, 0, 15, true, green, {0, 255, 0, 255}},
        {"front faces culled drops them", MTLCullModeFront, 0, 15, true, green, {0, 0, 0, 255}},
        {"counter-clockwise winding makes them back faces", MTLCullModeBack, 1, 15, true, green, {0, 0, 0, 255}},
    };
    for (const auto& row : rows)
    {
        Pass pass = Begin();
        pass.encoder->setRenderPipelineState(Pipeline("fcolor", false, row.mask));
        pass.encoder->setDepthStencilState(m_Device.newDepthStencilStateWithDescriptor(less));
        pass.encoder->setCullMode(row.cull);
        pass.encoder->setFrontFacingWinding(row.winding);
        Triangles(pass, LeftHalf(0.5f, red));
        Triangles(pass, LeftHalf(row.secondNearer ? 0.25f : 0.75f, row.second));
        End(pass);
        EXPECT_EQ(row.expected, Pixel(1, 1)) << row.name;
    }
}

TEST_F(MetalDraw, PerspectiveInterpolationViewportScissorAndSampling)
{
    // A texture of four texels sampled nearest and linear at the quad's colour as coordinates.
    MTLRef<MTLTexture> texture = m_Device.newTextureWithDescriptor(
        MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatRGBA8Unorm, 2, 1, false));
    // Two texels, black and then red 200, so the red byte tells which one was sampled: u below 0.5
    // gives the first.
    const uint8_t texels[8] = {0, 0, 0, 255, 200, 0, 0, 255};
    texture->replaceRegion(MTLRegionMake2D(0, 0, 2, 1), 0, texels, 8);
    MTLSamplerDescriptor nearest;
    MTLRef<MTLSamplerState> sampler = m_Device.newSamplerStateWithDescriptor(nearest);
    Pass pass = Begin();
    pass.encoder->setRenderPipelineState(Pipeline("ftexture"));
    pass.encoder->setFragmentTexture(texture, 0);
    pass.encoder->setFragmentSamplerState(sampler, 0);
    pass.encoder->setViewport(MTLViewport{0, 0, 16, 8, 0, 1}); // the left half of clip space fills 8 columns
    // Only rows 0 to 3 may be written, although the quad covers all eight.
    pass.encoder->setScissorRect(MTLScissorRect{0, 0, 8, 4});
    // u runs 0..1 across the quad; w = 2 on the right edge bends it (perspective-correct).
    std::vector<V> quad = {{{-1, 1, 0, 1}, {0, 0, 0, 1}},  {{0, 2, 0, 2}, {1, 0, 0, 1}},
                           {{-1, -1, 0, 1}, {0, 0, 0, 1}}, {{0, 2, 0, 2}, {1, 0, 0, 1}},
                           {{0, -2, 0, 2}, {1, 0, 0, 1}},  {{-1, -1, 0, 1}, {0, 0, 0, 1}}};
    // The right-hand vertices are stored multiplied by their w: (0, 2, 0, 2) divides to (0, 1). At
    // column 4 the screen fraction is 4.5 / 8 = 0.5625, and the corrected u is (0.5625 / 2) /
    // (0.4375 + 0.5625 / 2), about 0.39, which picks the black texel.
    Triangles(pass, quad);
    End(pass);
    // Screen-linear u at column 4 would be 0.5625; perspective-correct is below 0.5 (texel 0).
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 255}), Pixel(4, 1));
    // The fraction here is 7.5 / 8 = 0.9375 and the corrected u about 0.88, inside the second
    // texel.
    EXPECT_EQ((std::vector<uint8_t>{200, 0, 0, 255}), Pixel(7, 1));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 255}), Pixel(7, 5)) << "outside the scissor";
}

TEST_F(MetalDraw, MipmappedSamplingTakesItsLevelFromTheScreenDerivatives)
{
    // Levels of one colour each (4x4 red, 2x2 green, 1x1 blue): the pixel's colour shows the level
    // (or the blend of two) that the sampler chose. Across 8 pixels u runs 0..ku, v 0..kv: a pixel
    // steps ku / 2 texels of level 0, so the level of detail is log2(ku / 2).
    MTLRef<MTLTexture> texture = m_Device.newTextureWithDescriptor(
        MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatRGBA8Unorm, 4, 4, true));
    ASSERT_EQ(3u, texture->mipmapLevelCount());
    const uint8_t colours[3][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    for (uint32_t level = 0; level < 3; ++level)
    {
        // The sizes are 4, 2 and 1, one level each, matching the three levels asserted above.
        const uint32_t size = 4u >> level;
        std::vector<uint8_t> texels;
        for (uint32_t i = 0; i < size * size; ++i)
            texels.insert(texels.end(), colours[level], colours[level] + 4);
        texture->replaceRegion(MTLRegionMake2D(0, 0, size, size), level, texels.data(), size * 4);
    }
    // About 2.378; half of it is 2 to the power 0.25, whose log2 is the 0.25 wanted.
    const float quarterUp = 2.0f * std::pow(2.0f, 0.25f); // level of detail 0.25
    const struct
    {
        // Worked levels: k = 4 gives log2(2) = 1, k = 8 gives 2, and k = 16 gives 3, which is held
        // at level 2. At 0.25 the linear mip filter mixes 0.75 * 255 = 191 red with 0.25 * 255 =
        // 64 green, while the nearest filter rounds down to level 0.
        const char* what;
        float ku, kv;
        MTLSamplerMipFilter mip;
        // With ku = 8 and kv = 2 a pixel spans 4 texels by 1. One tap must cover all 4, so level
        // 2; two taps cover 2 each, so level 1; with up to 16 allowed, four taps of 1 texel are
        // enough and level 0 is kept.
        uint32_t anisotropy;
        std::vector<uint8_t> expected;
    } rows[] = {
        {"magnified: level 0", 2, 2, MTLSamplerMipFilterLinear, 1, {255, 0, 0, 255}},
        {"one level down", 4, 4, MTLSamplerMipFilterLinear, 1, {0, 255, 0, 255}},
        {"two levels down", 8, 8, MTLSamplerMipFilterLinear, 1, {0, 0, 255, 255}},
        {"past the last level stays on it", 16, 16, MTLSamplerMipFilterLinear, 1, {0, 0, 255, 255}},
        {"trilinear a quarter of the way to level 1",
         quarterUp,
         quarterUp,
         MTLSamplerMipFilterLinear,
         1,
         {191, 64, 0, 255}},
        {"nearest level at a quarter", quarterUp, quarterUp, MTLSamplerMipFilterNearest, 1, {255, 0, 0, 255}},
        {"not mipmapped: level 0 minified", 8, 8, MTLSamplerMipFilterNotMipmapped, 1, {255, 0, 0, 255}},
        {"no anisotropy: the long axis picks the level", 8, 2, MTLSamplerMipFilterLinear, 1, {0, 0, 255, 255}},
        {"anisotropy 2: two taps one level down", 8, 2, MTLSamplerMipFilterLinear, 2, {0, 255, 0, 255}},
        {"anisotropy 16: four taps suffice at level 0", 8, 2, MTLSamplerMipFilterLinear, 16, {255, 0, 0, 255}},
    };
    // Fills the whole target with one quad whose coordinates run from 0 to ku and 0 to kv. A null
    // sampler leaves slot 0 unbound, as the constexpr sampler rows need.
    const auto draw = [&](const char* fragment, float ku, float kv, const MTLRef<MTLSamplerState>& sampler)
    {
        Pass pass = Begin();
        pass.encoder->setRenderPipelineState(Pipeline(fragment));
        pass.encoder->setFragmentTexture(texture, 0);
        if (sampler != nullptr)
            pass.encoder->setFragmentSamplerState(sampler, 0);
        const V tl{{-1, 1, 0, 1}, {0, 0, 0, 1}}, tr{{1, 1, 0, 1}, {ku, 0, 0, 1}}, bl{{-1, -1, 0, 1}, {0, kv, 0, 1}},
            br{{1, -1, 0, 1}, {ku, kv, 0, 1}};
        Triangles(pass, {tl, tr, bl, tr, br, bl});
        End(pass);
    };
    for (const auto& row : rows)
    {
        MTLSamplerDescriptor desc;
        desc.minFilter = desc.magFilter = MTLSamplerMinMagFilterLinear;
        desc.mipFilter = row.mip;
        desc.maxAnisotropy = row.anisotropy;
        // The coordinates go well past 1, so the texture has to repeat. As each level has a single
        // colour, wrapping never changes the expected value.
        desc.sAddressMode = desc.tAddressMode = MTLSamplerAddressModeRepeat;
        ConsoleCapture log;
        draw("ftexture", row.ku, row.kv, m_Device.newSamplerStateWithDescriptor(desc));
        EXPECT_EQ("", log.Text()) << row.what;
        EXPECT_EQ(row.expected, Pixel(3, 3)) << row.what;
        // The centre of this pixel, (7.5, 0.5), lies on the diagonal shared by the two triangles,
        // in a corner of the target. It must choose the same level as a pixel in the middle.
        EXPECT_EQ(row.expected, Pixel(7, 0)) << row.what << ", at the edge";
    }
    // A constexpr sampler of the function's own takes its level the same way, with none bound.
    const struct
    {
        float k;
        // The same three outcomes as for the bound linear sampler: level 0, level 1 and a quarter
        // of the way between them.
        std::vector<uint8_t> expected;
    } constant[] = {{2, {255, 0, 0, 255}}, {4, {0, 255, 0, 255}}, {quarterUp, {191, 64, 0, 255}}};
    for (const auto& row : constant)
    {
        ConsoleCapture log;
        draw("fconstant", row.k, row.k, nullptr);
        EXPECT_EQ("", log.Text()) << "constexpr sampler at " << row.k;
        EXPECT_EQ(row.expected, Pixel(3, 3)) << "constexpr sampler at " << row.k;
    }
}

TEST_F(MetalDraw, MultisampleTargetsTakeCoveragePerSampleAndResolve)
{
    // A red quad whose right edge lies at x = 4.5: in column 4 the samples at 0.375 and 0.125
    // (0 and 2 of the standard four) are inside, 0.875 and 0.625 outside.
    MTLTextureDescriptor msaa =
        MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatRGBA8Unorm, 8, 8, false);
    // Type and sample count go together: a multisample texture holds four colours per pixel.
    msaa.textureType = MTLTextureType2DMultisample;
    msaa.sampleCount = 4;
    const MTLRef<MTLTexture> samples = m_Device.newTextureWithDescriptor(msaa);
    ASSERT_NE(nullptr, samples);
    // Starts from the ordinary pipeline's descriptor and changes only the sample count, which has
    // to equal that of the texture being drawn to.
    MTLRenderPipelineDescriptor pipeline = Pipeline("fcolor")->descriptor();
    pipeline.sampleCount = 4;
    MTLRef<NSError> error;
    const MTLRef<MTLRenderPipelineState> state = m_Device.newRenderPipelineStateWithDescriptor(pipeline, &error);
    ASSERT_NE(nullptr, state);
    MTLRenderPassDescriptor desc;
    desc.colorAttachments[0].texture = samples;
    desc.colorAttachments[0].loadAction = MTLLoadActionClear;
    // Storing as well as resolving is needed because the test reads both: the separate samples
    // from this texture and their average from m_Target.
    desc.colorAttachments[0].storeAction = MTLStoreActionStoreAndMultisampleResolve;
    desc.colorAttachments[0].resolveTexture = m_Target;
    MTLRef<MTLCommandBuffer> commands = m_Queue->commandBuffer();
    MTLRef<MTLRenderCommandEncoder> encoder = commands->renderCommandEncoderWithDescriptor(desc);
    encoder->setRenderPipelineState(state);
    const float offset[4] = {0, 0, 0, 0};
    encoder->setVertexBuffer(m_Device.newBufferWithBytes(offset, sizeof(offset), 0), 0, 1);
    const float red[4] = {1, 0, 0, 1};
    std::vector<V> quad = LeftHalf(0.5f, red);
    // Moves the right edge from x = 0 to 0.125 in clip space: (0.125 + 1) * 4 = 4.5 in pixels, the
    // middle of column 4.
    for (V& v : quad)
        if (v.p[0] == 0)
            v.p[0] = 0.125f;
    encoder->setVertexBuffer(m_Device.newBufferWithBytes(quad.data(), quad.size() * sizeof(V), 0), 0, 0);
    encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 6, 1);
    ConsoleCapture log;
    encoder->endEncoding();
    commands->commit();
    commands->waitUntilCompleted();
    EXPECT_EQ("", log.Text());
    const std::vector<uint8_t> stored = samples->ReadLevel(0, 0);
    // 8 * 8 pixels with 4 samples of 4 bytes each make 1024 bytes.
    ASSERT_EQ(size_t(8 * 8 * 4 * 4), stored.size());
    // The samples of a pixel lie next to each other. Sample 1 of pixel (4, 2) starts at ((2 * 8 +
    // 4) * 4 + 1) * 4 = 324, where its red byte is.
    const auto red0 = [&](int x, int y, int sample) { return int(stored[((size_t(y) * 8 + x) * 4 + sample) * 4]); };
    const int column4[4] = {255, 0, 255, 0};
    for (int sample = 0; sample < 4; ++sample)
    {
        EXPECT_EQ(255, red0(3, 2, sample)) << "inside, sample " << sample;
        EXPECT_EQ(column4[sample], red0(4, 2, sample)) << "on the edge, sample " << sample;
        EXPECT_EQ(0, red0(5, 2, sample)) << "outside, sample " << sample;
    }
    // The resolve averages the four: half red on the edge.
    EXPECT_EQ(255, int(Pixel(3, 2)[0]));
    // The average of 255, 0, 255 and 0 is 127.5, so the tolerance of 1 admits rounding either way.
    EXPECT_NEAR(128, int(Pixel(4, 2)[0]), 1);
    EXPECT_EQ(0, int(Pixel(5, 2)[0]));
}

TEST_F(MetalDraw, WhatTheExecutorDoesNotRunGivesOneErrorAndNoPixels)
{
    const float red[4] = {1, 0, 0, 1};
    MTLDepthStencilDescriptor stencil;
    // The flag alone turns the stencil test on; the face keeps its default settings, as the draw
    // is refused because of the attachment's format.
    stencil.hasFrontFaceStencil = true;
    const struct
    {
        // This text must appear in the logged error, so each row also checks that the reason given
        // is the right one.
        const char* what;
        int setUp; // 0 stencil, 1 points, 2 no pipeline
    } rows[] = {
        {"stencil attachment format 252", 0}, {"primitive type 0", 1}, {"a draw without a render pipeline state", 2}};
    // A stencil test on an attachment of a format the executor does not keep stencil in.
    const MTLRef<MTLTexture> depthAsStencil = m_Device.newTextureWithDescriptor(
        MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatDepth32Float, 8, 8, false));
    for (const auto& row : rows)
    {
        ConsoleCapture log;
        Pass pass = Begin(row.setUp == 0 ? depthAsStencil : nullptr);
        if (row.setUp != 2)
            pass.encoder->setRenderPipelineState(Pipeline("fcolor"));
        if (row.setUp == 0)
            pass.encoder->setDepthStencilState(m_Device.newDepthStencilStateWithDescriptor(stencil));
        // Triangles is not used here because the rows need another primitive type and a repeated
        // draw.
        const std::vector<V> quad = LeftHalf(0.5f, red);
        pass.encoder->setVertexBuffer(m_Device.newBufferWithBytes(quad.data(), quad.size() * sizeof(V), 0), 0, 0);
        // Two identical draws must log a single error, so a draw refused again and again in a pass
        // does not flood the console.
        for (int i = 0; i < 2; ++i)
            pass.encoder->drawPrimitives(row.setUp == 1 ? MTLPrimitiveTypePoint : MTLPrimitiveTypeTriangle, 0, 6, 1);
        End(pass);
        EXPECT_EQ(1u, log.Count("a draw is not run by the executor")) << log.Text();
        EXPECT_TRUE(log.Contains(row.what)) << log.Text();
        // 64 - Count(0) is the number of pixels with any red in them. As the quad is red, zero
        // means that nothing was drawn.
        EXPECT_EQ(0, 64 - Count(0)) << row.what;
    }
}

TEST_F(MetalDraw, StencilTestsAndOperationsPerFace)
{
    const float green[4] = {0, 1, 0, 1};
    const MTLRef<MTLTexture> stencil = m_Device.newTextureWithDescriptor(
        MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatStencil8, 8, 8, false));
    ASSERT_NE(nullptr, stencil);
    const struct
    {
        const char* what;
        // The reference is the left-hand side of the comparison: with Less, reference 1 against a
        // stored 255 passes, and the wrapping increment then takes 255 to 0.
        uint32_t clear, reference, compare, op; // op: the one the row's outcome applies
        bool depthFails, backOnly;
        uint32_t readMask, writeMask;
        bool drawn;
        uint8_t expected; // the stencil inside the quad (outside it stays `clear`)
    } rows[] = {
        {"always passes and replaces", 0, 5, MTLCompareFunctionAlways, MTLStencilOperationReplace, false, false, 0xFF,
         0xFF, true, 5},
        {"equal passes and increments", 3, 3, MTLCompareFunctionEqual, MTLStencilOperationIncrementClamp, false, false,
         0xFF, 0xFF, true, 4},
        {"increment clamps at 255", 255, 255, MTLCompareFunctionEqual, MTLStencilOperationIncrementClamp, false, false,
         0xFF, 0xFF, true, 255},
        {"less is reference below stored; increment wraps", 255, 1, MTLCompareFunctionLess,
         MTLStencilOperationIncrementWrap, false, false, 0xFF, 0xFF, true, 0},
        // 2 inverted is 0xFD; the write mask keeps the high nibble of 2: 0x0D.
        {"equal fails: inverted through the write mask, nothing drawn", 2, 3, MTLCompareFunctionEqual,
         MTLStencilOperationInvert, false, false, 0xFF, 0x0F, false, 0x0D},
        {"passing stencil, failing depth: decrement wraps, nothing drawn", 0, 0, MTLCompareFunctionAlways,
         MTLStencilOperationDecrementWrap, true, false, 0xFF, 0xFF, false, 255},
        {"the read mask compares the low nibble only", 0x03, 0x13, MTLCompareFunctionEqual, MTLStencilOperationZero,
         false, false, 0x0F, 0xFF, true, 0},
        {"a front face ignores the back face's never", 7, 0, MTLCompareFunctionNever, MTLStencilOperationZero, false,
         true, 0xFF, 0xFF, true, 7},
    };
    for (const auto& row : rows)
    {
        MTLStencilDescriptor face;
        face.stencilCompareFunction = row.compare;
        // All three outcomes start as Keep, and the conditional below selects the one that
        // receives row.op, so a wrong outcome leaves the stencil unchanged and fails the row.
        // Equal with 2 against 3 and a full read mask is the failing test. The low-nibble row has
        // different values too, 0x03 and 0x13, but masked with 0x0F both are 3, so it takes the
        // pass operation.
        face.stencilFailureOperation = face.depthFailureOperation = face.depthStencilPassOperation =
            MTLStencilOperationKeep;
        (row.compare == MTLCompareFunctionEqual && row.clear != row.reference && row.readMask == 0xFF
             ? face.stencilFailureOperation
         : row.depthFails ? face.depthFailureOperation
                          : face.depthStencilPassOperation) = row.op;
        face.readMask = row.readMask;
        face.writeMask = row.writeMask;
        MTLDepthStencilDescriptor desc;
        // Never makes each fragment fail on depth after the stencil test has passed, which is the
        // only way to reach depthFailureOperation.
        desc.depthCompareFunction = row.depthFails ? MTLCompareFunctionNever : MTLCompareFunctionAlways;
        (row.backOnly ? desc.hasBackFaceStencil : desc.hasFrontFaceStencil) = true;
        (row.backOnly ? desc.backFaceStencil : desc.frontFaceStencil) = face;
        // The back-only row sets no front-face stencil. The quad is front-facing under the default
        // winding, so the back face's Never has no effect: the quad is drawn and the 7 stays.
        Pass pass = Begin(stencil, row.clear);
        pass.encoder->setRenderPipelineState(Pipeline("fcolor"));
        pass.encoder->setDepthStencilState(m_Device.newDepthStencilStateWithDescriptor(desc));
        pass.encoder->setStencilReferenceValue(row.reference);
        Triangles(pass, LeftHalf(0.5f, green));
        End(pass);
        uint8_t inside = 0, outside = 0;
        // The stencil format has one byte per pixel, so the row stride is 8 and one byte receives
        // the value. Pixel (1, 1) lies in the quad and (6, 1) in the untouched right half.
        stencil->getBytes(&inside, 8, MTLRegionMake2D(1, 1, 1, 1), 0);
        stencil->getBytes(&outside, 8, MTLRegionMake2D(6, 1, 1, 1), 0);
        EXPECT_EQ(int(row.expected), int(inside)) << row.what;
        EXPECT_EQ(int(row.clear), int(outside)) << row.what;
        // Counts fully green pixels: the quad's 32 when the draw went through, none when the
        // stencil or depth test stopped it.
        int drawn = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                drawn += Pixel(x, y)[1] == 255;
        EXPECT_EQ(row.drawn ? 32 : 0, drawn) << row.what;
    }
}

TEST_F(MetalDraw, ATextureTheExecutorCannotReadStopsOnlyTheDrawsThatSampleIt)
{
    // A 16-bit texture bound beside a draw that never samples it draws; one that samples it, or
    // samples an unbound slot, gives one error and no pixels.
    MTLRef<MTLTexture> wide = m_Device.newTextureWithDescriptor(
        MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatR16Unorm, 2, 2, false));
    MTLSamplerDescriptor nearest;
    MTLRef<MTLSamplerState> sampler = m_Device.newSamplerStateWithDescriptor(nearest);
    const float red[4] = {1, 0, 0, 1};
    const struct
    {
        // fcolor has no texture parameter, so the unreadable texture bound in the first row does
        // no harm. The other two rows run ftexture, which samples slot 0.
        const char* fragment;
        bool bound;
        const char* error; // null: the draw runs
    } rows[] = {{"fcolor", true, nullptr},
                {"ftexture", true, "sampling texture format 20 of type 2"},
                {"ftexture", false, "parameter 'tex' has no texture bound"}};
    for (const auto& row : rows)
    {
        ConsoleCapture log;
        Pass pass = Begin();
        pass.encoder->setRenderPipelineState(Pipeline(row.fragment));
        if (row.bound)
            pass.encoder->setFragmentTexture(wide, 0);
        // The sampler is bound in all rows, which leaves the texture as the only possible cause of
        // an error.
        pass.encoder->setFragmentSamplerState(sampler, 0);
        Triangles(pass, LeftHalf(0.5f, red));
        End(pass);
        if (row.error == nullptr)
        {
            EXPECT_EQ(0u, log.Count("a draw is not run by the executor")) << log.Text();
            // The half covered by the quad is fully red, which shows that the draw really ran and
            // did not merely stay silent.
            EXPECT_EQ(32, Count(255));
            continue;
        }
        EXPECT_EQ(1u, log.Count("a draw is not run by the executor")) << log.Text();
        EXPECT_TRUE(log.Contains(row.error)) << log.Text();
        // Red is 0 across the whole target: the refused draw left the cleared pixels as they were.
        EXPECT_EQ(64, Count(0)) << row.error;
    }
}
