#pragma once
// The null device (renderer 4): every back-end operation answers its fallback; render targets,
// viewport and scissor are remembered so that the base's queries answer what was set. The
// recording device logs every operation, in call order, then behaves as the null device.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstddef>

enum GfxOperationId
{
#define TARVO_GFX_OP_ID(kind, ret, name, params, args, fallback) kGfxOp_##name,
    TARVO_GFX_DEVICE_OPERATIONS(TARVO_GFX_OP_ID)
#undef TARVO_GFX_OP_ID
        kGfxOperationCount
};

const char* GetGfxOperationName(GfxOperationId id);

#define TARVO_GFX_NULL_BACKEND(ret, name, params, args, fallback)                                                      \
    ret name params override                                                                                           \
    {                                                                                                                  \
        GfxDeviceUnused args;                                                                                          \
        return fallback;                                                                                               \
    }
#define TARVO_GFX_NULL_BASE(ret, name, params, args, fallback)
#define TARVO_GFX_NULL_NOOP(ret, name, params, args, fallback)
#define TARVO_GFX_NULL_OP(kind, ret, name, params, args, fallback)                                                     \
    TARVO_GFX_NULL_##kind(ret, name, params, args, fallback)

// Generated: every back-end operation answers its fallback. GfxDeviceNull overrides the few that
// must remember state.
class GfxDeviceNullGenerated : public GfxDevice
{
  public:
    explicit GfxDeviceNullGenerated(MemLabel label) : GfxDevice(label) {}
    TARVO_GFX_DEVICE_OPERATIONS(TARVO_GFX_NULL_OP)
};

class GfxDeviceNull : public GfxDeviceNullGenerated
{
  public:
    explicit GfxDeviceNull(MemLabel label = kMemGfxDevice);
    ~GfxDeviceNull() override;

    void SetViewport(const RectInt& rect) override { m_Viewport = rect; }
    RectInt GetViewport() override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override
    {
        m_Scissor = rect;
        m_ScissorEnabled = true;
    }
    void DisableScissor() override { m_ScissorEnabled = false; }
    bool IsScissorEnabled() override { return m_ScissorEnabled; }
    RectInt GetScissorRect() override { return m_Scissor; }
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override { return m_ActiveTargets.depth; }
    int GetActiveRenderTargetCount() override { return m_ActiveTargets.colorCount; }
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override { m_ActiveTargets = setup; }
    void BeginFrame() override { SetInsideFrame(true); }
    void EndFrame() override { SetInsideFrame(false); }
    // Buffers keep their bytes in memory so that callers can read back what they wrote.
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    // Writes go straight into the buffer's bytes; a range past its end is refused (null).
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override { GfxDeviceUnused(buffer, bytesWritten); }
    DynamicVBO* CreateDynamicVBO() override;
    // Sub-programs are freed by the runtime shader's deleter, as on every back end.
    void DestroySubProgram(Pallastre::SubProgram* subProgram) override;
    // The null device draws nothing but accepts every pass: vertex and fragment programs, no
    // other stage (so nothing is drawn as tessellated).
    bool IsShaderActive(int stage) override
    {
        return m_ShaderActive && (stage == kShaderVertex || stage == kShaderFragment);
    }
    void SetShaderActiveForTests(bool active) { m_ShaderActive = active; }
    // What GfxDevice::ApplyPass's parts do here, without a virtual call each: the programs and the
    // render states set nothing on this device. A subclass that watches one of the parts
    // (SetShadersMainThread, a state setter, SetStencilRef, CountSetPassCall) applies passes part by
    // part: it overrides this with GfxDevice::ApplyPass.
    void ApplyPass(const GfxPassApplication& pass) override
    {
        GfxDevice::CountSetPassCall();
        // GraphicsHelper::SetShaders on a device without parameter blocks: SetShadersMainThread, then
        // the matrices count as sent.
        ClearTransformDirtyFlags();
        if (!pass.applyStencilState)
            GfxDevice::SetStencilRef(pass.stencilRef);
    }

  private:
    RectInt m_Viewport;
    RectInt m_Scissor;
    bool m_ScissorEnabled = false;
    bool m_ShaderActive = true;
    RenderTargetSetup m_ActiveTargets;
};

// Bytes of a null-device buffer.
const uint8_t* GetNullBufferData(const GfxBuffer* buffer);

// The recording device records, then forwards. ApplyPass forwards first (the null device's parts
// record nothing), so the log's out-of-line append is its last call and it needs no frame.
template <GfxOperationId id, class R, class F> inline decltype(auto) RecordThenForward(const R& record, const F& call)
{
    if constexpr (id == kGfxOp_ApplyPass)
    {
        call();
        record();
    }
    else
    {
        record();
        return call();
    }
}

#define TARVO_GFX_RECORD_OP(kind, ret, name, params, args, fallback)                                                   \
    ret name params override                                                                                           \
    {                                                                                                                  \
        return RecordThenForward<kGfxOp_##name>([&] { RecordCall<kGfxOp_##name> args; },                               \
                                                [&]() -> ret { return GfxDeviceNull::name args; });                    \
    }

class GfxDeviceRecording : public GfxDeviceNull
{
  public:
    explicit GfxDeviceRecording(MemLabel label = kMemGfxDevice) : GfxDeviceNull(label) {}
    TARVO_GFX_DEVICE_OPERATIONS(TARVO_GFX_RECORD_OP)

    const dynamic_array<GfxOperationId>& GetCalls() const { return m_Calls; }
    size_t CountCalls(GfxOperationId id) const;
    void ClearCalls() { m_Calls.clear(); }
    void SetRecording(bool recording) { m_Recording = recording; }

  private:
    void Record(GfxOperationId id)
    {
        if (m_Recording)
            m_Calls.push_back(id);
    }
    // ApplyPass is logged as the calls GfxDevice::ApplyPass makes, so a log reads the same whichever
    // way a pass was applied.
    template <GfxOperationId id, class... A> void RecordCall([[maybe_unused]] const A&... args)
    {
        if constexpr (id == kGfxOp_ApplyPass)
        {
            if (m_Recording)
                RecordPassParts(args...);
        }
        else
        {
            Record(id);
        }
    }
    void RecordPassParts(const GfxPassApplication& pass);
    dynamic_array<GfxOperationId> m_Calls{kMemGfxDevice};
    bool m_Recording = true;
};
