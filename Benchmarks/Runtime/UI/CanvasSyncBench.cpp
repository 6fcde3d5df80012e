// Copying renderer changes into render instructions: SyncDirtyRenderers of 2,000 renderers that
// each got a new colour (set outside the timed part, which each iteration measures itself), against writing the same
// colours into a plain array of instruction records (the least any sync can do).
#include "CanvasBenchSupport.h"
#include "Runtime/UI/UIModule.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace
{
constexpr int kRenderers = 2000;

// One canvas with its renderers attached, built once for the process.
struct CanvasSyncScene
{
    CanvasSyncScene()
    {
        StartSceneBenchEngine(&RegisterUIClasses);
        canvas = MakeBenchCanvas();
        for (int i = 0; i < kRenderers; ++i)
        {
            CanvasRenderer* r = AddBenchRenderer(*canvas);
            canvas->GetRenderData().AttachRenderer(*r, false, *canvas);
            renderers.push_back(r);
        }
        GetCanvasManagerPtr()->SyncDirtyRenderers(*canvas);
    }

    Canvas* canvas = nullptr;
    std::vector<CanvasRenderer*> renderers;
};

CanvasSyncScene& SyncScene()
{
    static CanvasSyncScene scene;
    return scene;
}

ColorRGBAf ColorFor(int i, int round)
{
    return ColorRGBAf(static_cast<float>(i & 255) / 255.0f, static_cast<float>(round & 255) / 255.0f, 0.5f, 1.0f);
}
} // namespace

static void BM_CanvasSyncDirtyRenderers(benchmark::State& state)
{
    CanvasSyncScene& scene = SyncScene();
    CanvasManager& manager = *GetCanvasManagerPtr();
    int round = 0;
    for (auto _ : state)
    {
        ++round;
        for (int i = 0; i < kRenderers; ++i)
            scene.renderers[static_cast<size_t>(i)]->SetColor(ColorFor(i, round));
        const auto start = std::chrono::steady_clock::now();
        manager.SyncDirtyRenderers(*scene.canvas);
        benchmark::DoNotOptimize(scene.canvas->GetRenderData().instructions.data());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * kRenderers);
}
BENCHMARK(BM_CanvasSyncDirtyRenderers)->UseManualTime();

static void BM_CanvasSyncBaselinePlainArray(benchmark::State& state)
{
    std::vector<CanvasRenderInstruction> records(kRenderers);
    int round = 0;
    for (auto _ : state)
    {
        ++round;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRenderers; ++i)
            records[static_cast<size_t>(i)].color = ColorFor(i, round);
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * kRenderers);
}
BENCHMARK(BM_CanvasSyncBaselinePlainArray)->UseManualTime();
