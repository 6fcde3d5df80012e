/*
 * Implements the table of functions through which native plug-ins reach the live Metal device.
 * Each call looks the current device up anew, so nothing is cached between calls. Functions that
 * touch command state pass through CommandDevice, which refuses foreign threads; those that take a
 * surface pass through SurfaceFromHandle, which turns a handle into the back end's record. Results
 * are raw pointers with no reference added for the caller.
 */
#include "Runtime/GfxDevice/Metal/GraphicsMetalInterface.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/RenderSurfaceRegistry.h"

namespace
{
const NSBundle* MetalBundle()
{
    return MetalFrameworkBundle();
}

// Has no thread check, unlike the command functions, since it only hands out the device object.
MTLDevice* MetalDevice()
{
    GfxDeviceMetal* device = GfxDeviceMetal::GetCurrent();
    return device != nullptr ? &device->GetMetalDevice() : nullptr;
}

// The device for the command state: only its own thread may touch that (a render event's
// callback behind a render thread).
GfxDeviceMetal* CommandDevice(const char* entry)
{
    GfxDeviceMetal* device = GfxDeviceMetal::GetCurrent();
    // A missing device returns null without a warning; only a call from the wrong thread is
    // reported.
    if (device == nullptr || device->IsHeldByThisThread())
        return device;
    WarningFormat("Metal interface: %s is called off the device's thread", entry);
    return nullptr;
}

MTLCommandBuffer* CurrentCommandBuffer()
{
    GfxDeviceMetal* device = CommandDevice("CurrentCommandBuffer");
    return device != nullptr ? device->GetCurrentCommandBuffer().get() : nullptr;
}

MTLRenderCommandEncoder* CurrentCommandEncoder()
{
    GfxDeviceMetal* device = CommandDevice("CurrentCommandEncoder");
    if (device == nullptr)
        return nullptr;
    // A plug-in asks for the encoder to draw: passes open lazily at the first draw.
    device->EnsureRenderPass();
    // Read after EnsureRenderPass, because opening the pass is what provides the encoder.
    return device->GetRenderEncoder().get();
}

void EndCurrentCommandEncoder()
{
    if (GfxDeviceMetal* device = CommandDevice("EndCurrentCommandEncoder"))
        device->EndRenderPass();
}

// Two levels can be empty: the slot pointer itself, or the reference it points to. Both come out
// as null.
MTLTexture* Borrowed(SurfaceTextureRef slot)
{
    return slot != nullptr ? slot->get() : nullptr;
}

bool IsEngineSurface(RenderSurfaceHandle surface)
{
    if (RenderSurfaceRegistry::Contains(surface))
        return true;
    // The back buffer's two surfaces are compared directly, so they are accepted whether or not
    // the registry lists them. GetGfxDevice needs a created device, which the caller checks first.
    GfxDevice& engine = GetGfxDevice();
    return surface == engine.GetBackBufferColorSurface() || surface == engine.GetBackBufferDepthSurface();
}

// Tries the device's own records first, and only on its thread; such a handle is used as it is. An
// engine handle is mapped by GetRealRenderSurface instead. Each way of failing with a live device
// logs one warning that names the entry.
RenderSurfaceMetal* SurfaceFromHandle(RenderSurfaceHandle surface, const char* entry)
{
    GfxDeviceMetal* device = GfxDeviceMetal::GetCurrent();
    if (device == nullptr)
        return nullptr;
    RenderSurfaceBase* real = nullptr;
    if (surface == nullptr)
        WarningFormat("Metal interface: %s was given no render surface", entry);
    else if (device->IsHeldByThisThread() && device->IsOwnSurface(surface))
        real = surface;
    else if (IsGfxDeviceCreated() && IsEngineSurface(surface))
    {
        real = GetGfxDevice().GetRealRenderSurface(surface);
        if (real == nullptr)
            WarningFormat("Metal interface: %s: render surface %p is not made on the device yet", entry,
                          static_cast<void*>(surface));
    }
    else
        WarningFormat("Metal interface: %s: %p is not a render surface of this thread", entry,
                      static_cast<void*>(surface));
    // An unchecked cast: it relies on both branches above yielding records of this back end. Null
    // stays null.
    return static_cast<RenderSurfaceMetal*>(real);
}

RenderSurfaceMetal* RenderSurfaceFromHandle(RenderSurfaceHandle surface)
{
    return SurfaceFromHandle(surface, "RenderSurfaceFromHandle");
}

MTLTexture* TextureFromRenderSurface(RenderSurfaceHandle surface)
{
    RenderSurfaceMetal* metal = SurfaceFromHandle(surface, "TextureFromRenderSurface");
    return metal != nullptr ? Borrowed(metal->texture) : nullptr;
}

MTLTexture* ResolveTextureFromRenderSurface(RenderSurfaceHandle surface)
{
    RenderSurfaceMetal* metal = SurfaceFromHandle(surface, "ResolveTextureFromRenderSurface");
    // resolveOrStencil has two meanings and colorSurface tells which applies, so the test must
    // come before the texture is handed out. The stencil function tests the opposite.
    return metal != nullptr && metal->colorSurface ? Borrowed(metal->resolveOrStencil) : nullptr;
}

MTLTexture* StencilTextureFromRenderSurface(RenderSurfaceHandle surface)
{
    RenderSurfaceMetal* metal = SurfaceFromHandle(surface, "StencilTextureFromRenderSurface");
    return metal != nullptr && !metal->colorSurface ? Borrowed(metal->resolveOrStencil) : nullptr;
}

// Filled by position, so the order must follow the struct's fields. The last three share one
// signature: swapping them would still compile.
GraphicsMetalInterface s_Interface = {&MetalBundle,
                                      &MetalDevice,
                                      &CurrentCommandBuffer,
                                      &CurrentCommandEncoder,
                                      &EndCurrentCommandEncoder,
                                      &RenderSurfaceFromHandle,
                                      &TextureFromRenderSurface,
                                      &ResolveTextureFromRenderSurface,
                                      &StencilTextureFromRenderSurface};
} // namespace

GraphicsMetalInterface* GetGraphicsMetalInterface()
{
    return &s_Interface;
}
