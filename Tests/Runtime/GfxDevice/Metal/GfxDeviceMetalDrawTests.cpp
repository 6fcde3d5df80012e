/*
 * Issues draws on the Metal device and checks what reached the render encoder, through its call
 * counts and recorded state. The fixture builds shader programs from blobs, Ready opens a frame
 * and sets the programs, states and one vertex stream, and Draw submits ranges over that stream. A
 * test that draws therefore calls MakeDevice, then Ready, then Draw. Much of the checking concerns
 * what is not sent: unchanged state, draws without a pipeline and indirect draws with bad
 * arguments must leave the call counts alone.
 */
#include "Runtime/GfxDevice/GfxStateDescs.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/MetalBuffers.h"
#include "Runtime/Images/TextureFormat.h"
#include "Tests/Runtime/GfxDevice/Metal/MetalDeviceFixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Both entry points live in one source, so the same text makes either program and the entry name
// picks the function. The fragment stage samples at a fixed point, which lets the vertices carry a
// position and nothing else.
const char* const kDrawnPair = R"(using namespace metal;
struct V
{
    float3 p [[attribute(0)]];
};
struct O
{
    float4 p [[position]];
};
vertex O vert(V in [[stage_in]], constant float4x4& m [[buffer(0)]])
{
    O o;
    o.p = m * float4(in.p, 1.0);
    return o;
}
fragment float4 frag(O in [[stage_in]], texture2d<float> t [[texture(0)]], sampler s [[sampler(0)]])
{
    return t.sample(s, float2(0.5));
}
)";

// Owns the programs and the vertex buffer of a test and gives them back in TearDown. Ready fills
// m_Vertices, so it is meant to run once per test: a second call would replace the pointer
// TearDown deletes.
class MetalDrawTest : public MetalDeviceTest
{
  protected:
    GpuProgramMetal* Program(int type, const char* entry, const char* source = kDrawnPair)
    {
        const std::string name(entry);
        std::vector<uint8_t> blob(4);
        // A blob is a 4-byte offset to the source, the entry name with its terminating zero, then
        // the source. For "vert" the offset is 4 + 4 + 1 = 9.
        const uint32_t offset = static_cast<uint32_t>(4 + name.size() + 1);
        std::memcpy(blob.data(), &offset, 4);
        blob.insert(blob.end(), name.begin(), name.end());
        blob.push_back(0);
        blob.insert(blob.end(), source, source + std::strlen(source));
        GpuProgramMetal* program = CreateGpuProgramMetal(D().GetMetalDevice(), type, blob.data(), blob.size());
        // Recorded even when compilation failed, because a failed program is still an object that
        // has to be destroyed.
        m_Owned.push_back(program);
        return program;
    }
    // A frame on the back buffer with the pair bound (the vertex program reads the position from
    // stream 0 and has one constant buffer, so streams start at index 1) and a raster state set.
    void Ready(GpuProgramMetal* fragment = nullptr)
    {
        D().BeginFrame();
        GpuProgramMetal* vertex = Program(kGpuProgramTypeMetalVertex, "vert");
        // Ties the position channel to attribute 0, the index the vertex source declares for it.
        vertex->SetChannelAttribute(kShaderChannelVertex, 0);
        if (fragment == nullptr)
            fragment = Program(kGpuProgramTypeMetalFragment, "frag");
        GfxBlendDesc blend = MakeOpaqueBlendDesc();
        D().SetBlendState(D().CreateBlendState(blend));
        D().SetRasterState(D().CreateRasterState(GfxRasterDesc{2, 0, 0.0f}));
        D().SetDepthState(D().CreateDepthState(GfxDepthDesc{1, 4}));
        // The parameter list is a member because the device is handed its address; it has to stay
        // valid for the draws that follow this function. Its single group of 64 bytes at binding 0
        // matches the float4x4 at buffer index 0.
        m_List.constantBuffers.clear();
        GpuValueGroup group;
        group.size = 64;
        group.binding = 0;
        m_List.constantBuffers.push_back(group);
        GpuProgram* programs[kShaderTypeCount] = {};
        const GpuProgramParameters* params[kShaderTypeCount] = {};
        const uint8_t* values[kShaderTypeCount] = {};
        programs[kShaderVertex] = vertex;
        programs[kShaderFragment] = fragment;
        params[kShaderVertex] = &m_List;
        D().SetShadersOnRenderThread(programs, params, values);
        VertexChannelLayout layout;
        std::memset(&layout, 0, sizeof(layout));
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        m_Declaration = D().GetVertexDeclaration(layout);
        GfxBufferDesc desc;
        // Room for 64 positions of 12 bytes. A triangle at base vertex 5 reads vertices 5 to 7,
        // well within it.
        desc.size = 12 * 64;
        std::vector<uint8_t> zeros(desc.size, 0);
        m_Vertices = D().CreateBuffer(desc, zeros.data());
    }
    void TearDown() override
    {
        // The device is null when MakeDevice failed or was not reached, and m_Vertices is null in
        // a test that skips Ready. The base class comes last because these objects are destroyed
        // through the device it holds.
        if (m_Device != nullptr)
        {
            if (m_Vertices != nullptr)
                D().DeleteBuffer(m_Vertices);
            for (GpuProgramMetal* program : m_Owned)
                D().DestroyGpuProgram(program);
        }
        MetalDeviceTest::TearDown();
    }
    void Draw(std::vector<DrawBuffersRange> ranges)
    {
        const int stride = 12;
        GfxBuffer* streams[1] = {m_Vertices};
        D().DrawBuffers(nullptr, streams, &stride, 1, ranges.data(), static_cast<int>(ranges.size()), m_Declaration);
    }
    static DrawBuffersRange Range(uint32_t baseVertex)
    {
        return DrawBuffersRange{kPrimitiveTriangles, 0, 0, baseVertex, 0, 3, 0, 0};
    }
    MTLRenderCommandEncoder& Encoder() { return *D().GetRenderEncoder(); }

    std::vector<GpuProgramMetal*> m_Owned;
    GpuProgramParameters m_List;
    VertexDeclaration* m_Declaration = nullptr;
    GfxBuffer* m_Vertices = nullptr;
};
} // namespace

TEST_F(MetalDrawTest, StreamsAreBoundOncePerBaseVertex)
{
    ASSERT_NE(nullptr, MakeDevice());
    Ready();
    // The vertex buffer may start partway into its Metal buffer, so expected offsets are counted
    // from here. Base vertex 5 is applied by moving the binding 5 x 12 = 60 bytes.
    const size_t storage = static_cast<BufferMetal*>(m_Vertices)->GetStorage().offset;
    const int before = Encoder().callCount("setVertexBuffer");
    Draw({Range(0), Range(0), Range(5)});
    // One bind of the constant block, stream 0 once for base vertex 0 and again for 5.
    EXPECT_EQ(before + 3, Encoder().callCount("setVertexBuffer"));
    EXPECT_EQ(storage + 5 * 12, Encoder().vertexBuffer(1).offset);
    EXPECT_EQ(3, Encoder().callCount("drawPrimitives"));
    EXPECT_EQ(3u, D().GetFrameStats().renderThread.drawCalls);
    EXPECT_EQ(3u, D().GetFrameStats().renderThread.primitives);
    EXPECT_EQ(1u, D().GetFrameStats().renderThread.drawCallsSecond);
    EXPECT_EQ(1, Encoder().callCount("setRenderPipelineState"));
    // The depth test reaches the encoder reversed.
    ASSERT_NE(nullptr, Encoder().recorded().depthStencil);
    EXPECT_EQ(uint32_t(MTLCompareFunctionGreaterEqual),
              Encoder().recorded().depthStencil->descriptor().depthCompareFunction);
}

TEST_F(MetalDrawTest, AForcedCullModeOfZeroWindsClockwise)
{
    ASSERT_NE(nullptr, MakeDevice());
    Ready();
    // A forced mode of -1 leaves the raster state's cull mode, 2, in force. Winding is 1 when
    // (invert == negative) == flip, otherwise 0. With invert alone set, the inner comparison is
    // false and equals flip, giving 1; with flip alone it is true and equals flip, again 1. The
    // two rows forcing cull 0 would also come to 1 by that rule, yet must give 0.
    const struct
    {
        int forced;
        bool invert, negative, flip;
        uint32_t cull, winding;
    } rows[] = {
        {-1, false, false, false, 2, 0}, // back culling: (equal) == flip(false) is false: clockwise
        {-1, true, false, false, 2, 1},  {-1, false, false, true, 2, 1}, {0, true, false, false, 0, 0},
        {0, false, false, true, 0, 0},   {1, false, true, false, 1, 1},
    };
    for (const auto& row : rows)
    {
        // These settings persist on the device, so each row sets all four and does not depend on
        // the row before.
        D().SetForcedCullMode(row.forced);
        D().SetInvertWinding(row.invert);
        D().SetNegativeScaleWinding(row.negative);
        D().SetFlipProjectionY(row.flip);
        Draw({Range(0)});
        EXPECT_EQ(row.cull, Encoder().recorded().cullMode) << row.forced << row.invert << row.flip;
        EXPECT_EQ(row.winding, Encoder().recorded().winding) << row.forced << row.invert << row.flip;
    }
}

TEST_F(MetalDrawTest, ViewportsAreFlippedOnTheBackBufferOnly)
{
    ASSERT_NE(nullptr, MakeDevice());
    D().BeginFrame();
    const RectInt rect{2, 4, 10, 8};
    // The back buffer is 32 high, so a rectangle at y 4 with height 8 moves to 32 - 12 = 20.
    D().SetViewport(rect);
    EXPECT_EQ(2, D().GetPassViewport().x);
    EXPECT_EQ(32 - (4 + 8), D().GetPassViewport().y);
    EXPECT_EQ(8, D().GetPassViewport().height);
    EXPECT_EQ(4, D().GetViewport().y); // the caller's rectangle is kept
    D().SetScissorRect(rect);
    EXPECT_EQ(20, D().GetPassScissor().y);
    // Past the top: clamped at 0 with the height shortened.
    D().SetViewport(RectInt{0, 30, 4, 8});
    // 32 - (30 + 8) is -6; cutting off those 6 rows leaves a height of 8 - 6 = 2.
    EXPECT_EQ(0, D().GetPassViewport().y);
    EXPECT_EQ(2, D().GetPassViewport().height);

    RenderSurfaceHandle color = Color(16, 16, 1, 0);
    // An off-screen target keeps the caller's y. With the scissor disabled, the pass rectangle
    // becomes the full 16-wide target.
    D().SetRenderTargets(Setup(color, nullptr));
    D().SetViewport(rect);
    EXPECT_EQ(4, D().GetPassViewport().y);
    EXPECT_EQ(8, D().GetPassViewport().height);
    D().DisableScissor();
    EXPECT_FALSE(D().IsScissorEnabled());
    EXPECT_EQ(16, D().GetPassScissor().width);
}

TEST_F(MetalDrawTest, InvalidateStateResendsEverythingAtTheNextDraw)
{
    ASSERT_NE(nullptr, MakeDevice());
    std::vector<uint8_t> pixels(4 * 4 * 4, 200);
    D().UploadTexture2D(Id(77), kTexDim2D, pixels.data(), pixels.size(), 4, 4, kTexFormatRGBA32, 1, 0, 0, 0);
    Ready();
    const GfxTextureBinding binding{77, 0, 0};
    D().SetTextures(kShaderFragment, 1, &binding);
    Draw({Range(0)});
    // These are the calls the device leaves out when the value is unchanged. setVertexBuffer is
    // not among them, because the constant block is bound again at every draw.
    const char* const sent[] = {"setRenderPipelineState", "setDepthStencilState", "setCullMode",
                                "setFrontFacingWinding", "setFragmentTexture"};
    std::vector<int> counts;
    for (const char* op : sent)
        counts.push_back(Encoder().callCount(op));
    // Nothing changed: nothing sent again.
    D().SetTextures(kShaderFragment, 1, &binding);
    Draw({Range(0)});
    for (size_t i = 0; i < counts.size(); ++i)
        EXPECT_EQ(counts[i], Encoder().callCount(sent[i])) << sent[i];
    EXPECT_EQ(D().GetTexture(Id(77)), Encoder().recorded().textures[1][0]);
    ASSERT_NE(nullptr, Encoder().recorded().samplers[1][0]);
    // Makes the device forget what the encoder holds, so each call must go out exactly once more
    // although no value differs.
    D().InvalidateState();
    Draw({Range(0)});
    for (size_t i = 0; i < counts.size(); ++i)
        EXPECT_EQ(counts[i] + 1, Encoder().callCount(sent[i])) << sent[i];
}

TEST_F(MetalDrawTest, DrawsInARowKeepTheirPipelineUntilAnInputChanges)
{
    ASSERT_NE(nullptr, MakeDevice());
    Ready();
    Draw({Range(0)});
    Draw({Range(0)});
    // A repeated draw sends no pipeline and no stream again.
    EXPECT_EQ(1, Encoder().callCount("setRenderPipelineState"));
    const int streams = Encoder().callCount("setVertexBuffer");
    Draw({Range(0)});
    EXPECT_EQ(streams + 1, Encoder().callCount("setVertexBuffer")) << "the constant block alone";
    // Pipelines are compared by address: returning to earlier inputs must find the same object,
    // not an equal new one.
    const MTLRenderPipelineState* first = Encoder().recorded().pipeline.get();

    // Each input of the key, changed, finds its own pipeline; changed back, the first again.
    GfxBlendDesc blended = MakeOpaqueBlendDesc();
    blended.targets[0].srcColor = 5;
    blended.targets[0].dstColor = 10;
    // Made anew from the description Ready used, this state must still lead back to the first
    // pipeline.
    const GfxBlendState* opaque = D().CreateBlendState(MakeOpaqueBlendDesc());
    D().SetBlendState(D().CreateBlendState(blended));
    Draw({Range(0)});
    EXPECT_NE(first, Encoder().recorded().pipeline.get()) << "blend";
    D().SetBlendState(opaque);
    Draw({Range(0)});
    EXPECT_EQ(first, Encoder().recorded().pipeline.get());

    VertexChannelLayout wide;
    std::memset(&wide, 0, sizeof(wide));
    wide.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 4};
    VertexDeclaration* declaration = D().GetVertexDeclaration(wide);
    const int stride = 16;
    GfxBuffer* streamList[1] = {m_Vertices};
    const DrawBuffersRange range = Range(0);
    D().DrawBuffers(nullptr, streamList, &stride, 1, &range, 1, declaration);
    EXPECT_NE(first, Encoder().recorded().pipeline.get()) << "declaration";
    Draw({Range(0)});
    EXPECT_EQ(first, Encoder().recorded().pipeline.get());
    // One each for the original inputs, the blended state and the wide declaration; switching back
    // added none.
    EXPECT_EQ(3u, D().GetPipelineCount());
}

TEST_F(MetalDrawTest, ADrawWithoutAPipelineIssuesAndCountsNothing)
{
    ASSERT_NE(nullptr, MakeDevice());
    // A fragment program whose source leaves the subset: uncompiled, so no pipeline.
    ConsoleCapture log;
    GpuProgramMetal* broken =
        Program(kGpuProgramTypeMetalFragment, "frag", "fragment float4 frag() { do { } while (1); }");
    EXPECT_TRUE(broken->m_Failed);
    Ready(broken);
    // Two ranges and one null-geometry draw are requested, and none may reach the encoder or the
    // statistics, which count issued draws and not requested ones.
    Draw({Range(0), Range(1)});
    D().DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    EXPECT_EQ(0, Encoder().callCount("drawPrimitives"));
    EXPECT_EQ(0, Encoder().callCount("setRenderPipelineState"));
    EXPECT_EQ(0u, D().GetFrameStats().renderThread.drawCalls);
    EXPECT_EQ(0u, D().GetFrameStats().renderThread.primitives);
}

TEST_F(MetalDrawTest, IndirectAndProceduralDrawsTakeTheirArguments)
{
    ASSERT_NE(nullptr, MakeDevice());
    Ready();
    // The buffer is 5 x 4 = 20 bytes, so four words at offset 4 end exactly at its limit.
    D().CreateComputeBuffer(70, 5, 4, 0);
    // At offset 4 the four words of a draw: vertex count 6, 2 instances, first vertex 0, first instance 0.
    const uint32_t arguments[5] = {0, 6, 2, 0, 0};
    D().SetComputeBufferData(70, arguments, sizeof(arguments));
    GfxBuffer* streams[1] = {m_Vertices};
    for (bool indirect : {true, false})
    {
        GetGraphicsCaps().metalHasIndirectArguments = indirect;
        D().DrawBuffersIndirect(nullptr, streams, 1, m_Declaration, 1, kPrimitiveTriangles, 70, 4);
        const MTLRenderCommandEncoder::Recorded& r = Encoder().recorded();
        if (indirect)
        {
            // The encoder points at the arguments themselves: past the counter and the offset.
            EXPECT_EQ(1, Encoder().callCount("drawPrimitivesIndirect"));
            ASSERT_NE(nullptr, r.lastIndirectBuffer);
            uint32_t at[2];
            std::memcpy(at, static_cast<const uint8_t*>(r.lastIndirectBuffer->contents()) + r.lastIndirectOffset, 8);
            EXPECT_EQ(6u, at[0]);
            EXPECT_EQ(2u, at[1]);
        }
        else
        {
            // Without indirect support the device reads the arguments itself and issues an
            // ordinary draw with the same counts.
            EXPECT_EQ(1, Encoder().callCount("drawPrimitives"));
            EXPECT_EQ(6u, r.lastCount);
            EXPECT_EQ(2u, r.lastInstances);
        }
    }
    // Arguments past their buffer, or within it at an offset the platform refuses (not a multiple
    // of 4), draw nothing, on either path, with one error each.
    struct RefusedArgumentsCase
    {
        uint32_t offset;
        const char* error;
    };
    const char* const outside = "indirect arguments outside their buffer";
    const char* const unaligned = "indirect arguments at an offset not a multiple of 4";
    // 1 << 20 is a multiple of 4, so it fails on range alone. Offsets 1 to 3 end at 17 to 19,
    // inside the 20 bytes, so they fail on alignment alone.
    for (const RefusedArgumentsCase& c :
         {RefusedArgumentsCase{1u << 20, outside}, {1, unaligned}, {2, unaligned}, {3, unaligned}})
        for (bool indirect : {true, false})
        {
            GetGraphicsCaps().metalHasIndirectArguments = indirect;
            // Both counters are added up so that a refused draw escaping down either path is
            // noticed. The two calls below log one error each, hence the counts of 2.
            const int before = Encoder().callCount("drawPrimitivesIndirect") + Encoder().callCount("drawPrimitives");
            ConsoleCapture log;
            D().DrawBuffersIndirect(nullptr, streams, 1, m_Declaration, 1, kPrimitiveTriangles, 70, c.offset);
            D().DrawNullGeometryIndirect(kPrimitiveTriangles, 70, c.offset);
            EXPECT_EQ(before, Encoder().callCount("drawPrimitivesIndirect") + Encoder().callCount("drawPrimitives"))
                << indirect << " " << c.offset;
            EXPECT_EQ(2u, log.Count(c.error)) << indirect << " " << c.offset;
            EXPECT_EQ(2u, log.Count("nothing drawn or dispatched")) << indirect << " " << c.offset;
        }
    // Set back before the indexed cases, which expect the encoder's indirect call.
    GetGraphicsCaps().metalHasIndirectArguments = true;
    GfxBufferDesc desc;
    desc.size = 64;
    std::vector<uint8_t> zeros(64, 0);
    GfxBuffer* indices = D().CreateBuffer(desc, zeros.data());
    // Start index 5 becomes 5 x 2 = 10 bytes, as the indices are 16 bits wide. An instance count
    // of 0 is drawn as one instance.
    D().DrawProceduralIndexed(kPrimitiveTriangles, indices, 6, 0, 5);
    EXPECT_EQ(static_cast<BufferMetal*>(indices)->GetStorage().offset + 10, Encoder().recorded().lastIndexOffset);
    EXPECT_EQ(1u, Encoder().recorded().lastInstances);
    // Indexed arguments are five words: the 20 bytes fit at offset 0 and pass the buffer from 4 on;
    // in a buffer of eight words they fit up to offset 12, on 4-byte boundaries only.
    D().CreateComputeBuffer(71, 8, 4, 0);
    struct IndexedArgumentsCase
    {
        ComputeBufferID buffer;
        uint32_t offset;
        int draws;
        const char* error;
    };
    // Buffer 70 starts with a 0, which is the index count at offset 0, and the call must be
    // encoded all the same: the arguments' position is checked, not their values. For buffer 71,
    // offset 12 + 20 = 32 is an exact fit.
    for (const IndexedArgumentsCase& c : {IndexedArgumentsCase{70, 0, 1, nullptr},
                                          {70, 4, 0, outside},
                                          {70, 1u << 20, 0, outside},
                                          {71, 12, 1, nullptr},
                                          {71, 2, 0, unaligned},
                                          {71, 6, 0, unaligned},
                                          {71, 11, 0, unaligned}})
    {
        const int before = Encoder().callCount("drawIndexedPrimitivesIndirect");
        ConsoleCapture log;
        D().DrawProceduralIndexedIndirect(kPrimitiveTriangles, indices, c.buffer, c.offset);
        EXPECT_EQ(before + c.draws, Encoder().callCount("drawIndexedPrimitivesIndirect")) << c.offset;
        // Count needs a string even when no error is expected, so those rows look for the range
        // error and require none.
        EXPECT_EQ(c.error != nullptr ? 1u : 0u, log.Count(c.error != nullptr ? c.error : outside)) << c.offset;
        EXPECT_EQ(c.draws == 0 ? 1u : 0u, log.Count("nothing drawn or dispatched")) << c.offset;
    }
    D().DeleteBuffer(indices);
    D().DestroyComputeBuffer(70);
    D().DestroyComputeBuffer(71);
}
