// The sky and fog on the machine's OpenGL ES driver (64 x 64, read back): the tools' six-sided sky
// with six flat-coloured faces seen from a camera in six directions (one draw of 6 vertices per
// face, face f with pass f), the presented frame's PNG equal to the read-back, the sphere sky of a
// one-pass shader (5040 vertices), a material without an eligible pass leaving the clear colour, a
// disabled Skybox component falling back to the scene's sky, and black linear fog over a white
// quad at half the fog distance.
#include "Platform/OpenGLES/GLESFrameSink.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Environment/RenderSettings.h"
#include "Runtime/Cameras/Environment/Skybox.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESDeviceTestSupport.h"
#include "Tests/Runtime/Graphics/ImmediateDrawingLiveSupport.h"

#include <vector>

namespace
{
// Reads fog the way the generated fog shaders do: the linear factor from the clip w (the view depth).
const char* const kFoggedColorGLSL =
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "uniform highp mat4 tarvo_ObjectToWorld;\n"
    "uniform highp mat4 tarvo_MatrixVP;\n"
    "in highp vec4 _glesVertex;\n"
    "out highp float fogCoord;\n"
    "void main() {\n"
    "  gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * _glesVertex);\n"
    "  fogCoord = gl_Position.w;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "uniform mediump vec4 _Color;\n"
    "uniform highp vec4 tarvo_FogParams;\n"
    "uniform mediump vec4 tarvo_FogColor;\n"
    "in highp float fogCoord;\n"
    "out mediump vec4 color;\n"
    "void main() {\n"
    "  highp float f = clamp(fogCoord * tarvo_FogParams.z + tarvo_FogParams.w, 0.0, 1.0);\n"
    "  color = vec4(mix(tarvo_FogColor.rgb, _Color.rgb, f), 1.0);\n"
    "}\n"
    "#endif\n";

// Indexed by face number, which is also the pass number. Every channel is 0 or 255, so two faces
// that trade textures differ by the full 255 in at least one channel, far more than rounding could
// explain.
const LivePixel kFaceColors[6] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};

// SetUp makes a six-sided sky material and a square camera. A test then offers a sky through a
// Skybox component or through RenderSettings, draws it with DrawSkyLookingAlong and judges pixels
// and draw counters. The sky material stays unattached until a test assigns it, so each test
// decides which source the camera finds.
class SkyboxLiveTest : public ImmediateDrawingLiveTest
{
  protected:
    void SetUp() override
    {
        ImmediateDrawingLiveTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here. Without the check the code below would go on to load shaders without a
        // usable device.
        if (IsSkipped() || HasFatalFailure())
            return;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteSixSidedSkyShaderForTools("Test/Skybox6", bytes));
        m_Shaders.push_back(LoadShaderFromBytes(bytes));
        ASSERT_TRUE(m_Shaders.back()->IsSupported());
        // One pass per face: the tests rely on pass f drawing face f with the texture set for it
        // below.
        ASSERT_EQ(6, m_Shaders.back()->GetPassCount());
        m_Sky = NewMaterial(m_Shaders.back());
        for (int face = 0; face < 6; ++face)
        {
            Texture2D* texture = SolidTexture(kFaceColors[face]);
            TextureReferenceRecord record;
            // The material takes the texture's instance ID together with its resolved record, so
            // the record has to be filled before SetTexture.
            ASSERT_TRUE(ResolveSavedTexture(texture->GetInstanceID(), record));
            m_Sky->SetTexture(PropertyIDFromName(kSixSidedSkyFaceTextures[face]), texture->GetInstanceID(), &record);
        }
        m_CameraObject = MakeGameObject("Sky camera", false);
        m_Camera = AddComponent<Camera>(m_CameraObject);
        m_Camera->ResetDefaults();
        // Half of 60 degrees has a tangent of about 0.577, and a cube face reaches 1 at distance
        // 1. Looking straight at a face, the whole picture therefore stays inside that face. The
        // aspect of 1 matches the 64 x 64 target and keeps this true in both directions.
        m_Camera->SetFieldOfView(60.0f);
        m_Camera->SetAspect(1.0f);
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp; without a device there is nothing here to
        // destroy. Otherwise the objects and the sky's geometry go first, before the base class
        // winds down.
        if (m_Device != nullptr)
        {
            DestroyGameObjectTree(m_CameraObject);
            for (Object* o : m_Objects)
                DestroySingleObject(o);
            ReleaseSkyboxGeometry();
        }
        ImmediateDrawingLiveTest::TearDown();
    }

    // Makes an opaque 4 x 4 texture of one colour. It joins m_Objects, so TearDown destroys it and
    // callers must not.
    Texture2D* SolidTexture(const LivePixel& color)
    {
        auto* texture =
            static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->ResetDefaults();
        EXPECT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0));
        uint8_t* pixels = texture->GetCPUImage()->GetData();
        // 16 texels of 4 bytes each. They are written straight into the CPU image, so
        // UpdateImageData has to come after the loop.
        for (int i = 0; i < 16; ++i)
        {
            pixels[i * 4 + 0] = static_cast<uint8_t>(color.r);
            pixels[i * 4 + 1] = static_cast<uint8_t>(color.g);
            pixels[i * 4 + 2] = static_cast<uint8_t>(color.b);
            pixels[i * 4 + 3] = 255;
        }
        texture->UpdateImageData();
        m_Objects.push_back(texture);
        return texture;
    }

    // The camera looking along `view`; the device gets its view and the sky is drawn.
    void DrawSkyLookingAlong(const Vector3f& view, bool clear = true)
    {
        // An up vector parallel to the view leaves the rotation undefined, so the straight up and
        // down views use +Z instead. Example: (0, -1, 0) has |y| = 1 and takes +Z, while (0.3,
        // 0.2, 1) has 0.2 and keeps +Y.
        const Vector3f up = std::fabs(view.y) > 0.5f ? Vector3f(0.0f, 0.0f, 1.0f) : Vector3f(0.0f, 1.0f, 0.0f);
        Quaternionf rotation;
        // A failed ASSERT leaves only this helper; the calling test carries on and its own pixel
        // checks run on whatever the target holds.
        ASSERT_TRUE(LookRotationToQuaternion(view, up, &rotation));
        m_CameraObject->QueryTransform()->SetRotation(rotation);
        if (clear)
            ClearAll(0.5f, 0.5f, 0.5f);
        // The matrix is read after the rotation is set, otherwise the sky would be drawn for the
        // previous direction. The grey of the clear is none of the face colours, so a sky that was
        // not drawn shows up.
        D().SetViewMatrix(m_Camera->GetWorldToCameraMatrix());
        m_Camera->RenderSkybox();
    }

    std::vector<Object*> m_Objects;
    Material* m_Sky = nullptr;
    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
};
} // namespace

TEST_F(SkyboxLiveTest, ASixSidedSkyShowsEachFacesColourAndItsPNGEqualsTheReadBack)
{
    // No RenderSettings are installed in this test, so the component on the camera's own object is
    // the source of the sky.
    Skybox* skybox = AddComponent<Skybox>(m_CameraObject);
    skybox->SetMaterial(m_Sky);
    ASSERT_EQ(m_Camera->GetSkyboxMaterial(), m_Sky);
    const struct
    {
        const char* name;
        Vector3f view;
        int face;
    } cases[] = {
        {"+Z", Vector3f(0, 0, 1), 0},  {"-Z", Vector3f(0, 0, -1), 1}, {"+X", Vector3f(1, 0, 0), 2},
        {"-X", Vector3f(-1, 0, 0), 3}, {"+Y", Vector3f(0, 1, 0), 4},  {"-Y", Vector3f(0, -1, 0), 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The counters keep running through the frame, so each direction is measured as a
        // difference from the values taken here.
        const uint32_t draws = D().GetFrameStats().renderThread.drawCalls;
        const uint32_t vertices = D().GetFrameStats().renderThread.vertices;
        DrawSkyLookingAlong(c.view);
        // All six faces are submitted whatever the direction: 6 draws of 6 vertices make 36,
        // although only one face is in view.
        EXPECT_EQ(D().GetFrameStats().renderThread.drawCalls - draws, 6u);
        EXPECT_EQ(D().GetFrameStats().renderThread.vertices - vertices, 36u);
        // The centre, a point near one corner and one off both diagonals: a neighbouring face
        // leaking in at the edge would be caught as well as a wrong face.
        for (const auto& p : {std::pair{32, 32}, std::pair{8, 8}, std::pair{56, 50}})
            ExpectNear(Pixel(p.first, p.second), kFaceColors[c.face], "face colour");
    }

    // The presented frame (the last direction) as the sink's PNG: equal to the read-back.
    const std::vector<uint8_t> readBack = ReadTarget(64, 64);
    // The target was read before the frame ends. The sink encodes the last presented frame, so
    // PresentFrame has to precede EncodeLastFramePNG.
    D().EndFrame();
    D().PresentFrame();
    dynamic_array<uint8_t> png(kMemTempAlloc);
    ASSERT_TRUE(GetGLESFrameSink().EncodeLastFramePNG(png));
    std::vector<uint8_t> decoded;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(DecodePngGLES(png, decoded, width, height));
    ASSERT_EQ(width, 64u);
    ASSERT_EQ(height, 64u);
    // The PNG is top row first, the read-back bottom row first.
    for (uint32_t y = 0; y < 64; ++y)
        ASSERT_EQ(0, std::memcmp(&decoded[(63 - y) * 64 * 4], &readBack[y * 64 * 4], 64 * 4)) << "row " << y;
    // The frame was ended above, so a new one is opened before the fixture winds down.
    D().BeginFrame();
}

TEST_F(SkyboxLiveTest, OtherShadersDrawTheSphereAndAShaderWithoutAnEligiblePassLeavesTheClearColour)
{
    Material* flat = ColorMaterial(ColorRGBAf(0.0f, 0.5f, 1.0f, 1.0f));
    ASSERT_NE(flat, nullptr);
    RenderSettings* settings = static_cast<RenderSettings*>(
        Object::Produce(TypeOf<RenderSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(settings);
    // The settings object serves as the scene's settings until the end of the test body. The scope
    // closes before TearDown destroys the object listed in m_Objects.
    ScopedManager slot(kRenderSettings, settings);
    settings->m_SkyboxMaterial = PPtr<Material>(flat);
    ASSERT_EQ(m_Camera->GetSkyboxMaterial(), flat);
    const uint32_t draws = D().GetFrameStats().renderThread.drawCalls;
    const uint32_t vertices = D().GetFrameStats().renderThread.vertices;
    DrawSkyLookingAlong(Vector3f(0.3f, 0.2f, 1.0f));
    EXPECT_EQ(D().GetFrameStats().renderThread.drawCalls - draws, 1u);
    // 5040 vertices are the 1680 triangles of the twice refined sphere, three vertices each, in a
    // single draw.
    EXPECT_EQ(D().GetFrameStats().renderThread.vertices - vertices, 5040u);
    ExpectNear(Pixel(32, 32), LivePixel{0, 128, 255}, "sphere sky");
    // A pixel close to the corner shows that the sphere fills the view and not just its middle.
    // The colour's 0.5 becomes 127.5 of 255, hence 128.
    ExpectNear(Pixel(2, 61), LivePixel{0, 128, 255}, "sphere sky, corner");

    // Only a shadow-caster pass: nothing to draw, so no sky and the clear colour stays.
    TestShaderBuilder builder("Test/CasterOnly");
    SerializedPass pass = MakeTestPass("Caster", "ShadowCaster");
    builder.AddProgramPair(pass, kTransformedColorGLSL);
    builder.AddSubShader({pass});
    m_Shaders.push_back(LoadShaderFromBytes(builder.Bytes()));
    Material* casterOnly = NewMaterial(m_Shaders.back());
    settings->m_SkyboxMaterial = PPtr<Material>(casterOnly);
    EXPECT_EQ(m_Camera->GetSkyboxMaterial(), nullptr);
    const uint32_t before = D().GetFrameStats().renderThread.drawCalls;
    DrawSkyLookingAlong(Vector3f(0.0f, 0.0f, 1.0f));
    // The camera already reports no sky for this material, so drawing through it proves nothing
    // about RenderSkybox. The direct call hands the material over and shows that the function
    // itself draws nothing without an eligible pass.
    RenderSkybox(casterOnly, m_Camera->GetSkyboxView());
    EXPECT_EQ(D().GetFrameStats().renderThread.drawCalls, before);
    ExpectNear(Pixel(32, 32), LivePixel{128, 128, 128}, "clear colour");

    // A material that does not resolve is no sky either.
    settings->m_SkyboxMaterial = PPtr<Material>(123456789);
    EXPECT_EQ(m_Camera->GetSkyboxMaterial(), nullptr);
}

TEST_F(SkyboxLiveTest, ADisabledSkyboxComponentFallsBackToTheScenesSky)
{
    Material* flat = ColorMaterial(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    RenderSettings* settings = static_cast<RenderSettings*>(
        Object::Produce(TypeOf<RenderSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(settings);
    ScopedManager slot(kRenderSettings, settings);
    // The scene's sky stays set for all cases, so the returned pointer tells whether the component
    // or the fallback was chosen.
    settings->m_SkyboxMaterial = PPtr<Material>(flat);
    Skybox* skybox = AddComponent<Skybox>(m_CameraObject);
    const struct
    {
        const char* name;
        bool enabled;
        Material* material;
        Material* expected;
    } cases[] = {
        {"enabled with a sky", true, m_Sky, m_Sky},
        {"disabled", false, m_Sky, flat},
        {"enabled without a material", true, nullptr, flat},
    };
    for (const auto& c : cases)
    {
        skybox->SetEnabled(c.enabled);
        skybox->SetMaterial(c.material);
        EXPECT_EQ(m_Camera->GetSkyboxMaterial(), c.expected) << c.name;
    }
    // Other clear kinds draw no sky.
    skybox->SetEnabled(true);
    skybox->SetMaterial(m_Sky);
    // Both the component and the scene still offer a sky here, so only the clear flags can keep it
    // from being drawn. The grey comes from the helper's ClearAll.
    m_Camera->SetClearFlags(kCameraClearSolidColor);
    DrawSkyLookingAlong(Vector3f(0.0f, 0.0f, 1.0f));
    ExpectNear(Pixel(32, 32), LivePixel{128, 128, 128}, "solid-colour clear: no sky");
}

TEST_F(SkyboxLiveTest, BlackLinearFogHalfwayHalvesAWhiteQuad)
{
    RenderSettings* settings = static_cast<RenderSettings*>(
        Object::Produce(TypeOf<RenderSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(settings);
    settings->SetFogColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    settings->SetLinearFogStart(0.0f);
    // With start 0 and end 10 the linear factor at depth 5 is (10 - 5) / 10 = 0.5, which mixes
    // white and black to about 128.
    settings->SetLinearFogEnd(10.0f);
    settings->SetFogMode(kFogLinear);
    settings->SetUseFog(true);
    Material* white = NewMaterial(LiveShader("Test/Fogged", kFoggedColorGLSL));
    ASSERT_NE(white, nullptr);
    white->SetColor(PropertyIDFromName("_Color"), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    std::unique_ptr<LiveQuadMesh> quad = QuadMesh();
    // Blue differs from the expected grey in every channel (0, 0, 255 against 128), so a quad that
    // misses the sampled pixels cannot pass.
    ClearAll(0.0f, 0.0f, 1.0f);
    Matrix4x4f projection, view, world;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    // The view looks along -z, so the scale turns the quad's world z of +5 into -5, in front of
    // the camera. The projection then gives a clip w of 5, the depth the shader uses for fog.
    view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    world.SetScale(Vector3f(4.0f, 4.0f, 1.0f));
    world.Get(2, 3) = 5.0f;
    D().SetProjectionMatrix(projection);
    D().SetViewMatrix(view);
    int32_t channels = -1;
    // SetPass binds the pass and reports the vertex channels the shader reads. The draw below
    // needs that mask, so the order is fixed.
    ASSERT_TRUE(white->SetPass(0, *GetGlobalPassContextPtr(), 0, &channels));
    DrawMeshWithPass(D(), static_cast<uint32_t>(channels), quad->data, 1, world, 0);
    // Depth 5 of 10: half white, half the black fog.
    for (const auto& p : {std::pair{32, 32}, std::pair{20, 44}})
    {
        const LivePixel got = Pixel(p.first, p.second);
        // Three steps of tolerance leave room for rounding and for the shader's mediump colours.
        EXPECT_LE(std::abs(got.r - 128), 3) << got.r;
        EXPECT_LE(std::abs(got.g - 128), 3) << got.g;
        EXPECT_LE(std::abs(got.b - 128), 3) << got.b;
    }
}
