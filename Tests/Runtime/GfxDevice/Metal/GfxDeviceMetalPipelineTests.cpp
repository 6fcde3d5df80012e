/*
 * Checks how the Metal device turns keys into pipeline, depth-stencil and compute states and how
 * it caches them. A test builds programs from a small shader source, fills a key with pointers to
 * them and to a layout and blend description, and asks the device for the state twice to see that
 * one object is shared. The descriptor kept by the state then shows how the key was translated.
 * Programs and their pipelines are tied together, since destroying a program removes the pipelines
 * made from it, so the fixture tracks the programs and destroys them while the device still
 * exists.
 */
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxStateDescs.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/MetalPipelines.h"
#include "Tests/Runtime/GfxDevice/Metal/MetalDeviceFixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Both stages sit in one source and the entry name picks between them. The vertex input declares
// attributes 0 and 3 but not 1, which leaves 1 free for a channel that a test maps by hand.
const char* const kPair = R"(using namespace metal;
struct V
{
    float3 p [[attribute(0)]];
    float2 uv [[attribute(3)]];
};
struct O
{
    float4 p [[position]];
};
vertex O vert(V in [[stage_in]])
{
    O o;
    o.p = float4(in.p, 1.0);
    return o;
}
fragment float4 frag(O in [[stage_in]])
{
    return float4(1.0);
}
)";

class MetalPipelineTest : public MetalDeviceTest
{
  protected:
    // Packs a program blob as a four byte source offset, the entry name, a NUL and the source
    // text. For "vert" the source begins at 4 + 4 + 1 = 9. The fixture keeps the program for
    // TearDown, so a test that destroys one itself must also take it off the list.
    GpuProgramMetal* Program(int type, const char* entry)
    {
        const std::string name(entry);
        std::vector<uint8_t> blob(4);
        const uint32_t offset = static_cast<uint32_t>(4 + name.size() + 1);
        std::memcpy(blob.data(), &offset, 4);
        blob.insert(blob.end(), name.begin(), name.end());
        blob.push_back(0);
        blob.insert(blob.end(), kPair, kPair + std::strlen(kPair));
        GpuProgramMetal* program = CreateGpuProgramMetal(D().GetMetalDevice(), type, blob.data(), blob.size());
        m_Programs.push_back(program);
        return program;
    }
    // Runs before the base class's TearDown because destroying a program needs the device. A test
    // that stopped before it had a device has nothing to hand the programs to, hence the null
    // check.
    void TearDown() override
    {
        for (GpuProgramMetal* program : m_Programs)
            if (m_Device != nullptr)
                D().DestroyGpuProgram(program);
        MetalDeviceTest::TearDown();
    }
    MetalPipelineStateKey Key(GpuProgramMetal* vertex, GpuProgramMetal* fragment, const VertexChannelLayout* layout,
                              const GfxBlendDesc* blend)
    {
        // Fields not set below, such as the other strides and colour formats, have to be zero, as
        // two keys meant to be equal must not differ in leftovers.
        MetalPipelineStateKey key = MetalPipelineStateKey::Zeroed();
        key.vertexProgram = vertex;
        key.fragmentProgram = fragment;
        key.layout = layout;
        key.blend = blend;
        // The normal is asked for although PositionAndUV doesn't supply it, which is the case that
        // needs the default stream.
        key.channelMask = (1 << kShaderChannelVertex) | (1 << kShaderChannelTexCoord0) | (1 << kShaderChannelNormal);
        // Three position floats and two UV floats: 12 + 8 = 20 bytes.
        key.strides[0] = 20;
        key.colorFormats[0] = MTLPixelFormatBGRA8Unorm;
        key.sampleCount = 1;
        // Vertex stream n is bound at buffer index 16 + n, so stream 0 is at 16 and stream 2 at
        // 18.
        key.firstVertexBufferIndex = 16;
        return key;
    }
    std::vector<GpuProgramMetal*> m_Programs;
};

// One interleaved stream with the position at byte 0 and the UV at byte 12. Clearing the layout
// leaves the other channels with dimension 0, which marks them as absent.
VertexChannelLayout PositionAndUV()
{
    VertexChannelLayout layout;
    std::memset(&layout, 0, sizeof(layout));
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 12, kChannelFormatFloat, 2};
    return layout;
}
} // namespace

TEST_F(MetalPipelineTest, PipelinesAreMadeOnceFromTheirKeys)
{
    ASSERT_NE(nullptr, MakeDevice());
    GpuProgramMetal* vertex = Program(kGpuProgramTypeMetalVertex, "vert");
    GpuProgramMetal* fragment = Program(kGpuProgramTypeMetalFragment, "frag");
    // These programs are made straight from a blob with no channel map, so the test states which
    // attribute each channel feeds.
    vertex->SetChannelAttribute(kShaderChannelVertex, 0);
    vertex->SetChannelAttribute(kShaderChannelNormal, 1);
    vertex->SetChannelAttribute(kShaderChannelTexCoord0, 3);
    D().SetGpuProgramName(fragment, "Lit");
    const VertexChannelLayout layout = PositionAndUV();
    const GfxBlendDesc opaque = MakeOpaqueBlendDesc();

    // Without a fragment program: null, nothing cached.
    EXPECT_EQ(nullptr, D().GetPipelineState(Key(vertex, nullptr, &layout, &opaque)));
    EXPECT_EQ(0u, D().GetPipelineCount());

    const MetalPipelineStateKey key = Key(vertex, fragment, &layout, &opaque);
    MTLRef<MTLRenderPipelineState> state = D().GetPipelineState(key);
    ASSERT_NE(nullptr, state);
    EXPECT_EQ(state, D().GetPipelineState(key));
    EXPECT_EQ(1u, D().GetPipelineCount());
    const MTLRenderPipelineDescriptor& desc = state->descriptor();
    EXPECT_EQ("Lit", desc.label);
    EXPECT_FALSE(desc.colorAttachments[0].blendingEnabled);
    const MTLVertexDescriptor& v = desc.vertexDescriptor;
    // The first two rows come from the mesh's stream 0 at buffer 16. The third has no data in the
    // mesh and reads a four-float value at buffer 20 instead.
    const struct
    {
        int attribute;
        uint32_t format, offset, buffer;
    } attributes[] = {{0, MTLVertexFormatFloat3, 0, 16},
                      {3, MTLVertexFormatFloat2, 12, 16},
                      {1, MTLVertexFormatFloat4, 0, 20}}; // the normal the mesh lacks: the default stream
    for (const auto& a : attributes)
    {
        EXPECT_TRUE(v.attributes[a.attribute].used) << a.attribute;
        EXPECT_EQ(a.format, v.attributes[a.attribute].format) << a.attribute;
        EXPECT_EQ(a.offset, v.attributes[a.attribute].offset) << a.attribute;
        EXPECT_EQ(a.buffer, v.attributes[a.attribute].bufferIndex) << a.attribute;
    }
    EXPECT_EQ(20u, v.layouts[16].stride);
    EXPECT_EQ(uint32_t(MTLVertexStepFunctionPerVertex), v.layouts[16].stepFunction);
    // One float4 of 16 bytes, which is the whole content the default stream needs.
    EXPECT_EQ(16u, v.layouts[20].stride);
    EXPECT_EQ(uint32_t(MTLVertexStepFunctionConstant), v.layouts[20].stepFunction);
    // Metal requires a step rate of 0 with the constant step function; each vertex then reads the
    // same value.
    EXPECT_EQ(0u, v.layouts[20].stepRate);

    // The stride of a stream no channel reads still makes its own entry.
    MetalPipelineStateKey unused = key;
    // Strides are part of the key as given, so this is a second pipeline, although its vertex
    // descriptor leaves buffer 18 (16 + 2) unused.
    unused.strides[2] = 32;
    EXPECT_NE(state, D().GetPipelineState(unused));
    EXPECT_EQ(2u, D().GetPipelineCount());
    EXPECT_FALSE(D().GetPipelineState(unused)->descriptor().vertexDescriptor.layouts[18].used);

    // Destroying a program drops the pipelines that use it.
    D().DestroyGpuProgram(fragment);
    // The fragment program was the last one added, so this removes exactly it. Left in the list,
    // it would be destroyed a second time in TearDown.
    m_Programs.pop_back();
    // Both cached pipelines used this fragment program, so both entries go.
    EXPECT_EQ(0u, D().GetPipelineCount());
}

TEST_F(MetalPipelineTest, AFailedPipelineIsCachedAsNull)
{
    ASSERT_NE(nullptr, MakeDevice());
    // Two vertex functions: the stand-in refuses a fragment slot holding a vertex function.
    GpuProgramMetal* vertex = Program(kGpuProgramTypeMetalVertex, "vert");
    GpuProgramMetal* wrong = Program(kGpuProgramTypeMetalFragment, "vert");
    // The fragment program stays unnamed here, so the name in the error message can only come from
    // the vertex program.
    D().SetGpuProgramName(vertex, "Broken");
    const VertexChannelLayout layout = PositionAndUV();
    const MetalPipelineStateKey key = Key(vertex, wrong, &layout, nullptr);
    ConsoleCapture log;
    EXPECT_EQ(nullptr, D().GetPipelineState(key));
    // The null result is itself a cache entry. The second request finds it and neither tries to
    // build again nor logs again, which keeps a broken shader from flooding the log at every draw.
    EXPECT_EQ(nullptr, D().GetPipelineState(key));
    EXPECT_EQ(1u, D().GetPipelineCount());
    EXPECT_EQ(1u, log.Count("Metal: Error creating pipeline state (Broken)"));
}

TEST_F(MetalPipelineTest, BlendRecordsTurnBlendingOnUnlessNeutral)
{
    ASSERT_NE(nullptr, MakeDevice());
    GpuProgramMetal* vertex = Program(kGpuProgramTypeMetalVertex, "vert");
    GpuProgramMetal* fragment = Program(kGpuProgramTypeMetalFragment, "frag");
    const VertexChannelLayout layout = PositionAndUV();
    // The factors stay at one and zero, so the result is that of an opaque draw, yet a write mask
    // other than 15 is enough to make the description non-neutral and turn blending on.
    GfxBlendDesc masked = MakeOpaqueBlendDesc();
    masked.targets[0].writeMask = 7;
    GfxBlendDesc alpha = MakeOpaqueBlendDesc();
    alpha.targets[0].srcColor = kGfxBlendSrcAlpha;
    alpha.targets[0].dstColor = kGfxBlendOneMinusSrcAlpha;
    // The factors are Metal's own values: 1 is one, 0 is zero, 4 is source alpha and 5 is one
    // minus source alpha.
    const struct
    {
        const GfxBlendDesc* blend;
        uint32_t source, destination, mask;
    } rows[] = {{&masked, 1, 0, 7}, {&alpha, 4, 5, 15}};
    for (const auto& row : rows)
    {
        // The reference stays valid after this statement because the device's cache keeps the
        // pipeline alive.
        const MTLRenderPipelineColorAttachmentDescriptor& color =
            D().GetPipelineState(Key(vertex, fragment, &layout, row.blend))->descriptor().colorAttachments[0];
        EXPECT_TRUE(color.blendingEnabled);
        EXPECT_EQ(row.source, color.sourceRGBBlendFactor);
        EXPECT_EQ(row.destination, color.destinationRGBBlendFactor);
        // Both descriptions leave the alpha factors alone, so these remain one and zero even where
        // the colour factors change.
        EXPECT_EQ(1u, color.sourceAlphaBlendFactor);
        EXPECT_EQ(0u, color.destinationAlphaBlendFactor);
        EXPECT_EQ(row.mask, color.writeMask);
    }
    // The engine's state objects: equal descriptions share one; one byte more makes another.
    GfxBlendState* first = D().CreateBlendState(alpha);
    EXPECT_EQ(first, D().CreateBlendState(alpha));
    alpha.targets[0].alphaOp = 1;
    EXPECT_NE(first, D().CreateBlendState(alpha));
}

TEST_F(MetalPipelineTest, DepthStencilStatesFollowReversedDepthAndTheirFaces)
{
    ASSERT_NE(nullptr, MakeDevice());
    const GfxDepthDesc lessEqual{1, 4}, off{1, 0};
    // The front face fields stay zero, which amounts to no stencil work, so the state is expected
    // to carry a back face descriptor and no front one.
    GfxStencilDesc backOnly = {};
    backOnly.enabled = 1;
    backOnly.readMask = 0xF0;
    backOnly.writeMask = 0x0F;
    backOnly.backFunc = 3; // equal
    backOnly.backPass = 2;
    const struct
    {
        GfxDepthDesc depth;
        const GfxStencilDesc* stencil;
        uint8_t allowWrite;
        uint32_t compare;
        bool write, front, back;
    } rows[] = {
        {lessEqual, nullptr, 1, MTLCompareFunctionGreaterEqual, true, false, false},
        {off, nullptr, 0, MTLCompareFunctionAlways, false, false, false},
        {lessEqual, &backOnly, 1, MTLCompareFunctionGreaterEqual, true, false, true},
    };
    std::vector<GfxDepthDesc> depths;
    // The keys point into this vector. Without the reserve a later push_back could move the
    // elements and leave pointers from earlier keys dangling.
    depths.reserve(3);
    for (size_t i = 0; i < 3; ++i)
    {
        depths.push_back(rows[i].depth);
        MetalDepthStencilKey key = MetalDepthStencilKey::Zeroed();
        key.depth = &depths.back();
        key.stencil = rows[i].stencil;
        key.stencilEnabled = rows[i].stencil != nullptr;
        key.allowDepthWrite = rows[i].allowWrite;
        MTLRef<MTLDepthStencilState> state = D().GetDepthStencilState(key);
        ASSERT_NE(nullptr, state);
        EXPECT_EQ(state, D().GetDepthStencilState(key));
        const MTLDepthStencilDescriptor& d = state->descriptor();
        EXPECT_EQ(rows[i].compare, d.depthCompareFunction) << i;
        EXPECT_EQ(rows[i].write, d.depthWriteEnabled) << i;
        EXPECT_EQ(rows[i].front, d.hasFrontFaceStencil) << i;
        EXPECT_EQ(rows[i].back, d.hasBackFaceStencil) << i;
        // States are numbered from 0 in the order they are made. The repeated lookup above uses up
        // no number, so the label matches the loop index.
        EXPECT_EQ("DepthState_#" + std::to_string(i), d.label);
        if (rows[i].back)
        {
            EXPECT_EQ(uint32_t(MTLCompareFunctionEqual), d.backFaceStencil.stencilCompareFunction);
            EXPECT_EQ(2u, d.backFaceStencil.depthStencilPassOperation);
            EXPECT_EQ(0xF0u, d.backFaceStencil.readMask);
            EXPECT_EQ(0x0Fu, d.backFaceStencil.writeMask);
        }
    }
    EXPECT_EQ(3u, D().GetDepthStencilStateCount());
    // The tables at their ends: off and 8 always; a value past the table its first entry.
    EXPECT_EQ(uint32_t(MTLCompareFunctionAlways), MetalDepthCompare(8));
    EXPECT_EQ(uint32_t(MTLCompareFunctionLess), MetalDepthCompare(5));
    EXPECT_EQ(uint32_t(MTLCompareFunctionAlways), MetalStencilCompare(0));
    EXPECT_EQ(7u, MetalBlendFactor(11));
    EXPECT_EQ(0u, MetalBlendOperation(5));
}

TEST_F(MetalPipelineTest, ComputePipelinesAreMadeOncePerFunction)
{
    ASSERT_NE(nullptr, MakeDevice());
    MTLRef<NSError> error;
    MTLRef<MTLLibrary> library = D().GetMetalDevice().newLibraryWithSource(
        "kernel void k(device uint* o [[buffer(0)]], uint2 id [[thread_position_in_grid]]) { o[id.x] = 1; }",
        MTLCompileOptions(), &error);
    ASSERT_NE(nullptr, library);
    MTLRef<MTLFunction> kernel = library->newFunctionWithName("k");
    // The function object is the key, which is why the same kernel reference is passed both times.
    MTLRef<MTLComputePipelineState> state = D().GetComputePipelineState(kernel);
    ASSERT_NE(nullptr, state);
    EXPECT_EQ(state, D().GetComputePipelineState(kernel));
}
