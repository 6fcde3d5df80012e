// Replaying a command buffer of 10,000 global float and vector settings, against the same settings
// made directly on a property sheet. The device is the null device: only the walk, the record reads
// and the state save and restore of one execution are measured on top of the sheet's own work.
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/RenderNodeCallbacks.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace
{
// The replay side encodes 10,000 settings once into a command stream and times only its execution;
// the direct side makes the same calls on a PassContext's property sheet. Both walk the same names
// and values in the same order, alternating floats and vectors, and count settings as items, so
// the gap between them is the cost of the command buffer.
constexpr int kCommands = 10000;
constexpr int kNames = 64;

std::vector<int32_t> BenchNames()
{
    std::vector<int32_t> names;
    for (int i = 0; i < kNames; ++i)
        names.push_back(FastPropertyName(("_BenchGlobal" + std::to_string(i)).c_str()).index);
    return names;
}

// Appends one command as a 4-byte code followed directly by the record's raw bytes, with no
// padding between them. A float record takes 4 + 8 = 12 bytes and a vector record 4 + 20 = 24, so
// the record's member order and sizes are part of the stream format.
template <typename Record> void AppendRecord(dynamic_array<uint8_t, 64>& stream, int32_t code, const Record& record)
{
    const size_t at = stream.size();
    // The new bytes are left uninitialised because the two copies below cover all of them.
    stream.resize_uninitialized(at + 4 + sizeof(record));
    std::memcpy(stream.data() + at, &code, 4);
    std::memcpy(stream.data() + at + 4, &record, sizeof(record));
}

// The device object is made once, but it is installed on every call because the replay benchmark
// uninstalls it when it ends.
GfxDevice& BenchDevice()
{
    static GfxDeviceNull device;
    SetGfxDevice(&device);
    return device;
}

void BM_CommandBufferGlobalsReplay(benchmark::State& state)
{
    BenchDevice();
    const std::vector<int32_t> names = BenchNames();
    RenderingCommandBuffer* buffer = TARVO_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "bench");
    dynamic_array<uint8_t, 64>& stream = buffer->GetCommandStream();
    for (int i = 0; i < kCommands; ++i)
    {
        // kNames is even, so a name's index has the same parity as i: even names only ever get
        // floats and odd names only vectors. Command 65, for example, sets name 1 as a vector.
        const int32_t name = names[static_cast<size_t>(i % kNames)];
        if (i % 2 == 0)
        {
            const struct
            {
                int32_t name;
                float value;
            } record = {name, static_cast<float>(i)};
            AppendRecord(stream, kRCSetGlobalFloat, record);
        }
        else
        {
            const struct
            {
                int32_t name;
                float value[4];
            } record = {name, {1.0f, 2.0f, 3.0f, static_cast<float>(i)}};
            AppendRecord(stream, kRCSetGlobalVector, record);
        }
    }
    PassContext context;
    RenderNodeQueue queue;
    for (auto _ : state)
    {
        buffer->ExecuteCommandBuffer(context, queue);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCommands);
    buffer->Release(kMemRenderer);
    SetGfxDevice(nullptr);
}
BENCHMARK(BM_CommandBufferGlobalsReplay);

void BM_PropertySheetGlobalsDirect(benchmark::State& state)
{
    const std::vector<int32_t> names = BenchNames();
    PassContext context;
    for (auto _ : state)
    {
        for (int i = 0; i < kCommands; ++i)
        {
            const int32_t name = names[static_cast<size_t>(i % kNames)];
            if (i % 2 == 0)
                context.properties.SetFloat(name, 0, static_cast<float>(i));
            else
                context.properties.SetVector(name, Vector4f(1.0f, 2.0f, 3.0f, static_cast<float>(i)), 0);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(BM_PropertySheetGlobalsDirect);
} // namespace
