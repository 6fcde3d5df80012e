/*
 * Times the evaluation of one curve at 100,000 ages, four at a time through Evaluate4 and one at a
 * time in a plain loop. Both benchmarks build the same CurveBenchData, whose constructor sets the
 * keys and has the curve rebuild its polynomial form. The plain loop reads that polynomial
 * directly, so it depends on the rebuild having run.
 */
#include "Runtime/ParticleSystem/MinMaxCurve.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
constexpr size_t kParticles = 100000;

// A three-key curve (the two-segment form) and the normalised ages of 100,000 particles.
struct CurveBenchData
{
    MinMaxCurve curve;
    std::vector<float> times, out;
    CurveBenchData() : times(kParticles), out(kParticles)
    {
        curve.Reset(MinMaxCurveMode::Curve, 2.0f);
        Keyframe keys[3];
        const float values[3] = {0.0f, 1.0f, 0.25f};
        for (int i = 0; i < 3; ++i)
        {
            keys[i].time = i * 0.5f;
            keys[i].value = values[i];
            keys[i].inSlope = keys[i].outSlope = i == 1 ? 0.0f : 1.5f;
        }
        curve.EnsureMaxCurve().Assign(keys, keys + 3);
        curve.Rebuild();
        // 7919 shares no factor with 100,000, so each age i / 100,000 occurs exactly once, in
        // scattered order. Sorted ages would make the plain loop's branch easy to predict.
        for (size_t i = 0; i < kParticles; ++i)
            times[i] = (float)((i * 7919) % kParticles) / (float)kParticles;
    }
};

void BM_MinMaxCurveEvaluate4Curve(benchmark::State& state)
{
    CurveBenchData d;
    const float4 random(0.0f);
    for (auto _ : state)
    {
        // Steps of four need no tail loop because kParticles is a multiple of 4.
        for (size_t i = 0; i < kParticles; i += 4)
            d.curve.Evaluate4(float4::Load(&d.times[i]), random).Store(&d.out[i]);
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kParticles);
}
BENCHMARK(BM_MinMaxCurveEvaluate4Curve);

// The same cubic segments, one particle at a time, with a plain branch on the split.
void BM_MinMaxCurveScalarSegments(benchmark::State& state)
{
    CurveBenchData d;
    const TwoSegmentPolynomialCurve& p = d.curve.maxCurve->polynomial;
    for (auto _ : state)
    {
        for (size_t i = 0; i < kParticles; ++i)
        {
            const float t = d.times[i];
            const int k = t > p.splitTime ? 1 : 0;
            // Each segment takes time from its own start: with a split at 0.5, t = 0.75 uses
            // segment 1 at x = 0.25.
            const float x = k ? t - p.splitTime : t;
            const float* c = p.segment[k];
            d.out[i] = ((c[0] * x + c[1]) * x + c[2]) * x + c[3];
        }
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kParticles);
}
BENCHMARK(BM_MinMaxCurveScalarSegments);
} // namespace
