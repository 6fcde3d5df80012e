#pragma once
// What the device layer tells native plug-ins. Render events: plug-ins register a callback that
// GfxDevice::SendPluginEvent calls with the event ID between Begin/EndPluginRendering. Device
// events (0 created, 1 destroyed, with the renderer code): back ends call
// SendGraphicsDeviceEventToPlugins, which forwards to the hook the registration unit installs
// once at start-up (the plug-in registry lives above this layer); without one nothing is sent.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

// Any thread; callbacks run on the thread that sends the event. False when the list is full.
bool RegisterPluginRenderEventCallback(PluginRenderCallback callback);
void UnregisterPluginRenderEventCallback(PluginRenderCallback callback);
constexpr uint32_t kMaxPluginRenderEventCallbacks = 64;
// Copies the registered callbacks in registration order (at most kMaxPluginRenderEventCallbacks)
// and answers their count. Callers invoke the copy outside the list's lock, so a callback may
// register or unregister; that takes effect from the next event.
uint32_t GetPluginRenderEventCallbacks(PluginRenderCallback* out);

enum GfxDeviceEventType
{
    kGfxDeviceEventInitialize = 0,
    kGfxDeviceEventShutdown = 1,
};
typedef void (*GfxDeviceEventHook)(void* device, int32_t rendererCode, int eventType);
void SetGfxDeviceEventHook(GfxDeviceEventHook hook);
GfxDeviceEventHook GetGfxDeviceEventHook();
void SendGraphicsDeviceEventToPlugins(void* device, int32_t rendererCode, int eventType);
