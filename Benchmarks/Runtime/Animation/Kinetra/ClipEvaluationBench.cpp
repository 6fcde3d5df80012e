// Clip sampling and blend-tree weights against plain loops:
// - Forward playback at 30 frames per second of a streamed clip of 200 curves keyed every 1/30 s
//   (ten seconds), one SampleClip per frame, against a loop evaluating the same Hermite cubics
//   from pre-sorted key arrays with a cursor per curve. Goal: 1.5x. Nothing is allocated per
//   sample.
// - EvaluateBlendTree of a freeform cartesian tree of 9 children (a 3 x 3 grid) against a loop
//   computing the same weights by brute force over all pairs. Goal: 1x.
// The pairs in Benchmarks/peers.txt.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Runtime/Animation/Kinetra/BlendTree.h"
#include "Runtime/Animation/Kinetra/ClipBuilder.h"
#include "Runtime/Animation/Kinetra/ClipSample.h"
#include "Tests/Runtime/Animation/Kinetra/KinetraTestSupport.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace
{
using namespace kinetra_test;

constexpr uint32_t kCurves = 200;
// The 301 keys bound 300 intervals, and the last key lies at 300 / 30 = 10 seconds.
constexpr int kKeys = 301; // ten seconds at 30 keys per second
constexpr float kFrame = 1.0f / 30.0f;

template <typename T> using Vector = std::vector<T, bench::SystemAllocator<T>>;

// Parallel arrays: index i in all four describes one key. The cursor loop also relies on the times
// rising strictly, as it divides by the gap between neighbours.
struct Keys
{
    Vector<float> time, value, inSlope, outSlope;
};

// The same random smooth curves for both sides.
std::vector<Keys> MakeKeys()
{
    // The fixed seed gives both benchmarks identical curves although each calls this function for
    // itself.
    std::mt19937 random(31);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<Keys> keys(kCurves);
    for (Keys& k : keys)
        for (int i = 0; i < kKeys; ++i)
        {
            k.time.push_back(float(i) * kFrame);
            k.value.push_back(u(random));
            const float slope = 3.0f * u(random);
            k.inSlope.push_back(slope);
            // The outgoing slope differs from the incoming one by up to 0.5, so the curves stay
            // continuous in value but may kink at a key. An evaluator has to use the left key's
            // outgoing and the right key's incoming slope.
            k.outSlope.push_back(slope + 0.5f * u(random));
        }
    return keys;
}

void BM_SampleClipStreamed200(benchmark::State& state)
{
    const std::vector<Keys> keys = MakeKeys();
    // Sized before any address is taken: growing the vector later would move the curves and leave
    // the collected pointers dangling.
    std::vector<AnimationCurve> curves(kCurves);
    std::vector<const AnimationCurve*> pointers;
    for (uint32_t c = 0; c < kCurves; ++c)
    {
        for (int i = 0; i < kKeys; ++i)
        {
            Keyframe k(keys[c].time[i], keys[c].value[i]);
            k.inSlope = keys[c].inSlope[i];
            k.outSlope = keys[c].outSlope[i];
            curves[c].AddKey(k);
        }
        pointers.push_back(&curves[c]);
    }
    ClipBuildInput in;
    in.streamed = pointers.data();
    in.streamedCount = kCurves;
    in.stopTime = float(kKeys - 1) * kFrame;
    Clip* clip = BuildClip(in, TestAllocator());
    StreamedClipCache* cache = CreateStreamedClipCache(*clip, TestAllocator());
    ClipSample* sample = CreateClipSampleForClip(*clip, TestAllocator());
    int frame = 0;
    for (auto _ : state)
    {
        // Frame times are computed by the same product as the key times, so each sample falls on a
        // key. The same cache is passed to each call, as in continuous playback.
        SampleClip(*clip, float(frame) * kFrame, *cache, *sample);
        benchmark::DoNotOptimize(sample->m_Values);
        benchmark::ClobberMemory();
        // Runs from 0 to 299 and then back to 0, so the last key's own time is not sampled and
        // once per cycle time jumps backwards.
        frame = frame + 1 == kKeys - 1 ? 0 : frame + 1;
    }
    state.SetItemsProcessed(state.iterations() * kCurves);
    DestroyClipSample(sample, TestAllocator());
    DestroyStreamedClipCache(cache, TestAllocator());
    DestroyBuiltClip(clip, TestAllocator());
}

void BM_SampleClipStreamed200BaselineCursors(benchmark::State& state)
{
    const std::vector<Keys> keys = MakeKeys();
    Vector<int> cursor(kCurves, 0);
    Vector<float> out(kCurves, 0.0f);
    int frame = 0;
    for (auto _ : state)
    {
        const float t = float(frame) * kFrame;
        for (uint32_t c = 0; c < kCurves; ++c)
        {
            const Keys& k = keys[c];
            int& i = cursor[c];
            // Time moves back when playback wraps, and a cursor that only advances would stay at
            // the end; it restarts from the first key.
            if (t < k.time[i])
                i = 0;
            // Moves to the last key at or before t, normally one step per frame. The bound stops
            // at i = 299, so that i + 1 is still a valid key.
            while (i + 2 < kKeys && k.time[i + 1] <= t)
                ++i;
            const float dt = k.time[i + 1] - k.time[i];
            // Cubic Hermite form on s from 0 to 1, with the slopes multiplied by dt because they
            // are per second. At s = 0 the result is the left value and at s = 1 the right one; at
            // s = 0.5 both values weigh 0.5 and the scaled slopes 0.125 and -0.125.
            const float s = (t - k.time[i]) / dt, s2 = s * s, s3 = s2 * s;
            out[c] = k.value[i] * (2.0f * s3 - 3.0f * s2 + 1.0f) + dt * k.outSlope[i] * (s3 - 2.0f * s2 + s) +
                     dt * k.inSlope[i + 1] * (s3 - s2) + k.value[i + 1] * (3.0f * s2 - 2.0f * s3);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        frame = frame + 1 == kKeys - 1 ? 0 : frame + 1;
    }
    state.SetItemsProcessed(state.iterations() * kCurves);
}

// Rows of rising x, then rising y, so point (x, y) has index 3(y + 1) + x + 1 and the centre is 4.
// Both benchmarks read this one table.
const BlendFloat2 kGrid[9] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

// Inputs wandering over the grid.
std::vector<BlendFloat2> Inputs()
{
    std::mt19937 random(5);
    // The range passes the grid's edge at 1, so points outside the outermost children are
    // evaluated too.
    std::uniform_real_distribution<float> u(-1.2f, 1.2f);
    std::vector<BlendFloat2> p(256);
    for (BlendFloat2& v : p)
        v = {u(random), u(random)};
    return p;
}

void BM_BlendTreeFreeformCartesian9(benchmark::State& state)
{
    std::vector<BlendTreeNodeDesc> nodes(10);
    uint32_t children[9];
    for (uint32_t i = 0; i < 9; ++i)
    {
        // Node 0 is the root and nodes 1 to 9 are the leaves; leaf i + 1 plays clip i and sits at
        // grid point i.
        children[i] = i + 1;
        nodes[i + 1].clipIndex = i;
    }
    nodes[0].type = kBlend2dFreeformCartesian;
    nodes[0].parameterId = 100;
    nodes[0].parameterYId = 101;
    nodes[0].children = children;
    nodes[0].childCount = 9;
    nodes[0].positions = kGrid;
    core::string reason;
    BlendTreeConstant* tree = BuildBlendTree(nodes.data(), 10, TestAllocator(), reason);
    ConstantPtr constant = MakeConstant({kFloatType, kFloatType});
    ArrayPtr values = MakeArray(constant.get());
    BlendTreeResult* result = CreateBlendTreeResult(10, TestAllocator());
    BlendTreeScratch* scratch = CreateBlendTreeScratch(10, TestAllocator());
    const BlendTreeParams params{constant.get(), values.get()};
    const std::vector<BlendFloat2> inputs = Inputs();
    size_t n = 0;
    for (auto _ : state)
    {
        values->m_FloatValues[0] = inputs[n].x;
        values->m_FloatValues[1] = inputs[n].y;
        // Wraps 255 to 0 with a mask, which depends on Inputs returning exactly 256 points.
        n = (n + 1) & 255;
        EvaluateBlendTree(*tree, params, *result, *scratch, {});
        benchmark::DoNotOptimize(result->m_Leaves);
        benchmark::ClobberMemory();
    }
    DestroyBlendTreeScratch(scratch, TestAllocator());
    DestroyBlendTreeResult(result, TestAllocator());
    DestroyBlendTree(tree, TestAllocator());
}

void BM_BlendTreeFreeformCartesian9BaselineBruteForce(benchmark::State& state)
{
    const std::vector<BlendFloat2> inputs = Inputs();
    float weights[9];
    size_t n = 0;
    for (auto _ : state)
    {
        const BlendFloat2 p = inputs[n];
        n = (n + 1) & 255;
        float sum = 0.0f;
        for (int i = 0; i < 9; ++i)
        {
            float h = 1.0f;
            const float dx = p.x - kGrid[i].x, dy = p.y - kGrid[i].y;
            for (int j = 0; j < 9; ++j)
            {
                if (j == i)
                    continue;
                const float vx = kGrid[j].x - kGrid[i].x, vy = kGrid[j].y - kGrid[i].y;
                // Projects the input onto the line from child i to child j: 1 at i, 0 at j. A
                // child's weight is the smallest such value. For input (0.25, 0) the centre gets
                // 0.75 against (1, 0), that child gets 0.25, and the others drop to 0. Skipping j
                // == i avoids dividing zero by zero.
                const float v = 1.0f - (dx * vx + dy * vy) / (vx * vx + vy * vy);
                // The minimum can no longer rise above zero, so the remaining children need not be
                // tested.
                if (v < 0.0f)
                {
                    h = 0.0f;
                    break;
                }
                h = std::fmin(h, v);
            }
            weights[i] = h;
            sum += h;
        }
        // The minima need not add up to 1, so they are divided by their sum; a zero sum falls back
        // to equal weights.
        for (float& w : weights)
            w = sum > 0.0f ? w / sum : 1.0f / 9.0f;
        benchmark::DoNotOptimize(weights);
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(BM_SampleClipStreamed200);
BENCHMARK(BM_SampleClipStreamed200BaselineCursors);
BENCHMARK(BM_BlendTreeFreeformCartesian9);
BENCHMARK(BM_BlendTreeFreeformCartesian9BaselineBruteForce);
