// Cloning a controller memory of 4 state machines (4 motion-set weights each), 4 layers and 40
// parameters (32 floats, 4 ints, 4 bools) into a relocatable blob, against a memcpy of the blob's
// byte count into a preallocated block. Goal: within 4x, not met: the clone's one allocation and
// its free through the memory manager take 120-190 ns alone (a mutex and the heap's split and
// merge; malloc and free take 21 ns), over ten memcpys of this size. The records are copied whole
// (their fields lie at their blob positions), so the write is 13 block copies with their padding
// cleared and pointers rewritten, about 220 ns. Figures (release preset, one pinned CPU, load
// average 11 on 15 cores, medians of 5): 290-490 ns against 16-18 ns (17-27x); 1,535 ns (~90x)
// with a write per field on the same machine; against one allocation, copy and free from the same
// allocator (the least a clone does): 2.0-2.6x. The pairs in Benchmarks/peers.txt.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Runtime/Animation/Kinetra/KinetraAllocator.h"
#include "Runtime/Animation/Kinetra/Memory.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
using namespace kinetra;

struct Controller
{
    memory::KinetraAllocator allocator{kMemAnimation};
    StateMachineMemory machines[4];
    OffsetPtr<StateMachineMemory> pointers[4];
    float motionWeights[4][4] = {};
    float layerWeights[4] = {1.0f, 0.5f, 0.5f, 0.25f};
    ValueArrayConstant* constant = nullptr;
    ValueArray* values = nullptr;
    ControllerMemory memory;
    size_t length = 0;
    void* source = nullptr; // a clone: the baseline copies its bytes
    void* copy = nullptr;

    Controller()
    {
        for (int k = 0; k < 4; ++k)
        {
            machines[k].m_MotionSetCount = 4;
            machines[k].m_MotionSetAutoWeightArray.Set(motionWeights[k]);
            machines[k].m_CurrentStateIndex = uint32_t(k);
            pointers[k].Set(&machines[k]);
        }
        constant = CreateValueArrayConstant(kFloatType, 40, allocator);
        for (uint32_t i = 32; i < 40; ++i)
            constant->m_ValueArray[i] = {i, i < 36 ? uint32_t(kIntType) : uint32_t(kBoolType), (i - 32) % 4};
        values = CreateValueArray(constant, allocator);
        memory.m_StateMachineCount = 4;
        memory.m_StateMachineMemory.Set(pointers);
        memory.m_LayerCount = 4;
        memory.m_LayerWeights.Set(layerWeights);
        memory.m_Values.Set(values);
        source = CloneBlob(memory, allocator, length);
        copy = aligned_alloc(16, (length + 15) / 16 * 16);
    }
};

Controller& GetController()
{
    static Controller controller;
    return controller;
}

void BM_CloneControllerMemory(benchmark::State& state)
{
    Controller& c = GetController();
    for (auto _ : state)
    {
        size_t length = 0;
        ControllerMemory* blob = CloneBlob(c.memory, c.allocator, length);
        benchmark::DoNotOptimize(blob);
        c.allocator.Deallocate(blob);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(c.length));
}

void BM_CloneControllerMemoryBaselineMemcpy(benchmark::State& state)
{
    Controller& c = GetController();
    for (auto _ : state)
    {
        memcpy(c.copy, c.source, c.length);
        benchmark::DoNotOptimize(c.copy);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(c.length));
}
// What any clone must do at the least: one allocation of the blob's size from the same allocator,
// the copy of its bytes and the free.
void BM_CloneControllerMemoryBaselineAllocateCopy(benchmark::State& state)
{
    Controller& c = GetController();
    for (auto _ : state)
    {
        void* block = c.allocator.Allocate(c.length, 16);
        memcpy(block, c.source, c.length);
        benchmark::DoNotOptimize(block);
        benchmark::ClobberMemory();
        c.allocator.Deallocate(block);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(c.length));
}
} // namespace

BENCHMARK(BM_CloneControllerMemory);
BENCHMARK(BM_CloneControllerMemoryBaselineMemcpy);
BENCHMARK(BM_CloneControllerMemoryBaselineAllocateCopy);
