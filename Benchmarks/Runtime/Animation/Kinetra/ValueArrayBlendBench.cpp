// A weighted blend of 8 inputs over a value array of 64 positions, 64 quaternions (each input on
// either hemisphere), 64 scales and 32 floats: ValueArrayAccumulate per input, then
// ValueArrayCompleteBlend with defaults, against a plain loop over the same data as scalar structs
// doing the same weighted sums, hemisphere alignment, default fill and normalisation. Nothing is
// allocated per blend. Goal: 1x or better, met: inputs that mask every value in onto values all
// defined take a loop without per-value tests. Figures (release preset, best of 6 runs of 5 on a
// loaded machine; single runs vary up to 2x): 2.19 us against 2.48 us (0.88x; 2.86 us against
// 2.42 us, 1.18x, before that loop); ci preset (sanitizers, -Og: the float4 operations are calls)
// 43.7 us against 16.8 us (2.6x). The pair in Benchmarks/peers.txt.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Runtime/Animation/Kinetra/KinetraAllocator.h"
#include "Runtime/Animation/Kinetra/ValueArray.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
using namespace kinetra;

constexpr int kInputs = 8;
constexpr uint32_t kVectors = 64;
constexpr uint32_t kFloats = 32;

struct Vec
{
    float x, y, z, w;
};

float Value(int input, uint32_t i, int lane)
{
    return std::sin(0.37f * float(i) + 1.1f * float(input) + 0.5f * float(lane));
}

struct Blend
{
    memory::KinetraAllocator allocator{kMemAnimation};
    ValueArrayConstant* constant = nullptr;
    ValueArray* inputs[kInputs] = {};
    ValueArrayMask* inputMask = nullptr;
    ValueArray* defaults = nullptr;
    ValueArray* out = nullptr;
    ValueArrayMask* defined = nullptr;
    ValueArrayWeight* weights = nullptr;
    float inputWeights[kInputs];

    // The baseline's copy of the same data.
    std::vector<Vec, bench::SystemAllocator<Vec>> positions[kInputs], rotations[kInputs], scales[kInputs];
    std::vector<float, bench::SystemAllocator<float>> floats[kInputs];
    std::vector<Vec, bench::SystemAllocator<Vec>> defPositions, defRotations, defScales, outPositions, outRotations,
        outScales;
    std::vector<float, bench::SystemAllocator<float>> defFloats, outFloats;

    Blend()
    {
        const uint32_t count = 3 * kVectors + kFloats;
        constant = CreateValueArrayConstant(kLastType, count, allocator);
        uint32_t at = 0;
        for (uint32_t type : {kPositionType, kQuaternionType, kScaleType})
            for (uint32_t i = 0; i < kVectors; ++i)
                constant->m_ValueArray[at++] = {at, type, i};
        for (uint32_t i = 0; i < kFloats; ++i)
            constant->m_ValueArray[at++] = {at, kFloatType, i};
        inputMask = CreateValueArrayMask(constant, allocator);
        SetValueArrayMask(inputMask, true);
        defined = CreateValueArrayMask(constant, allocator);
        weights = CreateValueArrayWeight(constant, allocator);
        out = CreateValueArray(constant, allocator);
        defaults = CreateValueArray(constant, allocator);
        for (int k = 0; k < kInputs; ++k)
        {
            inputWeights[k] = 0.1f + 0.01f * float(k); // sums to 1.08: the defaults add nothing
            inputs[k] = CreateValueArray(constant, allocator);
            for (uint32_t i = 0; i < kVectors; ++i)
            {
                Vec p{Value(k, i, 0), Value(k, i, 1), Value(k, i, 2), 0.0f};
                Vec q{Value(k, i, 3), Value(k, i, 4), Value(k, i, 5), Value(k, i, 6)};
                const float n = 1.0f / std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
                q = {q.x * n, q.y * n, q.z * n, q.w * n};
                Vec s{1.0f + 0.1f * p.x, 1.0f + 0.1f * p.y, 1.0f + 0.1f * p.z, 0.0f};
                inputs[k]->m_PositionValues[i] = float4(p.x, p.y, p.z, p.w);
                inputs[k]->m_QuaternionValues[i] = float4(q.x, q.y, q.z, q.w);
                inputs[k]->m_ScaleValues[i] = float4(s.x, s.y, s.z, s.w);
                positions[k].push_back(p);
                rotations[k].push_back(q);
                scales[k].push_back(s);
            }
            for (uint32_t i = 0; i < kFloats; ++i)
            {
                inputs[k]->m_FloatValues[i] = Value(k, i, 7);
                floats[k].push_back(Value(k, i, 7));
            }
        }
        // Half the inputs' weights short of 1 at some values: defaults fill those.
        inputWeights[kInputs - 1] = 0.02f;
        defPositions.assign(kVectors, Vec{0, 0, 0, 0});
        defRotations.assign(kVectors, Vec{0, 0, 0, 1});
        defScales.assign(kVectors, Vec{1, 1, 1, 0});
        defFloats.assign(kFloats, 0.0f);
        outPositions.resize(kVectors);
        outRotations.resize(kVectors);
        outScales.resize(kVectors);
        outFloats.resize(kFloats);
    }
};

Blend& GetBlend()
{
    static Blend blend;
    return blend;
}

void BM_ValueArrayBlend8(benchmark::State& state)
{
    Blend& b = GetBlend();
    for (auto _ : state)
    {
        ClearValueArrayMask(b.defined);
        for (int k = 0; k < kInputs; ++k)
            ValueArrayAccumulate(b.out, b.weights, b.defined, b.inputs[k], b.inputMask, b.inputWeights[k]);
        ValueArrayCompleteBlend(b.out, b.defined, b.weights, b.defaults);
        benchmark::DoNotOptimize(b.out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (3 * kVectors + kFloats));
}

inline float Dot(const Vec& a, const Vec& b)
{
    return (a.x * b.x + a.y * b.y) + (a.z * b.z + a.w * b.w);
}

void BM_ValueArrayBlend8BaselineScalarStructs(benchmark::State& state)
{
    Blend& b = GetBlend();
    for (auto _ : state)
    {
        float total = 0.0f;
        for (uint32_t i = 0; i < kVectors; ++i)
        {
            b.outPositions[i] = b.outRotations[i] = b.outScales[i] = Vec{0, 0, 0, 0};
        }
        for (uint32_t i = 0; i < kFloats; ++i)
            b.outFloats[i] = 0.0f;
        for (int k = 0; k < kInputs; ++k)
        {
            const float w = b.inputWeights[k];
            total += w;
            for (uint32_t i = 0; i < kVectors; ++i)
            {
                Vec& p = b.outPositions[i];
                const Vec& ip = b.positions[k][i];
                p = {p.x + w * ip.x, p.y + w * ip.y, p.z + w * ip.z, p.w + w * ip.w};
                Vec& s = b.outScales[i];
                const Vec& is = b.scales[k][i];
                s = {s.x + w * is.x, s.y + w * is.y, s.z + w * is.z, s.w + w * is.w};
                Vec& q = b.outRotations[i];
                const Vec& iq = b.rotations[k][i];
                const float sw = std::signbit(Dot(q, iq)) ? -w : w;
                q = {q.x + sw * iq.x, q.y + sw * iq.y, q.z + sw * iq.z, q.w + sw * iq.w};
            }
            for (uint32_t i = 0; i < kFloats; ++i)
                b.outFloats[i] += w * b.floats[k][i];
        }
        if (total < 1.0f)
        {
            const float r = 1.0f - total;
            for (uint32_t i = 0; i < kVectors; ++i)
            {
                Vec& p = b.outPositions[i];
                const Vec& d = b.defPositions[i];
                p = {p.x + r * d.x, p.y + r * d.y, p.z + r * d.z, p.w + r * d.w};
                Vec& q = b.outRotations[i];
                const Vec& dq = b.defRotations[i];
                const float sr = std::signbit(Dot(q, dq)) ? -r : r;
                q = {q.x + sr * dq.x, q.y + sr * dq.y, q.z + sr * dq.z, q.w + sr * dq.w};
                Vec& s = b.outScales[i];
                const Vec& ds = b.defScales[i];
                s = {s.x + r * ds.x, s.y + r * ds.y, s.z + r * ds.z, s.w + r * ds.w};
            }
            for (uint32_t i = 0; i < kFloats; ++i)
                b.outFloats[i] += r * b.defFloats[i];
        }
        for (uint32_t i = 0; i < kVectors; ++i)
        {
            Vec& q = b.outRotations[i];
            const float d = Dot(q, q);
            const float n = d <= 1e-30f ? 0.0f : 1.0f / std::sqrt(d);
            q = d <= 1e-30f ? Vec{0, 0, 0, 1} : Vec{q.x * n, q.y * n, q.z * n, q.w * n};
        }
        benchmark::DoNotOptimize(b.outRotations.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (3 * kVectors + kFloats));
}
} // namespace

BENCHMARK(BM_ValueArrayBlend8);
BENCHMARK(BM_ValueArrayBlend8BaselineScalarStructs);
