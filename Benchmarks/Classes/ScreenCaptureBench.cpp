// A script's screenshot of a 1280x720 OpenGL ES display, taken as the display presents (read back,
// turned RGB, PNG at level 1, written by the writer thread), against the same present followed by
// glReadPixels and libpng alone encoding and writing the same pixels; the main thread's share (the
// present with the read-back the capture does before handing over) apart.
#include "Classes/Display/DisplayHooksGLES.h"
#include "Classes/Display/DisplayManager.h"
#include "Platform/OpenGLES/EAGLContext.h"
#include "Platform/Settings/PlatformSettings.h"
#include "Runtime/FileSystem/PlatformPaths.h"
#include "Runtime/GfxDevice/GLES/GLESIncludes.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/ShellHooksGLES.h"
#include "Runtime/Graphics/ScreenCapture.h"
#include "Runtime/Graphics/ScreenManager.h"

#include <benchmark/benchmark.h>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <png.h>
#include <string>
#include <vector>

namespace
{
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

class CaptureScreen : public ScreenManager
{
  public:
    int GetWidth() const override { return kWidth; }
    int GetHeight() const override { return kHeight; }
};

// A live device whose main display is 1280x720, cleared to a pattern of colour bands, and a
// documents folder of the benchmark's own (null device without EGL).
struct CaptureScene
{
    CaptureScene()
    {
        if (!EAGLContext::IsAvailable())
            return;
        char folder[] = "/tmp/tarvo-capture-bench-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return;
        home = folder;
        SetPlatformApplicationHome(home.c_str());
        PlatformSettings settings;
        settings.screen = {kWidth, kHeight};
        SetPlatformSettings(settings);
        InitScreenManager(new CaptureScreen());
        InstallDisplayShellHooksGLES();
        device = std::make_unique<GfxDeviceGLES>();
        if (!device->Init(kGLContextLevelES3) || !ActivateMainDisplayGLES())
        {
            device.reset();
            return;
        }
        // Bands of colour, so that the encoder has rows to filter and compress, not a flat field.
        const DisplaySurfaceGLES& surface = *DisplayManager::Instance().MainDisplay()->SurfaceGLES();
        glBindFramebuffer(GL_FRAMEBUFFER, surface.systemFB);
        glEnable(GL_SCISSOR_TEST);
        for (int band = 0; band < 16; ++band)
        {
            glScissor(band * kWidth / 16, 0, kWidth / 16, kHeight);
            glClearColor(band / 15.0f, 1.0f - band / 15.0f, (band % 3) / 2.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
        glFinish();
    }
    ~CaptureScene()
    {
        WaitForScreenCaptureWriter();
        device.reset();
        SetShellHooksGLES(nullptr);
        CleanupScreenManager();
        SetPlatformApplicationHome("");
        if (!home.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(home, ignored);
        }
    }
    std::string home;
    std::unique_ptr<GfxDeviceGLES> device;
};

// mainThreadOnly: the request, the present and its read-back; the writer's encoding is waited for
// outside the timing.
void CaptureScreenshots(benchmark::State& state, bool mainThreadOnly)
{
    CaptureScene scene;
    if (!scene.device)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    for (auto _ : state)
    {
        RequestScreenCapture("capture.png", 0);
        scene.device->PresentFrame();
        if (!mainThreadOnly)
        {
            WaitForScreenCaptureWriter();
            continue;
        }
        glFinish();
        state.PauseTiming();
        WaitForScreenCaptureWriter();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

void BM_CaptureScreenshot(benchmark::State& state)
{
    CaptureScreenshots(state, false);
}
BENCHMARK(BM_CaptureScreenshot)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CaptureScreenshotMainThread(benchmark::State& state)
{
    CaptureScreenshots(state, true);
}
BENCHMARK(BM_CaptureScreenshotMainThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto& out = *static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out.insert(out.end(), data, data + length);
}

void FlushNothing(png_structp) {}

// libpng leaves through longjmp on errors: only plain data lives in this frame.
bool WriteRows(png_structp png, png_infop info, png_bytep* rows, std::vector<uint8_t>& out)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &out, &AppendBytes, &FlushNothing);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

// libpng alone: RGBA rows (the bottom one first, as read) written as RGB at level 1.
bool EncodeWithLibpng(std::vector<uint8_t>& rgba, std::vector<png_bytep>& rows, std::vector<uint8_t>& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    for (int y = 0; y < kHeight; ++y)
        rows[y] = rgba.data() + static_cast<size_t>(kHeight - 1 - y) * kWidth * 4;
    const bool ok = info != nullptr && WriteRows(png, info, rows.data(), out);
    png_destroy_write_struct(&png, &info);
    return ok;
}

void BM_CaptureBaselineReadPixelsAndLibpng(benchmark::State& state)
{
    CaptureScene scene;
    if (!scene.device)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    const DisplaySurfaceGLES& surface = *DisplayManager::Instance().MainDisplay()->SurfaceGLES();
    const std::string path = GetPlatformDocumentsPath().c_str() + std::string("/baseline.png");
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    std::vector<png_bytep> rows(kHeight);
    std::vector<uint8_t> encoded;
    for (auto _ : state)
    {
        scene.device->PresentFrame();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, surface.systemFB);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        encoded.clear();
        if (!EncodeWithLibpng(pixels, rows, encoded))
        {
            state.SkipWithError("libpng failed");
            return;
        }
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(encoded.data(), 1, encoded.size(), file) != encoded.size())
            state.SkipWithError("the file could not be written");
        if (file != nullptr)
            std::fclose(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_CaptureBaselineReadPixelsAndLibpng)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
