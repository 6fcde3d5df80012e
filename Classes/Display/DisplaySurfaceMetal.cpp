#include "Classes/Display/DisplaySurfaceMetal.h"

#include "Platform/Settings/PlatformSettings.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/GraphicsCapsMetal.h"

#include <algorithm>

namespace
{
bool g_MetalMsaaSupported = false;
bool g_MetalTextureUsageSupported = false;

MTLTextureDescriptor MetalTargetDescriptor(const TarvoDisplaySurfaceMTL& surface)
{
    MTLTextureDescriptor desc = MTLTextureDescriptor::texture2DDescriptor(
        surface.srgb ? MTLPixelFormatBGRA8Unorm_sRGB : MTLPixelFormatBGRA8Unorm, std::max(1u, surface.targetW),
        std::max(1u, surface.targetH), false);
    return desc;
}

uint32_t MetalSampleCountFor(const TarvoDisplaySurfaceMTL& surface)
{
    const uint32_t wanted = static_cast<uint32_t>(surface.msaaSamples);
    return SupportsSampleCount(*surface.device, wanted) ? wanted : 4u;
}
} // namespace

void ApplyMetalStandInSettings(const PlatformSettings& settings)
{
    MetalStandInConfig config;
    config.frameworkPresent = settings.metalFramework;
    config.deviceName = settings.metalDeviceName;
    config.family2 = (settings.metalFeatureSets & 1) != 0;
    config.family3 = (settings.metalFeatureSets & 2) != 0;
    config.family3v2 = (settings.metalFeatureSets & 4) != 0;
    config.answersSampleCountQuery = settings.metalAnswersSampleCount;
    config.sampleCountMask = settings.metalSampleCounts;
    config.systemVersion = settings.metalSystemVersion;
    SetMetalStandInConfig(config);
}

void InitRenderingMetal()
{
    g_MetalMsaaSupported = true;
    g_MetalTextureUsageSupported = MTLClassHasProperty(MTLClassNamed("MTLTextureDescriptor"), "usage");
}

bool MetalTextureUsageSupportedByShell()
{
    return g_MetalTextureUsageSupported;
}

void BuildSystemBuffersMetal(TarvoDisplaySurfaceMTL& surface)
{
    surface.systemColorRB.reset();
    CAMetalLayer& layer = *surface.layer;
    layer.setPresentsWithTransaction(false);
    layer.setDrawsAsynchronously(true);
    layer.setDevice(surface.device);
    surface.colorFormat = surface.srgb ? MTLPixelFormatBGRA8Unorm_sRGB : MTLPixelFormatBGRA8Unorm;
    layer.setPixelFormat(surface.colorFormat);
    layer.setFramebufferOnly(false);
    layer.setDrawableSize(surface.systemW, surface.systemH);
}

void ReleaseSystemBuffersMetal(TarvoDisplaySurfaceMTL& surface)
{
    surface.systemColorRB.reset();
    surface.drawable.reset();
}

void ReleaseTargetBuffersMetal(TarvoDisplaySurfaceMTL& surface)
{
    surface.targetColorRT.reset();
    surface.targetAAColorRT.reset();
}

void BuildTargetBuffersMetal(TarvoDisplaySurfaceMTL& surface)
{
    ReleaseTargetBuffersMetal(surface);
    // No texture caches here: a cache-backed target is a plain texture.
    if (surface.targetW != surface.systemW || surface.targetH != surface.systemH || surface.useCVTextureCache)
    {
        MTLTextureDescriptor desc = MetalTargetDescriptor(surface);
        if (g_MetalTextureUsageSupported)
            desc.usage = 7;
        surface.targetColorRT = surface.device->newTextureWithDescriptor(desc);
        if (surface.targetColorRT != nullptr)
            surface.targetColorRT->setLabel("targetColorRT");
    }
    if (surface.msaaSamples > 1)
    {
        MTLTextureDescriptor desc = MetalTargetDescriptor(surface);
        desc.textureType = MTLTextureType2DMultisample;
        desc.sampleCount = MetalSampleCountFor(surface);
        if (g_MetalTextureUsageSupported)
            desc.usage = 5;
        surface.targetAAColorRT = surface.device->newTextureWithDescriptor(desc);
        if (surface.targetAAColorRT != nullptr)
            surface.targetAAColorRT->setLabel("targetAAColorRT");
        if (surface.targetColorRT == nullptr)
        {
            desc.textureType = MTLTextureType2D;
            desc.sampleCount = 1;
            surface.targetColorRT = surface.device->newTextureWithDescriptor(desc);
        }
    }
}

void ReleaseDepthBufferMetal(TarvoDisplaySurfaceMTL& surface)
{
    surface.depthRB.reset();
    surface.stencilRB.reset();
}

void BuildDepthBufferMetal(TarvoDisplaySurfaceMTL& surface)
{
    ReleaseDepthBufferMetal(surface);
    for (uint32_t format :
         {static_cast<uint32_t>(MTLPixelFormatDepth32Float), static_cast<uint32_t>(MTLPixelFormatStencil8)})
    {
        MTLTextureDescriptor desc = MTLTextureDescriptor::texture2DDescriptor(format, std::max(1u, surface.targetW),
                                                                              std::max(1u, surface.targetH), false);
        if (g_MetalTextureUsageSupported)
            desc.usage = 4;
        if (surface.msaaSamples > 1)
        {
            desc.textureType = MTLTextureType2DMultisample;
            desc.sampleCount = MetalSampleCountFor(surface);
        }
        (format == MTLPixelFormatDepth32Float ? surface.depthRB : surface.stencilRB) =
            surface.device->newTextureWithDescriptor(desc);
    }
}

void BuildEngineSurfacesMetal(TarvoDisplaySurfaceMTL& surface, GfxDeviceMetal& device)
{
    const int tw = static_cast<int>(surface.targetW), th = static_cast<int>(surface.targetH);
    const int sw = static_cast<int>(surface.systemW), sh = static_cast<int>(surface.systemH);
    if (surface.targetAAColorRT != nullptr)
        surface.engineColorBuffer =
            device.WrapShellSurface(surface.engineColorBuffer, true, surface.targetAAColorRT, surface.targetColorRT, tw,
                                    th, static_cast<int>(surface.targetAAColorRT->sampleCount()));
    else if (surface.targetColorRT != nullptr)
        surface.engineColorBuffer =
            device.WrapShellSurface(surface.engineColorBuffer, true, surface.targetColorRT, nullptr, tw, th, 1);
    else
        surface.engineColorBuffer =
            device.WrapShellSurface(surface.engineColorBuffer, true, nullptr, nullptr, sw, sh, 1);
    surface.engineDepthBuffer =
        device.WrapShellSurface(surface.engineDepthBuffer, false, surface.depthRB, surface.stencilRB, tw, th,
                                surface.depthRB != nullptr ? static_cast<int>(surface.depthRB->sampleCount()) : 1);
    surface.systemColorBuffer = device.WrapShellSurface(surface.systemColorBuffer, true, nullptr, nullptr, sw, sh, 1);
    surface.systemDepthBuffer = device.WrapShellSurface(surface.systemDepthBuffer, false, nullptr, nullptr, sw, sh, 1);
}

void ReleaseEngineSurfacesMetal(TarvoDisplaySurfaceMTL& surface, GfxDeviceMetal& device)
{
    for (RenderSurfaceBase** slot : {&surface.engineColorBuffer, &surface.systemColorBuffer, &surface.engineDepthBuffer,
                                     &surface.systemDepthBuffer})
    {
        device.DestroyShellSurface(*slot);
        *slot = nullptr;
    }
}

bool StartFrameMetal(TarvoDisplaySurfaceMTL& surface, GfxDeviceMetal& device)
{
    surface.drawable = surface.layer->nextDrawable();
    if (surface.drawable == nullptr)
        return false;
    surface.systemColorRB = surface.drawable->texture();
    if (surface.systemColorRB == nullptr)
    {
        TarvoDestroyEngineSurfacesOnDisplayLoss(surface.engineColorBuffer, surface.engineDepthBuffer);
        return false;
    }
    const int sw = static_cast<int>(surface.systemW), sh = static_cast<int>(surface.systemH);
    surface.systemColorBuffer =
        device.WrapShellSurface(surface.systemColorBuffer, true, surface.systemColorRB, nullptr, sw, sh, 1);
    if (surface.targetColorRT == nullptr)
        surface.engineColorBuffer =
            device.WrapShellSurface(surface.engineColorBuffer, true, surface.systemColorRB, nullptr,
                                    static_cast<int>(surface.targetW), static_cast<int>(surface.targetH), 1);
    return true;
}

void EndFrameMetal(TarvoDisplaySurfaceMTL& surface)
{
    surface.systemColorRB.reset();
    surface.drawable.reset();
}

void PreparePresentMetal(TarvoDisplaySurfaceMTL& surface, GfxDeviceMetal& device)
{
    if (surface.targetColorRT == nullptr || surface.systemColorRB == nullptr)
        return;
    // The engine's target (its resolved texture) into the drawable. A copy of equal sizes is a
    // blit; a scaled one needs the blit program of the draw path.
    device.EndRenderPass();
    device.EnsureCommandBuffer();
    const MTLRef<MTLCommandBuffer>& buffer = device.GetCurrentCommandBuffer();
    if (buffer == nullptr)
        return;
    const uint32_t w = std::min(surface.targetColorRT->width(), surface.systemColorRB->width());
    const uint32_t h = std::min(surface.targetColorRT->height(), surface.systemColorRB->height());
    if (surface.targetColorRT->width() != surface.systemColorRB->width() ||
        surface.targetColorRT->height() != surface.systemColorRB->height())
        WarningStringOnce("Metal: a rendering size other than the drawable's is copied unscaled");
    MTLRef<MTLBlitCommandEncoder> blit = buffer->blitCommandEncoder();
    blit->copyFromTexture(surface.targetColorRT, 0, 0, MTLOrigin{}, MTLSize{w, h, 1}, surface.systemColorRB, 0, 0,
                          MTLOrigin{});
    blit->endEncoding();
}

void PresentMetal(TarvoDisplaySurfaceMTL& surface, GfxDeviceMetal& device)
{
    if (surface.drawable != nullptr && device.GetCurrentCommandBuffer() != nullptr)
        device.GetCurrentCommandBuffer()->presentDrawable(surface.drawable);
}
