/*
 * Passes the programs of a pass and their values to the device by one of three routes. A device
 * that uses parameter blocks gets values serialised into its scratch buffer, a client device gets
 * both sheets, and any other device gets the first sheet alone. Whichever route is taken, the
 * transform dirty flags are cleared afterwards.
 */
#include "Runtime/GfxDevice/GraphicsHelper.h"

#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

namespace GraphicsHelper
{
// Runs PrepareValues for one stage after another into the same block, then turns the recorded
// offsets into pointers. The arrays need kShaderTypeCount entries, and the pointers hold only
// until the block is next changed.
bool PrepareRenderThreadShaderData(dynamic_array<uint8_t>& block, const uint8_t* values[6], GpuProgram* const* programs,
                                   const GpuProgramParameters* const* params, const ShaderPropertySheet* sheet,
                                   GfxDevice& device, const ShaderPropertySheet* globalSheet)
{
    block.clear();
    size_t offsets[kShaderTypeCount];
    bool prepared[kShaderTypeCount] = {};
    bool ok = true;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        // An offset survives the block being reallocated by a later stage; a pointer taken here
        // might not.
        offsets[stage] = block.size();
        if (programs[stage] == nullptr || params[stage] == nullptr)
            continue;
        prepared[stage] = PrepareValues(*params[stage], sheet, &device.GetBuiltinParamValues(), block, globalSheet);
        // One invalid stage makes the result false, but the remaining stages are still prepared.
        ok = ok && prepared[stage];
    }
    // Pointers only once the block has stopped growing.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        values[stage] = prepared[stage] ? block.data() + offsets[stage] : nullptr;
    return ok;
}

namespace
{
// Out of line: its value array would otherwise weigh on every set-pass's frame.
__attribute__((noinline)) void SetShadersWithParameterBlocks(GfxDevice& device, GpuProgram* const* programs,
                                                             const GpuProgramParameters* const* params,
                                                             const ShaderPropertySheet* sheet,
                                                             const ShaderPropertySheet* globalSheet)
{
    // Only threadable devices set the flag (GfxThreadableDevice subclasses).
    dynamic_array<uint8_t>& block = device.GetShaderScratch();
    const uint8_t* values[kShaderTypeCount];
    // The result is not needed: a stage that failed has a null entry in values.
    PrepareRenderThreadShaderData(block, values, programs, params, sheet, device, globalSheet);
    static_cast<GfxThreadableDevice&>(device).SetShadersOnRenderThread(programs, params, values);
}
} // namespace

void SetShaders(GfxDevice& device, GpuProgram* const* programs, const GpuProgramParameters* const* params,
                const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet)
{
    if (device.UsesParameterBlocks())
    {
        SetShadersWithParameterBlocks(device, programs, params, sheet, globalSheet);
    }
    else if (GfxDeviceClient* client = AsGfxDeviceClient(device))
    {
        client->SetShadersWithGlobals(programs, params, sheet, globalSheet);
    }
    else
    {
        device.SetShadersMainThread(programs, params, sheet);
    }
    // Has to follow the calls above, which may still need to know which matrices changed.
    device.ClearTransformDirtyFlags();
}
} // namespace GraphicsHelper
