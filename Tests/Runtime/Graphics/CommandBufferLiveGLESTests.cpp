// Command buffers on the machine's OpenGL ES driver: a temporary target cleared and set as a global
// texture, mesh draws with their passes, renderer draws through the renderer hook, and compute
// commands on the ES 3.1 device.
#include "CommandStreamWriter.h"
#include "ImmediateDrawingLiveSupport.h"
#include "Runtime/GfxDevice/GLES/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/RenderNodeCallbacks.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESReadback.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
// Mesh that FindLiveMesh returns for ID 1. It is a global because the hook is a plain function and
// cannot reach the fixture; TearDown sets it back to null.
const MeshBatchData* g_LiveMesh = nullptr;
// Filled by RecordRendererDraw in draw order and emptied in TearDown, so one test's draws do not
// count in the next.
std::vector<std::pair<int, int>> g_RendererDraws; // (node index, sub-mesh)

// Mesh lookup hook: an ID other than 1 gives null, and so does 1 until a test sets g_LiveMesh.
const MeshBatchData* FindLiveMesh(int32_t id)
{
    return id == 1 ? g_LiveMesh : nullptr;
}

// Stands in for a renderer's drawing: it notes which node and sub-mesh were asked for and touches
// no device.
void RecordRendererDraw(const RenderNode*, int nodeIndex, uint32_t, int subMesh)
{
    g_RendererDraws.emplace_back(nodeIndex, subMesh);
}

// Renderer 7 draws sub-meshes 2..4 of its mesh; others do not exist.
int PrepareTestRenderer(int32_t id, RenderNodeQueue& queue, int nodeIndex)
{
    // Refused before the node is touched, so an unknown renderer leaves no callback in it.
    if (id != 7)
        return -1;
    RenderNode& node = queue.GetNode(nodeIndex);
    node.worldMatrix.SetIdentity();
    node.drawCallback = &RecordRendererDraw;
    // The range starts above 0 so that a missing offset would show: sub-mesh 1 of a command has to
    // arrive as 3, not 1.
    node.subMeshStart = 2;
    node.subMeshCount = 3;
    return 0;
}

class CommandBufferLiveTest : public ImmediateDrawingLiveTest
{
  protected:
    void TearDown() override
    {
        for (RenderingCommandBuffer* buffer : m_Buffers)
        {
            buffer->ReleaseExecutionResources();
            buffer->Release(kMemRenderer);
        }
        // Nodes hold their mesh data until this reset, so the queue is emptied before the base
        // fixture is torn down.
        m_Queue.Reset();
        g_RendererDraws.clear();
        g_LiveMesh = nullptr;
        ImmediateDrawingLiveTest::TearDown();
    }
    // The fixture owns the buffer and releases it in TearDown. The vector stores pointers, so a
    // returned reference stays valid when later calls make it grow.
    RenderingCommandBuffer& NewBuffer(const char* name)
    {
        m_Buffers.push_back(TARVO_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, name));
        return *m_Buffers.back();
    }
    // The buffer's nodes go after those already in m_Queue, which is shared by all Execute calls
    // of a test.
    void Execute(RenderingCommandBuffer& buffer) { buffer.ExecuteCommandBuffer(*GetGlobalPassContextPtr(), m_Queue); }
    // With view and projection both identity, the matrix in the draw command alone places the
    // mesh.
    void IdentityMatrices()
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        D().SetProjectionMatrix(identity);
        D().SetViewMatrix(identity);
    }

    RenderNodeQueue m_Queue;
    std::vector<RenderingCommandBuffer*> m_Buffers;
    ScopedGlobal<CommandBufferObjectHooks> m_Hooks{&SetCommandBufferObjectHooks,
                                                   CommandBufferObjectHooks{&FindLiveMesh, &PrepareTestRenderer},
                                                   CommandBufferObjectHooks{}};
};
// Each invocation appends scale * its index to "Out" and paints its texel (index % 8, index / 8) of
// "Result" orange.
const char kFillKernel[] = "#version 310 es\n"
                           "layout(local_size_x = 4) in;\n"
                           "layout(std140, binding = 0) uniform Params { float scale; };\n"
                           "layout(rgba8, binding = 0) writeonly uniform highp image2D Result;\n"
                           "layout(binding = 0, offset = 0) uniform atomic_uint Out_counter;\n"
                           "layout(std430, binding = 0) buffer Out { float values[]; };\n"
                           "void main()\n"
                           "{\n"
                           "    int i = int(gl_GlobalInvocationID.x);\n"
                           "    values[atomicCounterIncrement(Out_counter)] = scale * float(i);\n"
                           "    imageStore(Result, ivec2(i % 8, i / 8), vec4(1.0, 0.5, 0.25, 1.0));\n"
                           "}\n";

class CommandBufferComputeLiveTest : public CommandBufferLiveTest
{
  protected:
    int ShellApi() const override { return 5; }
    void TearDown() override
    {
        // Null when a test stopped before FillShader, as a failed capability assert does.
        if (m_Shader != nullptr)
            DestroySingleObject(m_Shader);
        CommandBufferLiveTest::TearDown();
    }
    // "Test/Fill": kernel "Fill" of kFillKernel in an ES 3.1 variant, its kernels built.
    ComputeShader* FillShader()
    {
        // Stored in the member at once, so TearDown destroys the shader even when its kernels fail
        // to build and the caller gets null.
        m_Shader = static_cast<ComputeShader*>(
            Object::Produce(TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Shader->SetName("Test/Fill");
        ComputeShaderVariant variant;
        variant.rendererKind = 11;
        variant.rendererLevel = 3;
        ComputeShaderConstantBuffer params;
        params.nameID = CommandStreamWriter::Name("Params");
        // A full 16-byte vector, as std140 lays blocks out, though "scale" takes only the first 4
        // bytes.
        params.size = 16;
        params.params = {{CommandStreamWriter::Name("scale"), 0, 0, 0, 1, 1}};
        variant.constantBuffers = {params};
        ComputeShaderKernelDesc kernel;
        kernel.name = "Fill";
        // The array's size counts the terminating zero, which is left out of the code.
        kernel.code.assign(kFillKernel, kFillKernel + sizeof kFillKernel - 1);
        // The 0 beside each name here and below agrees with "binding = 0" in the kernel text.
        // Uniform blocks, images and storage buffers number their bindings separately, so the
        // zeros do not clash.
        kernel.constantBuffers = {{params.nameID, 0}};
        kernel.randomWrites = {{CommandStreamWriter::Name("Result"), 0}};
        kernel.buffers = {{CommandStreamWriter::Name("Out"), 0}};
        variant.kernels = {kernel};
        m_Shader->GetVariants().push_back(variant);
        return m_Shader->CreateKernels() ? m_Shader : nullptr;
    }
    ComputeShader* m_Shader = nullptr;
};
} // namespace

// Runs the kernel once with one group and once with two, copying the append counter after each
// run, then checks the counts, the appended values and the painted texels.
TEST_F(CommandBufferComputeLiveTest, ComputeCommandsSetParametersDispatchDirectAndIndirectAndCopyTheCount)
{
    ASSERT_TRUE(GetGraphicsCaps().hasComputeShaders);
    ComputeShader* shader = FillShader();
    ASSERT_NE(nullptr, shader);
    ComputeBuffer out(64, 4, ComputeBuffer::kAppend);
    // The kernel writes at the counter's value, so it must start at 0 for the values to begin at
    // element 0.
    out.SetCounterValue(0);
    ComputeBuffer args(3, 4, ComputeBuffer::kIndirectArguments);
    const uint32_t groups[3] = {2, 1, 1};
    args.SetData(groups, sizeof groups);
    // Two counts: the copy after the first dispatch goes to byte 0, the one after the second to
    // byte 4.
    ComputeBuffer counts(2, 4, 0);

    RenderingCommandBuffer& buffer = NewBuffer("compute");
    CommandStreamWriter writer(buffer);
    const int32_t id = shader->GetInstanceID(), target = CommandStreamWriter::Name("_Target");
    // An 8x8 random-write temporary (flags word: random write) as "Result", named by the ref.
    writer.Words(kRCGetTempRT, {target, 8, 8, 1, 1, 0, 0, 2, 2, 0, static_cast<int32_t>(kRTFlagRandomWrite), 0, 0});
    writer.Words(kRCSetComputeValueParam, {id, CommandStreamWriter::Name("scale"), 4, 2.0f});
    writer.Words(kRCSetComputeTextureParam, {id, 0, CommandStreamWriter::Name("Result"), 0, 0, target});
    writer.Words(kRCSetComputeBufferParam, {id, 0, CommandStreamWriter::Name("Out"), out.GetBufferHandle()});
    // One group of 4 invocations, indices 0 to 3, appends 0, 2, 4 and 6.
    writer.DispatchCompute(id, 0, 1, 1, 1);
    // Copied between the dispatches, because the counter keeps rising: 4 here, 12 after the
    // second.
    writer.CopyComputeBufferCount(&out, &counts, 0);
    // The zero group counts are not used, since an arguments buffer is given: its 2 x 1 x 1 groups
    // make 8 invocations, which append 0, 2 and so on up to 14.
    writer.DispatchCompute(id, 0, 0, 0, 0, args.GetBufferHandle(), 0);
    writer.CopyComputeBufferCount(&out, &counts, 4);
    ConsoleCapture console;
    Execute(buffer);
    EXPECT_EQ("", console.Text());

    uint32_t counted[2] = {};
    counts.GetData(counted, sizeof counted);
    EXPECT_EQ(4u, counted[0]) << "one group of 4, direct";
    EXPECT_EQ(12u, counted[1]) << "then two groups from the arguments buffer";
    float values[12] = {};
    out.GetData(values, sizeof values);
    // Invocations take their slots from the atomic counter in no fixed order, so the values are
    // sorted before comparing.
    std::sort(values, values + 12);
    // The first run's 0, 2, 4, 6 merged with the second's 0 to 14.
    const float expected[12] = {0, 0, 2, 2, 4, 4, 6, 6, 8, 10, 12, 14};
    EXPECT_TRUE(std::equal(values, values + 12, expected)) << "scale 2 times the invocation indices";
    // No command released the temporary, so the buffer still owns it after the execution and it
    // can be read back.
    ASSERT_EQ(1u, buffer.GetOwnTempRTs().size());
    RenderTexture* written = buffer.GetOwnTempRTs()[0].texture;
    const std::vector<uint8_t> texels =
        ReadGLTextureTexels(D().GetApi(), GetSurfaceTextureNameGLES(written->GetColorSurfaceHandle()), 8, 8);
    // Indices 0 to 7 all fall in row 0, so only that row is checked. In 8 bits 0.5 is 127.5,
    // stored as 128, and 0.25 is 63.75, stored as 64.
    for (int x = 0; x < 8; ++x)
        EXPECT_TRUE(texels[x * 4] == 255 && texels[x * 4 + 1] == 128 && texels[x * 4 + 2] == 64) << "texel " << x;
}

// Commands with an unknown shader, texture or count source are passed over silently; only the
// kernel index the shader lacks is reported.
TEST_F(CommandBufferComputeLiveTest, ComputeCommandsNamingNothingDoNothingAndABadKernelIsNamed)
{
    ComputeShader* shader = FillShader();
    ASSERT_NE(nullptr, shader);
    ComputeBuffer plain(1, 4, 0), counts(1, 4, 0);
    // A value no copy here would produce, so even a count of 0 written by mistake would be
    // noticed.
    const uint32_t untouched = 77;
    counts.SetData(&untouched, 4);
    RenderingCommandBuffer& buffer = NewBuffer("compute naming nothing");
    CommandStreamWriter writer(buffer);
    const int32_t missing = shader->GetInstanceID() + 1000, result = CommandStreamWriter::Name("Result");
    writer.Words(kRCSetComputeValueParam, {missing, CommandStreamWriter::Name("scale"), 4, 2.0f});
    writer.Words(kRCSetComputeTextureParam, {missing, 0, result, 0, 0, -1});
    writer.Words(kRCSetComputeTextureParam, {shader->GetInstanceID(), 0, result, 0, 0, -1}); // no texture
    writer.Words(kRCSetComputeBufferParam, {missing, 0, CommandStreamWriter::Name("Out"), 1});
    writer.DispatchCompute(missing, 0, 1, 1, 1);
    writer.CopyComputeBufferCount(&plain, &counts, 0); // a plain buffer has no count
    writer.CopyComputeBufferCount(nullptr, &counts, 0);
    // The shader has one kernel, index 0, so 5 is out of range.
    writer.Words(kRCSetComputeBufferParam, {shader->GetInstanceID(), 5, CommandStreamWriter::Name("Out"), 1});
    // Placed last as a marker: the global exists afterwards only if the executor got past all the
    // commands before it.
    writer.SetGlobalFloat("_AfterCompute", 1.0f);
    ConsoleCapture console;
    Execute(buffer);
    EXPECT_EQ(1u, console.Count("Kernel index (5) out of range")) << console.Text();
    EXPECT_EQ(1u, console.Count("(Filename:")) << "one message in all: " << console.Text();
    uint32_t count = 0;
    counts.GetData(&count, 4);
    EXPECT_EQ(untouched, count);
    const int at = GetGlobalPassContextPtr()->properties.FindProperty(CommandStreamWriter::Name("_AfterCompute"),
                                                                      kShaderPropFloat);
    EXPECT_GE(at, 0) << "the walk went on past the compute commands";
}

// The buffer clears a temporary and publishes it as a global texture; the test then draws with a
// material it gives no texture, so the green has to come through the global.
TEST_F(CommandBufferLiveTest, ATemporaryClearedGreenAndSetGloballyIsSampledGreen)
{
    RenderingCommandBuffer& buffer = NewBuffer("green target");
    CommandStreamWriter writer(buffer);
    const int32_t name = CommandStreamWriter::Name("_GlobalTex");
    writer.GetTempRT("_GlobalTex", 16, 16);
    writer.SetRenderTarget(0, 0, name);
    writer.ClearRenderTarget(kGfxClearColor | kGfxClearDepth, 0, 1, 0);
    writer.SetGlobalTexture("_GlobalTex", 0, 0, name);
    // The back buffer is made blue first, so a green clear landing there instead of in the
    // temporary would show in the right half.
    ClearAll(0, 0, 1);
    Execute(buffer);
    // No command in the buffer sets the target back, so the executor has to do it.
    EXPECT_EQ(nullptr, RenderTexture::GetActive()) << "the back buffer is active again";

    Material* sampler = NewMaterial(LiveShader("Test/GlobalTexture", kTransformedTextureGLSL));
    ASSERT_NE(nullptr, sampler);
    GLLoadOrtho(D());
    ASSERT_TRUE(sampler->SetPass(0, *GetGlobalPassContextPtr(), 0));
    D().ImmediateBegin(kPrimitiveQuads, 0xFFFFFFFFu);
    for (const float* v : {kLeftHalf[0], kLeftHalf[1], kLeftHalf[2], kLeftHalf[3]})
    {
        // The quad covers x from 0 to 0.5, so doubling x runs the texture coordinate over the full
        // 0 to 1.
        D().ImmediateTexCoordAll(v[0] * 2.0f, v[1], 0.0f);
        D().ImmediateVertex(v[0], v[1], 0.0f);
    }
    D().ImmediateEnd();
    ExpectNear(Pixel(16, 32), LivePixel{0, 255, 0}, "sampled temporary");
    ExpectNear(Pixel(48, 32), LivePixel{0, 0, 255}, "untouched half");
}

// Three executions share one screen and one queue: refused mesh draws, a refused instanced draw,
// then a draw that lands.
TEST_F(CommandBufferLiveTest, MeshDrawsUseTheSelectedPassesAndRefuseMissingOnes)
{
    std::unique_ptr<LiveQuadMesh> quad = QuadMesh();
    g_LiveMesh = &quad->data;
    Material* red = ColorMaterial(ColorRGBAf(1, 0, 0, 1));
    ASSERT_NE(nullptr, red);
    RenderingCommandBuffer& buffer = NewBuffer("meshes");
    CommandStreamWriter writer(buffer);
    Matrix4x4f identity;
    identity.SetIdentity();
    writer.DrawMesh(identity.GetPtr(), 1, red->GetInstanceID(), 3, 2, -1);   // pass 2 of 1
    writer.DrawMesh(identity.GetPtr(), 2, red->GetInstanceID(), 1, -1, -1);  // no such mesh
    writer.DrawMesh(identity.GetPtr(), 1, red->GetInstanceID(), -1, -1, -1); // negative sub-mesh
    writer.Words(kRCDrawMeshInstanced, {1, red->GetInstanceID(), 0xFFFF0000u, -1});
    // The writer only appends bytes, so the node count is set by hand: one for each draw command,
    // refused ones included.
    buffer.SetRenderNodeCount(4);

    ClearAll(0, 0, 1);
    IdentityMatrices();
    ClearLogMessageOnceHistory(); // the pass message is logged once per process
    ConsoleCapture console;
    Execute(buffer);
    EXPECT_TRUE(console.Contains("RenderingCommandBuffer: invalid pass index 2 in DrawMesh")) << console.Text();
    ExpectNear(Pixel(32, 32), LivePixel{0, 0, 255}, "nothing drawn");
    ASSERT_EQ(4, m_Queue.GetSize());
    // The first draw found its mesh and failed only at the pass, so its node keeps the mesh data;
    // the other three nodes stay cleared.
    EXPECT_NE(nullptr, m_Queue.GetNode(0).customData) << "the node holds the mesh until the queue is reset";
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(nullptr, m_Queue.GetNode(i).customData) << "cleared node " << i;

    RenderingCommandBuffer& instanced = NewBuffer("instanced");
    ShaderPropertySheet* block = TARVO_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    // The command names the block by its index in this buffer's own list, so it has to be added
    // before the record is written.
    const int blockIndex = instanced.AddPropertyBlock(block);
    block->Release();
    CommandStreamWriter(instanced).Words(kRCDrawMeshInstanced, {1, red->GetInstanceID(), 0xFFFF0000u, blockIndex});
    instanced.SetRenderNodeCount(1);
    Execute(instanced);
    EXPECT_TRUE(console.Contains(
        "CommandBuffer: material 'Test/ImmediateColor' cannot be used with DrawMeshInstanced because it "
        "doesn't enable instancing."))
        << console.Text();

    RenderingCommandBuffer& drawn = NewBuffer("drawn");
    // Sub-mesh 7 is past the end and falls back to the last one; pass -1 asks for every pass.
    CommandStreamWriter(drawn).DrawMesh(identity.GetPtr(), 1, red->GetInstanceID(), 7, -1, -1);
    drawn.SetRenderNodeCount(1);
    Execute(drawn);
    ExpectNear(Pixel(32, 32), LivePixel{255, 0, 0}, "the last sub-mesh, every pass");
    // There was no clear since the start of the test, so this blue is still the first one.
    ExpectNear(Pixel(4, 4), LivePixel{0, 0, 255}, "outside the quad");
}

// Checks the sub-mesh mapping and the node numbering: refused draws still use up a node, but never
// reach the callback.
TEST_F(CommandBufferLiveTest, RendererDrawsMapSubMeshesOntoTheRenderersRange)
{
    Material* red = ColorMaterial(ColorRGBAf(1, 0, 0, 1));
    ASSERT_NE(nullptr, red);
    RenderingCommandBuffer& buffer = NewBuffer("renderers");
    CommandStreamWriter writer(buffer);
    // Sub-mesh 1 of a range starting at 2 is 3. The pass 0xFFFF is -1 in 16 bits.
    writer.DrawRenderer(7, red->GetInstanceID(), 1, 0xFFFF);
    writer.DrawRenderer(7, red->GetInstanceID(), 5, 0);       // past the end: the last
    writer.DrawRenderer(7, red->GetInstanceID(), -3, 0xFFFF); // negative: skipped
    writer.DrawRenderer(8, red->GetInstanceID(), 0, 0xFFFF);  // no such renderer
    writer.DrawRenderer(7, 0, 0, 0xFFFF);                     // no material
    buffer.SetRenderNodeCount(5);
    m_Queue.Grow(2); // nodes of the render loop before the buffer's
    Execute(buffer);
    // Two nodes were there before, so the buffer's draws begin at node 2; sub-mesh 5 was held to
    // the range's last, 4.
    const std::vector<std::pair<int, int>> expected = {{2, 3}, {3, 4}};
    EXPECT_EQ(expected, g_RendererDraws);
    ASSERT_EQ(7, m_Queue.GetSize());
    // Nodes 4 to 6 belong to the three refused draws.
    for (int i = 4; i < 7; ++i)
        EXPECT_EQ(nullptr, m_Queue.GetNode(i).drawCallback) << "cleared node " << i;
}
