// The pause-animation item over a real legacy clip of 2 s (looping, ramp 1 s, frames of 0.1 s): the
// brake held at full speed stops at the cycle start when the cycle wraps first and freezes where it
// runs out of speed otherwise (a stop within the tolerance of the start solves); the player's own
// platform unsolves an untouched item; the loop follows the speed; bad ramps, a state of length 0
// and a missing state; the record.
#include "Game/Camera/SmallComponents.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemPauseAnim.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/ScopedPlatform.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace GameTest::PauseAnimSuite
{
using TarvoEngine::Vector3;

// Holds the last pitch passed to the replaced audio call; a plain function cannot capture the
// fixture, so the value is static. It begins at -1, outside the speeds of 0 to 1, so a pitch that
// was never set does not look like a valid one.
float& LastPauseAnimPitch()
{
    static float pitch = -1.0f;
    return pitch;
}

// Takes the place of the engine's pitch setter and only records the value; its signature has to
// match the call it replaces.
void RecordPauseAnimPitch(qv::Ref<TarvoEngine::AudioSource>, float pitch)
{
    LastPauseAnimPitch() = pitch;
}

// Build makes the wheel and the item, Frames advances both on a clock kept in now, and Hold and
// Let work the brake through the item's receiver. A test may build several times: the members then
// refer to the newest objects, while now runs on.
class PauseAnimTest : public PuzzleFixture
{
  protected:
    void TearDown() override
    {
        PuzzleFixture::TearDown();
        // Each Build with a clip adds one to this list, and the fixture has to destroy them all
        // itself.
        for (::AnimationClip* clip : legacy)
            DestroySingleObject(clip);
    }
    // The item on "Mechanism", driving the looping clip "Cycle" of `length` s on "Wheel", started and
    // active (speed 0).
    void Build(float length = 2.0f, bool withClip = true)
    {
        qv::Ref<TarvoEngine::GameObject> wheel = Make("Wheel");
        animation = wheel->AddComponent<TarvoEngine::Animation>();
        // The managed component offers no step by a chosen time here, so the frames are driven on
        // the native object.
        native = static_cast<::Animation*>(GetCachedNativePointer(animation.get()));
        if (withClip)
        {
            legacy.push_back(MakeLegacyClip("Cycle", length));
            dynamic_array<PPtr<::AnimationClip>> used(kMemAnimation);
            used.push_back(PPtr<::AnimationClip>(legacy.back()));
            native->SetClips(used);
        }
        qv::Ref<TarvoEngine::GameObject> go = Make("Mechanism");
        receiver = Add<Game::TouchReceiver>(go);
        item = Add<Game::PuzzleItemPauseAnim>(go);
        item->animation = animation;
        item->pressAxis = Vector3{0, 0, 1};
        item->pressDepth = 0.5f;
        item->loopClip = Clip("loop.wav", 1.0f);
        item->Start();
        item->SetState(2);
        // Without a clip there is no state to play or to set looping.
        if (!withClip)
            return;
        animation->Play(Text("Cycle"));
        State()->set_wrapMode(TarvoEngine::WrapMode::Loop);
    }
    qv::Ref<TarvoEngine::AnimationState> State() { return Game::GameUtil::FirstAnimationState(animation); }
    // The item's update, then the animation's frame.
    void Frames(int n)
    {
        s_DeltaTime = 0.1f;
        for (int i = 0; i < n; ++i)
        {
            // The item sets the speed first and the clip then moves with it in the same frame.
            // Braking from 1 gives 0.9, 0.8 and so on down to 0, which sum to 4.5; at 0.1 s a
            // frame that is 0.45 s of clip. The other order would add a frame at full speed.
            item->Update();
            now += 0.1;
            native->UpdateAnimation(now);
        }
    }
    void FullSpeedAt(float time)
    {
        // 1.2 s outlasts the ramp of 1 s, so the speed has reached its limit of exactly 1. The
        // time is set afterwards, which makes the run-up irrelevant. A failed assertion leaves
        // only this helper, not the test.
        Frames(12);
        ASSERT_EQ(item->get_Speed(), 1.0f);
        State()->set_time(time);
    }
    void Hold()
    {
        // The touch is kept because Let must remove the same one.
        touch = TouchAt(item->get_transform()->get_position());
        receiver->AddTouch(touch);
    }
    void Let()
    {
        receiver->RemoveTouch(touch);
        touch = nullptr;
    }

    std::vector<::AnimationClip*> legacy;
    qv::Ref<TarvoEngine::Animation> animation;
    ::Animation* native = nullptr;
    qv::Ref<Game::TouchReceiver> receiver;
    qv::Ref<Game::PuzzleItemPauseAnim> item;
    qv::Ref<Game::TouchInfo> touch;
    double now = 0.0;
};

TEST_F(PauseAnimTest, AHeldBrakeStopsAtTheCycleStartOrFreezesWhereItRunsOutOfSpeed)
{
    // Braked from full speed the clip runs 0.45 s more, unless it wraps past its start first.
    const struct
    {
        float from;
        bool solved;
        // The tolerance is a part of the cycle, not seconds: 1.94 is 0.06 s short of 2 s, or 0.03
        // of a cycle, and solves; 1.8 is 0.1 of a cycle short and does not.
        float restsAt; // the state's time once still
    } brakes[] = {
        {1.7f, true, 0.0f},   // 0.3 s before the end: the cycle wraps while braking
        {1.49f, true, 0.0f},  // runs out at 1.94, within 0.05 of a cycle of the start
        {1.35f, false, 1.8f}, // runs out at 1.8
        {1.0f, false, 1.45f}, // runs out of speed first
    };
    for (const auto& b : brakes)
    {
        SCOPED_TRACE(b.from);
        Build();
        FullSpeedAt(b.from);
        Hold();
        Frames(12);
        EXPECT_EQ(item->get_IsSolved(), b.solved);
        EXPECT_EQ(item->get_Speed(), 0.0f);
        EXPECT_NEAR(State()->get_time(), b.restsAt, 1e-3f);
        Frames(5);
        EXPECT_NEAR(State()->get_time(), b.restsAt, 1e-3f) << "still while held";
        Let();
        Frames(3);
        EXPECT_GT(State()->get_time(), b.restsAt) << "let go, it runs again";
        EXPECT_FALSE(item->get_IsSolved()) << "the player's platform unsolves it untouched";
    }
}

TEST_F(PauseAnimTest, OnlyThePlayersPlatformUnsolvesAnUntouchedItem)
{
    for (int32_t code : {8, 3, 7})
    {
        SCOPED_TRACE(code);
        // Set before the item is built and undone at the end of each pass, so no code carries over
        // into the next.
        ScopedPlatform platform(code);
        Build();
        FullSpeedAt(1.7f);
        Hold();
        Frames(12);
        ASSERT_TRUE(item->get_IsSolved());
        Let();
        // A single frame after the release is enough for the unsolve to show.
        Frames(1);
        EXPECT_EQ(item->get_IsSolved(), code != Game::PuzzleItemPauseAnim::kUnsolvePlatform);
    }
}

TEST_F(PauseAnimTest, TheLoopFollowsTheSpeedAndThePressSinksUntilTheRelease)
{
    ScopedInternalCall<decltype(TarvoEngine::icall::AudioSource_set_pitch)> pitch{
        TarvoEngine::icall::AudioSource_set_pitch, &RecordPauseAnimPitch};
    Build();
    qv::Ref<TarvoEngine::AudioSource> loop = item->get_gameObject()->GetComponent<TarvoEngine::AudioSource>();
    ASSERT_TRUE(loop);
    EXPECT_TRUE(loop->get_isPlaying());
    for (int frame = 1; frame <= 12; ++frame)
    {
        Frames(1);
        // The speed gains 0.1 a frame and is capped: 0.3 after frame 3, 1 from frame 10 on.
        const float expected = std::min(0.1f * float(frame), 1.0f);
        EXPECT_NEAR(item->get_Speed(), expected, 1e-5f);
        // The speed itself is compared with a tolerance because it is summed up, but volume, pitch
        // and clip speed are handed that same number and must equal it exactly.
        EXPECT_EQ(loop->get_volume(), item->get_Speed());
        EXPECT_EQ(LastPauseAnimPitch(), item->get_Speed());
        EXPECT_EQ(State()->get_speed(), item->get_Speed());
    }
    const Vector3 rest = item->get_transform()->get_position();
    Hold();
    EXPECT_NEAR(item->get_transform()->get_position().z, rest.z + 0.5f, 1e-5f);
    Let();
    EXPECT_EQ(item->get_transform()->get_position(), rest);

    item->SetState(1);
    EXPECT_FALSE(loop->get_isPlaying()) << "stopped outside the active state";
    // The press still sinks the item in state 1; it is the release that no longer lifts it.
    Hold();
    Let();
    EXPECT_NEAR(item->get_transform()->get_position().z, rest.z + 0.5f, 1e-5f) << "rises only while active";
}

TEST_F(PauseAnimTest, ARampOfZeroOrLessChangesTheSpeedInOneFrameAndAStateOfLengthZeroNeverWraps)
{
    for (float ramp : {0.0f, -1.0f})
    {
        SCOPED_TRACE(ramp);
        Build();
        // Changed after Start, so the item has to read the ramp while it updates.
        item->rampTime = ramp;
        Frames(1);
        EXPECT_EQ(item->get_Speed(), 1.0f);
        // Half a cycle away from the start, as far as a stop can be, so the instant halt cannot
        // count as solved.
        State()->set_time(1.0f);
        Hold();
        Frames(1);
        EXPECT_EQ(item->get_Speed(), 0.0f);
        EXPECT_FALSE(item->get_IsSolved()) << "stopped at the middle of the cycle";
        Let();
    }

    Build(0.0f);
    Frames(12);
    Hold();
    Frames(12);
    EXPECT_EQ(item->get_Speed(), 0.0f);
    // A position in the cycle taken by dividing by the length of 0 would show up here as a time
    // that is not finite.
    EXPECT_TRUE(std::isfinite(State()->get_time()));
}

TEST_F(PauseAnimTest, AMissingStateIsReportedOncePerActivation)
{
    // In place before Build, so a report made while the item starts would be counted too.
    FailedAsserts asserts;
    Build(2.0f, false);
    Frames(5);
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("Wheel"), std::string::npos);
    // Leaving the active state and returning arms the report again: one for the first five frames,
    // one for the next five.
    item->SetState(1);
    item->SetState(2);
    Frames(5);
    EXPECT_EQ(asserts.size(), 2u);
    EXPECT_EQ(item->get_Speed(), 0.0f) << "nothing driven";
}

TEST_F(PauseAnimTest, TheRecordRestoresTimeSpeedAndPlayingAndKeepsThemForNumbersThatAreNot)
{
    Build();
    FullSpeedAt(1.2f);
    Hold();
    // Three braked frames bring the speed from 1 to 0.7. No frame follows the release, so the
    // capture sees that value.
    Frames(3);
    Let();
    qv::Ref<Game::PuzzleItemPauseAnimState> saved = qv::As<Game::PuzzleItemPauseAnimState>(item->CaptureState());
    ASSERT_FALSE(saved.IsNull());
    EXPECT_TRUE(saved->playing);
    EXPECT_NEAR(saved->speed, 0.7f, 1e-5f);
    EXPECT_NEAR(saved->time, State()->get_time(), 1e-6f);

    // Moves the clip and the item away from the saved values, so that the load has something to
    // restore.
    animation->Stop();
    State()->set_time(0.0f);
    Frames(12);
    item->LoadState(saved, 0);
    EXPECT_TRUE(animation->get_isPlaying());
    EXPECT_NEAR(item->get_Speed(), 0.7f, 1e-5f);
    EXPECT_EQ(State()->get_speed(), item->get_Speed());
    EXPECT_EQ(State()->get_time(), saved->time);

    FailedAsserts asserts;
    const float time = State()->get_time();
    saved->time = std::numeric_limits<float>::quiet_NaN();
    saved->speed = std::numeric_limits<float>::infinity();
    item->LoadState(saved, 0);
    // Both numbers are bad, yet the load makes one report for the record and leaves the current
    // time and speed as they were.
    EXPECT_EQ(asserts.size(), 1u);
    EXPECT_EQ(State()->get_time(), time);
    EXPECT_NEAR(item->get_Speed(), 0.7f, 1e-5f);
}
} // namespace GameTest::PauseAnimSuite
