// The second family's base and Fisheye: materials built once per shader and re-checked every frame
// (never saved, replaced when the shader changes), a missing or unsupported shader logged, the
// effect kept enabled and the frame copied through, and the fisheye's strength on a 4:3 source.
#include "Game/Camera/ImageEffects/PostEffect.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Game/Camera/ImageEffects/EffectTestSupport.h"
#include "Tests/Game/MaterialTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace GameTest::PostEffectSuite
{
namespace L = Game::GraphRuntimeLiterals;
using TarvoEngine::Material;
using TarvoEngine::RenderTexture;
using TarvoEngine::Texture;

// Lets just the shader's support vary; the device reports image effects throughout. Blits are
// recorded by hide flags and pass, which is enough to tell a drawn frame from a copied one. The
// frame tests further down use a richer fixture that also names shaders and sizes.
class PostEffectTest : public MaterialFixture
{
  public:
    static inline std::vector<std::string> s_Blits;
    static inline bool s_ShaderSupported = true;

  protected:
    // The static log and answer are reset first, as they carry over from the test before.
    void SetUp() override
    {
        MaterialFixture::SetUp();
        s_Blits.clear();
        s_ShaderSupported = true;
        m_Copy.emplace(TarvoEngine::icall::Graphics_Blit, &Copy);
        m_Through.emplace(TarvoEngine::icall::Graphics_Internal_BlitMaterial, &Through);
        m_Supported.emplace(TarvoEngine::icall::Shader_get_isSupported, &Supported);
        m_Effects.emplace(TarvoEngine::icall::SystemInfo_get_supportsImageEffects, &Effects);
    }
    void TearDown() override
    {
        m_Effects.reset();
        m_Supported.reset();
        m_Through.reset();
        m_Copy.reset();
        MaterialFixture::TearDown();
    }
    qv::Ref<TarvoEngine::Shader> NewShader()
    {
        auto* shader =
            static_cast<::Shader*>(Object::Produce(::TypeOf<::Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        natives.push_back(shader);
        return qv::AsObject<TarvoEngine::Shader>(GetOrCreateScriptingWrapper(shader));
    }
    // Takes a size, because the fisheye's strength depends on the source's aspect ratio.
    qv::Ref<RenderTexture> NewSource(int32_t w, int32_t h)
    {
        auto* rt = static_cast<::RenderTexture*>(
            Object::Produce(::TypeOf<::RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        natives.push_back(rt);
        qv::Ref<RenderTexture> r = qv::AsObject<RenderTexture>(GetOrCreateScriptingWrapper(rt));
        r->set_width(w);
        r->set_height(h);
        return r;
    }
    // Counts lines that contain the text, not occurrences: a line holding it twice adds one.
    // Message tests can so ignore what else a line says, such as an object's name.
    static size_t Count(const std::vector<std::string>& lines, const qv::Ref<System::String>& text)
    {
        size_t n = 0;
        for (const std::string& line : lines)
            n += line.find(text->ToUtf8()) != std::string::npos;
        return n;
    }

  private:
    static void Copy(qv::Ref<Texture>, qv::Ref<RenderTexture>) { s_Blits.push_back("copy"); }
    static void Through(qv::Ref<Texture>, qv::Ref<RenderTexture>, qv::Ref<Material> m, int32_t pass, bool)
    {
        s_Blits.push_back(std::to_string(static_cast<int32_t>(m->get_hideFlags())) + "/" + std::to_string(pass));
    }
    static bool Supported(qv::Ref<TarvoEngine::Shader>) { return s_ShaderSupported; }
    static bool Effects() { return true; }
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Graphics_Blit)>> m_Copy;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Graphics_Internal_BlitMaterial)>> m_Through;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Shader_get_isSupported)>> m_Supported;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::SystemInfo_get_supportsImageEffects)>> m_Effects;
};

// The second case uses a square source and unequal strengths, so swapped axes or a correction
// applied to the wrong one would show.
TEST_F(PostEffectTest, TheFisheyeStrengthFollowsTheSourceAspect)
{
    // The expected values follow strength * 0.15625, with x also multiplied by width / height. For
    // 640x480 and 0.05, y is 0.05 * 0.15625 = 0.0078125 and x is that times 4/3, about 0.0104167.
    // For 480x480 the ratio is 1, so 0.1 gives 0.015625 and 0.2 gives 0.03125.
    const struct
    {
        int32_t w, h;
        float sx, sy, x, y;
    } cases[] = {{640, 480, 0.05f, 0.05f, 0.0104167f, 0.0078125f}, {480, 480, 0.1f, 0.2f, 0.015625f, 0.03125f}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::Fisheye> fisheye = Add<Game::Fisheye>(Make("Fisheye"));
        // Checks the default before the case's own strength replaces it.
        EXPECT_EQ(fisheye->strengthX, 0.05f);
        fisheye->fisheyeShader = NewShader();
        fisheye->strengthX = c.sx;
        fisheye->strengthY = c.sy;
        fisheye->Start();
        fisheye->OnRenderImage(NewSource(c.w, c.h), nullptr);
        // Fatal, as the next line reads the vector through this material.
        ASSERT_TRUE(fisheye->get_Material() != nullptr);
        const TarvoEngine::Vector4 v = fisheye->get_Material()->GetVector(L::EffectAmountProperty());
        EXPECT_NEAR(v.x, c.x, 1e-6f);
        EXPECT_NEAR(v.y, c.y, 1e-6f);
        // The second half of the vector repeats the first: z holds x and w holds y.
        EXPECT_NEAR(v.z, c.x, 1e-6f);
        EXPECT_NEAR(v.w, c.y, 1e-6f);
    }
    EXPECT_EQ(s_Blits, (std::vector<std::string>{"52/-1", "52/-1"}));
}

// Covers both sides of the per-frame check: the same shader must not cost a new material, and a
// different one must not go on drawing with the old one.
TEST_F(PostEffectTest, MaterialsAreKeptPerShaderAndReplacedWhenTheShaderChanges)
{
    qv::Ref<Game::Fisheye> fisheye = Add<Game::Fisheye>(Make("Fisheye"));
    fisheye->fisheyeShader = NewShader();
    fisheye->Start();
    // The material already exists after Start, before a frame has been drawn.
    qv::Ref<Material> first = fisheye->get_Material();
    ASSERT_TRUE(first != nullptr);
    EXPECT_EQ(static_cast<int32_t>(first->get_hideFlags()), 52);
    fisheye->OnRenderImage(NewSource(64, 32), nullptr);
    EXPECT_EQ(fisheye->get_Material().get(), first.get()) << "the same shader keeps its material";
    // Swapped without calling Start or disabling the effect, so the next OnRenderImage has to
    // notice it alone.
    fisheye->fisheyeShader = NewShader();
    fisheye->OnRenderImage(NewSource(64, 32), nullptr);
    ASSERT_TRUE(fisheye->get_Material() != nullptr);
    EXPECT_NE(fisheye->get_Material().get(), first.get()) << "a swapped shader gets a new material next frame";
    // Neither building nor replacing a material is worth a message while the shaders are good.
    EXPECT_TRUE(LogLines().empty());
}

// Goes through both failures in turn. In both the effect stays enabled and the frame still reaches
// its destination, and the messages differ.
TEST_F(PostEffectTest, AMissingOrUnsupportedShaderIsLoggedAndTheFrameCopied)
{
    qv::Ref<Game::Fisheye> missing = Add<Game::Fisheye>(Make("No Shader"));
    missing->Start();
    missing->OnRenderImage(NewSource(64, 32), nullptr);
    missing->OnRenderImage(NewSource(64, 32), nullptr);
    EXPECT_TRUE(missing->get_enabled());
    EXPECT_TRUE(missing->get_Material() == nullptr);
    // One from Start and one from each of the two frames: 1 + 2 = 3. The message repeats because
    // the check runs again on each call.
    EXPECT_EQ(Count(LogLines(), L::EffectMissingShader()), 3u) << "at Start and every frame";
    EXPECT_EQ(s_Blits, (std::vector<std::string>{"copy", "copy"}));

    // Both logs are emptied so that the counts below belong to the second effect alone.
    LogLines().clear();
    s_Blits.clear();
    s_ShaderSupported = false;
    qv::Ref<Game::Fisheye> unsupported = Add<Game::Fisheye>(Make("Old Device"));
    unsupported->fisheyeShader = NewShader();
    unsupported->Start();
    unsupported->OnRenderImage(NewSource(64, 32), nullptr);
    EXPECT_TRUE(unsupported->get_enabled());
    EXPECT_TRUE(unsupported->get_Material() == nullptr);
    // Start and one frame make two calls, and the head text appears in one line of each.
    EXPECT_EQ(Count(LogLines(), L::EffectUnsupportedHead()), 2u) << "the report, once a call";
    // The tail text is in two lines per call, the report and a separate error about the shader, so
    // two calls give 2 * 2 = 4.
    EXPECT_EQ(Count(LogLines(), L::EffectShaderUnsupportedTail()), 4u) << "the report and the shader error";
    EXPECT_EQ(s_Blits, (std::vector<std::string>{"copy"}));
    // CreateMaterial says nothing about an unsupported shader.
    LogLines().clear();
    // Called directly, it returns null without a word, so the messages counted above come from
    // elsewhere in the check.
    EXPECT_TRUE(unsupported->CreateMaterial(unsupported->fisheyeShader, nullptr) == nullptr);
    EXPECT_TRUE(LogLines().empty());
}
} // namespace GameTest::PostEffectSuite

namespace GameTest::PostEffectFrameSuite
{
namespace L = Game::GraphRuntimeLiterals;
using TarvoEngine::Material;
using TarvoEngine::Vector4;

// Adds builders for the two effects that need several shaders. Each shader gets its own name, so a
// blit line shows which one drew.
class PostEffectFrameTest : public EffectFixture
{
  protected:
    qv::Ref<Game::ImageAntialiasing> NewAntialiasing()
    {
        qv::Ref<Game::ImageAntialiasing> a = Add<Game::ImageAntialiasing>(Make("Antialiasing"));
        a->shaderMode0 = NewShader("m0");
        a->shaderMode1 = NewShader("m1");
        a->shaderMode2 = NewShader("m2");
        a->shaderMode3 = NewShader("m3");
        a->shaderMode4 = NewShader("m4");
        a->shaderMode5 = NewShader("m5");
        return a;
    }
    // Passing false leaves out one of the three shaders, which the vignette test uses to show that
    // a single gap stops the whole effect.
    qv::Ref<Game::VignetteAndChromaticAberration> NewVignette(bool chromatic = true)
    {
        qv::Ref<Game::VignetteAndChromaticAberration> v = Add<Game::VignetteAndChromaticAberration>(Make("Vignette"));
        v->vignetteShader = NewShader("vignette");
        v->separableBlurShader = NewShader("blur");
        if (chromatic)
            v->chromaticAberrationShader = NewShader("chroma");
        return v;
    }
};

// Covers the choice of shader and pass per mode, the clean-up of the source's settings and
// temporaries, and the order in which materials are made.
TEST_F(PostEffectFrameTest, TheAntialiasingDrawsByMode)
{
    // Mode -1 draws like mode 0, and 7, which has no shader, copies the frame. Mode 3 picks pass 0
    // or 1 by its flag. Mode 5 takes two blits: pass 0 into a temporary of the source's size, then
    // pass 1 or 2 from there to the destination.
    const struct
    {
        int32_t mode;
        bool alternate;
        std::vector<std::string> blits;
    } cases[] = {{0, false, {"m0:-1 64x32 > null"}},
                 {-1, false, {"m0:-1 64x32 > null"}},
                 {1, false, {"m1:-1 64x32 > null"}},
                 {2, false, {"m2:-1 64x32 > null"}},
                 {3, false, {"m3:0 64x32 > null"}},
                 {3, true, {"m3:1 64x32 > null"}},
                 {4, false, {"m4:-1 64x32 > null"}},
                 {5, false, {"m5:0 64x32 > 64x32", "m5:1 64x32 > null"}},
                 {5, true, {"m5:0 64x32 > 64x32", "m5:2 64x32 > null"}},
                 {7, false, {"copy 64x32 > null"}}};
    for (const auto& c : cases)
    {
        s_Blits.clear();
        qv::Ref<Game::ImageAntialiasing> a = NewAntialiasing();
        a->mode = c.mode;
        // Both flags are set together, so one column in the table serves modes 3 and 5.
        a->alternatePass = a->alternateSecondPass = c.alternate;
        qv::Ref<TarvoEngine::RenderTexture> source = NewTexture(64, 32);
        // A value other than zero, so that finding zero afterwards proves the effect changed it.
        source->set_anisoLevel(2);
        a->OnRenderImage(source, nullptr);
        EXPECT_EQ(s_Blits, c.blits) << c.mode;
        // s_Pool is not emptied between cases, so this is a running balance: zero here means the
        // cases before this one also gave back what they took.
        EXPECT_EQ(Outstanding(), 0) << c.mode;
        if (c.mode == 1 || c.mode == 3 || c.mode == 5)
        {
            EXPECT_EQ(source->get_anisoLevel(), 0) << c.mode;
        }
    }
    // Mode 3's two floats; the materials are made in the order of modes 1, 2, 0, 3, 4, 5.
    s_Asked.clear();
    qv::Ref<Game::ImageAntialiasing> a = NewAntialiasing();
    a->mode = 3;
    a->OnRenderImage(NewTexture(64, 32), nullptr);
    // unique removes neighbouring repeats only: m1, m1, m2 becomes m1, m2. A shader asked about
    // again after another one would stay in the list and fail the comparison.
    s_Asked.erase(std::unique(s_Asked.begin(), s_Asked.end()), s_Asked.end());
    // The effect is in mode 3, yet the materials of all six modes are built, so a shader is needed
    // for each mode and not just the current one.
    EXPECT_EQ(s_Asked, (std::vector<std::string>{"m1", "m2", "m0", "m3", "m4", "m5"}));
    qv::Ref<Material> m3 = a->MaterialOfMode(3);
    EXPECT_EQ(
        (std::vector<float>{m3->GetFloat(L::EffectOffsetScaleProperty()), m3->GetFloat(L::EffectBlurRadiusProperty())}),
        (std::vector<float>{0.2f, 18.0f}));
    EXPECT_EQ(static_cast<int32_t>(m3->get_hideFlags()), 52);
}

// Covers what the effect asks of its camera, then its passes and vectors, then a device that lacks
// the depth format.
TEST_F(PostEffectFrameTest, TheGeometryEdgesAskForDepthAndNormalsAndSetTheirVectors)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Edges");
    // The camera goes on the same object ahead of the effect, so the handle kept here is the one
    // OnEnable changes.
    qv::Ref<TarvoEngine::Camera> camera = Add<TarvoEngine::Camera>(go);
    camera->set_depthTextureMode(TarvoEngine::DepthTextureMode::Depth);
    qv::Ref<Game::EdgeDetectionGeometry> edges = Add<Game::EdgeDetectionGeometry>(go);
    edges->OnEnable();
    EXPECT_EQ(static_cast<int32_t>(camera->get_depthTextureMode()), 3);
    edges->edgeShader = NewShader("edges");
    edges->sensitivityNormals = 2.0f;
    edges->edgesOnly = 0.5f;
    edges->edgesOnlyBackground = TarvoEngine::Color{0.1f, 0.2f, 0.3f, 0.4f};
    const struct
    {
        int32_t mode;
        const char* blit;
    } cases[] = {{0, "edges:0 64x32 > null"}, {2, "edges:1 64x32 > null"}};
    for (const auto& c : cases)
    {
        s_Blits.clear();
        edges->mode = c.mode;
        qv::Ref<TarvoEngine::RenderTexture> source = NewTexture(64, 32);
        // Starts away from Point, so the check after the frame shows that the effect set the
        // source's filter itself.
        source->set_filterMode(TarvoEngine::FilterMode::Bilinear);
        edges->OnRenderImage(source, nullptr);
        EXPECT_EQ(s_Blits, (std::vector<std::string>{c.blit}));
        EXPECT_EQ(source->get_filterMode(), TarvoEngine::FilterMode::Point);
    }
    const Vector4 sense = edges->get_Material()->GetVector(L::EffectSensitivityProperty());
    const Vector4 bg = edges->get_Material()->GetVector(L::EffectBackgroundColorProperty());
    // The two sensitivities alternate through the vector: x and z hold the depth one, left at 1,
    // and y and w the normals one, set to 2 above.
    EXPECT_EQ((std::vector<float>{sense.x, sense.y, sense.z, sense.w}), (std::vector<float>{1.0f, 2.0f, 1.0f, 2.0f}));
    EXPECT_EQ((std::vector<float>{bg.x, bg.y, bg.z, bg.w}), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(edges->get_Material()->GetFloat(L::EffectEdgesOnlyProperty()), 0.5f);
    // Without depth textures the start reports the effect, which stays on.
    s_DepthFormat = false;
    // Cleared so that the single line counted below is the one Start writes.
    LogLines().clear();
    edges->Start();
    EXPECT_TRUE(edges->get_enabled());
    EXPECT_EQ(LogLines().size(), 1u);
}

// Pins down the whole frame: which textures are taken and returned, the order of the draws, and
// the blur offsets in force at each blur.
TEST_F(PostEffectFrameTest, TheVignetteBlursAQuarterImageTwiceEachWayAndReleasesItsFourTextures)
{
    std::vector<Vector4> offsets;
    // The blur material is shared by four blits that change its offsets in between, so reading it
    // after the frame would give just the last value. The watcher copies the vector at each blit
    // and skips the other shaders, which use it too.
    s_Watch = [&offsets](const qv::Ref<Material>& m)
    {
        if (m->get_shader()->get_name()->ToUtf8() == "blur")
            offsets.push_back(m->GetVector(L::EffectBlurOffsetsProperty()));
    };
    qv::Ref<Game::VignetteAndChromaticAberration> v = NewVignette();
    v->Start();
    v->OnRenderImage(NewTexture(640, 480), nullptr);
    // One full-size, one half-size and two quarter-size textures, 640x480 down to 160x120. Two of
    // the smallest are needed because the blur reads one while writing the other.
    EXPECT_EQ(s_Pool,
              (std::vector<std::string>{"take 640x480", "take 320x240", "take 160x120", "take 160x120",
                                        "release 640x480", "release 320x240", "release 160x120", "release 160x120"}));
    // The source is softened into the half-size texture and copied down to a quarter, then blurred
    // back and forth four times. The vignette draws from the source into the full-size temporary,
    // and the last chromatic pass takes that to the destination.
    EXPECT_EQ(s_Blits, (std::vector<std::string>{"chroma:0 640x480 > 320x240", "copy 320x240 > 160x120",
                                                 "blur:-1 160x120 > 160x120", "blur:-1 160x120 > 160x120",
                                                 "blur:-1 160x120 > 160x120", "blur:-1 160x120 > 160x120",
                                                 "vignette:-1 640x480 > 640x480", "chroma:1 640x480 > null"}));
    // Dividing by the aspect ratio makes both steps equally long in pixels: 1.5 / 512 * 480 is
    // about 1.41 rows, and 1.5 / 512 / (4 / 3) * 640 is about 1.41 columns.
    const float down = 1.5f / 512.0f, across = 1.5f / 512.0f / (640.0f / 480.0f);
    ASSERT_EQ(offsets.size(), 4u);
    // Blurs 0 and 2 step down the image and 1 and 3 across it; the other component is zero each
    // time.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(offsets[i].x, i % 2 == 0 ? 0.0f : across) << i;
        EXPECT_FLOAT_EQ(offsets[i].y, i % 2 == 0 ? down : 0.0f) << i;
    }
    // These three are the effect's defaults, as the test changes no setting.
    EXPECT_EQ(v->get_VignetteMaterial()->GetFloat(L::EffectIntensityProperty()), 0.375f);
    EXPECT_EQ(v->get_VignetteMaterial()->GetFloat(L::EffectBlurProperty()), 0.1f);
    EXPECT_EQ(v->get_ChromaticMaterial()->GetFloat(L::EffectChromaticStrengthProperty()), 0.2f);

    // One shader missing: logged each frame, the frame copied, nothing taken.
    s_Blits.clear();
    s_Pool.clear();
    LogLines().clear();
    // Start is not called, so the single message comes from the frame's own check. That check has
    // to come before the first take, or s_Pool would not be empty.
    NewVignette(false)->OnRenderImage(NewTexture(640, 480), nullptr);
    EXPECT_EQ(s_Blits, (std::vector<std::string>{"copy 640x480 > null"}));
    EXPECT_TRUE(s_Pool.empty());
    EXPECT_EQ(LogLines().size(), 1u);
}

// Replaces the drawing calls one by one and records just passes and corners, so the geometry can
// be compared without a device.
TEST_F(PostEffectFrameTest, TheBorderIsOneTexelWideOnEverySideForEveryPass)
{
    // Static because the recorders below are lambdas turned into plain function pointers by the
    // unary plus, and such lambdas can't capture a local. It is emptied by hand since it lasts
    // beyond the test.
    static std::vector<std::string> drawn;
    drawn.clear();
    // Two passes, to show that the whole border is drawn again for each.
    s_PassCount = 2;
    using namespace TarvoEngine::icall;
    ScopedInternalCall vertex(
        GL_Vertex3, +[](float x, float y, float) { drawn.push_back(std::to_string(x) + "," + std::to_string(y)); });
    ScopedInternalCall pass(
        Material_SetPass,
        +[](qv::Ref<Material>, int32_t p)
        {
            drawn.push_back("pass " + std::to_string(p));
            return true;
        });
    // From here on the replacements do nothing: they keep these calls away from the device and add
    // no lines to the record. Like the ones above, they last until the end of the test body.
    ScopedInternalCall texCoord(
        GL_TexCoord2, +[](float, float) {});
    ScopedInternalCall active(
        RenderTexture_set_active, +[](qv::Ref<TarvoEngine::RenderTexture>) {});
    ScopedInternalCall begin(
        GL_BeginInternal, +[](int32_t) {});
    ScopedInternalCall end(
        GL_End, +[] {});
    ScopedInternalCall push(
        GL_PushMatrix, +[] {});
    ScopedInternalCall pop(
        GL_PopMatrix, +[] {});
    ScopedInternalCall ortho(
        GL_LoadOrtho, +[] {});
    qv::Ref<Material> m = Material::Create(NewShader("border"));
    Game::PostEffectUtil::DrawBorder(NewTexture(64, 32), m);
    // For a 64x32 texture one texel is 1/64 = 0.015625 wide and 1/32 = 0.03125 high, so the far
    // strips begin at 0.984375 and 0.96875. The numbers are compared as text with six decimals,
    // formatted the same way as in the recorder.
    const std::string w = std::to_string(1.0f / 64.0f), h = std::to_string(1.0f / 32.0f);
    const std::string w1 = std::to_string(1.0f - 1.0f / 64.0f), h1 = std::to_string(1.0f - 1.0f / 32.0f);
    const std::string z = std::to_string(0.0f), o = std::to_string(1.0f);
    // Four strips of four corners each: x from 0 to w, x from w1 to 1, y from 0 to h, and y from
    // h1 to 1. Each runs the full length of its side, so the strips overlap in the corners. The
    // order of the corners is part of the check.
    const std::vector<std::string> strips = {
        z + "," + z, w + "," + z, w + "," + o, z + "," + o, w1 + "," + z, o + "," + z,  o + "," + o, w1 + "," + o,
        z + "," + z, o + "," + z, o + "," + h, z + "," + h, z + "," + h1, o + "," + h1, o + "," + o, z + "," + o};
    // Each pass has to be set before its corners are sent, giving 2 * (1 + 16) = 34 entries in
    // all.
    std::vector<std::string> want = {"pass 0"};
    want.insert(want.end(), strips.begin(), strips.end());
    want.push_back("pass 1");
    want.insert(want.end(), strips.begin(), strips.end());
    EXPECT_EQ(drawn, want);
}

// Uses the shared check with the camera required for each class in the table; no effect is
// created.
TEST_F(PostEffectFrameTest, TheClassesCarryTheirMenuPathsTheEditModeMarkAndTheCameraRequirement)
{
    const struct
    {
        const qv::TypeInfo* type;
        const char* menu;
    } cases[] = {{&Game::ImageAntialiasing::s_Type, "Image Effects/Antialiasing (Image based)"},
                 {&Game::Fisheye::s_Type, "Image Effects/Fisheye"},
                 {&Game::EdgeDetectionGeometry::s_Type, "Image Effects/Edge Detection (Geometry)"},
                 {&Game::VignetteAndChromaticAberration::s_Type, "Image Effects/Vignette and Chromatic Aberration"},
                 {&Game::CameraInfo::s_Type, "Image Effects/Camera Info"}};
    for (const auto& c : cases)
        ExpectEffectClass(c.type, c.menu, true);
}
} // namespace GameTest::PostEffectFrameSuite
