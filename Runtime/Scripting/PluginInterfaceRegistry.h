#pragma once
// Registry of interfaces for native plugins, keyed by 128-bit identifiers, and the graphics
// interface the engine registers in it (renderer query and device-event callbacks).
#include <cstdint>

struct PluginInterfaceGUID
{
    uint64_t high;
    uint64_t low;
};

typedef void (*PluginDeviceEventCallback)(int eventType);

struct PluginInterfaceRegistry
{
    void* (*GetInterface)(const PluginInterfaceGUID* guid);
    void (*RegisterInterface)(const PluginInterfaceGUID* guid, void* ptr);
    void* (*GetInterfaceSplit)(uint64_t high, uint64_t low);
    void (*RegisterInterfaceSplit)(uint64_t high, uint64_t low, void* ptr);
};

struct PluginGraphicsInterface
{
    int32_t (*GetRenderer)();
    void (*RegisterDeviceEventCallback)(PluginDeviceEventCallback callback);
    void (*UnregisterDeviceEventCallback)(PluginDeviceEventCallback callback);
};

constexpr uint64_t kPluginGraphicsInterfaceHigh = 0x7CBA0A9CA4DDB544ull;
constexpr uint64_t kPluginGraphicsInterfaceLow = 0x8C5AD4926EB17B11ull;
constexpr int32_t kPluginRendererNone = 4; // before any device initialised

PluginInterfaceRegistry* GetPluginInterfaceRegistry();
// Called by the graphics back ends: event 0 when a device was created (stores its renderer code),
// event 1 when it is destroyed; then every device-event callback in order.
void DispatchGraphicsDeviceEvent(void* device, int32_t rendererCode, int eventType);
