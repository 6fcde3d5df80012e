// The bokeh grid for a 240 x 135 accumulation texture (32400 quads in three meshes) built by
// BokehQuadMeshes.GetMeshes against plain C++ loops into kept vectors: one writing the same vertex, both
// texture-coordinate and index arrays (the goal's peer), one writing what the meshes hold (interleaved
// vertices, 16-bit indices, bounds), one doing what a build through arrays cannot leave out (the arrays,
// each mesh's fresh interleaved block copied from them, its indices narrowed); and the cached grid a
// frame asks for while the size holds, with a counter of the managed bytes it allocates (none). Figures
// (release preset, taskset -c 7, medians of 7 alternating runs of 0.3 s, CPU time, load average 13-17
// on 15 CPUs): 0.103 ms against 0.161 ms (0.64, goal 1.5; 0.47 ms and 3.0 before in the same runs), the
// engine writing each mesh's interleaved block and 16-bit quad list in place from the grid's shape, 16
// bytes a store, the bounds from the grid's extent: no arrays, no copy, no range walks. The build through
// arrays 0.34 ms and the mesh data by a plain loop 0.30 ms. The cached grid 12.8 ns and 0 managed bytes
// a frame.
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/Camera/ImageEffects/DepthOfField.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/GraphicsClassRegistration.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <gc/gc.h>
#include <memory>
#include <vector>

namespace BokehQuadMeshesBench
{
constexpr int32_t kWidth = 240, kHeight = 135;

void EnsureWorld()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        RegisterGraphicsClasses();
        if (GetGfxDevicePtr() == nullptr)
        {
            static GfxDeviceNull device;
            SetGfxDevice(&device);
            SetRealGfxDevice(&device);
        }
        return true;
    }();
    (void)built;
}

void BM_BokehQuadMeshes240x135(benchmark::State& state)
{
    EnsureWorld();
    for (auto _ : state)
    {
        Game::BokehQuadMeshes::Cleanup();
        benchmark::DoNotOptimize(Game::BokehQuadMeshes::GetMeshes(kWidth, kHeight).get());
    }
    Game::BokehQuadMeshes::Cleanup();
}
BENCHMARK(BM_BokehQuadMeshes240x135);

struct Float2
{
    float x, y;
};
struct Float3
{
    float x, y, z;
};

// Quad q's four positions and texels, on the grid's texel `texel`.
inline void WriteQuadPositions(int32_t q, int32_t texel, std::vector<Float3>& vertices, std::vector<Float2>& texels)
{
    const float x = float(texel % kWidth) / float(kWidth), y = float(texel / kWidth) / float(kHeight);
    const Float3 at{2.0f * x - 1.0f, 2.0f * y - 1.0f, 1.0f};
    for (int32_t k = 0; k < 4; ++k)
    {
        vertices[size_t(4 * q + k)] = at;
        texels[size_t(4 * q + k)] = Float2{x, y};
    }
}

// Quad q's sprite corners and its two triangles.
inline void WriteQuadCornersAndTriangles(int32_t q, std::vector<Float2>& corners, std::vector<int32_t>& triangles)
{
    corners[size_t(4 * q)] = {0.0f, 0.0f};
    corners[size_t(4 * q + 1)] = {1.0f, 0.0f};
    corners[size_t(4 * q + 2)] = {0.0f, 1.0f};
    corners[size_t(4 * q + 3)] = {1.0f, 1.0f};
    int32_t* t = &triangles[size_t(6 * q)];
    t[0] = 4 * q;
    t[1] = t[3] = 4 * q + 1;
    t[2] = t[4] = 4 * q + 2;
    t[5] = 4 * q + 3;
}

void BM_BokehQuadArraysPlainLoop240x135(benchmark::State& state)
{
    constexpr int32_t kPerMesh = Game::BokehQuadMeshes::kQuadsPerMesh;
    std::vector<Float3> vertices;
    std::vector<Float2> corners, texels;
    std::vector<int32_t> triangles;
    for (auto _ : state)
    {
        const int32_t total = kWidth * kHeight;
        for (int32_t offset = 0; offset < total; offset += kPerMesh)
        {
            const int32_t n = std::min(kPerMesh, total - offset);
            vertices.resize(size_t(4 * n));
            corners.resize(size_t(4 * n));
            texels.resize(size_t(4 * n));
            triangles.resize(size_t(6 * n));
            for (int32_t q = 0; q < n; ++q)
            {
                WriteQuadPositions(q, offset + q, vertices, texels);
                WriteQuadCornersAndTriangles(q, corners, triangles);
            }
            benchmark::DoNotOptimize(vertices.data());
            benchmark::DoNotOptimize(corners.data());
            benchmark::DoNotOptimize(texels.data());
            benchmark::DoNotOptimize(triangles.data());
            benchmark::ClobberMemory();
        }
    }
}
BENCHMARK(BM_BokehQuadArraysPlainLoop240x135);

// What the three meshes hold, written by a plain loop into kept vectors: each mesh's interleaved
// vertices (position, corner, texel), its 16-bit triangles and its bounds.
void BM_BokehQuadMeshDataPlainLoop240x135(benchmark::State& state)
{
    constexpr int32_t kPerMesh = Game::BokehQuadMeshes::kQuadsPerMesh;
    struct Vertex
    {
        Float3 position;
        Float2 corner, texel;
    };
    static constexpr Float2 kCorners[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    std::vector<Vertex> vertices;
    std::vector<uint16_t> triangles;
    for (auto _ : state)
    {
        const int32_t total = kWidth * kHeight;
        for (int32_t offset = 0; offset < total; offset += kPerMesh)
        {
            const int32_t n = std::min(kPerMesh, total - offset);
            vertices.resize(size_t(4 * n));
            triangles.resize(size_t(6 * n));
            Float3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
            for (int32_t q = 0; q < n; ++q)
            {
                const int32_t texel = offset + q;
                const float x = float(texel % kWidth) / float(kWidth), y = float(texel / kWidth) / float(kHeight);
                const Float3 at{2.0f * x - 1.0f, 2.0f * y - 1.0f, 1.0f};
                for (int32_t k = 0; k < 4; ++k)
                    vertices[size_t(4 * q + k)] = Vertex{at, kCorners[k], Float2{x, y}};
                lo = {std::min(lo.x, at.x), std::min(lo.y, at.y), 1.0f};
                hi = {std::max(hi.x, at.x), std::max(hi.y, at.y), 1.0f};
                uint16_t* t = &triangles[size_t(6 * q)];
                t[0] = uint16_t(4 * q);
                t[1] = t[3] = uint16_t(4 * q + 1);
                t[2] = t[4] = uint16_t(4 * q + 2);
                t[5] = uint16_t(4 * q + 3);
            }
            benchmark::DoNotOptimize(lo);
            benchmark::DoNotOptimize(hi);
            benchmark::DoNotOptimize(vertices.data());
            benchmark::DoNotOptimize(triangles.data());
            benchmark::ClobberMemory();
        }
    }
}
BENCHMARK(BM_BokehQuadMeshDataPlainLoop240x135);

// What a build through arrays cannot leave out, as plain loops: the arrays as the grid writes them (the
// corners and triangles once, positions and texels a mesh), each mesh's fresh interleaved block copied
// from them and its triangles narrowed to 16 bits; no bounds, no mesh objects.
void BM_BokehQuadArraysCopiedPlainLoop240x135(benchmark::State& state)
{
    constexpr int32_t kPerMesh = Game::BokehQuadMeshes::kQuadsPerMesh;
    struct Vertex
    {
        Float3 position;
        Float2 corner, texel;
    };
    std::vector<Float3> vertices(size_t(4 * kPerMesh));
    std::vector<Float2> corners(size_t(4 * kPerMesh)), texels(size_t(4 * kPerMesh));
    std::vector<int32_t> triangles(size_t(6 * kPerMesh));
    std::vector<std::unique_ptr<Vertex[]>> blocks;
    std::vector<std::unique_ptr<uint16_t[]>> indices;
    for (auto _ : state)
    {
        const int32_t total = kWidth * kHeight;
        for (int32_t offset = 0; offset < total; offset += kPerMesh)
        {
            const int32_t n = std::min(kPerMesh, total - offset);
            for (int32_t q = 0; q < n; ++q)
                WriteQuadPositions(q, offset + q, vertices, texels);
            if (offset == 0)
                for (int32_t q = 0; q < n; ++q)
                    WriteQuadCornersAndTriangles(q, corners, triangles);
            benchmark::DoNotOptimize(vertices.data());
            benchmark::DoNotOptimize(texels.data());
            benchmark::ClobberMemory();
            std::unique_ptr<Vertex[]> block(new Vertex[size_t(4 * n)]);
            for (int32_t v = 0; v < 4 * n; ++v)
                block[size_t(v)] = Vertex{vertices[size_t(v)], corners[size_t(v)], texels[size_t(v)]};
            std::unique_ptr<uint16_t[]> narrow(new uint16_t[size_t(6 * n)]);
            for (int32_t i = 0; i < 6 * n; ++i)
                narrow[size_t(i)] = uint16_t(triangles[size_t(i)]);
            benchmark::DoNotOptimize(block.get());
            benchmark::DoNotOptimize(narrow.get());
            benchmark::ClobberMemory();
            blocks.push_back(std::move(block));
            indices.push_back(std::move(narrow));
        }
        // The grid of the next size frees the meshes' data.
        blocks.clear();
        indices.clear();
    }
}
BENCHMARK(BM_BokehQuadArraysCopiedPlainLoop240x135);

void BM_BokehQuadMeshesCached240x135(benchmark::State& state)
{
    EnsureWorld();
    Game::BokehQuadMeshes::GetMeshes(kWidth, kHeight);
    const size_t before = GC_get_total_bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(Game::BokehQuadMeshes::GetMeshes(kWidth, kHeight).get());
    state.counters["managed_bytes_per_frame"] =
        double(GC_get_total_bytes() - before) / double(std::max<int64_t>(1, state.iterations()));
    Game::BokehQuadMeshes::Cleanup();
}
BENCHMARK(BM_BokehQuadMeshesCached240x135);
} // namespace BokehQuadMeshesBench
