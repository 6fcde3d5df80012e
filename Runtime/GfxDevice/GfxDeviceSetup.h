#pragma once
// Device creation from the threading switches and the shell's graphics API choice, and the
// process-wide device destruction.
#include "Runtime/Core/Callbacks/CallbackArray.h"

#include <cstdint>

class GfxDevice;

enum GfxThreadingMode
{
    kGfxThreadingModeDirect = 0,
    kGfxThreadingModeThreaded = 1,
    kGfxThreadingModeNonThreaded = 2,
    kGfxThreadingModeAuto = 3,
};

enum GfxCreateFlags
{
    kGfxCreateThreaded = 1 << 0,
    kGfxCreateBackendFlag = 1 << 1,
    kGfxCreateDirect = 1 << 2,
    kGfxCreateClientOnly = 1 << 3,
    kGfxCreateNoWorker = 1 << 4,
    kGfxCreateSecondary = 1 << 5,
};

GfxThreadingMode GetGfxThreadingMode();
void SetGfxThreadingMode(GfxThreadingMode mode);
// 0 no client, 1 threaded client, 2 client without a thread.
int GetGfxDeviceMode();
void SetGfxDeviceMode(int mode);

// "-force-gfx-direct" > "-force-gfx-st" > "-force-gfx-mt" (ASCII case-insensitive).
void ReadGfxThreadingSwitches();

// Back ends install the maker of their device per renderer type; the null renderer (4) is built in.
typedef GfxDevice* (*GfxBackendFactory)(int renderer, uint32_t flags);
void SetGfxBackendFactory(int renderer, GfxBackendFactory factory);

// Renderer from the shell's API choice: 2 -> 8, 3 and 5 (ES 3.1) -> 11, 4 -> 16, anything else -> 4.
int RendererFromGraphicsApi(int api);
// Renderers that may run behind a client (bit renderer - 1 of 0x38B803).
bool RendererMayUseClient(int renderer);

struct GfxDeviceDecision
{
    int renderer;
    bool threaded;
    bool direct;
};
// The start-up decision (steps 3 to 5 of device initialisation), pure for tests.
GfxDeviceDecision DecideGfxDevice(int graphicsApi, GfxThreadingMode mode, int processorCount, bool batchOrTestMode);

GfxDevice* CreateRealGfxDevice(int renderer, uint32_t flags);
// With kGfxCreateDirect the real device; otherwise a device client around it (threaded with
// kGfxCreateThreaded: the back end then lives on the render thread). Null when no back end is made.
GfxDevice* CreateGfxDevice(int renderer, uint32_t flags);
// Called, in registration order, just before device creation (not for a secondary device).
CallbackArray<>& GetGfxDevicePreCreationCallbacks();
// Engine-wide lists the graphics layer runs when the device loses its resources: releaseEvent
// before they go (drawing data that points into them: canvas batches, text meshes; run by
// DestroyGfxDevice), and resourcesRecreated once a device has made them again (font textures,
// textures to upload; no path recreates a device's resources yet).
struct GraphicsCallbackLists
{
    CallbackArray<> releaseEvent;
    CallbackArray<> resourcesRecreated;
};
GraphicsCallbackLists& GetGraphicsCallbackLists();
// The back buffer as the only colour target with its depth (mip 0, no cube face, slice 0); nothing
// when the device has no back buffer.
void ActivateBackBuffer(GfxDevice& device);
// The shell's API choice of the last InitializeGfxDevice (back ends read their level from it).
int GetRequestedGraphicsApi();
// Creation: graphics jobs from the command line, the pre-creation callbacks, the threading
// decision, the device; then (not for a secondary device) the device made current, capabilities
// finished, the native-texture and render-surface registries, the back buffer as the active
// target and the per-frame step. Null on failure; the shell prints "   gfx device intialization failed" and exits 1.
GfxDevice* InitializeGfxDevice(uint32_t flags, int graphicsApi, bool batchOrTestMode);
void DestroyGfxDevice();
// The per-frame device step (player loop slot kStepGraphicsDeviceMidFrame).
void GraphicsDeviceMidFrameStep();
// The render step's end of the dynamic vertex buffer frame, for devices the mid-frame step skips.
void FinishDynamicVBOFrame(GfxDevice& device);
