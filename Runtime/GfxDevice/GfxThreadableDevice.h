#pragma once
// The base of devices that bind shaders themselves on the thread that owns them (the OpenGL ES
// and Metal back ends). The engine reaches them through GraphicsHelper::SetShaders, which prepares
// one parameter block per stage and calls SetShadersOnRenderThread; SetShadersMainThread is only
// for the client in front of a device and is refused here.
#include "Runtime/GfxDevice/GfxDevice.h"

class GfxThreadableDevice : public GfxDevice
{
  public:
    explicit GfxThreadableDevice(MemLabel label = kMemGfxDevice) : GfxDevice(label) {}

    // programs, params and values hold one entry per shader stage (kShaderTypeCount); values are
    // the prepared values of the stage's parameters (null for stages without a program).
    virtual void SetShadersOnRenderThread(GpuProgram* const* programs, const GpuProgramParameters* const* params,
                                          const uint8_t* const* values) = 0;
    // Called once the device is the engine's device.
    virtual void AfterCreation() {}

    void SetShadersMainThread(GpuProgram* const* programs, const GpuProgramParameters* const* params,
                              const ShaderPropertySheet* sheet) final;
};
