/*
 * Stores the plug-ins' render-event callbacks and the single device-event hook. The callback list
 * is guarded by a mutex and handed out as a copy, while the hook is a plain pointer, read without
 * a lock, which relies on its installation before events are sent.
 */
#include "Runtime/GfxDevice/GfxPluginEvents.h"

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Threads/Mutex.h"

namespace
{
Mutex s_RenderEventMutex;
CallbackArray<int> s_RenderEventCallbacks;
GfxDeviceEventHook s_DeviceEventHook = nullptr;
} // namespace

bool RegisterPluginRenderEventCallback(PluginRenderCallback callback)
{
    // Null is refused here, so whoever calls the copied entries needs no check of their own.
    if (callback == nullptr)
        return false;
    Mutex::AutoLock lock(s_RenderEventMutex);
    return s_RenderEventCallbacks.Register(callback);
}

void UnregisterPluginRenderEventCallback(PluginRenderCallback callback)
{
    Mutex::AutoLock lock(s_RenderEventMutex);
    s_RenderEventCallbacks.Unregister(callback);
}

uint32_t GetPluginRenderEventCallbacks(PluginRenderCallback* out)
{
    Mutex::AutoLock lock(s_RenderEventMutex);
    const uint32_t count = s_RenderEventCallbacks.GetCount();
    // Writes one entry per registered callback without a bounds check; out needs room for
    // kMaxPluginRenderEventCallbacks.
    for (uint32_t i = 0; i < count; ++i)
        out[i] = reinterpret_cast<PluginRenderCallback>(s_RenderEventCallbacks.GetEntry(i).function);
    return count;
}

void SetGfxDeviceEventHook(GfxDeviceEventHook hook)
{
    NoteSeamInstalled("SetGfxDeviceEventHook", hook != nullptr);
    s_DeviceEventHook = hook;
}

GfxDeviceEventHook GetGfxDeviceEventHook()
{
    return s_DeviceEventHook;
}

void SendGraphicsDeviceEventToPlugins(void* device, int32_t rendererCode, int eventType)
{
    // Without a hook the event is dropped, not queued for one installed later.
    if (s_DeviceEventHook != nullptr)
        s_DeviceEventHook(device, rendererCode, eventType);
}
