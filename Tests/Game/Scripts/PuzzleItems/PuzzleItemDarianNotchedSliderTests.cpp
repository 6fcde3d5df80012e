// The notched trigger slider on the user's path: touches through its receiver, frames of a set
// time, clicks counted at the sound pool, its four trigger objects under visibility controllers.
// Gliding into the nearest notch, the end stop, one click per notch change, the two trigger notches
// in either order (solving at the second and letting go), a start on notch A, touches after the
// solve, the saved record (and a hostile one), bad tracks and a drag in a frame of time 0.
#include "Game/Scripts/PuzzleItems/PuzzleItemDarianNotchedSlider.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <cmath>

namespace GameTest
{
namespace TriggerSliderTests
{
using TarvoEngine::Vector3;

// Drives the slider with a finger and frames of set time, then checks where it stops, when it
// clicks, which trigger objects change and what a load restores. Slider() builds a new track and
// replaces the fixture's slider, receiver, click and four controllers, so later checks refer to
// the latest one. Grab puts a finger on the slider; Drag moves it, where the touch update sets the
// velocity and the frame after it carries the slider along. Drag starts from finger, which Grab
// sets, so a Grab must come first.
class TriggerSliderTest : public PuzzleFixture
{
  protected:
    // Three notches over 2 along +x from the origin (start notch 1, A at 0, B at 2), a receiver, a
    // click clip and the lamps shown and covers hidden at each trigger notch.
    qv::Ref<Game::PuzzleItemDarianNotchedSlider> Slider(int32_t notches = 3, float length = 2.0f,
                                                        int32_t startNotch = 1)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Trigger");
        receiver = Add<Game::TouchReceiver>(go);
        slider = Add<Game::PuzzleItemDarianNotchedSlider>(go);
        slider->notchCount = notches;
        // An axis of length 4 must not stretch the track: three notches over 2 lie 2 / (3 - 1) = 1
        // apart, and the first test finds notch 1 at exactly 1.
        slider->axis = Vector3{4, 0, 0};
        slider->length = length;
        slider->startNotch = startNotch;
        slider->notchA = 0;
        slider->notchB = 2;
        click = Clip("click.wav", 0.1f);
        slider->notchSound = click;
        // The lamps begin hidden and the covers shown, the reverse of what reaching a notch does,
        // so a change in either can be seen.
        slider->showAtA = Marker("LampA", false, lampA);
        slider->hideAtA = Marker("CoverA", true, coverA);
        slider->showAtB = Marker("LampB", false, lampB);
        slider->hideAtB = Marker("CoverB", true, coverB);
        slider->Start();
        slider->SetState(2);
        return slider;
    }
    qv::Ref<TarvoEngine::GameObject> Marker(const char* name, bool visible,
                                            qv::Ref<Game::VisibilityController>& controller)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        Add<TarvoEngine::MeshRenderer>(go);
        controller = Add<Game::VisibilityController>(go);
        controller->visible = visible;
        controller->Start();
        return go;
    }
    void Frame(float dt = 0.1f)
    {
        s_DeltaTime = dt;
        if (slider->get_enabled())
            slider->Update();
    }
    void Frames(int n, float dt = 0.1f)
    {
        for (int i = 0; i < n; ++i)
            Frame(dt);
    }
    // A finger lands where the slider is.
    qv::Ref<Game::TouchInfo> Grab()
    {
        // finger keeps the touch's position apart from the slider's, because a drag past an end
        // leaves the slider behind at its stop.
        finger = slider->get_transform()->get_position();
        qv::Ref<Game::TouchInfo> touch = TouchAt(finger);
        receiver->AddTouch(touch);
        return touch;
    }
    // The held finger moves by `by` along the track in a frame of dt, and the frame runs.
    void Drag(const qv::Ref<Game::TouchInfo>& touch, float by, float dt = 0.1f)
    {
        // The time must be set before UpdateTouch, which works out the velocity from it: a move of
        // 0.2 in 0.1 s gives 2.
        s_DeltaTime = dt;
        finger = finger + Vector3{by, 0, 0};
        MoveTo(touch, finger);
        receiver->UpdateTouch(touch);
        Frame(dt);
    }
    void Place(float x) { slider->get_transform()->set_localPosition(Vector3{x, 0, 0}); }
    float X() { return slider->get_transform()->get_localPosition().x; }

    qv::Ref<Game::TouchReceiver> receiver;
    qv::Ref<Game::PuzzleItemDarianNotchedSlider> slider;
    qv::Ref<TarvoEngine::AudioClip> click;
    qv::Ref<Game::VisibilityController> lampA, coverA, lampB, coverB;
    Vector3 finger;
};

TEST_F(TriggerSliderTest, NotchesLieEvenlyAndAReleaseGlidesIntoTheNearest)
{
    Slider();
    EXPECT_EQ(X(), 1.0f) << "placed on its start notch, one spacing along";
    const struct
    {
        // The halfway points are 0.5 and 1.5, so 1.4 goes back to 1 and 1.6 on to 2. 0.0 and 2.0
        // start on a notch and must stay there.
        float at, rests;
    } rows[] = {{1.4f, 1.0f}, {1.6f, 2.0f}, {0.3f, 0.0f}, {0.0f, 0.0f}, {2.0f, 2.0f}, {0.6f, 1.0f}};
    for (const auto& row : rows)
    {
        Slider();
        Place(row.at);
        Frames(80);
        EXPECT_NEAR(X(), row.rests, 1e-4f) << "let go at " << row.at;
        EXPECT_EQ(slider->get_Velocity().x, 0.0f);
    }
}

TEST_F(TriggerSliderTest, AFastDragStopsExactlyAtTheLastNotchWithNoVelocity)
{
    Slider();
    qv::Ref<Game::TouchInfo> touch = Grab();
    // From 1 this would reach 7, and the drag back from 2 would reach -7, so both results come
    // from the end stops.
    Drag(touch, 6.0f);
    EXPECT_EQ(X(), 2.0f);
    EXPECT_EQ(slider->get_Velocity().x, 0.0f);
    Drag(touch, -9.0f);
    EXPECT_EQ(X(), 0.0f) << "and at the first one dragged back";
    EXPECT_EQ(slider->get_Velocity().x, 0.0f);
}

TEST_F(TriggerSliderTest, EachChangeOfTheNearestNotchClicksOnce)
{
    Slider();
    qv::Ref<Game::TouchInfo> touch = Grab();
    const struct
    {
        float by;
        int clicks; // after the frame
    } frames[] = {{0.25f, 0}, {0.3f, 1}, {0.3f, 1}, {0.1f, 1}, {-0.5f, 2}, {-0.2f, 2}, {-0.8f, 3}, {-0.1f, 3}};
    // From 1 the drags lead to 1.25, then to 1.55, where notch 2 becomes the nearest and the first
    // click sounds. 1.85 and 1.95 stay with it, 1.45 returns to notch 1 for the second click, and
    // 0.45 changes to notch 0 for the third.
    for (const auto& f : frames)
    {
        Drag(touch, f.by);
        EXPECT_EQ(PooledWith(click), f.clicks) << "at " << X();
    }
}

TEST_F(TriggerSliderTest, BothTriggerNotchesInEitherOrderSolveAtTheSecondAndLetGo)
{
    const struct
    {
        // In the first row +1 lands on B at 2, and -2 then crosses the whole track to A at 0; the
        // second row is its mirror image.
        float first, second; // the drags from the start notch
        bool reachedAFirst;
    } rows[] = {{1.0f, -2.0f, false}, {-1.0f, 2.0f, true}};
    for (const auto& row : rows)
    {
        Slider();
        qv::Ref<Game::TouchInfo> touch = Grab();
        Drag(touch, row.first);
        EXPECT_EQ(slider->get_ReachedA(), row.reachedAFirst);
        EXPECT_EQ(slider->get_ReachedB(), !row.reachedAFirst);
        EXPECT_EQ(lampA->IsVisible(), row.reachedAFirst);
        EXPECT_EQ(coverA->IsVisible(), !row.reachedAFirst);
        EXPECT_EQ(lampB->IsVisible(), !row.reachedAFirst);
        EXPECT_EQ(coverB->IsVisible(), row.reachedAFirst);
        EXPECT_FALSE(slider->get_IsSolved()) << "one trigger notch only";
        EXPECT_EQ(receiver->get_TouchCount(), 1);

        Drag(touch, row.second);
        EXPECT_TRUE(slider->get_IsSolved());
        EXPECT_TRUE(slider->get_ReachedA() && slider->get_ReachedB());
        EXPECT_TRUE(lampA->IsVisible() && lampB->IsVisible());
        EXPECT_FALSE(coverA->IsVisible() || coverB->IsVisible());
        EXPECT_EQ(receiver->get_TouchCount(), 0) << "the finger is let go";
        EXPECT_EQ(slider->get_Velocity().x, 0.0f);

        // Solved, every new touch is let go by the next frame.
        const float at = X();
        // Two rounds show that the refusal lasts and is not a one-time effect of solving.
        for (int i = 0; i < 2; ++i)
        {
            Grab();
            Frame();
            EXPECT_EQ(receiver->get_TouchCount(), 0);
        }
        EXPECT_NEAR(X(), at, 1e-4f);
    }
}

TEST_F(TriggerSliderTest, StartingOnNotchACountsItInTheFirstFrame)
{
    Slider(3, 2.0f, 0);
    // The slider already rests on A, yet Start alone counts nothing; the first Update does.
    EXPECT_FALSE(slider->get_ReachedA());
    Frame();
    EXPECT_TRUE(slider->get_ReachedA());
    EXPECT_TRUE(lampA->IsVisible());
    EXPECT_FALSE(coverA->IsVisible());
    EXPECT_FALSE(slider->get_ReachedB());
    EXPECT_FALSE(slider->get_IsSolved());
}

TEST_F(TriggerSliderTest, ALoadRestoresThePositionAndFlagsButNotTheTriggerObjects)
{
    FailedAsserts asserted;
    Slider();
    qv::Ref<Game::TouchInfo> touch = Grab();
    Drag(touch, 1.0f);
    receiver->RemoveTouch(touch);
    Frames(10);
    qv::Ref<Game::SavedState> saved = slider->CreateState();
    slider->SaveState(saved);
    EXPECT_EQ(qv::FullNameOf(saved->GetClass()), "PuzzleItemDarianNotchedSliderState");

    // A new slider begins at 1 with no flags and its markers as first set, so the position and
    // flags found afterwards come from the load.
    Slider();
    slider->LoadState(saved, 1);
    EXPECT_NEAR(X(), 2.0f, 1e-4f);
    EXPECT_TRUE(slider->get_ReachedB());
    EXPECT_FALSE(slider->get_ReachedA());
    EXPECT_FALSE(lampB->IsVisible()) << "load shows nothing";
    EXPECT_TRUE(coverB->IsVisible());
    EXPECT_TRUE(asserted.empty());

    auto hostile = qv::As<Game::PuzzleItemDarianNotchedSlider::State>(saved);
    for (float bad : {std::nanf(""), INFINITY, -INFINITY})
    {
        asserted.clear();
        LogLines().clear();
        // The x of 0.5 is a valid number and still must not be taken over: one bad component
        // rejects the whole position, and the slider stays at 2.
        hostile->localPosition = Vector3{0.5f, bad, 0};
        hostile->reachedA = true;
        slider->LoadState(hostile, 1);
        EXPECT_NEAR(X(), 2.0f, 1e-4f) << bad;
        EXPECT_TRUE(TarvoEngine::IsFinite(slider->get_transform()->get_localPosition()));
        EXPECT_TRUE(slider->get_ReachedA()) << "the flags still load";
        EXPECT_EQ(asserted.size(), 1u) << bad;
        EXPECT_EQ(WarningLines().size(), 1u) << bad;
    }
}

TEST_F(TriggerSliderTest, ABadTrackIsReportedOnceAndTheItemSwitchedOff)
{
    FailedAsserts asserted;
    const struct
    {
        // One notch leaves no gap to divide the length by. NaN and infinity need a check of their
        // own, as a comparison such as length <= 0 is false for both.
        int32_t notches;
        float length;
    } rows[] = {{1, 2.0f}, {0, 2.0f}, {-2, 2.0f}, {3, 0.0f}, {3, -1.0f}, {3, std::nanf("")}, {3, INFINITY}};
    for (const auto& row : rows)
    {
        asserted.clear();
        LogLines().clear();
        Slider(row.notches, row.length);
        EXPECT_FALSE(slider->get_enabled()) << row.notches << " " << row.length;
        ASSERT_EQ(asserted.size(), 1u) << row.notches << " " << row.length;
        EXPECT_NE(asserted[0].find("Trigger"), std::string::npos) << "names the object";
        const std::vector<std::string> warned = WarningLines();
        ASSERT_EQ(warned.size(), 1u);
        EXPECT_NE(warned[0].find("on Trigger"), std::string::npos);
        Grab();
        EXPECT_EQ(receiver->get_TouchCount(), 0) << "touches are handed back";
        // Update is called directly, past the enabled check in Frame. The slider is still at 0
        // instead of on its start notch at 1, and although A lies at 0, it is not counted.
        slider->Update();
        EXPECT_EQ(X(), 0.0f);
        EXPECT_FALSE(slider->get_ReachedA());
    }
}

TEST_F(TriggerSliderTest, ADragInAFrameOfTimeZeroKeepsTheVelocity)
{
    Slider();
    qv::Ref<Game::TouchInfo> touch = Grab();
    s_DeltaTime = 0.1f;
    finger = finger + Vector3{0.2f, 0, 0};
    MoveTo(touch, finger);
    receiver->UpdateTouch(touch);
    EXPECT_NEAR(slider->get_Velocity().x, 2.0f, 1e-3f);
    // Dividing 0.3 by a time of 0 would give infinity, so the old velocity is kept, and over no
    // time it moves the slider by nothing.
    Drag(touch, 0.3f, 0.0f);
    EXPECT_NEAR(slider->get_Velocity().x, 2.0f, 1e-3f);
    EXPECT_TRUE(std::isfinite(X()));
    EXPECT_EQ(X(), 1.0f) << "a frame of no time moves nothing";
}
} // namespace TriggerSliderTests
} // namespace GameTest
