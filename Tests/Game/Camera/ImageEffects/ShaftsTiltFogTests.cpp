// Sun shafts (the mask, its radial blurs and a sun behind the camera), tilt shift (the stored clamps,
// the focus range and its passes) and the global fog: the camera copied into its settings, the
// frustum's far corners as matrix rows, the start and height reciprocals (0 for a zero scale, one
// warning), and the frustum quad's corners.
#include "Game/Camera/ImageEffects/ShaftsTiltFog.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/Camera/ImageEffects/EffectTestSupport.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace GameTest::ShaftsTiltFogSuite
{
namespace L = Game::GraphRuntimeLiterals;
using TarvoEngine::Material;
using TarvoEngine::Vector4;

// Runs three image effects by hand and compares the engine calls they make, kept as text, with the
// expected lines. A typical test makes a camera object, adds an effect, sets its public fields and
// calls OnRenderImage with a 64x32 source and a null target. The GL stubs here write what the quad
// drawing does into s_Drawn, while blits go to s_Blits in the same order as they run.
// ShaftTiltTest builds on this fixture and adds the calls that sun shafts and tilt shift need.
// Stubs go in after the base SetUp and come out before the base TearDown.
class GlobalFogTest : public EffectFixture
{
  protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        // The list is static and outlives each fixture object, so without this clear a test would
        // compare its quad together with the lines of the test before it.
        s_Drawn.clear();
        using namespace TarvoEngine::icall;
        m_Matrix.emplace(Material_INTERNAL_CALL_SetMatrixImpl, &SetMatrix);
        // The + turns the lambda into a plain function pointer, which cannot capture, so the
        // record has to be static. Coordinates are cut to whole numbers and joined without
        // separators: (1, 0, 2) becomes "102", which is readable only while each value is a single
        // digit.
        m_Vertex.emplace(
            GL_Vertex3,
            +[](float x, float y, float z)
            { s_Drawn.push_back(std::to_string(int(x)) + std::to_string(int(y)) + std::to_string(int(z))); });
        m_TexCoord.emplace(
            GL_MultiTexCoord2,
            +[](int32_t unit, float x, float y)
            { s_Drawn.push_back("uv" + std::to_string(unit) + std::to_string(int(x)) + std::to_string(int(y))); });
        // Only the pass number is kept, not the material, so a test that draws with several
        // materials tells them apart by number alone. Returning true reports the pass as set.
        m_Pass.emplace(
            Material_SetPass,
            +[](qv::Ref<Material>, int32_t p)
            {
                s_Drawn.push_back("pass " + std::to_string(p));
                return true;
            });
        // These stubs, from the active target to the ortho set-up, do nothing and leave no trace,
        // so s_Drawn holds just passes, texture coordinates and vertices in the order they were
        // issued.
        m_Active.emplace(
            RenderTexture_set_active, +[](qv::Ref<TarvoEngine::RenderTexture>) {});
        m_Begin.emplace(
            GL_BeginInternal, +[](int32_t) {});
        m_End.emplace(
            GL_End, +[] {});
        m_Push.emplace(
            GL_PushMatrix, +[] {});
        m_Pop.emplace(
            GL_PopMatrix, +[] {});
        m_Ortho.emplace(
            GL_LoadOrtho, +[] {});
    }
    // The stubs are destroyed in the reverse order of SetUp and before the base tears down. A new
    // stub needs its reset here too, or it would last until the fixture object itself is
    // destroyed.
    void TearDown() override
    {
        m_Ortho.reset();
        m_Pop.reset();
        m_Push.reset();
        m_End.reset();
        m_Begin.reset();
        m_Active.reset();
        m_Pass.reset();
        m_TexCoord.reset();
        m_Vertex.reset();
        m_Matrix.reset();
        EffectFixture::TearDown();
    }
    // The test shaders have no programs, so their materials keep no matrix: the last one set is kept here.
    static inline TarvoEngine::Matrix4x4 s_Corners{};
    static inline std::vector<std::string> s_Drawn;

  private:
    // An optional lets each stub be built in SetUp instead of with the fixture object, so that the
    // base SetUp has already run. The decltype ties the stub to the signature of the call it
    // replaces.
    template <class Stub> using Scoped = std::optional<ScopedInternalCall<Stub>>;
    // The property id is ignored, so whichever matrix was set last wins. The value also stays from
    // one test to the next; compare it only after a render in the same test.
    static void SetMatrix(qv::Ref<Material>, int32_t, TarvoEngine::Matrix4x4& m) { s_Corners = m; }
    Scoped<decltype(TarvoEngine::icall::Material_INTERNAL_CALL_SetMatrixImpl)> m_Matrix;
    Scoped<decltype(TarvoEngine::icall::GL_Vertex3)> m_Vertex;
    Scoped<decltype(TarvoEngine::icall::GL_MultiTexCoord2)> m_TexCoord;
    Scoped<decltype(TarvoEngine::icall::Material_SetPass)> m_Pass;
    Scoped<decltype(TarvoEngine::icall::RenderTexture_set_active)> m_Active;
    Scoped<decltype(TarvoEngine::icall::GL_BeginInternal)> m_Begin;
    Scoped<decltype(TarvoEngine::icall::GL_End)> m_End;
    Scoped<decltype(TarvoEngine::icall::GL_PushMatrix)> m_Push;
    Scoped<decltype(TarvoEngine::icall::GL_PopMatrix)> m_Pop;
    Scoped<decltype(TarvoEngine::icall::GL_LoadOrtho)> m_Ortho;
};

// Every input is a small round number so that the results can be worked out by hand: the camera's
// settings, the four corner rows, the vectors sent to the material and finally the order of the
// quad's calls.
TEST_F(GlobalFogTest, TheFogCopiesTheCameraSendsItsFarCornersAsRowsAndDrawsTheFrustumQuad)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Fog");
    qv::Ref<TarvoEngine::Camera> camera = Add<TarvoEngine::Camera>(go);
    camera->set_nearClipPlane(1.0f);
    camera->set_farClipPlane(10.0f);
    camera->set_fieldOfView(90.0f);
    camera->set_aspect(2.0f);
    go->get_transform()->set_position(TarvoEngine::Vector3{1.0f, 2.0f, 3.0f});
    qv::Ref<Game::GlobalFog> fog = Add<Game::GlobalFog>(go);
    fog->fogShader = NewShader("fog");
    fog->fogMode = 2;
    // OnEnable is called by hand, and the depth texture mode of 1 is expected right after it,
    // before any render.
    fog->OnEnable();
    EXPECT_EQ(static_cast<int32_t>(camera->get_depthTextureMode()), 1);
    fog->OnRenderImage(NewTexture(64, 32), nullptr);
    EXPECT_EQ((std::vector<float>{fog->cameraNear, fog->cameraFar, fog->cameraFov, fog->cameraAspect}),
              (std::vector<float>{1.0f, 10.0f, 90.0f, 2.0f}));
    // Near 1 under a 90 degree view at aspect 2: the corners (-+2, +-1, 1), all of one length, scaled to
    // the far plane: x 10.
    const float rows[4][4] = {{-20, 10, 10, 0}, {20, 10, 10, 0}, {20, -10, 10, 0}, {-20, -10, 10, 0}};
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_NEAR(s_Corners.get_Item(r, c), rows[r][c], 1e-4f) << r << ", " << c;
    qv::Ref<Material> m = fog->get_FogMaterial();
    const Vector4 start = m->GetVector(L::EffectStartDistanceProperty());
    const Vector4 camPos = m->GetVector(L::EffectCameraPositionProperty());
    const Vector4 heights = m->GetVector(L::EffectFogHeightProperty());
    // A near corner (2, 1, 1) has length sqrt(4 + 1 + 1) = sqrt(6), and far over near is 10 / 1,
    // so a far corner lies sqrt(6) * 10, about 24.49, from the camera.
    const float scale = std::sqrt(6.0f) * 10.0f;
    // Exact comparison works here as the position is passed through unchanged and the height scale
    // of 100 gives 1 / 100 = 0.01. The test sets neither that scale nor the start distance of 200
    // below, so it pins their defaults as well.
    EXPECT_EQ((std::vector<float>{camPos.x, camPos.y, camPos.z, heights.x, heights.y}),
              (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f, 0.01f}));
    EXPECT_FLOAT_EQ(start.x, 1.0f / 200.0f);
    // The second component is the corner distance less the start distance, 24.49 - 200 = about
    // -175.5; it may be negative.
    EXPECT_NEAR(start.y, scale - 200.0f, 1e-3f);
    EXPECT_FLOAT_EQ(m->GetFloat(L::EffectFogDensityProperty()), 0.01f);
    // The pass number is the fogMode set above. Each vertex carries in z the matrix row of its
    // corner: the lower left (0, 0) names row 3, (-20, -10, 10), then row 2, row 1 and row 0
    // follow round the quad. Changing the row order or the vertex order alone would pair corners
    // with the wrong rays.
    EXPECT_EQ(s_Drawn,
              (std::vector<std::string>{"pass 2", "uv000", "003", "uv010", "102", "uv011", "111", "uv001", "010"}));
    EXPECT_TRUE(s_Blits.empty());
}

// A scale of zero has no reciprocal, so 0 is sent in its place and the other scale keeps its own
// value. The last part shows that an effect without its shader still passes the picture on.
TEST_F(GlobalFogTest, AZeroScaleSendsNoReciprocalWithOneWarningAndAMissingShaderCopies)
{
    // The expected reciprocals are 1 / 200 = 0.005 and 1 / 100 = 0.01. The last row has both
    // scales at zero and still expects one warning, not two.
    const struct
    {
        float start, heightScale;
        float startInverse, heightInverse;
        size_t warnings;
    } cases[] = {{200.0f, 100.0f, 0.005f, 0.01f, 0},
                 {0.0f, 100.0f, 0.0f, 0.01f, 1},
                 {200.0f, 0.0f, 0.005f, 0.0f, 1},
                 {0.0f, 0.0f, 0.0f, 0.0f, 1}};
    for (const auto& k : cases)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Fog");
        Add<TarvoEngine::Camera>(go);
        qv::Ref<Game::GlobalFog> fog = Add<Game::GlobalFog>(go);
        fog->fogShader = NewShader("fog");
        fog->startDistance = k.start;
        fog->heightScale = k.heightScale;
        // Cleared after the set-up, so that only lines logged by the two renders are counted.
        LogLines().clear();
        fog->OnRenderImage(NewTexture(64, 32), nullptr);
        // The second render shows that the warning is not repeated frame after frame. Each case
        // makes a new fog, and each one with a zero scale warns again, so the warning is held back
        // per effect and not for the whole run.
        fog->OnRenderImage(NewTexture(64, 32), nullptr);
        EXPECT_EQ(fog->get_FogMaterial()->GetVector(L::EffectStartDistanceProperty()).x, k.startInverse) << k.start;
        EXPECT_EQ(fog->get_FogMaterial()->GetVector(L::EffectFogHeightProperty()).y, k.heightInverse) << k.heightScale;
        EXPECT_EQ(LogLines().size(), k.warnings) << k.start << " " << k.heightScale;
    }
    qv::Ref<TarvoEngine::GameObject> go = Make("Fog");
    Add<TarvoEngine::Camera>(go);
    s_Drawn.clear();
    Add<Game::GlobalFog>(go)->OnRenderImage(NewTexture(64, 32), nullptr);
    // s_Blits was not cleared after the loop, so this single line also shows that the eight
    // renders with a shader made no blit.
    EXPECT_EQ(s_Blits, (std::vector<std::string>{"copy 64x32 > null"}));
    EXPECT_TRUE(s_Drawn.empty());
    ExpectEffectClass(&Game::GlobalFog::s_Type, "Image Effects/Global Fog", true);
}

// The fog's GL stubs, with the camera's viewport point, the skybox clear and the colour clear.
class ShaftTiltTest : public GlobalFogTest
{
  protected:
    void SetUp() override
    {
        GlobalFogTest::SetUp();
        // A default in the middle of the view and in front of the camera; tests overwrite it
        // before they render.
        s_Viewport = TarvoEngine::Vector3{0.5f, 0.5f, 1.0f};
        using namespace TarvoEngine::icall;
        m_ToViewport.emplace(
            Camera_INTERNAL_CALL_WorldToViewportPoint,
            +[](qv::Ref<TarvoEngine::Camera>, TarvoEngine::Vector3&, TarvoEngine::Vector3& out) { out = s_Viewport; });
        // The skybox and colour clears go into s_Blits, not s_Drawn, so that a test can check
        // where they fall between the blits.
        m_Sky.emplace(
            GL_ClearWithSkybox,
            +[](bool depth, qv::Ref<TarvoEngine::Camera>) { s_Blits.push_back(depth ? "sky and depth" : "sky"); });
        // The text is the depth flag, the colour flag and the red channel: "clear 010" means depth
        // kept, colour cleared, red 0.
        m_Clear.emplace(
            GL_INTERNAL_CALL_Internal_Clear,
            +[](bool depth, bool colour, TarvoEngine::Color& c, float) {
                s_Blits.push_back("clear " + std::to_string(depth) + std::to_string(colour) + std::to_string(int(c.r)));
            });
        m_TexCoord2.emplace(
            GL_TexCoord2, +[](float, float) {});
        s_Textures.clear();
        m_SetTexture.emplace(
            Material_SetTextureImpl,
            +[](qv::Ref<Material>, int32_t id, qv::Ref<TarvoEngine::Texture> t) { s_Textures[id] = Size(t); });
    }
    void TearDown() override
    {
        m_SetTexture.reset();
        m_TexCoord2.reset();
        m_Clear.reset();
        m_Sky.reset();
        m_ToViewport.reset();
        GlobalFogTest::TearDown();
    }
    // Static as the stub that hands it out cannot capture. Its z is the distance in front of the
    // camera, so a negative z puts the point behind it.
    static inline TarvoEngine::Vector3 s_Viewport{};
    // The test shaders have no programs, so their materials keep no textures: the size last set for
    // each property is kept here.
    static inline std::map<int32_t, std::string> s_Textures;
    // Looking up a property that was never set adds an empty entry, so the caller's comparison
    // fails with a readable message instead of throwing.
    static std::string TextureSet(qv::Ref<System::String> property)
    {
        return s_Textures[TarvoEngine::Shader::PropertyToID(property)];
    }

  private:
    // The alias in the base fixture is private, so this class needs its own.
    template <class Stub> using Scoped = std::optional<ScopedInternalCall<Stub>>;
    Scoped<decltype(TarvoEngine::icall::Camera_INTERNAL_CALL_WorldToViewportPoint)> m_ToViewport;
    Scoped<decltype(TarvoEngine::icall::GL_ClearWithSkybox)> m_Sky;
    Scoped<decltype(TarvoEngine::icall::GL_INTERNAL_CALL_Internal_Clear)> m_Clear;
    Scoped<decltype(TarvoEngine::icall::GL_TexCoord2)> m_TexCoord2;
    Scoped<decltype(TarvoEngine::icall::Material_SetTextureImpl)> m_SetTexture;
};

// Takes the list by value and returns it with n copies of the line at the end, leaving the
// caller's list alone. With n = 0 nothing is added; n must not be negative, since the cast would
// make it a huge count.
std::vector<std::string> Repeat(std::vector<std::string> lines, const std::string& line, int32_t n)
{
    lines.insert(lines.end(), static_cast<size_t>(n), line);
    return lines;
}

// Each case runs Start and one render, then checks the order of the passes, the clamped iteration
// count and the values left in the material. After the cases come the clamp on its own and a
// render with one of the two shaders missing.
TEST_F(ShaftTiltTest, SunShaftsMaskBlurRadiallyAndBlendWithTheSunBehindTheCameraStillRunningEveryPass)
{
    // Resolution 1 halves the buffers to 32x16, 2 keeps 64x32 and 3 quarters them to 16x8. With
    // the depth texture the mask is pass 2; without it the sky is drawn first and the mask is pass
    // 3. Blend mode 0 ends in pass 0 and mode 1 in pass 4. Iterations of 9 and 0 are stored as 4
    // and 1.
    const struct
    {
        bool depth;
        int32_t resolution, blend, iterations, stored;
        float sunZ;
        std::string mask, pass, buffer;
        int32_t depthMode;
    } cases[] = {{true, 1, 0, 9, 4, 5.0f, "shafts:2 64x32 > 32x16", "shafts:0", "32x16", 1},
                 {false, 2, 1, 0, 1, -1.0f, "shafts:3 64x32 > 64x32", "shafts:4", "64x32", 0},
                 {true, 3, 0, 2, 2, 5.0f, "shafts:2 64x32 > 16x8", "shafts:0", "16x8", 1}};
    for (const auto& k : cases)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Shafts");
        qv::Ref<TarvoEngine::Camera> camera = Add<TarvoEngine::Camera>(go);
        qv::Ref<Game::SunShafts> shafts = Add<Game::SunShafts>(go);
        shafts->sunShaftsShader = NewShader("shafts");
        shafts->simpleClearShader = NewShader("clear");
        shafts->sunTransform = Make("Sun")->get_transform();
        shafts->useDepthTexture = k.depth;
        shafts->resolution = k.resolution;
        shafts->screenBlendMode = k.blend;
        shafts->radialBlurIterations = k.iterations;
        s_Viewport = TarvoEngine::Vector3{0.25f, 0.75f, k.sunZ};
        // useDepthTexture has to be set before Start, since the camera's depth mode is compared
        // straight after it: 1 with the depth texture, 0 without.
        shafts->Start();
        EXPECT_EQ(static_cast<int32_t>(camera->get_depthTextureMode()), k.depthMode) << k.resolution;
        s_Blits.clear();
        s_Drawn.clear();
        s_Pool.clear();
        shafts->OnRenderImage(NewTexture(64, 32), nullptr);
        EXPECT_EQ(shafts->radialBlurIterations, k.stored);
        std::vector<std::string> expected = k.depth ? std::vector<std::string>{} : std::vector<std::string>{"sky"};
        expected.push_back(k.mask);
        // Each iteration blurs twice, so 9 asked for, stored as 4, gives eight lines at the
        // buffer's size.
        expected = Repeat(expected, "shafts:1 " + k.buffer + " > " + k.buffer, 2 * k.stored);
        expected.push_back(k.pass + " 64x32 > null");
        EXPECT_EQ(s_Blits, expected) << k.resolution;
        EXPECT_EQ(std::count(s_Drawn.begin(), s_Drawn.end(), "pass 0"), 1) << "the mask's border, cleared";
        EXPECT_EQ(Outstanding(), 0);
        qv::Ref<Material> m = shafts->get_SunShaftsMaterial();
        const Vector4 sun = m->GetVector(L::EffectSunPositionProperty());
        const Vector4 colour = m->GetVector(L::EffectSunColorProperty());
        const Vector4 radius = m->GetVector(L::EffectShaftBlurRadiusProperty());
        EXPECT_EQ((std::vector<float>{sun.x, sun.y, sun.z, sun.w}), (std::vector<float>{0.25f, 0.75f, k.sunZ, 0.75f}));
        // A sun behind the camera sends a black colour but skips no pass, so the blit list keeps
        // its full length and only the colour switches the shafts off.
        const float c = k.sunZ < 0.0f ? 0.0f : 1.15f;
        EXPECT_EQ((std::vector<float>{colour.x, colour.y, colour.z, colour.w}), (std::vector<float>{c, c, c, c}));
        // The material keeps the radius of the last blur, which grows with the blur's number: for
        // 4 iterations, 8 * 6 * 2.5 / 768 = 0.15625.
        EXPECT_FLOAT_EQ(radius.x, static_cast<float>(2 * k.stored) * 6.0f * 2.5f / 768.0f);
        EXPECT_FLOAT_EQ(m->GetFloat(L::EffectNoSkyboxMaskProperty()), 0.25f);
        EXPECT_EQ(TextureSet(L::EffectColorBufferProperty()), k.buffer);
    }
    qv::Ref<TarvoEngine::GameObject> go = Make("Shafts");
    Add<TarvoEngine::Camera>(go);
    qv::Ref<Game::SunShafts> shafts = Add<Game::SunShafts>(go);
    // The stored count stays within 1 to 4, both ends included.
    for (const auto& [n, clamped] : {std::pair{-1, 1}, {0, 1}, {3, 3}, {4, 4}, {9, 4}})
        EXPECT_EQ(shafts->ClampBlurIterations(n), clamped) << n;
    s_Blits.clear();
    shafts->sunShaftsShader = NewShader("shafts");
    shafts->OnRenderImage(NewTexture(64, 32), nullptr);
    EXPECT_EQ(s_Blits, (std::vector<std::string>{"copy 64x32 > null"})) << "without its clear shader";
    ExpectEffectClass(&Game::SunShafts::s_Type, "Image Effects/Sun Shafts", true);
}

// Each case checks four things: clamped fields, the exact blit list, the buffers taken and
// released, and the focus values in both the fields and the material.
TEST_F(ShaftTiltTest, TiltShiftStoresItsClampsKeepsItsFocusRangeAroundTheUnitAndRunsItsPasses)
{
    // Divider 0 is stored as 1 and 6 as 4, which makes the small buffers 64 / 4 by 32 / 4 = 16x8.
    // Iterations of -3 become 0, so no pass 6 runs. Without foreground blur a clear stands in for
    // its passes, and visualize ends in pass 4 instead of 1.
    const struct
    {
        int32_t divider, storedDivider, iterations, storedIterations;
        bool foreground, visualize;
        float viewZ, start, distance, end;
        std::vector<std::string> blits;
    } cases[] = {
        {0,
         1,
         -3,
         0,
         false,
         false,
         10.0f,
         0.0f,
         0.2f,
         1.0f,
         {"clear 010", "tilt:5 64x32 > 64x32", "copy 64x32 > 64x32", "tilt:1 64x32 > null"}},
        {1,
         1,
         1,
         1,
         false,
         true,
         100.0f,
         0.0f,
         2.0f,
         2.0f,
         {"clear 010", "tilt:5 64x32 > 64x32", "copy 64x32 > 64x32", "tilt:6 64x32 > 64x32", "tilt:6 64x32 > 64x32",
          "tilt:4 64x32 > null"}},
        {6, 4, 2, 2, true, false, -5.0f, -0.1f, -0.1f, 1.0f,
         Repeat(Repeat({"tilt:0 64x32 > 64x32", "copy 64x32 > 16x8", "tilt:3 16x8 > 16x8", "tilt:3 16x8 > 16x8",
                        "tilt:7 16x8 > 64x32", "tilt:5 64x32 > 64x32", "copy 64x32 > 16x8"},
                       "tilt:6 16x8 > 16x8", 4),
                "tilt:1 64x32 > null", 1)},
    };
    for (const auto& k : cases)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Tilt");
        qv::Ref<TarvoEngine::Camera> camera = Add<TarvoEngine::Camera>(go);
        // The focus distance is the view depth over this far plane: 10 / 50 = 0.2, 100 / 50 = 2
        // and -5 / 50 = -0.1.
        camera->set_farClipPlane(50.0f);
        qv::Ref<Game::TiltShift> tilt = Add<Game::TiltShift>(go);
        tilt->tiltShiftShader = NewShader("tilt");
        tilt->downsampleDivider = k.divider;
        tilt->blurIterations = k.iterations;
        tilt->foregroundBlur = k.foreground;
        tilt->foregroundBlurIterations = 1;
        tilt->visualize = k.visualize;
        s_Viewport = TarvoEngine::Vector3{0.5f, 0.5f, k.viewZ};
        tilt->OnEnable();
        EXPECT_EQ(static_cast<int32_t>(camera->get_depthTextureMode()), 1);
        s_Blits.clear();
        s_Pool.clear();
        tilt->OnRenderImage(NewTexture(64, 32), nullptr);
        EXPECT_EQ((std::vector<int32_t>{tilt->downsampleDivider, tilt->blurIterations}),
                  (std::vector<int32_t>{k.storedDivider, k.storedIterations}));
        EXPECT_EQ(s_Blits, k.blits) << k.divider;
        const std::string low = std::to_string(64 / k.storedDivider) + "x" + std::to_string(32 / k.storedDivider);
        // The same four buffers are taken whatever the iterations or the foreground blur, two at
        // full size and two small, and released in the order they were taken. At divider 1 all
        // four are 64x32.
        EXPECT_EQ(s_Pool,
                  (std::vector<std::string>{"take 64x32", "take 64x32", "take " + low, "take " + low, "release 64x32",
                                            "release 64x32", "release " + low, "release " + low}));
        EXPECT_EQ(Outstanding(), 0);
        // The range covers 0 to 1 and stretches to take in a focus outside it: 2 moves the end to
        // 2, and -0.1 moves the start to -0.1.
        EXPECT_LE(tilt->start01, 0.0f);
        EXPECT_GE(tilt->end01, 1.0f);
        EXPECT_NEAR(tilt->start01, k.start, 1e-6f);
        EXPECT_FLOAT_EQ(tilt->distance01, k.distance);
        EXPECT_NEAR(tilt->end01, k.end, 1e-6f);
        // The curve follows the sign of the distance: 1.65 * 0.2 = 0.33, but 1.65 * -0.1 = -0.165.
        EXPECT_FLOAT_EQ(tilt->curve, 1.65f * k.distance);
        qv::Ref<Material> m = tilt->get_TiltShiftMaterial();
        const Vector4 p = m->GetVector(L::EffectFocusParamsProperty());
        EXPECT_EQ((std::vector<float>{p.x, p.y, p.z, p.w}),
                  (std::vector<float>{tilt->start01, tilt->distance01, tilt->end01, tilt->curve}));
        EXPECT_EQ(TextureSet(L::EffectFocusTextureProperty()), "64x32");
        EXPECT_EQ(TextureSet(L::EffectTiltBlurredProperty()), low);
        // Without iterations no blur runs to set the offsets, so there is nothing to compare.
        // Otherwise x is 1.5 over the aspect 64 / 32 = 2 and over 512, about 0.00146.
        if (k.storedIterations > 0)
        {
            EXPECT_FLOAT_EQ(m->GetVector(L::EffectBlurOffsetsProperty()).x, 1.5f / 2.0f / 512.0f)
                << "the last pass across, by the aspect";
        }
    }
    qv::Ref<TarvoEngine::GameObject> go = Make("Tilt");
    Add<TarvoEngine::Camera>(go);
    s_Blits.clear();
    Add<Game::TiltShift>(go)->OnRenderImage(NewTexture(64, 32), nullptr);
    EXPECT_EQ(s_Blits, (std::vector<std::string>{"copy 64x32 > null"}));
    ExpectEffectClass(&Game::TiltShift::s_Type, "Image Effects/Tilt shift", true);
}
} // namespace GameTest::ShaftsTiltFogSuite
