#pragma once
// How the engine hands the programs of a pass to the device: devices that bind through parameter
// blocks get the prepared values of each stage (SetShadersOnRenderThread); others (the null and
// recording devices, a client) take the sheet through SetShadersMainThread.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstdint>

namespace GraphicsHelper
{
// Fills `block` with the prepared values of every stage that has a program and parameters and
// points values[stage] into it (null otherwise). False when a stage's parameters are invalid (that
// stage gets no values).
bool PrepareRenderThreadShaderData(dynamic_array<uint8_t>& block, const uint8_t* values[6], GpuProgram* const* programs,
                                   const GpuProgramParameters* const* params, const ShaderPropertySheet* sheet,
                                   GfxDevice& device, const ShaderPropertySheet* globalSheet = nullptr);

// programs and params: one entry per shader stage (6). Values come from `sheet`, then `globalSheet`
// (may be null), then the built-ins. Clears the device's matrix-change bits after: the built-in
// matrices travel in the prepared values.
void SetShaders(GfxDevice& device, GpuProgram* const* programs, const GpuProgramParameters* const* params,
                const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet = nullptr);

// The blend, depth and raster states; with applyStencilState the stencil state and its reference,
// else only the reference (the stencil state stays as the caller set it).
inline void SetRenderStates(GfxDevice& device, const GfxBlendState* blend, const GfxDepthState* depth,
                            const GfxRasterState* raster, const GfxStencilState* stencil, int stencilRef,
                            bool applyStencilState)
{
    device.SetBlendState(blend);
    device.SetDepthState(depth);
    device.SetRasterState(raster);
    if (applyStencilState)
        device.SetStencilState(stencil, stencilRef);
    else
        device.SetStencilRef(stencilRef);
}
} // namespace GraphicsHelper
