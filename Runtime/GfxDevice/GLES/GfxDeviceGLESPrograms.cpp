#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"

void GfxDeviceGLES::DestroySubProgram(SubProgram* subProgram)
{
    GfxDeviceUnused(subProgram);
}
