// The notched slider item on the user's path: touches through its receiver, frames of a set time,
// clicks counted at the sound pool. Settling into the nearer notch and the notch the release
// reports, clicks within the click interval, solving while held or on release, freezing and
// re-enabling, a scene position at the solution notch, the saved record (and a hostile one), bad
// track set-ups and a drag in a frame of time 0.
#include "Game/Scripts/PuzzleItems/PuzzleItemNotchedSlider.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <algorithm>
#include <cmath>

namespace GameTest
{
namespace NotchedItemTests
{
using TarvoEngine::Vector3;

// Counts only the log lines that start with '2' and contain the name, so other log output does not
// disturb a test that expects exactly one warning.
int32_t WarningsOnNotched(const std::string& name)
{
    return int32_t(std::count_if(LogLines().begin(), LogLines().end(),
                                 [&](const std::string& l)
                                 { return !l.empty() && l[0] == '2' && l.find(name) != std::string::npos; }));
}

// Holds the slider under test with its receiver and click clip. Slider() replaces all three, so a
// test that loops over rows gets a new item each time. Drag only moves the finger; the position
// follows in the next Frame.
class NotchedItemTest : public PuzzleFixture
{
  protected:
    // Ten notches over 0.9 along +x from the origin, a receiver and a click clip.
    qv::Ref<Game::PuzzleItemNotchedSlider> Slider(int32_t notches = 10, float length = 0.9f, bool start = true)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Notched");
        receiver = Add<Game::TouchReceiver>(go);
        slider = Add<Game::PuzzleItemNotchedSlider>(go);
        slider->notchCount = notches;
        // The axis gives only a direction: although it is 3 long, the notches still lie 0.1 apart.
        slider->axis = Vector3{3, 0, 0};
        // Ten notches have nine gaps, so 0.9 / 9 puts notch n at x = n * 0.1. The positions in the
        // tests rely on this.
        slider->length = length;
        // No test that keeps this value brings the slider to rest in notch 8, so none of them
        // solves it by accident.
        slider->solutionNotch = 8;
        click = Clip("click.wav", 0.1f);
        slider->notchClip = click;
        // With start false a test can still set fields that Start reads; it then calls Start
        // itself.
        if (start)
        {
            slider->Start();
            slider->SetState(2);
        }
        return slider;
    }
    // Skips Update on a disabled item, as the engine would, so a frozen slider stays put however
    // many frames run.
    void Frame(float dt = 1.0f / 60.0f)
    {
        s_DeltaTime = dt;
        if (slider->get_enabled())
            slider->Update();
    }
    void Frames(int n, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < n; ++i)
            Frame(dt);
    }
    // A finger lands where the slider is.
    qv::Ref<Game::TouchInfo> Grab()
    {
        qv::Ref<Game::TouchInfo> touch = TouchAt(slider->get_transform()->get_position());
        receiver->AddTouch(touch);
        return touch;
    }
    // The held finger moves by `by` along the track in a frame of dt.
    void Drag(const qv::Ref<Game::TouchInfo>& touch, float by, float dt = 0.1f)
    {
        // The time must be set before UpdateTouch, because the velocity is worked out there: 0.1
        // moved in 0.1 s gives 1 per second.
        s_DeltaTime = dt;
        // The target is measured from the slider, not from the finger's last place, so two drags
        // with no frame between them do not add up.
        MoveTo(touch, slider->get_transform()->get_position() + Vector3{by, 0, 0});
        receiver->UpdateTouch(touch);
    }
    void Place(float x) { slider->get_transform()->set_localPosition(Vector3{x, 0, 0}); }
    float X() { return slider->get_transform()->get_localPosition().x; }

    qv::Ref<Game::TouchReceiver> receiver;
    qv::Ref<Game::PuzzleItemNotchedSlider> slider;
    qv::Ref<TarvoEngine::AudioClip> click;
};

TEST_F(NotchedItemTest, ReleasedBetweenNotchesItReportsTheNearestAndSettlesThere)
{
    const struct
    {
        float at;
        // With a spacing of 0.1, 0.349 is 3.49 notches and rounds to 3, while 0.35 lies halfway
        // and goes to the upper notch, 4.
        int32_t notch;
    } rows[] = {{0.349f, 3}, {0.35f, 4}, {0.0f, 0}, {0.9f, 9}, {0.02f, 0}, {0.881f, 9}};
    for (const auto& row : rows)
    {
        Slider();
        slider->snapStiffness = 0.5f;
        slider->damping = 0.9f;
        std::vector<int32_t> reported;
        slider->add_Released(qv::MakeDelegateFromLambda<Game::PuzzleItemNotchedSlider::Handler>(
            [&](qv::Ref<System::Object>, qv::Ref<Game::NotchedSliderEventArgs> e)
            { reported.push_back(e->get_Notch()); }));
        qv::Ref<Game::TouchInfo> touch = Grab();
        // Placed directly, without moving the finger, so the slider has no drag velocity when it
        // is let go.
        Place(row.at);
        receiver->RemoveTouch(touch);
        // Comparing the whole list also proves that the event fired exactly once, during
        // RemoveTouch and before any frame ran.
        EXPECT_EQ(reported, std::vector<int32_t>{row.notch}) << row.at << ": the notch before the snap";
        EXPECT_EQ(X(), row.at) << "not moved by the release itself";
        // Four seconds at 60 frames a second, time for the snap to die down to within 1e-4 of the
        // notch.
        Frames(240);
        EXPECT_EQ(slider->CurrentNotch(), row.notch) << row.at;
        EXPECT_NEAR(X(), row.notch * 0.1f, 1e-4f) << row.at;
        EXPECT_LT(slider->DistanceFromNotch(), 1e-4f);
    }
}

TEST_F(NotchedItemTest, TwoNotchChangesInsideTheClickIntervalClickOnce)
{
    Slider();
    slider->notchClipInterval = 0.5f;
    Frames(1, 1.0f); // long enough at rest for the first click
    qv::Ref<Game::TouchInfo> touch = Grab();
    const struct
    {
        float dt;
        // After the click in the first frame, the next crossings come 0.1 s and 0.4 s later,
        // inside the 0.5 s interval, and stay silent. The fourth comes at 0.6 s and clicks. Silent
        // crossings are dropped, not played later.
        int clicks; // after this frame, the slider crossing one notch in it
    } frames[] = {{0.1f, 1}, {0.1f, 1}, {0.3f, 1}, {0.2f, 2}};
    for (const auto& f : frames)
    {
        Drag(touch, 0.1f, f.dt);
        Frame(f.dt);
        EXPECT_EQ(PooledWith(click), f.clicks) << "at notch " << slider->CurrentNotch();
    }
    EXPECT_EQ(slider->CurrentNotch(), 4);
}

TEST_F(NotchedItemTest, SolvesInTheSolutionNotchWhileHeldOrOnlyOnReleaseAsAsked)
{
    for (bool onRelease : {true, false})
    {
        Slider();
        slider->solutionNotch = 3;
        slider->solveOnRelease = onRelease;
        slider->freezeWhenSolved = false;
        Place(0.3f);
        qv::Ref<Game::TouchInfo> touch = Grab();
        Frame();
        // The same hold gives opposite results: solved at once when solving while held, still
        // unsolved when a release is required.
        EXPECT_EQ(slider->get_IsSolved(), !onRelease) << "held in the solution notch, on release " << onRelease;
        Drag(touch, 0.1f);
        Frame(0.1f);
        EXPECT_EQ(slider->CurrentNotch(), 4);
        EXPECT_FALSE(slider->get_IsSolved()) << "left while held";
        Drag(touch, -0.1f);
        Frame(0.1f);
        // Without this drag of 0 the slider would be let go with the velocity of the move back,
        // -0.1 / 0.1 = -1 per second.
        Drag(touch, 0.0f); // the finger rests before it lifts
        Frame(0.1f);
        receiver->RemoveTouch(touch);
        Frames(120);
        EXPECT_EQ(slider->CurrentNotch(), 3);
        EXPECT_TRUE(slider->get_IsSolved()) << "back and let go, on release " << onRelease;
        if (!onRelease)
        {
            Place(0.5f);
            Frame();
            EXPECT_FALSE(slider->get_IsSolved()) << "leaving unsolves at once, untouched";
        }
    }
}

TEST_F(NotchedItemTest, FreezingWhenSolvedLocksAndDisablesUntilANewSolutionNotch)
{
    Slider();
    slider->solutionNotch = 2;
    slider->stopWhenSolved = true;
    Place(0.2f);
    // No finger is needed here: resting in the solution notch for one frame solves the item.
    Frame();
    EXPECT_TRUE(slider->get_IsSolved());
    EXPECT_EQ(slider->get_State(), 0);
    EXPECT_FALSE(slider->get_enabled());
    const float frozen = X();
    Grab();
    EXPECT_EQ(receiver->get_TouchCount(), 0) << "a new touch is handed back";
    Frames(10);
    EXPECT_EQ(X(), frozen);

    slider->SetSolutionNotch(5);
    EXPECT_FALSE(slider->get_IsSolved());
    EXPECT_TRUE(slider->get_enabled());
    // The slider still rests in notch 2, so a frame with the solution at 5 must not solve it
    // again.
    Frame();
    EXPECT_FALSE(slider->get_IsSolved());
}

TEST_F(NotchedItemTest, StartingAtTheSolutionPutsNotchZeroThatManySpacingsBack)
{
    Slider(10, 0.9f, false);
    slider->get_transform()->set_localPosition(Vector3{1.0f, 0, 0});
    // The scene position 1.0 now stands for notch 3, which puts notch 0 at 1.0 - 3 * 0.1 = 0.7.
    // These fields must be set before Start.
    slider->startsAtSolution = true;
    slider->solutionNotch = 3;
    slider->startNotch = 3;
    slider->Start();
    EXPECT_NEAR(X(), 1.0f, 1e-6f);
    EXPECT_EQ(slider->CurrentNotch(), 3);
    Place(0.7f);
    EXPECT_EQ(slider->CurrentNotch(), 0);
    // The slide distance counts from the scene position, not from notch 0, so it is negative here:
    // 0.7 - 1.0 = -0.3.
    EXPECT_NEAR(slider->GetSlideDistance(), -0.3f, 1e-6f);
}

TEST_F(NotchedItemTest, ASavedPositionReturnsAndANonFiniteOneKeepsTheCurrentWithOneReport)
{
    FailedAsserts asserted;
    Slider();
    Place(0.6f);
    qv::Ref<Game::SavedState> saved = slider->CreateState();
    slider->SaveState(saved);
    EXPECT_EQ(qv::FullNameOf(saved->GetClass()), "PuzzleItemNotchedSlider+State");
    Place(0.1f);
    slider->LoadState(saved, 1);
    EXPECT_EQ(X(), 0.6f);
    EXPECT_TRUE(asserted.empty());

    // The same record as `saved`, seen as its own type, so that its position can be overwritten.
    auto hostile = qv::As<Game::PuzzleItemNotchedSlider::State>(saved);
    for (float bad : {std::nanf(""), INFINITY})
    {
        // Cleared before each load, so the counts below belong to that load alone.
        asserted.clear();
        LogLines().clear();
        hostile->localPosition = Vector3{bad, 0, 0};
        slider->LoadState(hostile, 1);
        EXPECT_EQ(X(), 0.6f) << bad;
        EXPECT_EQ(asserted.size(), 1u) << bad;
        EXPECT_EQ(WarningsOnNotched("Notched"), 1) << bad;
    }
}

TEST_F(NotchedItemTest, ABadTrackIsReportedAtStartAndTheItemDisabledNotMoved)
{
    FailedAsserts asserted;
    const struct
    {
        int32_t notches;
        float length;
    } rows[] = {{1, 0.9f}, {0, 0.9f}, {-3, 0.9f}, {10, 0.0f}, {10, -1.0f}, {10, std::nanf("")}};
    for (const auto& row : rows)
    {
        asserted.clear();
        LogLines().clear();
        Slider(row.notches, row.length);
        // Slider() also calls SetState(2) after Start, so this shows that activating the item does
        // not enable it again.
        EXPECT_FALSE(slider->get_enabled()) << row.notches << " " << row.length;
        EXPECT_EQ(asserted.size(), 1u) << row.notches << " " << row.length;
        EXPECT_EQ(WarningsOnNotched("Notched"), 1);
        Grab();
        EXPECT_EQ(receiver->get_TouchCount(), 0) << "touches are handed back";
        // Called directly, since Frame would skip a disabled item and prove nothing about Update
        // itself.
        slider->Update();
        EXPECT_EQ(X(), 0.0f);
        EXPECT_EQ(slider->CurrentNotch(), 0);
    }
}

TEST_F(NotchedItemTest, ADragInAFrameOfTimeZeroKeepsTheVelocity)
{
    Slider();
    qv::Ref<Game::TouchInfo> touch = Grab();
    Drag(touch, 0.1f, 0.1f);
    EXPECT_NEAR(slider->get_Velocity().x, 1.0f, 1e-3f);
    // Dividing 0.2 by a time of 0 would give no finite velocity, so the earlier 1 per second has
    // to survive.
    Drag(touch, 0.2f, 0.0f);
    EXPECT_NEAR(slider->get_Velocity().x, 1.0f, 1e-3f);
    Frame(0.0f);
    EXPECT_TRUE(std::isfinite(X()));
    Frame(0.1f);
    // The kept velocity moves it 1 * 0.1 = 0.1; the frame of time 0 added nothing.
    EXPECT_NEAR(X(), 0.1f, 1e-3f);
}
} // namespace NotchedItemTests
} // namespace GameTest
