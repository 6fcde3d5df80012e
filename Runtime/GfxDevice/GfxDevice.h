#pragma once
// The one interface through which the engine renders. The operation list is in
// GfxDeviceOperations.h; the base class owns the state every device shares (transforms, built-in
// parameter values, statistics, render-target position, the dynamic vertex buffer, the live
// buffer list) and implements the operations marked BASE there.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GfxDevice/GfxDeviceOperations.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/ShaderData/BuiltinShaderParams.h"

#include <cstddef>
#include <cstdint>

class GfxDevice;
struct ImmediateModeState;
struct DynamicVBOChunk;
struct GeometryJobTasks;

enum GfxTransformDirty
{
    kGfxViewChanged = 1,
    kGfxProjectionChanged = 2,
};

// Everything SaveMatrixState copies, in this order.
struct GfxDeviceMatrixState
{
    BuiltinShaderParamValues builtins;
    Matrix4x4f world;
    Matrix4x4f projection;
    Matrix4x4f worldView;
    bool worldViewDirty;
    bool insideFrame;
    int32_t cubemapFace, mipLevel, depthSlice, furtherTargetWord;
    int32_t singlePassStereo;
    bool flipProjectionY;
    bool userInvertWinding;
    int32_t forcedCullMode;
    float depthBias, slopeDepthBias;
};

// Built-in matrix slots of the device projection and the view state.
enum
{
    kBuiltinMatrixProjection = 0,
    kBuiltinMatrixView = 1,
    kBuiltinMatrixInvView = 2,
    kBuiltinMatrixViewProj = 3,
};

// Silences unused-parameter warnings of generated default bodies.
template <typename... T> inline void GfxDeviceUnused(const T&...) {}

#define TARVO_GFX_DECLARE_BACKEND(ret, name, params, args, fallback) virtual ret name params = 0;
#define TARVO_GFX_DECLARE_BASE(ret, name, params, args, fallback) virtual ret name params;
#define TARVO_GFX_DECLARE_NOOP(ret, name, params, args, fallback)                                                      \
    virtual ret name params                                                                                            \
    {                                                                                                                  \
        GfxDeviceUnused args;                                                                                          \
        return fallback;                                                                                               \
    }
#define TARVO_GFX_DECLARE_OP(kind, ret, name, params, args, fallback)                                                  \
    TARVO_GFX_DECLARE_##kind(ret, name, params, args, fallback)

class GfxDevice
{
  public:
    explicit GfxDevice(MemLabel label = kMemGfxDevice);
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    TARVO_GFX_DEVICE_OPERATIONS(TARVO_GFX_DECLARE_OP)

    // Non-virtual services of the base.
    MemLabel GetMemLabel() const { return m_MemLabel; }
    // Unique to this device object for the process (never 0): what a cache keys a device by when a
    // later device may take the same address.
    uint32_t GetDeviceSerial() const { return m_DeviceSerial; }
    int GetRenderer() const { return m_Renderer; }
    void SetRenderer(int renderer) { m_Renderer = renderer; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    void SetInsideFrame(bool inside) { m_InsideFrame = inside; }
    int GetMaxQueuedFrames() const { return m_MaxQueuedFrames; }
    int GetGlobalStencilRefBits() const { return m_GlobalStencilRefBits; }
    int GetStencilRef() const { return m_StencilRef; }
    bool GetInvertWinding() const { return m_UserInvertWinding; }
    int GetForcedCullMode() const { return m_ForcedCullMode; }
    bool GetFlipProjectionY() const { return m_FlipProjectionY; }
    uint32_t GetTransformDirtyFlags() const { return m_TransformDirty; }
    void ClearTransformDirtyFlags() { m_TransformDirty = 0; }
    int GetSinglePassStereo() const { return m_SinglePassStereo; }
    int GetActiveCubemapFace() const { return m_ActiveCubemapFace; }
    int GetActiveMipLevel() const { return m_ActiveMipLevel; }
    int GetActiveDepthSlice() const { return m_ActiveDepthSlice; }
    // Set by devices that bind programs through prepared parameter blocks on the owning thread
    // (every threadable back end); only the client takes SetShadersMainThread.
    bool UsesParameterBlocks() const { return m_UsesParameterBlocks; }
    // Set only by the device client; answers what a type test would, at the cost of a load.
    bool IsDeviceClient() const { return m_IsDeviceClient; }
    // Room for the parameter blocks a set-pass prepares on the device's own thread: rebuilt by
    // every set-pass and read only before it returns, so it is kept instead of made anew.
    dynamic_array<uint8_t>& GetShaderScratch() { return m_ShaderScratch; }

    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_Builtins; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_Builtins; }
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    const GfxDeviceStats& GetSavedFrameStats() const { return m_SavedStats; }

    // Validating entry point; SetRenderTargetsImpl binds.
    void SetRenderTargets(const RenderTargetSetup& setup);
    RenderSurfaceHandle CreateAliasedRenderSurface(TextureID texture, const RenderSurfaceBase* source);

    // Lazily created; concurrent first calls create one.
    DynamicVBO* GetDynamicVBO();
    void ReleaseDynamicVBO();
    void AddBufferToDevice(GfxBuffer* buffer);
    void RemoveBufferFromDevice(GfxBuffer* buffer);
    size_t GetBufferCount() const;
    // Constant vertex streams for channels a mesh lacks; kind 0 (white, zero) or 1 (normal, tangent).
    GfxBuffer* GetDefaultVertexBuffer(int kind, int vertexCount, int& stride);
    // Changes whenever a default vertex buffer is made or replaced: buffers kept from an earlier
    // call are still the device's while it is unchanged.
    uint32_t GetDefaultVertexBufferGeneration() const { return m_DefaultVertexBufferGeneration; }
    void ReleaseBaseResources();
    // Bit 2 textures, bit 1 shaders (not possible here: logged), bit 0 render textures.
    void ReloadDeviceResources(uint32_t flags);

    ImmediateModeState* GetImmediateModeState() { return m_Immediate; }

    // Geometry jobs (device thread). A handle is valid until it is released or the frame ends.
    GeometryJobHandle AllocateGeometryJobHandle();
    bool IsGeometryJobHandleValid(GeometryJobHandle handle) const;
    // Waits for the last set of dynamic geometry jobs and commits its chunk, once. The dynamic
    // vertex buffer calls it before it draws or releases a chunk.
    void FinishDynamicGeometryJobs();

  protected:
    void SetUsesParameterBlocks(bool uses) { m_UsesParameterBlocks = uses; }
    void MarkAsDeviceClient() { m_IsDeviceClient = true; }
    // The device that computes the device projection: the real device once one exists.
    GfxDevice& GetRealGfxDeviceOrThis();
    // Waits for the task's job and commits its buffers.
    void EndGeometryJob(uint32_t taskIndex);

    MemLabel m_MemLabel;
    uint32_t m_DeviceSerial;
    BuiltinShaderParamValues m_Builtins;
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_ProjectionMatrix;
    Matrix4x4f m_WorldViewMatrix;
    bool m_WorldViewDirty = false;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    bool m_InsideFrame = false;
    int32_t m_ActiveCubemapFace = -1;
    int32_t m_ActiveMipLevel = 0;
    int32_t m_ActiveDepthSlice = 0;
    int32_t m_FurtherTargetWord = 0;
    int32_t m_SinglePassStereo = 0;
    GfxBuffer* m_DefaultVertexBuffers[2] = {nullptr, nullptr};
    uint32_t m_DefaultVertexBufferGeneration = 0;
    float m_DepthBias = 0.0f;
    float m_SlopeDepthBias = 0.0f;
    int32_t m_GlobalStencilRefBits = 0;
    int32_t m_StencilRef = 0;
    bool m_FlipProjectionY = false;
    bool m_UserInvertWinding = false;
    int32_t m_ForcedCullMode = -1;
    uint32_t m_TransformDirty = 0;
    int32_t m_Renderer = 4;
    int32_t m_MaxQueuedFrames = 0;
    int32_t m_ClientCopiedValue = 0;
    bool m_UsesParameterBlocks = false;
    bool m_IsDeviceClient = false;
    dynamic_array<uint8_t> m_ShaderScratch{kMemGfxDevice};
    RenderSurfaceHandle m_BackBufferColor = nullptr;
    RenderSurfaceHandle m_BackBufferDepth = nullptr;
    ImmediateModeState* m_Immediate = nullptr;
    DynamicVBO* volatile m_DynamicVBO = nullptr;
    GfxBuffer* m_BufferListHead = nullptr;
    GeometryJobTasks* m_GeometryJobs = nullptr;

    struct DynamicBatchState
    {
        bool active;
        uint32_t shaderChannels, meshChannels, stride, vertexCapacity, indexCapacity;
        GfxPrimitiveType topology;
        VertexDeclaration* declaration;
        uint32_t vertices, indices, meshes;
        uint16_t lastIndex;
        uint64_t startTicks;
    };
    DynamicBatchState m_DynamicBatch = {};
    DynamicVBOChunk* m_DynamicBatchChunk = nullptr;
};

// Inline: the null device's ApplyPass does what these do without a call.
inline void GfxDevice::SetStencilRef(int stencilRef)
{
    m_StencilRef = stencilRef;
}

inline void GfxDevice::CountSetPassCall()
{
    m_Stats.renderThread.setPassCalls++;
}

// Process-wide device access. The current device is read inline (every set-pass asks for it); only
// SetGfxDevice writes it.
extern GfxDevice* g_GfxDevice;
inline GfxDevice& GetGfxDevice()
{
    return *g_GfxDevice;
}
GfxDevice* GetGfxDevicePtr();
bool IsGfxDeviceCreated();
GfxDevice& GetRealGfxDevice();
bool IsRealGfxDeviceThread();
void SetGfxDevice(GfxDevice* device);
void SetRealGfxDevice(GfxDevice* device);
void SetRealGfxDeviceThreadOwnership();
// The global shader state's job flag: GetRenderJobCount answers the worker count while it is set.
void SetGfxRenderJobsEnabled(bool enabled);
// What ReloadDeviceResources runs for bit 2: the texture system (above this layer) installs its
// reload of every texture at start-up and removes it at shut-down.
using ReloadTexturesFunc = void (*)();
void SetReloadTexturesHook(ReloadTexturesFunc reload);

// Converts a rectangle between top-left and bottom-left origins of a target of the given height.
void FlipRectInTarget(RectInt& rect, int targetHeight);
