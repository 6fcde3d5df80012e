/*
 * Refuses the client-side shader call: it logs an error and binds nothing, since these devices
 * receive shaders through SetShadersOnRenderThread.
 */
#include "Runtime/GfxDevice/GfxThreadableDevice.h"

#include "Runtime/Core/Logging/Log.h"

void GfxThreadableDevice::SetShadersMainThread(GpuProgram* const* programs, const GpuProgramParameters* const* params,
                                               const ShaderPropertySheet* sheet)
{
    GfxDeviceUnused(programs, params, sheet);
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}
