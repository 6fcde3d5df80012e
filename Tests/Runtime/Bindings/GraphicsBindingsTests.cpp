// GL and Graphics as a script uses them: the immediate-mode primitives and their refusal, the
// matrix stacks and loads, the clear flags, and a script mesh drawn now with the last SetPass.
#include "Managed/TarvoEngine/Graphics.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/GUITextureDrawing.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Keeps what immediate mode and clears were asked.
class ImmediateRecordingDevice : public GfxDeviceRecording
{
  public:
    void ImmediateBegin(GfxPrimitiveType type, uint32_t channelMask) override
    {
        // Both this and the two overrides below pass the call to the recording base first, so that
        // its own record, which CountCalls reads, stays complete, and only then keep the arguments
        // for the tests to compare.
        GfxDeviceRecording::ImmediateBegin(type, channelMask);
        begins.emplace_back(type, channelMask);
    }
    void ImmediateVertex(float x, float y, float z) override
    {
        GfxDeviceRecording::ImmediateVertex(x, y, z);
        vertices.push_back({x, y, z});
    }
    void Clear(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil) override
    {
        GfxDeviceRecording::Clear(clearFlags, color, depth, stencil);
        clears.push_back(clearFlags);
        depths.push_back(depth);
    }

    // Primitive and channel mask of each begin, in call order; a test that counts per mode has to
    // empty it between modes.
    std::vector<std::pair<GfxPrimitiveType, uint32_t>> begins;
    std::vector<std::vector<float>> vertices;
    std::vector<uint32_t> clears;
    // Grows together with clears, one entry per Clear, so the same index in both describes the
    // same call.
    std::vector<float> depths;
};

// Puts the recording device in place for the length of one test and makes a global pass context
// only if there is none yet.
class ManagedImmediateDrawing : public QueryFixture
{
  protected:
    ManagedImmediateDrawing()
    {
        // The members are initialised before this body runs, so the recording device is already in
        // place when the context is created.
        if (GetGlobalPassContextPtr() == nullptr)
        {
            CreateGlobalPassContext();
            m_MadeContext = true;
        }
    }
    // This body runs before the members are destroyed, so a context made here goes away while the
    // recording device still exists. The last-pass record is global and is emptied so that the
    // next test does not inherit a mask. A context that was there before the fixture is left
    // alone.
    ~ManagedImmediateDrawing() override
    {
        GetLastSetPass() = LastSetPassRecord();
        if (m_MadeContext)
            DestroyGlobalPassContext();
    }

    ImmediateRecordingDevice m_Device;
    // Must stay below m_Device: members are destroyed in reverse order, so the scope ends while
    // the device it refers to is still alive. The third argument is read before the scope is
    // constructed and so is the device that was current until then.
    ScopedGlobal<GfxDevice*> m_DeviceScope{&SetGfxDevice, &m_Device, GetGfxDevicePtr()};
    bool m_MadeContext = false;
};
} // namespace

TEST_F(ManagedImmediateDrawing, BeginTakesTheFiveModesAndTheLastPassesChannels)
{
    // GL::Begin takes no channel mask, so the 0x0B expected from each begin below can only come
    // from this record.
    GetLastSetPass() = LastSetPassRecord{0, 0x0B};
    const std::pair<int32_t, GfxPrimitiveType> modes[] = {{TarvoEngine::GL::LINES, kPrimitiveLines},
                                                          {TarvoEngine::GL::LINE_STRIP, kPrimitiveLineStrip},
                                                          {TarvoEngine::GL::TRIANGLES, kPrimitiveTriangles},
                                                          {TarvoEngine::GL::TRIANGLE_STRIP, kPrimitiveTriangleStrip},
                                                          {TarvoEngine::GL::QUADS, kPrimitiveQuads}};
    for (const auto& [mode, primitive] : modes)
    {
        // Emptied for each mode so that the size check means one begin per GL::Begin. The vertices
        // and the call counts are not reset and add up over the loop.
        m_Device.begins.clear();
        TarvoEngine::GL::Begin(mode);
        TarvoEngine::GL::TexCoord2(0.5f, 0.5f);
        TarvoEngine::GL::MultiTexCoord2(1, 0.25f, 0.25f);
        TarvoEngine::GL::Vertex3(1, 2, 3);
        TarvoEngine::GL::End();
        ASSERT_EQ(m_Device.begins.size(), 1u) << mode;
        EXPECT_EQ(m_Device.begins[0].first, primitive) << mode;
        EXPECT_EQ(m_Device.begins[0].second, 0x0Bu) << mode;
    }
    EXPECT_EQ(m_Device.vertices.back(), (std::vector<float>{1, 2, 3}));
    // Five modes with one call each: TexCoord2 is counted as the all-units operation,
    // MultiTexCoord2 as the single-unit one.
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_ImmediateTexCoordAll), 5u);
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_ImmediateTexCoord), 5u);
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_ImmediateEnd), 5u);

    m_Device.begins.clear();
    // Values between and around the accepted modes, zero and a negative one included. Each must
    // throw before the device is reached, which the empty list afterwards shows.
    for (int32_t bad : {0, 3, 6, 8, -1})
        EXPECT_EQ(ManagedExceptionText(qv::Catch([bad] { TarvoEngine::GL::Begin(bad); }).get()),
                  "TarvoException: Invalid mode for GL.Begin")
            << bad;
    EXPECT_TRUE(m_Device.begins.empty()) << "a refused mode begins nothing";
}

TEST_F(ManagedImmediateDrawing, MatrixStacksLoadsAndWinding)
{
    Matrix4x4f view;
    view.SetIdentity();
    // A translation of 3 marks this view, so that an identity view (0) and the restored one (3)
    // can be told apart by a single element.
    view.Get(0, 3) = 3.0f;
    m_Device.SetViewMatrix(view);
    // A copy, because the loads below change the device's projection.
    const Matrix4x4f projectionBefore = m_Device.GetProjectionMatrix();

    TarvoEngine::GL::PushMatrix();
    TarvoEngine::GL::LoadOrtho();
    EXPECT_EQ(m_Device.GetViewMatrix().Get(0, 3), 0.0f) << "ortho loads an identity view";
    TarvoEngine::Matrix4x4 projection = TarvoEngine::Matrix4x4::get_identity();
    // 0.25 differs from the identity's 1, so reading it back from the device proves that the
    // managed matrix arrived.
    projection.m00 = 0.25f;
    TarvoEngine::GL::LoadProjectionMatrix(projection);
    EXPECT_FLOAT_EQ(m_Device.GetProjectionMatrix().Get(0, 0), 0.25f);
    // One pop undoes both loads: the view's 0 becomes 3 again and the projection returns to what
    // it was before the push.
    TarvoEngine::GL::PopMatrix();
    EXPECT_EQ(m_Device.GetViewMatrix().Get(0, 3), 3.0f);
    EXPECT_EQ(m_Device.GetProjectionMatrix().Get(0, 0), projectionBefore.Get(0, 0));

    // The view holds 3 again at this point, so the 0 read next is the work of this load.
    TarvoEngine::GL::LoadIdentity();
    EXPECT_EQ(m_Device.GetViewMatrix().Get(0, 3), 0.0f);

    {
        ConsoleCapture console;
        // The only push has already been popped. One pop too many is reported on the console and
        // does not throw.
        TarvoEngine::GL::PopMatrix();
        EXPECT_TRUE(console.Contains("Matrix stack empty")) << console.Text();
    }

    TarvoEngine::GL::SetRevertBackfacing(true);
    EXPECT_TRUE(m_Device.GetInvertWinding());
    TarvoEngine::GL::SetRevertBackfacing(false);
    EXPECT_FALSE(m_Device.GetInvertWinding());
}

TEST_F(ManagedImmediateDrawing, ClearsAskForTheFlagsOfTheirArguments)
{
    // The whole target: the device clears by itself.
    m_Device.SetViewport(
        RectInt{0, 0, std::max(1, m_Device.GetCurrentTargetWidth()), std::max(1, m_Device.GetCurrentTargetHeight())});
    const TarvoEngine::Color green{0, 1, 0, 1};
    TarvoEngine::GL::Clear(true, false, green);
    TarvoEngine::GL::Clear(false, true, green, 0.5f);
    TarvoEngine::GL::Clear(true, true, green, 0.25f);
    ASSERT_EQ(m_Device.clears.size(), 3u);
    // The first argument alone asks for 6, the second alone for 1, and both together for 6 | 1 =
    // 7.
    EXPECT_EQ(m_Device.clears, (std::vector<uint32_t>{6, 1, 7}));
    EXPECT_EQ(m_Device.depths[0], 1.0f) << "no depth given: 1";
    EXPECT_EQ(m_Device.depths[2], 0.25f);
    // Comes after the counts have been compared, so whatever it clears cannot disturb them; it
    // only has to get through with a null second argument.
    TarvoEngine::GL::ClearWithSkybox(true, nullptr);
}

TEST_F(ManagedImmediateDrawing, MeshesDrawNowOnlyAfterASetPass)
{
    qv::Ref<TarvoEngine::Mesh> mesh = TarvoEngine::Mesh::Create();
    loose.push_back(mesh->GetInstanceID());
    EXPECT_EQ(TarvoEngine::Graphics::S().maxDrawMeshInstanceCount, 1023);

    // The record is global, so it is emptied to stand for no SetPass having been made.
    GetLastSetPass() = LastSetPassRecord();
    {
        ConsoleCapture console;
        TarvoEngine::Graphics::DrawMeshNow(mesh, TarvoEngine::Matrix4x4::get_identity());
        EXPECT_TRUE(console.Contains("DrawMesh requires material.SetPass before!")) << console.Text();
    }
    // The managed reference outlives the native mesh. There is still no SetPass, yet the outcome
    // must be the exception, whose message is empty and so leaves nothing after the colon.
    TarvoEngine::Object::DestroyImmediate(mesh);
    EXPECT_EQ(
        ManagedExceptionText(
            qv::Catch([&] { TarvoEngine::Graphics::DrawMeshNow(mesh, TarvoEngine::Matrix4x4::get_identity(), 0); })
                .get()),
        "NullReferenceException: ");
}

// The argument record of DrawTexture: colours clamped, times 255 and truncated; the shorter forms'
// grey arrives as 128 after its round trip through Color.
TEST(ManagedDrawTextureArguments, ColoursAreStoredAsColor32)
{
    // Worked through: 1.5 clamps to 1 and gives 255, -0.5 gives 0, 0.5 * 255 = 127.5 gives 127,
    // 0.999 * 255 = 254.745 gives 254, and 0.25 * 255 = 63.75 gives 63.
    const struct
    {
        TarvoEngine::Color color;
        uint8_t r, g, b, a;
    } cases[] = {
        {TarvoEngine::Color32{128, 128, 128, 128}.ToColor(), 128, 128, 128, 128},
        {TarvoEngine::Color{1.5f, -0.5f, 0.5f, 1.0f}, 255, 0, 127, 255},
        {TarvoEngine::Color{0.999f, 0.0f, 1.0f, 0.25f}, 254, 0, 255, 63},
    };
    for (const auto& c : cases)
    {
        // The null texture and material do no harm here, since the record is only filled and
        // nothing is drawn.
        const TarvoEngine::Internal_DrawTextureArguments args = TarvoEngine::MakeDrawTextureArguments(
            TarvoEngine::Rect{1, 2, 3, 4}, nullptr, TarvoEngine::Rect{0, 0, 1, 1}, 5, 6, 7, 8, c.color, nullptr, -1);
        EXPECT_EQ(args.color.r, c.r);
        EXPECT_EQ(args.color.g, c.g);
        EXPECT_EQ(args.color.b, c.b);
        EXPECT_EQ(args.color.a, c.a);
        EXPECT_EQ(args.screenRect.m_Width, 3.0f);
        // 5 + 6 + 7 + 8 = 26, so all four borders have to reach the record.
        EXPECT_EQ(args.leftBorder + args.rightBorder + args.topBorder + args.bottomBorder, 26);
        EXPECT_EQ(args.pass, -1);
    }
}

TEST_F(ManagedImmediateDrawing, DrawTextureWithoutATextureIsReportedAndDrawsNothing)
{
    ConsoleCapture console;
    // The short and the long form must end in the same refusal, hence two reports below and no
    // pass set.
    TarvoEngine::Graphics::DrawTexture(TarvoEngine::Rect{0, 0, 8, 8}, nullptr, nullptr);
    TarvoEngine::Graphics::DrawTexture(TarvoEngine::Rect{0, 0, 8, 8}, nullptr, TarvoEngine::Rect{0, 0, 1, 1}, 1, 1, 1,
                                       1, TarvoEngine::Color{1, 1, 1, 1}, nullptr, 0);
    EXPECT_EQ(console.Count("DrawGUITexture: texture is null"), 2u) << console.Text();
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_CountSetPassCall), 0u);
    // Destroyed first, while the getter still hands it out, then forgotten, so that later users
    // are not given a destroyed material.
    DestroySingleObject(GetGUITextureMaterial());
    ForgetGUITextureMaterial();
}

// PopMatrix puts back all three matrices, the world one too, though only the world changed after
// the push; a clear of neither colour nor depth asks for flags 0.
TEST_F(ManagedImmediateDrawing, PopMatrixRestoresEveryMatrixAndAClearOfNothingPassesNoFlags)
{
    Matrix4x4f world, view, projection;
    world.SetIdentity();
    world.Get(1, 3) = 2.0f;
    view.SetIdentity();
    view.Get(0, 3) = -1.0f;
    // A width of 4 makes element (0, 0) 2 / 4 = 0.5, which cannot be mistaken for an identity's 1.
    projection.SetOrtho(0, 4, 0, 4, -1, 1);
    // The view's setter resets the world matrix: the world goes last.
    m_Device.SetViewMatrix(view);
    m_Device.SetProjectionMatrix(projection);
    m_Device.SetWorldMatrix(world);
    TarvoEngine::GL::PushMatrix();
    Matrix4x4f moved;
    moved.SetIdentity();
    moved.Get(1, 3) = 7.0f;
    // Replaces the pushed 2 by 7, so the pop has to bring the 2 back.
    m_Device.SetWorldMatrix(moved);
    TarvoEngine::GL::PopMatrix();
    EXPECT_EQ(m_Device.GetWorldMatrix().Get(1, 3), 2.0f);
    EXPECT_EQ(m_Device.GetViewMatrix().Get(0, 3), -1.0f);
    EXPECT_EQ(m_Device.GetProjectionMatrix().Get(0, 0), projection.Get(0, 0));

    // At least 1 by 1, so that a target reporting no size still gets a viewport that is not empty.
    m_Device.SetViewport(
        RectInt{0, 0, std::max(1, m_Device.GetCurrentTargetWidth()), std::max(1, m_Device.GetCurrentTargetHeight())});
    TarvoEngine::GL::Clear(false, false, TarvoEngine::Color{0, 0, 0, 1});
    // The clear still reaches the device once, only with no flag set.
    ASSERT_EQ(m_Device.clears.size(), 1u);
    EXPECT_EQ(m_Device.clears[0], 0u);
}
