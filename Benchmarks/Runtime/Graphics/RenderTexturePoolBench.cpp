// One 256 x 256 temporary render texture taken from the pool and given back, against a render
// texture created (surfaces and all) and destroyed each time, on the machine's OpenGL ES driver
// (llvmpipe here). Both sides do the same work per iteration apart from the pool.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Benchmarks/Common/LiveBenchDevice.h"
#include "Runtime/Graphics/GraphicsClassRegistration.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Textures/Texture.h"

#include <benchmark/benchmark.h>

namespace
{
void RegisterBenchClasses()
{
    RegisterTextureClasses();
    RegisterGraphicsClasses();
}

// The engine and a live device, once per process; false without an OpenGL ES context.
bool StartBenchDevice()
{
    static const bool started = []() { return StartLiveBenchDevice(&RegisterBenchClasses) != nullptr; }();
    return started;
}

void BM_RenderTexturePoolCycle_256(benchmark::State& state)
{
    if (!StartBenchDevice())
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    RenderBufferManager& pool = GetRenderBufferManager();
    // The first texture's creation is not part of a cycle.
    pool.ReleaseTempBuffer(pool.GetTempBuffer(256, 256, kDepthFormat24, 0, 0, 1, 0, 1));
    for (auto _ : state)
    {
        RenderTexture* texture = pool.GetTempBuffer(256, 256, kDepthFormat24, 0, 0, 1, 0, 1);
        benchmark::DoNotOptimize(texture);
        pool.ReleaseTempBuffer(texture);
    }
    pool.GarbageCollect(0);
}
BENCHMARK(BM_RenderTexturePoolCycle_256)->Iterations(bench::FixedIterations(10000));

void BM_RenderTextureCreateDestroy_256(benchmark::State& state)
{
    if (!StartBenchDevice())
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    RenderTextureDesc desc;
    desc.depthFormat = kDepthFormat24;
    // Warm, as the pool side: one texture made and destroyed before timing.
    RenderTexture* first = MakeBenchObject<RenderTexture>();
    first->SetRenderTextureDesc(desc);
    first->OnAfterLoad(4);
    first->Create();
    DestroySingleObject(first);
    for (auto _ : state)
    {
        RenderTexture* texture = MakeBenchObject<RenderTexture>();
        texture->SetRenderTextureDesc(desc);
        texture->OnAfterLoad(4);
        texture->Create();
        benchmark::DoNotOptimize(texture);
        DestroySingleObject(texture);
    }
}
BENCHMARK(BM_RenderTextureCreateDestroy_256)->Iterations(bench::FixedIterations(10000));
} // namespace
