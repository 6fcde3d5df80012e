// Command buffers on the machine's OpenGL ES driver: a temporary target cleared and set as a global
// texture, mesh draws with their passes, and renderer draws through the renderer hook.
#include "CommandStreamWriter.h"
#include "ImmediateDrawingLiveSupport.h"
#include "Runtime/GfxDevice/RenderNodeCallbacks.h"
#include "Tests/Common/ScopedGlobal.h"

#include <utility>
#include <vector>

namespace
{
const MeshBatchData* g_LiveMesh = nullptr;
std::vector<std::pair<int, int>> g_RendererDraws; // (node index, sub-mesh)

const MeshBatchData* FindLiveMesh(int32_t id)
{
    return id == 1 ? g_LiveMesh : nullptr;
}

void RecordRendererDraw(const RenderNode*, int nodeIndex, uint32_t, int subMesh)
{
    g_RendererDraws.emplace_back(nodeIndex, subMesh);
}

// Renderer 7 draws sub-meshes 2..4 of its mesh; others do not exist.
int PrepareTestRenderer(int32_t id, RenderNodeQueue& queue, int nodeIndex)
{
    if (id != 7)
        return -1;
    RenderNode& node = queue.GetNode(nodeIndex);
    node.worldMatrix.SetIdentity();
    node.drawCallback = &RecordRendererDraw;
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
        m_Queue.Reset();
        g_RendererDraws.clear();
        g_LiveMesh = nullptr;
        ImmediateDrawingLiveTest::TearDown();
    }
    RenderingCommandBuffer& NewBuffer(const char* name)
    {
        m_Buffers.push_back(TARVO_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, name));
        return *m_Buffers.back();
    }
    void Execute(RenderingCommandBuffer& buffer) { buffer.ExecuteCommandBuffer(*GetGlobalPassContextPtr(), m_Queue); }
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
} // namespace

TEST_F(CommandBufferLiveTest, ATemporaryClearedGreenAndSetGloballyIsSampledGreen)
{
    RenderingCommandBuffer& buffer = NewBuffer("green target");
    CommandStreamWriter writer(buffer);
    const int32_t name = CommandStreamWriter::Name("_GlobalTex");
    writer.GetTempRT("_GlobalTex", 16, 16);
    writer.SetRenderTarget(0, 0, name);
    writer.ClearRenderTarget(kGfxClearColor | kGfxClearDepth, 0, 1, 0);
    writer.SetGlobalTexture("_GlobalTex", 0, 0, name);
    ClearAll(0, 0, 1);
    Execute(buffer);
    EXPECT_EQ(nullptr, RenderTexture::GetActive()) << "the back buffer is active again";

    Material* sampler = NewMaterial(LiveShader("Test/GlobalTexture", kTransformedTextureGLSL));
    ASSERT_NE(nullptr, sampler);
    GLLoadOrtho(D());
    ASSERT_TRUE(sampler->SetPass(0, *GetGlobalPassContextPtr(), 0));
    D().ImmediateBegin(kPrimitiveQuads, 0xFFFFFFFFu);
    for (const float* v : {kLeftHalf[0], kLeftHalf[1], kLeftHalf[2], kLeftHalf[3]})
    {
        D().ImmediateTexCoordAll(v[0] * 2.0f, v[1], 0.0f);
        D().ImmediateVertex(v[0], v[1], 0.0f);
    }
    D().ImmediateEnd();
    ExpectNear(Pixel(16, 32), LivePixel{0, 255, 0}, "sampled temporary");
    ExpectNear(Pixel(48, 32), LivePixel{0, 0, 255}, "untouched half");
}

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
    buffer.SetRenderNodeCount(4);

    ClearAll(0, 0, 1);
    IdentityMatrices();
    ClearLogMessageOnceHistory(); // the pass message is logged once per process
    ConsoleCapture console;
    Execute(buffer);
    EXPECT_TRUE(console.Contains("RenderingCommandBuffer: invalid pass index 2 in DrawMesh")) << console.Text();
    ExpectNear(Pixel(32, 32), LivePixel{0, 0, 255}, "nothing drawn");
    ASSERT_EQ(4, m_Queue.GetSize());
    EXPECT_NE(nullptr, m_Queue.GetNode(0).customData) << "the node holds the mesh until the queue is reset";
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(nullptr, m_Queue.GetNode(i).customData) << "cleared node " << i;

    RenderingCommandBuffer& instanced = NewBuffer("instanced");
    ShaderPropertySheet* block = TARVO_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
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
    CommandStreamWriter(drawn).DrawMesh(identity.GetPtr(), 1, red->GetInstanceID(), 7, -1, -1);
    drawn.SetRenderNodeCount(1);
    Execute(drawn);
    ExpectNear(Pixel(32, 32), LivePixel{255, 0, 0}, "the last sub-mesh, every pass");
    ExpectNear(Pixel(4, 4), LivePixel{0, 0, 255}, "outside the quad");
}

TEST_F(CommandBufferLiveTest, RendererDrawsMapSubMeshesOntoTheRenderersRange)
{
    Material* red = ColorMaterial(ColorRGBAf(1, 0, 0, 1));
    ASSERT_NE(nullptr, red);
    RenderingCommandBuffer& buffer = NewBuffer("renderers");
    CommandStreamWriter writer(buffer);
    writer.DrawRenderer(7, red->GetInstanceID(), 1, 0xFFFF);
    writer.DrawRenderer(7, red->GetInstanceID(), 5, 0);       // past the end: the last
    writer.DrawRenderer(7, red->GetInstanceID(), -3, 0xFFFF); // negative: skipped
    writer.DrawRenderer(8, red->GetInstanceID(), 0, 0xFFFF);  // no such renderer
    writer.DrawRenderer(7, 0, 0, 0xFFFF);                     // no material
    buffer.SetRenderNodeCount(5);
    m_Queue.Grow(2); // nodes of the render loop before the buffer's
    Execute(buffer);
    const std::vector<std::pair<int, int>> expected = {{2, 3}, {3, 4}};
    EXPECT_EQ(expected, g_RendererDraws);
    ASSERT_EQ(7, m_Queue.GetSize());
    for (int i = 4; i < 7; ++i)
        EXPECT_EQ(nullptr, m_Queue.GetNode(i).drawCallback) << "cleared node " << i;
}
