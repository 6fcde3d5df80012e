#pragma once
// What native plug-ins reach of the Metal back end through the plug-in registry: nine functions
// under one identifier (the registration unit registers the table at start-up). Every answer is
// the live device's own object, borrowed: the device keeps it (a command buffer and an encoder
// until the pass or frame ends); null when no Metal device is live. Surface handles are taken as
// the calling thread holds them: the engine's handles (a client's records, mapped to the back
// end's) on any thread, the device's own records on the device's thread; null, or a handle that is
// neither, answers null with a warning.
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

struct RenderSurfaceMetal;

struct GraphicsMetalInterface
{
    const NSBundle* (*MetalBundle)();
    MTLDevice* (*MetalDevice)();
    MTLCommandBuffer* (*CurrentCommandBuffer)();
    // The current pass's encoder, the pass opened on the current targets when none is open.
    MTLRenderCommandEncoder* (*CurrentCommandEncoder)();
    void (*EndCurrentCommandEncoder)();
    RenderSurfaceMetal* (*RenderSurfaceFromHandle)(RenderSurfaceHandle surface);
    MTLTexture* (*TextureFromRenderSurface)(RenderSurfaceHandle surface);
    // Null for a depth surface.
    MTLTexture* (*ResolveTextureFromRenderSurface)(RenderSurfaceHandle surface);
    // Null for a colour surface.
    MTLTexture* (*StencilTextureFromRenderSurface)(RenderSurfaceHandle surface);
};

constexpr uint64_t kGraphicsMetalInterfaceHigh = 0x992C8EAEA95811E5ull;
constexpr uint64_t kGraphicsMetalInterfaceLow = 0x9A62C4B5B9876117ull;

GraphicsMetalInterface* GetGraphicsMetalInterface();
