#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"

void GfxDeviceGLES::ApplyShaderProperties(const ShaderPropertySheet& properties)
{
    GfxDeviceUnused(properties);
}

void GfxDeviceGLES::SetShadersMainThread(GpuProgram* const* programs, const GpuProgramParameters* const* params,
                                         const ShaderPropertySheet* sheet)
{
    GfxDeviceUnused(programs, params, sheet);
}

bool GfxDeviceGLES::IsShaderActive(int stage)
{
    GfxDeviceUnused(stage);
    return false;
}

void GfxDeviceGLES::PrepareForDraw() {}

DynamicVBO* GfxDeviceGLES::CreateDynamicVBO()
{
    return nullptr;
}
