// The tween base on real time (a stand-in clock) with a probe subclass that notes what it is handed:
// the delay and a zero duration, ping-pong and loop turns, reversed once-tweens and where they stop,
// moving while the game clock stands, the easing ends and middle, the order of the finish
// callback, message and disable, and durations from scene data that are not finite.
#include "Game/UI/Widgets/WidgetTween.h"
#include "Managed/TarvoEngine/Device.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/ScopedRealTime.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace GameTest::TweenSuite
{
std::vector<std::string>& TweenNotes()
{
    static std::vector<std::string> notes;
    return notes;
}

#define GAME_TEST_PROBE_TWEEN_FIELDS(F) F(public, float, lastValue, -1.0f) F(public, bool, lastFinished, )
// Notes each factor it is handed, and lets tests set the raw position.
class ProbeTween final : public Game::WidgetTween
{
    QV_CLASS(ProbeTween, Game::WidgetTween)
    QV_FIELDS(ProbeTween, GAME_TEST_PROBE_TWEEN_FIELDS)
  public:
    void OnUpdate(float value, bool isFinished) override
    {
        lastValue = value;
        lastFinished = isFinished;
        // Unfinished updates add no note, so the list stays empty until an end is reached. The
        // enabled flag is noted as it stands during the call, which shows whether the disable came
        // before or after it.
        if (isFinished)
            TweenNotes().push_back(std::string("finished ") + (get_enabled() ? "enabled" : "disabled"));
    }
    void SetFactor(float f) { factor = f; }
    float RawAmount() const { return amountPerDelta; }
};
#undef GAME_TEST_PROBE_TWEEN_FIELDS

// The finish message's receiver.
class TweenEndProbe final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(TweenEndProbe, TarvoEngine::GameBehaviour)
  public:
    void OnTweenDone(qv::Ref<Game::WidgetTween> tween)
    {
        TweenNotes().push_back(std::string("message ") + (tween->get_enabled() ? "enabled" : "disabled"));
    }
};
} // namespace GameTest::TweenSuite

QV_DEFINE_TYPE(GameTest::TweenSuite::ProbeTween, "GameTest", "ProbeTween") {}
QV_DEFINE_TYPE(GameTest::TweenSuite::TweenEndProbe, "GameTest", "TweenEndProbe")
{
    // The finish message finds its receiver method by this name, so it must equal the text a test
    // puts in callWhenFinished.
    t.Method<&TweenEndProbe::OnTweenDone>("OnTweenDone");
}

namespace GameTest::TweenSuite
{
using Game::TweenMethod;
using Game::TweenStyle;

class WidgetTweenTest : public PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        // SetUp runs before each test, but a static local is initialised once, so the types are
        // registered a single time per process.
        static const bool registered = []
        {
            qv::Assembly* a = qv::GetOrCreateAssembly("GameTest.dll");
            qv::RegisterType(a, ProbeTween::s_Type);
            qv::RegisterType(a, TweenEndProbe::s_Type);
            return true;
        }();
        (void)registered;
        s_DeltaTime = 0.0f; // the game clock stands: only real time moves these tweens
        m_RealTime = std::make_unique<ScopedRealTime>(10.0f);
        TweenNotes().clear();
        tween = Add<ProbeTween>(Make("Tween"));
    }
    void TearDown() override
    {
        PuzzleFixture::TearDown();
        m_RealTime.reset();
    }
    // One frame `seconds` of real time after the last.
    void Frame(float seconds)
    {
        ScopedRealTime::Now() += seconds;
        tween->Update();
    }
    qv::Ref<ProbeTween> tween;

  private:
    std::unique_ptr<ScopedRealTime> m_RealTime;
};

TEST_F(WidgetTweenTest, AZeroDurationEndsInTheFirstFrameAfterTheDelayWhileTheGameClockStands)
{
    tween->duration = 0.0f;
    tween->delay = 0.5f;
    tween->Start();
    Frame(0.25f);
    EXPECT_FLOAT_EQ(tween->get_Factor(), 0.0f) << "within the delay";
    EXPECT_TRUE(tween->get_enabled());
    // The clock started at 10, so this frame brings it to exactly 10.5, the end of the delay, and
    // that instant already counts as past it.
    Frame(0.25f);
    EXPECT_FLOAT_EQ(tween->get_Factor(), 1.0f);
    EXPECT_TRUE(tween->lastFinished);
    EXPECT_FALSE(tween->get_enabled());
    // A zero duration gets a step of 1000 per second instead of a division by zero, so a 0.25 s
    // frame overshoots 1 and is clamped.
    EXPECT_FLOAT_EQ(tween->get_AmountPerDelta(), 1000.0f);

    // Enabled again, the delay is measured again.
    tween->ResetFactor();
    tween->set_enabled(true);
    // The clock still stands at 10.5 here, so the new delay runs until 11.0 and the next frame, at
    // 10.75, falls within it.
    tween->Update();
    Frame(0.25f);
    EXPECT_FLOAT_EQ(tween->get_Factor(), 0.0f);
}

TEST_F(WidgetTweenTest, PingPongTurnsBackFromBeyondAnEndAndLoopWrapsAround)
{
    // With a duration of 1, a frame's seconds equal its factor change. Ping-pong from 0.9 by 0.3
    // reaches 1.2 and is mirrored at 1 to 0.8; from 0.1 by -0.4 it reaches -0.3 and is mirrored at
    // 0 to 0.3. Loop keeps the 0.2 left over from 1.2, and its direction.
    const struct
    {
        TweenStyle style;
        float from;
        float step; // factor change of the frame
        float factor;
        int32_t direction;
    } cases[] = {{TweenStyle::PingPong, 0.9f, 0.3f, 0.8f, -1},
                 {TweenStyle::PingPong, 0.1f, -0.4f, 0.3f, 1},
                 {TweenStyle::Loop, 0.9f, 0.3f, 0.2f, 1}};
    for (const auto& c : cases)
    {
        tween->style = c.style;
        tween->duration = 1.0f;
        tween->Play(c.step > 0.0f);
        // Set after Play, so the frame starts from exactly this factor whatever Play does to it.
        tween->SetFactor(c.from);
        Frame(std::fabs(c.step));
        EXPECT_NEAR(tween->get_Factor(), c.factor, 1e-4f) << "from " << c.from << " by " << c.step;
        EXPECT_EQ(tween->get_Direction(), c.direction) << "from " << c.from << " by " << c.step;
        EXPECT_TRUE(tween->get_enabled());
        EXPECT_FALSE(tween->lastFinished);
    }
}

TEST_F(WidgetTweenTest, AReversedOnceTweenStopsAtZeroButOneReachingOneBackwardsStaysOn)
{
    tween->duration = 1.0f;
    tween->Play(false);
    EXPECT_EQ(tween->get_Direction(), -1);
    Frame(0.25f);
    EXPECT_FLOAT_EQ(tween->get_Factor(), 0.0f);
    EXPECT_TRUE(tween->lastFinished);
    EXPECT_FALSE(tween->get_enabled());

    tween->Play(false);
    // One frame takes 1.5 to 1.25, still beyond 1, so the factor is clamped to 1 and reported as
    // finished. The tween is running backwards, though, with the way to 0 still ahead, so it stays
    // enabled.
    tween->SetFactor(1.5f);
    Frame(0.25f);
    EXPECT_FLOAT_EQ(tween->get_Factor(), 1.0f);
    EXPECT_TRUE(tween->lastFinished);
    EXPECT_TRUE(tween->get_enabled()) << "it was not heading for 1";

    // Toggle reverses a tween that has moved, and starts one at 0 forwards.
    tween->Toggle();
    EXPECT_EQ(tween->get_Direction(), 1);
    tween->Toggle();
    EXPECT_EQ(tween->get_Direction(), -1);
    tween->SetFactor(0.0f);
    tween->Toggle();
    EXPECT_EQ(tween->get_Direction(), 1);
}

TEST_F(WidgetTweenTest, EasingsGiveTheirEndsAndMiddles)
{
    // EaseIn at 0.5 is 1 - sin(pi/4) = 0.2929, and the steeper form squares it to 0.0858; EaseOut
    // is sin(pi/4) = 0.7071. In the last row a position beyond 1 is clamped to 1. The default
    // curve is in place for these rows and has to leave the values unchanged.
    const struct
    {
        TweenMethod method;
        bool steeper;
        float at, value;
    } cases[] = {{TweenMethod::Linear, false, 0.25f, 0.25f},    {TweenMethod::BounceIn, false, 0.0f, 0.0f},
                 {TweenMethod::BounceIn, false, 1.0f, 1.0f},    {TweenMethod::BounceOut, false, 0.0f, 0.0f},
                 {TweenMethod::BounceOut, false, 1.0f, 1.0f},   {TweenMethod::EaseInOut, false, 0.5f, 0.5f},
                 {TweenMethod::EaseInOut, true, 0.5f, 0.5f},    {TweenMethod::EaseIn, false, 1.0f, 1.0f},
                 {TweenMethod::EaseIn, true, 0.5f, 0.0857864f}, {TweenMethod::EaseOut, false, 0.5f, 0.7071068f},
                 {TweenMethod::Linear, false, 1.5f, 1.0f}};
    for (const auto& c : cases)
    {
        tween->method = c.method;
        tween->steeperCurves = c.steeper;
        tween->Sample(c.at, false);
        EXPECT_NEAR(tween->lastValue, c.value, 1e-4f) << "method " << int(c.method) << " at " << c.at;
    }
    // Without a curve the eased value goes straight through.
    tween->animationCurve = nullptr;
    tween->method = TweenMethod::BounceIn;
    tween->Sample(0.5f, false);
    // 0.5 falls in the bounce's second arc: 7.5625 * 0.045454 squared is 0.0156, plus 0.75 gives
    // about 0.7656.
    EXPECT_NEAR(tween->lastValue, 7.5625f * (0.5f - 0.545454f) * (0.5f - 0.545454f) + 0.75f, 1e-4f);
}

TEST_F(WidgetTweenTest, TheFinishCallbackComesBeforeTheMessageAndBothBeforeTheDisable)
{
    qv::Ref<TarvoEngine::GameObject> receiver = Make("Receiver");
    Add<TweenEndProbe>(receiver);
    tween->eventReceiver = receiver;
    tween->callWhenFinished = Text("OnTweenDone");
    tween->onFinished = qv::MakeDelegateFromLambda<Game::WidgetTween::FinishedCallback>(
        [](qv::Ref<Game::WidgetTween> t)
        { TweenNotes().push_back(std::string("callback ") + (t->get_enabled() ? "enabled" : "disabled")); });
    tween->duration = 0.5f;
    tween->Play(true);
    Frame(0.3f);
    EXPECT_TRUE(TweenNotes().empty());
    Frame(0.3f);
    EXPECT_EQ(TweenNotes(), (std::vector<std::string>{"finished enabled", "callback enabled", "message enabled"}));
    EXPECT_FALSE(tween->get_enabled());

    // A message nobody answers is no error.
    tween->callWhenFinished = Text("Nobody");
    LogLines().clear();
    tween->Play(true);
    // From 0.9 a frame of 0.3 s passes the end, so the tween does finish and the unanswered
    // message is sent.
    tween->SetFactor(0.9f);
    Frame(0.3f);
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(WidgetTweenTest, ADurationThatIsNotFiniteCountsAsZero)
{
    // 1e-40 is finite, but its inverse overflows a float to infinity; an infinite duration would
    // give a step of 0, and a NaN would spread into the factor. All three must fall back to the
    // step of a zero duration.
    for (float d : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e-40f})
    {
        tween->duration = d;
        tween->Play(true);
        Frame(0.25f);
        EXPECT_TRUE(std::isfinite(tween->get_Factor())) << d;
        EXPECT_FLOAT_EQ(tween->get_Factor(), 1.0f) << d;
        EXPECT_FLOAT_EQ(tween->RawAmount(), 1000.0f) << d;
        EXPECT_TRUE(std::isfinite(tween->lastValue)) << d;
    }
}

TEST_F(WidgetTweenTest, OnGameTimeTheTweenFollowsTheFrameDelta)
{
    tween->ignoreTimeScale = false;
    tween->duration = 2.0f;
    s_Time = 3.0f;
    tween->Play(true);
    s_DeltaTime = 0.5f;
    s_Time += 0.5f;
    // The real clock jumps 5 s, enough to end a 2 s tween; the factor of 0.25 comes from the game
    // delta, 0.5 / 2.
    Frame(5.0f);
    EXPECT_FLOAT_EQ(tween->get_Factor(), 0.25f) << "real time is not used";
}
} // namespace GameTest::TweenSuite
