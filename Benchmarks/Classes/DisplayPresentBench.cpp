// Presenting a 1280x720 display into the frame sink against a bare read-back of the same buffer.
#include "Classes/Display/DisplayHooksGLES.h"
#include "Classes/Display/DisplayManager.h"
#include "Platform/OpenGLES/EAGLContext.h"
#include "Platform/OpenGLES/GLESFrameSink.h"
#include "Platform/Settings/PlatformSettings.h"
#include "Runtime/GfxDevice/GLES/GLESIncludes.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/ShellHooksGLES.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace
{
// A live device whose main display is 1280x720 (null without EGL).
struct PresentScene
{
    PresentScene()
    {
        // Without EGL nothing has been set up yet and device stays null, which both benchmarks
        // test before they touch the scene.
        if (!EAGLContext::IsAvailable())
            return;
        PlatformSettings settings;
        settings.screen = {1280, 720};
        SetPlatformSettings(settings);
        InstallDisplayShellHooksGLES();
        device = std::make_unique<GfxDeviceGLES>();
        // The display is activated only once Init has succeeded; if either step fails the device
        // is dropped, so a non-null device means both worked.
        if (!device->Init(kGLContextLevelES3) || !ActivateMainDisplayGLES())
            device.reset();
    }
    ~PresentScene()
    {
        // Reset by hand because members are destroyed after this body runs, which would leave the
        // device outliving the hooks cleared below.
        device.reset();
        SetShellHooksGLES(nullptr);
    }
    std::unique_ptr<GfxDeviceGLES> device;
};

void BM_PresentFrameIntoSink(benchmark::State& state)
{
    PresentScene scene;
    if (!scene.device)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    for (auto _ : state)
    {
        scene.device->PresentFrame();
        // Waits for the queued GL work, so its cost falls inside the iteration that issued it.
        glFinish();
    }
    // The cast comes first to keep the product in 64 bits: at 3,686,400 bytes a frame, a 32-bit
    // int would overflow at 583 iterations.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1280 * 720 * 4);
}
BENCHMARK(BM_PresentFrameIntoSink)->Unit(benchmark::kMillisecond);

void BM_PresentBaselineReadPixels(benchmark::State& state)
{
    PresentScene scene;
    if (!scene.device)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    const DisplaySurfaceGLES& surface = *DisplayManager::Instance().MainDisplay()->SurfaceGLES();
    // Allocated once, outside the timed loop; a row is 1280 * 4 = 5120 bytes, so GL's default
    // 4-byte pack alignment adds no padding.
    std::vector<uint8_t> pixels(1280 * 720 * 4);
    for (auto _ : state)
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, surface.systemFB);
        glReadPixels(0, 0, 1280, 720, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
        glFinish();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1280 * 720 * 4);
}
BENCHMARK(BM_PresentBaselineReadPixels)->Unit(benchmark::kMillisecond);
} // namespace
