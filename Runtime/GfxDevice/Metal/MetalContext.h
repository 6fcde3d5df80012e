#pragma once
// Process-wide Metal state shared by the back end's parts and the shell: the device and command
// queue the shell made, the frame counters the completion handlers advance, the frames-in-flight
// semaphore, the class table, and the hooks through which the device asks the shell's main display
// for its surfaces, drawables and presentation.
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <atomic>
#include <cstdint>

class CountingSemaphore;

// What the shell's Metal display does for the device (all may be null: nothing happens).
struct MetalShellHooks
{
    // Makes the main display's Metal surface and its command queue; false when it cannot.
    bool (*initRendering)() = nullptr;
    MTLRef<MTLDevice> (*device)() = nullptr;
    MTLRef<MTLCommandQueue> (*commandQueue)() = nullptr;
    // Takes the next drawable and points the system colour surface at it.
    void (*startFrameRendering)() = nullptr;
    // Drops the drawable and its texture.
    void (*endFrameRendering)() = nullptr;
    RenderSurfaceBase* (*currentColorSurface)() = nullptr;
    RenderSurfaceBase* (*currentDepthSurface)() = nullptr;
    // Schedules the drawable's presentation on the current command buffer.
    void (*present)() = nullptr;
    // Readbacks of the screen tell the shell that the frame was resolved.
    void (*frameResolved)() = nullptr;
    // The device is going: the shell drops the surfaces it made over the device's records.
    void (*releaseShellObjects)() = nullptr;
};
void SetMetalShellHooks(const MetalShellHooks& hooks);
const MetalShellHooks& GetMetalShellHooks();

// The sixteen descriptor classes, resolved by name before the device is made. Null when all
// resolved, else the name of the first class that did not.
const char* ResolveMetalClassTable();
bool MetalTextureUsageSupported();

// Frame counters: the frame number counts presents; the completed frame number is the frame
// number carried by the latest completed command buffer. Resources stamped below it are free.
uint32_t GetMetalFrameNumber();
uint32_t IncrementMetalFrameNumber();
int32_t GetMetalCompletedFrameNumber();
void SetMetalCompletedFrameNumber(int32_t frame);
// Tests start each device from zero.
void ResetMetalFrameCounters();
