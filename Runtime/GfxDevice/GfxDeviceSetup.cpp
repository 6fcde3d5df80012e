/*
 * Chooses, creates and tears down the process's graphics device. InitializeGfxDevice turns an API
 * number, the threading mode and the processor count into a decision, and CreateGfxDevice follows
 * it by making either the real device from a registered factory or a client started for that
 * renderer. A primary device is then made current and given its registries, back buffer and player
 * loop step, which DestroyGfxDevice undoes. The threading mode, factories and callbacks are
 * file-level state without locks, so they have to be in place before initialisation reads them.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ProcessorCount.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/RenderSurfaceRegistry.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/ShaderAssetRecord.h"

#include <cstring>

namespace
{
GfxThreadingMode g_ThreadingMode = kGfxThreadingModeAuto;
int g_DeviceMode = 0;
// Advanced before use, so the first frame handed to a device is 1. The mid-frame step and
// FinishDynamicVBOFrame share it.
uint32_t g_DynamicVBOFrame = 0;
CallbackArray<> g_PreCreationCallbacks;
GraphicsCallbackLists g_GraphicsCallbackLists;

struct BackendFactorySlot
{
    int renderer;
    GfxBackendFactory factory;
};
int g_RequestedGraphicsApi = 0;
// The slots are fixed: a factory can be installed only for these four renderer numbers.
BackendFactorySlot g_BackendFactories[4] = {{8, nullptr}, {11, nullptr}, {16, nullptr}, {17, nullptr}};
} // namespace

CallbackArray<>& GetGfxDevicePreCreationCallbacks()
{
    return g_PreCreationCallbacks;
}

GraphicsCallbackLists& GetGraphicsCallbackLists()
{
    return g_GraphicsCallbackLists;
}

void ActivateBackBuffer(GfxDevice& device)
{
    RenderSurfaceHandle color = device.GetBackBufferColorSurface();
    // Without a back buffer the active targets stay as they were.
    if (color == nullptr)
        return;
    RenderTargetSetup setup;
    std::memset(&setup, 0, sizeof(setup));
    setup.color[0] = color;
    setup.depth = device.GetBackBufferDepthSurface();
    setup.colorCount = 1;
    // Has to follow the memset, which leaves 0 here instead of the value for no cube face.
    setup.cubemapFace = -1;
    device.SetRenderTargets(setup);
}

GfxThreadingMode GetGfxThreadingMode()
{
    return g_ThreadingMode;
}

void SetGfxThreadingMode(GfxThreadingMode mode)
{
    g_ThreadingMode = mode;
}

int GetGfxDeviceMode()
{
    return g_DeviceMode;
}

void SetGfxDeviceMode(int mode)
{
    g_DeviceMode = mode;
}

// The first switch found wins, and with none present the mode set earlier stays.
void ReadGfxThreadingSwitches()
{
    if (HasCommandLineArgument("force-gfx-direct"))
    {
        g_ThreadingMode = kGfxThreadingModeDirect;
        return;
    }
    if (HasCommandLineArgument("force-gfx-st"))
    {
        g_ThreadingMode = kGfxThreadingModeNonThreaded;
        return;
    }
    if (HasCommandLineArgument("force-gfx-mt"))
        g_ThreadingMode = kGfxThreadingModeThreaded;
}

// Passing null empties the slot again, and a renderer without a slot changes nothing in the table.
void SetGfxBackendFactory(int renderer, GfxBackendFactory factory)
{
    NoteSeamInstalled("SetGfxBackendFactory", factory != nullptr);
    for (BackendFactorySlot& slot : g_BackendFactories)
        if (slot.renderer == renderer)
            slot.factory = factory;
}

int RendererFromGraphicsApi(int api)
{
    switch (api)
    {
    case 2:
        return kGfxRendererOpenGLES2;
    case 3:
    case 5: // ES 3.1: the same renderer at a higher context level
        return kGfxRendererOpenGLES3;
    case 4:
        return kGfxRendererMetal;
    default:
        return kGfxRendererNone;
    }
}

bool RendererMayUseClient(int renderer)
{
    // The range test comes first because shifting a 32-bit value by a negative count or by 32 and
    // more is undefined. Renderer 16 tests bit 15, which is set; 8 and 11 test bits 7 and 10,
    // which are clear, so those two are always created directly.
    return renderer >= 1 && renderer <= 32 && ((0x38B803u >> (renderer - 1)) & 1u) != 0;
}

// With API 4, automatic mode, four processors and no batch mode, the result is renderer 16,
// threaded, not direct. API 3 gives threaded and direct together; CreateGfxDevice tests the direct
// flag first, so threaded then has no effect.
GfxDeviceDecision DecideGfxDevice(int graphicsApi, GfxThreadingMode mode, int processorCount, bool batchOrTestMode)
{
    GfxDeviceDecision d;
    d.threaded = mode == kGfxThreadingModeThreaded ||
                 (processorCount > 1 && !batchOrTestMode && mode != kGfxThreadingModeNonThreaded);
    d.renderer = RendererFromGraphicsApi(graphicsApi);
    d.direct = mode == kGfxThreadingModeDirect || !RendererMayUseClient(d.renderer);
    return d;
}

GfxDevice* CreateRealGfxDevice(int renderer, uint32_t flags)
{
    if (renderer == kGfxRendererNone)
        return TARVO_NEW(GfxDeviceNull, kMemGfxDevice)(kMemGfxDevice);
    for (const BackendFactorySlot& slot : g_BackendFactories)
        if (slot.renderer == renderer && slot.factory != nullptr)
            return slot.factory(renderer, flags);
    // Reached when the renderer has no slot or its factory was not installed.
    return nullptr;
}

GfxDevice* CreateGfxDevice(int renderer, uint32_t flags)
{
    if (flags & kGfxCreateDirect)
        return CreateRealGfxDevice(renderer, flags & kGfxCreateBackendFlag);
    const int threaded = (flags & kGfxCreateThreaded) ? 1 : 0;
    LogFormat("GfxDevice: creating device client; threaded=%i\n", threaded);
    // Gives 1 with a render thread and 2 without; set before Start, and put back to 0 if that
    // fails.
    g_DeviceMode = 2 - threaded;
    GfxDeviceClient* client =
        TARVO_NEW(GfxDeviceClient, kMemGfxDevice)(threaded != 0, GfxDeviceClient::kDefaultRingSize, flags);
    if (!client->Start(renderer))
    {
        g_DeviceMode = 0;
        TARVO_DELETE(client, kMemGfxDevice);
        return nullptr;
    }
    return client;
}

void GraphicsDeviceMidFrameStep()
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    // The opposite test to FinishDynamicVBOFrame, so a device's frame number advances in just one
    // of the two places.
    if (device.EndsFrameInPlayerLoop())
        return;
    // Pending jobs are synchronised before the dynamic buffers move on to the next frame.
    device.SyncPendingJobs();
    device.SetDynamicVBOFrame(++g_DynamicVBOFrame);
}

void FinishDynamicVBOFrame(GfxDevice& device)
{
    // Devices that do not end their frame in the player loop had it finished by the mid-frame step.
    if (device.EndsFrameInPlayerLoop())
        device.SetDynamicVBOFrame(++g_DynamicVBOFrame);
}

int GetRequestedGraphicsApi()
{
    return g_RequestedGraphicsApi;
}

GfxDevice* InitializeGfxDevice(uint32_t flags, int graphicsApi, bool batchOrTestMode)
{
    // Stored before any device exists because back ends read it while being created: APIs 3 and 5
    // share renderer 11, and only this number tells them apart.
    g_RequestedGraphicsApi = graphicsApi;
    if (PlayerSettings* settings = GetPlayerSettings())
        settings->ApplyForceGfxJobsCommandLine();
    if (!(flags & kGfxCreateSecondary))
        g_PreCreationCallbacks.Invoke();
    // The mode is read after the callbacks, so one that calls SetGfxThreadingMode still affects
    // this device.
    const GfxDeviceDecision d = DecideGfxDevice(graphicsApi, g_ThreadingMode, GetProcessorCount(), batchOrTestMode);
    uint32_t createFlags = flags;
    if (d.direct)
        createFlags |= kGfxCreateDirect;
    if (d.threaded)
        createFlags |= kGfxCreateThreaded;
    GfxDevice* device = CreateGfxDevice(d.renderer, createFlags);
    if (device == nullptr)
        return nullptr;
    device->SetRenderer(d.renderer);
    // A secondary device goes back to the caller without replacing the current device or touching
    // the registries.
    if (flags & kGfxCreateSecondary)
    {
        GetGraphicsCaps().InitRenderPathSupport();
        return device;
    }
    SetGfxDevice(device);
    GetGraphicsCaps().InitRenderPathSupport();
    // Shaders read from now on expand the programs of this renderer's platform.
    SetShaderBlobRenderer(d.renderer);
    TextureIdMap::Initialize();
    RenderSurfaceRegistry::Initialize();
    ActivateBackBuffer(*device);
    GetPlayerLoopStepTable().steps[kStepGraphicsDeviceMidFrame] = &GraphicsDeviceMidFrameStep;
    return device;
}

void DestroyGfxDevice()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    // Drawing data that points into the device's resources lets go of it while the device is there.
    g_GraphicsCallbackLists.releaseEvent.Invoke();
    // Cleared only while the slot still holds this step, so a different function installed there
    // survives.
    if (GetPlayerLoopStepTable().steps[kStepGraphicsDeviceMidFrame] == &GraphicsDeviceMidFrameStep)
        GetPlayerLoopStepTable().steps[kStepGraphicsDeviceMidFrame] = nullptr;
    TARVO_DELETE(device, kMemGfxDevice);
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
    ReleaseGraphicsCapsStrings();
    SetShaderBlobRenderer(kGfxRendererNone);
    TextureIdMap::Cleanup();
    RenderSurfaceRegistry::Cleanup();
    g_RequestedGraphicsApi = 0;
}
