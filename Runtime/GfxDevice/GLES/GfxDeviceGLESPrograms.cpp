/*
 * Installs the GLES program factory as the shared GLSL one; shutdown clears that hook only while
 * it still holds this back end's function.
 */
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GpuProgram.h"

void GfxDeviceGLES::DestroySubProgram(Pallastre::SubProgram* subProgram)
{
    DeleteSubProgram(subProgram);
}

void GfxDeviceGLES::InitPrograms()
{
    SetGlslGpuProgramFactory(CreateGlslGpuProgramGLES);
}

void GfxDeviceGLES::ShutdownPrograms()
{
    if (GetGlslGpuProgramFactory() == CreateGlslGpuProgramGLES)
        SetGlslGpuProgramFactory(nullptr);
}
