#pragma once
// The OpenGL ES device: the engine's GfxDevice over one GLWrapperGLES. Its operations are split by
// responsibility over several files (named beside each group below); each group keeps its own
// members at the end of the class. Only the thread that holds the device calls it.
#include "Runtime/GfxDevice/GLES/DeviceStateObjectsGLES.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/GLES/TextureRegistryGLES.h"
#include "Runtime/GfxDevice/GLES/VertexDeclarationGLES.h"
#include "Runtime/GfxDevice/GfxThreadableDevice.h"

#include <map>

class ContextRegistryGLES;
class DataBufferGLES;
struct GpuBufferParameter;
class FramebufferCacheGLES;
class FramebufferCacheGroupGLES;
class GlslGpuProgramGLES;
class TextureBlitProgramGLES;
struct ContextEntryGLES;
struct RenderSurfaceGLES;
struct TextureUploadDesc;

class GfxDeviceGLES : public GfxThreadableDevice
{
  public:
    explicit GfxDeviceGLES(MemLabel label = kMemGfxDevice);
    ~GfxDeviceGLES() override;

    // Context level: 1 ES 2.0, 2 ES 3.0, 3 ES 3.1, 4 ES 3.1 AEP (lowered to what the driver
    // offers). Always true once it returns.
    bool Init(int level);
    GLWrapperGLES& GetApi() { return m_Api; }

    // --- Creation, contexts and frames (GfxDeviceGLES.cpp) ---
    bool CanRenderFrame() override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override;
    void FinishRendering() override;
    void RecreateDeviceResources() override;
    void InvalidateState() override;
    void BeginPluginRendering() override;
    void EndPluginRendering() override;
    int GetRendererApiLevel() override;
    bool HandleInvalidState() override;
    void Flush() override;
    void AcquireDeviceOnThisThread() override;
    void ReleaseDeviceFromThisThread() override;
    // Makes the context of `handle` current for the device (kMasterContextHandleGLES: the master).
    void SetActiveContext(PlatformContextGLES handle);
    // After a lost context: GL objects are gone; drops every record of them and starts over.
    void ReloadContextResources();
    ContextRegistryGLES* GetContextRegistry() const { return m_Contexts; }
    // The current context's framebuffer cache (null before Init).
    FramebufferCacheGLES* GetCurrentFramebufferCache() const;
    // The record shared by the back end's state and draw code.
    StateRecordGLES& GetStateRecord() { return m_State; }

    // --- Fixed-function state (GfxDeviceGLESState.cpp) ---
    GfxBlendState* CreateBlendState(const GfxBlendDesc& desc) override;
    GfxDepthState* CreateDepthState(const GfxDepthDesc& desc) override;
    GfxStencilState* CreateStencilState(const GfxStencilDesc& desc) override;
    GfxRasterState* CreateRasterState(const GfxRasterDesc& desc) override;
    void SetBlendState(const GfxBlendState* state) override;
    void SetRasterState(const GfxRasterState* state) override;
    void SetDepthState(const GfxDepthState* state) override;
    void SetStencilState(const GfxStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enabled) override;
    bool GetSRGBWrite() override;
    void SetWireframe(bool enabled) override;
    bool GetWireframe() override;
    void SetNegativeScaleWinding(bool negativeScale) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() override;
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() override;
    RectInt GetScissorRect() override;
    void SetInvertWinding(bool invert) override;
    void SetForcedCullMode(int cullMode) override;
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void BlendBarrier() override;
    void SetFlipProjectionY(bool flip) override;
    size_t GetStateObjectCount() const { return m_State.objects.Count(); }

    // --- Shader binding and draw submission (GfxDeviceGLESDraw.cpp) ---
    void SetShadersOnRenderThread(GpuProgram* const* programs, const GpuProgramParameters* const* params,
                                  const uint8_t* const* values) override;
    void ApplyShaderProperties(const ShaderPropertySheet& properties) override;
    void UpdateConstantBuffer(int id, size_t size, const void* data) override;
    bool IsShaderActive(int stage) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void PrepareForDraw() override;
    void DrawBuffers(GfxBuffer* indexBuffer, GfxBuffer* const* vertexBuffers, const int* strides, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, GfxBuffer* const* vertexBuffers, int streamCount,
                             VertexDeclaration* declaration, uint32_t channelMask, int topology,
                             ComputeBufferID argsBuffer, uint32_t byteOffset) override;
    void DrawNullGeometry(int topology, int vertexCount, int instanceCount) override;
    void DrawNullGeometryIndirect(int topology, ComputeBufferID argsBuffer, uint32_t offset) override;
    void DrawProceduralIndexed(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                               int startIndex) override;
    void DrawProceduralIndexedIndirect(int topology, GfxBuffer* indexBuffer, ComputeBufferID argsBuffer,
                                       uint32_t offset) override;
    DynamicVBO* CreateDynamicVBO() override;
    // How many built-in matrices PrepareForDraw uploaded since the device was made (tests).
    uint64_t GetBuiltinMatrixUploadCount(int slot) const { return m_MatrixUploads[slot]; }

    // --- GLSL programs (GfxDeviceGLESPrograms.cpp) ---
    void DestroySubProgram(Pallastre::SubProgram* subProgram) override;
    // Installs the GLSL program maker (GfxDevice::CreateGpuProgram types 2 to 8 then build
    // GlslGpuProgramGLES on this device's wrapper); ShutdownPrograms removes it. Init calls the
    // first, the destructor the second.
    void InitPrograms();
    void ShutdownPrograms();

    // --- Buffers and vertex declarations (GfxDeviceGLESBuffers.cpp) ---
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override;
    void CommitVertexDeclarations() override;
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeBufferHandle(GfxBuffer* buffer) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    // The draw path's call before each draw: binds the vertex attributes the current program reads
    // (channelMask, bit c for shader channel c, at the program's locations per channel, or at 0, 1,
    // ... in channel order without them) from the declaration and the streams (stream i =
    // vertexBuffers[i] with strides[i]); a channel whose stream was not passed reads the default
    // vertex data sized for baseVertex + vertexCount. Answers the attributes bound.
    int BindVertexStreams(uint32_t channelMask, VertexDeclaration* declaration, GfxBuffer* const* vertexBuffers,
                          const int* strides, int streamCount, int baseVertex, int vertexCount,
                          const int8_t* locations = nullptr);
    // Binds the index buffer as the element buffer (null binds none) and marks it read this frame;
    // false when it holds no GL data.
    bool BindIndexBuffer(GfxBuffer* indexBuffer);
    // At device end, before its context goes: shared samplers, texture records, the default vertex
    // buffers, the pooled data buffers and the declarations are released while GL can still delete
    // them. Every buffer the engine made must be deleted before. Idempotent; what is left at
    // destruction is freed without GL calls.
    void ReleaseBuffersAndTextures();

    // --- Texture slots, uploads and copies (GfxDeviceGLESTextures.cpp) ---
    void SetTextures(int stage, int count, const GfxTextureBinding* bindings) override;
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
    void DeleteTexture(TextureID texture) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t sliceSize, int width, int height,
                              int sliceCount, int format, int mipCount, uint32_t uploadFlags) override;
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t faceSize, int width, int cubeCount,
                                int format, int mipCount, uint32_t uploadFlags) override;
    void CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount, int colorSpace,
                             int& tileWidth, int& tileHeight) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, size_t size,
                                 int rowBytes) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, TextureDimension dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    intptr_t GetNativeTexturePointer(TextureID texture) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int sourceUnused, TextureID destination,
                            int destinationElement, int destinationMip, int destinationUnused) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width,
                           int height, TextureID destination, int destinationElement, int destinationMip,
                           int destinationX, int destinationY) override;
    void SetTextureName(TextureID texture, const char* name) override;
    // The texture-unit records and shared samplers every binding goes through (blits included).
    DeviceStateGLES& GetDeviceStateGLES() { return m_TextureUnits; }
    // The GL record of a texture ID, made if missing (GetOrCreateTextureRecordGLES); render-texture
    // storage keeps its GL texture there too, so binding, copies and deletion find it. Null for ID 0
    // or a target the context lacks.
    TextureRecordGLES* GetOrCreateTextureRecord(TextureID texture, uint32_t target);

    // --- Render surfaces, framebuffers and readbacks (GfxDeviceGLESSurfaces.cpp) ---
    void Clear(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void DiscardContents(RenderSurfaceHandle surface) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;
    int GetActiveRenderTargetCount() override;
    size_t GetRenderSurfaceStructSize(bool isColor) override;
    bool CreateColorSurfaceStorage(RenderSurfaceHandle surface, int format) override;
    bool CreateDepthSurfaceStorage(RenderSurfaceHandle surface, int depthFormat) override;
    void DestroyRenderSurfaceStorage(RenderSurfaceHandle surface) override;
    bool ReadbackScreenPixels(int x, int y, int width, int height, uint8_t* rgba) override;
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destinationX,
                       int destinationY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    void AliasRenderSurfaceStorage(RenderSurfaceHandle surface, TextureID source) override;
    void GenerateRenderSurfaceMips(RenderSurfaceHandle surface) override;
    void SetBackBufferColorDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    int GetDefaultRenderTextureFormat() override;
    int GetDefaultHDRRenderTextureFormat() override;
    void SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name) override;

    // The framebuffer cache of the current context and the headless back buffer (an RGBA8 colour
    // and a depth-stencil renderbuffer behind an FBO of the cache). Called after Init; again to
    // resize the back buffer. Until then the first surface operation sets them up at 1024 x 768.
    bool InitSurfacesGLES(int backBufferWidth, int backBufferHeight);
    // Before the context goes: the caches, the back buffer and its records. Without the device's
    // context current only memory is freed.
    void ReleaseSurfacesGLES();
    FramebufferCacheGLES& GetFramebufferCacheGLES();
    FramebufferCacheGroupGLES& GetFramebufferCacheGroupGLES();
    // Hands the cache made by InitSurfacesGLES (the first context's) to a new owner, which deletes
    // it (TARVO_DELETE, kMemGfxDevice) with its context current; it stays the current cache.
    FramebufferCacheGLES* DetachOwnFramebufferCacheGLES();
    // After a context switch: the cache of the now current context (the device's back-buffer
    // records become that cache's, its deferred deletions run).
    void SetCurrentFramebufferCacheGLES(FramebufferCacheGLES* cache);
    // The whole back buffer as RGBA8 rows, bottom row first (width x height x 4 bytes).
    bool ReadBackBufferPixelsGLES(uint8_t* rgba);
    int GetBackBufferWidthGLES();
    int GetBackBufferHeightGLES();

    // --- Display buffers of the platform shell (GfxDeviceGLESShellSurfaces.cpp) ---
    // Render surfaces over GL objects the shell owns (a renderbuffer, a texture, or none for a
    // dummy): the device draws into them and never deletes the objects. `existing` is updated in
    // place; null makes a new record. Sizes and sample counts describe the object.
    struct ShellSurfaceDescGLES
    {
        int width;
        int height;
        int samples;
    };
    RenderSurfaceBase* CreateShellSurfaceGLES(RenderSurfaceBase* existing, bool color, uint32_t texture,
                                              uint32_t renderbuffer, uint32_t glFormat,
                                              const ShellSurfaceDescGLES& desc);
    RenderSurfaceBase* CreateShellDummySurfaceGLES(RenderSurfaceBase* existing, bool color,
                                                   const ShellSurfaceDescGLES& desc);
    void DestroyShellSurfaceGLES(RenderSurfaceBase* surface);
    // The shell's framebuffer of a colour and depth pair: rendering into the pair binds it.
    void RegisterShellFramebufferGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer);
    // The back buffer becomes the pair in the shell's framebuffer (the device's own headless one
    // goes); the back buffer is made active.
    void SetShellBackBufferGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer);
    // Draws the texture-backed source over the whole system pair (its framebuffer registered).
    void BlitToShellSurfaceGLES(RenderSurfaceBase* source, RenderSurfaceBase* systemColor,
                                RenderSurfaceBase* systemDepth);
    // Binds a shell framebuffer for drawing or reading outside the device's render targets; the
    // framebuffer cache re-reads its binding before its next use.
    void BindShellFramebufferGLES(bool read, uint32_t framebuffer);
    void MarkShellBindingsChangedGLES();

    // --- Compute, random-write targets and memory barriers (GfxDeviceGLESCompute.cpp) ---
    // Without compute shaders on the context nothing is made: programs are null, buffers absent.
    // A source that does not compile or link gives null with the driver's log.
    ComputeProgramHandle* CreateComputeProgram(const uint8_t* source, size_t size) override;
    void DestroyComputeProgram(ComputeProgramHandle*& program) override;
    // The program's reflected parameters (uniforms, storage buffers with their counters, images);
    // null for null.
    static const GpuProgramParameters* GetComputeProgramParameters(const ComputeProgramHandle* program);
    // Parameter: the uniform's location in the program. More data than the uniform holds
    // sets what it holds (a warning); less sets nothing (an error).
    void SetComputeUniform(ComputeProgramHandle* program, int parameter, size_t count, const void* data) override;
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeBufferID* handles) override;
    void DestroyComputeConstantBuffers(int count, const ComputeBufferID* handles) override;
    void UpdateComputeConstantBuffers(int count, const ComputeBufferID* buffers, uint32_t dirtyMask,
                                      const uint8_t* data, const uint32_t* sizes, const uint32_t* dataOffsets,
                                      const int* bindIndices) override;
    // Textures at their unit's low 16 bits for sampling, or, with a negative unit, as images at
    // unit & 0x7FFFFFFF (written); buffer i at storage binding i (written), with the counter the
    // current program's reflection gives it ("<name>_counter") in the shared counter buffer.
    void UpdateComputeResources(int textureCount, const GfxTextureBinding* textures, int bufferCount,
                                const ComputeBufferID* buffers) override;
    // Flags: bit 1 append, bit 2 counter (a 4-byte counter of its own), bit 8 indirect arguments.
    void CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID buffer) override;
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override;
    // Reads at most the buffer's size (a warning and zeros beyond); a failed map is an error and
    // zeros.
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) override;
    void SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset) override;
    void* GetNativeComputeBufferPointer(ComputeBufferID buffer) override;
    // An index outside 0..7 is refused with "Random write target index out of bounds".
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasRandomWriteTargets() override;
    void SetComputeProgram(ComputeProgramHandle* program) override;
    // False when nothing was dispatched: no program, a group count below 1, arguments outside
    // their buffer, or a counter the bindings could not take (logged where it was refused).
    bool DispatchComputeProgram(ComputeProgramHandle* program, int groupsX, int groupsY, int groupsZ) override;
    bool DispatchComputeProgramIndirect(ComputeProgramHandle* program, ComputeBufferID argsBuffer,
                                        uint32_t offset) override;
    const MemoryBarriersGLES& GetMemoryBarriers() const { return m_State.barriers; }

    // The device that ran Init last and is alive (null otherwise): what the shell's display code
    // works with.
    static GfxDeviceGLES* GetCurrent();

  private:
    // --- Compute, random-write targets and memory barriers ---
    struct ComputeBufferGLES;
    std::map<ComputeBufferID, ComputeBufferGLES*> m_ComputeBuffers;
    std::map<ComputeBufferID, DataBufferGLES*> m_ComputeConstantBuffers;
    // One 1024-byte buffer whose 256 slots hold the counters of the buffers that own them.
    DataBufferGLES* m_SharedCounters = nullptr;
    ComputeBufferID m_CounterOwners[256] = {};
    int m_RandomWriteHighest = -1;
    TextureID m_RandomWriteTextures[8];
    ComputeBufferID m_RandomWriteBuffers[8] = {};
    ComputeProgramHandle* m_CurrentCompute = nullptr;
    // A counter the current program's last resources could not bind: its next dispatch is dropped.
    bool m_ComputeBindingRefused = false;
    ComputeBufferGLES* FindComputeBufferGLES(ComputeBufferID id);
    void IssueBarrierNowGLES(int kind, uint64_t stamp);
    void FlushBarriersGLES();
    void BindImageGLES(TextureID texture, int unit);
    // False when the buffer's counter could not be bound.
    bool BindComputeBufferGLES(ComputeBufferID id, int binding, const GpuBufferParameter* reflected, bool written);
    bool ClaimCounterSlotGLES(ComputeBufferID id, ComputeBufferGLES& record, int binding, int offset);
    // From PrepareForDraw: the random-write targets bound for the draw.
    void BindRandomWriteTargetsGLES();
    void NeedTextureFetchGLES(const TextureRecordGLES& record);
    // Before GL itself writes or reads a texture a shader may have written (kind 7 before an upload,
    // a copy or mip generation, kind 9 before a framebuffer read): the barrier at once, as no draw
    // or dispatch flush would issue these kinds before the call.
    void BeforeTextureAccessGLES(int kind, int32_t textureID);
    void BeforeCopyImageGLES(const TextureRecordGLES& source, const TextureRecordGLES& destination);
    // An indirect draw's argument buffer (its GL name, 0 for none or too small), its command
    // barrier noted and the indirect-draw mask set for the flush.
    uint32_t PrepareIndirectArgumentsGLES(ComputeBufferID argsBuffer, uint32_t offset, size_t bytes);
    // Before the pool goes: every compute buffer, constant buffer and the shared counters.
    void ReleaseComputeGLES();

    // --- Display buffers of the platform shell ---
    TextureBlitProgramGLES* m_ShellBlit = nullptr;
    void ReleaseShellBlitGLES();

    // --- Creation, contexts and frames ---
    ContextRegistryGLES* m_Contexts = nullptr;
    GLWrapperGLES m_Api;
    bool m_Initialised = false;

    // --- Fixed-function state ---
    StateRecordGLES m_State;
    // GL's depth test is ALWAYS instead of the state's LEQUAL: a held-back clear to 1 would let
    // every fragment pass (the draw writes no depth).
    bool m_DepthFuncAlways = false;
    // Before a draw: the cache's held-back depth and stencil clear made when the draw's depth or
    // stencil state reads or writes them, else kept (with the depth test passing as it would).
    void SettleDeferredClearForDraw(FramebufferCacheGLES& cache);
    void ResetStateRecord();
    void ApplyFrontFace();
    void ApplyBlendState(const CachedBlendStateGLES* state, int targetCount);
    void ApplyRasterState(const CachedRasterStateGLES* state);

    // --- Shader binding and draw submission ---
    // The bound program's parameter entry of each built-in matrix says where it goes.
    struct BuiltinMatrixSlotGLES
    {
        bool present = false;
        int constantBuffer = -1; // uniform-buffer set index of its block, or -1
    };
    BuiltinMatrixSlotGLES m_MatrixSlots[kBuiltinMatrixSlotCountGLES];
    uint64_t m_MatrixUploads[kBuiltinMatrixSlotCountGLES] = {};
    void UploadBuiltinMatrix(int slot, const Matrix4x4f& matrix);
    void ClearMatrixSlots();
    struct GlslUploadTargetsGLES UploadTargets();
    void CountDraw(int topology, int count, int instances, bool firstOfCall);
    // The bound vertex program: its channel mask and attribute locations feed the vertex binding.
    const GlslGpuProgramGLES* m_VertexInputProgram = nullptr;
    dynamic_array<uint8_t> m_GivenValues{kMemGfxDevice}; // ApplyShaderProperties' scratch

    // --- GLSL programs ---

    // --- Buffers and vertex declarations ---
    VertexDeclarationCacheGLES m_VertexDeclarations;

    // --- Texture slots, uploads and copies ---
    // The upload family's common path: into the record of the ID (none: nothing), every face and level.
    void UploadLevelsGLES(TextureRecordGLES* record, const TextureUploadDesc& desc);
    // What buffers and textures leave process-wide is freed when the device goes, without GL calls
    // (ReleaseBuffersAndTextures does it with them first).
    struct ProcessWideResourcesGLES
    {
        ~ProcessWideResourcesGLES();
    };
    ProcessWideResourcesGLES m_ProcessWideResources;
    DeviceStateGLES m_TextureUnits = [this]
    {
        DeviceStateGLES state;
        state.gl = &m_Api;
        return state;
    }();

    // --- Render surfaces, framebuffers and readbacks ---
    bool NeedsResolveGLES(const RenderSurfaceBase* source, const RenderSurfaceBase* destination);
    RenderSurfaceGLES* CreateResolveSurfaceGLES(const RenderSurfaceBase* source, int formatRow);
    void ReleaseResolveSurfaceGLES(RenderSurfaceGLES* surface);
    void ResolveMultisampledColorGLES(RenderSurfaceBase* destination, RenderSurfaceBase* source);
    void GrabIntoTextureGLES(RenderSurfaceBase* destination, int x, int y, int width, int height);
    void PointBackBufferAtCacheGLES(FramebufferCacheGLES& cache);
    struct SurfacesReleaserGLES
    {
        GfxDeviceGLES* device;
        ~SurfacesReleaserGLES();
    };
    FramebufferCacheGroupGLES* m_FramebufferCacheGroup = nullptr;
    FramebufferCacheGLES* m_OwnFramebufferCache = nullptr; // until the context registry owns them
    FramebufferCacheGLES* m_FramebufferCache = nullptr;    // the current context's
    RenderSurfaceHandle m_HeadlessColor = nullptr;
    RenderSurfaceHandle m_HeadlessDepth = nullptr;
    bool m_BackBufferRecordsInCache = false;
    // Last member: runs first at destruction, so the base never frees the cache's records.
    SurfacesReleaserGLES m_SurfacesReleaser{this};
};

// The context level a renderer asks for: 8 -> ES 2.0; 11 -> from the shell's API (2..5 -> api - 1,
// else ES 3.1 AEP); 17 -> desktop 4.5; anything else 0.
int ContextLevelForRendererGLES(int renderer, int shellApi);
