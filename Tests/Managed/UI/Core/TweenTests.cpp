/*
 * Checks colour and float tweens at three levels: single progress steps, the coroutine that
 * advances them, and the runner that ties one coroutine to a host. The tweens made by the fixture
 * report through listeners into the static lists Colors() and Values(), and the tests read the
 * results there. SetUp empties both lists, as they outlive a test. The last test replaces the
 * engine's clock with a counter, so its steps don't depend on real time.
 */
#include "Managed/UI/Core/Tweens.h"
#include "Platform/ClassLibrary/System/Delegates.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Tests/Managed/UI/UITestWorld.h"

#include <vector>

using namespace UITest;
using TarvoEngine::Color;

namespace
{
// Static storage lets the listeners, which capture nothing, reach the list.
std::vector<Color>& Colors()
{
    static std::vector<Color> colors;
    return colors;
}
std::vector<float>& Values()
{
    static std::vector<float> values;
    return values;
}
} // namespace

class TweenTest : public UIFixture
{
  protected:
    void SetUp() override
    {
        UIFixture::SetUp();
        Colors().clear();
        Values().clear();
    }
    // Start and end differ in red, blue and alpha, so a mode that holds channels back can be told
    // from one that changes them all. Green is 0 at both ends.
    static ColorTween RedToClearBlue(ColorTweenMode mode, float seconds)
    {
        ColorTween t{};
        t.set_fromColor(Color{1, 0, 0, 1});
        t.set_toColor(Color{0, 0, 1, 0});
        t.set_mode(mode);
        t.set_seconds(seconds);
        t.AddChangedListener(
            qv::MakeDelegateFromLambda<ColorTweenEvent::Action>([](Color c) { Colors().push_back(c); }));
        return t;
    }
    static FloatTween ZeroToTen(float seconds)
    {
        FloatTween t{};
        t.set_fromValue(0);
        t.set_toValue(10);
        t.set_seconds(seconds);
        t.AddChangedListener(
            qv::MakeDelegateFromLambda<FloatTweenEvent::Action>([](float v) { Values().push_back(v); }));
        return t;
    }
};

TEST_F(TweenTest, ModesKeepTheirChannelsAndProgressStaysInRange)
{
    ColorTween rgb = RedToClearBlue(ColorTweenMode::RGBOnly, 1);
    for (float p : {0.05f, 0.1f, 1.0f})
        rgb.ApplyProgress(p);
    ASSERT_EQ(Colors().size(), 3u);
    for (const Color& c : Colors())
        EXPECT_EQ(c.a, 1.0f);
    // Blue runs from 0 to 1, so progress 0.1 gives 0.1, while alpha stays at its start value 1.
    EXPECT_FLOAT_EQ(Colors()[1].b, 0.1f);
    Colors().clear();
    ColorTween alpha = RedToClearBlue(ColorTweenMode::AlphaOnly, 1);
    for (float p : {0.05f, 0.1f, 1.0f})
        alpha.ApplyProgress(p);
    for (const Color& c : Colors())
        EXPECT_TRUE(c.r == 1 && c.g == 0 && c.b == 0) << c.r << " " << c.g << " " << c.b;
    // Alpha runs from 1 to 0: 1 - 0.1 = 0.9.
    EXPECT_FLOAT_EQ(Colors()[1].a, 0.9f);
    // Clamped: nothing outside the start-end range.
    FloatTween f = ZeroToTen(1);
    // Progress -1 is held at 0 and gives 0, 0.5 gives 5, and 2 is held at 1 and gives 10.
    for (float p : {-1.0f, 0.5f, 2.0f})
        f.ApplyProgress(p);
    EXPECT_EQ(Values(), (std::vector<float>{0, 5, 10}));
    // No target: nothing.
    FloatTween none{};
    none.ApplyProgress(0.5f);
    // Still the three values from above: a tween without a listener adds none.
    EXPECT_EQ(Values().size(), 3u);
}

TEST_F(TweenTest, TheCoroutineEndsAtOnceWithoutATargetOrADuration)
{
    FloatTween none{};
    // False from the first MoveNext means that the coroutine ends without waiting a frame.
    EXPECT_FALSE(TweenCoroutineRunner<FloatTween>::RunTween(none)->MoveNext());
    qv::Ref<System::Collections::IEnumerator> instant = TweenCoroutineRunner<FloatTween>::RunTween(ZeroToTen(0));
    EXPECT_FALSE(instant->MoveNext());
    // With a duration of 0 the end value is still reported, once, and no start value comes before
    // it.
    EXPECT_EQ(Values(), (std::vector<float>{10}));
}

TEST_F(TweenTest, TheRunnerNeedsAHostAndAnInactiveHostJumpsToTheEnd)
{
    qv::Ref<TweenCoroutineRunner<ColorTween>> runner = qv::New<TweenCoroutineRunner<ColorTween>>();
    runner->StartTween(RedToClearBlue(ColorTweenMode::All, 1));
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0].rfind("2 The tween runner has no host", 0), 0u) << LogLines()[0];
    EXPECT_TRUE(Colors().empty());
    // Without a host the start is only logged: no colour is reported and no coroutine is kept.
    EXPECT_TRUE(runner->GetRunning().IsNull());

    ObjectRef go = Make("host");
    runner->Attach(Add<Recorder>(go));
    go->SetActive(false);
    runner->StartTween(RedToClearBlue(ColorTweenMode::All, 1));
    // An inactive host gets the end colour in one call, and no coroutine is left behind.
    ASSERT_EQ(Colors().size(), 1u);
    EXPECT_TRUE(Colors()[0].b == 1 && Colors()[0].a == 0);
    EXPECT_TRUE(runner->GetRunning().IsNull());
    // An active host runs the tween as its coroutine, one at a time.
    go->SetActive(true);
    runner->StartTween(RedToClearBlue(ColorTweenMode::All, 1));
    qv::Ref<System::Collections::IEnumerator> first = runner->GetRunning();
    EXPECT_FALSE(first.IsNull());
    runner->StartTween(RedToClearBlue(ColorTweenMode::All, 1));
    // `first` still refers to the old enumerator, so a different address means that the second
    // start replaced it.
    EXPECT_NE(runner->GetRunning().get(), first.get());
    runner->StopTween();
    EXPECT_TRUE(runner->GetRunning().IsNull());
}

namespace
{
// Lives at namespace scope because the time manager takes a plain function pointer, which can't
// carry state.
double g_FakeNow = 0.0;
double FakeClock()
{
    return g_FakeNow;
}
} // namespace

// On the engine's frame clock, moved 0.05 s a frame: an RGB-only fade from opaque red to clear blue
// keeps alpha 1 at every step, moves blue by the time passed, and ends on exactly the end colour.
TEST_F(TweenTest, OnAVirtualClockTheFadeFollowsTheFrameTime)
{
    auto* time = static_cast<TimeManager*>(GetManagerByIndexUnchecked(kTimeManager));
    ASSERT_NE(time, nullptr);
    time->SetPlatformClock(&FakeClock);
    time->ResetTime(true);
    qv::Ref<System::Collections::IEnumerator> run =
        TweenCoroutineRunner<ColorTween>::RunTween(RedToClearBlue(ColorTweenMode::RGBOnly, 0.2f));
    int32_t steps = 0;
    bool more = true;
    // A fade of 0.2 s at 0.05 s a frame needs about four steps. The limit of 20 ends the loop if
    // the tween never finishes, and `more` then stays true and fails the test.
    while (more && steps < 20)
    {
        // The order matters: move the clock, let the time manager take it over, then resume the
        // coroutine, which goes by the frame time.
        g_FakeNow += 0.05;
        time->Update();
        more = run->MoveNext();
        ++steps;
    }
    EXPECT_FALSE(more);
    // Stops the test if colours are missing, since elements 0 and 1 and the last one are read
    // below.
    ASSERT_GE(Colors().size(), 4u);
    // Lower than any blue in the fade, so the first comparison holds.
    float last = -1;
    for (const Color& c : Colors())
    {
        EXPECT_EQ(c.a, 1.0f);
        EXPECT_GE(c.b, last);
        EXPECT_LE(c.b, 1.0f);
        last = c.b;
    }
    // Progress is time passed over duration: 0.05 of 0.2 s gives blue 0.25, and 0.10 s gives 0.5.
    EXPECT_NEAR(Colors()[1].b, 2 * Colors()[0].b, 1e-4f) << "the second step has twice the first's time";
    EXPECT_EQ(Colors().back().b, 1.0f);
}
