/*
 * Builds and drives the Metal buffers of one display: the layer's drawables, an optional
 * off-screen target, an optional multisample texture, and depth and stencil. Textures are created
 * from the sizes and sample count held in the surface struct, then wrapped as engine render
 * surfaces, so the build of engine surfaces has to follow the texture builds. A frame starts by
 * taking a drawable and wrapping its texture, goes on to copy the target into it if there is one,
 * queues the drawable for presentation and ends by dropping it. Without a target the engine draws
 * straight into the drawable.
 */
#include "Classes/Display/DisplaySurfaceMetal.h"

#include "Classes/Display/DisplayManager.h"
#include "Classes/Shell/LifecycleListeners.h"
#include "Platform/Settings/PlatformSettings.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/GraphicsCapsMetal.h"
#include "Runtime/GfxDevice/Metal/MetalInternalShaders.h"

#include <algorithm>

namespace
{
bool msaaSupported = false;
// Written by InitRenderingMetal and read by the texture builders, so the init has to run before
// them. While it is false, descriptors keep Metal's default usage, which is shader read only.
bool textureUsageSupported = false;

// Shared by the resolved target and the multisample texture, which keeps their size and pixel
// format equal as a resolve requires. A zero dimension becomes 1, because Metal rejects empty
// textures.
MTLTextureDescriptor MetalTargetDescriptor(const TarvoDisplaySurfaceMTL& surface)
{
    MTLTextureDescriptor desc = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(
        surface.srgb ? MTLPixelFormatBGRA8Unorm_sRGB : MTLPixelFormatBGRA8Unorm, std::max(1u, surface.targetW),
        std::max(1u, surface.targetH), false);
    return desc;
}

// Falls back to 4 samples when the device refuses the wanted count: a request for 8 on a device
// without it gives 4. Colour and depth builders both call this, so their counts agree, as the
// attachments of one render pass must. Callers ask only when msaaSamples is above 1.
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
    // The feature sets are independent bits: a value of 5 turns on family2 and family3v2 and
    // leaves family3 off.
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
    msaaSupported = true;
    textureUsageSupported = MTLClassHasProperty(MTLClassNamed("MTLTextureDescriptor"), "usage");
}

bool MetalTextureUsageSupportedByShell()
{
    return textureUsageSupported;
}

void BuildSystemBuffersMetal(TarvoDisplaySurfaceMTL& surface)
{
    surface.systemColorRB.reset();
    CAMetalLayer& layer = *surface.layer;
    layer.setPresentsWithTransaction(false);
    layer.setDrawsAsynchronously(true);
    layer.setBackgroundColor(0.0f, 0.0f, 0.0f, 1.0f);
    layer.setDevice(surface.device);
    surface.colorFormat = surface.srgb ? MTLPixelFormatBGRA8Unorm_sRGB : MTLPixelFormatBGRA8Unorm;
    layer.setPixelFormat(surface.colorFormat);
    // The drawable's texture has to be usable as a copy destination, which a framebuffer-only
    // layer does not allow; the plain copy in TarvoBlitToSystemBuffer relies on this.
    layer.setFramebufferOnly(false);
    layer.setDrawableSize(surface.systemW, surface.systemH);
}

// Lets go of the current drawable as well as its texture, so the layer can recycle it.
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

// Leaves both textures null when the sizes match, no texture cache is asked for and msaaSamples is
// at most 1. That null targetColorRT is what later tells StartFrameMetal and PreparePresentMetal
// that the engine renders directly into the drawable.
void BuildTargetBuffersMetal(TarvoDisplaySurfaceMTL& surface)
{
    ReleaseTargetBuffersMetal(surface);
    // No texture caches here: a cache-backed target is a plain texture.
    if (surface.targetW != surface.systemW || surface.targetH != surface.systemH || surface.useCVTextureCache)
    {
        MTLTextureDescriptor desc = MetalTargetDescriptor(surface);
        if (textureUsageSupported)
            desc.usage = MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite | MTLTextureUsageRenderTarget;
        surface.targetColorRT = surface.device->newTextureWithDescriptor(desc);
        if (surface.targetColorRT != nullptr)
            surface.targetColorRT->setLabel("targetColorRT");
    }
    if (surface.msaaSamples > 1)
    {
        MTLTextureDescriptor desc = MetalTargetDescriptor(surface);
        desc.textureType = MTLTextureType2DMultisample;
        desc.sampleCount = MetalSampleCountFor(surface);
        if (textureUsageSupported)
            desc.usage = MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget;
        surface.targetAAColorRT = surface.device->newTextureWithDescriptor(desc);
        if (surface.targetAAColorRT != nullptr)
            surface.targetAAColorRT->setLabel("targetAAColorRT");
        // Multisampling always needs a single-sample texture to resolve into. At equal sizes the
        // first branch made none, so the same descriptor is turned back into a plain 2D one and
        // used for it.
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
    // Depth and stencil are two separate textures, built by one pass each with the target's size
    // and sample count.
    for (uint32_t format :
         {static_cast<uint32_t>(MTLPixelFormatDepth32Float), static_cast<uint32_t>(MTLPixelFormatStencil8)})
    {
        MTLTextureDescriptor desc = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(
            format, std::max(1u, surface.targetW), std::max(1u, surface.targetH), false);
        if (textureUsageSupported)
            desc.usage = MTLTextureUsageRenderTarget;
        if (surface.msaaSamples > 1)
        {
            desc.textureType = MTLTextureType2DMultisample;
            desc.sampleCount = MetalSampleCountFor(surface);
        }
        (format == MTLPixelFormatDepth32Float ? surface.depthRB : surface.stencilRB) =
            surface.device->newTextureWithDescriptor(desc);
    }
}

// Takes the sample count from the texture itself, not from the surface's request, so a fallback to
// 4 reaches the engine. The result must be stored back by the caller, as it may be passed in again
// as the existing surface.
RenderSurfaceBase* TarvoCreateColorSurfaceMTL(GfxDeviceMetal& device, RenderSurfaceBase* existing,
                                              const MTLRef<MTLTexture>& color, const MTLRef<MTLTexture>& resolve,
                                              int width, int height)
{
    const int samples = color != nullptr ? static_cast<int>(color->sampleCount()) : 1;
    return device.WrapNativeSurface(existing, true, color, resolve, width, height, samples);
}

// The stencil texture travels in the argument that carries the resolve texture for colour
// surfaces.
RenderSurfaceBase* TarvoCreateDepthSurfaceMTL(GfxDeviceMetal& device, RenderSurfaceBase* existing,
                                              const MTLRef<MTLTexture>& depth, const MTLRef<MTLTexture>& stencil,
                                              int width, int height)
{
    const int samples = depth != nullptr ? static_cast<int>(depth->sampleCount()) : 1;
    return device.WrapNativeSurface(existing, false, depth, stencil, width, height, samples);
}

// A surface with a size but no texture, holding the place until StartFrameMetal wraps a real
// drawable.
RenderSurfaceBase* TarvoCreateDummySurface(GfxDeviceMetal& device, RenderSurfaceBase* existing, bool color, int width,
                                           int height)
{
    return device.WrapNativeSurface(existing, color, nullptr, nullptr, width, height, 1);
}

void TarvoDestroySurface(GfxDeviceMetal& device, RenderSurfaceBase*& surface)
{
    device.DestroyNativeSurface(surface);
    surface = nullptr;
}

void TarvoBlitToSystemBuffer(GfxDeviceMetal& device, RenderSurfaceBase* engineColor, RenderSurfaceBase* systemColor,
                             RenderSurfaceBase* systemDepth)
{
    (void)systemDepth;
    if (engineColor == nullptr || systemColor == nullptr)
        return;
    const RenderSurfaceMetal& from = *static_cast<const RenderSurfaceMetal*>(engineColor);
    const RenderSurfaceMetal& to = *static_cast<const RenderSurfaceMetal*>(systemColor);
    // A multisampled frame is read from its resolve texture; without one the colour texture itself
    // is the source.
    MTLRef<MTLTexture> source = SurfaceTexture(from.resolveOrStencil);
    if (source == nullptr)
        source = SurfaceTexture(from.texture);
    MTLRef<MTLTexture> destination = SurfaceTexture(to.texture);
    if (source == nullptr || destination == nullptr)
        return;
    // A command buffer takes one open encoder at a time, so the render pass has to end before the
    // blit can encode.
    device.EndRenderPass();
    device.EnsureCommandBuffer();
    const MTLRef<MTLCommandBuffer>& buffer = device.GetCurrentCommandBuffer();
    if (buffer == nullptr)
        return;
    // The device's final blit draws the frame into the drawable (scaled to it); a plain copy
    // stands in only when its pipeline cannot be made.
    BlitProgramMetal& program = device.GetBlitProgram();
    if (program.Prepare(device.GetMetalDevice(), destination) && program.pipeline != nullptr &&
        program.Blit(device, source, 0, 0, 0, 0) != nullptr)
        return;
    if (source->width() != destination->width() || source->height() != destination->height())
        WarningStringOnce("Metal: a rendering size other than the drawable's is copied unscaled");
    // The copy covers only the shared area: 1280x720 into 1920x1080 fills a 1280x720 corner at the
    // origin, and a larger source is cropped.
    const uint32_t w = std::min(source->width(), destination->width());
    const uint32_t h = std::min(source->height(), destination->height());
    MTLRef<MTLBlitCommandEncoder> blit = buffer->blitCommandEncoder();
    blit->copyFromTexture(source, 0, 0, MTLOrigin{}, MTLSize{w, h, 1}, destination, 0, 0, MTLOrigin{});
    blit->endEncoding();
}

void BuildEngineSurfacesMetal(TarvoDisplaySurfaceMTL& surface, GfxDeviceMetal& device)
{
    const int tw = static_cast<int>(surface.targetW), th = static_cast<int>(surface.targetH);
    const int sw = static_cast<int>(surface.systemW), sh = static_cast<int>(surface.systemH);
    if (surface.targetAAColorRT != nullptr)
        surface.engineColorBuffer = TarvoCreateColorSurfaceMTL(device, surface.engineColorBuffer,
                                                               surface.targetAAColorRT, surface.targetColorRT, tw, th);
    else if (surface.targetColorRT != nullptr)
        surface.engineColorBuffer =
            TarvoCreateColorSurfaceMTL(device, surface.engineColorBuffer, surface.targetColorRT, nullptr, tw, th);
    else
        surface.engineColorBuffer = TarvoCreateDummySurface(device, surface.engineColorBuffer, true, sw, sh);
    // Depth uses the target size in all three cases; with no target texture that equals the system
    // size.
    surface.engineDepthBuffer =
        TarvoCreateDepthSurfaceMTL(device, surface.engineDepthBuffer, surface.depthRB, surface.stencilRB, tw, th);
    surface.systemColorBuffer = TarvoCreateDummySurface(device, surface.systemColorBuffer, true, sw, sh);
    surface.systemDepthBuffer = TarvoCreateDummySurface(device, surface.systemDepthBuffer, false, sw, sh);
}

void ReleaseEngineSurfacesMetal(TarvoDisplaySurfaceMTL& surface, GfxDeviceMetal& device)
{
    TarvoDestroySurface(device, surface.engineColorBuffer);
    TarvoDestroySurface(device, surface.systemColorBuffer);
    TarvoDestroySurface(device, surface.engineDepthBuffer);
    TarvoDestroySurface(device, surface.systemDepthBuffer);
}

// Returns false when there is no drawable or no texture to render into, and the caller then has no
// frame to draw.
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
    // Each drawable brings its own texture, so the wrapper is pointed at the new one every frame.
    surface.systemColorBuffer =
        device.WrapNativeSurface(surface.systemColorBuffer, true, surface.systemColorRB, nullptr, sw, sh, 1);
    if (surface.targetColorRT == nullptr)
        surface.engineColorBuffer =
            device.WrapNativeSurface(surface.engineColorBuffer, true, surface.systemColorRB, nullptr,
                                     static_cast<int>(surface.targetW), static_cast<int>(surface.targetH), 1);
    return true;
}

// Has to come after PresentMetal, which reads the drawable from the surface.
void EndFrameMetal(TarvoDisplaySurfaceMTL& surface)
{
    surface.systemColorRB.reset();
    surface.drawable.reset();
}

void PreparePresentMetal(TarvoDisplaySurfaceMTL& surface, GfxDeviceMetal& device)
{
    // With no target the frame is already in the drawable and there is nothing to copy.
    if (surface.targetColorRT != nullptr)
        TarvoBlitToSystemBuffer(device, surface.engineColorBuffer, surface.systemColorBuffer,
                                surface.systemDepthBuffer);
    RenderPluginDelegate* delegate = GetShellRenderDelegate();
    // The delegate is called only if its mask declares the method, and after the copy has been
    // encoded.
    if (delegate != nullptr && (delegate->ImplementedRenderPluginMethods() & kFrameResolved) != 0)
        delegate->OnFrameResolved();
}

void PresentMetal(TarvoDisplaySurfaceMTL& surface, GfxDeviceMetal& device)
{
    (void)device;
    MTLRef<MTLCommandBuffer> buffer = GetMetalCurrentCommandBuffer();
    // Only registers the presentation with the command buffer, so it has to precede the commit;
    // the drawable is shown once the buffer's work is scheduled and done.
    if (surface.drawable != nullptr && buffer != nullptr)
        buffer->presentDrawable(surface.drawable);
}
