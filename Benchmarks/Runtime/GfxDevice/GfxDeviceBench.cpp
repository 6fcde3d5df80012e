// Device base paths. Figures: release preset, `tarvo_gfxdevice_bench`; pairs in
// Benchmarks/peers.txt.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/ImmediateMode.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace
{
class BenchDeclarationCache : public VertexDeclarationCache
{
  public:
    // Clear has to run here: once the base destructor starts, calls to DestroyDeclaration no
    // longer reach this class.
    ~BenchDeclarationCache() override { Clear(); }

  protected:
    VertexDeclaration* CreateDeclaration(const VertexChannelLayout& layout) override
    {
        // Not a real object and never to be dereferenced. Adding 1 keeps the handle non-null:
        // offset 0 gives 1, offset 7 gives 8.
        return reinterpret_cast<VertexDeclaration*>(static_cast<uintptr_t>(layout.channels[0].offset) + 1);
    }
    void DestroyDeclaration(VertexDeclaration*) override {}
};

// Channel 0 alone makes the layouts distinct while count is at most 256; beyond that the byte
// wraps and layouts repeat. Clearing each layout first gives the untouched channels defined
// values.
std::vector<VertexChannelLayout> MakeLayouts(int count)
{
    std::vector<VertexChannelLayout> layouts(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        std::memset(&layouts[i], 0, sizeof(VertexChannelLayout));
        layouts[i].channels[0] = ChannelInfo{0, static_cast<uint8_t>(i), 0, 3};
        layouts[i].channels[7] = ChannelInfo{0, static_cast<uint8_t>(i * 3), 0, 4};
    }
    return layouts;
}

BenchDeclarationCache* g_Cache = nullptr;
const std::vector<VertexChannelLayout> kLayouts = MakeLayouts(50);

void DeclarationLookups(benchmark::State& state, bool committed)
{
    // Thread 0 builds the cache for all threads. The others cannot use the pointer too early,
    // because the benchmark loop starts only when every thread has reached it.
    if (state.thread_index() == 0)
    {
        g_Cache = new BenchDeclarationCache();
        for (const VertexChannelLayout& layout : kLayouts)
            g_Cache->GetVertexDeclaration(layout);
        if (committed)
            g_Cache->CommitPending();
    }
    for (auto _ : state)
    {
        // Each thread asks for each of the 50 layouts 20,000 times per iteration, and all of them
        // are already in the cache.
        for (int i = 0; i < 1000000; ++i)
            benchmark::DoNotOptimize(g_Cache->GetVertexDeclaration(kLayouts[static_cast<size_t>(i % 50)]));
    }
    // The loop's end is a meeting point too, so no thread is still looking anything up when the
    // cache is deleted.
    if (state.thread_index() == 0)
    {
        delete g_Cache;
        g_Cache = nullptr;
    }
}

// 4 threads x 1 million look-ups of 50 layouts: committed (no lock) against pending (mutex).
void BM_VertexDeclarationCommitted(benchmark::State& state)
{
    DeclarationLookups(state, true);
}
void BM_VertexDeclarationPendingMutex(benchmark::State& state)
{
    DeclarationLookups(state, false);
}
// Wall-clock time, because CPU time would leave out what a thread spends asleep on a lock.
BENCHMARK(BM_VertexDeclarationCommitted)->Threads(4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VertexDeclarationPendingMutex)->Threads(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// A dynamic buffer whose chunks are one reused block; draws do nothing.
class BenchDynamicVBO : public DynamicVBO
{
  public:
    ~BenchDynamicVBO() override { delete[] m_Memory; }
    // The first request fixes the size of the block, so a later one must not need more than that
    // stride times vertex count. Each chunk overwrites the one before.
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t, GfxPrimitiveType, DynamicVBOChunk& chunk) override
    {
        if (m_Memory == nullptr)
            m_Memory = new uint8_t[stride * vertexCount];
        chunk.vertices = m_Memory;
        chunk.stride = stride;
        return true;
    }
    void ReleaseChunk(DynamicVBOChunk&, uint32_t, uint32_t) override {}
    void DrawChunk(const DynamicVBOChunk&, uint32_t, const VertexChannelLayout&, VertexDeclaration*,
                   const DrawBuffersRange*, int) override
    {
    }

  private:
    uint8_t* m_Memory = nullptr;
};

class BenchImmediateDevice : public GfxDeviceNull
{
  public:
    DynamicVBO* CreateDynamicVBO() override { return TARVO_NEW(BenchDynamicVBO, kMemGfxDevice)(); }
};

// 1 million immediate vertices against writing the same 88-byte vertices into a plain array.
void BM_ImmediateVertex(benchmark::State& state)
{
    BenchImmediateDevice device;
    for (auto _ : state)
    {
        device.ImmediateBegin(kPrimitiveTriangles, 0xFFFFFFFFu);
        for (int i = 0; i < 1000000; ++i)
            device.ImmediateVertex(static_cast<float>(i), 1.0f, 2.0f);
        device.ImmediateEnd();
    }
}
BENCHMARK(BM_ImmediateVertex)->Unit(benchmark::kMillisecond);

void BM_ImmediateVertexBaselineArray(benchmark::State& state)
{
    std::vector<ImmediateVertexData> chunk(kImmediateChunkVertices);
    ImmediateVertexData current;
    // Sets the values other than the position once; the loop changes the position and copies the
    // whole record.
    ResetImmediateVertexValues(current);
    for (auto _ : state)
    {
        size_t at = 0;
        for (int i = 0; i < 1000000; ++i)
        {
            current.position[0] = static_cast<float>(i);
            current.position[1] = 1.0f;
            current.position[2] = 2.0f;
            std::memcpy(&chunk[at], &current, sizeof(current));
            // Starts again at the front when the chunk is full, so the loop keeps reusing one
            // block, as the device's dynamic buffer above does.
            if (++at == chunk.size())
                at = 0;
        }
        // Makes the array's contents count as observed, or the compiler could drop the stores.
        benchmark::DoNotOptimize(chunk.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ImmediateVertexBaselineArray)->Unit(benchmark::kMillisecond);
} // namespace
