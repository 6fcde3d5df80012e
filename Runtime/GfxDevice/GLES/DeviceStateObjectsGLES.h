#pragma once
// The OpenGL ES device's fixed-function state objects: one GL-side object per equal description
// (compared bytewise), owned by the device until it is destroyed, and the device-state record that
// tracks what was applied last.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GLES/GLEnumTablesGLES.h"
#include "Runtime/GfxDevice/GLES/MemoryBarriersGLES.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxStateDescs.h"

#include <cstdint>

class GLWrapperGLES;
class GpuProgram;
class GpuProgramParameters;
class UniformBufferSetGLES;

constexpr int kBuiltinMatrixSlotCountGLES = 6;

struct CachedBlendStateGLES
{
    GLBlendRecord record; // the description, the GL factors and equations, whether it blends
};

struct CachedDepthStateGLES
{
    uint8_t write;
    uint8_t func;
    uint16_t glFunc;
};

struct CachedStencilStateGLES
{
    GLStencilRecord record; // the description and its GL functions and operations
};

struct CachedRasterStateGLES
{
    GfxRasterDesc desc;
};

// The handles the engine holds are these objects behind the opaque state types.
inline const CachedBlendStateGLES* ToGLES(const GfxBlendState* s)
{
    return reinterpret_cast<const CachedBlendStateGLES*>(s);
}
inline const CachedDepthStateGLES* ToGLES(const GfxDepthState* s)
{
    return reinterpret_cast<const CachedDepthStateGLES*>(s);
}
inline const CachedStencilStateGLES* ToGLES(const GfxStencilState* s)
{
    return reinterpret_cast<const CachedStencilStateGLES*>(s);
}
inline const CachedRasterStateGLES* ToGLES(const GfxRasterState* s)
{
    return reinterpret_cast<const CachedRasterStateGLES*>(s);
}

class DeviceStateObjectsGLES
{
  public:
    DeviceStateObjectsGLES() = default;
    ~DeviceStateObjectsGLES();
    DeviceStateObjectsGLES(const DeviceStateObjectsGLES&) = delete;
    DeviceStateObjectsGLES& operator=(const DeviceStateObjectsGLES&) = delete;

    const CachedBlendStateGLES* GetBlend(const GfxBlendDesc& desc);
    const CachedDepthStateGLES* GetDepth(const GfxDepthDesc& desc);
    const CachedStencilStateGLES* GetStencil(const GfxStencilDesc& desc);
    const CachedRasterStateGLES* GetRaster(const GfxRasterDesc& desc);
    size_t Count() const { return m_Blend.size() + m_Depth.size() + m_Stencil.size() + m_Raster.size(); }

  private:
    // Sorted by the key bytes; objects never move once made.
    dynamic_array<CachedBlendStateGLES*> m_Blend{kMemGfxDevice};
    dynamic_array<CachedDepthStateGLES*> m_Depth{kMemGfxDevice};
    dynamic_array<CachedStencilStateGLES*> m_Stencil{kMemGfxDevice};
    dynamic_array<CachedRasterStateGLES*> m_Raster{kMemGfxDevice};
};

// What the device applied last, per device (reset by InvalidateState and on a context switch).
struct StateRecordGLES
{
    GLWrapperGLES* api = nullptr;
    bool perDrawUniformsDirty = true;
    const CachedDepthStateGLES* depth = nullptr;
    const CachedStencilStateGLES* stencil = nullptr;
    const CachedBlendStateGLES* blend = nullptr;
    const CachedRasterStateGLES* raster = nullptr;
    // The raster state as the renderer asked for it, before the global bias and forced cull.
    const CachedRasterStateGLES* requestedRaster = nullptr;
    DeviceStateObjectsGLES objects;
    const CachedDepthStateGLES* defaultDepth = nullptr;
    const CachedBlendStateGLES* defaultBlend = nullptr; // no colour writes
    int stencilReference = -1;
    bool negativeScaleWinding = false;
    bool scissorEnabled = false;
    bool requestedSRGBWrite = false;
    RectInt viewport;
    RectInt scissor;
    // The bound program of the current pass and its parameters.
    GpuProgram* program = nullptr;
    const GpuProgramParameters* programParams = nullptr;
    UniformBufferSetGLES* uniformBuffers = nullptr;
    // Barrier time, per-kind times, pending and flush masks (GfxDeviceGLESCompute.cpp).
    MemoryBarriersGLES barriers;
};

// The process-wide record of the device being used (set by Init).
StateRecordGLES* GetCurrentStateRecordGLES();
void SetCurrentStateRecordGLES(StateRecordGLES* record);
