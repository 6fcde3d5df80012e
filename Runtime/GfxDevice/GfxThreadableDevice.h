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

    // The device changes threads: false on the creating thread once a threaded client wraps it,
    // true on the render thread when that thread takes it. Nothing to do in either back end.
    virtual void OnThreadSwitch(bool onRenderThread) { (void)onRenderThread; }
    // programs, params and values hold one entry per shader stage (kShaderTypeCount); values are
    // the prepared values of the stage's parameters (null for stages without a program).
    virtual void SetShadersOnRenderThread(GpuProgram* const* programs, const GpuProgramParameters* const* params,
                                          const uint8_t* const* values) = 0;
    // Called once the device is the engine's device.
    virtual void AfterCreation() {}

    void SetShadersMainThread(GpuProgram* const* programs, const GpuProgramParameters* const* params,
                              const ShaderPropertySheet* sheet) final;
};
