// A million vector look-ups that hit the draw's sheet (32 vectors) beside a linear search of a
// plain array of 32 (ID, float4) pairs.
#include "Runtime/GfxDevice/ShaderPropertyLookup.h"

#include <benchmark/benchmark.h>
#include <cstring>

namespace
{
// Both sides look up the same million IDs in the same repeating order and sum the first component
// of every hit, so the timings differ only in how an ID is found. The sheet or array is filled
// before the timed loop and only read inside it.
constexpr int kLookupVectors = 32;
constexpr int kLookupsPerRun = 1000000;

// Interned-looking IDs, spread as the registry hands them out.
int32_t LookupBenchID(int i)
{
    return 100 + 7 * i;
}

void BM_LookupVectorDrawSheet(benchmark::State& state)
{
    ShaderPropertySheet sheet(kMemShader);
    for (int i = 0; i < kLookupVectors; ++i)
        sheet.SetVector(LookupBenchID(i), Vector4f(float(i), 1, 2, 3), 0);
    for (auto _ : state)
    {
        float sum = 0;
        for (int n = 0; n < kLookupsPerRun; ++n)
        {
            // The mask wraps n to 0..31 and works only while kLookupVectors is a power of two.
            // Every ID produced this way was set above, so the result is read without a null
            // check.
            const PropertyLookup found = LookupVector(&sheet, nullptr, LookupBenchID(n & (kLookupVectors - 1)));
            sum += static_cast<const float*>(found.value)[0];
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_LookupVectorDrawSheet)->Unit(benchmark::kMillisecond);

struct PlainVectorPair
{
    int32_t id;
    float value[4];
};

void BM_LookupVectorDrawSheet_PlainArray(benchmark::State& state)
{
    PlainVectorPair pairs[kLookupVectors];
    for (int i = 0; i < kLookupVectors; ++i)
        pairs[i] = PlainVectorPair{LookupBenchID(i), {float(i), 1, 2, 3}};
    // Makes the array's contents opaque to the optimiser, which could otherwise work out the
    // searches at compile time.
    benchmark::DoNotOptimize(pairs);
    for (auto _ : state)
    {
        float sum = 0;
        for (int n = 0; n < kLookupsPerRun; ++n)
        {
            const int32_t id = LookupBenchID(n & (kLookupVectors - 1));
            for (const PlainVectorPair& p : pairs)
                if (p.id == id)
                {
                    sum += p.value[0];
                    break;
                }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_LookupVectorDrawSheet_PlainArray)->Unit(benchmark::kMillisecond);
} // namespace
