// Line ribbons: BuildLineGeometry over 1,000 lines of 64 points with 4 corner and 4 cap vertices
// (camera-facing, a zig-zag in front of the camera so every corner turns), against the same
// builder on the C library's atan2, sin, cos and square roots. Items are lines. Figures: release
// preset, `tools/run-benchmarks.sh build/release --full --filter LineGeometry`.
#include "Runtime/Rendering/LineGeometry.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace
{
constexpr int kLines = 1000;
constexpr int kPoints = 64;

struct LineSet
{
    LineParameters parameters{kMemTempAlloc};
    std::vector<std::vector<Vector3f>> lines;
    std::vector<LineVertex> vertices;
    Matrix4x4f view, back;

    LineSet()
    {
        parameters.numCornerVertices = 4;
        parameters.numCapVertices = 4;
        view.SetIdentity();
        back.SetIdentity();
        lines.resize(kLines);
        for (int l = 0; l < kLines; ++l)
            for (int p = 0; p < kPoints; ++p)
                lines[l].push_back(Vector3f(0.1f * static_cast<float>(p), (p % 2 ? 0.3f : -0.3f) + 0.01f * l,
                                            5.0f + 0.001f * static_cast<float>(l)));
        vertices.resize(static_cast<size_t>(LineVertexCount(kPoints, false, 4, 4)));
    }
};

template <uint32_t (*Build)(LineVertex*, const LineParameters&, const Matrix4x4f&, const Matrix4x4f&, const Vector3f*,
                            uint32_t, bool)>
void RunLines(benchmark::State& state)
{
    static LineSet set;
    for (auto _ : state)
    {
        uint32_t written = 0;
        for (const std::vector<Vector3f>& line : set.lines)
            written += Build(set.vertices.data(), set.parameters, set.view, set.back, line.data(), kPoints, false);
        benchmark::DoNotOptimize(written);
        benchmark::DoNotOptimize(set.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_LineGeometryBuild(benchmark::State& state)
{
    RunLines<&BuildLineGeometry>(state);
}
void BM_LineGeometryBuildLibmReference(benchmark::State& state)
{
    RunLines<&BuildLineGeometryReference>(state);
}
} // namespace

BENCHMARK(BM_LineGeometryBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineGeometryBuildLibmReference)->Unit(benchmark::kMillisecond);
