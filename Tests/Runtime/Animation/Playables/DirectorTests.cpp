// The director's steps: when a command takes effect, fixed-step phases, frames while not playing,
// grouped output callbacks and the main-thread fallback of the parallel lists.
#include "Runtime/Core/Threads/ProcessorCount.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Tests/Common/ScopedJobWorkers.h"
#include "Tests/Runtime/Animation/Playables/PlayablesTestSupport.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <thread>
#include <vector>

using namespace playables_test;

namespace
{
// Each entry holds phase * 10 + callback number and the count of outputs in that call, so 42 means
// CallbackB in phase 4.
std::vector<std::pair<int, size_t>> g_CallbackLog;
// Callbacks aren't told their phase, so a test must set this before each RunPhaseStep.
int g_Phase = -1;
void CallbackA(PlayableOutput* const*, size_t count)
{
    g_CallbackLog.push_back({g_Phase * 10 + 1, count});
}
void CallbackB(PlayableOutput* const*, size_t count)
{
    g_CallbackLog.push_back({g_Phase * 10 + 2, count});
}

// Remembers which thread last prepared it, so a test can tell a worker's walk from the main
// thread's.
class ThreadPlayable : public RecordingPlayable
{
  public:
    using RecordingPlayable::RecordingPlayable;
    void PrepareFrame(const PlayableVisit& visit) override
    {
        thread = std::this_thread::get_id();
        RecordingPlayable::PrepareFrame(visit);
    }
    // Before the first PrepareFrame this is the id of no thread and differs from the main thread's
    // too. Compare it only after a step that evaluated the playable.
    std::thread::id thread;
};

class DirectorTest : public ::testing::Test
{
  protected:
    // A graph of one recording playable under a test output, in `phase`.
    template <typename T = RecordingPlayable> T* MakePlaying(int phase, TestOutput** output = nullptr)
    {
        PlayableGraph* graph = PlayableGraph::Create();
        graph->SetPhase(phase);
        T* root = graph->CreatePlayable<T>();
        TestOutput* o = static_cast<TestOutput*>(graph->CreateOutput<TestOutput>("o").Resolve());
        o->SetSourcePlayable(root);
        if (output != nullptr)
            *output = o;
        // Play only posts a command. The graph starts when a later step or ProcessGraphCommands
        // carries it out, so a test can still change the output in between.
        graph->Play();
        return root;
    }
    ScopedDirector director;
};

// Commands are carried out at the beginning of each phase step for graphs of all phases, but a
// step evaluates only the graphs of its own phase.
TEST_F(DirectorTest, PlayDuringPhaseTwoStartsAtPhaseThreesStep)
{
    RecordingPlayable* late = nullptr;
    RecordingPlayable* same = nullptr;
    director->SampleFrameTime(Delta(0.1f));
    director->RunPhaseStep(2);
    // Posted "during phase 2", after its commands were carried out.
    late = MakePlaying(2);
    same = MakePlaying(3);
    // The phase 2 step has already dealt with its commands, so both plays are still waiting.
    EXPECT_EQ(director->PlayingGraphCount(), 0u);
    director->RunPhaseStep(3);
    EXPECT_EQ(director->PlayingGraphCount(), 2u);
    EXPECT_EQ(same->prepared, 1) << "a phase-3 graph is started and evaluated in that step";
    // Its graph was started by the phase 3 step, but phase 2 of this frame is over, so its first
    // evaluation has to wait a frame.
    EXPECT_EQ(late->prepared, 0);
    director->RunPhaseStep(4);
    director->SampleFrameTime(Delta(0.1f));
    director->RunPhaseStep(2);
    EXPECT_EQ(late->prepared, 1) << "from the next step of its own phase";
}

TEST_F(DirectorTest, FixedPhaseRunsOncePerFixedStepWithTheFixedDelta)
{
    RecordingPlayable* fixed = MakePlaying(0);
    // Starts the graph up front, so that the first round, which has no fixed step, can't pass
    // merely because the graph isn't playing yet.
    director->ProcessGraphCommands();
    for (int steps : {0, 1, 3})
    {
        // One graph goes through all three rounds, so its count is compared as a difference.
        const int before = fixed->prepared;
        director->SampleFrameTime(Delta(0.05f));
        for (int i = 0; i < steps; ++i)
        {
            // Fixed time is sampled anew for each fixed step, inside the rendered frame, as a loop
            // catching up on several steps would do.
            director->SampleFixedTime(Delta(0.02f));
            director->RunPhaseStep(0);
            director->RunPhaseStep(1);
        }
        // The frame's own phase must not evaluate a phase 0 graph; with zero fixed steps the count
        // has to stay put.
        director->RunPhaseStep(2);
        EXPECT_EQ(fixed->prepared - before, steps);
        if (steps > 0)
        {
            // The graph must see the fixed delta of 0.02 and not the frame's 0.05. The tolerance
            // covers 0.02f widened to double, which is off by less than 1e-9.
            EXPECT_NEAR(fixed->lastDelta, 0.02, 1e-7);
        }
    }
}

TEST_F(DirectorTest, WhileNotPlayingOnlyTheDeferredStepEvaluates)
{
    TestOutput* output = nullptr;
    RecordingPlayable* root = MakePlaying(2, &output);
    director->ProcessGraphCommands();
    // Not playing: the loop skips phases 0 to 4; phase 5 only destroys and carries out commands.
    director->SampleFrameTime(Delta(0.1f));
    director->RunLatePhaseStep(false);
    director->RunDeferredStep();
    EXPECT_EQ(root->prepared, 0) << "no deferred evaluation was asked for";
    // The request serves one deferred step: that step evaluates once with delta 0, although 0.1
    // was sampled, and clears the flag.
    root->GetGraph()->RequestDeferredEvaluation();
    director->RunDeferredStep();
    EXPECT_EQ(root->prepared, 1);
    EXPECT_DOUBLE_EQ(root->lastDelta, 0.0);
    EXPECT_EQ(root->GetGraph()->GetFlags() & kGraphDeferredEvaluation, 0);

    // The positions the director fills, with their run conditions in the loop.
    const PlayerLoopStep* steps = GetPlayerLoopStepTable().steps;
    EXPECT_EQ(steps[kStepDirectorPhase3], &DirectorPhaseStep<3>);
    EXPECT_EQ(steps[kStepDirectorNotPlaying], &DirectorNotPlayingStep);
    EXPECT_EQ(steps[kStepDirectorBeginFixed], &DirectorBeginFixedStep);
}

// The director gathers outputs by callback and phase when it rebuilds its lists, and calls each
// function once with all of its outputs.
TEST_F(DirectorTest, OutputCallbacksAreGroupedByFunctionAndListsRebuiltOnlyOnCommands)
{
    TestOutput* first = nullptr;
    TestOutput* second = nullptr;
    MakePlaying(3, &first);
    MakePlaying(3, &second);
    // Set after Play was posted but before a step carries it out. The lists are built at that
    // point, so they already see these callbacks.
    first->callbacks = {{&CallbackA, 3}, {&CallbackB, 4}};
    second->callbacks = {{&CallbackA, 3}, {&CallbackA, 4}};
    g_CallbackLog.clear();
    director->SampleFrameTime(Delta(0.1f));
    const uint32_t rebuilds = director->RebuildCount();
    for (int phase = 2; phase <= 4; ++phase)
    {
        g_Phase = phase;
        director->RunPhaseStep(phase);
    }
    // Both plays are carried out by the first of the three steps and share a single rebuild.
    EXPECT_EQ(director->RebuildCount(), rebuilds + 1);
    // Graphs are linked at the front: the second graph's output comes first.
    const std::vector<std::pair<int, size_t>> expected = {{31, 2}, {41, 1}, {42, 1}};
    // {31, 2} is CallbackA once in phase 3 with both outputs. In phase 4 the functions differ, so
    // the second graph's CallbackA, {41, 1}, comes before the first graph's CallbackB, {42, 1}.
    EXPECT_EQ(g_CallbackLog, expected);
    g_CallbackLog.clear();
    director->SampleFrameTime(Delta(0.1f));
    for (int phase = 2; phase <= 4; ++phase)
    {
        g_Phase = phase;
        director->RunPhaseStep(phase);
    }
    EXPECT_EQ(director->RebuildCount(), rebuilds + 1) << "no command, no rebuild";
    EXPECT_EQ(g_CallbackLog, expected);
}

// Starting its graph plays the next graph: each Play is posted during the pass that started the
// graph before it.
class ChainPlayable : public RecordingPlayable
{
  public:
    void OnPlayStateChanged(int32_t state) override
    {
        // The last graph of the chain keeps the null handle, which resolves to nothing and ends
        // the chain.
        if (PlayableGraph* graph = next.Resolve(); graph != nullptr && state == kPlayablePlaying)
            graph->Play();
    }
    PlayableGraphHandle next = kNullPlayableGraphHandle;
};

// Carrying out commands repeats in passes while new ones keep arriving, with a limit so that
// commands that post commands can't hold up the frame forever.
TEST_F(DirectorTest, CommandsPostedByCommandsWaitAfterTheTenthPass)
{
    constexpr int kChain = 12;
    ChainPlayable* roots[kChain];
    for (ChainPlayable*& root : roots)
    {
        PlayableGraph* graph = PlayableGraph::Create();
        root = graph->CreatePlayable<ChainPlayable>();
        static_cast<TestOutput*>(graph->CreateOutput<TestOutput>("o").Resolve())->SetSourcePlayable(root);
    }
    for (int i = 0; i + 1 < kChain; ++i)
        roots[i]->next = roots[i + 1]->GetGraph()->GetHandle();
    // Pass 1 starts graph 0, whose callback posts the play of graph 1, and so on. Pass 10 starts
    // graph 9, and the play of graph 10 is left waiting.
    roots[0]->GetGraph()->Play();
    director->ProcessGraphCommands();
    EXPECT_EQ(director->PlayingGraphCount(), 10u) << "one graph a pass, ten passes";
    director->ProcessGraphCommands();
    EXPECT_EQ(director->PlayingGraphCount(), size_t(kChain)) << "the rest at the next call";
    for (ChainPlayable* root : roots)
        PlayableGraph::Destroy(root->GetGraph()->GetHandle());
    // Destroy posts a command as well, so the graphs go away only here.
    director->ProcessGraphCommands();
}

TEST_F(DirectorTest, MainThreadOnlyPlayableJoiningAPlayingGraphRunsOnTheMainThread)
{
    ScopedJobWorkers workers(2);
    ThreadPlayable* root = MakePlaying<ThreadPlayable>(2);
    director->SampleFrameTime(Delta(0.1f));
    director->RunPhaseStep(2);
    // The graph qualifies for workers at first and is entered in the phase's parallel list.
    EXPECT_EQ(director->ParallelListSize(2), 1u);
    // The second argument makes the playable main-thread-only, which takes the whole graph off the
    // workers.
    ThreadPlayable* managed = root->GetGraph()->CreatePlayable<ThreadPlayable>(0, true);
    ASSERT_TRUE(Playable::Connect(managed, root, 0, -1));
    EXPECT_FALSE(root->GetGraph()->CanEvaluateOffMainThread());
    director->SampleFrameTime(Delta(0.1f));
    director->RunPhaseStep(2);
    EXPECT_EQ(managed->prepared, 1);
    EXPECT_EQ(managed->thread, std::this_thread::get_id());
    EXPECT_EQ(root->thread, std::this_thread::get_id());
    // Connecting posts no command, so the graph is still listed as parallel. That is why the
    // director has to check the graph when it evaluates and can't rely on the list alone.
    EXPECT_EQ(director->ParallelListSize(2), 1u) << "the lists wait for the next command";
}

// Handing graphs to workers has a cost of its own, so the director compares the summed walk cost
// of the list with the size of a job first.
TEST_F(DirectorTest, GraphsGoToWorkersOnlyForTwoJobsWorthOfWalk)
{
    // Roots doing their frame's work in PrepareFrame over six plain leaves.
    ScopedJobWorkers workers(2);
    std::vector<ThreadPlayable*> roots;
    const auto add = [&](int graphs)
    {
        for (int i = 0; i < graphs; ++i)
        {
            ThreadPlayable* root = MakePlaying<ThreadPlayable>(2);
            for (int leaf = 0; leaf < 6; ++leaf)
                Playable::Connect(root->GetGraph()->CreatePlayable<Playable>(0), root, 0, -1);
            roots.push_back(root);
        }
    };
    // Runs one frame and counts the roots that were prepared on another thread. The thread ids are
    // read without a lock, which relies on RunPhaseStep finishing its jobs before it returns.
    const auto onWorkers = [&]
    {
        director->SampleFrameTime(Delta(0.1f));
        director->RunPhaseStep(2);
        int n = 0;
        for (ThreadPlayable* root : roots)
            n += root->thread != std::this_thread::get_id() ? 1 : 0;
        return n;
    };
    add(1);
    PlayableGraph* first = roots[0]->GetGraph();
    // A plain leaf costs 1 and a root with its own PrepareFrame costs kPlayableOwnPrepareWalkCost.
    EXPECT_EQ(first->GetWalkCost(), kPlayableOwnPrepareWalkCost + 6);
    first->DestroyPlayable(roots[0]->GetInput(0)->GetHandle());
    // DestroyPlayable only marks the leaf; it leaves the graph, and the cost, when pending
    // destroys are processed.
    first->ProcessPendingDestroys();
    EXPECT_EQ(first->GetWalkCost(), kPlayableOwnPrepareWalkCost + 5) << "a destroyed leaf no longer counts";
    add(99); // 100 graphs: less than two jobs' worth, walked faster here than on workers
    EXPECT_EQ(onWorkers(), 0);
    // The check above holds on any machine, so it comes before the skip. Only the one below needs
    // a second processor.
    if (GetProcessorCount() < 2)
        GTEST_SKIP() << "held to one processor: the calling thread walks every graph";
    add(200);
    // Asks only that some graph went to a worker, not how the graphs were shared out.
    EXPECT_GT(onWorkers(), 0) << "300 graphs are three jobs' worth";
}

TEST(DirectorProcessorsTest, OnOneProcessorTheParallelListsRunOnTheCallingThread)
{
    // Held to the processor it runs on, the process makes its director evaluate the parallel lists
    // itself: a worker could only take turns with it there.
    cpu_set_t saved;
    // The old mask is kept so the rest of the test program gets its processors back.
    ASSERT_EQ(sched_getaffinity(0, sizeof(saved), &saved), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    // The processor the thread is running on is sure to be one it may use; a fixed number might
    // not be.
    CPU_SET(sched_getcpu(), &one);
    // Must come before the workers are made: on Linux a new thread inherits the affinity of the
    // thread that creates it.
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    {
        // The block ends the director and the workers before the old mask is restored. The checks
        // inside are EXPECTs, which don't return early, so a failed one can't leave the process
        // pinned.
        ScopedJobWorkers workers(2);
        ScopedDirector director;
        std::vector<ThreadPlayable*> roots;
        for (int i = 0; i < 80; ++i) // more than two jobs' worth
        {
            PlayableGraph* graph = MakeGraph();
            ThreadPlayable* root = graph->CreatePlayable<ThreadPlayable>();
            graph->ForEachOutput([&](PlayableOutput& o) { o.SetSourcePlayable(root); });
            graph->Play();
            roots.push_back(root);
        }
        for (int frame = 0; frame < 3; ++frame)
        {
            director->SampleFrameTime(Delta(0.1f));
            director->RunPhaseStep(2);
        }
        // The graphs are still listed as parallel; being on one processor changes who walks the
        // list, not what goes into it.
        EXPECT_EQ(director->ParallelListSize(2), roots.size());
        for (ThreadPlayable* root : roots)
        {
            // Once for each of the three frames: the calling thread neither skips a graph nor
            // walks one twice.
            EXPECT_EQ(root->prepared, 3);
            EXPECT_EQ(root->thread, std::this_thread::get_id());
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof(saved), &saved), 0);
}
} // namespace
