#include "Classes/PlayerRendering.h"

#include "Runtime/Cameras/Environment/ReflectionProbes.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Textures/AsyncUploadManager.h"

namespace
{
// The platform has one display.
constexpr int kDisplayCount = 1;

void PresentAndResetFrame(GfxDevice& device)
{
    device.SetFlipProjectionY(false);
    device.PresentFrameWithTarget(-1);
    SetFrameAwaitingPresent(false);
}

// The per-display layers drawn over the cameras, with sRGB writes off as the UI expects, then the
// start-up splash screen while it shows.
void RenderDisplayOverlay(GfxDevice& device, int display)
{
    const bool sRGBWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    RunGUIDisplayHook(display, sRGBWrite);
    DrawSplashScreenStep();
    device.SetSRGBWrite(sRGBWrite);
}
} // namespace

void RenderFrame(bool presentAfter)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    while (!device.IsValidState())
    {
        if (!device.HandleInvalidState())
        {
            ErrorString("Skipped rendering frame because GfxDevice is in invalid state (device lost)");
            return;
        }
    }
    ActivateBackBuffer(device);
    if (!device.IsInsideFrame())
        device.BeginFrame();
    RenderManager* cameras = GetRenderManagerPtr();
    if (cameras != nullptr)
        cameras->RenderOffscreenCameras();
    UpdateReflectionProbesForFrame();
    // Through the render texture switch: a multisampled target left active is resolved, so that
    // the screen's cameras sample what was drawn into it.
    RenderTexture::SetActive(nullptr);
    ScreenManager* screen = GetScreenManagerPtr();
    for (int display = 0; display < kDisplayCount; ++display)
    {
        if (screen != nullptr)
            screen->BeforeDisplayRender(display);
        if (cameras != nullptr)
            cameras->RenderCameras(display);
        RunCanvasDisplayHook(display);
        RenderDisplayOverlay(device, display);
    }
    device.EndGeometryJobFrame();
    FinishDynamicVBOFrame(device);
    RenderTexture::SetActive(nullptr);
    SetFrameAwaitingPresent(true);
    AdvanceRendererFrame();
    // This frame's view-projections are the next frame's previous ones (its camera motion vectors).
    if (cameras != nullptr && cameras->AnyCameraNeedsMotionVectors())
        cameras->UpdateCameraPreviousFrameData();
    if (presentAfter)
    {
        device.EndFrame();
        PresentAndResetFrame(device);
    }
}

void RenderFrameStep()
{
    if (!IsBatchMode())
        RenderFrame(false);
}

void PresentFrameStep()
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    if (device.IsInsideFrame())
        device.EndFrame();
    // Mode 1: presents whether or not the screen asked for it. No before/after-present hooks are
    // installed on this platform.
    PresentAndResetFrame(device);
    SetFramePresentRequested(false);
}

void AsyncTextureUploadStep()
{
    ProcessAsyncUploadsFromQualitySettings();
}

void GraphicsDeviceUpdateEndStep()
{
    if (IsGfxDeviceCreated())
        GetGfxDevice().ResetFrameStats();
}
