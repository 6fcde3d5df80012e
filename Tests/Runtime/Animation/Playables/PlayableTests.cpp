// Handles, port blocks, connections, weights, time and the script-callback cache.
#include "Runtime/Animation/Playables/PlayablePorts.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Animation/Playables/PlayablesTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using namespace playables_test;

namespace
{
// The fixture builds its director anew for each test, so node versions and the script-callback
// cache start from the same state whichever tests ran before. The director outlives the locals of
// a test body.
class PlayableTest : public ::testing::Test
{
  protected:
    ScopedDirector director;
};

TEST_F(PlayableTest, HandleOfADestroyedPlayableStaysInvalidWhenItsNodeIsReused)
{
    PlayableGraph* graph = MakeGraph();
    RecordingPlayable* first = graph->CreatePlayable<RecordingPlayable>();
    // The handle is copied while the playable is alive, because `first` must not be dereferenced
    // once the pending destroys have run.
    const PlayableHandle stale = first->GetHandle();
    EXPECT_TRUE(stale.IsValid());
    EXPECT_EQ(stale.m_Version, 11u) << "one of the 128 nodes made at start-up";
    EXPECT_EQ(graph->GetHandle().m_Version, 10u) << "graph nodes are made on demand";
    graph->DestroyPlayable(stale);
    graph->ProcessPendingDestroys();
    EXPECT_FALSE(stale.IsValid());
    EXPECT_EQ(stale.Resolve(), nullptr);

    // Reuse gives the same node back with its version moved from 11 to 12. The node pointers are
    // equal, so the version is what tells the stale handle from the fresh one.
    RecordingPlayable* second = graph->CreatePlayable<RecordingPlayable>();
    const PlayableHandle fresh = second->GetHandle();
    EXPECT_EQ(fresh.m_Node, stale.m_Node) << "the node comes back from its free list";
    EXPECT_FALSE(stale.IsValid());
    EXPECT_EQ(fresh.Resolve(), second);
    EXPECT_EQ(fresh.m_Version, 12u);

    // Past the nodes made at start-up, fresh nodes start at 10.
    int atTen = 0;
    // One of the 128 start-up nodes is held by `second`, which leaves 127 for this loop. The last
    // 3 of the 130 playables therefore get new nodes with version 10.
    for (int i = 0; i < 130; ++i)
        atTen += graph->CreatePlayable<RecordingPlayable>()->GetHandle().m_Version == 10u ? 1 : 0;
    EXPECT_EQ(atTen, 130 - 127);

    // A version of 10 or 69 does not make a handle valid: the null playable handle shares its 10
    // with new nodes and is still invalid.
    EXPECT_EQ(kNullPlayableHandle.m_Version, 10u);
    EXPECT_EQ(kNullPlayableGraphHandle.m_Version, 69u);
    EXPECT_FALSE(kNullPlayableHandle.IsValid());
    // Destroy is followed by ProcessGraphCommands while the director still exists; the fixture
    // tears it down after the body.
    PlayableGraph::Destroy(graph->GetHandle());
    director->ProcessGraphCommands();
}

TEST_F(PlayableTest, PortBlocksPromoteOnTheFourthInputAndConnectionsReportTheirErrors)
{
    PlayableGraph* graph = MakeGraph();
    RecordingPlayable* mixer = graph->CreatePlayable<RecordingPlayable>();
    // Four leaves get connected. The fifth stays free for the connection that has to fail.
    RecordingPlayable* leaves[5];
    for (RecordingPlayable*& leaf : leaves)
        leaf = graph->CreatePlayable<RecordingPlayable>();
    // Input port -1 appends an input, so these three land on inputs 0 to 2.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Playable::Connect(leaves[i], mixer, 0, -1));
    EXPECT_EQ(mixer->GetPorts().SizeClass(), 0);
    // The move to class 1 comes with the fourth input, although a class 0 block has room for four
    // entries: promotion happens on reaching the limit, not on exceeding it.
    ASSERT_TRUE(Playable::Connect(leaves[3], mixer, -1, -1));
    EXPECT_EQ(mixer->GetPorts().SizeClass(), 1);
    EXPECT_GE(mixer->GetPorts().inputs.capacity(), 8u);
    EXPECT_EQ(mixer->GetInputCount(), 4);
    EXPECT_EQ(mixer->GetOutputCount(), 1);
    EXPECT_EQ(leaves[3]->GetOutput(0), mixer) << "port -1 is port 0";

    // Capturing starts after the successful connections, and Clear runs between checks so that a
    // message cannot be credited to an earlier call.
    ConsoleCapture console;
    EXPECT_FALSE(leaves[4]->SetOutputConnection(mixer, 1));
    EXPECT_TRUE(console.Contains(kPlayableNoSuchOutputPortMessage));
    console.Clear();
    // The output port is checked without leaving a half-made input behind. An append that came
    // first would show as a count of 5 below.
    EXPECT_FALSE(Playable::Connect(leaves[0], mixer, 0, -1)) << "port 0 of leaf 0 is taken";
    EXPECT_TRUE(console.Contains("Cannot connect output 0, it is already connected, the tree topology will be "
                                 "invalid. Disconnect it first"));
    EXPECT_EQ(mixer->GetInputCount(), 4) << "the inputs are unchanged";

    // Weights: negative ignored, out of range answers -1.
    mixer->SetInputWeight(1, 0.25f);
    // Both calls are dropped: a negative weight leaves the 0.25 in place, and input 9 does not
    // exist on a mixer with four inputs. As negative weights are not stored, an answer of -1
    // cannot be confused with a real weight.
    mixer->SetInputWeight(1, -0.5f);
    mixer->SetInputWeight(9, 0.5f);
    EXPECT_FLOAT_EQ(mixer->GetInputWeight(1), 0.25f);
    EXPECT_FLOAT_EQ(mixer->GetInputWeight(5), -1.0f);
    EXPECT_FLOAT_EQ(mixer->GetInputWeight(-1), -1.0f);

    // Disconnect clears the input (weight 1 again) and the former input's output port.
    console.Clear();
    // The link is stored on both sides, so both must be cleared; the leaf would otherwise still
    // name the mixer as its output. The weight goes from 0.25 back to 1.
    Playable::Disconnect(mixer, 1);
    EXPECT_EQ(mixer->GetInput(1), nullptr);
    EXPECT_FLOAT_EQ(mixer->GetInputWeight(1), 1.0f);
    EXPECT_EQ(leaves[1]->GetOutput(0), nullptr);
    Playable::Disconnect(mixer, 7);
    EXPECT_TRUE(console.Contains("Attempt to disconnect invalid input (7)"));
    mixer->ClearOutput(-2);
    EXPECT_TRUE(console.Contains("Attempt to disconnect invalid output (-2)"));
    PlayableGraph::Destroy(graph->GetHandle());
    director->ProcessGraphCommands();
}

TEST_F(PlayableTest, PortBlocksKeepTheirEntriesThroughEveryClassAndPastTheLargest)
{
    // 200 inputs: promoted through the classes 1-4 (at the 4th, 8th, 16th and 32nd input), then the
    // largest class outgrows its own storage twice. Every entry and the output survive each move.
    PlayableGraph* graph = MakeGraph();
    RecordingPlayable* mixer = graph->CreatePlayable<RecordingPlayable>();
    RecordingPlayable* target = graph->CreatePlayable<RecordingPlayable>();
    // The mixer gets an output before it grows, so that each promotion has an output entry to
    // carry over as well as inputs.
    ASSERT_TRUE(Playable::Connect(mixer, target, 0, -1));
    std::vector<RecordingPlayable*> leaves;
    struct Step
    {
        int inputs, sizeClass;
        size_t capacityAtLeast;
    };
    // The capacity is already larger when a limit is reached: 64 inputs stay in class 4 but need
    // room for 128, and reaching 128 on the way to 200 brings it to 256.
    const Step steps[] = {{3, 0, 4}, {4, 1, 8}, {8, 2, 16}, {16, 3, 32}, {32, 4, 64}, {64, 4, 128}, {200, 4, 256}};
    for (const Step& step : steps)
    {
        while (int(leaves.size()) < step.inputs)
        {
            RecordingPlayable* leaf = graph->CreatePlayable<RecordingPlayable>();
            ASSERT_TRUE(Playable::Connect(leaf, mixer, 0, -1));
            // The leaf is not in the vector yet, so the vector's size is the index of the input
            // just appended. Dividing by 256 gives weights that a float holds exactly and that
            // differ for each input, so swapped entries would show.
            mixer->SetInputWeight(int32_t(leaves.size()), float(leaves.size()) / 256.0f);
            leaves.push_back(leaf);
        }
        EXPECT_EQ(mixer->GetPorts().SizeClass(), step.sizeClass) << step.inputs << " inputs";
        EXPECT_GE(mixer->GetPorts().inputs.capacity(), step.capacityAtLeast) << step.inputs << " inputs";
        ASSERT_EQ(mixer->GetInputCount(), step.inputs);
        // All inputs are compared again at each step, not just the new ones, since a promotion
        // moves the older entries too.
        for (int i = 0; i < step.inputs; ++i)
        {
            EXPECT_EQ(mixer->GetInput(i), leaves[size_t(i)]) << "input " << i << " of " << step.inputs;
            EXPECT_FLOAT_EQ(mixer->GetInputWeight(i), float(i) / 256.0f) << "input " << i << " of " << step.inputs;
        }
        EXPECT_EQ(mixer->GetOutput(0), target) << step.inputs << " inputs";
    }
    PlayableGraph::Destroy(graph->GetHandle());
    director->ProcessGraphCommands();

    // A block that outgrew its storage comes back from the pool empty, in its own storage again.
    PlayablePortPool pool(1.0f);
    // This pool is separate from the director's, so no other block can be handed out in place of
    // `big`. The 64 entries fill the block's own storage, and Grow doubles it to 128 while keeping
    // them.
    PlayablePortBlock* big = pool.Acquire(4);
    for (int i = 0; i < 64; ++i)
        big->inputs.push_back({1.0f, nullptr});
    big->Grow();
    EXPECT_EQ(big->inputs.size(), 64u);
    EXPECT_EQ(big->inputs.capacity(), 128u);
    pool.Release(big);
    // Getting the same pointer back proves the block was recycled. Its capacity is 64 again, so
    // the larger storage did not stay with it.
    PlayablePortBlock* again = pool.Acquire(4);
    EXPECT_EQ(again, big);
    EXPECT_TRUE(again->inputs.empty());
    EXPECT_EQ(again->inputs.capacity(), 64u);
    EXPECT_EQ(again->SizeClass(), 4);
    pool.Release(again);
}

TEST_F(PlayableTest, PortPoolRefillsOnlyTheClassesThatRanDryOncePerFreshAllocation)
{
    PlayablePortPool pool(1.0f);
    PlayablePortBlock* taken[4];
    // Nothing is returned between these calls, so each one has to create a block.
    for (PlayablePortBlock*& block : taken)
        block = pool.Acquire(0);
    EXPECT_EQ(pool.CreatedCount(0), 4);
    EXPECT_TRUE(pool.FreshBlockAllocated());
    EXPECT_GE(taken[0]->inputs.capacity(), 4u);
    PlayablePortBlock* big = pool.Acquire(4);
    EXPECT_GE(big->inputs.capacity(), 64u);
    // The release comes before Refill, so class 4 has one block created and none in use, and
    // Refill leaves it at one.
    pool.Release(big);

    // Class 0 is dry: it doubles; class 4 has a free block and the others never made one.
    pool.Refill();
    // Refill also resets the fresh-allocation flag, which the later checks rely on. Class 0 now
    // has 8 blocks, 4 in use and 4 free.
    EXPECT_FALSE(pool.FreshBlockAllocated());
    EXPECT_EQ(pool.CreatedCount(0), 8);
    EXPECT_EQ(pool.CreatedCount(4), 1);
    EXPECT_EQ(pool.CreatedCount(1), 0);
    EXPECT_EQ(pool.InUseCount(0), 4);
    for (int i = 0; i < 4; ++i)
        pool.Release(pool.Acquire(0));
    PlayablePortBlock* again[4];
    // These four calls use up the free blocks, so class 0 is dry again. Refill still adds nothing,
    // because a dry class alone does not trigger it: a fresh allocation must have happened since
    // the last one.
    for (PlayablePortBlock*& block : again)
        block = pool.Acquire(0);
    EXPECT_FALSE(pool.FreshBlockAllocated()) << "warm: the refilled blocks serve the next frame";
    pool.Refill();
    EXPECT_EQ(pool.CreatedCount(0), 8) << "no fresh allocation, no refill";
    for (PlayablePortBlock* block : taken)
        pool.Release(block);
    for (PlayablePortBlock* block : again)
        pool.Release(block);
    EXPECT_EQ(pool.InUseCount(0), 0);
}

TEST_F(PlayableTest, AdvanceTimeFollowsTheWrapModeAndReportsJumps)
{
    struct Case
    {
        int32_t wrap;
        double duration, start, dt, time;
    };
    // Worked through, 0.75 + 0.5 = 1.25 wraps to 0.25 in a loop of length 1 and is held at 1.0 by
    // the hold mode. Without wrapping, 0.5 + 0.25 is simply 0.75.
    const Case cases[] = {
        {kPlayableWrapLoop, 0.0, 0.0, 0.5, 0.0}, // a zero-length loop stays at 0
        {kPlayableWrapLoop, 1.0, 0.75, 0.5, 0.25},
        {kPlayableWrapHold, 1.0, 0.75, 0.5, 1.0},
        {kPlayableWrapNone, 2.0, 0.5, 0.25, 0.75},
    };
    PlayableGraph* graph = MakeGraph();
    for (const Case& c : cases)
    {
        RecordingPlayable* p = graph->CreatePlayable<RecordingPlayable>();
        p->SetWrapMode(c.wrap);
        p->SetDuration(c.duration);
        // The start is reached by advancing, not with SetTime: a set time is kept by the next
        // advance, which would swallow `dt`.
        p->AdvanceTime(c.start);
        p->AdvanceTime(c.dt);
        EXPECT_DOUBLE_EQ(p->GetTime(), c.time) << "wrap " << c.wrap << " duration " << c.duration;
    }
    RecordingPlayable* p = graph->CreatePlayable<RecordingPlayable>();
    p->AdvanceTime(1.0);
    // SetTime leaves the previous time alone. The first advance went from 0 to 1, so the previous
    // time is still 0 and the expected time is 0 + 0.5.
    p->SetTime(5.0);
    p->AdvanceTime(0.5);
    EXPECT_DOUBLE_EQ(p->GetTime(), 5.0) << "a set time is kept by the next advance";
    EXPECT_TRUE(p->HasFlag(kPlayableTimeJumped)) << "5 is not the previous time 0 + 0.5";
    // A set time is a jump when it is more than 1e-6 away from previous time + dt.
    const struct
    {
        double set;
        bool jumped;
    } jumps[] = {{0.25, false}, {0.25 + 5e-7, false}, {0.25 - 5e-7, false}, {0.25 + 2e-6, true}, {0.25 - 2e-6, true}};
    for (const auto& j : jumps)
    {
        // A new playable per row keeps the previous time at 0, so the expected time is 0.25 in all
        // rows.
        RecordingPlayable* r = graph->CreatePlayable<RecordingPlayable>();
        r->SetTime(j.set);
        r->AdvanceTime(0.25);
        EXPECT_EQ(r->HasFlag(kPlayableTimeJumped), j.jumped) << "set " << j.set << " after previous 0 + 0.25";
    }
    RecordingPlayable* q = graph->CreatePlayable<RecordingPlayable>();
    q->SetTime(0.25);
    q->AdvanceTime(0.25);
    EXPECT_FALSE(q->HasFlag(kPlayableTimeJumped)) << "previous 0 + 0.25 is the set time";
    // A set time holds for one advance. This one adds normally, 0.25 + 0.5 = 0.75, and the
    // previous time becomes 0.25.
    q->AdvanceTime(0.5);
    EXPECT_DOUBLE_EQ(q->GetTime(), 0.75);
    EXPECT_DOUBLE_EQ(q->GetPreviousTime(), 0.25);
    EXPECT_FALSE(q->HasFlag(kPlayableTimeJumped));
    PlayableGraph::Destroy(graph->GetHandle());
    director->ProcessGraphCommands();
}

// A managed side with three classes: Base (the stop class's child, declares PrepareFrame), Derived
// (declares nothing) and Bare (no callback anywhere).
struct FakeClass
{
    FakeClass* base;
    // The address of a string in this list serves as the method handle, so the list must not
    // change once a handle has been given out.
    std::vector<std::string> methods;
};
struct FakeObject
{
    FakeClass* cls;
};
// It declares PrepareFrame on purpose: a search that went into the stop class would find it and
// give Bare a callback.
FakeClass g_ScriptPlayable{nullptr, {"PrepareFrame"}}; // the stop class: never searched
FakeClass g_Base{&g_ScriptPlayable, {"PrepareFrame", "OnGraphStart"}};
FakeClass g_Derived{&g_Base, {}};
FakeClass g_Bare{&g_ScriptPlayable, {"Unrelated"}};
// Counts by method name, filled by the bridge's invoke entry. It is global, so a test clears it
// before counting.
std::map<std::string, int> g_Calls;

// The engine's class type is used as an opaque pointer. AsClass and Fake undo each other, and the
// fake code never reads through the engine type.
ScriptPlayableClass* AsClass(FakeClass* c)
{
    return reinterpret_cast<ScriptPlayableClass*>(c);
}
FakeClass* Fake(ScriptPlayableClass* c)
{
    return reinterpret_cast<FakeClass*>(c);
}

// The entries are matched to the bridge's fields by position, so their order matters. Objects made
// with `new` by the create entry are freed by the entry after it.
const ScriptPlayableBridge kFakeBridge = {
    [](ScriptPlayableClass* c) { return AsClass(Fake(c)->base); },
    [](ScriptPlayableClass*) { return false; },
    [](ScriptPlayableClass* c, const char* name) -> ScriptPlayableMethod*
    {
        // Looks at one class only; climbing to the base is left to the caller, through the first
        // entry.
        for (const std::string& m : Fake(c)->methods)
            if (m == name)
                return reinterpret_cast<ScriptPlayableMethod*>(const_cast<std::string*>(&m));
        return nullptr;
    },
    [](ScriptPlayableObject* o) { return AsClass(reinterpret_cast<FakeObject*>(o)->cls); },
    [](ScriptPlayableClass* c) { return reinterpret_cast<ScriptPlayableObject*>(new FakeObject{Fake(c)}); },
    [](ScriptPlayableObject* o) { delete reinterpret_cast<FakeObject*>(o); },
    [](ScriptPlayableMethod* m, ScriptPlayableObject*, const ScriptFrameInfo*, void*, const int32_t*)
    { ++g_Calls[*reinterpret_cast<std::string*>(m)]; },
    AsClass(&g_ScriptPlayable),
    nullptr,
};

// Declared in the test body, it is removed before the fixture destroys the director. Graphs with
// script objects are therefore destroyed inside the body, while the bridge is still installed.
struct ScopedBridge
{
    ScopedBridge() { SetScriptPlayableBridge(&kFakeBridge); }
    ~ScopedBridge() { SetScriptPlayableBridge(nullptr); }
};

TEST_F(PlayableTest, ScriptCallbacksAreResolvedOncePerClassAndGoStaleWithTheCache)
{
    ScopedBridge bridge;
    g_Calls.clear();
    const int16_t derived = director->ResolveScriptCallbacks(AsClass(&g_Derived));
    EXPECT_GT(derived, 0);
    // The same index for a second request shows that the class has one cache entry.
    EXPECT_EQ(director->ResolveScriptCallbacks(AsClass(&g_Derived)), derived);
    const ScriptPlayableCallbacks& found = director->GetScriptCallbacks(derived);
    EXPECT_NE(found.methods[kPlayableScriptPrepareFrame], nullptr) << "found on the base class";
    EXPECT_NE(found.methods[kPlayableScriptOnGraphStart], nullptr);
    EXPECT_EQ(found.methods[kPlayableScriptOnDestroy], nullptr);
    EXPECT_EQ(director->ResolveScriptCallbacks(AsClass(&g_Bare)), -1) << "the stop class is not searched";

    PlayableGraph* graph = MakeGraph();
    // Having no callbacks gives index -1, yet the playable still carries a script object, and that
    // alone keeps it off the workers.
    Playable* bare = graph->CreatePlayable<Playable>(0, AsClass(&g_Bare));
    EXPECT_EQ(bare->GetScriptCallbacksIndex(), -1);
    EXPECT_FALSE(bare->CanEvaluateOffMainThread()) << "it holds a script object";
    Playable* scripted = graph->CreatePlayable<Playable>(0, AsClass(&g_Derived));
    graph->ForEachOutput([&](PlayableOutput& o) { o.SetSourcePlayable(scripted); });
    // OnGraphStart is counted after the queued play command has been processed.
    graph->Play();
    director->ProcessGraphCommands();
    EXPECT_EQ(g_Calls["OnGraphStart"], 1);
    director->SampleFrameTime(Delta(0.1f));
    director->RunPhaseStep(2);
    EXPECT_EQ(g_Calls["PrepareFrame"], 1);
    EXPECT_EQ(director->MainThreadListSize(2), 1u) << "managed code keeps the graph on the main thread";

    // The graph is still alive here and `scripted` keeps its old index. Looking up such an index
    // must give an entry without methods, so the callbacks are fetched again instead of through
    // `found`.
    director->ClearScriptCallbackCache();
    EXPECT_EQ(director->GetScriptCallbacks(derived).methods[kPlayableScriptPrepareFrame], nullptr)
        << "an index from before the clear is stale";
    PlayableGraph::Destroy(graph->GetHandle());
    director->ProcessGraphCommands();
}
} // namespace
