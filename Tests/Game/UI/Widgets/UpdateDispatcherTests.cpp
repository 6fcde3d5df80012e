// The update dispatcher while playing: the priority order (5, 0, -3 and the appended index 0),
// duplicates, disabled and destroyed owners, registrations from a callback during a walk, the
// delayed destroys in real time at time scale 0, the minimum real-time step and the self-removal;
// a destroy of no delay without a dispatcher.
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/Widgets/UpdateDispatcher.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Application.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/ScopedRealTime.h"

#include <optional>
#include <string>
#include <vector>

namespace GameTest::UpdateDispatcherSuite
{
using Game::UpdateCallback;
using Game::UpdateDispatcher;

// Replaces the engine's own answer in the fixture, so that registrations make a dispatcher;
// outside play they make none, as the last test shows.
bool DispatcherPlaying()
{
    return true;
}
// The labels of the callbacks that ran, in order.
std::vector<std::string>& Ran()
{
    static std::vector<std::string> ran;
    return ran;
}

// Holds the replaced play state and the clock for one test and calls the dispatcher's Start,
// Update and steps directly. The tests call Start before the first Step, since the first step is
// measured from it.
class UpdateDispatcherTest : public PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        // After the world is made: its registration would put the natives back.
        playing.emplace(TarvoEngine::icall::Application_get_isPlaying, &DispatcherPlaying);
        clock.emplace(10.0f);
        Ran().clear();
        s_DeltaTime = 0.0f; // time scale 0: real time only
    }
    void TearDown() override
    {
        // The check is needed because a test may end with no dispatcher: one was never made, or it
        // has removed itself. It is destroyed while the world, the clock and the play state are
        // still in place.
        if (qv::Ref<UpdateDispatcher> d = UpdateDispatcher::get_Instance(); qv::IsLive(d.get()))
            TarvoEngine::Object::DestroyImmediate(d->get_gameObject());
        // The instance is static and would otherwise carry over into the next test.
        UpdateDispatcher::S().instance = nullptr;
        PuzzleFixture::TearDown();
        clock.reset();
        playing.reset();
    }
    // The lambda keeps the pointer, not a copy of the text, so a label must outlive the callback;
    // string literals do. Each call makes a new delegate, so two notes with the same label are not
    // duplicates of each other.
    static qv::Ref<UpdateCallback> Note(const char* label)
    {
        return qv::MakeDelegateFromLambda<UpdateCallback>([label](float) { Ran().push_back(label); });
    }
    // One real-time step `seconds` after the previous one.
    bool Step(float seconds)
    {
        // Needs a live dispatcher, so something must be registered first. The result is false once
        // the dispatcher has nothing left to do.
        ScopedRealTime::Now() += seconds;
        return UpdateDispatcher::get_Instance()->RealTimeStep();
    }
    // Optional, so that they can be set up after the base SetUp and reset after the base TearDown
    // instead of living exactly as long as the fixture.
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Application_get_isPlaying)>> playing;
    std::optional<ScopedRealTime> clock;
};

TEST_F(UpdateDispatcherTest, LowerIndexesRunFirstAndAnIndexZeroAddedAfterANegativeOneRunsBeforeIt)
{
    // Registered from the highest index down, so the order expected below cannot be mere insertion
    // order. The first registration also makes the dispatcher.
    UpdateDispatcher::AddRealTimeUpdate(nullptr, 5, Note("5"));
    UpdateDispatcher::AddRealTimeUpdate(nullptr, 0, Note("0"));
    UpdateDispatcher::AddRealTimeUpdate(nullptr, -3, Note("-3"));
    ASSERT_FALSE(UpdateDispatcher::get_Instance().IsNull());
    EXPECT_EQ(UpdateDispatcher::get_Instance()->get_gameObject()->get_name()->ToUtf8(),
              Game::GraphRuntimeLiterals::UpdateDispatcherObject()->ToUtf8());
    UpdateDispatcher::get_Instance()->Start();
    Step(0.1f);
    EXPECT_EQ(Ran(), (std::vector<std::string>{"-3", "0", "5"}));

    // Into the update list: -3, then 0 (appended, not sorted): 0 runs first.
    Ran().clear();
    UpdateDispatcher::AddUpdate(nullptr, -3, Note("u-3"));
    UpdateDispatcher::AddUpdate(nullptr, 0, Note("u0"));
    UpdateDispatcher::get_Instance()->Update();
    EXPECT_EQ(Ran(), (std::vector<std::string>{"u0", "u-3"}));
    // Late updates keep their own list.
    Ran().clear();
    UpdateDispatcher::AddLateUpdate(nullptr, 1, Note("late"));
    UpdateDispatcher::get_Instance()->LateUpdate();
    EXPECT_EQ(Ran(), (std::vector<std::string>{"late"}));
}

TEST_F(UpdateDispatcherTest, ADuplicateIsKeptOnceDisabledOwnersAreSkippedAndDestroyedOnesDropped)
{
    // One delegate held in a variable, because a second Note call would make a different one and
    // count as a new entry.
    qv::Ref<UpdateCallback> once = Note("once");
    UpdateDispatcher::AddRealTimeUpdate(nullptr, 0, once);
    UpdateDispatcher::AddRealTimeUpdate(nullptr, 0, once);
    qv::Ref<TarvoEngine::GameObject> panelObject = Make("Panel");
    qv::Ref<Game::TouchReceiver> owner = panelObject->AddComponent<Game::TouchReceiver>();
    qv::Ref<TarvoEngine::GameObject> goneObject = Make("Gone");
    qv::Ref<Game::TouchReceiver> gone = goneObject->AddComponent<Game::TouchReceiver>();
    // Indexes 1 and 2 fix the order after the 0 of the entry without an owner. That entry's null
    // owner is not taken for a destroyed one: it runs in each step below.
    UpdateDispatcher::AddRealTimeUpdate(owner, 1, Note("owned"));
    UpdateDispatcher::AddRealTimeUpdate(gone, 2, Note("gone"));
    qv::Ref<UpdateDispatcher> d = UpdateDispatcher::get_Instance();
    d->Start();
    EXPECT_EQ(d->get_RealTimeCount(), 3);
    Step(0.1f);
    EXPECT_EQ(Ran(), (std::vector<std::string>{"once", "owned", "gone"}));

    Ran().clear();
    owner->set_enabled(false);
    TarvoEngine::Object::DestroyImmediate(gone);
    Step(0.1f);
    EXPECT_EQ(Ran(), (std::vector<std::string>{"once"}));
    EXPECT_EQ(d->get_RealTimeCount(), 2) << "the destroyed owner's entry is dropped, the disabled one's kept";
    Ran().clear();
    owner->set_enabled(true);
    // The owner itself is enabled again here; only its object is inactive.
    panelObject->SetActive(false);
    Step(0.1f);
    EXPECT_EQ(Ran(), (std::vector<std::string>{"once"})) << "an inactive object counts as disabled";
    panelObject->SetActive(true);
    Ran().clear();
    Step(0.1f);
    EXPECT_EQ(Ran(), (std::vector<std::string>{"once", "owned"}));
}

TEST_F(UpdateDispatcherTest, ACallbackThatRegistersChangesTheListFromTheNextStepOnly)
{
    qv::Ref<UpdateDispatcher> d;
    auto adder = qv::MakeDelegateFromLambda<UpdateCallback>(
        [](float)
        {
            Ran().push_back("adder");
            // -9 sorts before the entry that is running and 9 after the last one. Inserted into
            // the list during the walk, the first would shift the entries and run one twice, and
            // the second would run in this same step.
            UpdateDispatcher::AddRealTimeUpdate(nullptr, -9, Note("early"));
            UpdateDispatcher::AddRealTimeUpdate(nullptr, 9, Note("late"));
        });
    UpdateDispatcher::AddRealTimeUpdate(nullptr, 1, Note("a"));
    UpdateDispatcher::AddRealTimeUpdate(nullptr, 2, adder);
    UpdateDispatcher::AddRealTimeUpdate(nullptr, 3, Note("b"));
    d = UpdateDispatcher::get_Instance();
    d->Start();
    Step(0.1f);
    EXPECT_EQ(Ran(), (std::vector<std::string>{"a", "adder", "b"})) << "no entry skipped or run twice";
    // The three first entries and the two new ones: both are registered by now, though neither has
    // run.
    EXPECT_EQ(d->get_RealTimeCount(), 5);
    Ran().clear();
    Step(0.1f);
    // The adder's callbacks are new lambdas each time: added again (later, from the next step).
    EXPECT_EQ(Ran(), (std::vector<std::string>{"early", "a", "adder", "b", "late"}));
}

TEST_F(UpdateDispatcherTest, DelayedDestroysWaitForRealTimeAndAnEmptyDispatcherRemovesItself)
{
    qv::Ref<TarvoEngine::GameObject> soon = Make("Sparks");
    UpdateDispatcher::AddDestroy(soon, 1.5f);
    // Held here so that the count can still be read after the dispatcher has removed itself.
    qv::Ref<UpdateDispatcher> d = UpdateDispatcher::get_Instance();
    ASSERT_FALSE(d.IsNull());
    d->Start();
    // The clock stands at 0.5, 0.5005, 1.4005 and 1.6005 s after Start in the four steps, and only
    // the last is past the delay of 1.5 s. The skipped short step still returns true, as the
    // destroy is waiting.
    EXPECT_TRUE(Step(0.5f));
    EXPECT_TRUE(Step(0.0005f)) << "under 1 ms: nothing";
    EXPECT_TRUE(Step(0.9f));
    EXPECT_TRUE(qv::IsLive(soon.get())) << "1.4 s";
    EXPECT_EQ(d->get_DestroyCount(), 1);
    EXPECT_FALSE(Step(0.2f)) << "1.6 s: destroyed, and the dispatcher has nothing left";
    EXPECT_EQ(d->get_DestroyCount(), 0);
}

TEST_F(UpdateDispatcherTest, StepsUnderAMillisecondApartDoNothing)
{
    UpdateDispatcher::AddRealTimeUpdate(nullptr, 0, Note("step"));
    qv::Ref<UpdateDispatcher> d = UpdateDispatcher::get_Instance();
    d->Start();
    Step(0.0009f);
    EXPECT_TRUE(Ran().empty());
    // A step that was too short is not lost: 0.9 ms and 0.2 ms add up to 1.1 ms, and the callback
    // runs once. The 0.5 ms after that counts from this run, so it is too short again.
    Step(0.0002f);
    EXPECT_EQ(Ran().size(), 1u) << "1.1 ms since the start";
    Step(0.0005f);
    EXPECT_EQ(Ran().size(), 1u);
}

namespace NotPlaying
{
bool Playing()
{
    return false;
}
} // namespace NotPlaying

TEST_F(UpdateDispatcherTest, ADestroyWithoutDelayIsDeferredAndMakesNoDispatcher)
{
    qv::Ref<TarvoEngine::GameObject> target = Make("Smoke");
    UpdateDispatcher::AddDestroy(target, 0.0f);
    EXPECT_TRUE(UpdateDispatcher::get_Instance().IsNull());
    EXPECT_TRUE(qv::IsLive(target.get())) << "deferred to the end of the frame";
    // A null target is ignored even with a delay, which for a live object would make a dispatcher.
    UpdateDispatcher::AddDestroy(nullptr, 2.0f);
    EXPECT_TRUE(UpdateDispatcher::get_Instance().IsNull());
    {
        // Answers false for this block only, over the fixture's true.
        ScopedInternalCall<decltype(TarvoEngine::icall::Application_get_isPlaying)> stopped{
            TarvoEngine::icall::Application_get_isPlaying, &NotPlaying::Playing};
        qv::Ref<TarvoEngine::GameObject> now = Make("Ash");
        // The 5 s are not waited for, as outside play there is no dispatcher to count them.
        UpdateDispatcher::AddDestroy(now, 5.0f);
        EXPECT_FALSE(qv::IsLive(now.get())) << "not playing: at once";
        UpdateDispatcher::AddUpdate(nullptr, 0, Note("never"));
        EXPECT_TRUE(UpdateDispatcher::get_Instance().IsNull()) << "no dispatcher is made outside play";
    }
}
} // namespace GameTest::UpdateDispatcherSuite
