// The barrier bookkeeping of OpenGL ES compute: 10,000 alternating dispatch and draw bindings
// through need and flush, against a plain loop that ORs the same bits into a mask. Both call a
// counting stand-in for glMemoryBarrier. The record is plain data: nothing is allocated per call.
// Figures: release preset, `tarvo_gfxdevice_gles_bench`; pair in Benchmarks/peers.txt.
#include "Runtime/GfxDevice/GLES/MemoryBarriersGLES.h"

#include <benchmark/benchmark.h>
#include <cstdint>

namespace
{
constexpr int kBindings = 10000;
uint64_t g_Barriers = 0;

void CountingBarrier(uint32_t bits)
{
    benchmark::DoNotOptimize(bits);
    ++g_Barriers;
}

// Both loops start on a 64-byte line: placed wherever the record's code ended, the unchanged
// peer measured 15.6 or 20 us, so any change to the record moved the ratio either way.

// A dispatch writes a texture and a buffer; the draw after it samples the texture and reads the
// buffer as storage.
[[gnu::aligned(64)]] void BM_GLESBarrierBookkeeping(benchmark::State& state)
{
    MemoryBarriersGLES barriers;
    MemoryBarriersGLES::IssueFunction issue = &CountingBarrier;
    benchmark::DoNotOptimize(issue);
    uint64_t texture = 0, buffer = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kBindings; ++i)
        {
            if ((i & 1) == 0)
            {
                barriers.Need(kBarrierShaderImageAccessGLES, texture);
                texture = barriers.WriteStamp();
                barriers.Need(kBarrierShaderStorageGLES, buffer);
                buffer = barriers.WriteStamp();
                barriers.mask = kBarrierMaskDispatchGLES;
            }
            else
            {
                barriers.Need(kBarrierTextureFetchGLES, texture);
                barriers.Need(kBarrierShaderStorageGLES, buffer);
            }
            barriers.Flush(issue);
        }
        benchmark::DoNotOptimize(barriers);
    }
    state.counters["barriers_per_run"] = double(g_Barriers) / double(state.iterations());
    g_Barriers = 0;
}
BENCHMARK(BM_GLESBarrierBookkeeping)->Unit(benchmark::kMicrosecond);

[[gnu::aligned(64)]] void BM_GLESBarrierPlainMask(benchmark::State& state)
{
    // Called through a pointer, as the GL entry point is.
    MemoryBarriersGLES::IssueFunction issue = &CountingBarrier;
    benchmark::DoNotOptimize(issue);
    for (auto _ : state)
    {
        uint32_t mask = 0;
        for (int i = 0; i < kBindings; ++i)
        {
            mask |= (i & 1) == 0
                        ? kBarrierBitsGLES[kBarrierShaderImageAccessGLES] | kBarrierBitsGLES[kBarrierShaderStorageGLES]
                        : kBarrierBitsGLES[kBarrierTextureFetchGLES] | kBarrierBitsGLES[kBarrierShaderStorageGLES];
            benchmark::DoNotOptimize(mask);
            if (mask != 0)
            {
                issue(mask);
                mask = 0;
            }
        }
    }
    state.counters["barriers_per_run"] = double(g_Barriers) / double(state.iterations());
    g_Barriers = 0;
}
BENCHMARK(BM_GLESBarrierPlainMask)->Unit(benchmark::kMicrosecond);
} // namespace
