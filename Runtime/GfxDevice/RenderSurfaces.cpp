/*
 * Creates, copies and destroys the device's surface records and checks render target changes
 * before the backend sees them. Each record is a common header followed by whatever the backend
 * adds, so allocation and copying go by the backend's struct size for the surface kind. Creation
 * fills the header, asks the backend for storage and then registers the handle; destruction undoes
 * this in reverse after pending jobs have finished. The two back buffer records stand apart: the
 * device keeps them, they are not registered here, and DestroyRenderSurface leaves them alone.
 */
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderSurfaceRegistry.h"

#include <algorithm>
#include <cstring>

RenderSurfaceHandle GfxDevice::AllocRenderSurface(bool isColor)
{
    size_t size = GetRenderSurfaceStructSize(isColor);
    // The common header must fit even if the backend reports a smaller size.
    if (size < sizeof(RenderSurfaceBase))
        size = sizeof(RenderSurfaceBase);
    RenderSurfaceBase* surface = static_cast<RenderSurfaceBase*>(TARVO_MALLOC_ALIGNED(kMemGfxDevice, size, 16));
    // Clears the backend's part as well as the header, so storage creation starts from zeroed
    // fields. The kind is written here and nowhere in FillSurface.
    std::memset(surface, 0, size);
    surface->samples = 1;
    surface->colorSurface = isColor ? 1 : 0;
    return surface;
}

void GfxDevice::DeallocRenderSurface(RenderSurfaceHandle surface)
{
    if (surface != nullptr)
        TARVO_FREE(kMemGfxDevice, surface);
}

// Overwrites the whole destination, including texture ID, kind and backBuffer; callers then set
// the fields that must differ.
void GfxDevice::CopyRenderSurfaceDesc(RenderSurfaceHandle destination, const RenderSurfaceBase* source)
{
    // Both records are of the source's kind (each was allocated at that size).
    std::memcpy(destination, source, GetRenderSurfaceStructSize(source->colorSurface != 0));
}

static void FillSurface(RenderSurfaceBase* s, TextureID texture, int width, int height, int samples, int depth,
                        TextureDimension dimension, uint32_t flags)
{
    s->textureID = texture.m_ID;
    s->width = width;
    s->height = height;
    s->depth = depth;
    s->samples = samples;
    s->flags = flags;
    s->dimension = dimension;
    s->backBuffer = 0;
}

RenderSurfaceHandle GfxDevice::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                        int depth, TextureDimension dimension, int format,
                                                        uint32_t flags)
{
    RenderSurfaceHandle surface = AllocRenderSurface(true);
    FillSurface(surface, texture, width, height, samples, depth, dimension, flags);
    // A failed surface is still registered and returned, so callers have to test
    // kSurfaceCreateFailed rather than look for null. It is destroyed like any other.
    if (!CreateColorSurfaceStorage(surface, format))
        surface->flags |= kSurfaceCreateFailed;
    RenderSurfaceRegistry::Add(surface);
    return surface;
}

RenderSurfaceHandle GfxDevice::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                        int depth, TextureDimension dimension, int depthFormat,
                                                        uint32_t flags)
{
    RenderSurfaceHandle surface = AllocRenderSurface(false);
    FillSurface(surface, texture, width, height, samples, depth, dimension, flags);
    if (!CreateDepthSurfaceStorage(surface, depthFormat))
        surface->flags |= kSurfaceCreateFailed;
    RenderSurfaceRegistry::Add(surface);
    return surface;
}

void GfxDevice::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    // For a back buffer the caller's handle keeps its value; after a real destruction it is set to
    // null.
    if (surface == nullptr || surface->backBuffer)
        return;
    // Jobs still pending may use the record, so they must finish before it is unregistered and
    // freed.
    GetRealGfxDeviceOrThis().SyncPendingJobs();
    RenderSurfaceRegistry::Remove(surface);
    DestroyRenderSurfaceStorage(surface);
    DeallocRenderSurface(surface);
    surface = nullptr;
}

RenderSurfaceHandle GfxDevice::CreateAliasedRenderSurface(TextureID texture, const RenderSurfaceBase* source)
{
    RenderSurfaceHandle surface = AllocRenderSurface(source->colorSurface != 0);
    CopyRenderSurfaceDesc(surface, source);
    // The copy brought the source's texture ID along. The new record gets its own, and the
    // source's is passed separately for the backend to alias from.
    surface->textureID = texture.m_ID;
    TextureID sourceTexture;
    sourceTexture.m_ID = source->textureID;
    AliasRenderSurfaceStorage(surface, sourceTexture);
    RenderSurfaceRegistry::Add(surface);
    return surface;
}

void GfxDevice::SetBackBufferColorDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    if (color != nullptr)
    {
        // The record is allocated once and then overwritten in place, so handles from
        // GetBackBufferColorSurface stay valid when the back buffer changes. A null argument
        // leaves the earlier record as it was, and the same goes for depth.
        if (m_BackBufferColor == nullptr)
            m_BackBufferColor = AllocRenderSurface(true);
        CopyRenderSurfaceDesc(m_BackBufferColor, color);
        // Set after the copy, which would otherwise replace it with the source's value.
        m_BackBufferColor->backBuffer = 1;
    }
    if (depth != nullptr)
    {
        if (m_BackBufferDepth == nullptr)
            m_BackBufferDepth = AllocRenderSurface(false);
        CopyRenderSurfaceDesc(m_BackBufferDepth, depth);
        m_BackBufferDepth->backBuffer = 1;
    }
}

RenderSurfaceHandle GfxDevice::GetBackBufferColorSurface()
{
    return m_BackBufferColor;
}

RenderSurfaceHandle GfxDevice::GetBackBufferDepthSurface()
{
    return m_BackBufferDepth;
}

void GfxDevice::SetRenderTargets(const RenderTargetSetup& setup)
{
    // Clamped so that the scan stays inside the colour array even for a bad count; the count
    // itself is rejected further down. Null colour entries are accepted.
    const int count = std::min(std::max(setup.colorCount, 0), static_cast<int>(kMaxSupportedRenderTargets));
    for (int i = 0; i < count; ++i)
    {
        if (setup.color[i] != nullptr && setup.color[i]->colorSurface == 0)
        {
            ErrorString("SetRenderTargets: Cannot set a depth surface as a color render target");
            return;
        }
    }
    if (setup.depth != nullptr && setup.depth->colorSurface == 1)
    {
        ErrorString("SetRenderTargets: Cannot set a color surface as a depth render target");
        return;
    }
    if (setup.colorCount < 0 || setup.colorCount > kMaxSupportedRenderTargets)
    {
        ErrorString("SetRenderTargets: colour target count out of range");
        return;
    }
    // Active state changes only once every check has passed, so a rejected setup leaves the
    // previous targets, face, mip and slice in force.
    m_ActiveCubemapFace = setup.cubemapFace;
    m_ActiveMipLevel = setup.mipLevel;
    m_ActiveDepthSlice = setup.depthSlice;
    SetRenderTargetsImpl(setup);
}

int GfxDevice::GetActiveRenderTargets(RenderSurfaceHandle* colors, RenderSurfaceHandle* depth)
{
    const int count = GetActiveRenderTargetCount();
    // `colors` needs room for the active count, up to kMaxSupportedRenderTargets; entries past the
    // count are not written. `depth` may be null.
    for (int i = 0; i < count && i < kMaxSupportedRenderTargets; ++i)
        colors[i] = GetActiveRenderColorSurface(i);
    if (depth != nullptr)
        *depth = GetActiveRenderDepthSurface();
    return count;
}

int GfxDevice::GetCurrentTargetWidth()
{
    // Taken from colour target 0 alone, so 0 also comes back when only depth is bound. The active
    // mip level is not applied to the size.
    RenderSurfaceHandle s = GetActiveRenderColorSurface(0);
    return s != nullptr ? s->width : 0;
}

int GfxDevice::GetCurrentTargetHeight()
{
    RenderSurfaceHandle s = GetActiveRenderColorSurface(0);
    return s != nullptr ? s->height : 0;
}

bool GfxDevice::IsCurrentTargetBackBuffer()
{
    RenderSurfaceHandle s = GetActiveRenderColorSurface(0);
    return s != nullptr && s->backBuffer != 0;
}

void FlipRectInTarget(RectInt& rect, int targetHeight)
{
    const int top = targetHeight - rect.y;
    const int bottom = targetHeight - rect.y - rect.height;
    // Mirrors the rectangle vertically and clips it at 0. In a target 100 high, y 10 and height 20
    // become y 70 and height 20; y 90 and height 20 span -10 to 10 and become y 0 and height 10.
    // Taking the smaller edge also turns a negative height into a positive one.
    const int newY = std::max(0, std::min(bottom, top));
    rect.height = std::max(0, std::max(bottom, top) - newY);
    rect.y = newY;
}
