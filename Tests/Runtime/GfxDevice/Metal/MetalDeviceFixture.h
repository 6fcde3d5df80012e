/*
 * Gives Metal device tests a device built through the regular factory and InitializeGfxDevice,
 * with a small shell in the place of the application's window code. SetUp installs the shell hooks
 * and the back-end factory globally, a test adjusts config and calls MakeDevice, and TearDown
 * releases the surfaces and device before putting the globals back. The hooks capture nothing and
 * find their shell through MetalTestShell::Current(), so one shell can be active at a time.
 */
#pragma once
// The Metal device as start-up makes it (the back-end factory, then InitializeGfxDevice) over the
// stand-in, with a small shell: one layer of 32 x 32 drawables, a depth texture, and the hooks
// the device calls. The stand-in's answers are set per test before the device is made.
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalContext.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Tests/Common/ConsoleCapture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

struct MetalTestShell
{
    // Returns a reference to the static pointer, so the same function serves to install the shell,
    // to clear it and to read it.
    static MetalTestShell*& Current()
    {
        static MetalTestShell* shell = nullptr;
        return shell;
    }
    MTLRef<MTLDevice> device;
    MTLRef<MTLCommandQueue> queue;
    CAMetalLayer layer;
    MTLRef<CAMetalDrawable> drawable;
    MTLRef<MTLTexture> depth;
    // Wrappers around the drawable's texture and the depth texture. They start null, are passed
    // back to WrapNativeSurface each frame, and are destroyed in TearDown.
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depthSurface = nullptr;
    GfxDeviceMetal* gfx = nullptr;
    // Written on the stand-in's completion thread.
    std::mutex frameMutex;
    std::vector<uint8_t> lastFrame;
    std::atomic<int> presents{0};
    std::vector<uint8_t> LastFrame()
    {
        std::lock_guard<std::mutex> lock(frameMutex);
        return lastFrame;
    }

    static MetalShellHooks Hooks()
    {
        MetalShellHooks hooks;
        hooks.initRendering = []
        {
            MetalTestShell& s = *Current();
            s.device = MTLCreateSystemDefaultDevice();
            // Failure ends the hook before a queue or layer is set up, which is why TearDown tests
            // the queue for null.
            if (s.device == nullptr)
                return false;
            s.queue = s.device->newCommandQueue();
            s.layer.setDevice(s.device);
            s.layer.setDrawableSize(32, 32);
            // A framebuffer-only drawable can serve only as a render target; turning this off lets
            // its texture be read as well.
            s.layer.setFramebufferOnly(false);
            s.layer.SetPresentHandler(
                [](const uint8_t* rgba, int w, int h)
                {
                    MetalTestShell& shell = *Current();
                    // Four bytes per pixel: a 32 x 32 drawable gives 4096 bytes. The cast comes
                    // first so the whole product is computed as size_t.
                    shell.lastFrame.assign(rgba, rgba + static_cast<size_t>(w) * h * 4);
                    ++shell.presents;
                });
            MTLTextureDescriptor desc =
                MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatDepth32Float, 32, 32, false);
            s.depth = s.device->newTextureWithDescriptor(desc);
            return true;
        };
        hooks.device = [] { return Current()->device; };
        hooks.commandQueue = [] { return Current()->queue; };
        hooks.startFrameRendering = []
        {
            MetalTestShell& s = *Current();
            s.drawable = s.layer.nextDrawable();
            // gfx is null until the factory has stored the back end, so a frame started earlier
            // takes a drawable but wraps nothing.
            if (s.gfx != nullptr && s.drawable != nullptr)
            {
                s.color = s.gfx->WrapNativeSurface(s.color, true, s.drawable->texture(), nullptr, 32, 32, 1);
                s.depthSurface = s.gfx->WrapNativeSurface(s.depthSurface, false, s.depth, nullptr, 32, 32, 1);
            }
        };
        // Once the drawable is dropped here, the present hook finds none and schedules nothing.
        hooks.endFrameRendering = [] { Current()->drawable.reset(); };
        hooks.currentColorSurface = [] { return Current()->color; };
        hooks.currentDepthSurface = [] { return Current()->depthSurface; };
        hooks.present = []
        {
            MetalTestShell& s = *Current();
            if (s.drawable != nullptr && s.gfx->GetCurrentCommandBuffer() != nullptr)
                s.gfx->GetCurrentCommandBuffer()->presentDrawable(s.drawable);
        };
        return hooks;
    }
};

class MetalDeviceTest : public ::testing::Test
{
  protected:
    // Tests change the stand-in's answers here before MakeDevice.
    MetalStandInConfig config;

    void SetUp() override
    {
        config.frameworkPresent = true;
        // Saved before MakeDevice can install the test's own settings, so the next test starts
        // from the former ones.
        m_Saved = GetMetalStandInConfig();
        MetalTestShell::Current() = &m_Shell;
        SetMetalShellHooks(MetalTestShell::Hooks());
        SetGfxBackendFactory(kGfxRendererMetal, &MakeAndKeep);
    }
    void TearDown() override
    {
        // Skipped when the test made no device or creation failed. Otherwise surfaces go first, as
        // they are destroyed through the device, and the hooks and the current shell are cleared
        // only after the device that uses them is gone.
        if (m_Device != nullptr)
        {
            ConsoleCapture quiet;
            for (RenderSurfaceHandle& surface : m_Surfaces)
                m_Device->DestroyRenderSurface(surface);
            // Lets completions run again in case the test had paused them, before the device is
            // torn down.
            if (m_Shell.queue != nullptr)
                m_Shell.queue->ResumeCompletion();
            if (m_Shell.color != nullptr)
                m_Device->DestroyNativeSurface(m_Shell.color);
            if (m_Shell.depthSurface != nullptr)
                m_Device->DestroyNativeSurface(m_Shell.depthSurface);
            DestroyGfxDevice();
        }
        SetGfxBackendFactory(kGfxRendererMetal, nullptr);
        SetMetalShellHooks(MetalShellHooks());
        MetalTestShell::Current() = nullptr;
        SetMetalStandInConfig(m_Saved);
    }

    // The factory keeps the back end itself: behind a client the engine's device is the client.
    static GfxDevice* MakeAndKeep(int renderer, uint32_t flags)
    {
        GfxDevice* device = CreateGfxDeviceMetal(renderer, flags);
        MetalTestShell::Current()->gfx = static_cast<GfxDeviceMetal*>(device);
        return device;
    }

    // Installs config first, so changes made to it after this call have no effect on the device.
    // On failure it returns null and m_Device stays null, which makes D() unusable; hence the
    // tests assert on the result. With kGfxCreateThreaded the returned pointer is still the back
    // end, not the client.
    GfxDeviceMetal* MakeDevice(uint32_t flags = kGfxCreateDirect)
    {
        SetMetalStandInConfig(config);
        ResetMetalFrameCounters();
        ConsoleCapture quiet;
        GfxDevice* device = InitializeGfxDevice(flags, 4, true);
        if (device == nullptr)
            return nullptr;
        m_Device = m_Shell.gfx;
        return m_Device;
    }

    GfxDeviceMetal& D() { return *m_Device; }
    MTLCommandQueue& Queue() { return *m_Shell.queue; }

    // Records the surface for TearDown, so a test must not destroy it itself.
    RenderSurfaceHandle Color(int width, int height, int samples, int format, uint32_t flags = 0,
                              TextureID texture = TextureID())
    {
        m_Surfaces.push_back(
            D().CreateRenderColorSurface(texture, width, height, samples, 1, kTexDim2D, format, flags));
        return m_Surfaces.back();
    }
    RenderSurfaceHandle Depth(int width, int height, int samples, int depthFormat)
    {
        m_Surfaces.push_back(
            D().CreateRenderDepthSurface(TextureID(), width, height, samples, 1, kTexDim2D, depthFormat, 0));
        return m_Surfaces.back();
    }
    static RenderTargetSetup Setup(RenderSurfaceHandle color, RenderSurfaceHandle depth)
    {
        RenderTargetSetup setup = {};
        setup.color[0] = color;
        setup.depth = depth;
        setup.colorCount = 1;
        setup.cubemapFace = -1;
        return setup;
    }
    static TextureID Id(int value)
    {
        TextureID id;
        id.m_ID = value;
        return id;
    }

    MetalTestShell m_Shell;
    GfxDeviceMetal* m_Device = nullptr;
    std::vector<RenderSurfaceHandle> m_Surfaces;
    MetalStandInConfig m_Saved;
};
