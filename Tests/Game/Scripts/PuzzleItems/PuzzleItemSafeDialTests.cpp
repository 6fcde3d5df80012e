// The safe dial on the user's path (fixed steps of 0.02 s, touches through the receiver), with steps
// at 0, 120 and 240 degrees: dialled in order it plays each step's animation and solves, letting
// the finger go; a later step out of order plays the reached ones backwards and resets; an earlier
// step or a repeat does nothing; overlapping steps favour the earlier; it ticks at every 15 degrees
// crossed, across 0 too, and never coasts; a record replays the reached steps, a hostile progress is
// clamped, and a step without an animation is reported and skipped.
#include "Game/Scripts/PuzzleItems/PuzzleItemSafeDial.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace GameTest
{
namespace SafeDialTests
{
using TarvoEngine::Vector3;

// Dial() lists the steps and their animations before Begin, because the missing-animation reports
// come at start-up. Turn() then holds a finger on the dial and moves it one fixed step at a time,
// and the tests read back the progress, the animations and the sounds in the pool. A step's place
// in the list is its place in the combination, whatever its angle.
class SafeDialTest : public RotateFixture
{
  protected:
    void TearDown() override
    {
        // The base teardown goes first, so nothing it still winds down can meet a destroyed clip.
        // The clips are raw native objects that this fixture has to free itself.
        RotateFixture::TearDown();
        for (::AnimationClip* clip : clips)
            DestroySingleObject(clip);
    }
    qv::Ref<TarvoEngine::Animation> Animated(const char* name)
    {
        clips.push_back(MakeLegacyClip(name, 1.0f));
        qv::Ref<TarvoEngine::Animation> animation = Add<TarvoEngine::Animation>(Make(name));
        auto* native = static_cast<::Animation*>(GetCachedNativePointer(animation.get()));
        dynamic_array<PPtr<::AnimationClip>> used(kMemAnimation);
        used.push_back(PPtr<::AnimationClip>(clips.back()));
        // The clip goes in both as the sole entry of the list and as the default clip. Being the
        // sole entry, its state is the one Speed() finds at index 0.
        native->SetClips(used);
        native->SetClip(clips.back());
        return animation;
    }
    qv::Ref<Game::PuzzleItemSafeDial> Dial(std::vector<float> angles = {0.0f, 120.0f, 240.0f}, bool animated = true)
    {
        qv::Ref<Game::PuzzleItemSafeDial> d = Item<Game::PuzzleItemSafeDial>("Safe Dial");
        for (float a : angles)
        {
            qv::Ref<Game::PuzzleItemSafeDial::Step> s = qv::New<Game::PuzzleItemSafeDial::Step>();
            s->angle = a;
            if (animated)
                s->animation = Animated(("Bolt " + std::to_string(int(a))).c_str());
            d->steps->Add(s);
        }
        d->tickClips = qv::New<Game::AudioClipList>();
        d->tickClips->Add(Clip("tick.wav", 1.0f));
        d->stepClip = Clip("step.wav", 1.0f);
        d->resetClip = Clip("reset.wav", 1.0f);
        return Begin(d);
    }
    // Held, turned by `by` degrees in steps of 5 (the last one shorter), below the top speed.
    void Turn(const qv::Ref<Game::PuzzleItemSafeDial>& d, float by)
    {
        // A finger lands only if none is held, so turns in a row belong to one hold. A turn of 0
        // does just this and runs no step, so a test has to call Step itself before the start
        // angle is noticed.
        if (Receiver(d)->get_TouchCount() == 0)
            Grab(d, Vector3{0.3f, 0, 0});
        // Solving lets the finger go, so the touch count ends the loop if the last step is reached
        // before the whole angle is used. The 1e-4 keeps a rounding remainder from costing an
        // extra step.
        for (float left = std::fabs(by); left > 1e-4f && Receiver(d)->get_TouchCount() > 0; left -= 5.0f)
        {
            // The speed is this step's share over its time, with the sign of the whole turn: -12
            // gives -250, -250 and -100 degrees per second, so 5, 5 and 2 degrees backwards.
            d->set_Velocity(std::copysign(std::fmin(left, 5.0f), by) / kStep);
            Step(d);
        }
    }
    static float Speed(const qv::Ref<Game::PuzzleItemSafeDial>& d, int step)
    {
        return d->steps->get_Item(step)->animation->GetStateAtIndex(0)->get_speed();
    }
    static bool Playing(const qv::Ref<Game::PuzzleItemSafeDial>& d, int step)
    {
        return d->steps->get_Item(step)->animation->get_isPlaying();
    }
    std::vector<::AnimationClip*> clips;
};

TEST_F(SafeDialTest, DialledInOrderEachStepPlaysForwardsAndTheLastSolvesAndLetsTheFingerGo)
{
    qv::Ref<Game::PuzzleItemSafeDial> d = Dial();
    Turn(d, 0.0f);
    Step(d);
    EXPECT_EQ(d->get_Progress(), 1) << "it starts on step 0";
    EXPECT_TRUE(Playing(d, 0));
    EXPECT_FLOAT_EQ(Speed(d, 0), 1.0f);
    Turn(d, 120.0f);
    EXPECT_EQ(d->get_Progress(), 2);
    Turn(d, 120.0f);
    EXPECT_EQ(d->get_Progress(), 3);
    EXPECT_TRUE(d->get_IsSolved());
    EXPECT_EQ(Receiver(d)->get_TouchCount(), 0);
    EXPECT_EQ(PooledWith(d->stepClip), 3);
    EXPECT_EQ(PooledWith(d->resetClip), 0);
    // The solve has taken the finger away, so a speed given from outside must be gone after a
    // single step.
    d->set_Velocity(100.0f);
    Step(d);
    EXPECT_FLOAT_EQ(d->get_Velocity(), 0.0f) << "it never coasts";
}

TEST_F(SafeDialTest, OutOfOrderALaterStepResetsAndAnEarlierOrRepeatedOneDoesNothing)
{
    // From 0, a turn of -120 ends at 240, the third step while the second is due, so it resets.
    // The last case passes 0 on its way from 120 back to 240: that step is already reached and is
    // ignored, and 240 then counts as the next one.
    const struct
    {
        const char* name;
        std::vector<float> turns;
        int progress, resets;
    } cases[] = {
        {"0 then 240 backwards", {0.0f, -120.0f}, 0, 1},
        {"0 and 120 then 0 again", {0.0f, 120.0f, -120.0f}, 2, 0},
        {"0 then away and back", {0.0f, 60.0f, -60.0f}, 1, 0},
        {"0, 120, then 240 the long way round", {0.0f, 120.0f, -240.0f}, 3, 0},
    };
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemSafeDial> d = Dial();
        const int32_t before = PooledWith(d->resetClip);
        for (float t : c.turns)
        {
            Turn(d, t);
            Step(d);
        }
        EXPECT_EQ(d->get_Progress(), c.progress) << c.name;
        EXPECT_EQ(PooledWith(d->resetClip) - before, c.resets) << c.name;
        if (c.resets > 0)
        {
            EXPECT_FLOAT_EQ(Speed(d, 0), -1.0f) << c.name << ": step 0 played backwards";
        }
    }
}

TEST_F(SafeDialTest, AFirstTurnToALaterStepDoesNothingAndOverlappingStepsFavourTheEarlier)
{
    // List order counts, so 120 is the second step here. Nothing has been reached yet, so there is
    // nothing to undo and no reset sound.
    qv::Ref<Game::PuzzleItemSafeDial> skip = Dial({200.0f, 120.0f});
    Turn(skip, 120.0f);
    EXPECT_EQ(skip->get_Progress(), 0) << "120 first does nothing";
    EXPECT_EQ(PooledWith(skip->resetClip), 0);

    // At 30 the first step is 10 degrees away and the second 5; at 35 the first is 5 away and the
    // second exact. So a step reaches at least 5 degrees but less than 10, and list order, not
    // closeness, picks between two.
    qv::Ref<Game::PuzzleItemSafeDial> overlap = Dial({40.0f, 35.0f});
    Turn(overlap, 30.0f);
    EXPECT_EQ(overlap->get_Progress(), 0) << "on the second only: out of order";
    Turn(overlap, 5.0f);
    EXPECT_EQ(overlap->FindStepAtAngle(), 0) << "within both: the earlier";
    EXPECT_EQ(overlap->get_Progress(), 1);
}

TEST_F(SafeDialTest, ATickSoundsAtEveryFifteenDegreesCrossedAlsoAcrossZero)
{
    // 125 passes the marks from 15 to 120, which makes 8. Leaving 0 backwards counts as crossing
    // it, so -10 gives 1, and -25 passes 0 and 345.
    const struct
    {
        float turn;
        int ticks;
    } cases[] = {{125.0f, 8}, {14.0f, 0}, {-10.0f, 1}, {-25.0f, 2}};
    for (const auto& c : cases)
    {
        // The turns end at 125, 14, 350 and 335, all out of reach of a lone step at 300, so no
        // solve takes the finger away midway.
        qv::Ref<Game::PuzzleItemSafeDial> d = Dial({300.0f});
        // Each case has a clip of its own name, so its count is not mixed with the ticks of
        // another case.
        d->tickClips->set_Item(0, Clip(("tick " + std::to_string(c.turn) + ".wav").c_str(), 1.0f));
        Turn(d, c.turn);
        EXPECT_EQ(PooledWith(d->tickClips->get_Item(0)), c.ticks) << c.turn;
    }
}

TEST_F(SafeDialTest, ARecordReplaysTheReachedStepsAndAHostileProgressIsClamped)
{
    // With three steps, 9 is cut to 3 and -4 raised to 0, each with one failed assertion; 2 is in
    // range and loads silently.
    const struct
    {
        int32_t saved, progress;
        bool asserted;
    } cases[] = {{2, 2, false}, {9, 3, true}, {-4, 0, true}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemSafeDial> d = Dial();
        qv::Ref<Game::PuzzleItemSafeDialState> record = qv::As<Game::PuzzleItemSafeDialState>(d->CreateState());
        ASSERT_FALSE(record.IsNull());
        d->SaveState(record);
        EXPECT_EQ(record->progress, 0);
        record->progress = c.saved;
        FailedAsserts asserts;
        d->LoadState(record, 1);
        EXPECT_EQ(d->get_Progress(), c.progress) << c.saved;
        EXPECT_EQ(asserts.size(), c.asserted ? 1u : 0u) << c.saved;
        // Progress counts reached steps, so with 2 the animations 0 and 1 play and 2 stays still.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(Playing(d, k), k < c.progress) << c.saved << ", step " << k;
    }
}

TEST_F(SafeDialTest, AStepWithoutAnAnimationIsReportedAtStartAndSkipped)
{
    // The catcher has to exist before Dial(), because Begin inside it raises the reports: one
    // warning and one failed assertion for each of the two steps.
    FailedAsserts asserts;
    const size_t before = Warnings().size();
    qv::Ref<Game::PuzzleItemSafeDial> d = Dial({0.0f, 120.0f}, false);
    ASSERT_EQ(Warnings().size(), before + 2);
    EXPECT_NE(Warnings().back().find("Safe Dial"), std::string::npos);
    EXPECT_EQ(asserts.size(), 2u);
    Turn(d, 0.0f);
    Step(d);
    Turn(d, 120.0f);
    EXPECT_TRUE(d->get_IsSolved()) << "the combination still works";
    // Both steps have been reached since, and the count has not grown: using a step does not
    // report it again.
    EXPECT_EQ(Warnings().size(), before + 2);
}
} // namespace SafeDialTests
} // namespace GameTest
