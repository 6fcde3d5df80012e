#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"

void GfxDeviceGLES::Clear(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil)
{
    GfxDeviceUnused(clearFlags, color, depth, stencil);
}

void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    GfxDeviceUnused(source, destination);
}

void GfxDeviceGLES::DiscardContents(RenderSurfaceHandle surface)
{
    GfxDeviceUnused(surface);
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderColorSurface(int index)
{
    GfxDeviceUnused(index);
    return nullptr;
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderDepthSurface()
{
    return nullptr;
}

int GfxDeviceGLES::GetActiveRenderTargetCount()
{
    return 0;
}

size_t GfxDeviceGLES::GetRenderSurfaceStructSize(bool isColor)
{
    GfxDeviceUnused(isColor);
    return sizeof(RenderSurfaceBase);
}

bool GfxDeviceGLES::CreateColorSurfaceStorage(RenderSurfaceHandle surface, int format)
{
    GfxDeviceUnused(surface, format);
    return true;
}

bool GfxDeviceGLES::CreateDepthSurfaceStorage(RenderSurfaceHandle surface, int depthFormat)
{
    GfxDeviceUnused(surface, depthFormat);
    return true;
}

void GfxDeviceGLES::DestroyRenderSurfaceStorage(RenderSurfaceHandle surface)
{
    GfxDeviceUnused(surface);
}

bool GfxDeviceGLES::ReadbackScreenPixels(int x, int y, int width, int height, uint8_t* rgba)
{
    GfxDeviceUnused(x, y, width, height, rgba);
    return false;
}

bool GfxDeviceGLES::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destinationX,
                                  int destinationY)
{
    GfxDeviceUnused(image, x, y, width, height, destinationX, destinationY);
    return false;
}

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                                          int height)
{
    GfxDeviceUnused(color, depth, x, y, width, height);
}

void GfxDeviceGLES::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    GfxDeviceUnused(setup);
}
