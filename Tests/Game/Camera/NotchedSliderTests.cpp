// The notched slider through its touch receiver, frames of a set time and the sound pool's count
// of notch clicks: notches and the snap blend, the end stops, the lock and a new target, the
// follower, the offset along the axis under a turned parent, the release event, the click of a
// slider that does not snap, bad set-ups, the drags that must keep the velocity, and the end stops
// and slide loop every straight slider shares.
#include "Game/Camera/NotchedSlider.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <cmath>

namespace GameTest::NotchedSliderSuite
{
using TarvoEngine::Vector3;

// Drives a slider without an engine loop: a test sets its fields, starts it, feeds touches through
// the receiver and steps frames of a chosen length. A touch update only gives the slider a
// velocity; the next Frame turns it into movement, so the order of the two decides where the
// slider ends up. Slider() replaces the objects held here, which lets a test build a fresh one for
// each case. The last two tests call static helpers directly and need no slider.
class NotchedSliderTest : public PuzzleFixture
{
  protected:
    // A slider at the origin along +x, `length` long with `notches` notches, snapping, receiver and
    // click clip; started unless asked not to (for a test that sets more first).
    qv::Ref<Game::NotchedSlider> Slider(float length, int32_t notches, bool start = true)
    {
        go = Make("Drawer Notches");
        receiver = Add<Game::TouchReceiver>(go);
        slider = Add<Game::NotchedSlider>(go);
        // The direction is 3 units long, yet a slider of length 2 ends at x = 2 and not 6: only
        // the heading counts, and length alone sets the travel.
        slider->slideDirection = Vector3{3, 0, 0};
        slider->length = length;
        slider->notchCount = notches;
        slider->snapToNotches = true;
        click = Clip("click.wav", 5.0f);
        slider->notchSound = click;
        // Fields such as startNotch, follower or placedAtTarget take part in starting up, so a
        // test that needs them passes false, sets them and calls Begin itself.
        if (start)
            Begin();
        return slider;
    }
    // The tests work with the slider in state 2. Solving with the lock puts it in state 0, so a
    // test that goes on after that sets state 2 again.
    void Begin()
    {
        slider->Start();
        slider->SetState(2);
    }
    // A disabled slider gets no Update, as in the engine, so after it locks further frames leave
    // it where it is. The frame time is set first because Update reads it.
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
    // A finger lands on the slider and moves by `by` along x in one frame of dt (it stays down).
    qv::Ref<Game::TouchInfo> Drag(float by, float dt = 0.1f)
    {
        // The touch begins at the slider's own place, so the move is exactly `by`. The frame time
        // must be set before UpdateTouch, which turns the move into a velocity: 0.6 in 0.1 s is 6
        // units a second. The slider itself has not moved when this returns.
        const Vector3 at = slider->get_transform()->get_position();
        qv::Ref<Game::TouchInfo> touch = TouchAt(at);
        receiver->AddTouch(touch);
        s_DeltaTime = dt;
        MoveTo(touch, at + Vector3{by, 0, 0});
        receiver->UpdateTouch(touch);
        return touch;
    }
    // The local position, so under a turned parent it still reads along the slider's own axis.
    float X() { return slider->get_transform()->get_localPosition().x; }

    qv::Ref<TarvoEngine::GameObject> go;
    qv::Ref<Game::TouchReceiver> receiver;
    qv::Ref<Game::NotchedSlider> slider;
    qv::Ref<TarvoEngine::AudioClip> click;
};

// Notches divide the length into count - 1 spacings, so two notches on a length of 2 lie at 0 and
// 2. Start places the slider on notch 1, but only the first frame marks it solved, disables it and
// puts it in state 0.
TEST_F(NotchedSliderTest, WithTwoNotchesTheSecondIsTheEndAndTheStartNotchPlacesIt)
{
    Slider(2.0f, 2, false);
    slider->startNotch = 1;
    Begin();
    EXPECT_FLOAT_EQ(X(), 2.0f);
    EXPECT_EQ(slider->GetNearestNotch(), 1);
    EXPECT_FLOAT_EQ(slider->get_EndPosition().x, 2.0f);
    EXPECT_FALSE(slider->get_IsSolved()) << "solving waits for a frame";
    Frame();
    EXPECT_TRUE(slider->get_IsSolved()) << "notch 1 is the default target";
    EXPECT_FALSE(slider->get_enabled()) << "locked on solving";
    EXPECT_EQ(slider->get_State(), 0);
}

// With five notches on a length of 4 the spacing is 1, so 1.3 goes back to 1 and 1.6 goes on to 2.
// The cases near 0 and 4 cover the two outer notches.
TEST_F(NotchedSliderTest, LetGoBetweenNotchesWithoutSpringItSettlesOnTheNearest)
{
    const struct
    {
        float from, to;
        int32_t notch;
    } cases[] = {{1.3f, 1.0f, 1}, {1.6f, 2.0f, 2}, {3.8f, 4.0f, 4}, {0.2f, 0.0f, 0}};
    for (const auto& c : cases)
    {
        Slider(4.0f, 5);
        slider->targetNotch = 9; // never solves here
        slider->get_transform()->set_localPosition(Vector3{c.from, 0, 0});
        // Thirty frames are 3 seconds, long enough for the blend to come within 1e-4 of the notch.
        Frames(30);
        EXPECT_NEAR(X(), c.to, 1e-4f) << c.from;
        EXPECT_EQ(slider->GetNearestNotch(), c.notch) << c.from;
        EXPECT_LT(slider->GetDistanceToNearestNotch(), 1e-4f);
    }
}

// The slider keeps its velocity until the next touch update: 6 units a second gives 0.6 after one
// frame and would give 1.2 after two, past the end at 1, where it is stopped with velocity zero.
TEST_F(NotchedSliderTest, DraggedPastTheEndItStopsThereAtRestAndDragsBackAtOnce)
{
    Slider(1.0f, 3);
    slider->targetNotch = 9;
    qv::Ref<Game::TouchInfo> touch = Drag(0.6f);
    Frame();
    EXPECT_NEAR(X(), 0.6f, 1e-3f);
    Frame();
    EXPECT_FLOAT_EQ(X(), 1.0f) << "stopped at the end";
    EXPECT_EQ(slider->get_Velocity().get_sqrMagnitude(), 0.0f);
    // The finger keeps going out: every frame pins it to the end.
    MoveTo(touch, Vector3{1.5f, 0, 0});
    receiver->UpdateTouch(touch);
    Frame();
    EXPECT_FLOAT_EQ(X(), 1.0f);
    // Back the other way: it follows at once.
    MoveTo(touch, Vector3{1.2f, 0, 0});
    receiver->UpdateTouch(touch);
    // The finger goes from 1.5 back to 1.2, which is -0.3, and the slider moves from 1.0 to 0.7.
    // It follows the finger's movement and not its place, so the distance lost beyond the end does
    // not have to be made up first.
    Frame();
    EXPECT_NEAR(X(), 0.7f, 1e-3f);
}

// Target notch 1 lies at x = 1, so one frame there solves and locks the slider. A new target alone
// clears the solved flag and enables it, before any frame runs.
TEST_F(NotchedSliderTest, LockedItHandsTouchesBackAndANewTargetUnsolvesAndEnablesIt)
{
    Slider(2.0f, 3);
    slider->get_transform()->set_localPosition(Vector3{1.0f, 0, 0});
    Frame();
    ASSERT_TRUE(slider->get_IsSolved());
    ASSERT_FALSE(slider->get_enabled());
    receiver->AddTouch(TouchAt(Vector3{1, 0, 0}));
    EXPECT_EQ(receiver->get_TouchCount(), 0) << "handed back";

    slider->SetTargetNotch(2);
    EXPECT_FALSE(slider->get_IsSolved());
    EXPECT_TRUE(slider->get_enabled());
    slider->SetState(2);
    qv::Ref<Game::TouchInfo> touch = Drag(0.4f);
    EXPECT_EQ(receiver->get_TouchCount(), 1);
    // The drag of 0.4 in 0.1 s carries it from 1 to about 1.8 in two frames. Once let go there,
    // notch 2 is the nearest and the blend takes it to exactly 2.
    Frames(2);
    receiver->RemoveTouch(touch);
    Frames(20);
    EXPECT_FLOAT_EQ(X(), 2.0f);
    EXPECT_TRUE(slider->get_IsSolved()) << "solved at the new target";
}

// The lock is off, so the slider stays enabled after solving and the second frame really runs.
// Both cases move it from target notch 1 to notch 2; only whether the receiver holds a touch
// differs.
TEST_F(NotchedSliderTest, HeldOnAnotherNotchItUnsolvesButLetGoThereItStaysSolved)
{
    const struct
    {
        bool held;
        bool solvedAfter;
    } cases[] = {{true, false}, {false, true}};
    for (const auto& c : cases)
    {
        Slider(2.0f, 3, false);
        slider->lockOnSolve = false;
        Begin();
        slider->get_transform()->set_localPosition(Vector3{1.0f, 0, 0});
        Frame();
        ASSERT_TRUE(slider->get_IsSolved());
        qv::Ref<Game::TouchInfo> touch = TouchAt(Vector3{1, 0, 0});
        if (c.held)
            receiver->AddTouch(touch);
        slider->get_transform()->set_localPosition(Vector3{2.0f, 0, 0});
        Frame();
        EXPECT_EQ(slider->get_IsSolved(), c.solvedAfter) << c.held;
    }
}

// The slider starts at x = 2 and the follower gets half of the distance from there, whichever side
// it is on: at 3 and at 1 the distance is 1, so both give 5 + 0.5 = 5.5. The offset is worked out
// afresh and not added up, or going from 3 to 1 would raise it further.
TEST_F(NotchedSliderTest, TheFollowerMovesByTheDistanceTravelledSoOnlyAwayFromItsStart)
{
    Slider(4.0f, 5, false);
    qv::Ref<TarvoEngine::GameObject> panel = Make("Panel");
    panel->get_transform()->set_localPosition(Vector3{0, 5, 0});
    slider->follower = panel->get_transform();
    slider->followerDirection = Vector3{0, 1, 0};
    slider->followerScale = 0.5f;
    slider->get_transform()->set_localPosition(Vector3{2, 0, 0});
    Begin();
    slider->targetNotch = 9;
    const struct
    {
        float at;
        float followerY;
    } cases[] = {{2.0f, 5.0f}, {3.0f, 5.5f}, {1.0f, 5.5f}, {4.0f, 6.0f}};
    for (const auto& c : cases)
    {
        slider->get_transform()->set_localPosition(Vector3{c.at, 0, 0});
        Frame();
        EXPECT_NEAR(panel->get_transform()->get_localPosition().y, c.followerY, 1e-5f) << c.at;
    }
}

// Passing false to SetParent keeps the local values, so the slider sits at local x = 3 on a rail
// whose x axis points along the world's z. As it was placed at target notch 3 with a spacing of 1,
// its start is 3 - 3 * 1 = 0.
TEST_F(NotchedSliderTest, TheOffsetAlongTheAxisCountsFromTheInitialPlaceInTheParentsFrame)
{
    qv::Ref<TarvoEngine::GameObject> rail = Make("Rail");
    rail->get_transform()->set_rotation(TarvoEngine::Quaternion::AngleAxis(90.0f, Vector3::get_up()));
    Slider(4.0f, 5, false);
    slider->get_transform()->SetParent(rail->get_transform(), false);
    slider->get_transform()->set_localPosition(Vector3{3, 0, 0});
    slider->placedAtTarget = true;
    slider->targetNotch = 3;
    Begin();
    EXPECT_NEAR(X(), 0.0f, 1e-5f) << "the start notch 0, three spacings before the placed target";
    EXPECT_NEAR(slider->GetOffsetAlongAxis(), -3.0f, 1e-5f) << "from the initial place, not the start";
    slider->get_transform()->set_localPosition(Vector3{4, 0, 0});
    EXPECT_NEAR(slider->GetOffsetAlongAxis(), 1.0f, 1e-5f);
}

// At 2.8 with a spacing of 1 the nearest notch is 3. A slider that does not snap reports 0 from
// the same place, so a handler cannot tell that from a release at notch 0.
TEST_F(NotchedSliderTest, ReleasedCarriesTheNearestNotchOrZeroWhenNotSnapping)
{
    const struct
    {
        bool snap;
        int32_t notch;
    } cases[] = {{true, 3}, {false, 0}};
    for (const auto& c : cases)
    {
        Slider(4.0f, 5, false);
        slider->snapToNotches = c.snap;
        Begin();
        slider->get_transform()->set_localPosition(Vector3{2.8f, 0, 0});
        std::vector<int32_t> seen;
        // The handler holds `seen` by reference, so the release has to come within the same pass
        // of the loop. Comparing the whole list also shows that the event is raised exactly once.
        slider->add_Released(qv::MakeDelegateFromLambda<Game::NotchEventHandler>(
            [&seen](qv::Ref<System::Object>, qv::Ref<Game::NotchEventArgs> args)
            { seen.push_back(args->get_Notch()); }));
        qv::Ref<Game::TouchInfo> touch = TouchAt(Vector3{2.8f, 0, 0});
        receiver->AddTouch(touch);
        receiver->RemoveTouch(touch);
        EXPECT_EQ(seen, std::vector<int32_t>{c.notch}) << c.snap;
    }
}

// The spacing is 1, so the limit is 0.5. At 3.0 the slider rests right on a notch and still
// clicks, so the distance to the nearest notch is not what counts. The counts add up over the
// cases: 0, then 3, then 3 more.
TEST_F(NotchedSliderTest, ASliderThatDoesNotSnapClicksInEveryFrameBeyondHalfASpacing)
{
    Slider(4.0f, 5, false);
    slider->snapToNotches = false;
    slider->snapSpeed = 0.0f;
    Begin();
    const struct
    {
        float at;
        int clicks; // after three frames resting there
    } cases[] = {{0.4f, 0}, {0.6f, 3}, {3.0f, 6}};
    for (const auto& c : cases)
    {
        slider->get_transform()->set_localPosition(Vector3{c.at, 0, 0});
        Frames(3);
        EXPECT_EQ(PooledWith(click), c.clicks) << c.at;
    }
}

// The nearest notch changes at 0.5 and at 1.5. The slider ends at 2.4, short of the next change at
// 2.5, so two clicks are due however many frames are spent near each notch.
TEST_F(NotchedSliderTest, ASnappingSliderClicksOncePerNotchPassed)
{
    Slider(4.0f, 5);
    slider->targetNotch = 9;
    qv::Ref<Game::TouchInfo> touch = Drag(0.3f);
    for (int i = 0; i < 8; ++i)
    {
        MoveTo(touch, Vector3{0.3f * float(i + 2), 0, 0});
        // The frame runs before the touch update, so each step uses the velocity of the previous
        // one. Eight frames at 3 units a second give 8 * 0.3 = 2.4, one step behind the finger at
        // 2.7.
        Frame();
        receiver->UpdateTouch(touch);
    }
    EXPECT_NEAR(X(), 2.4f, 1e-3f);
    EXPECT_EQ(PooledWith(click), 2) << "into notches 1 and 2";
}

// At least two notches and a length above zero are needed, since the spacing divides by count - 1.
// The last case matters for how the check is written: NaN compares false with everything, so a
// test for length <= 0 alone would let it through.
TEST_F(NotchedSliderTest, ABadNotchCountOrLengthIsReportedOnceAndNothingMoves)
{
    FailedAsserts asserted;
    const struct
    {
        int32_t notches;
        float length;
    } cases[] = {{1, 2.0f}, {0, 2.0f}, {-3, 2.0f}, {3, 0.0f}, {3, -1.0f}, {3, std::nanf("")}};
    for (const auto& c : cases)
    {
        asserted.clear();
        LogLines().clear();
        Slider(c.length, c.notches, false);
        slider->get_transform()->set_localPosition(Vector3{0.5f, 0, 0});
        Begin();
        // An ASSERT and not an EXPECT, as the next line reads the first entry and must not run on
        // an empty list.
        ASSERT_EQ(asserted.size(), 1u) << c.notches << " " << c.length;
        EXPECT_NE(asserted[0].find("Drawer Notches"), std::string::npos);
        EXPECT_EQ(std::count_if(LogLines().begin(), LogLines().end(),
                                [](const std::string& l)
                                { return l[0] == '2' && l.find("Drawer Notches") != std::string::npos; }),
                  1);
        qv::Ref<Game::TouchInfo> touch = TouchAt(Vector3{0.5f, 0, 0});
        receiver->AddTouch(touch);
        EXPECT_EQ(receiver->get_TouchCount(), 0) << "no drag is taken";
        // Called directly, past the enabled check in Frame, so the slider has to refuse to move by
        // itself whether or not it is still enabled.
        slider->Update();
        EXPECT_FLOAT_EQ(X(), 0.5f) << "no move";
        EXPECT_EQ(slider->GetNearestNotch(), 0);
        EXPECT_EQ(asserted.size(), 1u) << "reported once";
    }
}

// The velocity is a move divided by the frame time, so a time of 0 would give an infinite or NaN
// velocity, and that would spoil the position in the next frame. In both cases the drag is dropped
// and the velocity before it stays.
TEST_F(NotchedSliderTest, ADragInAFrameOfNoTimeOrOnAPlaneTheCameraLooksAlongKeepsTheVelocity)
{
    const struct
    {
        const char* what;
        Vector3 direction;
        float dt;
    } cases[] = {{"frame of time 0", Vector3{1, 0, 0}, 0.0f}, {"axis along the view", Vector3{0, 0, 1}, 0.1f}};
    for (const auto& c : cases)
    {
        Slider(4.0f, 5, false);
        slider->slideDirection = c.direction;
        slider->targetNotch = 9;
        Begin();
        qv::Ref<Game::TouchInfo> touch = Drag(0.2f);
        const Vector3 before = slider->get_Velocity();
        s_DeltaTime = c.dt;
        MoveTo(touch, Vector3{0.6f, 0.3f, 0});
        receiver->UpdateTouch(touch);
        const Vector3 after = slider->get_Velocity();
        EXPECT_EQ(after.x, before.x) << c.what;
        EXPECT_EQ(after.z, before.z) << c.what;
        EXPECT_TRUE(TarvoEngine::IsFinite(after)) << c.what;
        Frame(c.dt);
        EXPECT_TRUE(TarvoEngine::IsFinite(slider->get_transform()->get_localPosition())) << c.what;
    }
}
// The end stops every straight slider shares: only past an end and still heading out is the slider
// put on that end and stopped; the travel is the caller's, so the object's own place does not count.
TEST_F(NotchedSliderTest, TheEndStopsHoldOnlyPastAnEndWhileHeadingOut)
{
    using Stop = Game::NotchedSlider::EndStop;
    // The ends are 3 apart along y, matching the travel of 3 passed below. `away` lies on neither
    // end, so a transform that was not touched can be told from one put on an end.
    const Vector3 start{1, 2, 0}, end{1, 5, 0}, away{7, 7, 7}, up{0, 1, 0};
    const float nan = std::nanf("");
    const struct
    {
        const char* what;
        float along;
        Vector3 velocity;
        Stop stop;
    } cases[] = {
        {"past the end heading out", 3.5f, Vector3{0, 2, 0}, Stop::End},
        {"past the end heading out, sideways too", 3.5f, Vector3{4, 0.5f, 0}, Stop::End},
        {"past the end heading back", 3.5f, Vector3{0, -2, 0}, Stop::None},
        {"past the end at rest", 3.5f, Vector3{0, 0, 0}, Stop::None},
        {"past the end moving only across the axis", 3.5f, Vector3{3, 0, 0}, Stop::None},
        {"on the end heading out", 3.0f, Vector3{0, 2, 0}, Stop::None},
        {"before the start heading out", -0.5f, Vector3{0, -2, 0}, Stop::Start},
        {"before the start heading back", -0.5f, Vector3{0, 2, 0}, Stop::None},
        {"on the start heading out", 0.0f, Vector3{0, -2, 0}, Stop::None},
        {"inside heading out", 1.5f, Vector3{0, 2, 0}, Stop::None},
        {"a travel that is not a number", nan, Vector3{0, 2, 0}, Stop::None},
    };
    qv::Ref<TarvoEngine::Transform> moved = Make("End Stop")->get_transform();
    for (const auto& c : cases)
    {
        // One transform serves all cases, so it is moved away each time or a stop in one case
        // would show up in the next.
        moved->set_localPosition(away);
        // StopAtEnds changes the velocity through its reference, so it gets a copy and the case
        // keeps the original to compare with. A stop clears the whole velocity, the part across
        // the axis too: {4, 0.5, 0} becomes zero.
        Vector3 velocity = c.velocity;
        EXPECT_EQ(Game::NotchedSlider::StopAtEnds(moved, up, c.along, 3.0f, start, end, velocity), c.stop) << c.what;
        const Vector3 at = moved->get_localPosition();
        const Vector3 want = c.stop == Stop::End ? end : c.stop == Stop::Start ? start : away;
        const Vector3 left = c.stop == Stop::None ? c.velocity : Vector3{0, 0, 0};
        // Exact comparison is right here, since a stop assigns the end and a zero velocity, and no
        // stop leaves both as they were.
        EXPECT_TRUE(at.x == want.x && at.y == want.y && at.z == want.z) << c.what;
        EXPECT_TRUE(velocity.x == left.x && velocity.y == left.y && velocity.z == left.z) << c.what;
    }
}
// The slide loop every straight slider shares: a playing loop stops only when all but still and let
// go, else its volume follows the speed up to full; a full-volume speed of 0 or less plays it full
// (never a volume that is not a number); a loop that does not play is left alone.
TEST_F(NotchedSliderTest, TheSlideLoopStopsWhenStillAndLetGoElseFollowsTheSpeed)
{
    // The volume is speed over full-volume speed, held to at most 1: {0, 0.6, 0.8} has speed 1,
    // and 1 / 2 = 0.5, while 9 / 3 = 3 gives 1. With both speeds 0 the division would be 0 / 0, so
    // that case expects full volume.
    const struct
    {
        const char* what;
        bool playing;
        Vector3 velocity;
        bool held;
        float fullVolumeSpeed;
        bool plays;
        float volume;
    } cases[] = {
        {"still and let go", true, Vector3{0.005f, 0, 0}, false, 3.0f, false, 0.5f},
        {"still but held", true, Vector3{0, 0, 0}, true, 3.0f, true, 0.0f},
        {"slow and let go", true, Vector3{0, 0.6f, 0.8f}, false, 2.0f, true, 0.5f},
        {"faster than full", true, Vector3{0, 0, -9}, true, 3.0f, true, 1.0f},
        {"a full-volume speed of 0", true, Vector3{0, 0, 0}, true, 0.0f, true, 1.0f},
        {"a negative full-volume speed", true, Vector3{1, 0, 0}, false, -2.0f, true, 1.0f},
        {"not playing", false, Vector3{1, 0, 0}, false, 2.0f, false, 0.5f},
    };
    qv::Ref<TarvoEngine::AudioSource> loop = Make("Slide Loop")->AddComponent<TarvoEngine::AudioSource>();
    loop->set_clip(Clip("slide.wav", 5.0f));
    loop->set_loop(true);
    for (const auto& c : cases)
    {
        // Set again for each case, so a loop that is stopped or was not playing shows by its 0.5
        // that its volume was left alone.
        loop->set_volume(0.5f);
        if (c.playing)
            loop->Play();
        else
            loop->Stop();
        Game::NotchedSlider::FollowSlideLoop(loop, c.velocity, c.held, c.fullVolumeSpeed);
        EXPECT_EQ(loop->get_isPlaying(), c.plays) << c.what;
        EXPECT_FLOAT_EQ(loop->get_volume(), c.volume) << c.what;
    }
    Game::NotchedSlider::FollowSlideLoop(nullptr, Vector3{1, 0, 0}, false, 3.0f); // no loop: nothing to do
}
} // namespace GameTest::NotchedSliderSuite
