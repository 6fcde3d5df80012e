// The legacy component: playback control, the time step with wrap modes and fades, the queue,
// events, culling and its stored form.
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Animation/AnimationClipTestSupport.h"
#include "Tests/Runtime/Animation/AnimationComponentTestSupport.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>

namespace
{
// With keys kZero at 0 and kOne at 1 second, the x position equals the clip time.
const Vector3f kZero(0, 0, 0);
const Vector3f kOne(1, 0, 0);
} // namespace

TEST_F(AnimationComponentTest, PlayStopsTheLayerOrEveryLayerAndCrossFadeFadesTheOthersOut)
{
    AnimationClip* a = NewClip("a", kWrapLoop);
    AnimationClip* b = NewClip("b", kWrapLoop);
    AnimationClip* c = NewClip("c", kWrapLoop);
    UseClips({a, b, c});
    AnimationState* sa = m_Animation->GetState("a");
    AnimationState* sb = m_Animation->GetState("b");
    AnimationState* sc = m_Animation->GetState("c");
    // Moving c to its own layer has to come before the plays, otherwise playing a would stop it
    // together with b.
    sc->SetLayer(1);

    m_Animation->Play("b", Animation::kStopSameLayer);
    m_Animation->Play("c", Animation::kStopSameLayer);
    m_Animation->Play("a", Animation::kStopSameLayer);
    EXPECT_TRUE(sa->IsEnabled());
    EXPECT_EQ(sa->GetWeight(), 1.0f);
    EXPECT_FALSE(sb->IsEnabled());
    EXPECT_EQ(sb->GetWeight(), 0.0f);
    EXPECT_TRUE(sc->IsEnabled()) << "another layer is left alone";

    // Unlike the mode above, this one crosses layers, so c on layer 1 stops too.
    m_Animation->Play("b", Animation::kStopAll);
    EXPECT_FALSE(sa->IsEnabled());
    EXPECT_FALSE(sc->IsEnabled());

    // Blend touches nothing else; a cross-fade of 0.3 fades the others to 0 and then stops them.
    m_Animation->Blend("a", 0.5f, 0.0f);
    EXPECT_TRUE(sa->IsEnabled());
    EXPECT_TRUE(sb->IsEnabled());
    EXPECT_EQ(sb->GetWeight(), 1.0f);
    m_Animation->CrossFade("a", 0.3f, Animation::kStopSameLayer);
    // UpdateAnimation takes a global time, not a step. At 0.15 the fade of 0.3 is half done, so b
    // has gone from weight 1 to 0.5.
    m_Animation->UpdateAnimation(0.15);
    EXPECT_TRUE(sb->IsEnabled());
    EXPECT_NEAR(sb->GetWeight(), 0.5f, 1e-4f);
    // At 0.35 the fade is over. Reaching weight 0 also disables b, while a has risen from 0.5 to
    // its full weight.
    m_Animation->UpdateAnimation(0.35);
    EXPECT_FALSE(sb->IsEnabled());
    EXPECT_EQ(sb->GetWeight(), 0.0f);
    EXPECT_TRUE(sa->IsEnabled());
    EXPECT_EQ(sa->GetWeight(), 1.0f);
}

TEST_F(AnimationComponentTest, AnUnknownNameLogsAndPlayStillAnswersTrue)
{
    UseClips({NewClip("a")});
    ConsoleCapture console;
    // The result doesn't tell whether a state was found, so callers have to look at IsPlaying or
    // the log.
    EXPECT_TRUE(m_Animation->Play("nope", 0));
    EXPECT_NE(console.Text().find("The animation state nope could not be played because it couldn't be found!"),
              std::string::npos);
    EXPECT_FALSE(m_Animation->IsPlaying());
}

TEST_F(AnimationComponentTest, AOncePlayingStateStopsAtItsEndAndRestsOnTheLastPose)
{
    AnimationClip* clip = NewClip("move", kWrapOnce);
    AddPositionCurve(*clip, "", {{0.0f, kZero}, {1.0f, Vector3f(2, 0, 0)}});
    UseClips({clip});
    AnimationState* s = m_Animation->GetState("move");
    m_Animation->Play("move", 0);
    m_Animation->UpdateAnimation(0.5);
    EXPECT_NEAR(RootPosition().x, 1.0f, 1e-5f);
    EXPECT_TRUE(s->IsEnabled());
    // The step from 0.5 to 1.25 passes the end at 1. The pose is taken at the end, giving x = 2,
    // and only then is the state disabled and its time set back to 0.
    m_Animation->UpdateAnimation(1.25);
    EXPECT_FALSE(s->IsEnabled()) << "stops in the update that reaches the end";
    EXPECT_NEAR(RootPosition().x, 2.0f, 1e-5f);
    EXPECT_EQ(s->GetTime(), 0.0);
    // A stopped state no longer writes its pose. If it did, its time of 0 would pull the root back
    // to x = 0.
    m_Animation->UpdateAnimation(2.0);
    EXPECT_NEAR(RootPosition().x, 2.0f, 1e-5f);
}

TEST_F(AnimationComponentTest, ALoopingStepAcrossTheEndFiresToTheEndThenFromTheStart)
{
    AnimationClip* clip = NewClip("loop", kWrapLoop);
    AddPositionCurve(*clip, "", {{0.0f, kZero}, {1.0f, kOne}});
    AddEvent(*clip, 0.0f, "Start");
    AddEvent(*clip, 0.25f, "Early");
    AddEvent(*clip, 0.75f, "Late");
    UseClips({clip});
    m_Animation->Play("loop", 0);
    // The first step covers 0 to 0.5 and includes its starting point, so the event at time 0 fires
    // as well.
    m_Animation->UpdateAnimation(0.5);
    ASSERT_EQ(Fired().size(), 2u);
    EXPECT_EQ(Fired()[0].name, "Start");
    EXPECT_EQ(Fired()[1].name, "Early");
    Fired().clear();
    // The step from 0.5 to 1.3 is split at the clip's end. It fires Late at 0.75, wraps at 1, then
    // fires Start at 0 and Early at 0.25, and comes to rest at 0.3.
    m_Animation->UpdateAnimation(1.3);
    std::vector<std::string> names;
    for (const FiredEvent& e : Fired())
        names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Late", "Start", "Early"}));
    EXPECT_NEAR(m_Animation->GetState("loop")->GetWrappedTime(), 0.3f, 1e-5f);
}

TEST_F(AnimationComponentTest, UnknownWrapModesLogAndZeroLengthLoopsStayFinite)
{
    AnimationClip* odd = NewClip("odd", 3);
    AddPositionCurve(*odd, "", {{0.0f, kZero}, {1.0f, kOne}});
    AnimationClip* pose = NewClip("pose", kWrapLoop);
    // A single key at time 0 gives the clip a range of zero length, where wrapping by a plain
    // division by the length would not give a finite time.
    AddPositionCurve(*pose, "", {{0.0f, Vector3f(5, 0, 0)}});
    AddEvent(*pose, 0.0f, "Pose");
    UseClips({odd, pose});
    {
        ConsoleCapture console;
        m_Animation->Play("odd", 0);
        m_Animation->UpdateAnimation(0.1);
        EXPECT_NE(console.Text().find("Unknown wrapMode"), std::string::npos);
    }
    for (int mode : {kWrapLoop, kWrapPingPong})
    {
        m_Animation->Play("pose", Animation::kStopAll);
        AnimationState* s = m_Animation->GetState("pose");
        s->SetWrapMode(mode);
        Fired().clear();
        // The loop makes four steps, at 0.2, 0.4, 0.6 and 0.8, which is where the limit of four
        // events below comes from.
        for (double t = 0.2; t < 1.0; t += 0.2)
            m_Animation->UpdateAnimation(t);
        EXPECT_TRUE(std::isfinite(s->GetWrappedTime()));
        EXPECT_EQ(s->GetWrappedTime(), 0.0f);
        EXPECT_EQ(s->GetNormalizedTime(), 0.0f);
        // The time stays at the start, yet the pose is still applied.
        EXPECT_EQ(RootPosition().x, 5.0f);
        EXPECT_LE(Fired().size(), 4u) << "at most once per step";
        m_Animation->Stop();
    }
}

// Expected values for the wrap function by itself, without a component. The comparison is exact,
// which works because the inputs and results are short binary fractions that a float holds without
// rounding.
TEST(AnimationWrapTime, WrapsByModeAndRestsOnTheStartForEmptyRanges)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        std::pair<float, float> range;
        int mode;
        float time;
        float expected;
    } cases[] = {
        {{0, 2}, kWrapOnce, 3.0f, 2.0f},       {{0, 2}, kWrapClampForever, -1.0f, 0.0f},
        {{0, 2}, kWrapLoop, 5.0f, 1.0f},       {{0, 2}, kWrapLoop, -0.5f, 1.5f},
        {{0, 2}, kWrapPingPong, 3.0f, 1.0f},   {{0, 2}, kWrapPingPong, 4.5f, 0.5f},
        {{0, 2}, kWrapDefault, 7.0f, 7.0f},    {{1, 1}, kWrapLoop, 3.0f, 1.0f},
        {{1, 1}, kWrapPingPong, 3.0f, 1.0f},   {{0, inf}, kWrapLoop, -3.0f, 0.0f},
        {{2.5f, 2.5f}, kWrapOnce, 3.0f, 2.5f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapAnimationTime(c.range, c.mode, c.time), c.expected) << c.mode << " at " << c.time;
}

TEST_F(AnimationComponentTest, QueuedPlaysStartOneAfterAnotherAndStopEmptiesTheQueue)
{
    AnimationClip* clip = NewClip("step", kWrapOnce);
    AddPositionCurve(*clip, "", {{0.0f, kZero}, {1.0f, kOne}});
    UseClips({clip});
    // Each queued play adds a clone state of its own, so two plays of one clip give three states:
    // the source at index 0 and the clones after it.
    m_Animation->Play("step", Animation::kQueueMode);
    m_Animation->Play("step", Animation::kQueueMode);
    ASSERT_EQ(m_Animation->GetStateCount(), 3);
    // Both clones carry the same name, so a lookup by name could not tell them apart and the index
    // is used.
    AnimationState* first = m_Animation->GetStateAtIndex(1);
    AnimationState* second = m_Animation->GetStateAtIndex(2);
    EXPECT_EQ(first->GetName(), core::string("step - Queued Clone"));
    EXPECT_EQ(second->GetName(), core::string("step - Queued Clone"));
    EXPECT_EQ(m_Animation->GetQueueLength(), 2u);

    // Queued plays begin in an update, not in the Play call. Nothing else is playing, so the first
    // clone starts at once and the second keeps waiting.
    m_Animation->UpdateAnimation(0.0);
    EXPECT_TRUE(first->IsEnabled());
    EXPECT_FALSE(second->IsEnabled());
    EXPECT_TRUE(m_Animation->IsPlaying("step")) << "a clone counts for its source's name";
    m_Animation->UpdateAnimation(0.5);
    EXPECT_FALSE(second->IsEnabled());
    // The first clone began at 0 and lasts one second, so this update takes it past its end and
    // the second starts in the same call.
    m_Animation->UpdateAnimation(1.1);
    EXPECT_TRUE(second->IsEnabled()) << "starts once the first has completed";
    EXPECT_EQ(m_Animation->GetQueueLength(), 0u);

    // No update follows this play, so the entry is still waiting when Stop drops it.
    m_Animation->Play("step", Animation::kQueueMode);
    EXPECT_EQ(m_Animation->GetQueueLength(), 1u);
    m_Animation->Stop();
    EXPECT_EQ(m_Animation->GetQueueLength(), 0u);
}

TEST_F(AnimationComponentTest, AHandlerSettingTheTimeEndsTheStepsFiring)
{
    AnimationClip* clip = NewClip("events", kWrapOnce);
    AddPositionCurve(*clip, "", {{0.0f, kZero}, {1.0f, kOne}});
    AddEvent(*clip, 0.1f, "A");
    AddEvent(*clip, 0.2f, "B");
    AddEvent(*clip, 0.3f, "C");
    UseClips({clip});
    m_Animation->Play("events", 0);
    // Index 0 is event A, the first one added to the clip. Setting the time from inside the
    // dispatch is what this test is about.
    Handler() = [](AnimationState* s)
    {
        if (s->GetEventIndex() == 0)
            s->SetTime(0.9);
    };
    // The step from 0 to 0.5 would pass A, B and C. After A moves the time to 0.9, B and C are
    // dropped and the step's own target of 0.5 is not written over 0.9.
    m_Animation->UpdateAnimation(0.5);
    ASSERT_EQ(Fired().size(), 1u);
    EXPECT_EQ(Fired()[0].name, "A");
    EXPECT_NEAR(m_Animation->GetState("events")->GetWrappedTime(), 0.9f, 1e-6f) << "the handler's time stands";
}

// A handler that removes the clip whose event fires, or another playing one, or that destroys the
// firing clip: the firing state lives to the end of the event pass, the removed states are gone
// after it, and the clip's destruction is refused (ASan checks the rest).
TEST_F(AnimationComponentTest, HandlersThatRemoveOrDestroyTheFiringClipLeaveTheEventPassSafe)
{
    enum Action
    {
        kRemoveFiring,
        kRemoveOther,
        kDestroyFiring
    };
    for (const Action action : {kRemoveFiring, kRemoveOther, kDestroyFiring})
    {
        SCOPED_TRACE(int(action));
        AnimationClip* firing = NewClip("firing", kWrapOnce);
        AddPositionCurve(*firing, "", {{0.0f, kZero}, {1.0f, kOne}});
        AddEvent(*firing, 0.2f, "Hit");
        AnimationClip* other = NewClip("other", kWrapOnce);
        AddPositionCurve(*other, "", {{0.0f, kZero}, {1.0f, kOne}});
        AddEvent(*other, 0.25f, "Other");
        UseClips({firing, other});
        m_Animation->Play("firing", 0);
        m_Animation->Play("other", 1);
        // The ID is read up front so that the later check can look the clip up without reading
        // through a pointer that might no longer be valid.
        const int32_t firingID = firing->GetInstanceID();
        Fired().clear();
        ConsoleCapture console;
        // The lambda refers to locals of this iteration, so it has to be cleared before the
        // iteration ends.
        Handler() = [&](AnimationState* state)
        {
            // Events of the other clip come through the same handler and must not trigger the
            // action.
            if (state->GetClip() != firing)
                return;
            if (action == kRemoveFiring)
                m_Animation->RemoveClip(firing);
            else if (action == kRemoveOther)
                m_Animation->RemoveClip(other);
            else if (CheckDestroyAllowed(firing))
                DestroyObjectChecked(firing, false);
        };
        // The step to 0.3 passes both events, Hit at 0.2 and Other at 0.25, so the removal happens
        // with another state's event due in the same step.
        m_Animation->UpdateAnimation(0.3);
        Handler() = nullptr;
        // Just the first event is checked, since whether Other fires depends on the action.
        ASSERT_FALSE(Fired().empty());
        EXPECT_EQ(Fired()[0].name, "Hit");
        EXPECT_EQ(m_Animation->GetState("firing") == nullptr, action == kRemoveFiring);
        EXPECT_EQ(m_Animation->GetState("other") == nullptr, action == kRemoveOther);
        // In all three cases the clip object lives on. RemoveClip takes it out of the component
        // without destroying it, and the attempt to destroy it is refused.
        EXPECT_EQ(InstanceIDToObjectNoLoad(firingID), firing);
        EXPECT_EQ(console.Count("Destroying object \"firing\" is not allowed at this time."),
                  action == kDestroyFiring ? 1u : 0u)
            << console.Text();
        // The flag that blocks destruction may not outlast the event pass, whichever action ran.
        EXPECT_EQ(firing->GetHideFlags() & kHideFlagDontAllowDestruction, 0u);
        m_Animation->UpdateAnimation(0.6); // the next pass runs on what is left
        // One of the clips may have been removed already, and removing it again has to be
        // harmless. The next round then starts without states of the same names.
        m_Animation->RemoveClip(firing);
        m_Animation->RemoveClip(other);
    }
}

TEST_F(AnimationComponentTest, SpeedZeroRestsOnTheEventWithoutFiringItAgain)
{
    AnimationClip* clip = NewClip("events", kWrapOnce);
    AddPositionCurve(*clip, "", {{0.0f, kZero}, {1.0f, kOne}});
    AddEvent(*clip, 0.2f, "Pause");
    AddEvent(*clip, 0.4f, "After");
    UseClips({clip});
    AnimationState* s = m_Animation->GetState("events");
    m_Animation->Play("events", 0);
    // Pausing from the event itself: the handler stops the state at the first event by setting its
    // speed to 0.
    Handler() = [](AnimationState* state)
    {
        if (state->GetEventIndex() == 0)
            state->SetSpeed(0.0f);
    };
    // The global time goes to 0.3, but the state is put back on the event's time of 0.2, since it
    // has no speed from there on.
    m_Animation->UpdateAnimation(0.3);
    EXPECT_NEAR(s->GetTime(), 0.2, 1e-6);
    EXPECT_EQ(s->GetWrappedTime(), 0.2f);
    Handler() = nullptr;
    // A step of zero length that sits exactly on the event must not count as passing it, so the
    // count stays at one.
    m_Animation->UpdateAnimation(0.6);
    EXPECT_EQ(Fired().size(), 1u);
    s->SetSpeed(1.0f);
    // At speed 1 the state moves on from 0.2 to 0.5. That passes After at 0.4, and Pause at the
    // starting point isn't fired a second time.
    m_Animation->UpdateAnimation(0.9);
    ASSERT_EQ(Fired().size(), 2u);
    EXPECT_EQ(Fired()[1].name, "After");
}

TEST_F(AnimationComponentTest, AnInactiveGameObjectFiresNothing)
{
    AnimationEvent event;
    event.functionName = "Hit";
    m_Root->Deactivate(0);
    // The dispatch function is called directly, with no clip or state, so the active flag of the
    // game object alone decides the outcome.
    DispatchAnimationEvent(m_Root, event, nullptr);
    EXPECT_TRUE(Fired().empty());
    m_Root->Activate();
    DispatchAnimationEvent(m_Root, event, nullptr);
    EXPECT_EQ(Fired().size(), 1u);
}

TEST_F(AnimationComponentTest, CullingByRenderersKeepsTheComponentOutOfItsListUntilOneIsVisible)
{
    // IsGamePlaying() is evaluated before the guard's constructor runs, so the guard is handed the
    // earlier value to restore.
    const ScopedGlobal<bool> playing(&SetGamePlaying, true, IsGamePlaying());
    AnimationClip* clip = NewClip("move", kWrapLoop);
    AddPositionCurve(*clip, "", {{0.0f, kZero}, {1.0f, Vector3f(2, 0, 0)}});
    m_Animation->SetCullingType(Animation::kCullBasedOnRenderers);
    UseClips({clip});
    m_Animation->Play("move", 0);
    EXPECT_FALSE(m_Animation->IsInUpdateList()) << "no renderer: never visible";

    m_Animation->SetCullingType(Animation::kCullAlwaysAnimate);
    EXPECT_TRUE(m_Animation->IsInUpdateList());

    GameObject* child = Child("Mesh");
    auto* renderer = AddComponent<AnimationTestRenderer>(child);
    // The renderer was added while the component always animated. Setting the type again makes the
    // component gather the renderers below it, and one that isn't visible yet doesn't put it in
    // the update list.
    m_Animation->SetCullingType(Animation::kCullBasedOnRenderers);
    EXPECT_EQ(m_Animation->GetWatchedRenderers().size(), 1u);
    EXPECT_FALSE(m_Animation->IsInUpdateList());
    // The clip keeps x between 0 and 2, so 9 serves as a marker: any smaller x shows that the pose
    // was sampled.
    m_Root->QueryTransform()->SetLocalPosition(Vector3f(9, 9, 9));
    renderer->RendererBecameVisible();
    EXPECT_TRUE(m_Animation->IsInUpdateList());
    EXPECT_LT(RootPosition().x, 9.0f) << "updated in the same call";
}

TEST_F(AnimationComponentTest, StoredBoundsCullingLoadsAsRendererCulling)
{
    // The values 2 and 3 can still be set and written, but reading turns both into renderer
    // culling.
    for (int stored : {2, 3})
    {
        m_Animation->SetCullingType(stored);
        LabelVector<uint8_t> bytes;
        BinaryStreamWriter writer(0, bytes);
        m_Animation->TransferBinaryStreamWriter(writer);
        auto* loaded =
            static_cast<Animation*>(Object::Produce(TypeOf<Animation>(), 0, kMemBaseObject, kCreateObjectDefault));
        BinaryStreamReader reader(0);
        // The reader's cursor works on this source and the byte buffer, so both have to stay alive
        // until the transfer is done.
        MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
        reader.GetCursor().Begin(source, 0, bytes.size());
        loaded->TransferBinaryStreamReader(reader);
        EXPECT_EQ(loaded->GetCullingType(), Animation::kCullBasedOnRenderers);
        DestroySingleObject(loaded);
    }
    m_Animation->SetCullingType(0);
}

TEST_F(AnimationComponentTest, NonLegacyClipsAreLeftOutWithAWarning)
{
    AnimationClip* modern = NewClip("modern");
    modern->m_Legacy = false;
    ConsoleCapture console;
    UseClips({modern, NewClip("legacy")});
    EXPECT_EQ(m_Animation->GetStateCount(), 1);
    // The rejected clip stays in the clip list and just gets no state, so clip and state counts
    // may differ and their indices need not match.
    EXPECT_EQ(m_Animation->GetClipCount(), 2);
    EXPECT_NE(console.Text().find("must be marked as Legacy"), std::string::npos);
    // Indices on both sides of the valid range, here only 0, give null.
    EXPECT_EQ(m_Animation->GetStateAtIndex(-1), nullptr);
    EXPECT_EQ(m_Animation->GetStateAtIndex(1), nullptr);
}

TEST_F(AnimationComponentTest, RemovingAClipDeletesItsStatesAndADestroyedClipLeavesItsStateEmpty)
{
    AnimationClip* a = NewClip("a");
    AnimationClip* b = NewClip("b");
    UseClips({a, b});
    // Queueing a adds a clone, so the states are a, b and the clone. Removing a takes two of them
    // and its queue entry.
    m_Animation->Play("a", Animation::kQueueMode);
    EXPECT_EQ(m_Animation->GetStateCount(), 3);
    m_Animation->RemoveClip(a);
    EXPECT_EQ(m_Animation->GetStateCount(), 1) << "queued clones included";
    EXPECT_EQ(m_Animation->GetQueueLength(), 0u);
    AnimationState* sb = m_Animation->GetState("b");
    // b was made last, so it is the last entry. It must leave the list before it is destroyed
    // here, or the fixture would destroy it a second time.
    m_Objects.pop_back();
    DestroySingleObject(b);
    EXPECT_EQ(sb->GetClip(), nullptr);
    // The state outlived its clip. Playing and updating it without one has to get through without
    // a crash, which is why no expectation follows.
    m_Animation->Play("b", 0);
    m_Animation->UpdateAnimation(0.5);
}

TEST_F(AnimationComponentTest, AddClipUsesTheClipItselfOrAnOwnedCopyAndReplacesByName)
{
    AnimationClip* walk = NewClip("walk", kWrapLoop);
    AddPositionCurve(*walk, "", {{0.0f, kZero}, {2.0f, Vector3f(4, 0, 0)}});
    UseClips({NewClip("idle")});
    // INT_MIN and INT_MAX stand for no frame range, one of the two conditions for using the clip
    // itself.
    m_Animation->AddClip(walk, "walk", INT_MIN, INT_MAX, false);
    ASSERT_NE(m_Animation->GetState("walk"), nullptr);
    EXPECT_EQ(m_Animation->GetState("walk")->GetClip(), walk) << "same name, no range: the clip itself";

    // Another name: a copy the component owns (and destroys with itself), with the frames' range.
    walk->m_SampleRate = 10.0f;
    // At 10 frames per second, frames 5 to 15 are 0.5 to 1.5 seconds. The copy's times start from
    // 0 again, so its range ends at 1 and not at 1.5.
    m_Animation->AddClip(walk, "stride", 5, 15, false);
    AnimationState* stride = m_Animation->GetState("stride");
    ASSERT_NE(stride, nullptr);
    AnimationClip* copy = stride->GetClip();
    ASSERT_NE(copy, walk);
    EXPECT_STREQ(copy->GetName(), "stride");
    EXPECT_FLOAT_EQ(copy->GetRange().second, 1.0f);
    // The copy is replaced below, so it is tracked by ID and its pointer isn't used after that.
    const int32_t copyID = copy->GetInstanceID();

    // The same name again replaces the entry and its state.
    m_Animation->AddClip(walk, "stride", INT_MIN, INT_MAX, false);
    // The three are idle, walk and the new stride; the earlier stride was replaced, not kept
    // beside it.
    EXPECT_EQ(m_Animation->GetStateCount(), 3);
    EXPECT_EQ(m_Animation->GetClipCount(), 3);
    DestroyGameObjectTree(m_Root);
    // Keeps the fixture's destructor from destroying the same tree again. m_Animation went with
    // the root and may not be used from here on.
    m_Root = nullptr;
    EXPECT_EQ(InstanceIDToObjectNoLoad(copyID), nullptr);
}
