// Immediate drawing on the recording device: the flags GL.Clear hands on, the partial-clear
// capabilities, and the set-pass record of a destroyed shader.
#include "GraphicsTestSupport.h"
#include "Runtime/GfxDevice/MeshBatchData.h"
#include "Runtime/Graphics/ImmediateDrawing.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <vector>

namespace
{
// Keeps the flags of each clear that reaches the device, in order. A clear drawn as a quad does
// not come through here, so an empty list means the other path was taken.
class ClearRecordingDevice : public GfxDeviceRecording
{
  public:
    void Clear(uint32_t flags, const float color[4], float depth, uint32_t stencil) override
    {
        GfxDeviceRecording::Clear(flags, color, depth, stencil);
        clears.push_back(flags);
    }
    std::vector<uint32_t> clears;
};

class ImmediateClearTest : public ::testing::Test
{
  protected:
    // The members are initialised before this body runs, so the recording device is already
    // current when the pass context is created. The destructor body likewise runs before the
    // members go, and destroys the context with that device still current.
    ImmediateClearTest()
    {
        m_Device.SetViewport(RectInt{0, 0, 1, 1}); // the whole of the null device's back buffer
        CreateGlobalPassContext();
    }
    ~ImmediateClearTest() override
    {
        DestroyGlobalPassContext();
        GetGraphicsCaps() = m_SavedCaps;
    }

    ClearRecordingDevice m_Device;
    ScopedGlobal<GfxDevice*> m_Current{&SetGfxDevice, &m_Device, nullptr};
    // The tests write to the global capabilities, so a full copy is kept here and put back by the
    // destructor.
    GraphicsCaps m_SavedCaps = GetGraphicsCaps();
};
} // namespace

TEST_F(ImmediateClearTest, GLClearPassesColourOneDepthAndStencilSix)
{
    struct Case
    {
        bool depth, color;
        uint32_t flags;
    };
    // Colour is bit 1, and asking for depth brings the stencil along as 2 + 4 = 6. Both together
    // give 7.
    for (const Case& c : {Case{false, true, 1u}, Case{true, false, 6u}, Case{true, true, 7u}})
    {
        m_Device.clears.clear();
        GLClearFromScript(c.depth, c.color, ColorRGBAf(1, 0, 0, 1), 1.0f);
        ASSERT_EQ(1u, m_Device.clears.size());
        EXPECT_EQ(c.flags, m_Device.clears[0]);
    }
}

TEST_F(ImmediateClearTest, PartialViewportsClearThroughTheDeviceOnlyWhenItCanAndQuadsAreNotForced)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    struct Case
    {
        RectInt viewport;
        bool partialClears, forceQuads;
        bool deviceClear;
    };
    // The back buffer is 1 x 1, so a viewport that differs in size or position counts as partial.
    // The device clears if quads are not forced and the viewport is whole or partial clears are
    // supported. The last row has the support but is forced, so it expects no device clear.
    const Case cases[] = {
        {RectInt{0, 0, 1, 1}, false, false, true},  {RectInt{0, 0, 1, 1}, false, true, false},
        {RectInt{0, 0, 2, 1}, false, false, false}, {RectInt{0, 0, 2, 1}, true, false, true},
        {RectInt{1, 0, 1, 1}, true, true, false},
    };
    for (const Case& c : cases)
    {
        caps.clearsPartialViewports = c.partialClears;
        caps.forcesQuadClears = c.forceQuads;
        m_Device.SetViewport(c.viewport);
        m_Device.clears.clear();
        ClearActiveTarget(1, ColorRGBAf(0, 1, 0, 1), 0, *GetGlobalPassContextPtr(), 1.0f);
        // Without a clear shader the quad path draws nothing.
        EXPECT_EQ(c.deviceClear ? 1u : 0u, m_Device.clears.size());
    }
}

TEST(LastSetPass, DestroyingTheShaderMakesItsPassUnusable)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    Shader* other = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The record names the shader by instance ID, and 11 is just a mask to recognise. Destroying
    // another shader must leave it alone; destroying this one turns the mask into -1, which marks
    // the pass unusable.
    GetLastSetPass() = LastSetPassRecord{shader->GetInstanceID(), 11};
    DestroySingleObject(other);
    EXPECT_EQ(11, GetLastSetPass().channelMask);
    DestroySingleObject(shader);
    EXPECT_EQ(-1, GetLastSetPass().channelMask);
    // The record is global, so it is put back to its default for the tests that follow.
    GetLastSetPass() = LastSetPassRecord();
}

namespace
{
// The view matrix's x translation at each draw.
class ViewRecordingDevice : public GfxDeviceRecording
{
  public:
    void DrawBuffers(GfxBuffer* indexBuffer, GfxBuffer* const* vertexBuffers, const int* strides, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override
    {
        GfxDeviceRecording::DrawBuffers(indexBuffer, vertexBuffers, strides, streamCount, ranges, rangeCount,
                                        declaration);
        // Row 0, column 3 holds the x translation. It is read during the draw because DrawMeshNow
        // puts the matrices back before it returns.
        viewsAtDraw.push_back(GetViewMatrix().Get(0, 3));
        worldsAtDraw.push_back(GetWorldMatrix().Get(0, 3));
    }
    std::vector<float> viewsAtDraw, worldsAtDraw;
};

bool CameraAtFive(Matrix4x4f& out)
{
    out.SetIdentity();
    out.Get(0, 3) = 5.0f;
    return true;
}

// One stream is announced without setting a buffer or declaration: the draw only has to reach
// DrawBuffers of the recording device, which needs no real geometry.
bool PrepareAnyBuffers(const MeshBatchData&, uint32_t, PreparedMeshBuffers& out)
{
    out.buffers.streamCount = 1;
    return true;
}
} // namespace

TEST(DrawMeshNowCamera, TheCurrentCamerasViewIsUsedAndTheSavedOneComesBack)
{
    ViewRecordingDevice device;
    ScopedGlobal<GfxDevice*> current{&SetGfxDevice, &device, nullptr};
    ScopedGlobal<DrawingCameraHooks> hooks{&SetDrawingCameraHooks, DrawingCameraHooks{&CameraAtFive, nullptr},
                                           DrawingCameraHooks{}};
    Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Written by hand in place of a real SetPass, so that DrawMeshNow finds a usable pass.
    GetLastSetPass() = LastSetPassRecord{shader->GetInstanceID(), 1};
    SubMeshInfo subMeshes[2];
    subMeshes[0].indexCount = subMeshes[1].indexCount = 3;
    MeshBatchData mesh;
    mesh.subMeshes = subMeshes;
    mesh.subMeshCount = 2;
    mesh.prepareBuffers = &PrepareAnyBuffers;
    Matrix4x4f view, world;
    // Three different translations tell the matrices apart: 2 is the view saved on the device, 5
    // the camera's and 7 the mesh's world matrix.
    view.SetIdentity();
    view.Get(0, 3) = 2.0f;
    device.SetViewMatrix(view);
    world.SetIdentity();
    world.Get(0, 3) = 7.0f;
    // Index -1 draws every sub-mesh, unlike -2, which is refused. Two sub-meshes give two draws,
    // hence two entries in each list.
    DrawMeshNow(mesh, -1, world);
    EXPECT_EQ((std::vector<float>{5.0f, 5.0f}), device.viewsAtDraw);
    EXPECT_EQ((std::vector<float>{7.0f, 7.0f}), device.worldsAtDraw);
    EXPECT_EQ(2.0f, device.GetViewMatrix().Get(0, 3));
    EXPECT_EQ(0.0f, device.GetWorldMatrix().Get(0, 3)) << "restoring the view resets the world matrix";
    DestroySingleObject(shader);
    GetLastSetPass() = LastSetPassRecord();
}
