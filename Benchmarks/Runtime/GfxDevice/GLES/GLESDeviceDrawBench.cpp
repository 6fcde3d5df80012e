// The OpenGL ES device's draw path on the machine's driver (Mesa's software renderer): 10,000
// DrawBuffers of one small indexed mesh with program and material unchanged into a 1x1 viewport,
// against the raw GL loop (the program made current once, then glDrawElements 10,000 times).
// Figures: release preset, `tarvo_gfxdevice_gles_bench`; the pair is in Benchmarks/peers.txt.
#include "Platform/OpenGLES/EAGLContext.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GLESIncludes.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"

#include <benchmark/benchmark.h>
#include <cstdarg>
#include <cstring>
#include <memory>

namespace
{
// Times 10,000 indexed draws per iteration in two ways on the same scene: through the device's
// DrawBuffers and through bare glDrawElements calls. Each benchmark builds its own DrawBenchScene,
// stops with an error if that is not ready, and runs the pass setup once before the timed loop.
// Each iteration ends by finishing the GPU work. After timing, the target pixel is read back, and
// a wrong colour turns the result into an error.
constexpr int kDrawsPerIteration = 10000;

// One string holds both stages, under VERTEX and FRAGMENT. The position passes through
// untransformed, so the vertex data is already in clip space.
const char* const kDrawBenchGLSL = "#ifdef VERTEX\n"
                                   "#version 300 es\n"
                                   "in highp vec4 _glesVertex;\n"
                                   "void main() { gl_Position = _glesVertex; }\n"
                                   "#endif\n"
                                   "#ifdef FRAGMENT\n"
                                   "#version 300 es\n"
                                   "out mediump vec4 fragColor;\n"
                                   "void main() { fragColor = vec4(1.0, 0.5, 0.0, 1.0); }\n"
                                   "#endif\n";

// Four corners of x, y, z, 12 bytes each, spanning clip space from -1 to 1, so the quad covers the
// whole viewport.
const float kQuadVertices[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
// Two triangles sharing the diagonal from corner 0 to corner 2. The 16-bit type has to agree with
// the stride of 2 and with GL_UNSIGNED_SHORT in the raw loop.
const uint16_t kQuadIndices[] = {0, 1, 2, 0, 2, 3};

int QuietConsoleForDrawBench(int, const char*, va_list)
{
    return 0;
}

// Whether the draws reached the 1x1 target (the program's orange), so neither loop times nothing.
bool DrawBenchTargetIsOrange(GfxDeviceGLES& device)
{
    // Green 0.5 scales to 127.5 of 255, so 127 or 128 is expected and 126 to 129 is accepted. A
    // target still holding the black clear fails at red, and a failed readback ends the test
    // before any value is compared.
    uint8_t rgba[4] = {};
    return device.ReadbackScreenPixels(0, 0, 1, 1, rgba) && rgba[0] == 255 && rgba[1] >= 126 && rgba[1] <= 129 &&
           rgba[2] == 0;
}

// A device with the quad's buffers, its declaration and the program of one pass, bound.
struct DrawBenchScene
{
    DrawBenchScene()
    {
        // Leaves device null and ready false, a state that both the benchmarks and the destructor
        // check for.
        if (!EAGLContext::IsAvailable())
            return;
        // The hook is global, so the earlier one is kept and put back at the end, also when Init
        // fails.
        const ConsoleHook previous = GetConsoleHook();
        SetConsoleHook(&QuietConsoleForDrawBench);
        device = std::make_unique<GfxDeviceGLES>();
        ready = device->Init(kGLContextLevelES3);
        if (ready)
        {
            GfxBufferDesc desc;
            desc.size = sizeof(kQuadVertices);
            desc.target = 1;
            desc.stride = 12;
            vertices = device->CreateBuffer(desc, kQuadVertices);
            desc.size = sizeof(kQuadIndices);
            desc.target = 2;
            desc.stride = 2;
            indices = device->CreateBuffer(desc, kQuadIndices);
            VertexChannelLayout layout;
            // Channels other than the position stay all zero.
            std::memset(&layout, 0, sizeof(layout));
            layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
            declaration = device->GetVertexDeclaration(layout);
            GpuProgramOutput output;
            program = device->CreateGpuProgram(4, kDrawBenchGLSL, &output);
            // The scene keeps this parameter list and deletes it in its destructor.
            params = output.parameters;
            // The null tests come first, so IsSupported is called only on an existing program.
            ready = vertices != nullptr && indices != nullptr && declaration != nullptr && program != nullptr &&
                    program->IsSupported();
        }
        SetConsoleHook(previous);
    }
    ~DrawBenchScene()
    {
        if (device == nullptr)
            return;
        const ConsoleHook previous = GetConsoleHook();
        SetConsoleHook(&QuietConsoleForDrawBench);
        if (vertices != nullptr)
            device->DeleteBuffer(vertices);
        if (indices != nullptr)
            device->DeleteBuffer(indices);
        device->DestroyGpuProgram(program);
        if (params != nullptr)
            TARVO_DELETE(params, kMemGfxDevice);
        // Reset by hand, after the objects made from the device are released and while the quiet
        // hook is still installed; left to the member's own destructor, it would run after the
        // hook is restored.
        device.reset();
        SetConsoleHook(previous);
    }
    // The engine's pass: states, then the program through the helper.
    void SetPass()
    {
        GfxBlendDesc blend = MakeOpaqueBlendDesc();
        device->SetBlendState(device->CreateBlendState(blend));
        device->SetDepthState(device->CreateDepthState(GfxDepthDesc{0, 8}));
        device->SetRasterState(device->CreateRasterState(GfxRasterDesc{0, 0, 0.0f}));
        // The program and its parameters must sit at the same index of the two arrays, here 1.
        GpuProgram* programs[kShaderTypeCount] = {nullptr, program, nullptr, nullptr, nullptr, nullptr};
        const GpuProgramParameters* lists[kShaderTypeCount] = {nullptr, params, nullptr, nullptr, nullptr, nullptr};
        GraphicsHelper::SetShaders(*device, programs, lists, nullptr);
        device->SetViewport(RectInt{0, 0, 1, 1});
        const float black[4] = {0, 0, 0, 1};
        // Black differs from the program's orange, so an orange pixel afterwards proves that a
        // draw arrived.
        device->Clear(kGfxClearColor, black, 1.0f, 0);
    }

    std::unique_ptr<GfxDeviceGLES> device;
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
    GpuProgram* program = nullptr;
    GpuProgramParameters* params = nullptr;
    bool ready = false;
};

void BM_GLESDeviceDrawBuffers10k(benchmark::State& state)
{
    DrawBenchScene scene;
    if (!scene.ready)
    {
        state.SkipWithError("no OpenGL ES context");
        // SkipWithError does not leave the function, and device may be null here.
        return;
    }
    GfxDeviceGLES& device = *scene.device;
    scene.SetPass();
    const int strides[] = {12};
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 1, 0};
    for (auto _ : state)
    {
        for (int i = 0; i < kDrawsPerIteration; ++i)
            device.DrawBuffers(scene.indices, &scene.vertices, strides, 1, &range, 1, scene.declaration);
        // Part of the timed work, as glFinish is in the raw loop, so both figures include
        // finishing the draws.
        device.FinishRendering();
    }
    state.SetItemsProcessed(state.iterations() * kDrawsPerIteration);
    // Checked outside the loop, so the readback adds nothing to the measured time.
    if (!DrawBenchTargetIsOrange(device))
        state.SkipWithError("the draws did not reach the target");
}
BENCHMARK(BM_GLESDeviceDrawBuffers10k)->Unit(benchmark::kMillisecond);

// The same draws as raw GL on the device's context: program current once, attributes and index
// buffer bound once, then only glDrawElements.
void BM_GLESRawDrawElements10k(benchmark::State& state)
{
    DrawBenchScene scene;
    if (!scene.ready)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    scene.SetPass();
    scene.device->PrepareForDraw(); // the back buffer and the 1x1 viewport
    GLFunctionTable& gl = scene.device->GetApi().gl;
    GLuint buffers[2] = {};
    gl.glGenBuffers(2, buffers);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    gl.glBufferData(GL_ARRAY_BUFFER, sizeof(kQuadVertices), kQuadVertices, GL_STATIC_DRAW);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(kQuadIndices), kQuadIndices, GL_STATIC_DRAW);
    gl.glEnableVertexAttribArray(0);
    // With an array buffer bound, the null pointer means byte offset 0: three floats per vertex,
    // 12 bytes apart.
    gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    gl.glUseProgram(static_cast<GlslGpuProgramGLES*>(scene.program)->GetGLProgram());
    for (auto _ : state)
    {
        for (int i = 0; i < kDrawsPerIteration; ++i)
            gl.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        // Blocks until the queued draws are complete; without it the loop could time little more
        // than submitting them.
        gl.glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kDrawsPerIteration);
    gl.glDeleteBuffers(2, buffers);
    // GL changed behind the device's caches.
    scene.device->InvalidateState();
    if (!DrawBenchTargetIsOrange(*scene.device))
        state.SkipWithError("the draws did not reach the target");
}
BENCHMARK(BM_GLESRawDrawElements10k)->Unit(benchmark::kMillisecond);
} // namespace
