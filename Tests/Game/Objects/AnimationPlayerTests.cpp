// The animation player on real time: toggles, the ends a play starts from, time scale 0, the 1 s
// cap, the inactive-target rules (with the panel refresh), the deactivation rule and the order of
// the finish notification.
#include "Game/Objects/AnimationPlayer.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/ScopedRealTime.h"
#include "Tests/Game/UI/WidgetTestSupport.h"
#include "Tests/Game/VisualScripting/FrameClock.h"

#include <memory>

namespace GameTest::AnimationPlayerSuite
{
using Game::AnimationPlayer;
using Game::DeactivateRule;
using Game::InactiveTargetRule;
using Game::PlayDirection;

// Real time is a variable here: ScopedRealTime holds the clock, Step moves it by hand and calls
// Update directly, so no real waiting is involved. The helpers look up the state "Open" on
// whatever object door refers to at the moment of the call.
class AnimationPlayerTest : public AnimationFixture
{
  protected:
    void SetUp() override
    {
        AnimationFixture::SetUp();
        m_RealTime = std::make_unique<ScopedRealTime>(2.0f);
        Calls().clear();
        door = Animated("Door", {Clip("Open", 1.0f)});
    }
    void TearDown() override
    {
        // The base fixture is torn down while the hand-driven clock is still in place, and only
        // then is the clock released, the reverse of SetUp.
        AnimationFixture::TearDown();
        m_RealTime.reset();
    }
    qv::Ref<TarvoEngine::Animation> Anim() const { return door->GetComponent<TarvoEngine::Animation>(); }
    // Goes through the PlayOn overload with the default inactive and deactivate rules. Tests that
    // depend on those rules call AnimationPlayer::PlayOn themselves.
    qv::Ref<AnimationPlayer> Play(PlayDirection direction)
    {
        return AnimationPlayer::PlayOn(Anim(), Text("Open"), direction);
    }
    // One frame of `seconds` of real time on the player (its first frame only starts the clock).
    void Step(const qv::Ref<AnimationPlayer>& player, float seconds)
    {
        // The clock moves before Update, so `seconds` is what the player finds elapsed since its
        // previous update. After a first play the tests pass 0 once, which gives the player its
        // starting moment without moving the clip.
        ScopedRealTime::Now() += seconds;
        player->Update();
    }
    float Time() const { return State(door, "Open")->get_time(); }
    float Speed() const { return State(door, "Open")->get_speed(); }

    // Not constant through a test: the real-time test puts a longer clip's object here, and Anim,
    // Time and Speed then follow it.
    qv::Ref<TarvoEngine::GameObject> door;

  private:
    std::unique_ptr<ScopedRealTime> m_RealTime;
};

TEST_F(AnimationPlayerTest, AFreshToggleGoesForwardsTheNextBackwardsFromWhereItIs)
{
    qv::Ref<AnimationPlayer> player = Play(PlayDirection::Toggle);
    ASSERT_FALSE(player.IsNull());
    EXPECT_GT(Speed(), 0.0f);
    // The Animation component is off and the player is on, so the times read below come from
    // player->Update alone.
    EXPECT_FALSE(Anim()->get_enabled());
    EXPECT_TRUE(player->get_enabled());
    Step(player, 0.0f);
    Step(player, 0.5f);
    EXPECT_NEAR(Time(), 0.5f, 1e-4f);
    // The second toggle reuses the component already on the object. It turns the speed negative
    // but keeps the time at 0.5, because the clip is between its ends.
    EXPECT_EQ(Play(PlayDirection::Toggle).get(), player.get());
    EXPECT_LT(Speed(), 0.0f);
    EXPECT_NEAR(Time(), 0.5f, 1e-4f);
    // No zero step is needed, since the player never went off and its clock kept running: 0.5 -
    // 0.2 = 0.3.
    Step(player, 0.2f);
    EXPECT_NEAR(Time(), 0.3f, 1e-4f);
    EXPECT_TRUE(player->get_IsPlaying());
    // 0.3 - 0.5 would be -0.2. The time is held at exactly 0, and reaching that end switches the
    // player off.
    Step(player, 0.5f);
    EXPECT_EQ(Time(), 0.0f);
    EXPECT_FALSE(player->get_enabled());
    EXPECT_FALSE(player->get_IsPlaying());
}

TEST_F(AnimationPlayerTest, BackwardsFromTheStartBeginsAtTheEndForwardsFromTheEndRestarts)
{
    struct Case
    {
        PlayDirection direction;
        float from;
        float starts;
    };
    // Only a clip already standing at the end it is heading for is moved to the opposite end:
    // backwards from 0 begins at 1, forwards from 1 begins at 0. From 0.5 either direction leaves
    // the time alone.
    for (const Case& c : {Case{PlayDirection::Backward, 0.0f, 1.0f}, Case{PlayDirection::Forward, 1.0f, 0.0f},
                          Case{PlayDirection::Backward, 0.5f, 0.5f}, Case{PlayDirection::Forward, 0.5f, 0.5f}})
    {
        Anim()->Play(Text("Open"));
        // Set after Animation::Play, so that `from` is the time PlayOn finds.
        State(door, "Open")->set_time(c.from);
        Play(c.direction);
        EXPECT_EQ(Time(), c.starts) << int(c.direction) << " from " << c.from;
    }
}

TEST_F(AnimationPlayerTest, ItAdvancesOnRealTimeAtTimeScaleZeroByAtMostOneSecond)
{
    Anim()->Stop();
    // The clip must be longer than the steps for the cap to show. With the fixture's 1 s clip,
    // reaching the end would look the same as the cap.
    door = Animated("Lift", {Clip("Open", 5.0f)});
    FrameClock clock; // the time manager that keeps the scale
    // The time scale belongs to the engine, not to this fixture, so the old value is kept and put
    // back at the end. Only EXPECT checks stand between, so a failed one still reaches the
    // restore.
    const float scale = TarvoEngine::Time::get_timeScale();
    TarvoEngine::Time::set_timeScale(0.0f);
    qv::Ref<AnimationPlayer> player = Play(PlayDirection::Forward);
    Step(player, 0.0f);
    Step(player, 0.25f);
    EXPECT_NEAR(Time(), 0.25f, 1e-4f);
    // Of the 3 s only 1 s counts: 0.25 + 1 = 1.25. Uncapped it would be 3.25, still inside the 5 s
    // clip.
    Step(player, 3.0f);
    EXPECT_NEAR(Time(), 1.25f, 1e-4f);
    // A stopped clock moves nothing.
    Step(player, 0.0f);
    EXPECT_NEAR(Time(), 1.25f, 1e-4f);
    TarvoEngine::Time::set_timeScale(scale);
}

TEST_F(AnimationPlayerTest, AReplayNeverMakesUpForTheTimeThePlayerWasOff)
{
    qv::Ref<AnimationPlayer> player = Play(PlayDirection::Forward);
    Step(player, 0.0f);
    Step(player, 1.0f);
    ASSERT_FALSE(player->get_enabled());
    // Five seconds pass with the player off and no Update called.
    ScopedRealTime::Now() += 5.0f;
    Play(PlayDirection::Backward);
    // No zero step comes first, so the 0.25 s counts from the replay itself: 1 - 0.25 = 0.75.
    // Counting the 5 s pause as well would give 5.25 s, which even capped at 1 s would bring the
    // clip to 0.
    Step(player, 0.25f);
    EXPECT_NEAR(Time(), 0.75f, 1e-4f);
}

TEST_F(AnimationPlayerTest, SkipIfInactiveAddsNothingAndActivateThenPlayActivatesTheChildren)
{
    qv::Ref<TarvoEngine::GameObject> child = Make("Handle");
    child->get_transform()->SetParent(door->get_transform());
    // The child is off by its own flag too, so activating the door alone would leave it inactive
    // in the hierarchy.
    child->SetActive(false);
    door->SetActive(false);
    EXPECT_TRUE(AnimationPlayer::PlayOn(Anim(), Text("Open"), PlayDirection::Forward,
                                        InactiveTargetRule::SkipIfInactive, DeactivateRule::Never)
                    .IsNull());
    // A skipped play returns null before any player component has been added to the target.
    EXPECT_TRUE(door->GetComponent<AnimationPlayer>().IsNull());
    qv::Ref<AnimationPlayer> player = AnimationPlayer::PlayOn(
        Anim(), Text("Open"), PlayDirection::Forward, InactiveTargetRule::ActivateThenPlay, DeactivateRule::Never);
    ASSERT_FALSE(player.IsNull());
    EXPECT_TRUE(door->get_activeInHierarchy());
    EXPECT_TRUE(child->get_activeInHierarchy());
    EXPECT_TRUE(IsPlaying(door, "Open"));
}

TEST_F(AnimationPlayerTest, AfterForwardDeactivatesOnlyAfterAForwardPlay)
{
    // ActivateThenPlay is needed for the second call, because the forward play leaves the door
    // inactive and a skipping rule would return null.
    auto play = [&](PlayDirection d)
    {
        return AnimationPlayer::PlayOn(Anim(), Text("Open"), d, InactiveTargetRule::ActivateThenPlay,
                                       DeactivateRule::AfterForward);
    };
    qv::Ref<AnimationPlayer> player = play(PlayDirection::Forward);
    Step(player, 0.0f);
    Step(player, 1.0f);
    EXPECT_FALSE(door->get_activeSelf());
    player = play(PlayDirection::Backward);
    ASSERT_FALSE(player.IsNull());
    Step(player, 0.0f);
    // The clip stood at 1 after the forward play, so backwards runs it down to 0. The same
    // AfterForward rule now leaves the door active.
    Step(player, 1.0f);
    EXPECT_EQ(Time(), 0.0f);
    EXPECT_TRUE(door->get_activeSelf());
}

TEST_F(AnimationPlayerTest, TheFinishCallsTheHandlerThenSendsTheMessageThenDeactivates)
{
    qv::Ref<TarvoEngine::GameObject> receiver = Make("Receiver");
    Add<MessageProbe>(receiver);
    qv::Ref<AnimationPlayer> player = AnimationPlayer::PlayOn(
        Anim(), Text("Open"), PlayDirection::Forward, InactiveTargetRule::SkipIfInactive, DeactivateRule::AfterForward);
    // The handler and receiver are set after PlayOn, because PlayOn clears both; set earlier they
    // would be lost. The handler notes whether the door is still active, which is how the order
    // against the deactivation is seen.
    player->OnFinished = qv::MakeDelegateFromLambda<AnimationPlayer::FinishedHandler>(
        [](qv::Ref<AnimationPlayer> p) {
            Calls().push_back(std::string("handler ") +
                              (p->get_gameObject()->get_activeSelf() ? "active" : "inactive"));
        });
    player->FinishedReceiver = receiver;
    player->FinishedMessage = Text("OnPlayed");
    Step(player, 0.0f);
    Step(player, 0.6f);
    EXPECT_TRUE(Calls().empty());
    // 0.6 + 0.6 passes the 1 s length, so this update finishes the play; the one before it must
    // not notify anybody.
    Step(player, 0.6f);
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0], "handler active");
    EXPECT_EQ(Calls()[1], "message Door active");
    EXPECT_FALSE(door->get_activeSelf());
    // A later PlayOn drops the earlier caller's handler and receiver; no receiver is fine.
    Calls().clear();
    // The door was just deactivated by AfterForward, so this play has to activate it first.
    player = AnimationPlayer::PlayOn(Anim(), Text("Open"), PlayDirection::Backward,
                                     InactiveTargetRule::ActivateThenPlay, DeactivateRule::Never);
    EXPECT_TRUE(player->OnFinished.IsNull());
    EXPECT_TRUE(player->FinishedReceiver.IsNull());
    Step(player, 0.0f);
    Step(player, 1.0f);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(AnimationPlayerTest, AClipTheTargetLacksFinishesOnTheFirstFrameWithTime)
{
    // A missing clip name still yields a player rather than null, so a caller waiting for the
    // finish is not left hanging.
    qv::Ref<AnimationPlayer> player = AnimationPlayer::PlayOn(Anim(), Text("Missing"), PlayDirection::Forward);
    int finished = 0;
    player->OnFinished = qv::MakeDelegateFromLambda<AnimationPlayer::FinishedHandler>(
        [&finished](qv::Ref<AnimationPlayer>) { ++finished; });
    Step(player, 0.0f);
    EXPECT_EQ(finished, 0);
    // With no clip to run, the first update in which time has passed counts as the end. The zero
    // step before it must not finish anything.
    Step(player, 0.1f);
    EXPECT_EQ(finished, 1);
    // The static Play is the default-clip PlayOn.
    Anim()->set_clip(State(door, "Open")->get_clip());
    qv::Ref<AnimationPlayer> again = AnimationPlayer::Play(Anim(), PlayDirection::Forward);
    EXPECT_EQ(again.get(), player.get());
    EXPECT_TRUE(IsPlaying(door, "Open"));
}

// Clips made in this suite are native objects that the test holds as raw pointers, so each one
// must be put in m_Clips to be destroyed. That happens after the base teardown, since the
// Animation component refers to them.
class AnimationPlayerPanelTest : public WidgetFixture
{
  protected:
    void TearDown() override
    {
        WidgetFixture::TearDown();
        for (::AnimationClip* clip : m_Clips)
            DestroySingleObject(clip);
    }
    std::vector<::AnimationClip*> m_Clips;
};

TEST_F(AnimationPlayerPanelTest, ActivateThenPlayRefreshesThePanelsBelowAtOnce)
{
    qv::Ref<Game::WidgetPanel> panel = MakePanel("Menu");
    qv::Ref<QuadWidget> widget = AddWidget(panel, MakeMaterial("ui", "UI"), 1);
    // The Animation goes on the panel's parent, so the panel lies below the object that PlayOn
    // activates.
    qv::Ref<TarvoEngine::GameObject> root = panel->get_transform()->get_parent()->get_gameObject();
    qv::Ref<TarvoEngine::Animation> animation = root->AddComponent<TarvoEngine::Animation>();
    m_Clips.push_back(MakeLegacyClip("Show", 0.5f));
    dynamic_array<PPtr<::AnimationClip>> used(kMemAnimation);
    used.push_back(PPtr<::AnimationClip>(m_Clips.back()));
    static_cast<::Animation*>(GetCachedNativePointer(animation.get()))->SetClips(used);
    root->SetActive(false);
    // Read after the deactivation and with no frame run before the check, so a higher count can
    // only come from a refresh inside PlayOn.
    const int32_t fills = widget->fills;
    ASSERT_FALSE(AnimationPlayer::PlayOn(animation, Text("Show"), PlayDirection::Forward,
                                         InactiveTargetRule::ActivateThenPlay, DeactivateRule::Never)
                     .IsNull());
    EXPECT_TRUE(widget->get_gameObject()->get_activeInHierarchy());
    EXPECT_GT(widget->fills, fills);
}
} // namespace GameTest::AnimationPlayerSuite
