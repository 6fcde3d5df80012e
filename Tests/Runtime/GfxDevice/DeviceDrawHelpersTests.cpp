// The GL matrix stacks, sub-mesh selection of pass draws, procedural draws and the callbacks of
// mesh and line render nodes, on a recording device.
#include "BatchTestSupport.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/DeviceDrawHelpers.h"
#include "Runtime/GfxDevice/ImmediateMode.h"
#include "Runtime/GfxDevice/RenderNodeCallbacks.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// The dynamic vertex buffer of the null device, keeping the ranges of each chunk draw.
class RangeRecordingVBO : public DynamicVBONull
{
  public:
    void DrawChunk(const DynamicVBOChunk& chunk, uint32_t channelMask, const VertexChannelLayout& layout,
                   VertexDeclaration* declaration, const DrawBuffersRange* ranges, int rangeCount) override
    {
        DynamicVBONull::DrawChunk(chunk, channelMask, layout, declaration, ranges, rangeCount);
        chunkDraws.emplace_back(ranges, ranges + rangeCount);
    }
    // One entry for each DrawChunk call, so the outer size counts draws and the inner size counts
    // the ranges within one draw.
    std::vector<std::vector<DrawBuffersRange>> chunkDraws;
};

// Extends the recording device with the ranges of chunk draws and a count of draws without
// geometry, direct and indirect together.
class DrawHelperDevice : public BatchRecordingDevice
{
  public:
    DynamicVBO* CreateDynamicVBO() override
    {
        // Names GfxDeviceRecording directly, which skips the overrides of the classes in between.
        // The buffer it creates is not used, so it is deleted here instead of leaking.
        if (DynamicVBO* own = GfxDeviceRecording::CreateDynamicVBO())
            TARVO_DELETE(own, kMemGfxDevice);
        return TARVO_NEW(RangeRecordingVBO, kMemGfxDevice)();
    }
    void DrawNullGeometry(int topology, int vertexCount, int instanceCount) override
    {
        BatchRecordingDevice::DrawNullGeometry(topology, vertexCount, instanceCount);
        ++nullDraws;
    }
    void DrawNullGeometryIndirect(int topology, ComputeBufferID args, uint32_t offset) override
    {
        BatchRecordingDevice::DrawNullGeometryIndirect(topology, args, offset);
        ++nullDraws;
    }
    // The cast holds because CreateDynamicVBO above makes a RangeRecordingVBO and nothing else.
    RangeRecordingVBO& Ranges() { return *static_cast<RangeRecordingVBO*>(GetDynamicVBO()); }
    int nullDraws = 0;
};

// The whole capability record comes back at the end of the test.
class ScopedCapsRecord
{
  public:
    // Copies the record by value, so a test may change any capability through GetGraphicsCaps.
    // Copying this guard is forbidden, since a second one would write the record back once more.
    ScopedCapsRecord() : m_Saved(GetGraphicsCaps()) {}
    ~ScopedCapsRecord() { GetGraphicsCaps() = m_Saved; }
    ScopedCapsRecord(const ScopedCapsRecord&) = delete;
    ScopedCapsRecord& operator=(const ScopedCapsRecord&) = delete;

  private:
    GraphicsCaps m_Saved;
};

Matrix4x4f Translation(float x)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 3) = x;
    return m;
}

// The matrix stacks are global and outlive a test, so they are reset on both sides of it. The
// constructor body runs after the members are set up and the destructor body before they go, so
// the device is in place during both resets.
class DeviceDrawHelpers : public ::testing::Test
{
  protected:
    DeviceDrawHelpers() { ResetGLMatrixStacks(); }
    ~DeviceDrawHelpers() override { ResetGLMatrixStacks(); }

    DrawHelperDevice device;
    ScopedGlobal<GfxDevice*> current{&SetGfxDevice, &device, nullptr};
    // Both the current and the real device pointer lead to the same recorder, so helpers reach it
    // through either one.
    ScopedGlobal<GfxDevice*> real{&SetRealGfxDevice, &device, nullptr};
    ScopedCapsRecord caps;
    MeshVertexFormatManager formats;
};
} // namespace

TEST_F(DeviceDrawHelpers, MatrixStacksHoldFifteenPushesAndRefuseTheSixteenth)
{
    ConsoleCapture console;
    // View and world get different values on each turn, so the pop below shows which push it
    // returned and that the two stacks are not mixed up.
    for (int i = 1; i <= 16; ++i)
    {
        device.SetViewMatrix(Translation(static_cast<float>(i)));
        device.SetWorldMatrix(Translation(100.0f + static_cast<float>(i)));
        GLPushMatrix(device);
    }
    // The sixteenth push fails once for each of the three stacks.
    EXPECT_EQ(3u, console.Count("Matrix stack full depth reached"));
    // Overwrites the view so that the value checked next can only come from the stack. It is 15
    // and not 16, which shows that the refused push left the top entry alone.
    device.SetViewMatrix(Translation(-1.0f));
    GLPopMatrix(device);
    EXPECT_FLOAT_EQ(15.0f, device.GetViewMatrix().Get(0, 3));
    EXPECT_FLOAT_EQ(115.0f, device.GetWorldMatrix().Get(0, 3));
}

TEST_F(DeviceDrawHelpers, PoppingAnEmptyStackLogsPerStackAndLoadsTheBottomEntries)
{
    device.SetViewMatrix(Translation(7.0f));
    ConsoleCapture console;
    GLPopMatrix(device);
    EXPECT_EQ(3u, console.Count("Matrix stack empty"));
    EXPECT_FLOAT_EQ(0.0f, device.GetViewMatrix().Get(0, 3)) << "identity before any push";
    // The depth counts the bottom entry, so 1 means that nothing is pushed, and popping too often
    // does not take it lower.
    EXPECT_EQ(1, GetGLMatrixStackDepth());

    // The balanced push and pop leave 3 in the bottom entry. The extra pop after the view was set
    // to 9 finds the stack empty and loads that entry, so the view becomes 3 instead of identity.
    device.SetViewMatrix(Translation(3.0f));
    GLPushMatrix(device);
    GLPopMatrix(device);
    device.SetViewMatrix(Translation(9.0f));
    GLPopMatrix(device);
    EXPECT_FLOAT_EQ(3.0f, device.GetViewMatrix().Get(0, 3)) << "the last outermost push";
}

TEST_F(DeviceDrawHelpers, LoadOrthoMapsTheUnitSquareAndIdentityView)
{
    device.SetViewMatrix(Translation(5.0f));
    GLLoadOrtho(device);
    EXPECT_FLOAT_EQ(0.0f, device.GetViewMatrix().Get(0, 3));
    const Matrix4x4f& p = device.GetProjectionMatrix();
    // Scale 2 and offset -1 take x = 0 to -1 and x = 1 to 1, the full width of clip space.
    EXPECT_FLOAT_EQ(2.0f, p.Get(0, 0));
    EXPECT_FLOAT_EQ(-1.0f, p.Get(0, 3));
    EXPECT_FLOAT_EQ(2.0f, p.Get(1, 1));
}

TEST_F(DeviceDrawHelpers, SubMeshIndicesSelectWhatIsDrawn)
{
    TestMesh mesh(formats, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8},
                  {SubMesh(0, 3, kPrimitiveTriangles, 0, 3), SubMesh(3, 3, kPrimitiveTriangles, 3, 3),
                   SubMesh(6, 3, kPrimitiveTriangles, 6, 3)});
    struct Case
    {
        int subMesh;
        std::vector<uint32_t> firstBytes;
    };
    // -1 draws every sub-mesh, an index past the end is clamped to the last one, and anything
    // below -1 draws nothing. The sub-meshes start at indices 0, 3 and 6, which are bytes 0, 6 and
    // 12.
    const Case cases[] = {{-1, {0, 6, 12}}, {1, {6}}, {2, {12}}, {3, {12}}, {100, {12}}, {-2, {}}, {-50, {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.subMesh);
        device.draws.clear();
        // Differs from the matrix passed to the draw, so the check at the end notices if the draw
        // leaves its own behind. This also covers the cases that draw nothing.
        device.SetWorldMatrix(Translation(4.0f));
        DrawMeshWithPass(device, 0x0B, mesh.data, c.subMesh, Translation(1.0f));
        std::vector<uint32_t> drawn;
        for (const std::vector<DrawBuffersRange>& draw : device.draws)
        {
            // Sub-meshes go out as separate draws of one range each and are not merged, although
            // their indices touch.
            ASSERT_EQ(1u, draw.size());
            drawn.push_back(draw[0].firstIndexByte);
        }
        EXPECT_EQ(c.firstBytes, drawn);
        EXPECT_FLOAT_EQ(4.0f, device.GetWorldMatrix().Get(0, 3)) << "the world matrix comes back";
    }
}

TEST_F(DeviceDrawHelpers, ProceduralDrawsRefuseWhatTheDeviceCannotDo)
{
    GraphicsCaps& record = GetGraphicsCaps();
    struct Case
    {
        bool instancing, compute;
        int instances;
        ComputeBufferID args;
        bool indirect;
        const char* message;
    };
    // Instancing is needed only for more than one instance, so the second row passes without it.
    // An indirect draw is refused without compute shaders even if its buffer is valid, and with
    // them if the buffer is 0.
    const Case cases[] = {
        {false, false, 2, 0, false, "Can't do instanced Graphics.DrawProcedural"},
        {false, false, 1, 0, false, nullptr},
        {true, false, 4, 0, false, nullptr},
        {true, false, 1, 5, true, "Can't do indirect Graphics.DrawProcedural"},
        {true, true, 1, 0, true, "Graphics.DrawProceduralIndirect with invalid buffer"},
        {true, true, 1, 5, true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.instancing << c.compute << c.instances << c.indirect);
        // Writes into the live capability record, which the fixture's caps member puts back after
        // the test.
        record.hasInstancing = c.instancing;
        record.hasComputeShaders = c.compute;
        // The device is shared by all cases, so its counters start again at zero for each.
        device.nullDraws = 0;
        device.GetFrameStats().renderThread.drawCalls = 0;
        device.GetFrameStats().renderThread.vertices = 0;
        ConsoleCapture console;
        if (c.indirect)
            DrawProceduralIndirectNow(device, kPrimitiveTriangles, c.args, 0);
        else
            DrawProceduralNow(device, kPrimitiveTriangles, 6, c.instances);
        if (c.message != nullptr)
        {
            EXPECT_TRUE(console.Contains(c.message)) << console.Text();
            // A refused draw must stop before the device call and before the statistics, so that
            // neither counts it.
            EXPECT_EQ(0, device.nullDraws);
            EXPECT_EQ(0u, device.GetFrameStats().renderThread.drawCalls);
        }
        else
        {
            EXPECT_EQ(1, device.nullDraws);
            EXPECT_EQ(1u, device.GetFrameStats().renderThread.drawCalls);
            // A direct draw counts vertices times instances, for example 6 * 4 = 24. An indirect
            // one counts as 1, because its real numbers lie in the argument buffer.
            EXPECT_EQ(c.indirect ? 1u : 6u * static_cast<uint32_t>(c.instances),
                      device.GetFrameStats().renderThread.vertices);
        }
    }
}

TEST_F(DeviceDrawHelpers, AMeshNodeWithoutBuffersDrawsNothingAndLeavesItsBlockAlone)
{
    TestMesh mesh(formats, 3, {0, 1, 2}, {SubMesh(0, 3, kPrimitiveTriangles, 0, 3)});
    // A lambda without captures converts to the plain function pointer that the field holds.
    mesh.data.prepareBuffers = [](const MeshBatchData&, uint32_t, PreparedMeshBuffers&) { return false; };
    ShaderPropertySheet block;
    RenderNodeQueue queue;
    RenderNode& node = queue.GetNode(queue.Grow(1));
    // This also installs the node's drawCallback, so it has to come before the call below.
    SetMeshNodeData(node, mesh.data);
    node.sharedProperties = &block;
    node.drawCallback(queue.GetNodes(), 0, 0x0B, 0);
    EXPECT_TRUE(device.draws.empty());
    // The property block may be applied only once the buffers are ready; here it must not reach
    // the device at all.
    EXPECT_TRUE(device.sheets.empty());

    // The temporary mesh only lends its private Prepare function. That is a static member, so the
    // pointer stays valid after the temporary is gone.
    mesh.data.prepareBuffers = TestMesh(formats, 3, {0, 1, 2}, {}).data.prepareBuffers;
    // SetMeshNodeData is not run again, yet the new function takes effect, so the node refers to
    // mesh.data itself and not to a copy. The mesh is declared before the queue and so outlives
    // it.
    node.drawCallback(queue.GetNodes(), 0, 0x0B, 0);
    ASSERT_EQ(1u, device.draws.size());
    ASSERT_EQ(1u, device.sheets.size());
    EXPECT_EQ(&block, device.sheets[0].sheet);
}

TEST_F(DeviceDrawHelpers, MeshNodesHoldTheirMeshDataUntilCleared)
{
    struct Counted : ThreadSharedObject
    {
    };
    Counted* shared = TARVO_NEW(Counted, kMemGeometry)();
    TestMesh mesh(formats, 3, {0, 1, 2}, {SubMesh(0, 3, kPrimitiveTriangles, 0, 3)});
    mesh.data.sharedVertexData = shared;
    {
        RenderNodeQueue queue;
        const int first = queue.Grow(3);
        EXPECT_EQ(0, first);
        SetMeshNodeData(queue.GetNode(0), mesh.data);
        SetMeshNodeData(queue.GetNode(2), mesh.data);
        // One reference from TARVO_NEW and one for each of the two filled nodes. Node 1 is left
        // empty on purpose and holds none.
        EXPECT_EQ(3, shared->GetRefCount());
        queue.ClearNode(0);
        EXPECT_EQ(2, shared->GetRefCount());
        EXPECT_EQ(nullptr, queue.GetNode(0).customData);
        EXPECT_EQ(nullptr, queue.GetNode(0).drawCallback);
        // New nodes follow the existing three; the cleared node 0 is not handed out again. Node 2
        // must keep its reference through the growth.
        EXPECT_EQ(3, queue.Grow(2));
    }
    EXPECT_EQ(1, shared->GetRefCount()) << "the queue's end cleans the rest";
    shared->Release(kMemGeometry);
}

TEST_F(DeviceDrawHelpers, LineBatchesDrawOnceWithAStripPerNode)
{
    DynamicVBO* vbo = device.GetDynamicVBO();
    DynamicVBOChunk chunk;
    const uint32_t perLine = 4;
    for (const int count : {0, 1, 99, 100, 150})
    {
        SCOPED_TRACE(count);
        // Gives each round its own frame number, from 1 for no lines up to 151 for 150.
        device.SetDynamicVBOFrame(static_cast<uint32_t>(count + 1));
        // Asks for room for at least one line, so that the chunk request is not empty when count
        // is 0.
        const uint32_t total = perLine * static_cast<uint32_t>(count > 0 ? count : 1);
        ASSERT_TRUE(vbo->GetChunk(kLineVertexStride, total, 0, kPrimitiveTriangleStrip, chunk));
        // Released before drawing. The lines share this one chunk and differ only in their byte
        // offset.
        vbo->ReleaseChunk(chunk, total, 0);
        // Sized once and not grown later, because the nodes keep the addresses of these elements.
        std::vector<LineNodeData> lines(static_cast<size_t>(count));
        std::vector<ShaderPropertySheet> blocks(2);
        std::vector<RenderNode> nodes(static_cast<size_t>(count));
        std::vector<BatchItem> indices;
        for (int i = 0; i < count; ++i)
        {
            lines[i].chunk = chunk;
            lines[i].vertexByteOffset = static_cast<uint32_t>(i) * perLine * kLineVertexStride;
            lines[i].vertexCount = perLine;
            nodes[i].customData = &lines[i];
            // Every tenth node carries a block, alternating between the two, so neighbouring
            // blocks always differ. The nodes in between set none.
            if (i % 10 == 0)
                nodes[i].sharedProperties = &blocks[(i / 10) % 2];
            indices.push_back({static_cast<uint32_t>(i), 0});
        }
        device.Ranges().chunkDraws.clear();
        device.sheets.clear();
        device.SetWorldMatrix(Translation(3.0f));
        // Takes no device argument, so it depends on the global device pointers that the fixture
        // has set.
        LineNodeRenderBatch(nodes.data(), indices.data(), count, 0x0D);
        // An empty batch must return before it touches the world matrix, which therefore still
        // holds 3. With lines to draw the matrix ends up with no translation.
        if (count == 0)
        {
            EXPECT_TRUE(device.Ranges().chunkDraws.empty());
            EXPECT_FLOAT_EQ(3.0f, device.GetWorldMatrix().Get(0, 3));
            continue;
        }
        EXPECT_FLOAT_EQ(0.0f, device.GetWorldMatrix().Get(0, 3));
        ASSERT_EQ(1u, device.Ranges().chunkDraws.size());
        const std::vector<DrawBuffersRange>& draws = device.Ranges().chunkDraws[0];
        ASSERT_EQ(static_cast<size_t>(count), draws.size());
        EXPECT_EQ(perLine * static_cast<uint32_t>(count - 1), draws.back().firstVertex);
        EXPECT_EQ(perLine, draws.back().vertexCount);
        // Rounds up, as nodes 0, 10, 20 and so on have a block: 99 lines give 10 sheets and 150
        // give 15. The last of 150 lines falls under block 14, which is blocks[0]; the last of 99
        // falls under block 9, which is blocks[1].
        ASSERT_EQ(static_cast<size_t>((count + 9) / 10), device.sheets.size());
        EXPECT_EQ(&blocks[((count - 1) / 10) % 2], device.sheets.back().sheet) << "the last block is in force";
    }
}

namespace
{
// Recorded immediate vertices; the pass counts as applied.
class BlitRecordingDevice : public TestRecordingDevice
{
  public:
    // Calls the base for what it records but drops its answer, so the quad is drawn although no
    // pass was set.
    bool IsShaderActive(int stage) override
    {
        TestRecordingDevice::IsShaderActive(stage);
        return true;
    }
};
} // namespace

TEST(DeviceDrawHelpersBlit, TheBlitQuadCoversTheRectangleOnEveryUnit)
{
    BlitRecordingDevice device;
    ScopedGlobal<GfxDevice*> current{&SetGfxDevice, &device, nullptr};
    // Given as x, y, width and height, so u runs from 0.25 to 0.75 and v from 0.5 to 0.75.
    const float rect[4] = {0.25f, 0.5f, 0.5f, 0.25f};
    for (const bool flip : {false, true})
    {
        SCOPED_TRACE(flip);
        device.VBO().draws.clear();
        DrawBlitQuad(device, flip, rect);
        ASSERT_EQ(1u, device.VBO().draws.size());
        const RecordedChunkDraw& draw = device.VBO().draws[0];
        ASSERT_EQ(4u, draw.vertexCount);
        // Flipping swaps the two v values and leaves the corner positions and u alone.
        const float yA = flip ? 0.75f : 0.5f, yB = flip ? 0.5f : 0.75f;
        // Each row is x, y, u, v. The corners go round the square from (0, 0) by way of (0, 1).
        const float expected[4][4] = {{0, 0, 0.25f, yA}, {0, 1, 0.25f, yB}, {1, 1, 0.75f, yB}, {1, 0, 0.75f, yA}};
        for (int v = 0; v < 4; ++v)
        {
            ImmediateVertexData vertex;
            std::memcpy(&vertex, draw.vertices.data() + v * sizeof(vertex), sizeof(vertex));
            // Exact comparison works for the positions and texture coordinates, as 0, 0.25, 0.5,
            // 0.75 and 1 have exact float values. The depth 0.1 has none and needs the tolerant
            // check.
            EXPECT_EQ(expected[v][0], vertex.position[0]);
            EXPECT_EQ(expected[v][1], vertex.position[1]);
            EXPECT_FLOAT_EQ(0.1f, vertex.position[2]);
            EXPECT_EQ(1.0f, vertex.color[3]);
            for (const float* uv : vertex.texCoords)
            {
                EXPECT_EQ(expected[v][2], uv[0]) << "vertex " << v;
                EXPECT_EQ(expected[v][3], uv[1]) << "vertex " << v;
            }
        }
    }
}

TEST_F(DeviceDrawHelpers, TargetSetupsTakeThePendingActionsOfTheirSurfaces)
{
    RenderSurfaceHandle colors[2] = {device.CreateRenderColorSurface(TextureID(), 16, 16, 1, 1, kTexDim2D, 0, 0),
                                     device.CreateRenderColorSurface(TextureID(), 16, 16, 1, 1, kTexDim2D, 0, 0)};
    RenderSurfaceHandle depth = device.CreateRenderDepthSurface(TextureID(), 16, 16, 1, 1, kTexDim2D, 2, 0);
    // The three surfaces differ in what is pending, so the checks can tell load actions, which are
    // taken, from a store action, which stays.
    colors[0]->loadAction = kSurfaceLoadDontCare;
    colors[1]->storeAction = 1;
    depth->loadAction = kSurfaceLoadDontCare;
    SetRenderTargetsFromSurfaces(device, 2, colors, depth, 0, -1, 0, 0);
    EXPECT_EQ(2, device.GetActiveRenderTargetCount());
    EXPECT_EQ(colors[1], device.GetActiveRenderColorSurface(1));
    EXPECT_EQ(depth, device.GetActiveRenderDepthSurface());
    // Taking the action sets the surface back to 0, so a later setup with the same surface does
    // not apply it again.
    EXPECT_EQ(0, colors[0]->loadAction) << "the pending load action is taken";
    EXPECT_EQ(0, depth->loadAction);
    EXPECT_EQ(1, colors[1]->storeAction);
    // The surfaces are still the active targets when they are destroyed; whatever is logged
    // meanwhile is captured here.
    ConsoleCapture quiet;
    for (RenderSurfaceHandle& surface : colors)
        device.DestroyRenderSurface(surface);
    device.DestroyRenderSurface(depth);
}
