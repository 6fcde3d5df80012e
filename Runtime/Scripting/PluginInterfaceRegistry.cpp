/*
 * Lets native plugins find and register interfaces through tables of function pointers. Both
 * lookup forms end in one map keyed by the two halves of the identifier, and that map is created
 * on first use with the engine's graphics interface already in it. Device events from the graphics
 * back ends update the stored renderer code and are then passed to the registered callbacks.
 */
#include "Runtime/Scripting/PluginInterfaceRegistry.h"

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Containers/StlAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StaticInitializer.h"

#include <map>
#include <utility>

namespace
{
typedef std::pair<uint64_t, uint64_t> Key; // (high, low), compared unsigned
typedef std::map<Key, void*, std::less<Key>, stl_allocator<std::pair<const Key, void*>, kMemPermanent>> InterfaceMap;

// Null before the first use and again after clean-up; go through Interfaces(), which creates the
// map when needed.
InterfaceMap* s_Interfaces = nullptr;
CallbackArray<int> s_DeviceEventCallbacks;
int32_t s_Renderer = kPluginRendererNone;

// Declared ahead because the map is seeded with the address of s_GraphicsInterface, which is
// defined further down.
PluginGraphicsInterface* GraphicsInterface();

InterfaceMap& Interfaces()
{
    // Normally made by the order -1 static initialiser, with the engine's graphics interface
    // registered right after; made on first use too, so that lookups never depend on the order.
    if (s_Interfaces == nullptr)
    {
        s_Interfaces = TARVO_NEW(InterfaceMap, kMemPermanent)();
        s_Interfaces->emplace(Key(kPluginGraphicsInterfaceHigh, kPluginGraphicsInterfaceLow), GraphicsInterface());
    }
    return *s_Interfaces;
}

void* GetInterfaceSplit(uint64_t high, uint64_t low)
{
    InterfaceMap& map = Interfaces();
    auto it = map.find(Key(high, low));
    return it == map.end() ? nullptr : it->second;
}

void RegisterInterfaceSplit(uint64_t high, uint64_t low, void* ptr)
{
    Interfaces().emplace(Key(high, low), ptr); // the first registration wins
}

void* GetInterface(const PluginInterfaceGUID* guid)
{
    // A null identifier reads as not found; registering with one is ignored.
    return guid ? GetInterfaceSplit(guid->high, guid->low) : nullptr;
}

void RegisterInterface(const PluginInterfaceGUID* guid, void* ptr)
{
    if (guid != nullptr)
        RegisterInterfaceSplit(guid->high, guid->low, ptr);
}

int32_t GetRenderer()
{
    return s_Renderer;
}

void RegisterDeviceEventCallback(PluginDeviceEventCallback callback)
{
    s_DeviceEventCallbacks.Register(callback);
}

void UnregisterDeviceEventCallback(PluginDeviceEventCallback callback)
{
    s_DeviceEventCallbacks.Unregister(callback);
}

PluginInterfaceRegistry s_Registry = {&GetInterface, &RegisterInterface, &GetInterfaceSplit, &RegisterInterfaceSplit};
PluginGraphicsInterface s_GraphicsInterface = {&GetRenderer, &RegisterDeviceEventCallback,
                                               &UnregisterDeviceEventCallback};

void CreateInterfaceMap(void*)
{
    Interfaces();
}
void DestroyInterfaceMap(void*)
{
    TARVO_DELETE(s_Interfaces, kMemPermanent);
    s_Interfaces = nullptr;
}
void RegisterGraphicsInterface(void*)
{
    // Interfaces() has already seeded this key, so the emplace leaves the existing entry, which
    // holds the same pointer.
    RegisterInterfaceSplit(kPluginGraphicsInterfaceHigh, kPluginGraphicsInterfaceLow, &s_GraphicsInterface);
}
PluginGraphicsInterface* GraphicsInterface()
{
    return &s_GraphicsInterface;
}

struct Registration
{
    Registration()
    {
        // Order -1 puts the map's creation ahead of the order 0 registration below.
        RegisterStaticInitCleanup(&CreateInterfaceMap, &DestroyInterfaceMap, -1, nullptr);
        RegisterStaticInitCleanup(&RegisterGraphicsInterface, nullptr, 0, nullptr);
    }
} s_Registration;
} // namespace

PluginInterfaceRegistry* GetPluginInterfaceRegistry()
{
    return &s_Registry;
}

void DispatchGraphicsDeviceEvent(void* device, int32_t rendererCode, int eventType)
{
    (void)device;
    // Stored before the callbacks run, so a callback that asks for the renderer on event 0 gets
    // the new device's code. Other events leave the code as it was.
    if (eventType == 0)
        s_Renderer = rendererCode;
    s_DeviceEventCallbacks.Invoke(eventType);
}
