// The managed math against the engine's own: ten million rotations of a point by a quaternion.
#include "Managed/TarvoEngine/MathTypes.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int kRotations = 10000000;

void BM_ManagedQuaternionTimesVector3(benchmark::State& state)
{
    const TarvoEngine::Quaternion q{0.1f, 0.7f, 0.1f, 0.7f};
    for (auto _ : state)
    {
        TarvoEngine::Vector3 p{1, 2, 3};
        for (int i = 0; i < kRotations; ++i)
        {
            p = q * p;
            benchmark::DoNotOptimize(p);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRotations);
}
BENCHMARK(BM_ManagedQuaternionTimesVector3)->Unit(benchmark::kMillisecond);

// Baseline: the same product on the engine's types.
void BM_EngineQuaternionTimesVector3(benchmark::State& state)
{
    const Quaternionf q(0.1f, 0.7f, 0.1f, 0.7f);
    for (auto _ : state)
    {
        Vector3f p(1, 2, 3);
        for (int i = 0; i < kRotations; ++i)
        {
            p = RotateVectorByQuat(q, p);
            benchmark::DoNotOptimize(p);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRotations);
}
BENCHMARK(BM_EngineQuaternionTimesVector3)->Unit(benchmark::kMillisecond);
} // namespace
