/*
 * Implements the null device's state and memory-backed buffers, and the recording device's log.
 * Buffer calls work on plain heap bytes, which GetNullBufferData exposes for reading back. A
 * buffer joins the base's live list when created and leaves it when deleted. Render-target queries
 * answer from m_ActiveTargets, which the constructor fills before any caller can ask.
 */
#include "Runtime/GfxDevice/GfxDeviceNull.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/DynamicVBONull.h"
#include "Runtime/GfxDevice/GpuProgram.h"

#include <cstring>

namespace
{
// Expanded from the same operation list as GfxOperationId, so an id is directly the index of its
// name.
const char* const kGfxOperationNames[] = {
#define TARVO_GFX_OP_NAME(kind, ret, name, params, args, fallback) #name,
    TARVO_GFX_DEVICE_OPERATIONS(TARVO_GFX_OP_NAME)
#undef TARVO_GFX_OP_NAME
};

// The buffer functions below downcast to this type unchecked, so they must be given only buffers
// that this device's CreateBuffer made.
class NullGfxBuffer : public GfxBuffer
{
  public:
    uint8_t* bytes = nullptr;
};
} // namespace

void GfxDeviceRecording::RecordPassParts(const GfxPassApplication& pass)
{
    // Appends six entries per pass, the last chosen by applyStencilState. RecordCall has already
    // tested m_Recording, so the pushes here are unconditional.
    static const GfxOperationId kParts[] = {kGfxOp_CountSetPassCall, kGfxOp_SetShadersMainThread, kGfxOp_SetBlendState,
                                            kGfxOp_SetDepthState, kGfxOp_SetRasterState};
    for (GfxOperationId id : kParts)
        m_Calls.push_back(id);
    m_Calls.push_back(pass.applyStencilState ? kGfxOp_SetStencilState : kGfxOp_SetStencilRef);
}

const char* GetGfxOperationName(GfxOperationId id)
{
    if (id < 0 || id >= kGfxOperationCount)
        return "<unknown>";
    return kGfxOperationNames[id];
}

GfxDeviceNull::GfxDeviceNull(MemLabel label) : GfxDeviceNullGenerated(label)
{
    std::memset(&m_ActiveTargets, 0, sizeof(m_ActiveTargets));
    m_ActiveTargets.cubemapFace = -1;
    SetRenderer(4);
    // A back buffer of no size, so that start-up has a target to make active as on any device.
    RenderSurfaceBase color, depth;
    std::memset(&color, 0, sizeof(color));
    std::memset(&depth, 0, sizeof(depth));
    color.samples = depth.samples = 1;
    color.colorSurface = 1;
    SetBackBufferColorDepthSurface(&color, &depth);
}

GfxDeviceNull::~GfxDeviceNull()
{
    // Teardown runs here because virtual calls still reach this class's overrides, such as
    // DeleteBuffer; from the base destructor they would not.
    EndGeometryJobFrame();
    ReleaseBaseResources();
    ReleaseDynamicVBO();
}

DynamicVBO* GfxDeviceNull::CreateDynamicVBO()
{
    return TARVO_NEW(DynamicVBONull, kMemGfxDevice)();
}

void GfxDeviceNull::DestroySubProgram(Pallastre::SubProgram* subProgram)
{
    DeleteSubProgram(subProgram);
}

RenderSurfaceHandle GfxDeviceNull::GetActiveRenderColorSurface(int index)
{
    if (index < 0 || index >= kMaxSupportedRenderTargets)
        return nullptr;
    return m_ActiveTargets.color[index];
}

GfxBuffer* GfxDeviceNull::CreateBuffer(const GfxBufferDesc& desc, const void* initialData)
{
    NullGfxBuffer* buffer = TARVO_NEW(NullGfxBuffer, kMemGfxDevice)();
    buffer->desc = desc;
    // A zero-size buffer still gets one byte.
    buffer->bytes = static_cast<uint8_t*>(TARVO_MALLOC(kMemGfxDevice, desc.size > 0 ? desc.size : 1));
    if (initialData != nullptr)
        std::memcpy(buffer->bytes, initialData, desc.size);
    else
        std::memset(buffer->bytes, 0, desc.size);
    AddBufferToDevice(buffer);
    return buffer;
}

void GfxDeviceNull::UpdateBuffer(GfxBuffer* buffer, const void* data)
{
    if (buffer != nullptr && data != nullptr)
        std::memcpy(static_cast<NullGfxBuffer*>(buffer)->bytes, data, buffer->desc.size);
}

void GfxDeviceNull::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    RemoveBufferFromDevice(buffer);
    NullGfxBuffer* nullBuffer = static_cast<NullGfxBuffer*>(buffer);
    TARVO_FREE(kMemGfxDevice, nullBuffer->bytes);
    TARVO_DELETE(nullBuffer, kMemGfxDevice);
}

void* GfxDeviceNull::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    // Subtracting avoids the wrap that offset + size could suffer. With 16 bytes, offset 12 and
    // size 8 fail since 8 > 4; offset 16 with size 0 passes.
    if (buffer == nullptr || offset > buffer->desc.size || size > buffer->desc.size - offset)
        return nullptr;
    return static_cast<NullGfxBuffer*>(buffer)->bytes + offset;
}

const uint8_t* GetNullBufferData(const GfxBuffer* buffer)
{
    return buffer != nullptr ? static_cast<const NullGfxBuffer*>(buffer)->bytes : nullptr;
}

// Scans the whole log. Passes are logged as their parts, so kGfxOp_ApplyPass counts zero.
size_t GfxDeviceRecording::CountCalls(GfxOperationId id) const
{
    size_t count = 0;
    for (GfxOperationId call : m_Calls)
        count += call == id ? 1 : 0;
    return count;
}
