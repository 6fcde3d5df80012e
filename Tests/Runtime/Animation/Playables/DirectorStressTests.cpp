// 64 graphs evaluated on workers while output callbacks on the main thread stop, replay, destroy and
// create graphs: the same results as without workers. Runs clean under the tsan preset.
#include "Runtime/Core/Threads/ProcessorCount.h"
#include "Tests/Common/ScopedJobWorkers.h"
#include "Tests/Runtime/Animation/Playables/PlayablesTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

using namespace playables_test;

namespace
{
constexpr int kGraphs = 64;
constexpr int kFrames = 200;

// The playable pointers are borrowed from the graph, so they may only be used while `graph` still
// resolves. The handle is what tells a live graph from a destroyed one.
struct Slot
{
    PlayableGraphHandle graph = kNullPlayableGraphHandle;
    std::vector<RecordingPlayable*> playables;
    // Frame in which the callback stopped the graph, or -1 when no replay is due.
    int stoppedAt = -1;
};

struct World
{
    Slot slots[kGraphs];
    int frame = 0;
    std::vector<double> trace;
};
// Output callbacks are plain functions that receive only outputs, so they reach the slots through
// this pointer. RunFrames sets it before the first Build and clears it before its World goes out
// of scope.
World* g_World = nullptr;

// Finds the slot by comparing resolved graphs, since the slots are refilled with new graphs during
// a run. Gives -1 when no slot holds the output's graph, and the caller skips that output.
int SlotOf(PlayableOutput* output)
{
    for (int i = 0; i < kGraphs; ++i)
        if (g_World->slots[i].graph.Resolve() == output->GetGraph())
            return i;
    return -1;
}

void StressCallback(PlayableOutput* const* outputs, size_t count);

void Build(Slot& slot, int index)
{
    // A layer of one root over two mixers over four leaves, as an animation tree would be.
    PlayableGraph* graph = PlayableGraph::Create();
    slot.graph = graph->GetHandle();
    // A rebuilt slot must not keep pointers into the graph it held before.
    slot.playables.clear();
    RecordingPlayable* root = graph->CreatePlayable<RecordingPlayable>();
    slot.playables.push_back(root);
    for (int m = 0; m < 2; ++m)
    {
        RecordingPlayable* mixer = graph->CreatePlayable<RecordingPlayable>();
        Playable::Connect(mixer, root, 0, -1);
        // The mixers run at speeds 1.0 and 1.25, so the two halves of the tree drift apart in
        // time.
        mixer->SetSpeed(1.0 + 0.25 * m);
        slot.playables.push_back(mixer);
        for (int l = 0; l < 2; ++l)
        {
            RecordingPlayable* leaf = graph->CreatePlayable<RecordingPlayable>();
            leaf->SetWrapMode(kPlayableWrapLoop);
            // Durations cycle through 0.5, 0.625, 0.75 and 0.875. Index 3 gives its first leaf
            // 0.875 and its second, (3 + 1) % 4 = 0, gives 0.5.
            leaf->SetDuration(0.5 + 0.125 * ((index + l) % 4));
            Playable::Connect(leaf, mixer, 0, -1);
            // The l-th leaf lands in input l, so the weight can be set only after its Connect.
            mixer->SetInputWeight(l, 0.5f);
            slot.playables.push_back(leaf);
        }
    }
    TestOutput* output = static_cast<TestOutput*>(graph->CreateOutput<TestOutput>("o").Resolve());
    output->SetSourcePlayable(root);
    // The callback is registered for phase 3, after the phase 2 step of the same frame.
    output->callbacks = {{&StressCallback, 3}};
    graph->Play();
}

// What happens to a graph depends only on the frame and slot numbers, never on timing or threads.
// Both runs therefore issue the same commands, and a difference in the traces can only come from
// evaluation.
void StressCallback(PlayableOutput* const* outputs, size_t count)
{
    for (size_t k = 0; k < count; ++k)
    {
        const int i = SlotOf(outputs[k]);
        if (i < 0)
            continue;
        Slot& slot = g_World->slots[i];
        const int f = g_World->frame;
        // Destroying wins over stopping. At frame 0 this picks slots 0 and 37; the stop rule below
        // would pick 0, 23 and 46, and so gets only 23 and 46.
        if ((f + i) % 37 == 0)
        {
            PlayableGraph::Destroy(slot.graph); // rebuilt at the end of the frame
            slot.playables.clear();
        }
        else if ((f * 7 + i) % 23 == 0)
        {
            slot.graph.Resolve()->Stop();
            slot.stoppedAt = f;
        }
    }
}

// One full run with the given number of workers. The workers are set up before the director and,
// by reverse destruction order, outlive it.
std::vector<double> RunFrames(unsigned workers)
{
    ScopedJobWorkers scopedWorkers(workers);
    ScopedDirector director;
    World world;
    g_World = &world;
    for (int i = 0; i < kGraphs; ++i)
        Build(world.slots[i], i);
    for (world.frame = 0; world.frame < kFrames; ++world.frame)
    {
        director->SampleFrameTime(Delta(1.0f / 60.0f));
        for (int phase = 2; phase <= 4; ++phase)
            director->RunPhaseStep(phase);
        director->RunLatePhaseStep(true);
        for (int i = 0; i < kGraphs; ++i)
        {
            Slot& slot = world.slots[i];
            // A destroyed graph's handle stops being valid at once, which is how the slot is found
            // here. Adding the frame to the index varies the leaf durations: slot 36, destroyed at
            // frame 1, is rebuilt with index 37 and gets 0.625 and 0.75 instead of 0.5 and 0.625.
            if (!slot.graph.IsValid())
                Build(slot, i + world.frame);
            else if (slot.stoppedAt >= 0 && world.frame - slot.stoppedAt >= 3)
            {
                // A graph stopped in frame 10 is played again at the end of frame 13.
                slot.graph.Resolve()->Play();
                slot.stoppedAt = -1;
            }
            // Packs the evaluation count and the local time into one number: a root prepared 15
            // times at 1/60 s gives about 15000.25. Times stay far below 1000 in 200 frames, so
            // the two parts can't run into each other.
            for (RecordingPlayable* p : slot.playables)
                world.trace.push_back(p->GetTime() + 1000.0 * p->prepared);
        }
    }
    g_World = nullptr;
    return world.trace;
}

TEST(DirectorStressTest, WorkersGiveTheSameResultsAsTheMainThreadAlone)
{
    // The counter is shared by the whole test program, so it is zeroed before the first run and
    // again by each exchange.
    g_PreparedOnWorkers = 0;
    const std::vector<double> alone = RunFrames(0);
    EXPECT_EQ(g_PreparedOnWorkers.exchange(0), 0);
    const std::vector<double> shared = RunFrames(4);
    const int onWorkers = g_PreparedOnWorkers.exchange(0);
    // The director keeps every graph on the main thread when the process may use one processor.
    if (GetProcessorCount() > 1)
        EXPECT_GT(onWorkers, 0) << "no graph was evaluated on a worker";
    else
        EXPECT_EQ(onWorkers, 0) << "graphs went to workers on one processor";
    ASSERT_EQ(alone.size(), shared.size());
    // Each slot holds seven playables again by the time it is traced, so a run gives 64 * 7 * 200
    // = 89600 entries. The bound guards against two traces that agree because both are nearly
    // empty.
    EXPECT_GT(alone.size(), size_t(kGraphs * 7 * (kFrames - 1)));
    // Exact comparison of doubles, on purpose: the thread that walks a graph must not change even
    // the last bit.
    EXPECT_EQ(alone, shared);
}
} // namespace
