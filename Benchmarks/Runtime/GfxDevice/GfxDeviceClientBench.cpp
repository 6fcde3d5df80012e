// The device client. A frame of 10,000 draws on a back end whose draw costs 2 µs: the main
// thread's time per frame through a threaded client against calling the back end directly. And
// 64 MB of UpdateBuffer data against one memcpy (larger than the 8 MiB ring, so the render thread
// reads the caller's memory while the caller waits). Figures: release preset,
// `tarvo_gfxdevice_bench`; pairs in Benchmarks/peers.txt.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <vector>

namespace
{
constexpr int kDrawsPerFrame = 10000;

class BurningDrawDevice : public GfxDeviceNull
{
  public:
    void DrawBuffers(GfxBuffer* indexBuffer, GfxBuffer* const* vertexBuffers, const int* strides, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override
    {
        benchmark::DoNotOptimize(indexBuffer);
        benchmark::DoNotOptimize(vertexBuffers);
        benchmark::DoNotOptimize(strides + streamCount);
        benchmark::DoNotOptimize(ranges + rangeCount);
        benchmark::DoNotOptimize(declaration);
        const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(2);
        while (std::chrono::steady_clock::now() < end)
        {
        }
    }
};

// One frame's draws as the render loop issues them: per draw a world matrix and the draw; then
// the end of the frame and the present.
void IssueDrawsAndPresent(GfxDevice& device, GfxBuffer* buffer)
{
    GfxBuffer* streams[1] = {buffer};
    const int strides[1] = {32};
    Matrix4x4f world;
    std::memset(&world, 0, sizeof(world));
    for (int i = 0; i < kDrawsPerFrame; ++i)
    {
        world.m_Data[12] = static_cast<float>(i);
        device.SetWorldMatrix(world);
        DrawBuffersRange range = {};
        range.vertexCount = 36;
        range.firstVertex = static_cast<uint32_t>(i & 255);
        device.DrawBuffers(nullptr, streams, strides, 1, &range, 1, nullptr);
    }
    device.EndFrame();
    device.PresentFrame();
}

GfxBuffer* MakeBuffer(GfxDevice& device, uint32_t size)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.target = 1;
    return device.CreateBuffer(desc, nullptr);
}

// Main-thread time per frame (manual time): the frame pacing's wait at BeginFrame is the render
// thread's time, not the main thread's, so it is left out.
void BM_GfxClientFrameThreaded(benchmark::State& state)
{
    GfxDeviceClient* client =
        TARVO_NEW(GfxDeviceClient, kMemGfxDevice)(true, GfxDeviceClient::kDefaultRingSize, kGfxCreateThreaded);
    client->StartWithBackend(TARVO_NEW(BurningDrawDevice, kMemGfxDevice)());
    GfxBuffer* buffer = MakeBuffer(*client, 1 << 16);
    for (auto _ : state)
    {
        client->BeginFrame();
        const auto start = std::chrono::steady_clock::now();
        IssueDrawsAndPresent(*client, buffer);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    client->DeleteBuffer(buffer);
    TARVO_DELETE(client, kMemGfxDevice);
}
BENCHMARK(BM_GfxClientFrameThreaded)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GfxClientFrameDirect(benchmark::State& state)
{
    BurningDrawDevice device;
    GfxBuffer* buffer = MakeBuffer(device, 1 << 16);
    for (auto _ : state)
    {
        device.BeginFrame();
        const auto start = std::chrono::steady_clock::now();
        IssueDrawsAndPresent(device, buffer);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    device.DeleteBuffer(buffer);
}
BENCHMARK(BM_GfxClientFrameDirect)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr uint32_t kUpdateBytes = 64u << 20;

// Until the render thread has copied the data into the back end's buffer.
void BM_GfxClientUpdateBuffer64MB(benchmark::State& state)
{
    GfxDeviceClient* client =
        TARVO_NEW(GfxDeviceClient, kMemGfxDevice)(true, GfxDeviceClient::kDefaultRingSize, kGfxCreateThreaded);
    client->StartWithBackend(TARVO_NEW(GfxDeviceNull, kMemGfxDevice)());
    GfxBuffer* buffer = MakeBuffer(*client, kUpdateBytes);
    std::vector<uint8_t> data(kUpdateBytes, 5);
    // Steady state: the render thread's scratch block and the buffer's pages exist.
    client->UpdateBuffer(buffer, data.data());
    client->FinishRendering();
    for (auto _ : state)
    {
        client->UpdateBuffer(buffer, data.data());
        client->FinishRendering();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kUpdateBytes);
    client->DeleteBuffer(buffer);
    TARVO_DELETE(client, kMemGfxDevice);
}
BENCHMARK(BM_GfxClientUpdateBuffer64MB)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_GfxClientUpdateBufferBaselineMemcpy(benchmark::State& state)
{
    std::vector<uint8_t> data(kUpdateBytes, 5);
    std::vector<uint8_t> destination(kUpdateBytes, 0);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), data.data(), kUpdateBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kUpdateBytes);
}
BENCHMARK(BM_GfxClientUpdateBufferBaselineMemcpy)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace
