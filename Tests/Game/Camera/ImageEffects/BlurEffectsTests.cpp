// Blur and Glow: their support checks, the shared blur material's lifetime, the blits, taps and
// quarter-size temporaries of a frame, the glow's clamped settings and colours, and the copy when a
// material or a temporary is missing.
#include "Game/Camera/ImageEffects/BlurEffects.h"
#include "Tests/Game/Camera/ImageEffects/EffectTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace GameTest::BlurEffectsSuite
{
using TarvoEngine::Material;
using TarvoEngine::Vector2;

// Drives Blur and Glow through Start, OnRenderImage and disabling, and checks what each step
// leaves in the draw, tap, pool and log records. Blur keeps its material in the class, so one
// component's Start or disable changes what the others see, while Glow's materials are read
// through the component. That shared state decides the order of calls here: a case that built the
// blur material has to drop it before a case that expects none. Glow and Blur use differently
// named shaders, so a case can make one of them unsupported and leave the other alone.
class BlurEffectsTest : public EffectFixture
{
  protected:
    void TearDown() override
    {
        // The shared material outlives components: each test starts without one.
        if (Game::Blur::get_material() != nullptr)
            TarvoEngine::Object::DestroyImmediate(Game::Blur::get_material());
        EffectFixture::TearDown();
    }
    qv::Ref<Game::Blur> NewBlur(bool withShader = true)
    {
        qv::Ref<Game::Blur> blur = Add<Game::Blur>(Make("Blur"));
        if (withShader)
            blur->blurShader = NewShader("blur");
        return blur;
    }
    // The downsample shader has its own switch because a glow that lacks it logs a line, while one
    // that lacks the other two turns itself off silently.
    qv::Ref<Game::Glow> NewGlow(bool downsample = true, bool others = true)
    {
        qv::Ref<Game::Glow> glow = Add<Game::Glow>(Make("Glow"));
        if (downsample)
            glow->downsampleShader = NewShader("down");
        if (others)
        {
            glow->blurShader = NewShader("cone");
            glow->compositeShader = NewShader("add");
        }
        return glow;
    }
};

TEST_F(BlurEffectsTest, TheSupportChecksTurnTheEffectsOff)
{
    const struct
    {
        const char* what;
        bool imageEffects, withShaders;
        const char* unsupported;
        bool enabled;
    } cases[] = {{"no image effects", false, true, "", false},
                 {"no shader", true, false, "", false},
                 {"unsupported blur shader", true, true, "blur", false},
                 {"unsupported glow blur shader", true, true, "cone", false},
                 {"unsupported composite shader", true, true, "add", false},
                 {"all fine", true, true, "", true}};
    for (const auto& c : cases)
    {
        s_ImageEffects = c.imageEffects;
        s_Unsupported = {c.unsupported};
        qv::Ref<Game::Blur> blur = NewBlur(c.withShaders);
        blur->Start();
        // The "cone" and "add" shaders belong to the glow alone, so the blur has to stay enabled
        // in those cases; the glow's check below exempts "blur" in the same way.
        const bool blurAffected = std::string(c.unsupported) != "cone" && std::string(c.unsupported) != "add";
        EXPECT_EQ(blur->get_enabled(), blurAffected ? c.enabled : true) << "Blur, " << c.what;
        // Drops the shared material. Left in place, it would serve the next case's blur, and one
        // without a shader could stay enabled on it.
        blur->OnDisable();
        qv::Ref<Game::Glow> glow = NewGlow(true, c.withShaders);
        glow->Start();
        EXPECT_EQ(glow->get_enabled(), std::string(c.unsupported) == "blur" ? true : c.enabled) << "Glow, " << c.what;
    }
    EXPECT_TRUE(LogLines().empty()) << "only a missing downsample shader is logged";

    // The glow tests every shader, also after a failure, in the order blur, composite, downsample.
    s_ImageEffects = true;
    s_Unsupported = {"cone"};
    s_Asked.clear();
    qv::Ref<Game::Glow> glow = NewGlow();
    glow->Start();
    EXPECT_FALSE(glow->get_enabled());
    EXPECT_EQ(s_Asked, (std::vector<std::string>{"cone", "add", "down"}));

    qv::Ref<Game::Glow> bare = NewGlow(false);
    bare->Start();
    EXPECT_FALSE(bare->get_enabled());
    // The log was still empty after the loop, so this count covers the whole test: the unsupported
    // "cone" glow above added nothing.
    EXPECT_EQ(LogLines().size(), 1u) << "a glow without its downsample shader says so once";
}

TEST_F(BlurEffectsTest, TheBlurSharesOneMaterialUntilADisableDestroysIt)
{
    qv::Ref<Game::Blur> first = NewBlur();
    // Has no shader of its own, so it can stay enabled just by finding the material that the first
    // blur built.
    qv::Ref<Game::Blur> second = NewBlur(false);
    first->Start();
    qv::Ref<Material> shared = Game::Blur::get_material();
    ASSERT_TRUE(shared != nullptr);
    EXPECT_EQ(static_cast<int32_t>(shared->get_hideFlags()), 61);
    second->Start();
    EXPECT_TRUE(second->get_enabled()) << "the material is the class's, built from the first shader";
    EXPECT_EQ(Game::Blur::get_material().get(), shared.get());

    second->set_enabled(false);
    // The local reference was never reassigned; it compares equal to null because the object
    // behind it has been destroyed.
    EXPECT_TRUE(shared == nullptr) << "any disable destroys it";
    EXPECT_TRUE(qv::IsLive(first->blurShader.get())) << "the scene's shader stays";
    // Rendered through the first blur because it holds the shader from which the material can be
    // rebuilt.
    first->OnRenderImage(NewTexture(64, 32), nullptr);
    ASSERT_TRUE(Game::Blur::get_material() != nullptr) << "built again on the next use";
    EXPECT_NE(Game::Blur::get_material().get(), shared.get());
}

TEST_F(BlurEffectsTest, TheBlurConesPingPongBetweenTwoQuarterBuffers)
{
    const struct
    {
        // A frame draws one downsample, one cone per iteration and one copy, so 3 iterations make
        // 5 draws. Zero iterations still take both quarter-size buffers.
        int32_t iterations;
        std::vector<std::string> blits;
    } cases[] = {{0, {"blur:taps 640x480 > 160x120", "copy 160x120 > null"}},
                 {3,
                  {"blur:taps 640x480 > 160x120", "blur:taps 160x120 > 160x120", "blur:taps 160x120 > 160x120",
                   "blur:taps 160x120 > 160x120", "copy 160x120 > null"}}};
    for (const auto& c : cases)
    {
        s_Blits.clear();
        s_Taps.clear();
        s_Pool.clear();
        qv::Ref<Game::Blur> blur = NewBlur();
        blur->iterations = c.iterations;
        blur->OnRenderImage(NewTexture(640, 480), nullptr);
        EXPECT_EQ(s_Blits, c.blits) << c.iterations;
        EXPECT_EQ(s_Pool,
                  (std::vector<std::string>{"take 160x120", "take 160x120", "release 160x120", "release 160x120"}));
    }
    // The taps of the downsample, then of cones 0 to 2 (offset 0.5 + i x 0.6).
    const float off[4] = {1.0f, 0.5f, 1.1f, 1.7f};
    // The taps are cleared per case, so these come from the 3-iteration frame alone: 4 tapped
    // draws x 4 taps = 16. Entry 4 * i + k is tap k of draw i; for instance entry 12 opens the
    // last cone at (-1.7, -1.7).
    ASSERT_EQ(s_Taps.size(), 16u);
    for (int i = 0; i < 4; ++i)
    {
        const Vector2 want[4] = {{-off[i], -off[i]}, {-off[i], off[i]}, {off[i], off[i]}, {off[i], -off[i]}};
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_FLOAT_EQ(s_Taps[4 * i + k].x, want[k].x) << i << "/" << k;
            EXPECT_FLOAT_EQ(s_Taps[4 * i + k].y, want[k].y) << i << "/" << k;
        }
    }
}

TEST_F(BlurEffectsTest, AFrameWithoutMaterialOrTemporariesIsCopied)
{
    const struct
    {
        const char* what;
        bool shader, poolFails;
    } cases[] = {{"no shader", false, false}, {"no temporaries", true, true}};
    for (const auto& c : cases)
    {
        // The pool log isn't compared here, since the two cases differ in whether a temporary is
        // asked for at all. What must hold in both is one copy per effect and nothing left
        // outstanding.
        s_Blits.clear();
        s_PoolFails = c.poolFails;
        NewBlur(c.shader)->OnRenderImage(NewTexture(64, 32), nullptr);
        NewGlow(c.shader, c.shader)->OnRenderImage(NewTexture(64, 32), nullptr);
        EXPECT_EQ(s_Blits, (std::vector<std::string>{"copy 64x32 > null", "copy 64x32 > null"})) << c.what;
        EXPECT_EQ(Outstanding(), 0) << c.what;
        // Without this, a material built in one case would still be there for a later blur that is
        // meant to have none.
        if (Game::Blur::get_material() != nullptr)
            TarvoEngine::Object::DestroyImmediate(Game::Blur::get_material());
    }
    // A blit that raises mid-frame still gives every temporary back.
    s_PoolFails = false;
    s_TapsBeforeFailure = 2;
    s_Pool.clear();
    EXPECT_ANY_THROW(NewBlur()->OnRenderImage(NewTexture(64, 32), nullptr));
    EXPECT_ANY_THROW(NewGlow()->OnRenderImage(NewTexture(64, 32), nullptr));
    // Two takes and two releases for each of the two effects, so the failed draw cut neither
    // cleanup short.
    EXPECT_EQ(s_Pool.size(), 8u);
    EXPECT_EQ(Outstanding(), 0);
    // Switches the raising off again; the frames below have to run to their end.
    s_TapsBeforeFailure = -1;

    // A non-finite spread counts as its default, with one warning.
    s_PoolFails = false;
    s_Taps.clear();
    qv::Ref<Game::Blur> blur = NewBlur();
    blur->blurSpread = std::nanf("");
    blur->iterations = 2;
    blur->OnRenderImage(NewTexture(64, 32), nullptr);
    blur->OnRenderImage(NewTexture(64, 32), nullptr);
    // Two frames of 3 tapped draws x 4 taps make 24. Entry 8 is the first tap of cone 1 in the
    // first frame, at -(0.5 + 1 x 0.6) = -1.1, which shows the default step of 0.6 in use. The
    // second frame must not repeat the warning.
    ASSERT_EQ(s_Taps.size(), 24u);
    EXPECT_FLOAT_EQ(s_Taps[8].x, -1.1f);
    EXPECT_EQ(WarningLines().size(), 1u);
}

TEST_F(BlurEffectsTest, TheGlowClampsItsSettingsAndAddsTheTintedBlurOverTheCopy)
{
    qv::Ref<Game::Glow> glow = NewGlow();
    glow->glowIntensity = 12.0f;
    glow->blurIterations = 40;
    glow->blurSpread = 0.2f;
    glow->OnRenderImage(NewTexture(64, 32), nullptr);
    // The limits are written back to the fields, not just applied to the frame: 12 becomes 10, 40
    // becomes 30 and 0.2 becomes 0.5.
    EXPECT_EQ(glow->glowIntensity, 10.0f);
    EXPECT_EQ(glow->blurIterations, 30);
    EXPECT_EQ(glow->blurSpread, 0.5f);
    // One downsample, 30 cones, then the copy of the source and the add over it. The count thus
    // proves that the clamped 30 drove the loop and not the 40 that was set.
    EXPECT_EQ(s_Blits.size(), 1u + 30u + 2u);
    EXPECT_EQ(Outstanding(), 0);

    // The defaults: the tint's alpha 0 quartered, a blur alpha of 0.25 + 0.5 / 4, a composite alpha of 1.
    s_Blits.clear();
    s_Taps.clear();
    qv::Ref<Game::Glow> plain = NewGlow();
    plain->OnRenderImage(NewTexture(64, 32), nullptr);
    EXPECT_EQ(plain->get_downsampleMaterial()->get_color().a, 0.0f);
    EXPECT_FLOAT_EQ(plain->get_blurMaterial()->get_color().a, 0.375f);
    EXPECT_EQ(plain->get_compositeMaterial()->get_color().a, 1.0f);
    // The copy has to come before the add: both write to the destination, and a copy drawn last
    // would cover the glow.
    EXPECT_EQ(s_Blits,
              (std::vector<std::string>{"down:-1 64x32 > 16x8", "cone:taps 16x8 > 16x8", "cone:taps 16x8 > 16x8",
                                        "cone:taps 16x8 > 16x8", "copy 64x32 > null", "add:-1 16x8 > null"}));
    // The glow's cone order differs from the blur's: (off, off), (-off, off), (off, -off), (-off, -off).
    ASSERT_EQ(s_Taps.size(), 12u);
    EXPECT_EQ((std::vector<float>{s_Taps[0].x, s_Taps[0].y, s_Taps[1].x, s_Taps[2].y, s_Taps[3].x}),
              (std::vector<float>{0.5f, 0.5f, -0.5f, -0.5f, -0.5f}));
    // First tap of cone 1: 0.5 + 1 x 0.7 = 1.2, a wider step than the blur's 0.6.
    EXPECT_FLOAT_EQ(s_Taps[4].x, 1.2f);

    plain->set_enabled(false);
    // The getter builds a material when there is none, so asking for it is enough and no Start is
    // needed.
    EXPECT_TRUE(plain->get_compositeMaterial() != nullptr) << "built again on first use after a disable";
}

TEST_F(BlurEffectsTest, TheClassesCarryTheirMenuPathsAndTheGlowsCameraRequirement)
{
    const struct
    {
        const qv::TypeInfo* type;
        const char* menu;
        bool camera;
    } cases[] = {{&Game::Blur::s_Type, "Image Effects/Blur", false}, {&Game::Glow::s_Type, "Image Effects/Glow", true}};
    for (const auto& c : cases)
        ExpectEffectClass(c.type, c.menu, c.camera);
}
} // namespace GameTest::BlurEffectsSuite
