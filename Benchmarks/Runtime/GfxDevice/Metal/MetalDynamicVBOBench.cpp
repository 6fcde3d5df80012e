// Dynamic geometry through the Metal back end: a frame of 10,000 chunks of 64 vertices (32 bytes
// each) written through MetalDynamicVBO into the device's scratch ring, presented with four frames
// in flight, against a plain loop copying the same bytes into a preallocated ring of four frames.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalContext.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace
{
// Measures streaming small vertex chunks through the device's dynamic buffer against copying the
// same bytes into a fixed ring. Each iteration is one frame: it numbers the frame, fills and
// releases every chunk, then begins and presents without drawing. The hooks read the shell through
// a global, so the shell has to outlive the device.
constexpr int kWrites = 10000;
constexpr uint32_t kVertices = 64;
constexpr uint32_t kStride = 32;
// 64 x 32 = 2,048 bytes, so a frame of 10,000 chunks writes 20,480,000 bytes.
constexpr size_t kChunkBytes = kVertices * kStride;

struct BenchShell
{
    MTLRef<MTLDevice> device;
    MTLRef<MTLCommandQueue> queue;
};
BenchShell* g_Shell = nullptr;

void BM_MetalDynamicVBOWrites(benchmark::State& state)
{
    MetalStandInConfig config;
    config.frameworkPresent = true;
    SetMetalStandInConfig(config);
    ResetMetalFrameCounters();
    BenchShell shell{MTLCreateSystemDefaultDevice(), nullptr};
    shell.queue = shell.device->newCommandQueue();
    g_Shell = &shell;
    MetalShellHooks hooks;
    hooks.device = [] { return g_Shell->device; };
    hooks.commandQueue = [] { return g_Shell->queue; };
    SetMetalShellHooks(hooks);
    {
        // Scoped so that the device is gone before the hooks and the shell pointer are reset.
        GfxDeviceMetal device(kMemGfxDevice, shell.device);
        SetRealGfxDevice(&device);
        SetRealGfxDeviceThreadOwnership();
        // Obtained from the device and given back through ReleaseDynamicVBO below, not deleted
        // here.
        DynamicVBO* vbo = device.GetDynamicVBO();
        std::vector<uint8_t> source(kChunkBytes, 7);
        uint32_t frame = 0;
        for (auto _ : state)
        {
            // Incremented first, so frame numbers start at 1 and rise by one per iteration.
            vbo->SetFrame(++frame);
            for (int i = 0; i < kWrites; ++i)
            {
                DynamicVBOChunk chunk;
                if (!vbo->GetChunk(kStride, kVertices, 0, kPrimitiveTriangles, chunk))
                    state.SkipWithError("no chunk");
                std::memcpy(chunk.vertices, source.data(), kChunkBytes);
                // Hands the chunk back with all 64 vertices used and no indices.
                vbo->ReleaseChunk(chunk, kVertices, 0);
            }
            device.BeginFrame();
            device.PresentFrame();
        }
        // Buffers the ring made: flat once the pools are warm.
        state.counters["ring_buffers"] = device.GetScratchRing().GetBuffersCreated();
        // Done while the device is alive and still registered; vbo must not be used after it.
        device.ReleaseDynamicVBO();
        SetRealGfxDevice(nullptr);
    }
    SetMetalShellHooks(MetalShellHooks());
    g_Shell = nullptr;
    state.SetBytesProcessed(state.iterations() * kWrites * static_cast<int64_t>(kChunkBytes));
}
BENCHMARK(BM_MetalDynamicVBOWrites)->Unit(benchmark::kMillisecond);

void BM_MetalDynamicVBOWritesBaselineRing(benchmark::State& state)
{
    // Room for four whole frames, 81,920,000 bytes, allocated before timing starts.
    std::vector<uint8_t, bench::SystemAllocator<uint8_t>> ring(4 * kWrites * kChunkBytes);
    std::vector<uint8_t> source(kChunkBytes, 7);
    size_t frame = 0;
    for (auto _ : state)
    {
        // Picks one of four slots in turn: when the counter is 5, slot 1 is used and the base lies
        // 20,480,000 bytes in.
        uint8_t* base = ring.data() + (frame++ % 4) * kWrites * kChunkBytes;
        for (int i = 0; i < kWrites; ++i)
            std::memcpy(base + static_cast<size_t>(i) * kChunkBytes, source.data(), kChunkBytes);
        // Exposes the written memory to the compiler, so the copies cannot be removed as unused.
        benchmark::DoNotOptimize(base);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kWrites * static_cast<int64_t>(kChunkBytes));
}
BENCHMARK(BM_MetalDynamicVBOWritesBaselineRing)->Unit(benchmark::kMillisecond);
} // namespace
