#pragma once
// The main display's rendering surface on Metal: the layer and its drawable of the frame, an
// off-screen colour target only when the rendering size differs from the drawable or
// multisampling is on (resolved and copied into the drawable before it is presented), depth and
// stencil textures, and the engine render surfaces that wrap them for the device. Built when the
// device asks the shell to initialise rendering; every operation runs on the thread that holds the
// device.
#include "Classes/Display/DisplaySurfaceGLES.h"
#include "Platform/Metal/Metal.h"

class GfxDeviceMetal;
struct PlatformSettings;

struct TarvoDisplaySurfaceMTL : DisplaySurfaceBase
{
    CAMetalLayer* layer = nullptr;
    MTLRef<MTLDevice> device;
    MTLRef<MTLCommandQueue> commandQueue;
    MTLRef<CAMetalDrawable> drawable;
    MTLRef<MTLTexture> systemColorRB;
    MTLRef<MTLTexture> targetColorRT;
    MTLRef<MTLTexture> targetAAColorRT;
    MTLRef<MTLTexture> depthRB;
    MTLRef<MTLTexture> stencilRB;
    uint32_t colorFormat = MTLPixelFormatBGRA8Unorm;
};

// What the Metal stand-in answers, from the platform settings (before the Metal probe).
void ApplyMetalStandInSettings(const PlatformSettings& settings);

// Engine render surfaces over the shell's textures (`existing` updated in place; null makes one);
// each keeps a reference to the textures it wraps. A dummy has no texture until a frame binds one.
RenderSurfaceBase* TarvoCreateColorSurfaceMTL(GfxDeviceMetal& device, RenderSurfaceBase* existing,
                                              const MTLRef<MTLTexture>& color, const MTLRef<MTLTexture>& resolve,
                                              int width, int height);
RenderSurfaceBase* TarvoCreateDepthSurfaceMTL(GfxDeviceMetal& device, RenderSurfaceBase* existing,
                                              const MTLRef<MTLTexture>& depth, const MTLRef<MTLTexture>& stencil,
                                              int width, int height);
RenderSurfaceBase* TarvoCreateDummySurface(GfxDeviceMetal& device, RenderSurfaceBase* existing, bool color, int width,
                                           int height);
void TarvoDestroySurface(GfxDeviceMetal& device, RenderSurfaceBase*& surface);
// The engine's colour target (its resolved texture) into the system colour surface (the drawable).
void TarvoBlitToSystemBuffer(GfxDeviceMetal& device, RenderSurfaceBase* engineColor, RenderSurfaceBase* systemColor,
                             RenderSurfaceBase* systemDepth);

void InitRenderingMetal();
bool MetalTextureUsageSupportedByShell();
void BuildSystemBuffersMetal(TarvoDisplaySurfaceMTL& surface);
void ReleaseSystemBuffersMetal(TarvoDisplaySurfaceMTL& surface);
void BuildTargetBuffersMetal(TarvoDisplaySurfaceMTL& surface);
void ReleaseTargetBuffersMetal(TarvoDisplaySurfaceMTL& surface);
void BuildDepthBufferMetal(TarvoDisplaySurfaceMTL& surface);
void ReleaseDepthBufferMetal(TarvoDisplaySurfaceMTL& surface);
void BuildEngineSurfacesMetal(TarvoDisplaySurfaceMTL& surface, GfxDeviceMetal& device);
void ReleaseEngineSurfacesMetal(TarvoDisplaySurfaceMTL& surface, GfxDeviceMetal& device);
// False when the display renders nothing this frame (no drawable, or one without a texture).
bool StartFrameMetal(TarvoDisplaySurfaceMTL& surface, GfxDeviceMetal& device);
void EndFrameMetal(TarvoDisplaySurfaceMTL& surface);
void PreparePresentMetal(TarvoDisplaySurfaceMTL& surface, GfxDeviceMetal& device);
void PresentMetal(TarvoDisplaySurfaceMTL& surface, GfxDeviceMetal& device);
