/*
 * Connects the Metal device to the main display through a table of callbacks, with one surface and
 * one layer held in file-level state. MetalInitRendering makes the window, the surface and its
 * buffers; ActivateMainDisplayMetal adds the engine's surfaces once the device exists. Presented
 * pixels leave through the layer's handler into the frame sink, while captures read back through
 * the engine's device. Each present also records its command buffer, which
 * WaitForPresentedFramesMetal waits on. The release undoes the surface and layer, but leaves the
 * display manager and screens in place.
 */
#include "Classes/Display/DisplayHooksMetal.h"

#include "Classes/Display/DisplayManager.h"
#include "Classes/Display/DisplaySurfaceMetal.h"
#include "Classes/PlayerRendering.h"
#include "Classes/Shell/ScreenManagerShell.h"
#include "Platform/OpenGLES/GLESFrameSink.h"
#include "Platform/Settings/PlatformSettings.h"
#include "Platform/UIKit/UIKit.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalContext.h"
#include "Runtime/Graphics/ScreenCapture.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace
{
// Non-null from a successful MetalInitRendering until the release; the callbacks test it to know
// whether there is anything to work on.
TarvoDisplaySurfaceMTL* g_MetalMain = nullptr;
// Owned here. The surface holds only a plain pointer to it, so the layer is deleted separately,
// after the surface.
CAMetalLayer* g_MetalLayer = nullptr;
// Guards g_MetalLastPresent alone, not the surface or the layer.
std::mutex g_MetalPresentMutex;
MTLRef<MTLCommandBuffer> g_MetalLastPresent;

GfxDeviceMetal* CurrentMetalDevice()
{
    return GfxDeviceMetal::GetCurrent();
}

// Drawable pixels come top row first; the sink keeps them as GL reads them, bottom row first.
void MetalStoreInSink(const uint8_t* rgba, int width, int height)
{
    std::vector<uint8_t> bottomUp(static_cast<size_t>(width) * height * 4);
    const size_t row = static_cast<size_t>(width) * 4;
    // With a height of 2, source row 0 lands in row 1 and source row 1 in row 0.
    for (int y = 0; y < height; ++y)
        std::memcpy(&bottomUp[row * static_cast<size_t>(height - 1 - y)], rgba + row * static_cast<size_t>(y), row);
    GetGLESFrameSink().StoreBottomUp(bottomUp.data(), width, height);
}

// The capture's readback: the device's back buffer, which the device reads bottom row first, as GL
// does. Through the engine's device (the render thread's client), never the Metal device itself.
bool MetalReadCapturePixels(int x, int y, int width, int height, uint8_t* rgba)
{
    // The created check comes first because GetGfxDevice answers a reference and cannot report a
    // missing device.
    if (!IsGfxDeviceCreated() || !GetGfxDevice().ReadbackScreenPixels(x, y, width, height, rgba))
        return false;
    // Turns the device's bottom-first rows into top-first ones for the capture. A failed read
    // returns before this, with no flip.
    FlipScreenCaptureRows(rgba, width, height);
    return true;
}

bool MetalInitRendering()
{
    ApplyMetalStandInSettings(GetPlatformSettings());
    if (UIScreen::MainScreen() == nullptr)
        UIScreen::InitializeScreens(GetPlatformSettings());
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    if (main == nullptr)
        return false;
    if (main->View() == nullptr)
    {
        UIScreen* screen = main->Screen();
        UIWindow* window = TARVO_NEW(UIWindow, kMemGfxDevice)(screen);
        UIView* view = TARVO_NEW(UIView, kMemGfxDevice)(screen->BoundsWidth(), screen->BoundsHeight());
        view->contentScaleFactor = ScreenScaleOf(screen);
        window->rootView = view;
        window->hidden = false;
        main->CreateWithWindow(window, view);
    }
    // A repeated call stops here and keeps the existing surface. Nothing after the allocation
    // below returns false, so a non-null surface on entry means an earlier call finished its
    // set-up.
    if (g_MetalMain != nullptr)
        return true;
    MTLRef<MTLDevice> device = MTLCreateSystemDefaultDevice();
    // Fails before any Metal state is set, so a later call can try again.
    if (device == nullptr)
        return false;
    SetDisplayRenderingAPI(kShellApiMetal);
    InitRenderingMetal();
    g_MetalMain = new TarvoDisplaySurfaceMTL();
    g_MetalLayer = new CAMetalLayer();
    // Set before the layer is attached to the surface, so no drawable can be presented without
    // reaching the sink.
    g_MetalLayer->SetPresentHandler(&MetalStoreInSink);
    g_MetalMain->layer = g_MetalLayer;
    g_MetalMain->device = device;
    g_MetalMain->commandQueue = device->newCommandQueue();
    g_MetalMain->api = kShellApiMetal;
    // System and target sizes start equal, both at the screen's size in pixels.
    g_MetalMain->systemW = g_MetalMain->targetW = static_cast<uint32_t>(main->ScreenWidth());
    g_MetalMain->systemH = g_MetalMain->targetH = static_cast<uint32_t>(main->ScreenHeight());
    g_MetalMain->msaaSamples = 0;
    g_MetalMain->srgb = GetActiveColorSpace() == 1 ? 1 : 0;
    g_MetalMain->allowScreenshot = 1;
    // The Metal readback takes the pixel-reading slot; the other four entries are the shared
    // capture functions.
    SetScreenCaptureHooks({&GetScreenCaptureScreenSize, &MetalReadCapturePixels, &BeginScreenCaptureSuperSampling,
                           &RenderScreenCaptureTile, &EndScreenCaptureSuperSampling});
    BuildSystemBuffersMetal(*g_MetalMain);
    BuildTargetBuffersMetal(*g_MetalMain);
    BuildDepthBufferMetal(*g_MetalMain);
    // The screen takes the surface's size, as the OpenGL ES surface's build gives it (cameras'
    // aspects follow it).
    GetShellScreen().SetScreenSizeFromSurface(static_cast<int32_t>(g_MetalMain->targetW),
                                              static_cast<int32_t>(g_MetalMain->targetH));
    return true;
}

MTLRef<MTLDevice> MetalShellDevice()
{
    // Null before initialisation and after the release, like the queue and surface answers below.
    return g_MetalMain != nullptr ? g_MetalMain->device : nullptr;
}

MTLRef<MTLCommandQueue> MetalShellQueue()
{
    return g_MetalMain != nullptr ? g_MetalMain->commandQueue : nullptr;
}

void MetalStartFrame()
{
    if (GfxDeviceMetal* device = CurrentMetalDevice(); device != nullptr && g_MetalMain != nullptr)
        StartFrameMetal(*g_MetalMain, *device);
}

void MetalEndFrame()
{
    // Needs only the surface, whereas starting a frame also needs the device.
    if (g_MetalMain != nullptr)
        EndFrameMetal(*g_MetalMain);
}

RenderSurfaceBase* MetalCurrentColor()
{
    // The engine's colour and depth surfaces are built in ActivateMainDisplayMetal, not during
    // initialisation.
    return g_MetalMain != nullptr ? g_MetalMain->engineColorBuffer : nullptr;
}

RenderSurfaceBase* MetalCurrentDepth()
{
    return g_MetalMain != nullptr ? g_MetalMain->engineDepthBuffer : nullptr;
}

void MetalPresent()
{
    GfxDeviceMetal* device = CurrentMetalDevice();
    if (device == nullptr || g_MetalMain == nullptr)
        return;
    PreparePresentMetal(*g_MetalMain, *device);
    PresentMetal(*g_MetalMain, *device);
    std::lock_guard<std::mutex> lock(g_MetalPresentMutex);
    // Recorded after PresentMetal, so the buffer kept belongs to the latest present. The reference
    // keeps it alive for a waiter.
    g_MetalLastPresent = device->GetCurrentCommandBuffer();
}

void MetalReleaseShellObjects()
{
    // There is no user count here: the first call releases everything and a second one finds
    // nothing to do.
    if (g_MetalMain == nullptr)
        return;
    // The engine's surfaces can only be released through the device, so this runs first and is
    // skipped when the device has gone.
    if (GfxDeviceMetal* device = CurrentMetalDevice())
        ReleaseEngineSurfacesMetal(*g_MetalMain, *device);
    {
        std::lock_guard<std::mutex> lock(g_MetalPresentMutex);
        // Drops the last reference held here to a command buffer before the queue itself is let
        // go.
        g_MetalLastPresent.reset();
    }
    ReleaseSystemBuffersMetal(*g_MetalMain);
    ReleaseTargetBuffersMetal(*g_MetalMain);
    ReleaseDepthBufferMetal(*g_MetalMain);
    // The queue's completion thread finishes what is committed before the layer goes.
    g_MetalMain->commandQueue.reset();
    delete g_MetalMain;
    g_MetalMain = nullptr;
    SetScreenCaptureHooks({});
    delete g_MetalLayer;
    g_MetalLayer = nullptr;
    // Comes last, because work finishing on the queue can still store a picture through the
    // layer's handler.
    GetGLESFrameSink().Reset();
}
} // namespace

void InstallDisplayShellHooksMetal()
{
    MetalShellHooks hooks;
    hooks.initRendering = &MetalInitRendering;
    hooks.device = &MetalShellDevice;
    hooks.commandQueue = &MetalShellQueue;
    hooks.startFrameRendering = &MetalStartFrame;
    hooks.endFrameRendering = &MetalEndFrame;
    hooks.currentColorSurface = &MetalCurrentColor;
    hooks.currentDepthSurface = &MetalCurrentDepth;
    hooks.present = &MetalPresent;
    hooks.releaseShellObjects = &MetalReleaseShellObjects;
    SetMetalShellHooks(hooks);
}

bool ActivateMainDisplayMetal()
{
    GfxDeviceMetal* device = CurrentMetalDevice();
    DisplayManager* manager = DisplayManager::InstancePtr();
    // All three must exist: the device and the surface to build with, and the manager for the
    // display list. A false answer changes nothing.
    if (device == nullptr || g_MetalMain == nullptr || manager == nullptr)
        return false;
    {
        ScopedDisplayDeviceBorrow borrow;
        // The engine's surfaces must exist before they can be set as the back buffer, and the back
        // buffer must be set before it is activated.
        BuildEngineSurfacesMetal(*g_MetalMain, *device);
        device->SetBackBufferColorDepthSurface(g_MetalMain->engineColorBuffer, g_MetalMain->engineDepthBuffer);
        ActivateBackBuffer(*device);
    }
    manager->UpdateDisplayListInTarvo();
    return true;
}

void WaitForPresentedFramesMetal()
{
    if (g_MetalMain == nullptr)
        return;
    // A client in front of the device replays the frame's calls first.
    if (IsGfxDeviceCreated())
        GetGfxDevice().FinishRendering();
    MTLRef<MTLCommandBuffer> last;
    {
        // The reference is copied under the lock and waited on outside it, so a present is not
        // held up for the length of the wait. The copy also keeps the buffer valid if the release
        // clears the global meanwhile.
        std::lock_guard<std::mutex> lock(g_MetalPresentMutex);
        last = g_MetalLastPresent;
    }
    // Null when nothing has been presented yet; there is then nothing to wait for.
    if (last != nullptr)
        last->waitUntilCompleted();
}
