#pragma once
// The Metal device: the engine's GfxDevice over the Metal stand-in. Creation and capabilities,
// buffers and the dynamic vertex buffer (GfxDeviceMetal.cpp), frames, command buffers and render
// passes (GfxDeviceMetalFrames.cpp), textures, render surfaces and readbacks
// (GfxDeviceMetalTextures.cpp). Programs, constants, vertex declarations and draws are not here
// yet: state setters keep what they are given and draws do nothing. Only the thread that holds the
// device calls it; command-buffer completion runs on the stand-in's completion thread and touches
// only the frame counters and the frames-in-flight semaphore.
#include "Platform/Metal/Metal.h"
#include "Runtime/Core/Threads/CountingSemaphore.h"
#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetalFactory.h"
#include "Runtime/GfxDevice/Metal/MetalBuffers.h"
#include "Runtime/GfxDevice/Metal/MetalConstants.h"
#include "Runtime/GfxDevice/Metal/MetalInternalShaders.h"
#include "Runtime/GfxDevice/Metal/MetalPipelines.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// A strong reference in a record that the base allocates and frees as plain memory: null or a
// reference of its own (see AssignSurfaceTexture).
typedef MTLRef<MTLTexture>* SurfaceTextureRef;

// The Metal render-surface record (colour 56 bytes, depth 80).
struct RenderSurfaceMetal : RenderSurfaceBase
{
    SurfaceTextureRef texture;
    int32_t flagsWord; // bit 2: single-sample fallback
    SurfaceTextureRef resolveOrStencil;
};
struct RenderDepthSurfaceMetal : RenderSurfaceMetal
{
    int32_t depthFormat; // 0 none, 1 depth, 2 depth and stencil
    SurfaceTextureRef singleSampleDepth;
    SurfaceTextureRef singleSampleStencil;
};
static_assert(sizeof(RenderSurfaceMetal) == 56, "Metal colour surface record");
static_assert(sizeof(RenderDepthSurfaceMetal) == 80, "Metal depth surface record");

enum
{
    kSurfaceFlagFallback = 4,
    kSurfaceCreateMipmapped = 2,
    kSurfaceCreateSRGB = 4,
    kSurfaceCreateNoStorage = 64,
    kSurfaceCreateAutoMips = 128,
};

void AssignSurfaceTexture(SurfaceTextureRef& slot, const MTLRef<MTLTexture>& texture);
inline MTLRef<MTLTexture> SurfaceTexture(SurfaceTextureRef slot)
{
    return slot != nullptr ? *slot : nullptr;
}
// The texture without taking a reference (per-draw reads of its format).
inline const MTLTexture* SurfaceTexturePointer(SurfaceTextureRef slot)
{
    return slot != nullptr ? slot->get() : nullptr;
}

// Engine texture format -> Metal pixel format (sRGB variant where one exists); 0 when none. The
// format the data is converted to first comes back in convertedFormat.
uint32_t MetalPixelFormatForTextureFormat(int format, bool sRGB, int& convertedFormat);
// Render-texture format -> Metal pixel format; 0 for formats without colour storage.
uint32_t MetalPixelFormatForRenderTextureFormat(int format, bool sRGB);

// A vertex declaration: a copy of the channel layout; the engine's handle is this object.
class VertexDeclarationMetal
{
  public:
    explicit VertexDeclarationMetal(const VertexChannelLayout& layout) : m_Layout(layout) {}
    const VertexChannelLayout& GetLayout() const { return m_Layout; }
    static VertexDeclarationMetal* FromHandle(VertexDeclaration* handle)
    {
        return reinterpret_cast<VertexDeclarationMetal*>(handle);
    }
    VertexDeclaration* ToHandle() { return reinterpret_cast<VertexDeclaration*>(this); }

  private:
    VertexChannelLayout m_Layout;
};

class VertexDeclarationCacheMetal : public VertexDeclarationCache
{
  public:
    ~VertexDeclarationCacheMetal() override;

  protected:
    VertexDeclaration* CreateDeclaration(const VertexChannelLayout& layout) override;
    void DestroyDeclaration(VertexDeclaration* declaration) override;
};

// A texture's sampler key: 4 bytes zero, filter (0 point, 1 bilinear, 2 trilinear), wrap (0 repeat,
// 1 clamp), anisotropy, flags; compared bytewise.
typedef std::array<uint8_t, 8> MetalSamplerKey;

// A compute program: its pipeline and thread-group size (the engine's handle is this record).
struct ComputeProgramMetal
{
    MTLRef<MTLComputePipelineState> pipeline;
    uint32_t threadGroup[3] = {1, 1, 1};
};

// The device's command state: the frame's command buffer, the open render encoder (compute
// encoders are not made yet) and the descriptor of the current render pass.
struct MetalCommandState
{
    MTLRef<MTLCommandBuffer> commandBuffer;
    MTLRef<MTLRenderCommandEncoder> renderEncoder;
    MTLRenderPassDescriptor renderPassDescriptor;
};

class GfxDeviceMetal : public GfxThreadableDevice
{
  public:
    GfxDeviceMetal(MemLabel label, const MTLRef<MTLDevice>& device);
    ~GfxDeviceMetal() override;

    // The live Metal device (behind a client the engine's device is the client); null when none.
    static GfxDeviceMetal* GetCurrent();

    MTLDevice& GetMetalDevice() { return *m_Device; }
    MetalScratchBuffer& GetScratchRing() { return *m_ScratchRing; }
    const MTLRef<MTLCommandBuffer>& GetCurrentCommandBuffer() const { return m_Command.commandBuffer; }
    const MTLRef<MTLRenderCommandEncoder>& GetRenderEncoder() const { return m_Command.renderEncoder; }
    bool IsInPass() const { return m_InPass; }
    const RenderTargetSetup& GetActiveSetup() const { return m_Active; }
    // The texture registered under the ID (null when none).
    MTLRef<MTLTexture> GetTexture(TextureID texture) const;
    size_t GetTextureCount() const;
    CountingSemaphore& GetFramesInFlight() { return m_FramesInFlight; }
    // How grabs went: a GPU blit (same pixel format) or a CPU readback (tests).
    int GetGrabBlitCount() const { return m_GrabBlits; }
    int GetGrabReadbackCount() const { return m_GrabReadbacks; }

    // The thread that holds the device: its creator, until a render thread takes it (or the
    // client hands it over for a while); none between a release and the next acquire.
    void AcquireDeviceOnThisThread() override { m_Holder.store(std::this_thread::get_id()); }
    void ReleaseDeviceFromThisThread() override { m_Holder.store(std::thread::id()); }
    bool IsHeldByThisThread() const { return m_Holder.load() == std::this_thread::get_id(); }

    // --- Command state (GfxDeviceMetalFrames.cpp) ---
    void StartCommandBuffer();
    void EnsureCommandBuffer();
    void CommitCommandBuffer(bool wait);
    void EndComputeEncoder();
    void OpenRenderEncoder(const MTLRenderPassDescriptor& descriptor);
    void EndRenderEncoder();
    void BeginRenderPass(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil);
    void EnsureRenderPass();
    void EndRenderPass();
    void SetActiveRenderTargets(const RenderTargetSetup& setup);

    // --- Creation and constant answers (GfxDeviceMetal.cpp) ---
    bool IsValidState() override { return true; }
    bool CanRenderFrame() override { return true; }
    void FinishRendering() override {}
    void RecreateDeviceResources() override {}
    void SetShadersOnRenderThread(GpuProgram* const* programs, const GpuProgramParameters* const* params,
                                  const uint8_t* const* values) override;
    void ApplyShaderProperties(const ShaderPropertySheet& properties) override;
    bool IsShaderActive(int stage) override;
    void DestroySubProgram(Pallastre::SubProgram* subProgram) override;
    void PrepareForDraw() override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override;
    void CommitVertexDeclarations() override;
    // The cached sampler state of the key, made on first use.
    MTLRef<MTLSamplerState> GetSamplerState(const MetalSamplerKey& key);
    size_t GetSamplerStateCount() const { return m_Samplers.size(); }
    MetalConstantBufferSet& GetConstants() { return m_Constants; }
    const MetalBuiltinMatrixSlot& GetBuiltinMatrixSlot(int kind) const { return m_MatrixSlots[kind]; }
    GpuProgram* GetCurrentProgram(int stage) const { return m_Programs[stage]; }

    // --- Pipeline and depth-stencil caches (GfxDeviceMetalPipelines.cpp) ---
    // Null without both programs (nothing cached) or after a failed creation (cached as null).
    // The cached state (null for a failed or impossible key); valid until the cache changes.
    const MTLRef<MTLRenderPipelineState>& GetPipelineState(const MetalPipelineStateKey& key);
    MTLRef<MTLComputePipelineState> GetComputePipelineState(const MTLRef<MTLFunction>& function);
    MTLRef<MTLDepthStencilState> GetDepthStencilState(const MetalDepthStencilKey& key);
    size_t GetPipelineCount() const { return m_Pipelines.size(); }
    // --- Compute programs and random-write targets (GfxDeviceMetalCompute.cpp) ---
    // Null (one message) for data under 12 bytes, a source that does not compile or lacks
    // "computeMain", or a thread group above the device's limit.
    ComputeProgramHandle* CreateComputeProgram(const uint8_t* source, size_t size) override;
    void DestroyComputeProgram(ComputeProgramHandle*& program) override;
    // An index outside 0..7 is refused with one error.
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasRandomWriteTargets() override { return m_RandomWriteHighest >= 0; }
    // Compute work goes to a compute encoder on the frame's command buffer: SetComputeProgram ends
    // the render pass and opens it, UpdateComputeResources binds buffer i at index i (marked
    // written by the command buffer) and each texture at its unit's low 16 bits, DispatchComputeProgram dispatches and
    // ends it. A read or write of a buffer a dispatch wrote first commits and waits (a new command buffer follows).
    void SetComputeProgram(ComputeProgramHandle* program) override;
    void UpdateComputeResources(int textureCount, const GfxTextureBinding* textures, int bufferCount,
                                const ComputeBufferID* buffers) override;
    // Compute constants live in the frame's constant blocks: buffer i (bind index 0..30; a negative
    // one is skipped) takes sizes[i] bytes from data + dataOffsets[i], bound at its index.
    void UpdateComputeConstantBuffers(int count, const ComputeBufferID* buffers, uint32_t dirtyMask,
                                      const uint8_t* data, const uint32_t* sizes, const uint32_t* dataOffsets,
                                      const int* bindIndices) override;
    bool DispatchComputeProgram(ComputeProgramHandle* program, int groupsX, int groupsY, int groupsZ) override;
    const MTLRef<MTLComputeCommandEncoder>& GetComputeEncoder() const { return m_ComputeEncoder; }
    // Indirect work: with the indirect capability the arguments stay in the compute buffer (after
    // its counter); without it they are read when the work is encoded, after waiting for the GPU
    // work that wrote them.
    bool DispatchComputeProgramIndirect(ComputeProgramHandle* program, ComputeBufferID argumentsBufferID,
                                        uint32_t offset) override;
    void DrawNullGeometryIndirect(int topology, ComputeBufferID argumentsBufferID, uint32_t offset) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, GfxBuffer* const* vertexBuffers, int streamCount,
                             VertexDeclaration* vertexDeclaration, uint32_t inputMask, int topology,
                             ComputeBufferID argumentsBufferID, uint32_t offset) override;
    // 16-bit indices from firstIndex (the interface's last argument) x 2 bytes.
    void DrawProceduralIndexed(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                               int firstIndex) override;
    void DrawProceduralIndexedIndirect(int topology, GfxBuffer* indexBuffer, ComputeBufferID argumentsBufferID,
                                       uint32_t offset) override;

    // The device's own programs (MetalInternalShaders.h).
    BlitProgramMetal& GetBlitProgram() { return m_Blit; }
    ClearProgramsMetal& GetClearPrograms() { return m_Clear; }
    size_t GetDepthStencilStateCount() const { return m_DepthStencilStates.size(); }

    // Render state: kept, applied by the draw path of the next stage.
    GfxBlendState* CreateBlendState(const GfxBlendDesc& desc) override;
    GfxDepthState* CreateDepthState(const GfxDepthDesc& desc) override;
    GfxStencilState* CreateStencilState(const GfxStencilDesc& desc) override;
    GfxRasterState* CreateRasterState(const GfxRasterDesc& desc) override;
    // --- Render state and draws (GfxDeviceMetalDraw.cpp): setters record, the next draw applies
    // what changed ---
    void SetBlendState(const GfxBlendState* state) override
    {
        m_PipelineMemo.valid = m_PipelineMemo.valid && state == m_Blend;
        m_Blend = state;
    }
    void SetRasterState(const GfxRasterState* state) override;
    void SetDepthState(const GfxDepthState* state) override;
    void SetStencilState(const GfxStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enabled) override { m_SRGBWrite = enabled; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetWireframe(bool enabled) override;
    bool GetWireframe() override { return m_Wireframe; }
    void SetNegativeScaleWinding(bool negativeScale) override;
    void SetInvertWinding(bool invert) override;
    void SetForcedCullMode(int cullMode) override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void SetFlipProjectionY(bool flip) override;
    void InvalidateState() override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() override { return m_ScissorEnabled; }
    RectInt GetScissorRect() override { return m_Scissor; }
    void SetTextures(int stage, int count, const GfxTextureBinding* bindings) override;
    void DrawBuffers(GfxBuffer* indexBuffer, GfxBuffer* const* vertexBuffers, const int* strides, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override;
    void DrawNullGeometry(int topology, int vertexCount, int instanceCount) override;
    // The viewport and scissor as the pass takes them (flipped on the back buffer).
    const RectInt& GetPassViewport() const { return m_PassViewport; }
    const RectInt& GetPassScissor() const { return m_PassScissor; }

    // --- Buffers (GfxDeviceMetal.cpp) ---
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeBufferHandle(GfxBuffer* buffer) override;
    DynamicVBO* CreateDynamicVBO() override;
    void CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID buffer) override;
    // Both clamp to the buffer's data size (one warning each time they do).
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) override;
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override;
    // Only for a buffer with a counter: the 32-bit value at its start.
    void SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value) override;
    // A blit of the source's counter into the destination's data at the offset (refused, with one
    // error, past the destination's data).
    void CopyComputeBufferCount(ComputeBufferID sourceID, ComputeBufferID destinationID, uint32_t offset) override;
    void* GetNativeDevicePointer() override { return m_Device.get(); }
    // The buffer's MTLBuffer with its storage stamped with the current frame; null for an unknown ID.
    void* GetNativeComputeBufferPointer(ComputeBufferID buffer) override;
    ComputeBufferMetal* FindComputeBuffer(ComputeBufferID buffer) const;

    // --- Frames and passes (GfxDeviceMetalFrames.cpp) ---
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;
    int GetActiveRenderTargetCount() override;
    void SetBackBufferColorDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    void DiscardContents(RenderSurfaceHandle surface) override;
    void SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags) override;
    void Clear(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;

    // --- Textures, surfaces and readbacks (GfxDeviceMetalTextures.cpp) ---
    void SetTextureParams(TextureID texture, TextureDimension dimension, const GfxTextureParams& params) override;
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, size_t dataSize, int width,
                         int height, int format, int mipCount, uint32_t uploadFlags, int usageMode,
                         int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mip, int x, int y,
                                int width, int height, int format) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize, int width,
                           int format, int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth,
                         int format, int mipCount, uint32_t uploadFlags) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t sliceSize, int width, int height,
                              int sliceCount, int format, int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, TextureDimension dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    intptr_t GetNativeTexturePointer(TextureID texture) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void GenerateRenderSurfaceMips(RenderSurfaceHandle surface) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int sourceUnused, TextureID destination,
                            int destinationElement, int destinationMip, int destinationUnused) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width,
                           int height, TextureID destination, int destinationElement, int destinationMip,
                           int destinationX, int destinationY) override;
    size_t GetRenderSurfaceStructSize(bool isColor) override;
    // Records are counted while they live (the device's own, the shell's wraps, the client's back
    // ends), so that code handed a surface on the device's thread can tell one of them.
    RenderSurfaceHandle AllocRenderSurface(bool isColor) override;
    void DeallocRenderSurface(RenderSurfaceHandle surface) override;
    bool IsOwnSurface(const RenderSurfaceBase* surface) const { return m_OwnSurfaces.count(surface) != 0; }
    bool CreateColorSurfaceStorage(RenderSurfaceHandle surface, int format) override;
    bool CreateDepthSurfaceStorage(RenderSurfaceHandle surface, int depthFormat) override;
    void DestroyRenderSurfaceStorage(RenderSurfaceHandle surface) override;
    void CopyRenderSurfaceDesc(RenderSurfaceHandle destination, const RenderSurfaceBase* source) override;
    void SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name) override;
    bool ReadbackScreenPixels(int x, int y, int width, int height, uint8_t* rgba) override;
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destinationX,
                       int destinationY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    int GetDefaultRenderTextureFormat() override { return 0; }
    int GetDefaultHDRRenderTextureFormat() override { return 2; }

    // Wraps a texture made elsewhere (the drawable, the shell's targets) as a surface record:
    // `existing` is updated in place, null makes a record. Keeps a reference to the textures.
    RenderSurfaceBase* WrapNativeSurface(RenderSurfaceBase* existing, bool color, const MTLRef<MTLTexture>& texture,
                                         const MTLRef<MTLTexture>& resolveOrStencil, int width, int height,
                                         int samples);
    void DestroyNativeSurface(RenderSurfaceBase* surface);
    // Registers a texture under the ID (a new one from AllocateTextureID when 0); answers the ID.
    TextureID RegisterNativeTextureID(TextureID texture, const MTLRef<MTLTexture>& native);

    // Reads a region of the surface (colour target, resolve texture first) into RGBA8 rows, top
    // row first unless flipped; commits and waits for the GPU first. False without a texture.
    bool ReadSurfacePixels(RenderSurfaceBase* surface, int x, int y, int width, int height, int imageFormat,
                           void* destination, int destinationRowBytes);

  private:
    struct TextureRecord
    {
        MTLRef<MTLTexture> texture;
        uint8_t samplerKey[8];
    };
    void UploadTexture(TextureID texture, TextureDimension dimension, int format, const uint8_t* data, size_t dataSize,
                       int width, int height, int depthOrSlices, int mipCount, int colorSpace, size_t faceStride);
    void RegisterTexture(TextureID texture, const MTLRef<MTLTexture>& native, uint8_t samplerFlags);
    MTLRef<MTLTexture> CreateSurfaceTexture(RenderSurfaceMetal& surface, uint32_t pixelFormat, uint32_t usage);
    void CopyTextureImpl(TextureID source, int sourceElement, int sourceMip, int x, int y, int width, int height,
                         TextureID destination, int destinationElement, int destinationMip, int dx, int dy,
                         bool wholeElements, bool region);
    RenderSurfaceMetal* ActiveColor(int index) const;

    MTLRef<MTLDevice> m_Device;
    MetalCommandState m_Command;
    CountingSemaphore m_FramesInFlight{0, 4};
    MetalScratchBuffer* m_ScratchRing = nullptr;
    MTLRef<MTLBuffer> m_DefaultVertexStream;
    // Passes.
    RenderTargetSetup m_Active = {};
    bool m_InPass = false;
    RectInt m_Viewport;
    RectInt m_Scissor;
    bool m_ScissorEnabled = false;
    uint32_t m_LastBackBufferRefresh = 0xFFFFFFFFu;
    bool m_NegativeScale = false, m_Wireframe = false, m_SRGBWrite = false;
    RenderSurfaceMetal* m_BackColor = nullptr;
    RenderDepthSurfaceMetal* m_BackDepth = nullptr;
    // State.
    friend struct ClearProgramsMetal; // saves and restores it around its quad
    std::map<std::string, void*> m_StateObjects;
    const GfxBlendState* m_Blend = nullptr;
    const GfxRasterState* m_Raster = nullptr;
    const GfxDepthState* m_Depth = nullptr;
    const GfxStencilState* m_Stencil = nullptr;
    GpuProgram* m_Programs[kShaderTypeCount] = {};
    const GpuProgramParameters* m_Params[kShaderTypeCount] = {};
    MetalConstantBufferSet m_Constants;
    MetalBuiltinMatrixSlot m_MatrixSlots[kGpuProgramPerDrawMatrixCount];
    VertexDeclarationCacheMetal m_VertexDeclarations;
    std::map<MetalSamplerKey, MTLRef<MTLSamplerState>> m_Samplers;
    dynamic_array<uint8_t> m_GivenValues{kMemGfxDevice};
    std::map<MetalPipelineStateKey, MTLRef<MTLRenderPipelineState>, MetalKeyLess<MetalPipelineStateKey>> m_Pipelines;
    std::map<const MTLFunction*, MTLRef<MTLComputePipelineState>> m_ComputePipelines;
    std::vector<MTLRef<MTLFunction>> m_ComputeFunctions; // keeps the keys' functions alive
    std::map<MetalDepthStencilKey, MTLRef<MTLDepthStencilState>, MetalKeyLess<MetalDepthStencilKey>>
        m_DepthStencilStates;
    int32_t m_RandomWriteTextures[8] = {};
    ComputeBufferID m_RandomWriteBuffers[8] = {};
    int m_RandomWriteHighest = -1;
    void BindRandomWriteTargets();
    // Waits for the GPU work that wrote the buffer (the current command buffer is committed first).
    void WaitForComputeWriter(ComputeBufferID buffer);
    MTLRef<MTLComputeCommandEncoder> m_ComputeEncoder;
    ComputeProgramMetal* m_CurrentCompute = nullptr;
    std::map<ComputeBufferID, std::weak_ptr<MTLCommandBuffer>> m_ComputeWriters;
    std::vector<std::pair<ComputeBufferID, int>> m_ComputeBound;
    // Reads three uint32 of arguments at 4 + offset of the buffer, waiting for its writer first;
    // false when the buffer is missing or too short.
    bool ReadIndirectArguments(ComputeBufferID buffer, uint32_t offset, uint32_t arguments[3]);
    void BindComputeBuffer(ComputeBufferID id, int index);
    BlitProgramMetal m_Blit;
    ClearProgramsMetal m_Clear;
    decltype(m_Pipelines)::iterator m_LastPipelineHit = m_Pipelines.end();
    void RemovePipelinesOf(const GpuProgram* program);
    // Draw preparation: the pipeline for the current programs and targets, then the changed
    // state; false (the draw is skipped) without a pipeline state.
    bool PrepareDraw(const VertexDeclaration* declaration, const int* strides, int streamCount, int& firstIndex,
                     bool& readsMissing);
    // The depth-stencil, raster and texture state the pipeline's draw still lacks; true.
    bool FinishDrawState();
    bool BindTexture(int stage, int unit, int samplerUnit, int32_t textureID);
    RectInt FlippedOnBackBuffer(const RectInt& rect) const;
    void CountDraw(int topology, int count, int instances, bool firstOfCall);
    bool m_RasterDirty = true;
    bool m_DepthStencilDirty = true;
    bool m_TexturesRebind = true;
    bool m_InvertWinding = false;
    int32_t m_ForcedCull = -1;
    MTLRef<MTLRenderPipelineState> m_CurrentPipeline;
    // The last draw's own pipeline inputs (the rest, programs, blend and depth states and targets,
    // clear `valid` when they change, as does every new pass) and what they gave: a draw that
    // repeats them keeps the current pipeline without building its key.
    struct PipelineMemo
    {
        bool valid = false;
        const VertexDeclaration* declaration = nullptr;
        uint32_t strides = 0; // the four streams' low stride bytes, stream 0 lowest
        int firstIndex = 0;
        bool readsMissing = false;
    } m_PipelineMemo;
    // The vertex streams bound in the current pass at the current programs' stream indices
    // (cleared with the pass, the programs and any other binding there), so draws in a row with
    // the same streams and base vertex bind them once.
    struct BoundStream
    {
        const MTLBuffer* buffer = nullptr;
        size_t offset = 0;
    } m_BoundStreams[4];
    void ForgetBoundStreams()
    {
        for (BoundStream& s : m_BoundStreams)
            s = BoundStream();
    }
    RectInt m_PassViewport;
    RectInt m_PassScissor;
    void ApplyValueStream(int stage, const uint8_t* values);
    void WriteBuiltinMatrix(int kind, const Matrix4x4f& matrix);
    int32_t m_BoundTextures[kShaderTypeCount][32] = {};
    // Textures.
    mutable ReadWriteSpinLock m_TextureLock;
    std::unordered_map<int32_t, TextureRecord> m_Textures;
    std::map<ComputeBufferID, ComputeBufferMetal*> m_ComputeBuffers;
    std::unordered_set<const RenderSurfaceBase*> m_OwnSurfaces;
    std::atomic<std::thread::id> m_Holder{std::this_thread::get_id()};
    int m_GrabBlits = 0;
    int m_GrabReadbacks = 0;
};

// Makes GfxDevice::CreateGpuProgram build Metal programs (types 23, 24) on the live Metal device.
void InstallMetalProgramFactory();
void RemoveMetalProgramFactory();

// The current command buffer of the live Metal device, for the shell's present step (null when
// none).
MTLRef<MTLCommandBuffer> GetMetalCurrentCommandBuffer();
