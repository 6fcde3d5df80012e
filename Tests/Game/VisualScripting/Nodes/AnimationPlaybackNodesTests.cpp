// The animation playback nodes on legacy Animation components with clips of 1 s (and 2 s), the
// animation time driven by explicit global times: the speed rule, the watched last target, the
// "play next" point, additive blends, rewinds and the set-state nodes.
#include "Game/VisualScripting/Nodes/AnimationPlaybackNodes.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Exception.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/VisualScripting/Graphs/SendingGraph.graph.h"
#include "Tests/Game/VisualScripting/TestNodes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace GameTest
{
namespace
{
// Plays clips through the animation nodes and compares the resulting animation states with
// worked-out speeds, times and layers. A test builds animated objects with the fixture's helpers,
// subscribes a probe to the node's events where it needs them, and then starts the node. Time
// moves when Frame is called, and a node that watches a playing clip notices its progress in the
// Update that follows, so the loops call Frame first and Update second. The recorded calls, the
// log lines, the clock and the list of animations are shared state, which is why tests that loop
// over cases reset what they touched.
class AnimationPlaybackNodesTest : public AnimationFixture
{
};

TEST_F(AnimationPlaybackNodesTest, PlayAnimationAppliesTheSpeedRuleAndABackwardPlayStartsAtTheEnd)
{
    // A factor of 0 does not freeze the clip but plays it at speed 1. A negative factor must start
    // at the clip's end, here 1 s, since a backward play from 0 would have nothing left to run.
    const struct
    {
        float factor;
        float speed;
        float startTime;
    } cases[] = {{-1.0f, -1.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {2.0f, 2.0f, 0.0f}};
    for (const auto& c : cases)
    {
        qv::Ref<TarvoEngine::GameObject> go = Animated("mover", {Clip("walk", 1.0f)});
        qv::Ref<Game::PlayNamedAnimationNode> node = qv::New<Game::PlayNamedAnimationNode>();
        node->In(Targets({go}), Text("walk"), c.factor, 0, false);
        qv::Ref<AnimationState> state = State(go, "walk");
        EXPECT_FLOAT_EQ(state->get_speed(), c.speed) << "factor " << c.factor;
        EXPECT_FLOAT_EQ(state->get_time(), c.startTime) << "factor " << c.factor;
        EXPECT_TRUE(IsPlaying(go, "walk"));
        Frame();
        // One frame moves the state by speed times the step: with factor 2 from 0 to two steps,
        // with factor -1 from 1 s to one step before the end. The tolerance absorbs float rounding
        // in the accumulated time.
        EXPECT_NEAR(state->get_time(), c.startTime + c.speed * kAnimationFrameStep, 1e-4) << "factor " << c.factor;
        TarvoEngine::Object::DestroyImmediate(go);
        // The object was destroyed by hand, so its entry leaves the fixture's list as well and the
        // next case starts with its own entry alone.
        animations.clear();
        now = 0.0; // a new state's clock starts at 0
    }
}

// The four targets cover a playable one, one without the clip, a destroyed one and another
// playable one. The clip lengths differ on purpose: the last started target has the shorter clip,
// so Finished after about 1 s proves that the node follows it and not the longest play.
TEST_F(AnimationPlaybackNodesTest, PlayAnimationWatchesTheLastStartedTarget)
{
    qv::Ref<TarvoEngine::GameObject> first = Animated("first", {Clip("walk", 2.0f)});
    qv::Ref<TarvoEngine::GameObject> without = Animated("without", {Clip("run", 1.0f)});
    qv::Ref<TarvoEngine::GameObject> gone = Animated("gone", {Clip("walk", 1.0f)});
    // This has to happen before the second target is made, because the entry to drop is the last
    // one only until then.
    animations.pop_back();
    TarvoEngine::Object::DestroyImmediate(gone);
    qv::Ref<TarvoEngine::GameObject> second = Animated("second", {Clip("walk", 1.0f)});
    qv::Ref<NodeEventProbe> probe = qv::New<NodeEventProbe>();
    qv::Ref<Game::PlayNamedAnimationNode> node = qv::New<Game::PlayNamedAnimationNode>();
    node->add_Finished(qv::MakeDelegate<Game::PlayNamedAnimationNode::Handler, &NodeEventProbe::Finished>(probe.get()));

    node->In(Targets({first, without, gone, second}), Text("walk"), 1.0f, 0, false);
    EXPECT_EQ(node->get_CurrentTarget(), second);
    ASSERT_EQ(LogLines().size(), 1u) << "the destroyed target warns, the one without the clip is skipped silently";
    EXPECT_EQ(LogLines()[0].substr(0, 2), "2 ");
    EXPECT_NE(LogLines()[0].find("walk"), std::string::npos) << LogLines()[0];
    EXPECT_FALSE(IsPlaying(without, "run"));

    int frames = 0;
    // The cap of 30 frames turns an event that never comes into a failed count below instead of an
    // endless loop.
    for (; frames < 30 && Heard("Finished") == 0; ++frames)
    {
        Frame();
        node->Update();
    }
    EXPECT_EQ(Heard("Finished"), 1u);
    EXPECT_FALSE(IsPlaying(second, "walk"));
    EXPECT_TRUE(IsPlaying(first, "walk")) << "Finished follows the second target's 1 s clip";
    EXPECT_TRUE(node->get_CurrentTarget().IsNull());
    // The watched target is null after the raise, so these further Updates must stay silent,
    // although the first target was still playing when Finished came.
    for (int i = 0; i < 15; ++i)
    {
        Frame();
        node->Update();
    }
    EXPECT_EQ(Heard("Finished"), 1u);

    // A null entry throws, unlike the destroyed entry above, which is logged and passed over.
    EXPECT_STREQ(qv::Catch([&] { node->In(Targets({nullptr}), Text("walk"), 1.0f, 0, false); })->GetClass()->name,
                 "NullReferenceException");
}

// The play next value counts back from the clip's end: with a 2 s clip and 0.5 the event is due at
// 2 - 0.5 = 1.5 s. A value of 0 turns it off, and Finished is raised in its place.
TEST_F(AnimationPlaybackNodesTest, CrossFadingRaisesPlayNextAtItsPointInsteadOfFinished)
{
    const struct
    {
        float playNext;
        size_t playNextCount;
        size_t finishedCount;
    } cases[] = {{0.5f, 1, 0}, {0.0f, 0, 1}};
    for (const auto& c : cases)
    {
        // The counts below are per case, so calls recorded by the previous round must go first.
        Calls().clear();
        qv::Ref<TarvoEngine::GameObject> go = Animated("fader", {Clip("long", 2.0f)});
        qv::Ref<NodeEventProbe> probe = qv::New<NodeEventProbe>();
        qv::Ref<Game::PlayAnimationCrossFadingNode> node = qv::New<Game::PlayAnimationCrossFadingNode>();
        node->add_Finished(
            qv::MakeDelegate<Game::PlayAnimationCrossFadingNode::Handler, &NodeEventProbe::Finished>(probe.get()));
        node->add_PlayNext(
            qv::MakeDelegate<Game::PlayAnimationCrossFadingNode::Handler, &NodeEventProbe::PlayNext>(probe.get()));
        node->In(Targets({go}), Text("long"), 1.0f, 0.0f, c.playNext, 0, false);
        qv::Ref<AnimationState> state = State(go, "long");
        // The state's time in the frame PlayNext came, and in the frame before.
        float previous = state->get_time();
        // Negative means not raised yet. State times in this forward play start at 0, so the
        // marker cannot be mistaken for one.
        float raisedAt = -1.0f;
        float beforeRaise = -1.0f;
        // The frames have to carry the 2 s clip past its end, because the second case waits for
        // Finished.
        for (int i = 0; i < 40; ++i)
        {
            Frame();
            const float time = state->get_time();
            // Taken before Update, so a higher count afterwards pins the raise to this very frame
            // and to the time read above.
            const size_t heard = Heard("PlayNext");
            node->Update();
            if (Heard("PlayNext") > heard && raisedAt < 0.0f)
            {
                raisedAt = time;
                beforeRaise = previous;
            }
            previous = time;
        }
        // Together the two bounds say that the event came in the first frame to reach 1.5 s. The
        // slack is the same on both sides, so a frame at 1.49995 s counts as having reached the
        // point in either test.
        if (c.playNext > 0.0f)
        {
            EXPECT_GE(raisedAt, 1.5f - 1e-4f);
            EXPECT_LT(beforeRaise, 1.5f - 1e-4f);
        }
        EXPECT_EQ(Heard("PlayNext"), c.playNextCount) << "play next " << c.playNext;
        EXPECT_EQ(Heard("Finished"), c.finishedCount) << "play next " << c.playNext;
        TarvoEngine::Object::DestroyImmediate(go);
        animations.clear();
        now = 0.0; // a new state's clock starts at 0
    }
}

TEST_F(AnimationPlaybackNodesTest, AdditivePlayBlendsOncePerMixingTransformAndStopRaisesStopped)
{
    qv::Ref<TarvoEngine::GameObject> go = Animated("body", {Clip("wave", 1.0f)});
    qv::Ref<TarvoEngine::GameObject> arm = Make("arm");
    // The arm hangs below the animated body, so it can serve as a mixing transform of the body's
    // clip.
    arm->get_transform()->SetParent(go->get_transform(), false);
    qv::Ref<NodeEventProbe> probe = qv::New<NodeEventProbe>();
    qv::Ref<Game::PlayAnimationAdditiveNode> node = qv::New<Game::PlayAnimationAdditiveNode>();
    node->add_Stopped(
        qv::MakeDelegate<Game::PlayAnimationAdditiveNode::Handler, &NodeEventProbe::Stopped>(probe.get()));

    // With an empty list the speed and the start time are still applied, -1 and 1 s, but the state
    // stays disabled and keeps layer 0 although 3 was asked for. Enabling and the layer therefore
    // depend on there being a mixing transform.
    node->Play(go, Text("wave"), Targets({}), -1.0f, 1.0f, 0.0f, 0.0f, 3, 0);
    qv::Ref<AnimationState> state = State(go, "wave");
    EXPECT_FLOAT_EQ(state->get_speed(), -1.0f);
    EXPECT_FLOAT_EQ(state->get_time(), 1.0f);
    EXPECT_FALSE(state->get_enabled()) << "nothing is blended in without a mixing transform";
    EXPECT_EQ(state->get_layer(), 0);

    // The same state is reused: the forward play takes its time from 1 s back to 0, and with one
    // transform in the list the layer and the enabling now take effect.
    node->Play(go, Text("wave"), Targets({arm}), 1.0f, 1.0f, 0.0f, 0.0f, 3, 0);
    EXPECT_TRUE(state->get_enabled());
    EXPECT_EQ(state->get_layer(), 3);
    EXPECT_FLOAT_EQ(state->get_time(), 0.0f);

    // The name given here differs from the played one, and layer 1 still lands on the wave state.
    // Stopped is raised inside the call, with no Update in between.
    node->Stop(go, Text("other"), Targets({arm}), 1.0f, 1.0f, 0.0f, 0.0f, 1, 0);
    EXPECT_EQ(state->get_layer(), 1) << "Stop works on the name of the last Play";
    EXPECT_EQ(Heard("Stopped"), 1u);
    // A null list is an error, whereas the empty list above was accepted.
    EXPECT_STREQ(qv::Catch([&] { node->Play(go, Text("wave"), nullptr, 1, 1, 0, 0, 0, 0); })->GetClass()->name,
                 "NullReferenceException");
}

TEST_F(AnimationPlaybackNodesTest, RewindWithAnEmptyNameRewindsEveryAnimation)
{
    qv::Ref<TarvoEngine::GameObject> go = Animated("both", {Clip("a", 1.0f), Clip("b", 1.0f)});
    qv::Ref<Game::RewindAnimationNode> node = qv::New<Game::RewindAnimationNode>();
    const struct
    {
        const char* name;
        float a;
        float b;
    } cases[] = {{"a", 0.0f, 0.5f}, {"", 0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        // Both times are set again in each round, so the second case does not inherit the 0 that
        // the first one left on a.
        State(go, "a")->set_time(0.5f);
        State(go, "b")->set_time(0.5f);
        // The null entry after the live object is passed over here without an exception. With the
        // name a, only a goes back to 0 and b stays at 0.5.
        node->In(Targets({go, nullptr}), Text(c.name));
        EXPECT_FLOAT_EQ(State(go, "a")->get_time(), c.a) << '"' << c.name << '"';
        EXPECT_FLOAT_EQ(State(go, "b")->get_time(), c.b) << '"' << c.name << '"';
    }
}

TEST_F(AnimationPlaybackNodesTest, SetStateNodesSetOnePropertyAndRaiseOut)
{
    qv::Ref<TarvoEngine::GameObject> go = Animated("posed", {Clip("pose", 1.0f)});
    qv::Ref<NodeEventProbe> probe = qv::New<NodeEventProbe>();
    qv::Ref<Game::SetNormalizedAnimationPositionNode> position = qv::New<Game::SetNormalizedAnimationPositionNode>();
    position->add_Out(
        qv::MakeDelegate<Game::SetNormalizedAnimationPositionNode::Handler, &NodeEventProbe::Out>(probe.get()));
    // The order matters: NaN leaves the position untouched, so its expected 0.25 is the value set
    // by the case before it. Infinity is clamped like other values above 1.
    const struct
    {
        float given;
        float set;
    } cases[] = {{1.7f, 1.0f},
                 {-0.2f, 0.0f},
                 {0.25f, 0.25f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.25f}, // not set
                 {std::numeric_limits<float>::infinity(), 1.0f}};
    for (const auto& c : cases)
    {
        position->In(go, Text("pose"), c.given);
        EXPECT_FLOAT_EQ(State(go, "pose")->get_normalizedTime(), c.set) << c.given;
    }
    // Out is raised for NaN as well, so the count equals the number of cases, not the number of
    // positions set.
    EXPECT_EQ(Heard("Out"), std::size(cases));

    qv::New<Game::SetAnimationSpeedNode>()->In(go, Text("pose"), 0.0f);
    EXPECT_FLOAT_EQ(State(go, "pose")->get_speed(), 0.0f) << "no speed rule here";
    qv::New<Game::SetAnimationLayerNode>()->In(go, Text("pose"), 4);
    EXPECT_EQ(State(go, "pose")->get_layer(), 4);
    // A name without a state throws here, while the play node skips such a target silently.
    EXPECT_STREQ(qv::Catch([&] { qv::New<Game::SetAnimationLayerNode>()->In(go, Text("none"), 1); })->GetClass()->name,
                 "NullReferenceException");
}
} // namespace
} // namespace GameTest

namespace GameTest
{
namespace
{
TEST_F(AnimationPlaybackNodesTest, InAGeneratedGraphAnOutEventRelaysIntoACustomEventFromTheGraphsObject)
{
    Add<Game::GraphMasterComponent>(Make("Graph Master"));
    qv::Ref<TarvoEngine::GameObject> figure = Animated("Posed Figure", {Clip("pose", 1.0f)});
    qv::Ref<TarvoEngine::GameObject> room = Make("Room");
    // The probe sits on the graph's own object, which lets the last check compare the event's
    // sender with that same object.
    Add<CustomEventProbe>(room);
    qv::Ref<Game::SendingGraphComponent> graph = Add<Game::SendingGraphComponent>(room);
    graph->Start();

    // One signal runs the whole chain before the call returns: the pose is moved to its end, and
    // the set-state node's Out event then sends the custom event. The test never hands the figure
    // to the graph.
    TarvoEngine::Object::FindObjectOfType<SignalEvent>()->Signal();
    EXPECT_FLOAT_EQ(State(figure, "pose")->get_normalizedTime(), 1.0f);
    EXPECT_EQ(Calls(), std::vector<std::string>{"Room posed"});
    EXPECT_EQ(room->GetComponent<CustomEventProbe>()->last->Sender, room) << "the owner is the sender";
}
} // namespace
} // namespace GameTest
