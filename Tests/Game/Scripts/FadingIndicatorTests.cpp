// The fading indicator at 60 frames a second on a mesh renderer's own material: start-up in Awake,
// the fade held at 0 until the game runs while the pose still moves, repeated and redundant
// switches, the fade out that turns it off, the slide and its ramps, the pulse, settings that would
// divide by zero, a material index the renderer lacks (said once) and a missing renderer.
#include "Game/Core/GameController.h"
#include "Game/Scripts/FadingIndicator.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/MaterialTestSupport.h"

#include <cmath>

namespace GameTest::FadingIndicatorSuite
{
using Game::FadingIndicator;
using TarvoEngine::Vector3;

// Steps one indicator by hand through simulated frames and reads back what it left on the
// component, its transform and the material. Indicator builds the object and lets Add run Awake,
// SetIndicatorActive starts a fade, and Frames plays the engine's part by calling Update while the
// component stays enabled. The renderer field links the helpers: Indicator fills it and Written
// reads from it, so Written speaks for the indicator built last. SetUp fixes the frame time and
// the running flag before each test, since the frame counts below depend on both.
class FadingIndicatorTest : public MaterialFixture
{
  protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        s_DeltaTime = 1.0f / 60.0f;
        Game::GameController::set_IsGameRunning(true);
    }
    void TearDown() override
    {
        // The flag lives in GameController and not in the fixture, so it would carry over into the
        // next test if it were left set.
        Game::GameController::set_IsGameRunning(false);
        MaterialFixture::TearDown();
    }
    // An indicator at (1, 2, 3) with one material (or `slots`), set up as its Awake leaves it.
    qv::Ref<FadingIndicator> Indicator(int32_t mode, int32_t slots = 1)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Pointer");
        go->get_transform()->set_localPosition(Vector3{1, 2, 3});
        // The renderer has to be there before Add, because Awake looks for it: the last test adds
        // an indicator without one and gets its assertion at once.
        renderer = RendererOn(go, slots);
        qv::Ref<FadingIndicator> indicator = Add<FadingIndicator>(go);
        indicator->mode = mode;
        return indicator;
    }
    void Frames(const qv::Ref<FadingIndicator>& indicator, int n)
    {
        // The enabled flag is asked again before each frame, since an indicator that has faded out
        // switches itself off partway through a run; the frames left over then do nothing.
        for (int i = 0; i < n; ++i)
            if (indicator->get_enabled())
                indicator->Update();
    }
    float Written() const
    {
        // Reads material 0, the one written with the default materialIndex. The value is fade
        // times envelope, not the fade alone.
        return renderer->get_materials()->Data()[0]->GetFloat(Game::GraphRuntimeLiterals::IndicatorFadeProperty());
    }
    static Vector3 Position(const qv::Ref<FadingIndicator>& i) { return i->get_transform()->get_localPosition(); }

    qv::Ref<TarvoEngine::Renderer> renderer;
};

TEST_F(FadingIndicatorTest, AwakeHidesItAndTheFadeWaitsForTheGameToRunWhileThePoseMoves)
{
    // Undoes SetUp's true before the indicator exists, so Awake and the first 30 frames both see a
    // game that is not running.
    Game::GameController::set_IsGameRunning(false);
    qv::Ref<FadingIndicator> indicator = Indicator(FadingIndicator::kSpin);
    EXPECT_FALSE(indicator->get_enabled());
    EXPECT_FALSE(renderer->get_enabled());
    EXPECT_EQ(Written(), 0.0f);
    indicator->SetIndicatorActive(true);
    EXPECT_TRUE(indicator->get_enabled());
    EXPECT_TRUE(renderer->get_enabled());
    const TarvoEngine::Quaternion start = indicator->get_transform()->get_localRotation();
    // 30 frames are 0.5 s, longer than the 0.4 s a whole fade takes, so a fade of 0 afterwards
    // means it was held and not merely slow. The spin turns 360 degrees a second, which gives the
    // 180 checked below.
    Frames(indicator, 30);
    EXPECT_EQ(indicator->get_Fade(), 0.0f) << "invisible before the controller's first update";
    EXPECT_EQ(Written(), 0.0f);
    EXPECT_NEAR(indicator->get_Phase(), 180.0f, 0.01f) << "it still spins";
    EXPECT_FALSE(indicator->get_transform()->get_localRotation() == start);
    EXPECT_TRUE(indicator->get_enabled()) << "active: it keeps running at fade 0";
    Game::GameController::set_IsGameRunning(true);
    // The 30 held frames must not count towards the fade: it needs its full 24 frames from here.
    Frames(indicator, 24);
    EXPECT_FLOAT_EQ(indicator->get_Fade(), 1.0f) << "0.4 s from the first running frame";
    EXPECT_FLOAT_EQ(Written(), 1.0f);
}

TEST_F(FadingIndicatorTest, OnTwiceIsOnceAndOffFadesOutThenTurnsItAndItsRendererOff)
{
    qv::Ref<FadingIndicator> indicator = Indicator(4);
    indicator->SetIndicatorActive(true);
    indicator->SetIndicatorActive(true);
    // 12 of the 24 frames of a fade give 0.5; a second switch that doubled the rate would already
    // give 1.
    Frames(indicator, 12);
    EXPECT_NEAR(indicator->get_Fade(), 0.5f, 1e-4f);
    indicator->SetIndicatorActive(false);
    // The fade falls at the rate it rose: 0.5 - 11 / 24 is about 0.04, so the indicator is still
    // faintly visible and must stay enabled to finish.
    Frames(indicator, 11);
    EXPECT_TRUE(indicator->get_enabled());
    EXPECT_GT(Written(), 0.0f);
    // The 12th frame brings the fade to about 0 and the 13th takes up any rounding left over, so
    // the zeros can be compared exactly.
    Frames(indicator, 2);
    EXPECT_EQ(indicator->get_Fade(), 0.0f);
    EXPECT_EQ(Written(), 0.0f);
    EXPECT_FALSE(indicator->get_enabled());
    EXPECT_FALSE(renderer->get_enabled());
    indicator->SetIndicatorActive(false);
    EXPECT_FALSE(indicator->get_enabled()) << "off when off does nothing";
    EXPECT_FALSE(renderer->get_enabled());
    EXPECT_EQ(Position(indicator), (Vector3{1, 2, 3})) << "mode 4 does not move";
}

TEST_F(FadingIndicatorTest, TheSlideMovesHalfAUnitInASecondWithRampsOverItsEndsThenJumpsBack)
{
    qv::Ref<FadingIndicator> indicator = Indicator(FadingIndicator::kSlide);
    indicator->get_transform()->set_localRotation(TarvoEngine::Quaternion::AngleAxis(90.0f, Vector3{0, 1, 0}));
    indicator->SetIndicatorActive(true);
    // Rotated 90 degrees about y, the local axis (-1, 0, 0) points along world +z.
    const struct
    {
        int frames; // total so far
        // At 0.5 units a second a frame adds 0.5 / 60 to the phase. The envelope ramps over 0.05
        // units at each end: 1 frame gives 0.00833 / 0.05 = 1/6, 3 frames give 0.025 / 0.05 = 0.5,
        // and at 57 frames the 0.025 units left give 0.5 again.
        float phase, envelope;
    } samples[] = {{1, 0.5f / 60, 1.0f / 6},
                   {3, 0.025f, 0.5f},
                   {30, 0.25f, 1.0f},
                   {57, 0.475f, 0.5f},
                   {59, 0.5f * 59 / 60, 1.0f / 6}};
    int done = 0;
    for (const auto& s : samples)
    {
        // The samples count frames from the start, so the difference to the previous one is run:
        // 1, 2, 27, 27 and 2.
        Frames(indicator, s.frames - done);
        done = s.frames;
        EXPECT_NEAR(indicator->get_Phase(), s.phase, 1e-4f) << s.frames;
        EXPECT_NEAR(indicator->get_Envelope(), s.envelope, 1e-3f) << s.frames;
        const Vector3 at = Position(indicator);
        EXPECT_NEAR(at.z, 3.0f + s.phase, 1e-4f) << s.frames;
        EXPECT_NEAR(at.x, 1.0f, 1e-4f);
    }
    // These are frames 60 and 61. Frame 60 lands on the distance of 0.5 itself, where rounding
    // decides whether it wraps; frame 61 is past it either way, with a phase of at most one step,
    // about 0.0083.
    Frames(indicator, 2);
    EXPECT_LT(indicator->get_Phase(), 0.01f) << "past the distance it starts again";
    EXPECT_LT(Position(indicator).z, 3.01f);
}

TEST_F(FadingIndicatorTest, ThePulseEnvelopeFallsFromOneToZeroInHalfASecondAndRisesAgain)
{
    qv::Ref<FadingIndicator> indicator = Indicator(FadingIndicator::kPulse);
    indicator->SetIndicatorActive(true);
    Frames(indicator, 1);
    EXPECT_EQ(indicator->get_Envelope(), 1.0f) << "the first frame clamps it at 1";
    // The pulse changes by 2 a second, so 15 frames, 0.25 s, take it from 1 to 0.5, the next 15 to
    // 0 and the last 15 back up to 0.5.
    Frames(indicator, 15);
    EXPECT_NEAR(indicator->get_Envelope(), 0.5f, 1e-3f);
    Frames(indicator, 15);
    EXPECT_NEAR(indicator->get_Envelope(), 0.0f, 1e-3f);
    Frames(indicator, 15);
    EXPECT_NEAR(indicator->get_Envelope(), 0.5f, 1e-3f);
    // The fade reached 1 after 24 of these 46 frames, so the material now holds the envelope
    // alone, 1 x 0.5.
    EXPECT_NEAR(Written(), 0.5f, 1e-3f) << "fade x envelope";
}

TEST_F(FadingIndicatorTest, SettingsThatWouldDivideByZeroAnimateNothing)
{
    const struct
    {
        // The first four cases spoil the period and the last two the distance or the angle; the
        // other settings stay usable, so one bad value is tried at a time.
        int32_t mode;
        float period, distance, angle;
    } cases[] = {{FadingIndicator::kSpin, 0.0f, 0.5f, 20.0f},  {FadingIndicator::kSlide, -1.0f, 0.5f, 20.0f},
                 {FadingIndicator::kPulse, 0.0f, 0.5f, 20.0f}, {FadingIndicator::kSwing, 0.0f, 0.5f, 20.0f},
                 {FadingIndicator::kSlide, 1.0f, 0.0f, 20.0f}, {FadingIndicator::kSwing, 1.0f, 0.5f, 0.0f}};
    for (const auto& c : cases)
    {
        // Each case gets a fresh indicator, and Indicator points renderer at the new one, so
        // Written below reads this case.
        qv::Ref<FadingIndicator> indicator = Indicator(c.mode);
        indicator->period = c.period;
        indicator->distance = c.distance;
        indicator->angle = c.angle;
        const TarvoEngine::Quaternion rotation = indicator->get_transform()->get_localRotation();
        indicator->SetIndicatorActive(true);
        Frames(indicator, 30);
        EXPECT_EQ(indicator->get_Envelope(), 1.0f) << c.mode << " " << c.period;
        EXPECT_EQ(indicator->get_Phase(), 0.0f);
        EXPECT_EQ(Position(indicator), (Vector3{1, 2, 3}));
        EXPECT_TRUE(indicator->get_transform()->get_localRotation() == rotation);
        EXPECT_FLOAT_EQ(Written(), 1.0f) << "the fade itself still runs";
    }
}

TEST_F(FadingIndicatorTest, AMissingMaterialIsSaidOnceAndAMissingRendererAssertsOnce)
{
    qv::Ref<FadingIndicator> indicator = Indicator(FadingIndicator::kSpin, 1);
    // With one material, index 3 has nothing behind it. The 60 frames run into that again and
    // again and must add no second line, while the fade still counts up to 1.
    indicator->materialIndex = 3;
    LogLines().clear();
    indicator->SetIndicatorActive(true);
    Frames(indicator, 60);
    EXPECT_EQ(LogLines().size(), 1u);
    EXPECT_NE(LogLines()[0].find("Pointer"), std::string::npos) << LogLines()[0];
    EXPECT_FLOAT_EQ(indicator->get_Fade(), 1.0f);

    // Has to exist before Add, as Awake raises the assertion during that call.
    FailedAsserts asserts;
    qv::Ref<FadingIndicator> bare = Add<FadingIndicator>(Make("Bare Pointer"));
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("Bare Pointer"), std::string::npos) << asserts[0];
    bare->SetIndicatorActive(true);
    Frames(bare, 30);
    bare->SetIndicatorActive(false);
    // 30 frames exceed the 24 of a full fade, so even without a renderer the indicator must finish
    // its fade out and disable itself.
    Frames(bare, 30);
    EXPECT_FALSE(bare->get_enabled());
    EXPECT_EQ(asserts.size(), 1u);
}
} // namespace GameTest::FadingIndicatorSuite
