// The halo strip builder over 1,024 halos (21 vertices each) against a plain loop writing the same
// 21 vertices per halo. Aim: within 1.3x. Figures: release preset,
// `tools/run-benchmarks.sh build/release --full --filter HaloQuads`.
#include "Runtime/Cameras/Flares/FlareManager.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace
{
// Times vertex generation for the same records done two ways. Both benchmarks take their input
// from MakeHalos and allocate the output before the timed loop, so neither step is counted. Each
// iteration overwrites the same 21,504 vertices, and both sides count halos as items, so their
// rates compare directly.
constexpr int kHalos = 1024;

std::vector<HaloRecord> MakeHalos()
{
    std::vector<HaloRecord> halos(kHalos);
    for (int i = 0; i < kHalos; ++i)
    {
        // Depth runs from -3 to -9 and size from 1 to 3, so the fade test z > -2 * size holds for
        // some halos only: size 3 at -5 fades, size 1 at -3 does not.
        halos[static_cast<size_t>(i)].viewPosition =
            Vector3f(static_cast<float>(i % 32), static_cast<float>(i / 32), -3.0f - static_cast<float>(i % 7));
        halos[static_cast<size_t>(i)].size = 1.0f + static_cast<float>(i % 3);
        halos[static_cast<size_t>(i)].color = 0xFF8040C0u;
    }
    return halos;
}

void BM_HaloQuads(benchmark::State& state)
{
    const std::vector<HaloRecord> halos = MakeHalos();
    std::vector<FlareVertex> out(static_cast<size_t>(kHalos) * kHaloVertexCount);
    for (auto _ : state)
    {
        BuildHaloQuads(halos.data(), kHalos, false, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kHalos);
}
BENCHMARK(BM_HaloQuads)->Unit(benchmark::kMicrosecond);

// The peer: the same centre and ring positions, faded colour and texture coordinates, in one
// plain loop.
void BM_HaloQuadsPlainLoop(benchmark::State& state)
{
    const std::vector<HaloRecord> halos = MakeHalos();
    std::vector<FlareVertex> out(static_cast<size_t>(kHalos) * kHaloVertexCount);
    static const float kRing[9][4] = {{-1, 0, 0, 0.5f}, {-1, -1, 0, 0},  {0, -1, 0.5f, 0},
                                      {1, -1, 1, 0},    {1, 0, 1, 0.5f}, {1, 1, 1, 1},
                                      {0, 1, 0.5f, 1},  {-1, 1, 0, 1},   {-1, 0, 0, 0.5f}};
    for (auto _ : state)
    {
        FlareVertex* v = out.data();
        for (const HaloRecord& h : halos)
        {
            const Vector3f& p = h.viewPosition;
            const float s = h.size;
            uint32_t color = h.color;
            if (p.z > -2.0f * s)
            {
                // The factor is 256, full colour, at z = -2 * size and drops to 1 at z = -size.
                // With z = -3 and size 2 it is floor(382.5 - 254.5) + 1 = 129, which turns
                // 0xFF8040C0 into 0x80402060.
                const uint32_t k = static_cast<uint32_t>(
                    std::clamp(static_cast<int>(std::floor(-255.0f * p.z / s - 254.5f)) + 1, 0, 256));
                uint32_t faded = 0;
                for (int c = 0; c < 32; c += 8)
                    faded |= (((color >> c) & 0xFFu) * k / 256u) << c;
                color = faded;
            }
            const FlareVertex centre{Vector3f(p.x, p.y, p.z + 0.333f * s), color, 0.5f, 0.5f};
            *v++ = centre;
            *v++ = centre;
            // Drawn as a strip, the centre between ring points gives eight fan triangles, and the
            // ninth ring point repeats the first to close the ring. The doubled centre at both
            // ends leaves only zero-area triangles between neighbouring halos.
            for (const float* r : kRing)
            {
                *v++ = {Vector3f(p.x + r[0] * s, p.y + r[1] * s, p.z), color, r[2], r[3]};
                *v++ = centre;
            }
            *v++ = centre;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kHalos);
}
BENCHMARK(BM_HaloQuadsPlainLoop)->Unit(benchmark::kMicrosecond);
} // namespace
