// One frame of 100 legacy Animation components, each blending two looping states of 64 position
// curves (1 s at 30 Hz, 31 keys) onto 64 child transforms, against a structure-of-arrays Hermite
// sampler over the same keys that blends the two samples into a plain output array. Items are
// components. Figures: release preset, `tools/run-benchmarks.sh build/release --full --filter
// LegacyBlend`; the pair in Benchmarks/peers.txt.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Benchmarks/Runtime/Animation/AnimationBenchEngine.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// Both benchmarks draw on one lazily built Scene, whose constructor writes the same KeyValue keys
// into two clips for the engine and into flat value and slope rows for the baseline.
// BM_LegacyBlend steps a clock kept in the scene and updates each component in turn. The baseline
// keeps its own clock, finds the key segment once per frame, then evaluates Hermite for every
// component, curve, axis and state. Slopes and blend weights are written out separately for each
// side and have to agree for the comparison to hold.
constexpr int kComponents = 100;
constexpr int kCurves = 64;
constexpr int kBlendKeys = 31;
constexpr float kRate = 30.0f;
constexpr double kFrame = 1.0 / 60.0;

// Key k of curve c in clip s, per axis: smooth, different everywhere.
float KeyValue(int s, int c, int k, int axis)
{
    return std::sin(0.1f * float(k) + 0.37f * float(c) + 1.3f * float(s) + float(axis));
}

struct Scene
{
    std::vector<Animation*> animations;
    // The baseline's keys: [state][curve][axis][key] values and slopes.
    std::vector<float, bench::SystemAllocator<float>> values, slopes, output;
    // Carried over between calls of BM_LegacyBlend, since the library may run that function
    // several times on the same components; restarting from 0 would move their clock backwards.
    double time = 0.0;

    Scene()
    {
        StartAnimationBenchEngine();
        AnimationClip* clips[2];
        for (int s = 0; s < 2; ++s)
        {
            clips[s] = MakeBenchObject<AnimationClip>();
            clips[s]->SetName(s == 0 ? "walk" : "wave");
            clips[s]->m_Legacy = true;
            clips[s]->m_WrapMode = kWrapLoop;
            for (int c = 0; c < kCurves; ++c)
            {
                Vector3Curve curve;
                curve.path = ("b" + std::to_string(c)).c_str();
                for (int k = 0; k < kBlendKeys; ++k)
                {
                    KeyframeTpl<Vector3f> key(
                        float(k) / kRate, Vector3f(KeyValue(s, c, k, 0), KeyValue(s, c, k, 1), KeyValue(s, c, k, 2)));
                    key.inSlope = key.outSlope = Vector3f(0.1f, 0.2f, 0.3f);
                    curve.curve.GetKeys().push_back(key);
                }
                clips[s]->m_PositionCurves.push_back(curve);
                // Rows go in by state, curve, axis, then key, the order the baseline's row index
                // assumes. The slope 0.1 * (axis + 1) repeats the 0.1, 0.2, 0.3 set on the clip's
                // keys.
                for (int axis = 0; axis < 3; ++axis)
                    for (int k = 0; k < kBlendKeys; ++k)
                    {
                        values.push_back(KeyValue(s, c, k, axis));
                        slopes.push_back(0.1f * float(axis + 1));
                    }
            }
            clips[s]->OnAfterLoad(0);
        }
        output.resize(size_t(kComponents) * kCurves * 3);
        for (int i = 0; i < kComponents; ++i)
        {
            GameObject* root = MakeBenchGameObject("Root");
            for (int c = 0; c < kCurves; ++c)
                MakeBenchGameObject(("b" + std::to_string(c)).c_str())
                    ->QueryTransform()
                    ->SetParent(root->QueryTransform());
            Animation* animation = MakeBenchObject<Animation>();
            root->AddComponentInternal(animation);
            dynamic_array<PPtr<AnimationClip>> list(kMemAnimation);
            list.push_back(PPtr<AnimationClip>(clips[0]));
            list.push_back(PPtr<AnimationClip>(clips[1]));
            animation->SetClips(list);
            animation->Blend("walk", 1.0f, 0.0f);
            animation->Blend("wave", 0.5f, 0.0f);
            // An update at 0, where scene.time starts, keeps each component's first update out of
            // the timing.
            animation->UpdateAnimation(0.0);
            animations.push_back(animation);
        }
    }
};

Scene& GetScene()
{
    static Scene scene;
    return scene;
}

void BM_LegacyBlend(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
    {
        scene.time += kFrame;
        for (Animation* animation : scene.animations)
            animation->UpdateAnimation(scene.time);
    }
    state.SetItemsProcessed(state.iterations() * kComponents);
}

// Cubic Hermite between keys k and k + 1 of one axis, with uniform key spacing.
inline float Hermite(const float* v, const float* m, int k, float u, float dt)
{
    const float u2 = u * u, u3 = u2 * u;
    // u runs from 0 to 1 within the segment while slopes are per second, hence the factor dt. At u
    // = 0.5 the four factors are 0.5, 0.125 dt, 0.5 and -0.125 dt, so equal slopes cancel out.
    return (2 * u3 - 3 * u2 + 1) * v[k] + (u3 - 2 * u2 + u) * dt * m[k] + (-2 * u3 + 3 * u2) * v[k + 1] +
           (u3 - u2) * dt * m[k + 1];
}

void BM_LegacyBlendBaselineSoAHermite(benchmark::State& state)
{
    Scene& scene = GetScene();
    // The weights 1 and 0.5 passed to Blend, divided by their sum.
    const float weights[2] = {1.0f / 1.5f, 0.5f / 1.5f};
    const float dt = 1.0f / kRate;
    double time = 0.0;
    for (auto _ : state)
    {
        time += kFrame;
        const float length = float(kBlendKeys - 1) / kRate;
        const float t = float(std::fmod(time, double(length)));
        const float position = t * kRate;
        // Capped at 29 so that k + 1 stays within the 31 keys even if the conversion to float
        // rounds t up to the full length; u is then 1 and Hermite returns the last key's value.
        const int k = std::min(int(position), kBlendKeys - 2);
        const float u = position - float(k);
        float* out = scene.output.data();
        for (int i = 0; i < kComponents; ++i)
            for (int c = 0; c < kCurves; ++c)
                for (int axis = 0; axis < 3; ++axis)
                {
                    float v = 0.0f;
                    for (int s = 0; s < 2; ++s)
                    {
                        // Start of one axis's keys: state 1, curve 2, axis 1 gives ((64 + 2) * 3 +
                        // 1) * 31 = 6169.
                        const size_t row = ((size_t(s) * kCurves + c) * 3 + axis) * kBlendKeys;
                        v += weights[s] * Hermite(scene.values.data() + row, scene.slopes.data() + row, k, u, dt);
                    }
                    *out++ = v;
                }
        benchmark::DoNotOptimize(scene.output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kComponents);
}
} // namespace

BENCHMARK(BM_LegacyBlend);
BENCHMARK(BM_LegacyBlendBaselineSoAHermite);
