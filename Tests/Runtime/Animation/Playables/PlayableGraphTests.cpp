// Graph evaluation (effective weight, speed and play state, once per frame), notifications, commands
// as the director carries them out, destruction and hostile topologies.
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Animation/Playables/PlayablesTestSupport.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

using namespace playables_test;

namespace
{
// Common steps for tests that drive one director by hand. Each test gets a new director.
class PlayableGraphTest : public ::testing::Test
{
  protected:
    // Samples the time and runs a single phase. The default matches the phase of a graph that was
    // never given one.
    void Frame(float dt, int phase = 2)
    {
        director->SampleFrameTime(Delta(dt));
        director->RunPhaseStep(phase);
    }
    // Carries out the play at once, so the next Frame evaluates a graph that is already playing.
    void Start(PlayableGraph* graph)
    {
        graph->Play();
        director->ProcessGraphCommands();
    }
    // Frees the graph and its playables before returning, so raw pointers to them are dead
    // afterwards.
    void Drop(PlayableGraph* graph)
    {
        PlayableGraph::Destroy(graph->GetHandle());
        director->ProcessGraphCommands();
    }
    ScopedDirector director;
};

TEST_F(PlayableGraphTest, WalkHandsWeightSpeedAndPlayStateDownOncePerPlayable)
{
    // root (speed 2) -> a (0.5) and b, both over shared (weight 0.25 under a, 0.75 under b).
    PlayableGraph* graph = PlayableGraph::Create();
    // Each Connect with -1 takes the next free input: a is input 0 of root and b is input 1, while
    // b holds shared as input 0 and sharedB as input 1.
    RecordingPlayable* root = graph->CreatePlayable<RecordingPlayable>();
    RecordingPlayable* a = graph->CreatePlayable<RecordingPlayable>();
    RecordingPlayable* b = graph->CreatePlayable<RecordingPlayable>();
    RecordingPlayable* shared = graph->CreatePlayable<RecordingPlayable>();
    RecordingPlayable* sharedB = graph->CreatePlayable<RecordingPlayable>();
    ASSERT_TRUE(Playable::Connect(a, root, 0, -1));
    ASSERT_TRUE(Playable::Connect(b, root, 0, -1));
    ASSERT_TRUE(Playable::Connect(shared, a, 0, -1));
    // `shared` has one output port, so b reaches it through its input slot directly.
    ASSERT_TRUE(b->SetInputConnection(shared, -1));
    ASSERT_TRUE(Playable::Connect(sharedB, b, 0, -1));
    // Speeds multiply along the path: shared sees 0.1 * 2 * 0.5 = 0.1 and sharedB, below b at
    // speed 1, sees 0.1 * 2 = 0.2.
    root->SetSpeed(2.0);
    a->SetSpeed(0.5);
    root->SetInputWeight(0, 0.5f);
    a->SetInputWeight(0, 0.25f);
    b->SetInputWeight(0, 0.75f);
    TestOutput* output = nullptr;
    graph->CreateOutput<TestOutput>("o");
    // Keeps the last output visited, which is the right one because the graph has just one.
    graph->ForEachOutput([&](PlayableOutput& o) { output = static_cast<TestOutput*>(&o); });
    output->SetSourcePlayable(root);
    Start(graph);
    Frame(0.1f);
    // Both a and b lead to shared. A second visit in the frame would advance its time twice.
    EXPECT_EQ(shared->prepared, 1) << "visited once, through the first path";
    EXPECT_NEAR(shared->lastDelta, 0.1, 1e-6) << "speed 2 over 0.5";
    EXPECT_NEAR(shared->GetTime(), 0.1, 1e-6);
    // 0.5 from root to a times 0.25 from a to shared. The 0.75 on b's input plays no part, because
    // the walk came through a.
    EXPECT_FLOAT_EQ(shared->lastEffectiveWeight, 0.125f);
    EXPECT_NEAR(sharedB->lastDelta, 0.2, 1e-6) << "siblings do not compound";
    EXPECT_NEAR(root->GetTime(), 0.2, 1e-6);
    Frame(0.1f);
    EXPECT_EQ(shared->prepared, 2);

    // Pausing a: it is not advanced and hears state 0 once; its input inherits 0.
    a->SetPlayState(kPlayablePaused);
    const double before = shared->GetTime();
    // Two frames, to show that the pause is announced when it changes and not repeated in each
    // frame.
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(a->stateChanges, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(shared->stateChanges, (std::vector<int32_t>{1, 0}));
    // b is still playing and has shared as an input too, but the walk reaches shared through a
    // first and hands it the paused state.
    EXPECT_DOUBLE_EQ(shared->GetTime(), before);
    EXPECT_EQ(a->prepared, 2);
    Drop(graph);
}

// The walk's virtuals replaced as classes do it: directly, through a parent, in a private section.
class CountedAdvance : public Playable
{
  public:
    CountedAdvance() : Playable(0) {}
    // Counts the call and then advances as usual, so its time keeps moving like a plain
    // playable's.
    void AdvanceTime(double dt) override
    {
        ++advanced;
        Playable::AdvanceTime(dt);
    }
    int advanced = 0;
};

// Replaces nothing itself. The walk must still notice that its AdvanceTime differs from
// Playable's, because the parent replaced it.
class InheritedAdvance : public CountedAdvance
{
};

class AlwaysPaused : public Playable
{
  public:
    AlwaysPaused() : Playable(0) {}
    // Ignores the stored play state, so the walk learns of the pause only if it calls this virtual
    // and doesn't read the state directly.
    int32_t GetPlayState() const override { return kPlayablePaused; }
};

class PrivatePrepare : public Playable
{
  public:
    PrivatePrepare() : Playable(0) {}
    int prepared = 0;

  private:
    // Being private here doesn't stop a call through Playable from reaching it; what the walk
    // finds out about a class must cover this case too.
    void PrepareFrame(const PlayableVisit&) override { ++prepared; }
};

// The walk may skip virtual calls for playables that replace nothing. This compares that short cut
// with the real Playable::AdvanceTime and checks that no replacement gets lost.
TEST_F(PlayableGraphTest, TheWalkCallsEveryReplacedVirtualAndPlayablesOwnBodiesOtherwise)
{
    // root (a plain loop) over the replacing classes and a paused one over a plain leaf; a second
    // output's source is paused by its class.
    PlayableGraph* graph = PlayableGraph::Create();
    Playable* root = graph->CreatePlayable<Playable>(0);
    root->SetWrapMode(kPlayableWrapLoop);
    // Short enough to wrap within three frames: 0.1, 0.2, then 0.3 becomes 0.05.
    root->SetDuration(0.25);
    CountedAdvance* counted = graph->CreatePlayable<CountedAdvance>();
    InheritedAdvance* inherited = graph->CreatePlayable<InheritedAdvance>();
    PrivatePrepare* privately = graph->CreatePlayable<PrivatePrepare>();
    // Made without CreatePlayable: the walk cannot know what it replaces and calls every virtual.
    CountedAdvance* added = TARVO_NEW(CountedAdvance, kMemDirector)();
    // From here on it is treated like the others: it is connected below root and goes away with
    // the graph.
    graph->AddPlayable(added);
    AlwaysPaused* paused = graph->CreatePlayable<AlwaysPaused>();
    Playable* under = graph->CreatePlayable<Playable>(0);
    for (Playable* p : std::initializer_list<Playable*>{counted, inherited, privately, added, paused})
        ASSERT_TRUE(Playable::Connect(p, root, 0, -1));
    ASSERT_TRUE(Playable::Connect(under, paused, 0, -1));
    AlwaysPaused* pausedSource = graph->CreatePlayable<AlwaysPaused>();
    Playable* underSource = graph->CreatePlayable<Playable>(0);
    ASSERT_TRUE(Playable::Connect(underSource, pausedSource, 0, -1));
    graph->CreateOutput<TestOutput>("o").Resolve()->SetSourcePlayable(root);
    // The paused playable is itself the source here, so no parent's visit can have looked at its
    // state beforehand.
    graph->CreateOutput<TestOutput>("p").Resolve()->SetSourcePlayable(pausedSource);
    // Advanced by hand as the walk advances root: the same time and jump flag.
    Playable* twin = graph->CreatePlayable<Playable>(0);
    // The twin is in the graph but under no output, so the walk never reaches it and only the
    // calls below move it.
    twin->SetWrapMode(kPlayableWrapLoop);
    twin->SetDuration(0.25);
    Start(graph);
    for (int frame = 0; frame < 3; ++frame)
    {
        Frame(0.1f);
        // The frame delta is a float widened to double. A plain 0.1 would differ from it by about
        // 1.5e-9, too much for EXPECT_DOUBLE_EQ.
        twin->AdvanceTime(double(0.1f));
        EXPECT_DOUBLE_EQ(root->GetTime(), twin->GetTime()) << "frame " << frame;
        // The flag is compared in each frame, so it must also stay off in the two frames that
        // don't wrap.
        EXPECT_EQ(root->HasFlag(kPlayableTimeJumped), twin->HasFlag(kPlayableTimeJumped)) << "frame " << frame;
    }
    EXPECT_TRUE(root->HasFlag(kPlayableTimeJumped)) << "0.3 wrapped to 0.05";
    EXPECT_EQ(counted->advanced, 3);
    EXPECT_EQ(inherited->advanced, 3);
    // The one added by hand must be advanced once a frame like the others, even though the graph
    // knows nothing about its class.
    EXPECT_EQ(added->advanced, 3);
    EXPECT_EQ(privately->prepared, 3);
    for (Playable* p : std::initializer_list<Playable*>{paused, under, pausedSource, underSource})
        EXPECT_DOUBLE_EQ(p->GetTime(), 0.0) << "paused by its class, or below one";
    Drop(graph);
}

// Counts how often the graph asks it whether it may run on a worker.
class AskedPlayable : public Playable
{
  public:
    explicit AskedPlayable(bool mainThreadOnly) : Playable(0), m_MainThreadOnly(mainThreadOnly) {}
    bool CanEvaluateOffMainThread() const override
    {
        ++asks;
        return !m_MainThreadOnly;
    }
    // One counter for all instances, so a test must zero it before the stretch it measures.
    static inline int asks = 0;

  private:
    bool m_MainThreadOnly;
};

// The graph keeps its walk cost and main-thread-only count up to date with each change. The test
// compares them with a full recount and uses the number of questions asked to show that changes
// don't scan the graph.
TEST_F(PlayableGraphTest, ALargeGraphsCountsMatchAFullRecountAndEachChangeAsksOnlyThePlayablesItTouches)
{
    // A tree of plain playables, own-AdvanceTime ones and main-thread-only ones (every seventh),
    // four inputs under each.
    constexpr int kPlayables = 3000;
    PlayableGraph* graph = PlayableGraph::Create();
    std::vector<Playable*> nodes;
    AskedPlayable::asks = 0;
    for (int i = 0; i < kPlayables; ++i)
    {
        // The main-thread-only case is tested first, so index 3, which fits both rules, becomes
        // one of those. Index 0 is a CountedAdvance. The cast gives the branches of the
        // conditional a common type.
        Playable* node = i % 7 == 3   ? graph->CreatePlayable<AskedPlayable>(true)
                         : i % 3 == 0 ? static_cast<Playable*>(graph->CreatePlayable<CountedAdvance>())
                                      : graph->CreatePlayable<AskedPlayable>(false);
        if (i > 0)
        {
            // Nodes 1 to 4 go under node 0, nodes 5 to 8 under node 1. The parent's index is
            // always smaller, so it exists already.
            ASSERT_TRUE(Playable::Connect(node, nodes[size_t(i - 1) / 4], 0, -1));
        }
        nodes.push_back(node);
    }
    // Three a playable: one for adding it and two for the ends of its connection. Asking the whole
    // graph at each addition would take millions of calls.
    EXPECT_LE(AskedPlayable::asks, 3 * kPlayables) << "adding and connecting asks the two ends, not the graph";
    const auto expectCountsOfAFullRecount = [&](const char* stage)
    {
        // The running counts have to be read first, because RecomputeOffMainThreadFlag replaces
        // them with the recounted ones.
        const uint32_t cost = graph->GetWalkCost();
        const int32_t mainThreadOnly = graph->GetMainThreadOnlyCount();
        const bool offMainThread = graph->CanEvaluateOffMainThread();
        graph->RecomputeOffMainThreadFlag();
        EXPECT_EQ(cost, graph->GetWalkCost()) << stage;
        EXPECT_EQ(mainThreadOnly, graph->GetMainThreadOnlyCount()) << stage;
        EXPECT_EQ(offMainThread, graph->CanEvaluateOffMainThread()) << stage;
    };
    expectCountsOfAFullRecount("built");
    // Indices 3, 10, 17 up to 2999 make 429, and (3000 + 3) / 7 is 429 as well.
    EXPECT_EQ(graph->GetMainThreadOnlyCount(), (kPlayables + 3) / 7);
    EXPECT_FALSE(graph->CanEvaluateOffMainThread());

    // Reconnecting a quarter of the tree, then destroying the subtrees under the first leaf level.
    AskedPlayable::asks = 0;
    // Moves nodes 2999 down to 2251, which is 749 nodes. Their new parents, i / 2, lie between
    // 1125 and 1499, so no moved node becomes a parent here and no cycle can form.
    for (int i = kPlayables - 1; i > kPlayables * 3 / 4; --i)
    {
        // A node has a single output port, so it must be released from its old parent before it
        // can be connected to a new one.
        Playable::DisconnectFromTargets(nodes[size_t(i)]);
        ASSERT_TRUE(Playable::Connect(nodes[size_t(i)], nodes[size_t(i) / 2], 0, -1));
    }
    // A disconnect and a connect with two ends each make four questions a node: 749 * 4 = 2996,
    // within the bound of 3000.
    EXPECT_LE(AskedPlayable::asks, 4 * (kPlayables / 4)) << "each change asks its ends";
    expectCountsOfAFullRecount("reconnected");
    // All nodes but the root still hang below these four: no node was moved directly under node 0.
    for (int i = 1; i <= 4; ++i)
        graph->DestroySubgraph(nodes[size_t(i)]->GetHandle());
    // Up to here the subtrees are only marked; this removes them and takes them out of the counts.
    graph->ProcessPendingDestroys();
    EXPECT_EQ(graph->GetPlayableCount(), 1);
    expectCountsOfAFullRecount("destroyed");
    // Node 0 is a CountedAdvance, so what remains is the cost of one playable with its own
    // AdvanceTime.
    EXPECT_EQ(graph->GetWalkCost(), kPlayableOwnAdvanceWalkCost) << "the root alone";
    EXPECT_TRUE(graph->CanEvaluateOffMainThread()) << "the main-thread-only playables are gone";
    Drop(graph);
}

TEST_F(PlayableGraphTest, ConnectionChangesBelowTheSourceReachTheOutput)
{
    RecordingPlayable* root = nullptr;
    TestOutput* output = nullptr;
    PlayableGraph* graph = PlayableGraph::Create();
    root = graph->CreatePlayable<RecordingPlayable>();
    RecordingPlayable* nested = graph->CreatePlayable<RecordingPlayable>();
    ASSERT_TRUE(Playable::Connect(nested, root, 0, -1));
    graph->CreateOutput<TestOutput>("o");
    graph->ForEachOutput([&](PlayableOutput& o) { output = static_cast<TestOutput*>(&o); });
    output->SetSourcePlayable(root);
    Start(graph);
    Frame(0.1f);
    // Setting the source counts as a change, and the output hears of it at its first evaluation.
    EXPECT_EQ(output->sourceChanges, 1);
    Frame(0.1f);
    EXPECT_EQ(output->sourceChanges, 1) << "nothing changed";
    RecordingPlayable* leaf = graph->CreatePlayable<RecordingPlayable>();
    // Made two levels below the source, so the news has to travel up through nested and root to
    // reach the output.
    ASSERT_TRUE(Playable::Connect(leaf, nested, 0, -1));
    Frame(0.1f);
    EXPECT_EQ(output->sourceChanges, 2) << "a leaf connected under a nested node";
    Drop(graph);
}

TEST_F(PlayableGraphTest, CommandsMoveGraphsBetweenTheLists)
{
    TestOutput* output = nullptr;
    PlayableGraph* graph = PlayableGraph::Create();
    RecordingPlayable* root = graph->CreatePlayable<RecordingPlayable>();
    graph->CreateOutput<TestOutput>("o");
    graph->ForEachOutput([&](PlayableOutput& o) { output = static_cast<TestOutput*>(&o); });
    output->SetSourcePlayable(root);

    // The two commands don't cancel out: both are carried out in order, so the root hears playing
    // and then paused although the graph never gets to a frame.
    graph->Play();
    graph->Stop();
    director->ProcessGraphCommands();
    EXPECT_EQ(director->PlayingGraphCount(), 0u) << "stop right after play";
    EXPECT_EQ(root->stateChanges, (std::vector<int32_t>{1, 0}));

    Start(graph);
    EXPECT_EQ(director->PlayingGraphCount(), 1u);
    // The playing flag and the playing list are separate: with manual updates the graph still
    // counts as playing, but the director no longer evaluates it.
    graph->SetUpdateMode(kGraphUpdateManual);
    director->ProcessGraphCommands();
    EXPECT_EQ(director->PlayingGraphCount(), 0u) << "manual update leaves the playing list";
    EXPECT_TRUE(graph->IsPlaying());
    // Play on a graph already flagged as playing has no effect, so it can't bring a manual graph
    // back into the list.
    graph->Play();
    director->ProcessGraphCommands();
    EXPECT_EQ(director->PlayingGraphCount(), 0u) << "still flagged playing: Play is ignored";
    Drop(graph);
}

TEST_F(PlayableGraphTest, GraphWithoutOutputsWarnsOnEveryEvaluation)
{
    PlayableGraph* graph = PlayableGraph::Create();
    RecordingPlayable* p = graph->CreatePlayable<RecordingPlayable>();
    // Created before Start, because the evaluation done when the graph starts already gives the
    // first warning.
    ConsoleCapture console;
    Start(graph);
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(console.Count(kPlayableGraphNoOutputsMessage), 3u) << "the start evaluation and two frames";
    // The walk begins at an output's source; with no output there is nothing to begin from, and
    // the playable is never visited.
    EXPECT_EQ(p->prepared, 0);
    Drop(graph);
}

// Asks its own graph to stop when it stops and to play when it goes, as a script might.
class StubbornPlayable : public RecordingPlayable
{
  public:
    void OnPlayStateChanged(int32_t state) override
    {
        RecordingPlayable::OnPlayStateChanged(state);
        // The stop is asked for from inside the stop being carried out, so the director receives a
        // command for the same graph while it handles that graph.
        if (state == kPlayablePaused && GetGraph() != nullptr)
            GetGraph()->Stop();
    }
    void OnDestroy() override
    {
        // Asks before the base class runs, while the playable still has its graph.
        if (GetGraph() != nullptr)
            GetGraph()->Play();
        RecordingPlayable::OnDestroy();
    }
};

// Leaves a successor behind in its graph when it goes (`limit` times in all).
class ReplacedPlayable : public RecordingPlayable
{
  public:
    ReplacedPlayable() { ++live; }
    ~ReplacedPlayable() override { --live; }
    void OnDestroy() override
    {
        // Counts each OnDestroy with a graph, including those that leave no successor. With limit
        // 1 and two playables the first leaves one, and the counter ends at 3.
        if (GetGraph() != nullptr && replacements++ < limit)
            GetGraph()->CreatePlayable<ReplacedPlayable>();
        RecordingPlayable::OnDestroy();
    }
    // Instances constructed and not yet destructed; anything above 0 after the graph has gone is a
    // leak.
    static inline int live = 0;
    static inline int replacements = 0;
    static inline int limit = 0;
};

TEST_F(PlayableGraphTest, PlayablesMadeWhileTheGraphGoesGoWithIt)
{
    for (const int limit : {1, 1000})
    {
        // The counters are static and would otherwise carry over from the previous round.
        ReplacedPlayable::replacements = 0;
        ReplacedPlayable::limit = limit;
        PlayableGraph* graph = MakeGraph();
        graph->CreatePlayable<ReplacedPlayable>();
        graph->CreatePlayable<ReplacedPlayable>();
        PlayableGraph::Destroy(graph->GetHandle());
        // Tearing the graph down runs OnDestroy, which adds playables to the graph being torn
        // down, so clearing the playables that were there at the start isn't enough.
        director->ProcessGraphCommands();
        EXPECT_EQ(ReplacedPlayable::live, 0) << "limit " << limit;
        // With limit 1000 nearly each destroyed playable asks for another. The teardown must cut
        // this short, far from the limit, and still leave none alive.
        EXPECT_LT(ReplacedPlayable::replacements, 20) << "a successor every time still ends";
    }
}

TEST_F(PlayableGraphTest, CommandsFromTheDestroyedGraphsOwnCallbacksAreDropped)
{
    // The playing round can also bring the request made on stopping; the other leaves only the one
    // made in OnDestroy.
    for (const bool playing : {true, false})
    {
        PlayableGraph* graph = MakeGraph(nullptr, nullptr);
        StubbornPlayable* p = graph->CreatePlayable<StubbornPlayable>();
        graph->ForEachOutput([&](PlayableOutput& o) { o.SetSourcePlayable(p); });
        if (playing)
            Start(graph);
        PlayableGraph::Destroy(graph->GetHandle());
        director->ProcessGraphCommands();
        // A command posted during the first call could still be waiting. The second call would
        // carry it out, and so bring up a play left behind for a graph that is gone.
        director->ProcessGraphCommands();
        EXPECT_EQ(director->PlayingGraphCount(), 0u) << "playing " << playing;
    }
}

TEST_F(PlayableGraphTest, HostileTopologiesAndRepeatedDestroysAreHarmless)
{
    TestOutput* output = nullptr;
    PlayableGraph* graph = PlayableGraph::Create();
    RecordingPlayable* a = graph->CreatePlayable<RecordingPlayable>();
    RecordingPlayable* b = graph->CreatePlayable<RecordingPlayable>();
    RecordingPlayable* c = graph->CreatePlayable<RecordingPlayable>();
    ASSERT_TRUE(Playable::Connect(b, a, 0, -1));
    ASSERT_TRUE(Playable::Connect(c, b, 0, -1));
    ASSERT_TRUE(Playable::Connect(a, c, 0, -1)) << "a cycle a <- b <- c <- a";
    graph->CreateOutput<TestOutput>("o");
    graph->ForEachOutput([&](PlayableOutput& o) { output = static_cast<TestOutput*>(&o); });
    output->SetSourcePlayable(a);
    Start(graph);
    Frame(0.1f);
    Frame(0.1f);
    // Once a frame each, although the cycle leads back to a. The once-per-frame rule is what ends
    // the walk.
    EXPECT_EQ(a->prepared, 2);
    EXPECT_EQ(c->prepared, 2);

    // Another graph's handle, twice the same playable, twice the same graph.
    PlayableGraph* other = PlayableGraph::Create();
    RecordingPlayable* foreign = other->CreatePlayable<RecordingPlayable>();
    // Created just before the three refused calls, so the count below is theirs alone: one message
    // each for a foreign source, a foreign target and a foreign output source.
    ConsoleCapture console;
    EXPECT_FALSE(Playable::Connect(foreign, c, 0, -1));
    EXPECT_FALSE(Playable::Connect(c, foreign, 0, -1));
    EXPECT_FALSE(output->SetSourcePlayable(foreign));
    // A refused source leaves the old one in place.
    EXPECT_EQ(output->GetSourcePlayable(), a);
    EXPECT_EQ(console.Count(kPlayableOtherGraphMessage), 3u);
    EXPECT_EQ(foreign->GetInputCount(), 0);
    EXPECT_EQ(c->GetInputCount(), 1) << "only a";
    // A graph only destroys its own playables, so asking `other` to destroy b must leave b
    // unmarked.
    other->DestroyPlayable(b->GetHandle());
    other->DestroySubgraph(b->GetHandle());
    EXPECT_FALSE(b->HasFlag(kPlayableDestroyed));
    // Copied out now, because b itself can't be touched once the destruction has been carried out.
    const PlayableHandle bHandle = b->GetHandle();
    graph->DestroySubgraph(a->GetHandle());
    // b is already marked through the subgraph; marking it again must not make it count or be
    // freed twice.
    graph->DestroyPlayable(bHandle);
    // All three are still there: destruction waits for the director, so pointers stay good for the
    // rest of the step that asked.
    EXPECT_EQ(graph->GetPlayableCount(), 3);
    // Evaluates the graph while its playables are marked but not yet removed.
    Frame(0.1f);
    director->RunLatePhaseStep(true);
    EXPECT_EQ(graph->GetPlayableCount(), 0) << "the cycle is destroyed whole";
    EXPECT_FALSE(bHandle.IsValid());
    // The output drops its source along with the playable and so isn't left with a dangling one.
    EXPECT_EQ(output->GetSourcePlayable(), nullptr);

    const PlayableGraphHandle handle = graph->GetHandle();
    PlayableGraph::Destroy(handle);
    EXPECT_FALSE(handle.IsValid()) << "invalid at once";
    // Repeated once while the first command is still waiting and once more after it has been
    // carried out. Both go through the handle, which no longer resolves, so neither finds a graph
    // to destroy.
    PlayableGraph::Destroy(handle);
    director->ProcessGraphCommands();
    PlayableGraph::Destroy(handle);
    director->ProcessGraphCommands();
    Drop(other);
    EXPECT_EQ(director->PlayingGraphCount(), 0u);
}
} // namespace
