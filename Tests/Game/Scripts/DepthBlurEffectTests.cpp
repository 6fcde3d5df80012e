// The main camera's depth blur at 60 frames a second: its fade in and out, the owners' switches (the
// eyepiece and the profile disabling it at once, a fade out while disabled staying off), the values
// following their targets, a fade time that is not positive, targets that are not finite, and its
// passes (none without a shader).
#include "Game/Scripts/DepthBlurEffect.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/Camera/ImageEffects/EffectTestSupport.h"

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace GameTest::DepthBlurEffectSuite
{
namespace L = Game::GraphRuntimeLiterals;

class DepthBlurEffectTest : public EffectFixture
{
  protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        // The quarter-screen targets are made on the null device.
        m_DeviceScope.emplace(&SetGfxDevice, &m_Device, GetGfxDevicePtr());
        m_RealDeviceScope.emplace(&SetRealGfxDevice, &m_Device, nullptr);
    }
    void TearDown() override
    {
        EffectFixture::TearDown();
        m_RealDeviceScope.reset();
        m_DeviceScope.reset();
    }
    qv::Ref<Game::DepthBlurEffect> NewBlur()
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Main Camera");
        Add<TarvoEngine::Camera>(go);
        return Add<Game::DepthBlurEffect>(go);
    }
    static void Frames(const qv::Ref<Game::DepthBlurEffect>& blur, int32_t n)
    {
        for (int32_t i = 0; i < n && blur->get_enabled(); ++i)
            blur->Update();
    }

  private:
    GfxDeviceNull m_Device;
    std::optional<ScopedGlobal<GfxDevice*>> m_DeviceScope, m_RealDeviceScope;
};

TEST_F(DepthBlurEffectTest, FadesOverHalfASecondAndFollowsItsOwnersSwitches)
{
    // Switched on, the blend rises from 0 to 1 in 30 frames.
    qv::Ref<Game::DepthBlurEffect> blur = NewBlur();
    blur->SetActive(true);
    ASSERT_TRUE(blur->get_enabled());
    EXPECT_EQ(blur->blend, 0.0f);
    Frames(blur, 29);
    EXPECT_LT(blur->blend, 1.0f);
    Frames(blur, 1);
    EXPECT_NEAR(blur->blend, 1.0f, 1e-5f);
    // A fade out while enabled falls to 0, then switches the effect off.
    blur->FadeOut();
    EXPECT_TRUE(blur->get_enabled());
    Frames(blur, 29);
    EXPECT_TRUE(blur->get_enabled());
    EXPECT_GT(blur->blend, 0.0f);
    Frames(blur, 2);
    EXPECT_FALSE(blur->get_enabled());
    EXPECT_FALSE(blur->active);
    EXPECT_EQ(blur->blend, 0.0f);

    const struct
    {
        const char* name;
        void (*change)(Game::DepthBlurEffect&);
        void (*undo)(Game::DepthBlurEffect&);
        bool fadeOutWhileOff, enabledAfter;
    } owners[] = {
        {"eyepiece", [](Game::DepthBlurEffect& b) { b.SetGogglesOff(false); },
         [](Game::DepthBlurEffect& b) { b.SetGogglesOff(true); }, false, true},
        {"profile", [](Game::DepthBlurEffect& b) { b.SetAllowedByProfile(false); },
         [](Game::DepthBlurEffect& b) { b.SetAllowedByProfile(true); }, false, true},
        {"eyepiece after a fade out", [](Game::DepthBlurEffect& b) { b.SetGogglesOff(false); },
         [](Game::DepthBlurEffect& b) { b.SetGogglesOff(true); }, true, false},
    };
    for (const auto& k : owners)
    {
        blur = NewBlur();
        blur->SetActive(true);
        Frames(blur, 40);
        ASSERT_EQ(blur->blend, 1.0f) << k.name;
        k.change(*blur);
        EXPECT_FALSE(blur->get_enabled()) << k.name << ": at once, no fade";
        EXPECT_EQ(blur->blend, 0.0f) << k.name;
        if (k.fadeOutWhileOff)
            blur->FadeOut();
        k.undo(*blur);
        EXPECT_EQ(blur->get_enabled(), k.enabledAfter) << k.name;
        Frames(blur, 1);
        EXPECT_NEAR(blur->blend, k.enabledAfter ? 2.0f / 60.0f : 0.0f, 1e-6f) << k.name << ": fading in from 0";
    }
}

TEST_F(DepthBlurEffectTest, ValuesFollowWithoutOvershootAndOddSettingsNeitherDivideNorDrift)
{
    qv::Ref<Game::DepthBlurEffect> blur = NewBlur();
    blur->SetFocusTargets(3.0f, 0.5f);
    float last = blur->valueA;
    for (int32_t i = 0; i < 300; ++i)
    {
        blur->Update();
        EXPECT_GE(blur->valueA, last);
        EXPECT_LE(blur->valueA, 3.0f);
        last = blur->valueA;
    }
    EXPECT_NEAR(blur->valueA, 3.0f, 1e-3f);
    // A fade time that is not a positive number switches at once.
    for (const float fade : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        blur = NewBlur();
        blur->fadeTime = fade;
        blur->SetActive(true);
        Frames(blur, 1);
        EXPECT_EQ(blur->blend, 1.0f) << fade;
        blur->FadeOut();
        Frames(blur, 1);
        EXPECT_EQ(blur->blend, 0.0f) << fade;
        EXPECT_FALSE(blur->get_enabled()) << fade;
    }
    // A focus target that is not finite keeps the last value, with one warning.
    blur = NewBlur();
    blur->SetActive(true);
    LogLines().clear();
    blur->SetFocusTargets(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN());
    Frames(blur, 5);
    EXPECT_EQ(blur->valueA, 1.0f);
    EXPECT_EQ(blur->valueB, 0.5f);
    EXPECT_EQ(LogLines().size(), 1u);
}

TEST_F(DepthBlurEffectTest, RendersThroughItsQuarterTargetsOrPassesTheImageWithoutAShader)
{
    qv::Ref<Game::DepthBlurEffect> blur = NewBlur();
    blur->OnRenderImage(NewTexture(64, 32), nullptr);
    EXPECT_EQ(s_Blits, (std::vector<std::string>{"copy 64x32 > null"}));
    for (const bool alternate : {false, true})
    {
        s_Blits.clear();
        blur = NewBlur();
        blur->shader = NewShader("depth blur");
        blur->alternatePasses = alternate;
        blur->Start();
        const std::string small = Size(blur->get_SmallTarget());
        blur->OnRenderImage(NewTexture(64, 32), nullptr);
        EXPECT_EQ(s_Blits,
                  (std::vector<std::string>{"depth blur:2 64x32 > " + small, "depth blur:3 " + small + " > " + small,
                                            std::string("depth blur:") + (alternate ? "1" : "0") + " 64x32 > null"}));
        EXPECT_EQ(blur->get_Material()->GetFloat(L::DepthBlurBlendProperty()), blur->blend);
        EXPECT_EQ(static_cast<int32_t>(blur->get_Material()->get_hideFlags()), 52);
    }
}
} // namespace GameTest::DepthBlurEffectSuite
