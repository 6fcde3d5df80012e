// ScreenSpaceAmbientOcclusion: the five-pass support check, the depth-and-normals request, the
// clamped settings, the occlusion buffer's size and the separable blur's passes, the vectors the
// passes read, and a frame still written when the effect turns itself off.
#include "Game/Camera/ImageEffects/AmbientOcclusion.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Tests/Game/Camera/ImageEffects/EffectTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace GameTest::AmbientOcclusionSuite
{
namespace L = Game::GraphRuntimeLiterals;
using TarvoEngine::Vector4;

// Support depends on the fixture's shared statics, which must be in place before `Start`. `camera`
// belongs to the effect made last, so a test that makes several can only read the newest one's
// camera.
class AmbientOcclusionTest : public EffectFixture
{
  protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        // Set after the base `SetUp`, so nothing done there can override it. Five is the one count
        // the effect accepts; tests that need another change it themselves.
        s_PassCount = 5;
    }
    // The effect comes back without `Start` having been called, so a test can change the statics
    // or settings first, or leave it unstarted on purpose.
    qv::Ref<Game::ScreenSpaceAmbientOcclusion> NewOcclusion(bool withShader = true)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Occlusion");
        camera = Add<TarvoEngine::Camera>(go);
        qv::Ref<Game::ScreenSpaceAmbientOcclusion> o = Add<Game::ScreenSpaceAmbientOcclusion>(go);
        if (withShader)
            o->ssaoShader = NewShader("ssao");
        return o;
    }
    qv::Ref<TarvoEngine::Camera> camera;
};

TEST_F(AmbientOcclusionTest, OnlyAFivePassShaderOnADeviceWithDepthTexturesIsSupported)
{
    // Each row after the first changes one condition of the supported setup, so a failure points
    // at that condition. Four and six passes both fail: the count must match exactly, not just be
    // high enough.
    const struct
    {
        const char* what;
        bool imageEffects, depthFormat, withShader, shaderSupported;
        int32_t passes;
        bool supported;
    } cases[] = {{"five passes", true, true, true, true, 5, true},
                 {"four passes", true, true, true, true, 4, false},
                 {"six passes", true, true, true, true, 6, false},
                 {"three passes", true, true, true, true, 3, false},
                 {"no image effects", false, true, true, true, 5, false},
                 {"no depth textures", true, false, true, true, 5, false},
                 {"no shader", true, true, false, true, 5, false},
                 {"unsupported shader", true, true, true, false, 5, false}};
    for (const auto& c : cases)
    {
        s_ImageEffects = c.imageEffects;
        s_DepthFormat = c.depthFormat;
        s_PassCount = c.passes;
        // The set names shaders to be treated as unsupported; "ssao" must match the name
        // `NewOcclusion` gives its shader.
        s_Unsupported = c.shaderSupported ? std::set<std::string>{} : std::set<std::string>{"ssao"};
        qv::Ref<Game::ScreenSpaceAmbientOcclusion> o = NewOcclusion(c.withShader);
        o->Start();
        EXPECT_EQ(o->get_Supported(), c.supported) << c.what;
        EXPECT_EQ(o->get_enabled(), c.supported) << c.what;
        // An unsupported effect may have no material, so the flags are checked only where one
        // exists.
        if (o->get_Material() != nullptr)
        {
            EXPECT_EQ(static_cast<int32_t>(o->get_Material()->get_hideFlags()), 61) << c.what;
        }
    }
    EXPECT_TRUE(LogLines().empty()) << "nothing is logged";
}

TEST_F(AmbientOcclusionTest, AnEffectThatTurnsOffInItsCallbackStillWritesTheFrame)
{
    qv::Ref<Game::ScreenSpaceAmbientOcclusion> never = NewOcclusion();
    // `Start` is skipped here, so support was never established; the callback must disable the
    // effect and still copy the source to the destination.
    never->OnRenderImage(NewTexture(64, 32), nullptr);
    EXPECT_FALSE(never->get_enabled()) << "not started: not supported";
    qv::Ref<Game::ScreenSpaceAmbientOcclusion> lost = NewOcclusion();
    lost->Start();
    // Support is withdrawn after a successful `Start`, so the callback has to check again instead
    // of relying on the earlier result.
    s_Unsupported = {"ssao"};
    lost->OnRenderImage(NewTexture(64, 32), nullptr);
    EXPECT_FALSE(lost->get_enabled()) << "the shader's support lost";
    EXPECT_EQ(s_Blits, (std::vector<std::string>{"copy 64x32 > null", "copy 64x32 > null"}));
    s_Unsupported.clear();
    s_Blits.clear();
    // Both lists were cleared first, so the single copy expected below comes from this effect
    // alone. Its `Start` succeeds and only the temporary texture is refused.
    s_PoolFails = true;
    qv::Ref<Game::ScreenSpaceAmbientOcclusion> starved = NewOcclusion();
    starved->Start();
    starved->OnRenderImage(NewTexture(64, 32), nullptr);
    EXPECT_EQ(s_Blits, (std::vector<std::string>{"copy 64x32 > null"})) << "no temporary";
}

TEST_F(AmbientOcclusionTest, TheOcclusionRunsAtItsDownsamplingAndIsBlurredTwiceAtFullSize)
{
    // Row one: 640x480 at downsampling 2 gives a 320x240 buffer, then two full-size blur passes
    // and the composite. The pool list fixes the order too: a buffer is released only after the
    // next is taken, so at most two are held at once. Blur 0 skips pass 3 altogether. Downsampling
    // 0 is raised to 1 and 10 lowered to 6.
    const struct
    {
        int32_t downsampling, blur, storedDownsampling;
        std::vector<std::string> blits, pool;
    } cases[] = {
        {2,
         2,
         2,
         {"ssao:1 null > 320x240", "ssao:3 null > 640x480", "ssao:3 640x480 > 640x480", "ssao:4 640x480 > null"},
         {"take 320x240", "take 640x480", "release 320x240", "take 640x480", "release 640x480", "release 640x480"}},
        {0, 0, 1, {"ssao:1 640x480 > 640x480", "ssao:4 640x480 > null"}, {"take 640x480", "release 640x480"}},
        {10, 0, 6, {"ssao:1 640x480 > 106x80", "ssao:4 640x480 > null"}, {"take 106x80", "release 106x80"}}};
    for (const auto& c : cases)
    {
        s_Blits.clear();
        s_Pool.clear();
        qv::Ref<Game::ScreenSpaceAmbientOcclusion> o = NewOcclusion();
        o->Start();
        o->downsampling = c.downsampling;
        o->blur = c.blur;
        o->OnRenderImage(NewTexture(640, 480), nullptr);
        EXPECT_EQ(o->downsampling, c.storedDownsampling);
        EXPECT_EQ(s_Blits, c.blits) << c.downsampling;
        EXPECT_EQ(s_Pool, c.pool) << c.downsampling;
        // Without a random texture the noise scale is the occlusion buffer's size in pixels.
        const Vector4 n = o->get_Material()->GetVector(L::EffectNoiseScaleProperty());
        // The division is done on integers before the cast, as for the buffer: 640 / 6 gives 106,
        // not 106.67.
        EXPECT_EQ((std::vector<float>{n.x, n.y}), (std::vector<float>{static_cast<float>(640 / c.storedDownsampling),
                                                                      static_cast<float>(480 / c.storedDownsampling)}));
    }
}

TEST_F(AmbientOcclusionTest, TheSettingsAreClampedAndHandedToThePasses)
{
    qv::Ref<Game::ScreenSpaceAmbientOcclusion> o = NewOcclusion();
    o->Start();
    // Every value set here is unusable and is replaced in the field itself. NaN needs its own
    // case, since it compares false with any bound; it ends as 1.5.
    o->radius = 3.0f;
    o->occlusionIntensity = std::nanf("");
    o->occlusionAttenuation = 0.1f;
    o->minZ = 0.0f;
    o->blur = 9;
    o->OnRenderImage(NewTexture(640, 480), nullptr);
    EXPECT_EQ((std::vector<float>{o->radius, o->occlusionIntensity, o->occlusionAttenuation, o->minZ}),
              (std::vector<float>{1.0f, 1.5f, 0.2f, 0.00001f}));
    EXPECT_EQ(o->blur, 4);
    const Vector4 p = o->get_Material()->GetVector(L::EffectParamsProperty());
    // The third component is the reciprocal of the clamped attenuation, 1 / 0.2, not the
    // attenuation itself.
    EXPECT_EQ((std::vector<float>{p.x, p.y, p.z, p.w}), (std::vector<float>{1.0f, 0.00001f, 1.0f / 0.2f, 1.5f}));
    const float f = camera->get_farClipPlane();
    // Half the field of view, turned from degrees to radians, gives the far plane's half height:
    // 60 degrees at distance 100 gives about 57.7. The comparison below is exact, so the order of
    // the float operations matters.
    const float y = std::tan(camera->get_fieldOfView() * 0.017453292f * 0.5f) * f;
    const Vector4 corner = o->get_Material()->GetVector(L::EffectFarCornerProperty());
    EXPECT_EQ((std::vector<float>{corner.x, corner.y, corner.z, corner.w}),
              (std::vector<float>{y * camera->get_aspect(), y, f, 0.0f}));
    // The material keeps only the last value set, so this is the second blur pass's vertical
    // offset: the clamped blur of 4 over the source height of 480.
    const Vector4 down = o->get_Material()->GetVector(L::EffectTexelOffsetProperty());
    EXPECT_EQ((std::vector<float>{down.x, down.y}), (std::vector<float>{0.0f, 4.0f / 480.0f}));
    EXPECT_EQ(WarningLines().size(), 1u);
}

TEST_F(AmbientOcclusionTest, EnablingAsksTheCameraForDepthAndNormalsAndKeepsItsBits)
{
    qv::Ref<Game::ScreenSpaceAmbientOcclusion> o = NewOcclusion();
    // A bit is set beforehand, so the 3 below shows that enabling adds its own bit to the mode; a
    // plain assignment would drop this one.
    camera->set_depthTextureMode(TarvoEngine::DepthTextureMode::Depth);
    o->OnEnable();
    EXPECT_EQ(static_cast<int32_t>(camera->get_depthTextureMode()), 3);
    o->set_enabled(false);
    EXPECT_EQ(static_cast<int32_t>(camera->get_depthTextureMode()), 3) << "no effect removes a bit";
    ExpectEffectClass(&Game::ScreenSpaceAmbientOcclusion::s_Type, "Image Effects/Screen Space Ambient Occlusion", true);
}
} // namespace GameTest::AmbientOcclusionSuite
