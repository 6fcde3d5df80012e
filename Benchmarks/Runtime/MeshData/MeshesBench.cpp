// Batch vertex transformation: the specialised loops against the general routine on the same
// layouts (300 vertices, the dynamic batch's limit). Figures: release preset,
// `tarvo_meshdata_bench`; pairs in Benchmarks/peers.txt.
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/MeshData/TransformVertices.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace
{
// Times one template, RunTransform, over two vertex layouts, each with TransformVertices and with
// TransformVerticesGeneral. The input buffer, matrix and packed layout word are prepared before
// the loop, so an iteration is little more than the transform call. Both variants get the same
// arguments, and kGeneral is fixed at compile time, so no run-time test separates them.
constexpr int kVertices = 300;

// Offsets are in bytes within one source vertex; -1 stands where the layout has no such attribute.
// The extra bytes end the vertex: 24 + 8 = 32 and 12 + 8 = 20, the strides below.
struct Layout
{
    int normalOffset, tangentOffset, stride, extraOffset;
    uint32_t extraBytes;
    uint64_t flags;
};
// Position, normal, two texture coordinates (32 bytes).
const Layout kPositionNormalUV = {12, -1, 32, 24, 8, 0};
// 20-byte vertices with colour, default normal and tangent, flipped.
const Layout kPacked20 = {-1, -1, 20, 12, 8, 0x2Bull | (0xFF00FF00ull << 32)};

template <bool kGeneral> void RunTransform(benchmark::State& state, const Layout& layout)
{
    std::vector<uint8_t> source(static_cast<size_t>(layout.stride) * kVertices);
    // Both strides are multiples of 4, so the last four-byte copy ends exactly at the buffer's
    // end. Values stay between 0 and 15, for example 1.0 at i = 4.
    for (size_t i = 0; i < source.size(); i += 4)
    {
        const float f = static_cast<float>(i % 61) * 0.25f;
        std::memcpy(&source[i], &f, 4);
    }
    std::vector<uint8_t> out(static_cast<size_t>(kVertices) * 80);
    Matrix4x4f m;
    m.SetIdentity();
    // Moves x by 3 and doubles y: the point (1, 1, 1) becomes (4, 2, 1).
    m.Get(0, 3) = 3.0f;
    m.Get(1, 1) = 2.0f;
    // Extra size in the high half, stride in the low half: 8 and 32 give 0x800000020.
    const uint64_t extraLayout =
        (static_cast<uint64_t>(layout.extraBytes) << 32) | static_cast<uint32_t>(layout.stride);
    for (auto _ : state)
    {
        const uint8_t* extra = source.data() + layout.extraOffset;
        const size_t bytes =
            kGeneral ? TransformVerticesGeneral(out.data(), m, kVertices, source.data(), layout.normalOffset,
                                                layout.tangentOffset, layout.stride, extra, extraLayout, layout.flags)
                     : TransformVertices(out.data(), m, kVertices, source.data(), layout.normalOffset,
                                         layout.tangentOffset, layout.stride, extra, extraLayout, layout.flags);
        benchmark::DoNotOptimize(bytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

void BM_TransformVerticesPositionNormalUV(benchmark::State& state)
{
    RunTransform<false>(state, kPositionNormalUV);
}
void BM_TransformVerticesPositionNormalUV_General(benchmark::State& state)
{
    RunTransform<true>(state, kPositionNormalUV);
}
void BM_TransformVerticesPacked20(benchmark::State& state)
{
    RunTransform<false>(state, kPacked20);
}
void BM_TransformVerticesPacked20_General(benchmark::State& state)
{
    RunTransform<true>(state, kPacked20);
}
} // namespace

BENCHMARK(BM_TransformVerticesPositionNormalUV);
BENCHMARK(BM_TransformVerticesPositionNormalUV_General);
BENCHMARK(BM_TransformVerticesPacked20);
BENCHMARK(BM_TransformVerticesPacked20_General);
