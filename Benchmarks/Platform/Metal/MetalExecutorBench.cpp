// The stand-in's draw executor: a 64 x 64 pass of 4 alpha-blended, textured and depth-tested
// quads each covering a quarter of the target (vertex fetch, the shader executor's two stages per
// vertex and pixel, rasterisation, sampling, depth and blending), against a plain loop giving the
// same pixels their bilinear sample and blend directly. The executor runs the shading language
// per pixel, so the ratio is large; it is reported, with no aim.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalLibrary.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// The plain loop's 8-pixel steps are 0.25 of clip space at this size (0.25 * 64 / 2), so a change
// here needs them changed too. The texture is also 64 a side but has its own literals.
constexpr uint32_t kSize = 64;
constexpr int kQuads = 4;

// The vertex stage passes positions through, so with w = 1 the vertices are already in normalised
// device coordinates. The fragment stage ignores the texture's alpha and returns 0.5, which makes
// every blend an even mix of sample and target.
const char* const kSource = R"(using namespace metal;
struct VIn
{
    float4 position [[attribute(0)]];
    float2 uv [[attribute(1)]];
};
struct VOut
{
    float4 position [[position]];
    float2 uv;
};
vertex VOut vmain(VIn in [[stage_in]])
{
    VOut out;
    out.position = in.position;
    out.uv = in.uv;
    return out;
}
fragment half4 fmain(VOut in [[stage_in]], texture2d<half> tex [[texture(0)]], sampler s [[sampler(0)]])
{
    half4 c = tex.sample(s, in.uv);
    return half4(c.rgb, 0.5);
}
)";

// Must match the pipeline's vertex descriptor: the uv starts at byte 16, after four floats, and
// the stride is the struct's size, 24 bytes.
struct Vertex
{
    float p[4];
    float uv[2];
};

// Pipeline, textures and vertices are built once before the loop, so an iteration times recording
// one pass, running it and waiting for its end.
void BM_MetalExecutorQuads(benchmark::State& state)
{
    MetalStandInConfig config;
    config.frameworkPresent = true;
    MTLDevice device(config);
    MTLRef<NSError> error;
    MTLRef<MTLLibrary> library = device.newLibraryWithSource(kSource, MTLCompileOptions(), &error);
    MTLRenderPipelineDescriptor desc;
    desc.vertexFunction = library->newFunctionWithName("vmain");
    desc.fragmentFunction = library->newFunctionWithName("fmain");
    desc.colorAttachments[0].pixelFormat = MTLPixelFormatRGBA8Unorm;
    desc.colorAttachments[0].blendingEnabled = true;
    desc.colorAttachments[0].sourceRGBBlendFactor = MTLBlendFactorSourceAlpha;
    desc.colorAttachments[0].destinationRGBBlendFactor = MTLBlendFactorOneMinusSourceAlpha;
    desc.colorAttachmentCount = 1;
    desc.depthAttachmentPixelFormat = MTLPixelFormatDepth32Float;
    desc.vertexDescriptor.attributes[0] = {MTLVertexFormatFloat4, 0, 0, true};
    desc.vertexDescriptor.attributes[1] = {MTLVertexFormatFloat2, 16, 0, true};
    desc.vertexDescriptor.layouts[0] = {sizeof(Vertex), MTLVertexStepFunctionPerVertex, 1, true};
    MTLRef<MTLRenderPipelineState> pipeline = device.newRenderPipelineStateWithDescriptor(desc, &error);
    if (pipeline == nullptr)
    {
        state.SkipWithError("pipeline");
        return;
    }
    MTLDepthStencilDescriptor lessEqual;
    lessEqual.depthCompareFunction = MTLCompareFunctionLessEqual;
    lessEqual.depthWriteEnabled = true;
    MTLRef<MTLDepthStencilState> depthState = device.newDepthStencilStateWithDescriptor(lessEqual);
    MTLRef<MTLTexture> texture = device.newTextureWithDescriptor(
        MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatRGBA8Unorm, 64, 64, false));
    std::vector<uint8_t> texels(64 * 64 * 4);
    // The cast wraps modulo 256: byte 37 holds 259 - 256 = 3. The plain loop fills its texels by
    // the same formula, so both sides sample the same image.
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<uint8_t>(i * 7);
    texture->replaceRegion(MTLRegionMake2D(0, 0, 64, 64), 0, texels.data(), 64 * 4);
    MTLSamplerDescriptor linear;
    linear.minFilter = linear.magFilter = MTLSamplerMinMagFilterLinear;
    // The uvs run to 2, so the texture has to wrap: each quad shows it twice along each axis.
    linear.sAddressMode = linear.tAddressMode = MTLSamplerAddressModeRepeat;
    MTLRef<MTLSamplerState> sampler = device.newSamplerStateWithDescriptor(linear);
    MTLRef<MTLTexture> target = device.newTextureWithDescriptor(
        MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatRGBA8Unorm, kSize, kSize, false));
    MTLRef<MTLTexture> depth = device.newTextureWithDescriptor(
        MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatDepth32Float, kSize, kSize, false));
    std::vector<Vertex> vertices;
    for (int q = 0; q < kQuads; ++q)
    {
        // Each quad is one unit wide, 32 pixels, and shifts by 0.25, or 8 pixels, so the quads
        // overlap. Depth falls from 1.0 to 0.85 in drawing order, so a later quad passes the depth
        // test over an earlier one and all four are blended.
        const float x = -1.0f + 0.25f * float(q % 2), y = -1.0f + 0.25f * float(q / 2), z = 1.0f - 0.05f * float(q);
        const Vertex a{{x, y + 1, z, 1}, {0, 0}}, b{{x + 1, y + 1, z, 1}, {2, 0}}, c{{x, y, z, 1}, {0, 2}},
            d{{x + 1, y, z, 1}, {2, 2}};
        // Two triangles share the edge b-c and have the same winding; four quads give 24 vertices.
        for (const Vertex& v : {a, b, c, b, d, c})
            vertices.push_back(v);
    }
    MTLRef<MTLBuffer> vertexBuffer = device.newBufferWithBytes(vertices.data(), vertices.size() * sizeof(Vertex), 0);
    MTLRef<MTLCommandQueue> queue = device.newCommandQueue();
    for (auto _ : state)
    {
        MTLRef<MTLCommandBuffer> commands = queue->commandBuffer();
        MTLRenderPassDescriptor pass;
        pass.colorAttachments[0].texture = target;
        pass.colorAttachments[0].loadAction = MTLLoadActionClear;
        pass.colorAttachments[0].storeAction = MTLStoreActionStore;
        pass.depthAttachment.texture = depth;
        // Without this clear, the nearer depths left by the previous iteration would reject the
        // farther quads where they overlap. The first quad lies at exactly 1.0, so it passes only
        // because the compare is less-or-equal.
        pass.depthAttachment.loadAction = MTLLoadActionClear;
        pass.depthAttachment.clearDepth = 1.0;
        MTLRef<MTLRenderCommandEncoder> encoder = commands->renderCommandEncoderWithDescriptor(pass);
        encoder->setRenderPipelineState(pipeline);
        encoder->setDepthStencilState(depthState);
        encoder->setFragmentTexture(texture, 0);
        encoder->setFragmentSamplerState(sampler, 0);
        encoder->setVertexBuffer(vertexBuffer, 0, 0);
        encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, uint32_t(vertices.size()), 1);
        encoder->endEncoding();
        commands->commit();
        // Keeps the drawing inside the timed iteration and finishes the target before it is read
        // back below.
        commands->waitUntilCompleted();
    }
    uint8_t pixel[4];
    // Pixel (32, 32) lies in quads 1 and 3, which span columns 8 to 39; quads 0 and 2 end at
    // column 31.
    target->getBytes(pixel, 4, MTLRegionMake2D(kSize / 2, kSize / 2, 1, 1), 0);
    if (pixel[3] == 0)
        state.SkipWithError("the executor drew nothing");
    // Counts blended pixels, overlaps included: 4 * 32 * 32 = 4096 per iteration, as in the plain
    // loop, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * kQuads * (kSize / 2) * (kSize / 2));
}
BENCHMARK(BM_MetalExecutorQuads)->Unit(benchmark::kMillisecond)->UseRealTime(); // drawn on the completion thread

void BM_MetalExecutorBaselineFill(benchmark::State& state)
{
    std::vector<uint8_t, bench::SystemAllocator<uint8_t>> texels(64 * 64 * 4), target(kSize * kSize * 4);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<uint8_t>(i * 7);
    std::vector<float, bench::SystemAllocator<float>> depth(kSize * kSize);
    for (auto _ : state)
    {
        std::fill(target.begin(), target.end(), uint8_t(0));
        std::fill(depth.begin(), depth.end(), 1.0f);
        for (int q = 0; q < kQuads; ++q)
        {
            // The quad's top-left pixel. Rows count downwards while clip-space y points up, so
            // quads 2 and 3 start at row 24 and quads 0 and 1 at row 32.
            const uint32_t x0 = uint32_t(q % 2) * 8, y0 = kSize / 2 - uint32_t(q / 2) * 8;
            // Gives 1.0, 0.975, 0.95 and 0.925: not the executor's values but the same order, so
            // every pixel passes here too.
            const float z = 0.5f + 0.5f * (1.0f - 0.05f * float(q));
            for (uint32_t y = y0; y < y0 + kSize / 2 && y < kSize; ++y)
                for (uint32_t x = x0; x < x0 + kSize / 2; ++x)
                {
                    float& d = depth[y * kSize + x];
                    if (!(z <= d))
                        continue;
                    d = z;
                    // One pixel is four texels, and the -0.5 measures from texel centres: the
                    // first column gives -0.5, the next 3.5.
                    const float u = float(x - x0) / (kSize / 2) * 2 * 64 - 0.5f,
                                v = float(y - y0) / (kSize / 2) * 2 * 64 - 0.5f;
                    // The mask wraps negative indices as well, since the size is a power of two:
                    // -0.5 floors to -1, which becomes 63, and is mixed half and half with texel
                    // 0.
                    const int tx = int(std::floor(u)) & 63, ty = int(std::floor(v)) & 63;
                    const float fx = u - std::floor(u), fy = v - std::floor(v);
                    uint8_t* out = &target[(y * kSize + x) * 4];
                    for (int c = 0; c < 3; ++c)
                    {
                        const auto at = [&](int i, int j) { return float(texels[((j & 63) * 64 + (i & 63)) * 4 + c]); };
                        const float s = (at(tx, ty) * (1 - fx) + at(tx + 1, ty) * fx) * (1 - fy) +
                                        (at(tx, ty + 1) * (1 - fx) + at(tx + 1, ty + 1) * fx) * fy;
                        // The pipeline's source-alpha blend with alpha fixed at 0.5: a sample of
                        // 200 over 0 stores 100, and 200 again over that stores 150.
                        out[c] = uint8_t(std::lround(s * 0.5f + out[c] * 0.5f));
                    }
                    // The shader's alpha of 0.5 as a byte (127.5 rounded up), stored without
                    // blending.
                    out[3] = 128;
                }
        }
        // Together these make the compiler treat the pixels as read, so it cannot drop the stores
        // of an iteration.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kQuads * (kSize / 2) * (kSize / 2));
}
BENCHMARK(BM_MetalExecutorBaselineFill)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
