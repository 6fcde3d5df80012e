// The ripple surface's frame at 128 x 128 (the wave step and the pixel packing, the texture upload
// left out) against a plain C++ loop over the same int32 buffers and float pixels, with a counter of
// the managed bytes one frame allocates. Figures (ci preset, sanitizers on, the median of 3 runs on a
// loaded machine): 0.70 ms against 0.67 ms, ratio 1.05 (goal 1.5); 0 managed bytes a frame.
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/Objects/ViewEffects.h"
#include "Managed/TarvoEngine/GameObject.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <gc/gc.h>
#include <vector>

namespace
{
constexpr int32_t kSize = 128;

// In static storage, which the collector scans.
qv::Ref<Game::RippleSurface> g_Surface;

Game::RippleSurface& Surface()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(QV_STR(u"Water"));
        g_Surface = go->AddComponent<Game::RippleSurface>();
        g_Surface->CreateGrid(kSize, kSize);
        for (int32_t i = 0; i < 40; ++i)
            g_Surface->Splash(7 + (i * 37) % 114, 5 + (i * 53) % 118, 2 + i % 5, 300);
        return true;
    }();
    (void)built;
    return *g_Surface;
}

void BM_RippleSurfaceStep128(benchmark::State& state)
{
    Game::RippleSurface& s = Surface();
    const size_t before = GC_get_total_bytes();
    int64_t frames = 0;
    for (auto _ : state)
    {
        s.Step(Game::RippleSurface::kPlatformIPhone);
        ++frames;
    }
    state.counters["managed_bytes_per_frame"] =
        frames > 0 ? double(GC_get_total_bytes() - before) / double(frames) : 0.0;
    state.SetItemsProcessed(int64_t(state.iterations()) * kSize * kSize);
    state.SetLabel("vs BM_PlainRippleLoop128");
}
BENCHMARK(BM_RippleSurfaceStep128);

struct Rgba
{
    float r, g, b, a;
};

uint8_t PlainChannel(float n)
{
    const float c = (n * 0.5f + 0.5f) * 255.0f;
    return c >= 255.0f ? 255 : c > 0.0f ? uint8_t(c) : 0;
}

void BM_PlainRippleLoop128(benchmark::State& state)
{
    std::vector<int32_t> heights(size_t(kSize) * kSize * 2);
    std::vector<Rgba> pixels(size_t(kSize) * kSize);
    for (int32_t i = 0; i < 40; ++i)
        heights[(size_t((7 + (i * 37) % 114)) * kSize + size_t(5 + (i * 53) % 118)) * 2] = 300;
    const float scale = 0.05f;
    int32_t current = 0;
    for (auto _ : state)
    {
        const int32_t previous = (current + 1) % 2;
        auto at = [&](int32_t x, int32_t y, int32_t k) -> int32_t& { return heights[(size_t(x) * kSize + y) * 2 + k]; };
        for (int32_t x = 1; x <= kSize - 2; ++x)
            for (int32_t y = 1; y <= kSize - 2; ++y)
            {
                const uint32_t sum = uint32_t(at(x - 1, y - 1, current)) + uint32_t(at(x - 1, y, current)) +
                                     uint32_t(at(x - 1, y + 1, current)) + uint32_t(at(x, y - 1, current)) +
                                     uint32_t(at(x, y + 1, current)) + uint32_t(at(x + 1, y - 1, current)) +
                                     uint32_t(at(x + 1, y, current)) + uint32_t(at(x + 1, y + 1, current));
                int32_t& cell = at(x, y, previous);
                cell = int32_t(uint32_t(int32_t(sum) >> 2) - uint32_t(cell));
                cell = int32_t(uint32_t(cell) - uint32_t(cell >> 6));
                const float a = float(at(x, y - 1, current)) * scale;
                const float b = float(at(x - 1, y, current)) * scale;
                const float c = float(at(x + 1, y, current)) * scale;
                // cross((2, 0, c - b), (1, 1, c - a)), normalised.
                const float nx = -(c - b), ny = (c - b) - 2.0f * (c - a), nz = 2.0f;
                const float m = std::sqrt(nx * nx + ny * ny + nz * nz);
                pixels[size_t(x) * kSize + y] =
                    Rgba{float(PlainChannel(nx / m)) / 255.0f, float(PlainChannel(ny / m)) / 255.0f,
                         float(PlainChannel(nz / m)) / 255.0f, 0.0f};
            }
        current = previous;
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSize * kSize);
    state.SetLabel("baseline");
}
BENCHMARK(BM_PlainRippleLoop128);
} // namespace
