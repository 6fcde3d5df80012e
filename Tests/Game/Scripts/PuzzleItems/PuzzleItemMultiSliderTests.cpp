// The pull rod on the user's path: touches through its receiver, frames of a set time, a linked
// item solved or not, and the platform code through GameTest::ScopedPlatform. Held at the solved
// position and let go on each platform, let go while moving, the spring-back's speed (and a return
// time of 0 or less), a forced return, the far end, the state changes, the saved record (and hostile
// ones), bad tracks and a drag in a frame of time 0.
#include "Game/Scripts/PuzzleItems/PuzzleItemMultiSlider.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/ScopedPlatform.h"

#include <cmath>
#include <optional>

namespace GameTest
{
namespace PullRodTests
{
using TarvoEngine::Vector3;

class PullRodTest : public PuzzleFixture
{
  protected:
    // A rod pulled along +x by up to 1, solved at the far end, linked to one plain item.
    qv::Ref<Game::PuzzleItemMultiSlider> Rod(float length = 1.0f, bool withReceiver = true)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Rod");
        receiver = withReceiver ? Add<Game::TouchReceiver>(go) : nullptr;
        rod = Add<Game::PuzzleItemMultiSlider>(go);
        rod->axis = Vector3{0.5f, 0, 0};
        rod->length = length;
        linked = Add<Game::PuzzleItem>(Make("Linked"));
        rod->linkedItems->Add(linked);
        rod->linkedItems->Add(nullptr); // an empty entry counts for nothing
        slide = Clip("slide.wav", 0.5f);
        rod->slideClip = slide;
        rod->Start();
        return rod;
    }
    void Frame(float dt = 0.1f)
    {
        s_DeltaTime = dt;
        if (rod->get_enabled())
            rod->Update();
    }
    void Frames(int n, float dt = 0.1f)
    {
        for (int i = 0; i < n; ++i)
            Frame(dt);
    }
    qv::Ref<Game::TouchInfo> Grab()
    {
        finger = rod->get_transform()->get_position();
        qv::Ref<Game::TouchInfo> touch = TouchAt(finger);
        receiver->AddTouch(touch);
        return touch;
    }
    // The held finger moves by `by` along the track in a frame of dt, and the frame runs.
    void Drag(const qv::Ref<Game::TouchInfo>& touch, float by, float dt = 0.1f)
    {
        s_DeltaTime = dt;
        finger = finger + Vector3{by, 0, 0};
        MoveTo(touch, finger);
        receiver->UpdateTouch(touch);
        Frame(dt);
    }
    // Pulled out to the solved position and held there a frame.
    qv::Ref<Game::TouchInfo> PullOut()
    {
        qv::Ref<Game::TouchInfo> touch = Grab();
        Drag(touch, 1.0f);
        Drag(touch, 0.0f);
        return touch;
    }
    void Place(float x) { rod->get_transform()->set_localPosition(Vector3{x, 0, 0}); }
    float X() { return rod->get_transform()->get_localPosition().x; }

    qv::Ref<Game::TouchReceiver> receiver;
    qv::Ref<Game::PuzzleItemMultiSlider> rod;
    qv::Ref<Game::PuzzleItem> linked;
    qv::Ref<TarvoEngine::AudioClip> slide;
    Vector3 finger;
};

TEST_F(PullRodTest, LetGoAtTheSolvedPositionItSpringsBackOnlyOnThePlayersPlatformUnlessHeld)
{
    ScopedPlatform platform(8);
    const struct
    {
        int32_t platform;
        bool linkedSolved;
        float rests;
        bool solved, hold;
    } rows[] = {
        {8, false, 0.0f, false, false}, {8, true, 1.0f, true, true},   {3, false, 1.0f, true, false},
        {3, true, 1.0f, true, true},    {7, false, 1.0f, true, false}, {1, false, 1.0f, true, false},
    };
    for (const auto& row : rows)
    {
        platform.Set(row.platform);
        Rod();
        if (row.linkedSolved)
            linked->Solve();
        EXPECT_FALSE(rod->get_enabled()) << "at rest before a touch";
        qv::Ref<Game::TouchInfo> touch = PullOut();
        EXPECT_EQ(X(), 1.0f);
        EXPECT_TRUE(rod->get_IsSolved()) << "solved while held out, platform " << row.platform;
        EXPECT_EQ(rod->get_Hold(), row.linkedSolved);
        receiver->RemoveTouch(touch);
        Frames(40);
        EXPECT_NEAR(X(), row.rests, 1e-6f) << "platform " << row.platform << " linked " << row.linkedSolved;
        EXPECT_EQ(rod->get_IsSolved(), row.solved) << "platform " << row.platform;
        EXPECT_EQ(rod->get_Hold(), row.hold);
        EXPECT_EQ(rod->get_enabled(), row.rests != 0.0f) << "home and untouched it switches itself off";
    }
}

TEST_F(PullRodTest, LetGoWhileMovingWithNoSpringBackItStaysWhereItWasLeft)
{
    // The finger's last speed does not carry the rod on: off the player's platform it would glide
    // to the far end and solve itself, and held out it would creep home, unsolved but still held.
    ScopedPlatform platform(3);
    const struct
    {
        int32_t platform;
        bool linkedSolved;
        float out, last; // pulled out by `out`, then moved by `last` in the last frame held
    } rows[] = {{3, false, 0.2f, 0.2f}, {8, true, 1.0f, -0.05f}, {3, true, 1.0f, -0.05f}};
    for (const auto& row : rows)
    {
        platform.Set(row.platform);
        Rod();
        if (row.linkedSolved)
            linked->Solve();
        qv::Ref<Game::TouchInfo> touch = Grab();
        Drag(touch, row.out * 0.5f);
        Drag(touch, row.out * 0.5f);
        Drag(touch, row.last);
        const float left = row.out + row.last;
        ASSERT_NEAR(X(), left, 1e-5f);
        ASSERT_NE(rod->get_Velocity().x, 0.0f) << "moving when let go";
        EXPECT_EQ(rod->get_Hold(), row.linkedSolved) << "platform " << row.platform;
        receiver->RemoveTouch(touch);
        Frames(40);
        EXPECT_NEAR(X(), left, 1e-5f) << "platform " << row.platform << " linked " << row.linkedSolved;
        EXPECT_FALSE(rod->get_IsSolved()) << "platform " << row.platform;
    }
}

TEST_F(PullRodTest, ReleasedStillTheSpringBackReachesReturnSpeedInReturnTime)
{
    ScopedPlatform platform(8);
    // The speed back after each frame of 0.1 s, let go still at 0.8 of the way.
    const struct
    {
        float returnTime;
        float speeds[6];
    } rows[] = {
        {0.5f, {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f}},
        {0.0f, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
        {-1.0f, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
        {std::nanf(""), {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    };
    for (const auto& row : rows)
    {
        Rod();
        rod->returnTime = row.returnTime;
        rod->returnSpeed = 1.0f;
        qv::Ref<Game::TouchInfo> touch = Grab();
        Place(0.8f);
        receiver->RemoveTouch(touch);
        for (float speed : row.speeds)
        {
            Frame();
            EXPECT_NEAR(rod->get_Velocity().x, -speed, 1e-5f) << "return time " << row.returnTime;
            EXPECT_TRUE(std::isfinite(X()));
        }
    }
}

TEST_F(PullRodTest, AForcedReturnLetsGoUnsolvesOnTheWayAndRefusesTouchesUntilHome)
{
    ScopedPlatform platform(3); // no spring-back of its own here
    Rod();
    linked->Solve();
    PullOut();
    ASSERT_TRUE(rod->get_IsSolved());
    ASSERT_TRUE(rod->get_Hold());
    rod->ForceReturn();
    EXPECT_EQ(receiver->get_TouchCount(), 0) << "the finger is let go";
    EXPECT_FALSE(rod->get_Hold());
    EXPECT_TRUE(rod->get_Returning());
    Frame();
    EXPECT_FALSE(rod->get_IsSolved()) << "unsolved on the way";
    int frames = 1;
    while (rod->get_Returning() && frames < 100)
    {
        EXPECT_GE(X(), 0.0f);
        Grab();
        EXPECT_EQ(receiver->get_TouchCount(), 0) << "refused at " << X();
        Frame();
        ++frames;
    }
    EXPECT_LT(frames, 100);
    EXPECT_LT(X(), Game::PuzzleItemMultiSlider::kHomeZone) << "back within the home zone";
    Grab();
    EXPECT_EQ(receiver->get_TouchCount(), 1) << "taken again once home";
}

TEST_F(PullRodTest, PulledPastTheFarEndItStopsThereWithNoVelocity)
{
    Rod();
    qv::Ref<Game::TouchInfo> touch = Grab();
    Drag(touch, 3.0f);
    EXPECT_EQ(X(), 1.0f);
    EXPECT_EQ(rod->get_Velocity().x, 0.0f);
    Drag(touch, -5.0f);
    EXPECT_EQ(X(), 0.0f);
    EXPECT_TRUE(rod->get_enabled()) << "held at rest it stays on";
}

TEST_F(PullRodTest, AStateOtherThanActiveStopsTheSoundAndDropsHold)
{
    Rod();
    linked->Solve();
    qv::Ref<Game::TouchInfo> touch = PullOut();
    qv::Ref<TarvoEngine::AudioSource> source = rod->get_gameObject()->GetComponent<TarvoEngine::AudioSource>();
    ASSERT_TRUE(qv::IsLive(source.get()));
    EXPECT_TRUE(source->get_isPlaying());
    ASSERT_TRUE(rod->get_Hold());
    for (int32_t state : {1, 0})
    {
        rod->SetState(2);
        EXPECT_TRUE(rod->get_enabled());
        source->Play();
        Drag(touch, 0.0f);
        ASSERT_TRUE(rod->get_Hold());
        rod->SetState(state);
        EXPECT_FALSE(source->get_isPlaying()) << state;
        EXPECT_FALSE(rod->get_Hold()) << state;
        EXPECT_FALSE(rod->get_enabled()) << state;
    }
}

TEST_F(PullRodTest, ASavedRecordReturnsAndHostileValuesAreKeptOrClamped)
{
    FailedAsserts asserted;
    Rod();
    linked->Solve();
    PullOut();
    qv::Ref<Game::SavedState> saved = rod->CreateState();
    rod->SaveState(saved);
    EXPECT_EQ(qv::FullNameOf(saved->GetClass()), "PuzzleItemMultiSlider+State");
    auto record = qv::As<Game::PuzzleItemMultiSlider::State>(saved);
    ASSERT_FALSE(record.IsNull());
    EXPECT_TRUE(record->hold);
    EXPECT_EQ(record->localPosition.x, 1.0f);

    Rod();
    rod->LoadState(saved, 1);
    EXPECT_EQ(X(), 1.0f);
    EXPECT_TRUE(rod->get_Hold());
    EXPECT_TRUE(rod->get_IsSolved());
    EXPECT_EQ(rod->get_Velocity().x, 0.0f);
    EXPECT_TRUE(asserted.empty());

    const float nan = std::nanf("");
    const struct
    {
        float x, solvedPosition;
        float keeps, solvedAt; // the position and solved position after the load
    } rows[] = {{nan, 0.5f, 1.0f, 0.5f},     {INFINITY, 1.0f, 1.0f, 1.0f}, {0.25f, 1.5f, 0.25f, 1.0f},
                {0.25f, -0.5f, 0.25f, 0.0f}, {0.25f, nan, 0.25f, 1.0f},    {0.25f, INFINITY, 0.25f, 1.0f}};
    for (const auto& row : rows)
    {
        Rod();
        Place(1.0f);
        asserted.clear();
        LogLines().clear();
        record->localPosition = Vector3{row.x, 0, 0};
        record->solvedPosition = row.solvedPosition;
        rod->LoadState(record, 1);
        EXPECT_EQ(X(), row.keeps) << row.x << " " << row.solvedPosition;
        EXPECT_EQ(asserted.size(), 1u) << row.x << " " << row.solvedPosition;
        EXPECT_EQ(WarningLines().size(), 1u);
        // Where the rod now counts as solved shows the solved position it took.
        Place(row.solvedAt);
        qv::Ref<Game::TouchInfo> touch = Grab();
        Drag(touch, 0.0f);
        EXPECT_TRUE(rod->get_IsSolved()) << "solved at " << row.solvedAt;
    }
}

TEST_F(PullRodTest, ABadTrackOrNoReceiverIsReportedOnceAndTheRodNeverMoves)
{
    FailedAsserts asserted;
    const struct
    {
        float length;
        bool receiver;
    } rows[] = {{0.0f, true}, {-1.0f, true}, {std::nanf(""), true}, {INFINITY, true}, {1.0f, false}};
    for (const auto& row : rows)
    {
        asserted.clear();
        LogLines().clear();
        Rod(row.length, row.receiver);
        ASSERT_EQ(asserted.size(), 1u) << row.length;
        EXPECT_NE(asserted[0].find("Rod"), std::string::npos) << "names the object";
        EXPECT_EQ(WarningLines().size(), 1u);
        EXPECT_FALSE(rod->get_enabled());
        if (!row.receiver)
            continue;
        Grab();
        EXPECT_EQ(receiver->get_TouchCount(), 0) << "touches are handed back";
        rod->ForceReturn();
        rod->SetState(2);
        EXPECT_FALSE(rod->get_enabled());
        rod->Update();
        EXPECT_EQ(X(), 0.0f);
        EXPECT_EQ(rod->GetNormalisedPosition(), 0.0f);
    }
}

TEST_F(PullRodTest, ADragInAFrameOfTimeZeroKeepsTheVelocity)
{
    Rod();
    qv::Ref<Game::TouchInfo> touch = Grab();
    s_DeltaTime = 0.1f;
    finger = finger + Vector3{0.2f, 0, 0};
    MoveTo(touch, finger);
    receiver->UpdateTouch(touch);
    EXPECT_NEAR(rod->get_Velocity().x, 2.0f, 1e-3f);
    Drag(touch, 0.3f, 0.0f);
    EXPECT_NEAR(rod->get_Velocity().x, 2.0f, 1e-3f);
    EXPECT_EQ(X(), 0.0f);
    Frame(0.1f);
    EXPECT_NEAR(rod->GetNormalisedPosition(), 0.2f, 1e-3f);
}
} // namespace PullRodTests
} // namespace GameTest
