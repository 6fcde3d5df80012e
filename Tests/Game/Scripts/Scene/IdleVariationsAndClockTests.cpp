// Idle variations over real legacy clips: the base idle on layer 0, the variations on layer 1, two
// variations alternating, a third reached only after a repeated second, one alone with its longer
// pause, and the component leaving objects it cannot drive. The clock's hands from a set local time
// and its once-a-second ticks, a missing hand skipped. The index labeller's captions.
#include "Game/Scripts/Scene/IdleVariationsAndClock.h"
#include "Game/Scripts/Scene/IndexLabeller.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/ClassLibrary/System/Attribute.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <string>
#include <vector>

namespace GameTest::IdleVariationsSuite
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// Runs the scene components by calling their Start and Update by hand, so a test decides when a
// frame happens and what time it sees. The idle tests build a creature with generated clips, then
// push the shared s_Time just past the component's nextTime to make it choose again. The clock
// test replaces the source of the local time and feeds frames through s_DeltaTime, and the
// labeller test borrows its fixture. Start has to come before Update.
class IdleVariationsTest : public PuzzleFixture
{
  protected:
    // The clips go after the base teardown, so anything it still touches finds them alive.
    void TearDown() override
    {
        PuzzleFixture::TearDown();
        for (::AnimationClip* clip : legacy)
            DestroySingleObject(clip);
    }
    // A creature whose child holds an Animation with the named clips (2 s each), and the component.
    qv::Ref<Game::IdleAnimationVariations> Creature(std::initializer_list<const char*> names, bool animated = true)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Creature");
        qv::Ref<TarvoEngine::GameObject> body = Make("Body");
        body->get_transform()->SetParent(go->get_transform());
        if (animated)
        {
            qv::Ref<TarvoEngine::Animation> animation = body->AddComponent<TarvoEngine::Animation>();
            dynamic_array<PPtr<::AnimationClip>> used(kMemAnimation);
            for (const char* name : names)
            {
                legacy.push_back(MakeLegacyClip(name, 2.0f));
                used.push_back(PPtr<::AnimationClip>(legacy.back()));
            }
            static_cast<::Animation*>(GetCachedNativePointer(animation.get()))->SetClips(used);
        }
        return Add<Game::IdleAnimationVariations>(go);
    }
    // The indices of the next n variations, each started once its time has come.
    static std::vector<int32_t> Next(const qv::Ref<Game::IdleAnimationVariations>& idle, int n)
    {
        std::vector<int32_t> picked;
        for (int i = 0; i < n; ++i)
        {
            // A hundredth past nextTime makes the following Update start a variation, so n rounds
            // give n picks without stepping through the pauses.
            s_Time = idle->nextTime + 0.01f;
            idle->Update();
            picked.push_back(idle->lastIndex);
        }
        return picked;
    }
    std::vector<::AnimationClip*> legacy;
};

TEST_F(IdleVariationsTest, TheBaseLoopsOnLayerZeroAndTwoVariationsAlternateStrictly)
{
    TarvoEngine::Random::InitState(5);
    qv::Ref<Game::IdleAnimationVariations> idle = Creature({"Idle", "IdleLook", "Walk", "IdleScratch"});
    idle->Start();
    ASSERT_EQ(idle->variations->get_Count(), 2);
    EXPECT_EQ(idle->baseClip->get_name()->ToUtf8(), "Idle");
    qv::Ref<TarvoEngine::Animation> animation = idle->animationComponent;
    EXPECT_TRUE(animation->IsPlaying(Text("Idle")));
    EXPECT_EQ(animation->GetState(Text("Idle"))->get_layer(), 0);
    EXPECT_EQ(animation->GetState(Text("IdleLook"))->get_layer(), 1);
    EXPECT_EQ(animation->GetState(Text("Walk"))->get_layer(), 0) << "not an idle clip";
    // nextTime starts at 0: the first frame starts one.
    s_Time = 0.01f;
    idle->Update();
    // The first pick is 1, as if 0 had just played.
    EXPECT_EQ(idle->lastIndex, 1);
    // nextTime counts from the start of the variation and includes its 2 s length. Started at 0.01
    // with a pause of 3, it would be 5.01, and the subtraction gives the 3 back.
    const float pause = idle->nextTime - s_Time - 2.0f;
    EXPECT_GE(pause, 2.0f);
    EXPECT_LE(pause, 8.0f);
    EXPECT_EQ(Next(idle, 6), (std::vector<int32_t>{0, 1, 0, 1, 0, 1}));
}

TEST_F(IdleVariationsTest, AThirdVariationFollowsOnlyARepeatedSecond)
{
    TarvoEngine::Random::InitState(17);
    qv::Ref<Game::IdleAnimationVariations> idle = Creature({"Idle", "IdleA", "IdleB", "IdleC"});
    idle->Start();
    const std::vector<int32_t> picked = Next(idle, 200);
    int thirds = 0;
    for (size_t i = 0; i < picked.size(); ++i)
    {
        // Index 0 counts as the one before the first pick, so a run beginning with 0 fails.
        EXPECT_NE(picked[i], i == 0 ? 0 : picked[i - 1]) << "never the same twice";
        if (picked[i] == 2)
        {
            ++thirds;
            // Index 2 has to come straight after 1: the run 0, 1, 2 passes, 0, 2 does not.
            EXPECT_EQ(i == 0 ? 0 : picked[i - 1], 1) << "at " << i;
        }
    }
    // Without a minimum, a run that never reached index 2 would pass the check above unnoticed.
    EXPECT_GT(thirds, 10);
}

TEST_F(IdleVariationsTest, OneVariationPausesLongerAndObjectsItCannotDriveLoseTheComponent)
{
    qv::Ref<Game::IdleAnimationVariations> one = Creature({"Idle", "IdleOnly"});
    one->Start();
    s_Time = 0.01f;
    one->Update();
    EXPECT_EQ(one->lastIndex, 0);
    EXPECT_GE(one->nextTime - s_Time - 2.0f, 5.0f);
    EXPECT_LE(one->nextTime - s_Time - 2.0f, 15.0f);

    // Without an Animation the component warns and goes; with one that has no idle clip it goes
    // silently.
    const struct
    {
        bool animated;
        size_t warnings;
    } cases[] = {{false, 1}, {true, 0}};
    for (const auto& c : cases)
    {
        LogLines().clear();
        qv::Ref<Game::IdleAnimationVariations> idle = Creature({"Walk", "Run"}, c.animated);
        idle->Start();
        // The removal is deferred, so the delayed calls have to run before the component can be
        // seen to be gone.
        GetDelayedCallManager().Update(0x7fffffff);
        EXPECT_FALSE(qv::IsLive(idle.get())) << c.animated;
        EXPECT_EQ(WarningLines().size(), c.warnings) << c.animated;
        if (c.warnings == 1)
        {
            EXPECT_NE(WarningLines()[0].find("Creature"), std::string::npos) << WarningLines()[0];
        }
    }
}

class ClockTest : public PuzzleFixture
{
  protected:
    static System::DateTime HalfAMinuteToMidnight()
    {
        return System::DateTime::Create(2026, 12, 30, 23, 59, 30, System::DateTimeKind::Local);
    }
    void TearDown() override
    {
        // The source is set through a static function and outlives the test object, so it is
        // cleared here.
        System::SetDateTimeNowSource(nullptr);
        PuzzleFixture::TearDown();
    }
    qv::Ref<TarvoEngine::Transform> Hand(const char* name) { return Make(name)->get_transform(); }
    // Quaternion::Angle compares poses and not turns, so whole turns drop out: a hand at 359.5
    // degrees measures 0 from 719.5 as well.
    static float About(const qv::Ref<TarvoEngine::Transform>& hand, float degrees)
    {
        return Quaternion::Angle(hand->get_localRotation(), Quaternion::AngleAxis(degrees, Vector3::get_up()));
    }
};

TEST_F(ClockTest, TheHandsShowTheLocalTimeAndTickOnceASecond)
{
    System::SetDateTimeNowSource(&HalfAMinuteToMidnight);
    EXPECT_EQ(System::DateTime::get_Now().get_Hour(), 23);
    qv::Ref<Game::RealTimeClock> clock = Add<Game::RealTimeClock>(Make("Clock"));
    clock->secondHand = Hand("Seconds");
    clock->minuteHand = Hand("Minutes");
    clock->hourHand = Hand("Hours");
    clock->Start();
    EXPECT_NEAR(About(clock->secondHand, 180.0f), 0.0f, 0.05f);
    EXPECT_NEAR(About(clock->minuteHand, 357.0f), 0.0f, 0.05f); // (59 + 30 / 60) x 6
    // (23 + 59 / 60) x 30: the hour hand takes in the minutes but not the 30 s, which would make
    // it 719.75.
    EXPECT_NEAR(About(clock->hourHand, 719.5f), 0.0f, 0.05f);
    EXPECT_NEAR(About(clock->hourHand, 359.5f), 0.0f, 0.05f) << "the same pose";
    EXPECT_FLOAT_EQ(clock->tickTimer, 1.0f);
    // Frames of 0.25 s: a tick every fourth.
    s_DeltaTime = 0.25f;
    // Eight frames make 2 s, so two ticks: the second hand goes 2 x 6 degrees on to 192, the
    // minute hand 2 x 0.1 to 357.2.
    for (int i = 0; i < 8; ++i)
        clock->Update();
    EXPECT_NEAR(About(clock->secondHand, 192.0f), 0.0f, 0.05f);
    EXPECT_NEAR(About(clock->minuteHand, 357.2f), 0.0f, 0.05f);
    EXPECT_NEAR(About(clock->hourHand, 359.5f + 2.0f / 120.0f), 0.0f, 0.02f);

    // Without a minute hand the others still go.
    clock->minuteHand = nullptr;
    // Start reads the time again and puts the second hand back from 192 to 180; the one frame of
    // 0.25 s is too short for a tick.
    clock->Start();
    clock->Update();
    EXPECT_NEAR(About(clock->secondHand, 180.0f), 0.0f, 0.05f);
}

TEST_F(ClockTest, TheLabellerCaptionsEachTargetWithItsIndex)
{
    qv::Ref<TarvoEngine::GameObject> host = Make("Labeller");
    // Host and targets begin inactive, so the checks below can tell that Start switched them on.
    host->SetActive(false);
    qv::Ref<Game::IndexLabeller> labeller = Add<Game::IndexLabeller>(host);
    labeller->targets = qv::Array<qv::Ref<TarvoEngine::GameObject>>::New(3);
    std::vector<qv::Ref<Game::LabelWidget>> labels;
    for (int i = 0; i < 3; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> target = Make(("Target " + std::to_string(i)).c_str());
        qv::Ref<TarvoEngine::GameObject> caption = Make("Caption");
        // The label sits on a child, so the labeller has to look below the target, which is still
        // inactive at that moment.
        caption->get_transform()->SetParent(target->get_transform());
        labels.push_back(Add<Game::LabelWidget>(caption));
        target->SetActive(false);
        (*labeller->targets)[i] = target;
    }
    FailedAsserts failed;
    labeller->Start();
    EXPECT_TRUE(host->get_activeSelf());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(labels[i]->GetText()->ToUtf8(), "Entry " + std::to_string(i));
        EXPECT_TRUE((*labeller->targets)[i]->get_activeSelf());
    }
    EXPECT_TRUE(failed.empty());
    // Without targets: asserted.
    labeller->targets = nullptr;
    labeller->Start();
    EXPECT_EQ(failed.size(), 1u);
}
} // namespace GameTest::IdleVariationsSuite
