#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"

GfxBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendDesc& desc)
{
    GfxDeviceUnused(desc);
    return nullptr;
}

GfxDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthDesc& desc)
{
    GfxDeviceUnused(desc);
    return nullptr;
}

GfxStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilDesc& desc)
{
    GfxDeviceUnused(desc);
    return nullptr;
}

GfxRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterDesc& desc)
{
    GfxDeviceUnused(desc);
    return nullptr;
}

void GfxDeviceGLES::SetBlendState(const GfxBlendState* state)
{
    GfxDeviceUnused(state);
}

void GfxDeviceGLES::SetRasterState(const GfxRasterState* state)
{
    GfxDeviceUnused(state);
}

void GfxDeviceGLES::SetDepthState(const GfxDepthState* state)
{
    GfxDeviceUnused(state);
}

void GfxDeviceGLES::SetStencilState(const GfxStencilState* state, int stencilRef)
{
    GfxDeviceUnused(state, stencilRef);
}

void GfxDeviceGLES::SetSRGBWrite(bool enabled)
{
    GfxDeviceUnused(enabled);
}

bool GfxDeviceGLES::GetSRGBWrite()
{
    return false;
}

void GfxDeviceGLES::SetWireframe(bool enabled)
{
    GfxDeviceUnused(enabled);
}

bool GfxDeviceGLES::GetWireframe()
{
    return false;
}

void GfxDeviceGLES::SetNegativeScaleWinding(bool negativeScale)
{
    GfxDeviceUnused(negativeScale);
}

void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    GfxDeviceUnused(rect);
}

RectInt GfxDeviceGLES::GetViewport()
{
    return RectInt();
}

void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    GfxDeviceUnused(rect);
}

void GfxDeviceGLES::DisableScissor() {}

bool GfxDeviceGLES::IsScissorEnabled()
{
    return false;
}

RectInt GfxDeviceGLES::GetScissorRect()
{
    return RectInt();
}
