// The splash screen's timing on a clock the test moves: logo phases of at least 2 s, the engine logo
// alone, the fades, the fade-out and its pause, entries without a sprite or with a nonsense
// duration, and the background's colour, sprite choice and cropping.
#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/SplashScreenSettings.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace
{
// The three lists cover the classes this fixture produces: the player settings, textures and
// sprites. They are collected by static initialisers, before a test body can ask for one of those
// classes.
const bool s_SplashPlayerSettings = AddSuiteClassList(&RegisterClass_PlayerSettings);
const bool s_SplashTextures = AddSuiteClassList(&RegisterTextureClasses);
const bool s_SplashSprites = AddSuiteClassList(&RegisterSpriteClasses);

// The clock and the engine logo are supplied through plain functions that capture nothing, so what
// they answer has to live in globals. The fixture sets both anew for each test.
double g_Now = 0.0;
Sprite* g_EngineLogo = nullptr;

double TestClock()
{
    return g_Now;
}

Sprite* TestEngineLogo()
{
    return g_EngineLogo;
}

// Runs the splash on player settings, textures and sprites of its own. The member guards install
// the test clock and logo source before the constructor body runs and take them out after the
// destructor body, so both calls of ResetSplashScreen happen on the test clock.
class SplashScreen : public ::testing::Test
{
  protected:
    SplashScreen()
    {
        ResetSplashScreen();
        // A start other than zero shows that phases are measured from the moment the splash began
        // and not from the clock's origin. At() adds the same 100.
        g_Now = 100.0;
        m_Player = Make<PlayerSettings>();
        m_Player->ResetDefaults();
        // The slot is an optional because the settings it installs do not exist until this body
        // has made them.
        m_Slot.emplace(kPlayerSettings, m_Player);
        // The baseline is an enabled splash with no entries. Whether the engine logo shows is left
        // to each test.
        Settings().m_ShowTarvoSplashScreen = true;
        Settings().m_SplashScreenLogos.clear();
        m_EngineTexture = Make<Texture2D>();
        m_EngineTexture->InitTexture(64, 32, 4, 0, 1, -1, 0);
        g_EngineLogo = MakeSprite(m_EngineTexture, 64, 32);
    }
    ~SplashScreen() override
    {
        // The order matters: the splash lets go of its state first, then the logo pointer and the
        // settings slot are cleared, and after that the objects they referred to are destroyed.
        ResetSplashScreen();
        g_EngineLogo = nullptr;
        m_Slot.reset();
        // Reverse order of making, so a sprite goes before the texture its render data points to.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(*it);
    }
    template <typename T> T* Make()
    {
        // The fixture owns the object through m_Objects, so a test must not destroy it itself.
        T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        object->ResetDefaults();
        m_Objects.push_back(object);
        return object;
    }
    // The sprite covers its whole rectangle of the texture, so its aspect is width / height: 64 x
    // 32 gives 2, 32 x 32 gives 1.
    Sprite* MakeSprite(Texture2D* texture, float width, float height)
    {
        Sprite* sprite = Make<Sprite>();
        sprite->m_Rect = Rectf{0, 0, width, height};
        sprite->GetRenderData().texture = texture;
        sprite->GetRenderData().textureRect = Rectf{0, 0, width, height};
        return sprite;
    }
    SplashScreenSettings& Settings() { return m_Player->GetSplashScreenSettings(); }
    // Stores the duration as given, NaN and negative values included, so that the splash code is
    // what has to deal with them. A null sprite makes an entry without one.
    void AddLogo(const Sprite* sprite, float duration)
    {
        SplashScreenLogo logo;
        logo.logo = PPtr<Sprite>(sprite);
        logo.duration = duration;
        Settings().m_SplashScreenLogos.push_back(logo);
    }
    // Advances the clock to `t` seconds after the splash began and the splash with it.
    int At(double t)
    {
        // The time is absolute and not a step: At(1.99) followed by At(2.0) moves the clock by
        // 0.01 s.
        g_Now = 100.0 + t;
        AdvanceSplashScreen();
        return GetSplashScreenState().state;
    }

    // Each guard takes the setter, the value for the test and the value to put back, here none.
    ScopedGlobal<SplashScreenClock> m_Clock{&SetSplashScreenClock, &TestClock, nullptr};
    ScopedGlobal<SplashEngineLogoSource> m_Logo{&SetSplashEngineLogoSource, &TestEngineLogo, nullptr};
    PlayerSettings* m_Player = nullptr;
    Texture2D* m_EngineTexture = nullptr;
    std::optional<ScopedManager> m_Slot;
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(SplashScreen, TheEngineLogoAloneShowsTwoSecondsThenFadesOut)
{
    Settings().m_ShowTarvoSplashLogo = true;
    EXPECT_FALSE(IsSplashScreenFinished()) << "enabled and not started";
    BeginSplashScreen();
    const SplashScreenState& s = GetSplashScreenState();
    EXPECT_EQ(s.state, kSplashShowingLogos);
    EXPECT_EQ(s.currentTextureID, m_EngineTexture->GetInstanceID());
    EXPECT_FLOAT_EQ(s.currentAspect, 2.0f);
    // With no entries there is nothing to stand beside: the engine logo is itself the one phase,
    // which gives the total of 2 s.
    EXPECT_FALSE(s.showEngineLogoWithLogos);
    EXPECT_FLOAT_EQ(s.totalDuration, 2.0f);
    // The phase covers 0 to 2 s with its end excluded, and the fade-out takes another 0.5 s, so
    // the splash is finished at exactly 2.5.
    EXPECT_EQ(At(1.99), kSplashShowingLogos);
    EXPECT_EQ(At(2.0), kSplashFadingOut);
    EXPECT_TRUE(IsSplashFadingOrDone());
    EXPECT_EQ(At(2.49), kSplashFadingOut);
    EXPECT_EQ(At(2.5), kSplashFinished);
    EXPECT_TRUE(IsSplashScreenFinished());

    // The light style draws the engine logo light, the dark one dark.
    for (const int style : {0, 1})
    {
        // The finished splash has to be reset before it can be begun again with the other style.
        ResetSplashScreen();
        Settings().m_SplashScreenLogoStyle = static_cast<SplashScreenSettings::LogoStyle>(style);
        BeginSplashScreen();
        EXPECT_EQ(GetSplashScreenState().currentColor.r, style == 0 ? kSplashDarkColor.r : kSplashLightColor.r);
    }
}

TEST_F(SplashScreen, ALogoShowsAtLeastTwoSecondsAndBadEntriesKeepTheirTime)
{
    Texture2D* texture = Make<Texture2D>();
    texture->InitTexture(32, 32, 4, 0, 1, -1, 0);
    // Same texture, different aspects: 32 / 32 = 1 for a and 32 / 16 = 2 for b. The aspect tells
    // the two apart where the texture ID cannot.
    Sprite* a = MakeSprite(texture, 32, 32);
    Sprite* b = MakeSprite(texture, 32, 16);
    // 0.5 s counts 2; a missing sprite, NaN and negative durations count 2 each; 3 s counts 3.
    AddLogo(a, 0.5f);
    AddLogo(nullptr, 1.0f);
    SplashScreenLogo notASprite;
    // The ID belongs to a live object of the wrong class, which is a different case from the null
    // entry above it.
    notASprite.logo = PPtr<Sprite>(texture->GetInstanceID());
    notASprite.duration = 1.0f;
    Settings().m_SplashScreenLogos.push_back(notASprite);
    AddLogo(b, NAN);
    AddLogo(b, -4.0f);
    AddLogo(a, 3.0f);
    Settings().m_ShowTarvoSplashLogo = true;
    BeginSplashScreen();
    // The reference stays bound to the one state object, so the checks below see each advance, and
    // even the reset and second start, without fetching it again.
    const SplashScreenState& s = GetSplashScreenState();
    EXPECT_FLOAT_EQ(s.totalDuration, 2 + 2 + 2 + 2 + 2 + 3);
    // The engine logo accompanies the entries without a phase of its own: the total stays 13 s
    // with the flag set.
    EXPECT_TRUE(s.showEngineLogoWithLogos);
    EXPECT_EQ(s.currentTextureID, texture->GetInstanceID());
    struct Step
    {
        double at;
        int index;
        bool drawn;
    };
    // The phases start at 0, 2, 4, 6, 8 and 10 s, and a boundary belongs to the later one, so 2.0
    // is already index 1. Entries 1 and 2 have no usable sprite: they hold their index for 2 s
    // with texture ID 0.
    for (const Step step : {Step{1.9, 0, true}, Step{2.0, 1, false}, Step{4.0, 2, false}, Step{6.0, 3, true},
                            Step{8.0, 4, true}, Step{10.0, 5, true}, Step{12.9, 5, true}})
    {
        EXPECT_EQ(At(step.at), kSplashShowingLogos) << step.at;
        EXPECT_EQ(s.currentIndex, step.index) << step.at;
        EXPECT_EQ(s.currentTextureID != 0, step.drawn) << step.at;
    }
    EXPECT_FLOAT_EQ(s.currentAspect, 1.0f);
    EXPECT_EQ(At(13.0), kSplashFadingOut);

    // The engine logo among the entries is shown as an entry (its own style), never beside them.
    ResetSplashScreen();
    Settings().m_SplashScreenLogos.clear();
    // The 1 s asked for is raised to the minimum, hence the phase of 2 s checked below.
    AddLogo(g_EngineLogo, 1.0f);
    BeginSplashScreen();
    EXPECT_FALSE(s.showEngineLogoWithLogos);
    EXPECT_EQ(s.currentTextureID, m_EngineTexture->GetInstanceID());
    EXPECT_FLOAT_EQ(s.phaseDuration, 2.0f);
}

TEST_F(SplashScreen, LogosFadeInAndOutOverEightTenths)
{
    // The ramps are 0.8 s long: at 10.4 it is 0.4 / 0.8 = 0.5, at 11.6 the remaining 0.4 s gives
    // 0.5 again. Times outside the phase give 0 and not a negative value.
    struct Case
    {
        double now;
        float alpha;
    };
    // A phase from 10 to 12.
    for (const Case c : {Case{10.0, 0.0f}, Case{10.4, 0.5f}, Case{10.8, 1.0f}, Case{11.0, 1.0f}, Case{11.6, 0.5f},
                         Case{12.0, 0.0f}, Case{9.0, 0.0f}, Case{13.0, 0.0f}})
        EXPECT_NEAR(SplashLogoAlpha(c.now, 10.0, 12.0), c.alpha, 1e-5f) << c.now;

    // Zoom: the fixed animation's logo speed 0.6, so the box is 1 / ((end - now) x 0.03 + 1) of the scale.
    Settings().m_SplashScreenAnimation = SplashScreenSettings::kAnimationFixed;
    // SplashLogoRect takes no speed argument, so the animation is chosen and the splash begun
    // before its rectangles are checked.
    BeginSplashScreen();
    EXPECT_FLOAT_EQ(GetSplashScreenState().logoZoomSpeed, 0.6f);
    EXPECT_FLOAT_EQ(GetSplashScreenState().backgroundZoomSpeed, 0.2f);
    const Rectf area{0, 0, 200, 100};
    // Without zoom, 0.8 of the 200 x 100 area is 160 x 80, which aspect 1 narrows to 80 x 80.
    // Centring gives x = (200 - 80) / 2 = 60 and y = (100 - 80) / 2 = 10.
    const Rectf still = SplashLogoRect(area, false, 1.0f, 0.8f, 0.0, 2.0);
    EXPECT_FLOAT_EQ(still.width, 80.0f) << "the box reduced to the aspect";
    EXPECT_FLOAT_EQ(still.x, 60.0f);
    EXPECT_FLOAT_EQ(still.y, 10.0f);
    // Two seconds before the end the divisor is 2 x 0.03 + 1 = 1.06, so the logo starts smaller
    // and grows to the full box.
    const Rectf early = SplashLogoRect(area, true, 1.0f, 0.8f, 0.0, 2.0);
    EXPECT_FLOAT_EQ(early.height, 80.0f / 1.06f);
    EXPECT_FLOAT_EQ(SplashLogoRect(area, true, 1.0f, 0.8f, 2.0, 2.0).height, 80.0f) << "full size at the end";
}

TEST_F(SplashScreen, APauseDuringTheFadeOutDelaysItsEnd)
{
    Settings().m_ShowTarvoSplashLogo = false;
    BeginSplashScreen();
    // The fade begins at 1 s and would end at 1.5 s if nothing held it up.
    g_Now = 101.0;
    BeginSplashFadeOut();
    EXPECT_EQ(At(1.2), kSplashFadingOut);
    SetSplashScreenPaused(true);
    EXPECT_EQ(At(4.0), kSplashFadingOut) << "nothing moves while paused";
    EXPECT_FALSE(IsSplashScreenFinished());
    // Sets the clock directly, since At() would also advance the splash before it resumes. The
    // pause runs from 101.2 to 104.2, which is 3 s.
    g_Now = 104.2;
    SetSplashScreenPaused(false); // NOLINT(scoped-global): resuming is what the test is about; the fixture resets
    EXPECT_EQ(At(4.49), kSplashFadingOut);
    EXPECT_EQ(At(4.5), kSplashFinished) << "0.5 s after the fade began plus the 3 s paused";

    // Disabled: finished without ever starting.
    ResetSplashScreen();
    // Finished is answered here while the state still reads not started, so the state alone does
    // not tell a caller whether the splash is over.
    Settings().m_ShowTarvoSplashScreen = false;
    EXPECT_FALSE(IsSplashScreenEnabled());
    EXPECT_TRUE(IsSplashScreenFinished());
    EXPECT_EQ(GetSplashScreenState().state, kSplashNotStarted);
}

TEST_F(SplashScreen, TheBackgroundSpriteIsCroppedToTheScreen)
{
    Texture2D* texture = Make<Texture2D>();
    texture->InitTexture(64, 32, 4, 0, 1, -1, 0);
    Sprite* landscape = MakeSprite(texture, 64, 32);
    EXPECT_EQ(GetSplashBackgroundSprite(100, 200), nullptr);
    // The field is typed as a texture reference but carries a sprite's instance ID, so the sprite
    // is looked up through the ID and not through the field's type.
    Settings().m_SplashScreenBackgroundLandscape = PPtr<Texture2D>(landscape->GetInstanceID());
    Settings().m_SplashScreenBackgroundLandscapeAspect = 2.0f;
    Settings().m_SplashScreenBackgroundLandscapeUvs = Rectf{0, 0, 1, 1};
    EXPECT_EQ(GetSplashBackgroundSprite(100, 200), landscape) << "no portrait sprite: the landscape one";
    // The screen's aspect is 0.5 and the sprite's 2, so a quarter of the width shows at full
    // height, centred at (1 - 0.25) / 2 = 0.375.
    const Rectf portraitScreen = GetSplashBackgroundUVRect(100, 200);
    EXPECT_FLOAT_EQ(portraitScreen.width, 0.25f) << "100 / (2 x 200)";
    EXPECT_FLOAT_EQ(portraitScreen.height, 1.0f);
    EXPECT_FLOAT_EQ(portraitScreen.x, 0.375f);
    // The screen's aspect of 4 is wider than the sprite's 2, so the height is cut instead: 2 / 4 =
    // 0.5, centred at 0.25.
    const Rectf wide = GetSplashBackgroundUVRect(400, 100);
    EXPECT_FLOAT_EQ(wide.height, 0.5f);
    EXPECT_FLOAT_EQ(wide.y, 0.25f);

    Sprite* portrait = MakeSprite(texture, 32, 64);
    Settings().m_SplashScreenBackgroundPortrait = PPtr<Texture2D>(portrait->GetInstanceID());
    Settings().m_SplashScreenBackgroundPortraitAspect = 0.5f;
    Settings().m_SplashScreenBackgroundPortraitUvs = Rectf{0, 0, 1, 1};
    EXPECT_EQ(GetSplashBackgroundSprite(100, 200), portrait);
    EXPECT_EQ(GetSplashBackgroundSprite(200, 100), landscape);
    // Screen and portrait sprite both have aspect 0.5, so nothing is cropped.
    EXPECT_FLOAT_EQ(GetSplashBackgroundUVRect(100, 200).width, 1.0f);
    // A texture where a sprite should be counts as none.
    Settings().m_SplashScreenBackgroundLandscape = PPtr<Texture2D>(texture);
    // The portrait sprite is still set and the screen is portrait, yet no sprite comes back: the
    // landscape entry has to resolve to a sprite for the portrait one to be used.
    EXPECT_EQ(GetSplashBackgroundSprite(100, 200), nullptr);
}

TEST_F(SplashScreen, TheBackgroundColourLeansTowardsTheLogoStyle)
{
    struct Case
    {
        ColorRGBAf color;
        int style;
        float opacity;
        ColorRGBAf expected;
    };
    // Light style, brightest 0.8: o = (1 - 0.625) x 1 = 0.375. Dark style, darkest 0.1:
    // o = (1 - 0.5 / 0.9) = 0.4444.
    const float dark = 1.0f - 0.5f / 0.9f;
    // Style 1 is the light one and scales a bright background down: 0.5 / 0.8 = 0.625 turns 0.8,
    // 0.4, 0.2 into 0.5, 0.25, 0.125. A brightest channel of 0.4 is already below 0.5 and stays.
    // Style 0 blends towards white until the darkest channel reaches 0.5: 0.4444 + 0.1 x 0.5556.
    // Opacity 0 switches the shift off.
    const Case cases[] = {
        {ColorRGBAf(0.8f, 0.4f, 0.2f, 1), 1, 1.0f, ColorRGBAf(0.5f, 0.25f, 0.125f, 1)},
        {ColorRGBAf(0.4f, 0.4f, 0.4f, 1), 1, 1.0f, ColorRGBAf(0.4f, 0.4f, 0.4f, 1)},
        {ColorRGBAf(0.1f, 0.6f, 0.9f, 1), 0, 1.0f,
         ColorRGBAf(dark + 0.1f * (1 - dark), dark + 0.6f * (1 - dark), dark + 0.9f * (1 - dark), 1)},
        {ColorRGBAf(0.1f, 0.2f, 0.3f, 1), 0, 0.0f, ColorRGBAf(0.1f, 0.2f, 0.3f, 1)},
    };
    for (const Case& c : cases)
    {
        // The colour comes straight from the settings: no splash is begun in this test.
        Settings().m_SplashScreenBackgroundColor = c.color;
        Settings().m_SplashScreenLogoStyle = static_cast<SplashScreenSettings::LogoStyle>(c.style);
        Settings().m_SplashScreenOverlayOpacity = c.opacity;
        const ColorRGBAf got = GetSplashBackgroundColor();
        EXPECT_NEAR(got.r, c.expected.r, 1e-5f) << c.color.r;
        EXPECT_NEAR(got.g, c.expected.g, 1e-5f) << c.color.r;
        EXPECT_NEAR(got.b, c.expected.b, 1e-5f) << c.color.r;
        EXPECT_NEAR(got.a, c.expected.a, 1e-5f) << c.color.r;
    }
}
