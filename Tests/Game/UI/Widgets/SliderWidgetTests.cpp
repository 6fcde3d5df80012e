// The slider on a scaled foreground and on a filled sprite: snapping to steps (halves to even),
// arrow keys, one report a change (ForceUpdate again), the message only while playing and the
// callback always with `current` set only during them, the nearly empty foreground switched off,
// the thumb on an inverted fill and the radial fill's warning, a stored value that is not a number,
// a slider with nothing to size it by; the colour ramp and the sound-volume slider.
#include "Game/UI/SceneUtil.h"
#include "Game/UI/Widgets/SliderWidget.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/UI/UiTestSupport.h"
#include "Tests/Game/UI/Widgets/SpriteTestSupport.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace GameTest::SliderSuite
{
using Game::SliderWidget;
using TarvoEngine::Color;
using TarvoEngine::Vector3;

// Calls a slider's Awake, Start, setters and input handlers directly and checks what comes out:
// the foreground's size or fill, the thumb's place and the reports sent. Message and callback
// reports land as text in one shared list, so their order and the state of `current` are checked
// along with the value. Whether the game counts as playing comes from a flag behind a replaced
// engine call, installed in SetUp and withdrawn in TearDown. Slider() wires foreground, thumb and
// receiver before Awake; a test calls Start itself when it needs the first report.
std::vector<std::string>& SliderNotes()
{
    static std::vector<std::string> notes;
    return notes;
}
bool& Playing()
{
    static bool playing = true;
    return playing;
}
// The replaced engine call takes a plain function pointer, which can't carry state, so the answer
// is read from the static flag and a test can change it midway.
bool PlayingStandIn()
{
    return Playing();
}

// Runs inside the handler, so `current` is sampled during the report itself. Value 0.5 from the
// message gives "message 0.5 (current)"; without a current slider the suffix is missing.
std::string Note(const char* how, float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s %.4g%s", how, double(value), SliderWidget::S().current ? " (current)" : "");
    return text;
}

class SliderReceiver final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SliderReceiver, TarvoEngine::GameBehaviour)
  public:
    void OnSliderChange(float value) { SliderNotes().push_back(Note("message", value)); }
    void Changed(float value) { SliderNotes().push_back(Note("callback", value)); }
};
} // namespace GameTest::SliderSuite

QV_DEFINE_TYPE(GameTest::SliderSuite::SliderReceiver, "GameTest", "SliderReceiver")
{
    // The message is found by this name, so the method has to be registered under it. Changed
    // needs no entry because it is bound as a delegate.
    t.Method<&SliderReceiver::OnSliderChange>("OnSliderChange");
}

namespace GameTest::SliderSuite
{
class SliderWidgetTest : public SpriteFixture
{
  protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        static const bool registered = []
        {
            qv::RegisterType(qv::GetOrCreateAssembly("GameTest.dll"), SliderReceiver::s_Type);
            return true;
        }();
        (void)registered;
        // The flag and the lists below are statics that outlive a test; one that ended with
        // Playing() false would silence the messages of the next.
        Playing() = true;
        m_Playing.emplace(TarvoEngine::icall::Application_get_isPlaying, &PlayingStandIn);
        SliderNotes().clear();
        LogLines().clear();
        UiPreferences().clear();
        m_Queries.emplace(&SetScriptingShellQueries, UiShellQueries(), GetScriptingShellQueries());
    }
    void TearDown() override
    {
        // Fixture members are destroyed after TearDown has finished, so the replacements are ended
        // by hand here, in reverse order of SetUp and while the base fixture is still up.
        m_Queries.reset();
        m_Playing.reset();
        SpriteFixture::TearDown();
    }
    // A horizontal slider whose foreground is a 200 x 20 quad at the origin, with a thumb, a
    // receiver and a callback; awake, not started.
    qv::Ref<SliderWidget> Slider(int32_t steps)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Slider");
        qv::Ref<QuadWidget> fg = Add<QuadWidget>(Make("Foreground"));
        fg->get_transform()->SetParent(go->get_transform(), false);
        fg->get_transform()->set_localScale(Vector3{200, 20, 1});
        foreground = fg;
        qv::Ref<SliderWidget> s = Add<SliderWidget>(go);
        s->foreground = fg->get_transform();
        s->thumb = Make("Thumb")->get_transform();
        s->numberOfSteps = steps;
        qv::Ref<SliderReceiver> receiver = Add<SliderReceiver>(Make("Receiver"));
        s->eventReceiver = receiver->get_gameObject();
        s->onValueChange = qv::MakeDelegate<SliderWidget::OnValueChange, &SliderReceiver::Changed>(receiver.get());
        // Awake comes after the wiring, so it finds the foreground and the thumb in place. Tests
        // that just read the value or press keys get by without Start.
        s->Awake();
        return s;
    }
    // Reading empties the list, so an expectation sees what was reported since the previous call.
    // Calling it without using the result discards reports.
    static std::string Notes()
    {
        std::string s;
        for (const std::string& n : SliderNotes())
            s += (s.empty() ? "" : ", ") + n;
        SliderNotes().clear();
        return s;
    }
    static size_t Warnings()
    {
        size_t n = 0;
        // rfind from position 0 can match at the start of the line alone, which makes it a prefix
        // test; the bool adds 1 for a match.
        for (const std::string& l : LogLines())
            n += l.rfind("2 ", 0) == 0;
        return n;
    }

    qv::Ref<QuadWidget> foreground;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Application_get_isPlaying)>> m_Playing;
    std::optional<ScopedGlobal<ScriptingShellQueries>> m_Queries;
};

TEST_F(SliderWidgetTest, StepsSnapToTheEvenNeighbourAndTheArrowKeysMoveOneStep)
{
    struct Case
    {
        // Five steps span four intervals, so a step is 1 / 4 = 0.25. One step would mean dividing
        // by zero intervals, so it behaves like none.
        int32_t steps;
        float raw, value, afterRight;
    } cases[] = {
        {5, 0.6f, 0.5f, 0.85f},    // 0.6 x 4 = 2.4 -> 2; the key moves the raw value by 0.25
        {5, 0.625f, 0.5f, 0.875f}, // 2.5 -> the even 2
        {0, 0.6f, 0.6f, 0.725f},   // no steps: 0.125 a key, unsnapped
        {1, 0.3f, 0.3f, 0.425f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.steps);
        qv::Ref<SliderWidget> s = Slider(c.steps);
        s->rawValue = c.raw;
        // Snapping happens on reading and leaves the raw value alone, which is why the right key
        // goes from 0.6 to 0.85 and not from 0.5 to 0.75.
        EXPECT_FLOAT_EQ(s->get_Value(), c.value);
        s->OnKey(SliderWidget::kKeyRight);
        EXPECT_FLOAT_EQ(s->rawValue, c.afterRight);
        s->OnKey(SliderWidget::kKeyLeft);
        // Adding a step and taking it away again can leave a rounding error, hence the tolerance.
        EXPECT_NEAR(s->rawValue, c.raw, 1e-6f);
        s->OnKey(SliderWidget::kKeyUp);
        EXPECT_NEAR(s->rawValue, c.raw, 1e-6f) << "a horizontal slider ignores up and down";
    }
}

TEST_F(SliderWidgetTest, AChangeIsReportedOnceByMessageWhilePlayingAndByCallbackAlwaysWithCurrentSetOnlyDuringThem)
{
    qv::Ref<SliderWidget> s = Slider(0);
    s->Start();
    // The raw value starts at 1. Start reports it although nothing has changed, message first and
    // callback second.
    EXPECT_EQ(Notes(), "message 1 (current), callback 1 (current)") << "Start applies the value with force";
    EXPECT_EQ(SliderWidget::S().current, nullptr);
    s->set_Value(0.5f);
    // The same value again must add no second report.
    s->set_Value(0.5f);
    EXPECT_EQ(Notes(), "message 0.5 (current), callback 0.5 (current)");
    // Half of the 200 wide foreground; the thumb sits at that edge.
    EXPECT_FLOAT_EQ(foreground->get_transform()->get_localScale().x, 100.0f);
    EXPECT_FLOAT_EQ(s->thumb->get_localPosition().x, 100.0f);
    s->ForceUpdate();
    EXPECT_EQ(Notes(), "message 0.5 (current), callback 0.5 (current)");
    Playing() = false;
    s->set_Value(0.25f);
    // Outside play the message is dropped and the callback still comes, as does `current`.
    EXPECT_EQ(Notes(), "callback 0.25 (current)");

    s->set_Value(0.0005f);
    // A value this small is stored as exactly 0, not kept as 0.0005. What is switched off next is
    // the widget's enabled flag.
    EXPECT_EQ(s->rawValue, 0.0f);
    EXPECT_FALSE(foreground->get_enabled()) << "a nearly empty foreground is switched off";
    s->set_Value(0.5f);
    EXPECT_TRUE(foreground->get_enabled());
    // Throws away the reports of the two changes above, so the list is empty before the values
    // that must be ignored.
    Notes();
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        s->set_Value(bad);
    EXPECT_EQ(Notes(), "") << "a value that is not finite is ignored";
    EXPECT_FLOAT_EQ(s->rawValue, 0.5f);
}

TEST_F(SliderWidgetTest, AFilledForegroundTakesTheAmountAndTheThumbFollowsAnInvertedFillButNotARadialOne)
{
    qv::Ref<Game::SpriteWidget> fill = UnderPanel<Game::SpriteWidget>("Fill");
    fill->set_Type(Game::SpriteType::Filled);
    fill->set_FillDirection(Game::FillDirection::Horizontal);
    fill->set_Invert(true);
    fill->get_transform()->set_localScale(Vector3{200, 20, 1});
    qv::Ref<SliderWidget> s = Add<SliderWidget>(Make("Filled Slider"));
    s->foreground = fill->get_transform();
    s->thumb = Make("Knob")->get_transform();
    s->Awake();
    s->Start();
    s->set_Value(0.25f);
    EXPECT_FLOAT_EQ(fill->get_FillAmount(), 0.25f);
    // The filled part is 200 x 0.25 = 50 wide and, being inverted, grows from the right, so its
    // edge is at 200 - 50 = 150.
    EXPECT_FLOAT_EQ(s->thumb->get_localPosition().x, 150.0f) << "size.x - scaled x";
    EXPECT_FLOAT_EQ(fill->get_transform()->get_localScale().x, 200.0f) << "a fill is not scaled";

    fill->set_FillDirection(Game::FillDirection::Radial360);
    // Counted as a difference, so warnings from the set-up above would not disturb the result.
    const size_t before = Warnings();
    s->set_Value(0.5f);
    s->set_Value(0.75f);
    EXPECT_EQ(Warnings() - before, 2u) << "one warning a change";
    // 150 is the place from the horizontal fill at 0.25; a radial fill has no straight edge to
    // follow.
    EXPECT_FLOAT_EQ(s->thumb->get_localPosition().x, 150.0f) << "the thumb stays";
}

TEST_F(SliderWidgetTest, ANotANumberValueAndASliderWithNothingToSizeItByWarnOnceEach)
{
    qv::Ref<SliderWidget> nan = Slider(0);
    // Written straight to the field, past the setter that would have ignored it, as a stored value
    // would arrive. Start replaces it with 1.
    nan->rawValue = std::numeric_limits<float>::quiet_NaN();
    nan->Start();
    EXPECT_EQ(nan->rawValue, 1.0f);
    EXPECT_TRUE(std::isfinite(nan->thumb->get_localPosition().x));

    qv::Ref<SliderWidget> bare = Add<SliderWidget>(Make("Bare Slider"));
    bare->Awake();
    bare->Start();
    bare->OnDrag(TarvoEngine::Vector2{5, 0});
    bare->OnPress(true);
    bare->set_Value(0.5f);
    // One warning for the NaN and one for the bare slider, although the latter goes through Start,
    // a drag, a press and a change.
    EXPECT_EQ(Warnings(), 2u);
    EXPECT_TRUE(bare->get_FullSize() == (TarvoEngine::Vector2{0, 0}));
}

TEST_F(SliderWidgetTest, TheColourRampAndTheVolumeSlider)
{
    qv::Ref<SliderWidget> s = Slider(0);
    qv::Ref<Game::SpriteWidget> sprite = UnderPanel<Game::SpriteWidget>("Tinted");
    sprite->SetColor(Color{1, 1, 1, 0.5f});
    // The ramp goes on the slider's own object; it is given the sprite but no slider.
    qv::Ref<Game::SliderColorRamp> ramp = Add<Game::SliderColorRamp>(s->get_gameObject());
    ramp->sprite = sprite;
    ramp->Start();
    s->rawValue = 1.0f;
    ramp->Update();
    EXPECT_TRUE(sprite->get_Colour() == (Color{0, 1, 0, 0.5f})) << "the last colour exactly, the sprite's alpha";
    s->rawValue = 0.25f;
    ramp->Update();
    // The ramp runs over red, yellow and green, so 0.25 x 2 intervals = 0.5, halfway through the
    // first. Red is 1 in both colours and stays 1, while green and blue reach half of yellow's.
    const Color half = sprite->get_Colour();
    EXPECT_FLOAT_EQ(half.r, 1.0f) << "halfway red to yellow";
    EXPECT_NEAR(half.g, 0.92156863f * 0.5f, 1e-6f);
    EXPECT_NEAR(half.b, 0.015686275f * 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(half.a, 0.5f);
    // One colour leaves no interval to blend over, so any value must give that colour without
    // reading a second entry.
    ramp->colors = Game::ColorArray::New(1);
    ramp->colors->Data()[0] = Color{0.2f, 0.4f, 0.6f, 1};
    for (float v : {0.0f, 0.5f, 1.0f})
    {
        s->rawValue = v;
        ramp->Update();
        EXPECT_TRUE(sprite->get_Colour() == (Color{0.2f, 0.4f, 0.6f, 0.5f}));
    }

    Game::SceneUtil::set_SoundVolume(0.3f);
    qv::Ref<SliderWidget> volume = Slider(0);
    // Slider() has set a receiver; it is cleared so that the binding's Awake has to fill in the
    // slider's own object.
    volume->eventReceiver = nullptr;
    qv::Ref<Game::SoundVolumeSlider> binding = Add<Game::SoundVolumeSlider>(volume->get_gameObject());
    binding->Awake();
    EXPECT_FLOAT_EQ(volume->get_Value(), 0.3f);
    EXPECT_EQ(volume->eventReceiver, volume->get_gameObject());
    // The change reaches the volume through the message to the slider's own object, so Playing()
    // must be true, as SetUp left it.
    volume->set_Value(0.75f);
    EXPECT_FLOAT_EQ(Game::SceneUtil::get_SoundVolume(), 0.75f);
    // The volume is global and would carry over into later tests, so it is put back to full.
    Game::SceneUtil::set_SoundVolume(1.0f);
}
} // namespace GameTest::SliderSuite
