// "Play Saved Animation" and "Play Portal Saved Animation" on legacy clips driven by explicit global
// times, reading the game controller's block counter: the speed and save rules, the warnings, the
// watched last target, and the one block each node holds and gives back exactly once.
#include "Game/Core/GameController.h"
#include "Game/Objects/AnimationSaver.h"
#include "Game/Scripts/Nodes/PlayAnimationNodes.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/Scripts/Nodes/SavedAnimationGraph.graph.h"
#include "Tests/Game/VisualScripting/FrameClock.h"

namespace GameTest
{
namespace
{
// Runs play-animation nodes on fixture-made objects and reads the game controller's input-block
// count after the steps that matter. A test takes a node from Node(), whose probe reports Finished
// to the fixture's call log, starts it with In, then advances it with RunUntilFinished or a plain
// Update. Heard reads that call log, while Warnings and Errors filter the text log by its level
// prefix. Both logs gather over a whole test, so a count covers everything since the last clear.
// The controller has to exist before a node asks for a block, which is why SetUp adds it.
class PlayAnimationNodeTest : public AnimationFixture
{
  protected:
    void SetUp() override
    {
        // The base fixture is set up first because the controller is made with its Make and Add
        // helpers.
        AnimationFixture::SetUp();
        Add<Game::GameController>(Make("Game Controller"));
    }
    // Reads the controller's total, not a difference, so a test that leaves a block behind in one
    // step sees it in the next.
    static int32_t Blocks() { return Game::GameController::get_Instance()->InputBlockCount(); }
    qv::Ref<Game::PlayAnimationNode> Node()
    {
        qv::Ref<Game::PlayAnimationNode> node = qv::New<Game::PlayAnimationNode>();
        qv::Ref<NodeEventProbe> probe = qv::New<NodeEventProbe>();
        // Heard takes just the event name, so the Finished calls of two nodes in one test add up
        // and cannot be told apart.
        node->add_Finished(qv::MakeDelegate<Game::PlayAnimationNode::Handler, &NodeEventProbe::Finished>(probe.get()));
        return node;
    }
    // Frames (node updates after each) until Finished was heard `count` times, at most `limit`.
    int RunUntilFinished(const qv::Ref<Game::PlayAnimationNode>& node, size_t count = 1, int limit = 40)
    {
        int frames = 0;
        // `count` is a total since the call log was cleared, not a number of new calls. With one
        // Finished already heard, count 2 and limit 20 run all 20 frames unless a second one
        // comes, which is how the tests prove that none does.
        for (; frames < limit && Heard("Finished") < count; ++frames)
        {
            Frame();
            node->Update();
        }
        return frames;
    }
    size_t Warnings() const
    {
        // rfind with position 0 matches at the start of the line alone, so a "2 " inside a message
        // is not counted as a warning.
        return size_t(std::count_if(LogLines().begin(), LogLines().end(),
                                    [](const std::string& l) { return l.rfind("2 ", 0) == 0; }));
    }
    size_t Errors() const
    {
        return size_t(std::count_if(LogLines().begin(), LogLines().end(),
                                    [](const std::string& l) { return l.rfind("0 ", 0) == 0; }));
    }
};

TEST_F(PlayAnimationNodeTest, SpeedFactorSetsTheSpeedTheStartAndTheSavedDirection)
{
    // Factor 0 plays at speed 1 from time 0 yet is saved as not forward, so the saved direction
    // follows the factor and not the resulting speed. Factor -1 starts at 1.0, the end of the
    // one-second clip, since a backward run from 0 would have nothing left to play.
    const struct
    {
        float factor;
        float speed;
        float startTime;
        bool forward;
    } cases[] = {{0.0f, 1.0f, 0.0f, false}, {-1.0f, -1.0f, 1.0f, false}, {2.0f, 2.0f, 0.0f, true}};
    for (const auto& c : cases)
    {
        // A new object and saver for every case, so the entry found below cannot be left over from
        // the case before.
        qv::Ref<TarvoEngine::GameObject> go = Animated("door", {Clip("open", 1.0f)});
        qv::Ref<Game::AnimationSaver> saver = Add<Game::AnimationSaver>(go);
        // After the factor come the wrap mode, a flag these tests leave false, the request for the
        // input block and the request to save. The node is a temporary that gets no Update, so the
        // playing clip and the saved entry must both come from In itself.
        Node()->In(Targets({go}), Text("open"), c.factor, 1, false, false, true);
        qv::Ref<AnimationState> state = State(go, "open");
        EXPECT_FLOAT_EQ(state->get_speed(), c.speed) << "factor " << c.factor;
        EXPECT_FLOAT_EQ(state->get_time(), c.startTime) << "factor " << c.factor;
        EXPECT_TRUE(IsPlaying(go, "open"));
        qv::Ref<Game::SavedAnimationEntry> entry = saver->Find(Text("open"));
        ASSERT_FALSE(entry.IsNull());
        EXPECT_EQ(entry->Forward, c.forward) << "factor " << c.factor;
        EXPECT_FALSE(entry->Loops);
    }
    EXPECT_EQ(Warnings(), 0u);
}

TEST_F(PlayAnimationNodeTest, WarningsAndSkipsLeaveTheInputFreeAndTheChainWithoutFinished)
{
    qv::Ref<TarvoEngine::GameObject> looping = Animated("fan", {Clip("spin", 1.0f)});
    qv::Ref<Game::PlayAnimationNode> node = Node();
    // Wrap mode 2 loops, so the clip has no end at which a block could be given back; the
    // requested block is refused with one warning that names the clip.
    node->In(Targets({looping}), Text("spin"), 1.0f, 2, false, true, false);
    EXPECT_EQ(Blocks(), 0) << "a looping clip never holds the input";
    EXPECT_EQ(State(looping, "spin")->get_wrapMode(), TarvoEngine::WrapMode(2));
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_NE(LogLines()[0].find("spin"), std::string::npos) << LogLines()[0];
    LogLines().clear();

    // Empty array, a target without the clip, a null and a destroyed target: nothing starts, so the
    // node never raises Finished; only the missing targets warn (level 1), never throw.
    qv::Ref<TarvoEngine::GameObject> other = Animated("other", {Clip("close", 1.0f)});
    qv::Ref<TarvoEngine::GameObject> gone = Animated("gone", {Clip("open", 1.0f)});
    // The fixture keeps native animation pointers, and the one for "gone" was added last. It is
    // dropped before the object is destroyed so that the list holds no dangling pointer; another
    // Animated call in between would make this remove the wrong entry.
    animations.pop_back();
    TarvoEngine::Object::DestroyImmediate(gone);
    qv::Ref<Game::PlayAnimationNode> idle = Node();
    idle->In(Targets({}), Text("open"), 1.0f, 1, false, true, false);
    EXPECT_EQ(LogLines().size(), 0u);
    idle->In(Targets({other}), Text("open"), 1.0f, 1, false, true, false);
    EXPECT_EQ(LogLines().size(), 0u) << "a target without the clip is skipped silently";
    idle->In(Targets({nullptr, gone}), Text("open"), 1.0f, 1, false, true, false);
    // One warning for the null and one for the destroyed target: both count as missing, and the
    // first does not end the loop over the targets.
    EXPECT_EQ(Warnings(), 2u);
    EXPECT_NE(LogLines()[0].find("open"), std::string::npos) << LogLines()[0];
    EXPECT_TRUE(idle->get_Target().IsNull());
    EXPECT_EQ(Blocks(), 0);
    RunUntilFinished(idle, 1, 20);
    EXPECT_EQ(Heard("Finished"), 0u);
}

TEST_F(PlayAnimationNodeTest, TwoTargetsFinishWithTheSecondAndHoldOneBlock)
{
    qv::Ref<TarvoEngine::GameObject> slow = Animated("slow", {Clip("open", 2.0f)});
    qv::Ref<TarvoEngine::GameObject> fast = Animated("fast", {Clip("open", 1.0f)});
    qv::Ref<Game::PlayAnimationNode> node = Node();
    // The watched target is the last in the array, here also the shorter clip. Watching the first,
    // or waiting for both, would delay Finished until "slow" had stopped and fail the IsPlaying
    // check below.
    node->In(Targets({slow, fast}), Text("open"), 1.0f, 1, false, true, false);
    EXPECT_EQ(node->get_Target(), fast);
    EXPECT_EQ(Blocks(), 1) << "one block for both targets";
    RunUntilFinished(node);
    EXPECT_EQ(Heard("Finished"), 1u);
    EXPECT_TRUE(IsPlaying(slow, "open")) << "Finished follows the second target";
    EXPECT_EQ(Blocks(), 0);
    RunUntilFinished(node, 2, 20);
    EXPECT_EQ(Heard("Finished"), 1u);
}

TEST_F(PlayAnimationNodeTest, ShouldSaveWithoutASaverWarnsNamingTheTargetAndPlays)
{
    qv::Ref<TarvoEngine::GameObject> go = Animated("lid", {Clip("open", 1.0f)});
    // Saving is requested but "lid" has no AnimationSaver; the missing saver costs the saved
    // entry, not the playback.
    Node()->In(Targets({go}), Text("open"), 1.0f, 1, false, false, true);
    EXPECT_TRUE(IsPlaying(go, "open"));
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0].substr(0, 2), "2 ");
    EXPECT_NE(LogLines()[0].find("lid"), std::string::npos) << LogLines()[0];
    EXPECT_EQ(LogContextIds()[0], go->GetInstanceID());
}

// F10: each way the watch can end gives the one block back exactly once.
TEST_F(PlayAnimationNodeTest, EveryBlockTakenIsGivenBackOnce)
{
    enum class Way
    {
        TargetDestroyed,
        ReInWithoutBlock,
        ReInWithBlock,
        ReInOnNothing,
        NodeDestroyed
    };
    // Only re-entry with a block leaves 1: the old block goes back and a new one is taken, so the
    // count is neither 2 nor 0. Only the lost target raises Finished at once, in the Update after
    // its destruction; re-entry and OnDestroy end the old watch silently.
    const struct
    {
        Way way;
        int blocksAfterStep;
        size_t finishedAtOnce;
    } cases[] = {{Way::TargetDestroyed, 0, 1},
                 {Way::ReInWithoutBlock, 0, 0},
                 {Way::ReInWithBlock, 1, 0},
                 {Way::ReInOnNothing, 0, 0},
                 {Way::NodeDestroyed, 0, 0}};
    for (const auto& c : cases)
    {
        // Cleared for each case because finishedAtOnce counts from zero, while the run at the end
        // of the previous case may have added a Finished.
        Calls().clear();
        qv::Ref<TarvoEngine::GameObject> go = Animated("gate", {Clip("open", 1.0f)});
        qv::Ref<TarvoEngine::GameObject> next = Animated("next", {Clip("open", 1.0f)});
        qv::Ref<Game::PlayAnimationNode> node = Node();
        node->In(Targets({go}), Text("open"), 1.0f, 1, false, true, false);
        node->Update();
        ASSERT_EQ(Blocks(), 1) << int(c.way);
        switch (c.way)
        {
        case Way::TargetDestroyed:
            // The pointer is looked up by value, as "next" was added after "go" and removing the
            // last entry would drop the wrong animation.
            animations.erase(std::find(
                animations.begin(), animations.end(),
                static_cast<::Animation*>(GetCachedNativePointer(go->GetComponent<TarvoEngine::Animation>().get()))));
            TarvoEngine::Object::DestroyImmediate(go);
            node->Update();
            break;
        case Way::ReInWithoutBlock:
            node->In(Targets({next}), Text("open"), 1.0f, 1, false, false, false);
            break;
        case Way::ReInWithBlock:
            node->In(Targets({next}), Text("open"), 1.0f, 1, false, true, false);
            break;
        case Way::ReInOnNothing:
            // A block is requested, but with no target there is nothing to wait for: the old block
            // goes back and no new one is taken.
            node->In(Targets({}), Text("open"), 1.0f, 1, false, true, false);
            break;
        case Way::NodeDestroyed:
            node->OnDestroy();
            break;
        }
        EXPECT_EQ(Blocks(), c.blocksAfterStep) << int(c.way);
        EXPECT_EQ(Heard("Finished"), c.finishedAtOnce) << int(c.way);
        RunUntilFinished(node, 2, 30);
        // In the NodeDestroyed case this is the second OnDestroy, which must not give back a block
        // that has already been returned.
        node->OnDestroy();
        EXPECT_EQ(Blocks(), 0) << int(c.way);
    }
    // The text log is not cleared between cases, so this covers all five.
    EXPECT_EQ(Errors(), 0u) << "never given back more often than taken";
}

TEST_F(PlayAnimationNodeTest, InAGeneratedGraphDestroyingTheGraphGivesTheBlockBack)
{
    FrameClock clock;
    Add<Game::GraphMasterComponent>(Make("Graph Master"));
    qv::Ref<TarvoEngine::GameObject> door = Animated("Door", {Clip("open", 1.0f)});
    qv::Ref<TarvoEngine::GameObject> room = Make("Room");
    qv::Ref<Game::SavedAnimationGraphComponent> graph = Add<Game::SavedAnimationGraphComponent>(room);
    graph->set_targets(Targets({door}));
    graph->Start();
    TarvoEngine::Object::FindObjectOfType<SignalEvent>()->Signal();
    EXPECT_TRUE(IsPlaying(door, "open"));
    EXPECT_EQ(Blocks(), 1);
    // Only the graph's object is destroyed. The door still exists and no frame has run since the
    // signal, so neither the clip's end nor a lost target can explain the returned block.
    TarvoEngine::Object::DestroyImmediate(room);
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(Errors(), 0u);
}
} // namespace
} // namespace GameTest
