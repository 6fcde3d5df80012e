// ContrastStretch, MotionBlurAccumulation and Noise: their support checks, the luminance reduction
// down to one pixel and the adaptation's rate, the accumulation image's lifetime and weight, the
// noise's clamped settings, material choice and random draws in their fixed order.
#include "Game/Camera/ImageEffects/ContrastMotionNoise.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Tests/Game/Camera/ImageEffects/EffectTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace GameTest::ContrastMotionNoiseSuite
{
namespace L = Game::GraphRuntimeLiterals;
using TarvoEngine::Material;
using TarvoEngine::Vector4;

// Puts three effects that carry state between frames or draws through their support checks and
// frames, and checks their draws, material values and kept textures. The helpers return components
// with or without shaders; a test then calls Start for the support checks, or goes to
// OnRenderImage for a frame. The contrast stretch also gets an OnEnable before its frames, since
// the tests read its adaptation texture from then on. Switches such as the frame time and the
// unsupported shader names are set before the component call that they are meant to affect.
class ContrastMotionNoiseTest : public EffectFixture
{
  protected:
    qv::Ref<Game::ContrastStretch> NewStretch(bool withShaders = true)
    {
        qv::Ref<Game::ContrastStretch> s = Add<Game::ContrastStretch>(Make("Stretch"));
        if (withShaders)
        {
            s->shaderLum = NewShader("lum");
            s->shaderReduce = NewShader("reduce");
            s->shaderAdapt = NewShader("adapt");
            s->shaderApply = NewShader("apply");
        }
        return s;
    }
    qv::Ref<Game::MotionBlurAccumulation> NewTrail(bool withShader = true)
    {
        qv::Ref<Game::MotionBlurAccumulation> m = Add<Game::MotionBlurAccumulation>(Make("Trail"));
        if (withShader)
            m->shader = NewShader("accum");
        return m;
    }
    qv::Ref<Game::Noise> NewNoise(bool withShaders = true)
    {
        qv::Ref<Game::Noise> n = Add<Game::Noise>(Make("Noise"));
        if (withShaders)
        {
            n->shaderRGB = NewShader("rgb");
            n->shaderYUV = NewShader("yuv");
        }
        return n;
    }
};

TEST_F(ContrastMotionNoiseTest, TheSupportChecksTurnTheEffectsOff)
{
    const struct
    {
        const char* what;
        bool imageEffects, renderTextures, withShaders;
        const char* unsupported;
        // The expected enabled state of each effect. Missing render texture support stops the
        // trail alone, and an unsupported shader turns off just the effect that uses it.
        bool stretch, trail, noise;
    } cases[] = {{"no image effects", false, true, true, "", false, false, false},
                 {"no render textures", true, false, true, "", true, false, true},
                 {"no shaders", true, true, false, "", false, false, false},
                 {"unsupported reduction shader", true, true, true, "reduce", false, true, true},
                 {"unsupported accumulation shader", true, true, true, "accum", true, false, true},
                 {"unsupported RGB noise shader", true, true, true, "rgb", true, true, false},
                 {"all fine", true, true, true, "", true, true, true}};
    for (const auto& c : cases)
    {
        s_ImageEffects = c.imageEffects;
        s_RenderTextures = c.renderTextures;
        s_Unsupported = {c.unsupported};
        qv::Ref<Game::ContrastStretch> stretch = NewStretch(c.withShaders);
        stretch->Start();
        EXPECT_EQ(stretch->get_enabled(), c.stretch) << c.what;
        qv::Ref<Game::MotionBlurAccumulation> trail = NewTrail(c.withShaders);
        trail->Start();
        EXPECT_EQ(trail->get_enabled(), c.trail) << c.what;
        qv::Ref<Game::Noise> noise = NewNoise(c.withShaders);
        noise->Start();
        EXPECT_EQ(noise->get_enabled(), c.noise) << c.what;
        // The fallback is for a missing YUV shader support alone. No case here names "yuv", so the
        // flag must stay false, even where the RGB shader is the unsupported one.
        EXPECT_FALSE(noise->rgbFallback) << c.what;
    }
    EXPECT_EQ(LogLines().size(), 1u) << "only the noise without its shaders says so";

    // The stretch tests its shaders in the order adaptation, application, luminance, reduction.
    s_ImageEffects = s_RenderTextures = true;
    s_Unsupported.clear();
    // Empties the record of support queries, which the loop above has filled, so that the
    // comparison sees the queries of one Start.
    s_Asked.clear();
    NewStretch()->Start();
    EXPECT_EQ(s_Asked, (std::vector<std::string>{"adapt", "apply", "lum", "reduce"}));

    // Without the YUV shader's support the noise stays on with the RGB material for every frame.
    s_Unsupported = {"yuv"};
    qv::Ref<Game::Noise> noise = NewNoise();
    // Coloured grain would normally pick the YUV material. With the monochrome setting, the RGB
    // material would be chosen anyway and the check below would prove nothing about the fallback.
    noise->monochrome = false;
    noise->Start();
    EXPECT_TRUE(noise->get_enabled());
    EXPECT_TRUE(noise->rgbFallback);
    EXPECT_EQ(noise->get_material()->get_shader().get(), noise->shaderRGB.get());
}

TEST_F(ContrastMotionNoiseTest, TheStretchReducesTheLuminanceToOnePixelAndAdaptsBetweenTwoTextures)
{
    const struct
    {
        int32_t w, h;
        // Each reduction halves both sides, rounding down but not below 1, until one pixel is
        // left: 8x3, 4x1, 2x1, 1x1. A 1x1 source is already there and gets no reduction at all.
        std::vector<std::string> blits;
    } cases[] = {{8,
                  3,
                  {"lum:-1 8x3 > 8x3", "reduce:-1 8x3 > 4x1", "reduce:-1 4x1 > 2x1", "reduce:-1 2x1 > 1x1",
                   "adapt:-1 1x1 > 1x1", "apply:-1 8x3 > null"}},
                 {1, 1, {"lum:-1 1x1 > 1x1", "adapt:-1 1x1 > 1x1", "apply:-1 1x1 > null"}}};
    for (const auto& c : cases)
    {
        s_Blits.clear();
        s_Pool.clear();
        qv::Ref<Game::ContrastStretch> stretch = NewStretch();
        stretch->OnEnable();
        // Held over the following frames to tell the two adaptation textures apart: the first
        // frame moves the current one to the other texture, the second moves it back.
        qv::Ref<TarvoEngine::RenderTexture> before = stretch->get_CurrentAdaptation();
        ASSERT_TRUE(before != nullptr);
        EXPECT_EQ(static_cast<int32_t>(before->get_hideFlags()), 61);
        stretch->OnRenderImage(NewTexture(c.w, c.h), nullptr);
        // Compared before the second frame is rendered, as that frame adds its own draws to the
        // same log.
        EXPECT_EQ(s_Blits, c.blits) << c.w << "x" << c.h;
        EXPECT_EQ(Outstanding(), 0);
        EXPECT_NE(stretch->get_CurrentAdaptation().get(), before.get()) << "the other texture now holds it";
        stretch->OnRenderImage(NewTexture(c.w, c.h), nullptr);
        EXPECT_EQ(stretch->get_CurrentAdaptation().get(), before.get()) << "and back";
        stretch->set_enabled(false);
        // The reference is still held here and compares equal to null because the texture itself
        // was destroyed.
        EXPECT_TRUE(before == nullptr) << "destroyed with the effect's disable";
    }
}

TEST_F(ContrastMotionNoiseTest, TheAdaptationRateFollowsTheFrameTime)
{
    const struct
    {
        // The expected rates follow 1 - (1 - speed)^(30 x delta), so the speed counts per
        // thirtieth of a second. At 0.5 and 1/15 s that is 1 - 0.5^2 = 0.75, where a plain product
        // would give 1. A speed of 0 is lifted to 0.01, and a non-finite one counts as 0.02.
        float speed, delta, lerp;
    } cases[] = {{0.02f, 1.0f / 30.0f, 0.02f}, {0.3f, 1.0f / 30.0f, 0.3f}, {0.0f, 1.0f / 60.0f, 0.01f},
                 {0.5f, 1.0f / 15.0f, 0.75f},  {1.0f, 1.0f / 60.0f, 1.0f}, {std::nanf(""), 1.0f / 30.0f, 0.02f}};
    for (const auto& c : cases)
    {
        s_DeltaTime = c.delta;
        qv::Ref<Game::ContrastStretch> stretch = NewStretch();
        stretch->adaptationSpeed = c.speed;
        stretch->OnEnable();
        stretch->OnRenderImage(NewTexture(4, 4), nullptr);
        const Vector4 p = stretch->get_materialAdapt()->GetVector(L::EffectAdaptParamsProperty());
        EXPECT_NEAR(p.x, c.lerp, 1e-6f) << c.speed << " at " << c.delta;
        // The other components depend on neither speed nor frame time, so they are the same in all
        // cases.
        EXPECT_EQ((std::vector<float>{p.y, p.z, p.w}), (std::vector<float>{0.2f, 0.6f, 0.0f}));
    }
    // Lifting the speed of 0 to the minimum rate is silent.
    EXPECT_EQ(WarningLines().size(), 1u) << "the non-finite speed";
}

TEST_F(ContrastMotionNoiseTest, TheTrailAccumulatesFramesIntoAKeptImageRebuiltOnAResize)
{
    qv::Ref<Game::MotionBlurAccumulation> trail = NewTrail();
    // Lowered to 0.92 and written back. The new frame's weight is the rest, 1 - 0.92 = 0.08; an
    // amount of 1 would leave it at 0 and no new frame would ever enter the trail.
    trail->blurAmount = 1.0f;
    trail->OnRenderImage(NewTexture(64, 32), nullptr);
    EXPECT_FLOAT_EQ(trail->blurAmount, 0.92f);
    EXPECT_NEAR(trail->get_material()->GetFloat(L::EffectNewFrameWeightProperty()), 0.08f, 1e-6f);
    qv::Ref<TarvoEngine::RenderTexture> accum = trail->get_AccumTexture();
    ASSERT_TRUE(accum != nullptr);
    EXPECT_EQ(static_cast<int32_t>(accum->get_hideFlags()), 61);
    trail->OnRenderImage(NewTexture(64, 32), nullptr);
    EXPECT_EQ(trail->get_AccumTexture().get(), accum.get()) << "kept while the size holds";
    // Set together with the new size, so the third frame shows both the rebuild and the extra
    // blur.
    trail->extraBlur = true;
    trail->OnRenderImage(NewTexture(32, 32), nullptr);
    EXPECT_TRUE(accum == nullptr) << "a new size destroys the old image";
    // The log spans all three frames. The first seeds the new image with a copy of the source,
    // then accumulates and copies out; the second skips the seeding. The third seeds again after
    // the resize and, for the extra blur, sends the image through a quarter-size temporary (32 / 4
    // = 8) and back before accumulating.
    EXPECT_EQ(s_Blits, (std::vector<std::string>{"copy 64x32 > 64x32", "accum:-1 64x32 > 64x32", "copy 64x32 > null",
                                                 "accum:-1 64x32 > 64x32", "copy 64x32 > null", "copy 32x32 > 32x32",
                                                 "copy 32x32 > 8x8", "copy 8x8 > 32x32", "accum:-1 32x32 > 32x32",
                                                 "copy 32x32 > null"}));
    // The accumulation image doesn't come from the pool; a pooled texture would be given back at
    // the end of the frame and lose the trail.
    EXPECT_EQ(s_Pool, (std::vector<std::string>{"take 8x8", "release 8x8"}));
    trail->set_enabled(false);
    EXPECT_TRUE(trail->get_AccumTexture() == nullptr);
}

TEST_F(ContrastMotionNoiseTest, TheNoiseClampsItsSettingsAndDrawsItsRandomsInOrder)
{
    qv::Ref<Game::Noise> noise = NewNoise();
    noise->scratchFPS = 0.0f;
    noise->grainSize = 100.0f;
    noise->grainIntensityMax = -1.0f;
    noise->scratchJitter = std::nanf("");
    noise->SanitizeParameters();
    // Out-of-range values go to the nearest limit without a word: 0 to 1, 100 to 50, -1 to 0. The
    // non-finite jitter has no nearest limit, so it takes its default of 0.01 and accounts for the
    // single warning.
    EXPECT_EQ((std::vector<float>{noise->scratchFPS, noise->grainSize, noise->grainIntensityMax, noise->scratchJitter}),
              (std::vector<float>{1.0f, 50.0f, 0.0f, 0.01f}));
    EXPECT_EQ(WarningLines().size(), 1u);

    // The frame's draws: the scratch's time, x and y, the grain offset, the scratch jitter, then the
    // two intensities.
    const int32_t seed = 1234;
    // The test draws the sequence itself first. Any draw added, dropped or moved in the effect
    // shifts the values after it and breaks the comparisons below.
    TarvoEngine::Random::InitState(seed);
    float v[7];
    for (float& x : v)
        x = TarvoEngine::Random::get_value();
    const float grain = TarvoEngine::Random::Range(0.1f, 0.2f);
    const float scratch = TarvoEngine::Random::Range(0.05f, 0.25f);
    qv::Ref<Game::Noise> fresh = NewNoise();
    // Rewinds the generator to the same start. It comes after the component is created, so that
    // nothing before the frame can use up a value.
    TarvoEngine::Random::InitState(seed);
    fresh->OnRenderImage(NewTexture(64, 32), nullptr);
    qv::Ref<Material> m = fresh->get_material();
    EXPECT_EQ(m->get_shader().get(), fresh->shaderRGB.get()) << "monochrome grain";
    const Vector4 g = m->GetVector(L::EffectGrainOffsetScaleProperty());
    const Vector4 s = m->GetVector(L::EffectScratchOffsetScaleProperty());
    const Vector4 i = m->GetVector(L::EffectIntensityProperty());
    // The grain offset is used just as drawn, hence the exact comparison. The scratch offset adds
    // a jitter of a drawn value x 0.01, which needs a float tolerance.
    EXPECT_EQ((std::vector<float>{g.x, g.y}), (std::vector<float>{v[3], v[4]}));
    EXPECT_FLOAT_EQ(s.x, v[1] + v[5] * 0.01f);
    EXPECT_FLOAT_EQ(s.y, v[2] + v[6] * 0.01f);
    EXPECT_EQ((std::vector<float>{i.x, i.y, i.z, i.w}), (std::vector<float>{grain, scratch, 0.0f, 0.0f}));
    EXPECT_EQ(s_Blits, (std::vector<std::string>{"rgb:-1 64x32 > null"}));
    fresh->monochrome = false;
    // The choice is made when the material is asked for, so changing the flag takes effect without
    // a new Start.
    EXPECT_EQ(fresh->get_material()->get_shader().get(), fresh->shaderYUV.get()) << "coloured grain";

    s_Blits.clear();
    // Start isn't called here, so the component hasn't been turned off, and the frame itself has
    // to fall back to the copy.
    NewNoise(false)->OnRenderImage(NewTexture(64, 32), nullptr);
    EXPECT_EQ(s_Blits, (std::vector<std::string>{"copy 64x32 > null"}));
}

TEST_F(ContrastMotionNoiseTest, TheClassesCarryTheirMenuPathsAndCameraRequirements)
{
    // The last argument says whether the class requires a camera; of these three, the contrast
    // stretch does not.
    ExpectEffectClass(&Game::ContrastStretch::s_Type, "Image Effects/Contrast Stretch", false);
    ExpectEffectClass(&Game::MotionBlurAccumulation::s_Type, "Image Effects/Motion Blur (Color Accumulation)", true);
    ExpectEffectClass(&Game::Noise::s_Type, "Image Effects/Noise", true);
}
} // namespace GameTest::ContrastMotionNoiseSuite
