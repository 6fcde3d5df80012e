// The point slider on the user's path (touches through its receiver, frames of a set time) and its
// chained indicators: stopping at an end, resting on points within the tolerance, the chain lit in
// evaluation order, touches on a disabled slider, frames of time 0, a bad length and the record.
#include "Game/Scripts/PuzzleItems/PuzzleItemPointSlider.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <limits>

namespace GameTest::PointSliderSuite
{
using TarvoEngine::Vector3;

// Builds a slider, puts one finger on it and runs its updates by hand, so that each test decides
// how far the finger goes and how long a frame lasts. Slider() keeps the slider and its receiver
// in the fixture; Drag() sends a finger step through the receiver and then updates the slider,
// Frames() only updates it, and Let() lifts the finger. Indicator() links to the slider last
// built, so it has to come after Slider(). A finger stays down from one Drag() to the next, and
// Let() must run before another slider is built.
class PointSliderTest : public PuzzleFixture
{
  protected:
    // At the origin along +x, 2 long, marks at 0, 1 and 2 (tolerance 0.05).
    qv::Ref<Game::PuzzleItemPointSlider> Slider(float length = 2.0f, const char* name = "Bolt")
    {
        // Inactive while its fields are set, as a scene loads it: enabling takes the track.
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->SetActive(false);
        receiver = Add<Game::TouchReceiver>(go);
        slider = Add<Game::PuzzleItemPointSlider>(go);
        // Three long, yet the track is 2 long: only the axis's direction counts, and length alone
        // sets the reach.
        slider->axis = Vector3{3, 0, 0};
        slider->length = length;
        slider->points = qv::Array<float>::New(3);
        // Fractions of the length, not distances: 0.5 on a track of 2 is the mark at 1.
        slider->points->Data()[0] = 0.0f;
        slider->points->Data()[1] = 0.5f;
        slider->points->Data()[2] = 1.0f;
        go->SetActive(true);
        slider->Start();
        slider->SetState(2);
        return slider;
    }
    // The finger moves on by `by` along x in a frame of dt (landing first when it is up), then that
    // frame's update.
    void Drag(float by, float dt = 0.1f)
    {
        // A new finger lands on the slider itself; a finger already down goes on from where it
        // was, even if the slider has since moved away from it.
        if (touch.IsNull())
        {
            finger = slider->get_transform()->get_position();
            touch = TouchAt(finger);
            receiver->AddTouch(touch);
        }
        s_DeltaTime = dt;
        finger = finger + Vector3{by, 0, 0};
        MoveTo(touch, finger);
        receiver->UpdateTouch(touch);
        slider->Update();
    }
    // Needs a finger that is down. Dropping the reference makes the next Drag() land a new one.
    void Let()
    {
        receiver->RemoveTouch(touch);
        touch = nullptr;
    }
    void Frames(int n, float dt = 0.1f)
    {
        s_DeltaTime = dt;
        for (int i = 0; i < n; ++i)
            slider->Update();
    }
    float X() { return slider->get_transform()->get_localPosition().x; }
    qv::Ref<Game::SliderPointIndicator> Indicator(const char* name, int32_t point,
                                                  const qv::Ref<Game::SliderPointIndicator>& previous)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        Add<Game::VisibilityController>(go);
        qv::Ref<Game::SliderPointIndicator> indicator = Add<Game::SliderPointIndicator>(go);
        indicator->slider = slider;
        indicator->requiredPoint = point;
        indicator->previousIndicator = previous;
        indicator->Start();
        return indicator;
    }

    qv::Ref<Game::TouchReceiver> receiver;
    qv::Ref<Game::PuzzleItemPointSlider> slider;
    qv::Ref<Game::TouchInfo> touch;
    Vector3 finger; // where the finger is
};

TEST_F(PointSliderTest, ADragPastTheEndStopsOnItWithoutVelocityAndADragBackMovesIt)
{
    Slider();
    Drag(0.5f);
    EXPECT_NEAR(slider->get_Velocity().x, 5.0f, 1e-3f) << "the finger's step over the frame";
    // The finger is down but still, and the 5 units a second go on: 0.5 after the drag, then 1,
    // 1.5 and 2, so the last three frames push against the end.
    Frames(6);
    EXPECT_EQ(X(), 2.0f);
    EXPECT_EQ(slider->get_Velocity().get_sqrMagnitude(), 0.0f);
    EXPECT_EQ(slider->get_CurrentPoint(), 2);
    // Finger from 0.5 to 0.2, slider from 2 to 1.7: the finger's step counts, not its place.
    Drag(-0.3f);
    EXPECT_NEAR(X(), 1.7f, 1e-4f);
    EXPECT_NEAR(slider->get_SlideDistance(), 1.7f, 1e-4f);
    Let();
    EXPECT_EQ(slider->get_Velocity().get_sqrMagnitude(), 0.0f) << "let go: it stops";
    Frames(3);
    EXPECT_NEAR(X(), 1.7f, 1e-4f);
}

TEST_F(PointSliderTest, TheSliderRestsOnAPointOnlyWithinTheToleranceAndTheChainLightsInOrder)
{
    Slider();
    qv::Ref<Game::SliderPointIndicator> first = Indicator("First", 1, nullptr);
    qv::Ref<Game::SliderPointIndicator> second = Indicator("Second", 1, first);
    const struct
    {
        // The tolerance is in units along the track: 0.96 is 0.04 from the mark at 1 and rests on
        // it, 1.06 is 0.06 away and gives -1, though as a fraction of the length it is only 0.03
        // off.
        float x;
        int32_t point;
    } rests[] = {{0.0f, 0}, {0.96f, 1}, {1.04f, 1}, {0.5f, -1}, {1.06f, -1}, {1.97f, 2}};
    for (const auto& r : rests)
    {
        SCOPED_TRACE(r.x);
        slider->get_transform()->set_localPosition(Vector3{r.x, 0, 0});
        Frames(1);
        EXPECT_EQ(slider->get_CurrentPoint(), r.point);
    }

    slider->get_transform()->set_localPosition(Vector3{1, 0, 0});
    Frames(1);
    // Evaluated out of order the second waits a pass for the first.
    EXPECT_FALSE(second->Evaluate());
    EXPECT_TRUE(first->Evaluate());
    EXPECT_FALSE(second->get_IsLit());
    EXPECT_TRUE(second->Evaluate());
    EXPECT_TRUE(second->get_gameObject()->GetComponent<Game::VisibilityController>()->get_IsVisible());
    // Evaluate() tells whether the light changed, not whether it is on: both are still lit here.
    EXPECT_FALSE(first->Evaluate()) << "each change is reported once";
    EXPECT_FALSE(second->Evaluate());

    slider->get_transform()->set_localPosition(Vector3{0.5f, 0, 0});
    Frames(1);
    EXPECT_TRUE(first->Evaluate());
    EXPECT_TRUE(second->Evaluate());
    EXPECT_FALSE(first->get_IsLit());
    EXPECT_FALSE(second->get_IsLit());
    EXPECT_FALSE(second->get_gameObject()->GetComponent<Game::VisibilityController>()->get_IsVisible());
}

TEST_F(PointSliderTest, ATouchOnADisabledSliderIsReleasedAndAFrameOfTimeZeroKeepsItFinite)
{
    Slider();
    slider->set_enabled(false);
    touch = TouchAt(slider->get_transform()->get_position());
    receiver->AddTouch(touch);
    EXPECT_EQ(receiver->get_TouchCount(), 0);
    // Already released by the receiver; kept, it would make the next Drag() move it instead of
    // landing a new finger.
    touch = nullptr;

    slider->set_enabled(true);
    Drag(0.2f);
    const Vector3 velocity = slider->get_Velocity();
    // 0.2 over 0.1 s gave 2 units a second; over 0 s the same step has no velocity, and dividing
    // would give infinity.
    Drag(0.2f, 0.0f);
    EXPECT_EQ(slider->get_Velocity(), velocity) << "the velocity of the last real step";
    EXPECT_TRUE(TarvoEngine::IsFinite(slider->get_transform()->get_localPosition()));
    qv::Ref<Game::PuzzleItemPointSliderState> saved = qv::As<Game::PuzzleItemPointSliderState>(slider->CaptureState());
    ASSERT_FALSE(saved.IsNull());
    EXPECT_TRUE(TarvoEngine::IsFinite(saved->localPosition));
}

TEST_F(PointSliderTest, ALengthOfZeroOrLessIsAssertedAndTheSliderStaysHome)
{
    // NaN needs its own round: it compares false with everything, so it is neither above 0 nor at
    // or below it.
    for (float length : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        SCOPED_TRACE(length);
        FailedAsserts asserts;
        Slider(length, "Stuck");
        ASSERT_EQ(asserts.size(), 1u);
        EXPECT_NE(asserts[0].find("Stuck"), std::string::npos);
        Drag(0.5f);
        Frames(3);
        EXPECT_EQ(X(), 0.0f);
        EXPECT_EQ(slider->get_CurrentPoint(), -1);
        Let();
    }
}

TEST_F(PointSliderTest, TheRecordRestoresThePositionAndOneThatIsNotANumberKeepsIt)
{
    Slider();
    Drag(0.5f);
    Frames(1);
    Let();
    qv::Ref<Game::PuzzleItemPointSliderState> saved = qv::As<Game::PuzzleItemPointSliderState>(slider->CaptureState());
    ASSERT_FALSE(saved.IsNull());
    EXPECT_NEAR(saved->localPosition.x, 1.0f, 1e-4f);
    EXPECT_EQ(saved->State, 2);
    slider->get_transform()->set_localPosition(Vector3{0, 0, 0});
    slider->LoadState(saved, 0);
    EXPECT_NEAR(X(), 1.0f, 1e-4f);

    LogLines().clear();
    saved->localPosition = Vector3{std::numeric_limits<float>::quiet_NaN(), 0, 0};
    slider->LoadState(saved, 0);
    EXPECT_NEAR(X(), 1.0f, 1e-4f);
    size_t errors = 0;
    // An error's line starts with "0 ", and the key is the object's name followed directly by the
    // class name.
    for (const std::string& line : LogLines())
        errors += line.rfind("0 ", 0) == 0 && line.find("BoltPuzzleItemPointSlider") != std::string::npos ? 1 : 0;
    EXPECT_EQ(errors, 1u) << "one error naming the save key";
}
} // namespace GameTest::PointSliderSuite
