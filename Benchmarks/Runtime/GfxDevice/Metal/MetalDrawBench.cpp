// Draws through the Metal back end: a frame of 10,000 draws of a 24-vertex mesh, each with a new
// world matrix (its constant block written, the pipeline found in the cache, the stream bound),
// encoded on the stand-in (told to record draws without executing them), against a plain loop
// writing the same 64-byte blocks and draw records into an array.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxStateDescs.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/MetalContext.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int kDraws = 10000;
constexpr uint32_t kMeshVertices = 24;

// The indices here must agree with the setup in BM_MetalDraws: the position is attribute 0 and the
// matrix is read from buffer 0.
const char* const kSource = R"(using namespace metal;
struct V
{
    float3 p [[attribute(0)]];
};
struct O
{
    float4 p [[position]];
};
vertex O vert(V in [[stage_in]], constant float4x4& m [[buffer(0)]])
{
    O o;
    o.p = m * float4(in.p, 1.0);
    return o;
}
fragment float4 frag(O in [[stage_in]])
{
    return float4(1.0);
}
)";

struct DrawShell
{
    MTLRef<MTLDevice> device;
    MTLRef<MTLCommandQueue> queue;
};
// The hook lambdas capture nothing, so they reach the benchmark's local shell through this
// pointer. It must be set while they are installed.
DrawShell* g_DrawShell = nullptr;

// Packs a program blob: a 4-byte offset to the source, the entry name with its zero byte, then the
// source without a terminator. For "vert" the offset is 4 + 4 + 1 = 9, so the source begins at
// byte 9.
GpuProgramMetal* Program(MTLDevice& device, int type, const std::string& entry)
{
    std::vector<uint8_t> blob(4);
    const uint32_t offset = static_cast<uint32_t>(4 + entry.size() + 1);
    std::memcpy(blob.data(), &offset, 4);
    blob.insert(blob.end(), entry.begin(), entry.end());
    blob.push_back(0);
    blob.insert(blob.end(), kSource, kSource + std::strlen(kSource));
    return CreateGpuProgramMetal(device, type, blob.data(), blob.size());
}

// An identity matrix with i in element 12, so each draw of a frame has different constants to
// write.
Matrix4x4f World(int i)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.GetPtr()[12] = static_cast<float>(i);
    return m;
}

void BM_MetalDraws(benchmark::State& state)
{
    MetalStandInConfig config;
    config.frameworkPresent = true;
    config.executeDraws = false; // the encoding path only
    SetMetalStandInConfig(config);
    ResetMetalFrameCounters();
    // The queue starts out null because it can only be made from the device.
    DrawShell shell{MTLCreateSystemDefaultDevice(), nullptr};
    shell.queue = shell.device->newCommandQueue();
    g_DrawShell = &shell;
    MetalShellHooks hooks;
    hooks.device = [] { return g_DrawShell->device; };
    hooks.commandQueue = [] { return g_DrawShell->queue; };
    SetMetalShellHooks(hooks);
    {
        // The enclosing block ends the device's life before the hooks are removed and the shell
        // pointer is cleared.
        GfxDeviceMetal device(kMemGfxDevice, shell.device);
        SetRealGfxDevice(&device);
        SetRealGfxDeviceThreadOwnership();
        GpuProgramMetal* vertex = Program(*shell.device, kGpuProgramTypeMetalVertex, "vert");
        GpuProgramMetal* fragment = Program(*shell.device, kGpuProgramTypeMetalFragment, "frag");
        // Feeds the vertex channel to the shader's attribute 0.
        vertex->SetChannelAttribute(kShaderChannelVertex, 0);
        GpuProgramParameters list;
        GpuValueGroup group;
        // One float4x4 is 16 floats of 4 bytes, so the constant block is 64 bytes long.
        group.size = 64;
        group.binding = 0;
        list.constantBuffers.push_back(group);
        list.perDraw[0].location = 0;
        list.perDraw[0].cbBinding = 0;
        VertexChannelLayout layout;
        std::memset(&layout, 0, sizeof(layout));
        // Three floats from offset 0 fill the 12-byte stride exactly; 24 such vertices make a
        // 288-byte buffer.
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
        GfxBufferDesc desc;
        desc.size = kMeshVertices * 12;
        std::vector<uint8_t> vertices(desc.size, 0);
        GfxBuffer* mesh = device.CreateBuffer(desc, vertices.data());
        const int stride = 12;
        const DrawBuffersRange range{kPrimitiveTriangles, 0, 0, 0, 0, kMeshVertices, 0, 0};
        device.SetBlendState(device.CreateBlendState(MakeOpaqueBlendDesc()));
        device.SetRasterState(device.CreateRasterState(GfxRasterDesc{2, 0, 0.0f}));
        for (auto _ : state)
        {
            device.BeginFrame();
            // Indexed by shader type: slot 1 is the vertex program and slot 2 the fragment
            // program. Only the vertex slot has parameters, as the fragment shader reads no
            // constants.
            GpuProgram* programs[kShaderTypeCount] = {nullptr, vertex, fragment};
            const GpuProgramParameters* params[kShaderTypeCount] = {nullptr, &list};
            const uint8_t* values[kShaderTypeCount] = {};
            device.SetShadersOnRenderThread(programs, params, values);
            for (int i = 0; i < kDraws; ++i)
            {
                device.SetWorldMatrix(World(i));
                device.DrawBuffers(nullptr, &mesh, &stride, 1, &range, 1, declaration);
            }
            device.PresentFrame();
        }
        // Read while the device still exists. Shaders, layout and states stay the same throughout,
        // so this should not grow with the number of draws.
        state.counters["pipelines"] = static_cast<double>(device.GetPipelineCount());
        device.DeleteBuffer(mesh);
        device.DestroyGpuProgram(vertex);
        device.DestroyGpuProgram(fragment);
        // Unregistered before the block ends, so the global pointer never refers to a destroyed
        // device.
        SetRealGfxDevice(nullptr);
    }
    SetMetalShellHooks(MetalShellHooks());
    g_DrawShell = nullptr;
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_MetalDraws)->Unit(benchmark::kMillisecond);

struct DrawRecord
{
    const void* buffer;
    uint32_t offset, vertexCount;
    const void* pipeline;
};

void BM_MetalDrawsBaselineLoop(benchmark::State& state)
{
    std::vector<uint8_t, bench::SystemAllocator<uint8_t>> blocks(static_cast<size_t>(kDraws) * 64);
    std::vector<DrawRecord, bench::SystemAllocator<DrawRecord>> records(kDraws);
    // Only its address is used, as something for the records to point at.
    const int pipeline = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
        {
            const Matrix4x4f world = World(i);
            std::memcpy(blocks.data() + static_cast<size_t>(i) * 64, world.GetPtr(), 64);
            // Offsets advance by one 64-byte block per draw: draw 3 records 192.
            records[static_cast<size_t>(i)] = {blocks.data(), static_cast<uint32_t>(i) * 64, kMeshVertices, &pipeline};
        }
        benchmark::DoNotOptimize(blocks.data());
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_MetalDrawsBaselineLoop)->Unit(benchmark::kMillisecond);
} // namespace
