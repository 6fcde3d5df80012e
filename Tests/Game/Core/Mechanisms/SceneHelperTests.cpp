// The value relay (the value passed through to every subscriber, nothing made without one, no
// subscription lost to threads) and the animation cycle button on real legacy clips: three names
// over five presses, a press while one plays, the random sound, and a button, an Animation or names
// missing.
#include "Game/Core/Mechanisms/SceneHelpers.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Platform/Qorvex/Runtime.h"
#include "Runtime/Animation/Animation.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/RaiseWhileSubscribing.h"
#include "Tests/Game/VisualScripting/FrameClock.h"

#include <atomic>
#include <gc/gc.h>
#include <thread>
#include <vector>

namespace GameTest::SceneHelperSuite
{
using Game::AnimationCycleButton;
using Game::ValueEventArgs;
using Game::ValueEventRelay;

class ValueEventRelayTest : public GameFixture
{
};

TEST_F(ValueEventRelayTest, TheValueReachesEverySubscriberUnchangedAndNothingIsMadeWithoutOne)
{
    qv::Ref<ValueEventRelay> relay = Add<ValueEventRelay>(Make("Relay"));
    qv::Ref<System::Object> value = Text("lever down");
    // The collector's running total of allocated bytes does not drop when memory is reclaimed, so
    // equal totals mean that the raise allocated nothing. The value is made beforehand to stay out
    // of the measurement.
    const size_t before = GC_get_total_bytes();
    relay->Raise(value);
    EXPECT_EQ(GC_get_total_bytes(), before) << "no arguments without subscribers";

    // Each subscriber notes the arguments it was given.
    std::vector<std::pair<std::string, qv::Ref<ValueEventArgs>>> heard;
    // Builds a handler that records its name and arguments. It refers to the locals `heard` and
    // `relay`, so it must not be raised after the test body ends.
    auto noting = [&](const char* name)
    {
        return qv::MakeDelegateFromLambda<ValueEventRelay::Handler>(
            [&heard, &relay, name](qv::Ref<System::Object> sender, qv::Ref<ValueEventArgs> args)
            {
                EXPECT_EQ(sender.get(), relay.get());
                heard.emplace_back(name, args);
            });
    };
    // Kept in a variable because removing it later needs the same delegate.
    qv::Ref<ValueEventRelay::Handler> first = noting("first");
    relay->add_Raised(first);
    relay->add_Raised(noting("second"));
    relay->Raise(value);
    relay->remove_Raised(first);
    // By now only the second handler is subscribed. A null value still gets an arguments object,
    // which carries the null.
    relay->Raise(nullptr);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].first + " " + heard[1].first + " " + heard[2].first, "first second second");
    EXPECT_EQ(heard[0].second.get(), heard[1].second.get()) << "one arguments object for all";
    EXPECT_EQ(heard[0].second->get_Value().get(), value.get());
    EXPECT_NE(heard[2].second.get(), heard[0].second.get()) << "a new one each raise";
    EXPECT_EQ(heard[2].second->get_Value().get(), nullptr);
}

TEST_F(ValueEventRelayTest, SubscriptionsFromSeveralThreadsAreNeverLostWhileItRaises)
{
    // Each thread adds 100 and removes 30, so it leaves 70 subscriptions, and four threads leave
    // 280. An update lost between threads would change that sum.
    constexpr int kThreads = 4, kAdds = 100, kRemoves = 30, kRaises = 100;
    qv::Ref<ValueEventRelay> relay = Add<ValueEventRelay>(Make("Relay"));
    // The workers share this plain pointer, while `relay` holds the object for the whole test.
    ValueEventRelay* shared = relay.get();
    // Static, so the handlers can count without capturing anything, and atomic, since it is shared
    // beyond a single thread's code.
    static std::atomic<int> s_Heard;
    RaiseWhileSubscribing(
        kThreads, kRaises,
        [shared]
        {
            // One delegate per thread, added again and again: each add counts as a subscription of
            // its own and each remove takes away one.
            qv::Ref<ValueEventRelay::Handler> handler = qv::MakeDelegateFromLambda<ValueEventRelay::Handler>(
                [](qv::Ref<System::Object>, qv::Ref<ValueEventArgs>) { s_Heard.fetch_add(1); });
            for (int i = 0; i < kAdds; ++i)
                shared->add_Raised(handler);
            for (int i = 0; i < kRemoves; ++i)
                shared->remove_Raised(handler);
        },
        [&relay] { relay->Raise(nullptr); });
    // How many handlers the raises above reached depends on timing, so the count starts afresh.
    // The single raise that follows then counts the subscriptions left, which requires that all
    // the threads have finished by now.
    s_Heard = 0;
    relay->Raise(nullptr);
    EXPECT_EQ(s_Heard.load(), kThreads * (kAdds - kRemoves));
}

class AnimationCycleButtonTest : public PuzzleFixture
{
  protected:
    void TearDown() override
    {
        // The fixture goes first because the Animation still refers to the clips; they are
        // destroyed once it has been taken down.
        PuzzleFixture::TearDown();
        for (::AnimationClip* clip : m_Clips)
            DestroySingleObject(clip);
    }
    // A button and, on another object, the cycle with an Animation of three one-second clips.
    qv::Ref<AnimationCycleButton> MakeCycle()
    {
        button = Add<Game::PuzzleItemButton>(Make("Button"));
        button->Start();
        qv::Ref<TarvoEngine::GameObject> go = Make("Cabinet");
        qv::Ref<TarvoEngine::Animation> animation = go->AddComponent<TarvoEngine::Animation>();
        // The native object behind the managed Animation, needed to give it clips and to advance
        // it by hand in Run.
        m_Animation = static_cast<::Animation*>(GetCachedNativePointer(animation.get()));
        dynamic_array<PPtr<::AnimationClip>> used(kMemAnimation);
        for (const char* name : {"open", "turn", "close"})
        {
            // The clip names must equal the entries of animationNames below, since both the cycle
            // and Playing look clips up by name.
            m_Clips.push_back(MakeLegacyClip(name, 1.0f));
            used.push_back(PPtr<::AnimationClip>(m_Clips.back()));
        }
        m_Animation->SetClips(used);
        // Returned without calling Start, so that a test can add sounds or take parts away first.
        qv::Ref<AnimationCycleButton> cycle = Add<AnimationCycleButton>(go);
        cycle->button = button;
        cycle->animationNames = qv::Array<qv::Ref<System::String>>::New(3);
        cycle->animationNames->Data()[0] = Text("open");
        cycle->animationNames->Data()[1] = Text("turn");
        cycle->animationNames->Data()[2] = Text("close");
        return cycle;
    }
    // Sends just the start of a touch, with no touch data, directly to the button.
    void Press() { button->OnTouchAdded(nullptr); }
    // The engine's time moves on by `seconds`, and the animation with it.
    void Run(double seconds)
    {
        // The clock has to move first: the animation is then updated to the new current time. In
        // the other order it would lag one step behind.
        m_Clock.Step(seconds);
        m_Animation->UpdateAnimation(static_cast<TimeManager*>(GetManagerByIndexUnchecked(kTimeManager))->GetCurTime());
    }
    // Gives the name of the clip playing, or an empty string when none is. If several played, the
    // first in the list would be named.
    std::string Playing(const qv::Ref<AnimationCycleButton>& cycle) const
    {
        qv::Ref<TarvoEngine::Animation> animation = cycle->get_gameObject()->GetComponent<TarvoEngine::Animation>();
        for (const char* name : {"open", "turn", "close"})
            if (animation->IsPlaying(Text(name)))
                return name;
        return "";
    }

    qv::Ref<Game::PuzzleItemButton> button;

  private:
    // Native clips owned by this fixture and freed in TearDown.
    std::vector<::AnimationClip*> m_Clips;
    ::Animation* m_Animation = nullptr;
    FrameClock m_Clock;
};

TEST_F(AnimationCycleButtonTest, FivePressesPlayTheThreeNamesInTurnAndAPressWhilePlayingDoesNothing)
{
    qv::Ref<AnimationCycleButton> cycle = MakeCycle();
    qv::Ref<TarvoEngine::AudioClip> creak = Clip("creak.wav", 0.2f);
    qv::Ref<TarvoEngine::AudioClip> squeak = Clip("squeak.wav", 0.2f);
    cycle->sounds = qv::New<Game::AudioClipList>();
    cycle->sounds->Add(creak);
    cycle->sounds->Add(squeak);
    cycle->Start();
    // A fixed seed makes the random draw of sounds repeatable, which the check that the second
    // clip is heard relies on.
    TarvoEngine::Random::InitState(3);
    std::vector<std::string> played;
    for (int press = 0; press < 5; ++press)
    {
        Press();
        // Read before any time passes, so the clip must start within the press itself.
        played.push_back(Playing(cycle));
        // Half way through, a press changes nothing.
        Run(0.5);
        // Index and sound count are noted before the extra press; both must stay the same, as must
        // the clip that plays.
        const int32_t next = cycle->get_NextIndex();
        const int32_t sounds = PooledWith(creak) + PooledWith(squeak);
        Press();
        EXPECT_EQ(Playing(cycle), played.back());
        EXPECT_EQ(cycle->get_NextIndex(), next);
        EXPECT_EQ(PooledWith(creak) + PooledWith(squeak), sounds);
        // Together with the half second before, 1.1 s have passed, beyond the clip's one second.
        // The next press therefore finds nothing playing and is accepted.
        Run(0.6);
        ASSERT_EQ(Playing(cycle), "") << press;
    }
    // After the third name the index wraps to the first.
    EXPECT_EQ(played, (std::vector<std::string>{"open", "turn", "close", "open", "turn"}));
    // Ten presses were made, but the five that came during a clip add no sound.
    EXPECT_EQ(PooledWith(creak) + PooledWith(squeak), 5) << "one sound a played press";
    EXPECT_GT(PooledWith(squeak), 0) << "the last clip plays too";
}

TEST_F(AnimationCycleButtonTest, AMissingButtonAnimationOrNameListIsReportedAndPressesIgnored)
{
    struct Case
    {
        const char* what;
        bool button, animation, names;
        // Only the missing button is expected to fail an assert; every case logs one warning as
        // well.
        size_t asserts;
    };
    for (const Case& c : {Case{"no button", false, true, true, 1}, Case{"no animation", true, false, true, 0},
                          Case{"no names", true, true, false, 0}})
    {
        SCOPED_TRACE(c.what);
        LogLines().clear();
        qv::Ref<AnimationCycleButton> cycle = MakeCycle();
        if (!c.button)
            cycle->button = nullptr;
        if (!c.animation)
            TarvoEngine::Object::DestroyImmediate(cycle->get_gameObject()->GetComponent<TarvoEngine::Animation>());
        // An empty list rather than a null one.
        if (!c.names)
            cycle->animationNames = qv::Array<qv::Ref<System::String>>::New(0);
        // Created after MakeCycle, so it collects what Start and the presses cause and nothing
        // from the setup.
        FailedAsserts asserts;
        cycle->Start();
        Press();
        Press();
        // Calls the handler directly too, so that it is tested even if Start did not subscribe it
        // to the button.
        if (c.button)
            cycle->OnPressed(nullptr, nullptr);
        EXPECT_EQ(asserts.size(), c.asserts);
        int warnings = 0;
        for (const std::string& line : LogLines())
            warnings += line.rfind("2 ", 0) == 0 && line.find("Cabinet") != std::string::npos ? 1 : 0;
        // One warning in all, however many presses follow Start.
        EXPECT_EQ(warnings, 1);
        // Ignored presses must not advance the cycle.
        EXPECT_EQ(cycle->get_NextIndex(), 0);
    }
}
} // namespace GameTest::SceneHelperSuite
