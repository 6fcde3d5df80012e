// The track slider on the user's path: touches through its receiver, frames of a set time, one-shot
// knocks counted at the sound pool. Placement and unclamped positions, a flick to the end and the
// end zone's knocks, damping, sliding by itself, forced moves, the solve test while held and on
// release, moving the solved point, the saved record (and a hostile one), bad track set-ups and a
// drag in a frame of time 0.
#include "Game/Scripts/PuzzleItems/PuzzleItemSlider.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <cmath>

namespace GameTest
{
namespace
{
using TarvoEngine::Vector3;

// Each call of Slider() replaces the three fields, and the other helpers act on the newest slider.
// Updating the receiver turns a finger's move into a speed, and the position follows in the next
// Frame, so a test makes its touch first and then runs frames. The frame time is shared through
// s_DeltaTime and keeps its last value until something sets it again. X() is local to the parent,
// so tests with a parent read the world position instead.
class SliderTest : public PuzzleFixture
{
  protected:
    // A slider at the origin along +x, `length` long, with a receiver and a knock clip.
    qv::Ref<Game::PuzzleItemSlider> Slider(float length, float startFraction = 0.0f, bool start = true)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Drawer");
        receiver = Add<Game::TouchReceiver>(go);
        slider = Add<Game::PuzzleItemSlider>(go);
        // The axis has length 2, yet a track of length 2 started at 0.5 stands at x = 1: the axis
        // gives the direction alone and slideLength the distance.
        slider->slideAxis = Vector3{2, 0, 0};
        slider->slideLength = length;
        slider->startFraction = startFraction;
        knock = Clip("knock.wav", 5.0f);
        slider->endClip = knock;
        // With start false the caller first sets a parent or further fields, then calls Start
        // itself.
        if (start)
        {
            slider->Start();
            slider->SetState(2);
        }
        return slider;
    }
    // One frame of dt seconds, as the engine runs it (nothing while switched off).
    void Frame(float dt = 0.1f)
    {
        s_DeltaTime = dt;
        // Update is called by hand, so this test does the engine's part. Without it, a slider that
        // solved and switched itself off would still be updated by the loops below.
        if (slider->get_enabled())
            slider->Update();
    }
    // A finger lands on the slider, moves by `by` along the track in a frame of dt and lifts.
    void Flick(float by, float dt = 0.1f)
    {
        const Vector3 at = slider->get_transform()->get_position();
        qv::Ref<Game::TouchInfo> touch = TouchAt(at);
        receiver->AddTouch(touch);
        // The time has to be set before the receiver is updated, since the speed is the move over
        // the frame time: 0.1 in 0.1 s gives 1 per second, which the slider keeps after the lift.
        s_DeltaTime = dt;
        MoveTo(touch, at + Vector3{by, 0, 0});
        receiver->UpdateTouch(touch);
        receiver->RemoveTouch(touch);
    }
    // A finger lands and lifts: the slider stops where it is.
    void Catch()
    {
        // There is no move between landing and lifting, so the finger leaves a speed of 0 behind.
        qv::Ref<Game::TouchInfo> touch = TouchAt(slider->get_transform()->get_position());
        receiver->AddTouch(touch);
        receiver->RemoveTouch(touch);
    }
    float X() { return slider->get_transform()->get_localPosition().x; }
    float Speed() { return slider->get_Velocity().x; }

    qv::Ref<Game::TouchReceiver> receiver;
    qv::Ref<Game::PuzzleItemSlider> slider;
    qv::Ref<TarvoEngine::AudioClip> knock;
};

TEST_F(SliderTest, StartsAtItsStartFractionAndReportsTheTrackFractionUnclamped)
{
    Slider(2.0f, 0.5f);
    EXPECT_FLOAT_EQ(X(), 1.0f);
    EXPECT_FLOAT_EQ(slider->GetPosition(), 0.5f);
    EXPECT_FLOAT_EQ(slider->GetPredictedPosition(), 0.5f);

    // Overshot the end while already heading back in (a forced run to the start in a long frame):
    // not snapped, reported past 1 until back on the track.
    Slider(1.0f, 0.9f);
    slider->autoSlide = true;
    slider->solveTolerance = 0.0f;
    qv::Ref<Game::TouchInfo> touch = TouchAt(Vector3{0.9f, 0, 0});
    receiver->AddTouch(touch);
    MoveTo(touch, Vector3{0.95f, 0, 0});
    receiver->UpdateTouch(touch);
    EXPECT_NEAR(Speed(), 0.5f, 1e-3f);
    slider->ForceMove(0.0f);
    EXPECT_EQ(receiver->get_TouchCount(), 0) << "a forced move releases the touches";
    Frame(0.5f);
    // 0.9 + 0.5 * 0.5 = 1.15: the long frame still moves by the old outward speed, then turns the
    // speed round. Past the end but heading inwards, the slider is not put back to 1.
    EXPECT_NEAR(slider->GetPosition(), 1.15f, 1e-3f);
    EXPECT_LT(Speed(), 0.0f);
    Frame(0.1f);
    EXPECT_GT(slider->GetPosition(), 1.0f);
    for (int i = 0; i < 40; ++i)
        Frame(0.1f);
    EXPECT_EQ(X(), 0.0f) << "the forced run ends exactly on the start point";
}

TEST_F(SliderTest, AFlickStopsExactlyAtTheEndWithOneKnockAndKnocksAgainOnlyAfterLeavingTheEndZone)
{
    Slider(1.0f);
    // Without damping the speed stays 1 and a frame covers 0.1, so ten of the fifteen frames reach
    // the end. Tolerance 0 keeps the arrival from solving, which would switch the slider off
    // before the later flicks.
    slider->damping = 0.0f;
    slider->solveTolerance = 0.0f;
    Flick(0.1f);
    EXPECT_NEAR(Speed(), 1.0f, 1e-3f);
    for (int i = 0; i < 15; ++i)
        Frame();
    // Compared exactly: added steps of 0.1 need not sum to 1 in float, so the slider has to be put
    // on the end point, not just come near it.
    EXPECT_EQ(X(), 1.0f);
    EXPECT_EQ(slider->get_Velocity().get_sqrMagnitude(), 0.0f);
    EXPECT_EQ(PooledWith(knock), 1);

    // One frame after the flick, -0.005 leaves the slider at 0.995, still in the end zone, and
    // -0.1 leaves it at 0.9, outside it. Only the second re-arms the knock.
    const struct
    {
        const char* step;
        float back; // the inward flick, then one frame and a catch
        int knocks; // after the next flick out to the end
    } steps[] = {{"back within the end zone", -0.005f, 1}, {"back out of the end zone", -0.1f, 2}};
    int before = 1;
    for (const auto& s : steps)
    {
        Flick(s.back);
        Frame();
        Catch();
        EXPECT_EQ(PooledWith(knock), before) << s.step << ": no knock on the way in";
        Flick(0.2f);
        for (int i = 0; i < 5; ++i)
            Frame();
        EXPECT_EQ(X(), 1.0f) << s.step;
        EXPECT_EQ(PooledWith(knock), s.knocks) << s.step;
        before = s.knocks;
    }
    EXPECT_FALSE(slider->get_IsSolved());
}

TEST_F(SliderTest, DampingOf80PercentKeeps20PercentOfTheSpeedAfterOneSecond)
{
    // The flick gives 2 per second, so one second covers less than 2 units and the end of this
    // track plays no part.
    Slider(100.0f);
    slider->solveTolerance = 0.0f;
    Flick(0.2f);
    const float start = Speed();
    for (int i = 0; i < 10; ++i)
        Frame(0.1f);
    // The speed falls from 2 to 0.4. Spread evenly over ten frames, that is a factor of about
    // 0.851 each, 0.2 to the power 0.1.
    EXPECT_NEAR(Speed() / start, 0.2f, 1e-4f);
}

TEST_F(SliderTest, SlidingByItselfReachesTheTopSpeedAfterTheAccelerationTimeUnlessRestingOnItsStart)
{
    // The speed grows by 0.2 a frame, 0.8 after four and 1 after five, so the run-up takes 0.5 s.
    // Starting at x = 5 of 10 leaves room enough that the end is not met in the ten frames.
    const struct
    {
        float startFraction;
        float speedAfterFour, speedAfterFive;
    } cases[] = {{0.5f, 0.8f, 1.0f}, {0.0f, 0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        Slider(10.0f, c.startFraction, false);
        slider->autoSlide = true;
        slider->solveTolerance = 0.0f;
        slider->Start();
        for (int i = 0; i < 4; ++i)
            Frame(0.1f);
        EXPECT_NEAR(Speed(), c.speedAfterFour, 1e-5f) << c.startFraction;
        Frame(0.1f);
        EXPECT_FLOAT_EQ(Speed(), c.speedAfterFive) << c.startFraction;
        for (int i = 0; i < 5; ++i)
            Frame(0.1f);
        EXPECT_FLOAT_EQ(Speed(), c.speedAfterFive) << "never past the top speed";
        if (c.startFraction == 0.0f)
        {
            EXPECT_EQ(X(), 0.0f);
        }
    }
}

TEST_F(SliderTest, ForcedMovesRunToTheirEndAndRefuseTouches)
{
    // The target picks an end, not a stopping place: 0.5 is where the slider already stands, and
    // it still runs on to 1, as it does for 7.
    const struct
    {
        float target;
        float end;
        bool solves;
    } cases[] = {{0.0f, 0.0f, false}, {0.5f, 1.0f, true}, {7.0f, 1.0f, true}};
    for (const auto& c : cases)
    {
        Slider(1.0f, 0.5f);
        slider->autoSlide = true;
        qv::Ref<Game::TouchInfo> held = TouchAt(Vector3{0.5f, 0, 0});
        receiver->AddTouch(held);
        slider->ForceMove(c.target);
        EXPECT_EQ(receiver->get_TouchCount(), 0);
        receiver->AddTouch(TouchAt(Vector3{0.5f, 0, 0}, 1));
        EXPECT_EQ(receiver->get_TouchCount(), 0) << "a touch during the move is released at once";
        for (int i = 0; i < 40; ++i)
            Frame(0.1f);
        EXPECT_EQ(X(), c.end) << c.target;
        EXPECT_EQ(slider->get_IsSolved(), c.solves) << c.target;
        // Arriving at the start solves nothing, so there the move stays in force and the slider
        // stays switched on.
        EXPECT_EQ(slider->get_IsForced(), !c.solves) << "solving ends the forced move";
        EXPECT_EQ(slider->get_enabled(), !c.solves);
    }
}

TEST_F(SliderTest, HeldOnTheSolvedPointItSolvesOnlyOnReleaseAndAMovedPointUnsolvesAndSwitchesItOn)
{
    Slider(1.0f, 0.5f);
    // The slider starts on its solved point, so the position is right from the first frame and the
    // finger alone holds the solve back.
    slider->solvedPosition = 0.5f;
    qv::Ref<Game::TouchInfo> touch = TouchAt(Vector3{0.5f, 0, 0});
    receiver->AddTouch(touch);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_FALSE(slider->get_IsSolved());
    receiver->RemoveTouch(touch);
    Frame();
    EXPECT_TRUE(slider->get_IsSolved());
    EXPECT_EQ(slider->get_State(), 0);
    EXPECT_FALSE(slider->get_enabled());

    // 1.5 lies past the track and is clamped to 1. The slider still stands at 0.5, which no longer
    // counts as solved.
    slider->ChangeSolvedPosition(1.5f);
    EXPECT_FALSE(slider->get_IsSolved());
    EXPECT_TRUE(slider->get_enabled());
    EXPECT_EQ(slider->get_State(), 0) << "the item state is the graphs' to change";
    EXPECT_FLOAT_EQ(slider->solvedPosition, 1.0f);
}

TEST_F(SliderTest, ALoadedRecordPlacesItAtRestAndAHostileOneKeepsOrClampsItsValues)
{
    FailedAsserts asserted;
    Slider(1.0f);
    slider->solveTolerance = 0.0f;
    slider->damping = 0.0f;
    Flick(0.03f);
    for (int i = 0; i < 2; ++i)
        Frame();
    // Forced before the save, so the record holds a pending target as well as a position, and the
    // load has to bring back both. The speed is not brought back.
    slider->ForceMove(0.5f);
    qv::Ref<Game::SavedState> saved = slider->CreateState();
    slider->SaveState(saved);
    ASSERT_EQ(saved->GetClass(), qv::TypeOf<Game::PuzzleItemSlider::State>());
    EXPECT_EQ(qv::FullNameOf(saved->GetClass()), "PuzzleItemSlider+State");
    const float savedX = X();
    Flick(0.1f);
    Frame();
    slider->LoadState(saved, 1);
    EXPECT_EQ(X(), savedX);
    EXPECT_EQ(slider->get_Velocity().get_sqrMagnitude(), 0.0f);
    EXPECT_TRUE(slider->get_IsForced());
    EXPECT_TRUE(asserted.empty());

    auto hostile = qv::As<Game::PuzzleItemSlider::State>(saved);
    const float nan = std::nanf("");
    // A NaN has no nearest valid value, so the position stays as it is, while 3 and -2 are clamped
    // to 1 and 0. The three bad values together give one failed assertion and one log line.
    hostile->localPosition = Vector3{nan, 0, 0};
    hostile->solvedPosition = 3.0f;
    hostile->forcedTarget = -2.0f;
    // Cleared so that the count below covers this load alone.
    LogLines().clear();
    slider->LoadState(hostile, 1);
    EXPECT_EQ(X(), savedX) << "a non-finite position keeps the current one";
    EXPECT_FLOAT_EQ(slider->solvedPosition, 1.0f);
    ASSERT_EQ(asserted.size(), 1u);
    EXPECT_NE(asserted[0].find("Drawer"), std::string::npos);
    EXPECT_EQ(std::count_if(LogLines().begin(), LogLines().end(),
                            [](const std::string& l) { return l[0] == '2' && l.find("Drawer") != std::string::npos; }),
              1);
    slider->autoSlide = true;
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(X(), 0.0f) << "the clamped forced target 0 runs it to the start";
}

TEST_F(SliderTest, AReparentedSliderKeepsItsWorldPlaceAndItsTrack)
{
    qv::Ref<TarvoEngine::GameObject> railA = Make("Rail A");
    qv::Ref<TarvoEngine::GameObject> railB = Make("Rail B");
    // Rail B is shifted and turned by a quarter, so the same local position or direction means
    // another place under it. The slider has to convert its track and speed, not just its
    // position.
    railB->get_transform()->set_position(Vector3{10, 0, 0});
    railB->get_transform()->set_rotation(TarvoEngine::Quaternion::AngleAxis(90.0f, Vector3::get_up()));
    Slider(2.0f, 0.0f, false);
    slider->get_transform()->SetParent(railA->get_transform(), false);
    slider->Start();
    slider->damping = 0.0f;
    slider->solveTolerance = 0.0f;
    Flick(0.1f);
    // A speed of 1 for 0.5 s puts it at world x = 0.5, a quarter of the way along the track.
    Frame(0.5f);
    const Vector3 world = slider->get_transform()->get_position();
    const float along = slider->GetPosition();
    slider->Reparent(railB->get_transform());
    EXPECT_EQ(slider->get_transform()->get_parent().get(), railB->get_transform().get());
    EXPECT_NEAR(slider->get_transform()->get_position().x, world.x, 1e-4f);
    EXPECT_NEAR(slider->get_transform()->get_position().z, world.z, 1e-4f);
    EXPECT_NEAR(slider->GetPosition(), along, 1e-4f);
    // The track still runs along world +x: the slider ends at world x = 2.
    slider->damping = 0.0f;
    // No new flick is given, so the earlier speed has to carry over. At 1 per second the remaining
    // 1.5 takes three frames; a speed left in Rail A's local terms would run along world z
    // instead.
    for (int i = 0; i < 20; ++i)
        Frame(0.5f);
    EXPECT_NEAR(slider->get_transform()->get_position().x, 2.0f, 1e-4f);
    EXPECT_NEAR(slider->GetPosition(), 1.0f, 1e-4f);
}

TEST_F(SliderTest, ATrackOfNoLengthIsAssertedNamingTheObjectAndSwitchedOff)
{
    FailedAsserts asserted;
    // NaN compares false with every number, so a plain test for length <= 0 would let it through.
    for (float length : {0.0f, -1.0f, std::nanf("")})
    {
        asserted.clear();
        Slider(length, 0.5f);
        EXPECT_FALSE(slider->get_enabled()) << length;
        ASSERT_EQ(asserted.size(), 1u) << length;
        EXPECT_NE(asserted[0].find("Drawer"), std::string::npos);
        EXPECT_EQ(slider->GetPosition(), 0.0f);
        // Called directly, past the enabled test in Frame(), so the position must stay finite even
        // if a switched-off slider is updated.
        slider->Update();
        EXPECT_TRUE(std::isfinite(X()));
    }
}

TEST_F(SliderTest, ADragInAFrameOfTimeZeroLeavesPositionAndRecordFinite)
{
    Slider(1.0f, 0.25f);
    qv::Ref<Game::TouchInfo> touch = TouchAt(Vector3{0.25f, 0, 0});
    receiver->AddTouch(touch);
    // The finger moves 0.25 in no time. Dividing by that time would give an infinite speed, which
    // would spread to the position and the record.
    s_DeltaTime = 0.0f;
    MoveTo(touch, Vector3{0.5f, 0, 0});
    receiver->UpdateTouch(touch);
    Frame(0.0f);
    EXPECT_EQ(slider->get_Velocity().get_sqrMagnitude(), 0.0f);
    EXPECT_FLOAT_EQ(slider->GetPosition(), 0.25f);
    s_DeltaTime = 0.1f;
    // The finger has not moved again, yet its 0.25 is not lost: taken over 0.1 s it gives 2.5 per
    // second, which carries the slider from 0.25 to 0.5.
    receiver->UpdateTouch(touch);
    Frame(0.1f);
    EXPECT_NEAR(slider->GetPosition(), 0.5f, 1e-3f) << "the next frame with time follows the finger";
    qv::Ref<Game::SavedState> saved = slider->CreateState();
    slider->SaveState(saved);
    Vector3 p = qv::As<Game::PuzzleItemSlider::State>(saved)->localPosition;
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}
} // namespace
} // namespace GameTest
