// Evaluating 100 graphs of one layer mixer over two mixers over four clips each (time, weight and
// play-state propagation and PrepareFrame, no sampling) from the director's parallel list (this much
// is less than two jobs' worth: the calling thread walks it), against a plain loop walking the same
// trees stored as flat arrays of structs with the same arithmetic. Goal: 2x. Pools are warm:
// nothing is allocated per frame. The pair is in Benchmarks/peers.txt.
#include "Runtime/Animation/Playables/Director.h"
#include "Runtime/Animation/Playables/Playable.h"
#include "Runtime/Animation/Playables/PlayableGraph.h"
#include "Runtime/Jobs/Jobs.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// Two benchmarks advance the same seven-node trees by 1/60 s per iteration. The engine one brings
// up the job system and director, has BuildGraph create and start the graphs, then samples a frame
// time and runs one phase step per iteration. The flat one lets VisitFlat recurse from each root,
// passing weight, speed and play state down and advancing a node before its inputs. Durations,
// wrap modes and input weights are set separately in BuildGraph and in the flat setup, and have to
// match.
constexpr int kGraphs = 100;

class BenchOutput : public PlayableOutput
{
  public:
    BenchOutput(PlayableGraph* graph, uint32_t nameHash) : PlayableOutput(graph, nameHash) {}
    int32_t GetAcceptedPlayableType() const override { return 0; }
    void GetEvaluationCallbacks(dynamic_array<PlayableEvaluationCallback>&) override {}
    void OnSourceChanged() override {}
};

void BuildGraph(int index)
{
    PlayableGraph* graph = PlayableGraph::Create();
    Playable* layers = graph->CreatePlayable<Playable>(0);
    for (int m = 0; m < 2; ++m)
    {
        Playable* mixer = graph->CreatePlayable<Playable>(0);
        Playable::Connect(mixer, layers, 0, -1);
        // Relies on the m-th Connect having made this mixer input m.
        layers->SetInputWeight(m, 0.5f);
        for (int c = 0; c < 2; ++c)
        {
            Playable* clip = graph->CreatePlayable<Playable>(0);
            clip->SetWrapMode(kPlayableWrapLoop);
            // Clips wrap on different frames: graph 2 gets 1.5 s for clip 0 and 1 s for clip 1
            // under both mixers.
            clip->SetDuration(1.0 + 0.25 * ((index + c) % 3));
            Playable::Connect(clip, mixer, 0, -1);
            mixer->SetInputWeight(c, 0.25f + 0.5f * float(c));
        }
    }
    graph->CreateOutput<BenchOutput>("bench").Resolve()->SetSourcePlayable(layers);
    graph->Play();
}

void BM_DirectorEvaluate100Graphs(benchmark::State& state)
{
    CreateJobSystem();
    CreateDirectorRuntime();
    for (int i = 0; i < kGraphs; ++i)
        BuildGraph(i);
    DirectorTimeRecord time;
    time.deltaTime = time.unscaledDeltaTime = 1.0f / 60.0f;
    time.sampledDelta = time.deltaTime;
    GetDirector()->ProcessGraphCommands();
    for (auto _ : state)
    {
        GetDirector()->SampleFrameTime(time);
        GetDirector()->RunPhaseStep(2);
    }
    DestroyDirectorRuntime();
    DestroyJobSystem();
    state.SetItemsProcessed(state.iterations() * kGraphs);
}

struct FlatNode
{
    double time, previousTime, duration, speed;
    uint64_t lastFrame;
    int32_t playState, wrap, firstInput, inputCount;
    float weight; // of the input reaching this node
};

// noinline and DoNotOptimize keep one real call per advanced node and force its time and weight to
// be computed.
__attribute__((noinline)) void PrepareFlat(FlatNode& node, float effectiveWeight)
{
    benchmark::DoNotOptimize(node.time);
    benchmark::DoNotOptimize(effectiveWeight);
}

// Looping keeps the remainder: at 1.24 s of a 1.25 s clip, a 1/60 s step reaches 1.2567 and stores
// about 0.0067. A duration within 1e-6 of zero gives 0 instead of reaching fmod, which returns NaN
// for a zero divisor. Without looping, time stops at the duration.
void AdvanceFlat(FlatNode& n, double dt)
{
    n.previousTime = n.time;
    const double expected = n.time + dt;
    if (n.wrap == kPlayableWrapLoop)
        n.time = expected < n.duration           ? expected
                 : std::fabs(n.duration) <= 1e-6 ? 0.0
                                                 : std::fmod(expected, n.duration);
    else
        n.time = std::fmin(expected, n.duration);
}

// weight and speed arrive as products that already include this node's own: clip 1 of a mixer gets
// 1 * 0.5 * 0.75 = 0.375.
void VisitFlat(FlatNode* nodes, int index, uint64_t frame, double dt, float weight, float speed, int32_t state)
{
    FlatNode& n = nodes[index];
    // A node reached twice in one frame advances once, with the first visit's weight and speed.
    if (n.lastFrame == frame)
        return;
    n.lastFrame = frame;
    // With state 0 the node keeps its time, but its inputs are still visited and inherit the 0.
    if (state == 1)
    {
        AdvanceFlat(n, dt * speed);
        PrepareFlat(n, weight);
    }
    for (int i = 0; i < n.inputCount; ++i)
    {
        FlatNode& c = nodes[n.firstInput + i];
        VisitFlat(nodes, n.firstInput + i, frame, dt, weight * c.weight, float(speed * c.speed),
                  state == 1 && c.playState == 1 ? 1 : 0);
    }
}

void BM_DirectorEvaluate100GraphsFlatArrays(benchmark::State& state)
{
    std::vector<FlatNode> nodes(size_t(kGraphs) * 7);
    for (int g = 0; g < kGraphs; ++g)
    {
        FlatNode* t = &nodes[size_t(g) * 7];
        // lastFrame starts at the largest uint64_t, so frame 1 isn't taken for already visited.
        for (int i = 0; i < 7; ++i)
            t[i] = {0.0, 0.0, 1.7976931348623157e308, 1.0, ~uint64_t(0), 1, kPlayableWrapNone, 0, 0, 1.0f};
        t[0].firstInput = 1;
        t[0].inputCount = 2;
        for (int m = 0; m < 2; ++m)
        {
            FlatNode& mixer = t[1 + m];
            mixer.weight = 0.5f;
            // Counted from the tree's own root at 0: mixers are 1 and 2, and mixer 1 has clips 5
            // and 6.
            mixer.firstInput = 3 + 2 * m;
            mixer.inputCount = 2;
            for (int c = 0; c < 2; ++c)
            {
                FlatNode& clip = t[3 + 2 * m + c];
                clip.wrap = kPlayableWrapLoop;
                clip.duration = 1.0 + 0.25 * ((g + c) % 3);
                clip.weight = 0.25f + 0.5f * float(c);
            }
        }
    }
    uint64_t frame = 0;
    for (auto _ : state)
    {
        ++frame;
        for (int g = 0; g < kGraphs; ++g)
            VisitFlat(&nodes[size_t(g) * 7], 0, frame, 1.0 / 60.0, 1.0f, 1.0f, 1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kGraphs);
}
} // namespace

// Wall time also covers work done on job threads, which the calling thread's CPU time would miss.
BENCHMARK(BM_DirectorEvaluate100Graphs)->UseRealTime();
BENCHMARK(BM_DirectorEvaluate100GraphsFlatArrays)->UseRealTime();
