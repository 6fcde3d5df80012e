#pragma once
// The device engine code talks to when a back end runs behind a client. Each operation either
// goes to the back end on the calling thread (a client without a render thread, or while the
// device is handed to the calling thread) or becomes one command in the stream that the render
// thread (GfxDeviceWorker) replays on the back end in order. The operations are generated from
// GfxDeviceOperations.h; GfxClientPolicy.h says which wait, and GfxDeviceClient.cpp holds the
// hand-written ones (state objects, data blocks, draws, shaders, targets, fences, frames).
// One writer: only the thread that owns the client calls it.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxStateDescs.h"
#include "Runtime/GfxDevice/Threaded/GfxClientPolicy.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDynamicVBO.h"
#include "Runtime/MeshData/VertexChannelLayout.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class ThreadedStreamBuffer;
class GfxDeviceWorker;

// A client state object: its description (the key it was made from) and the back end's object,
// which the render thread fills in when it replays the creation.
template <class Desc, class State> struct GfxClientStateRecord
{
    Desc desc;
    State* backend;
};

// A render surface as the client hands it out. Engine code reads only the description; the back
// end's record is made by the render thread when it replays the allocation, so the two threads
// never share a surface record (the client keeps its own back-buffer records too).
struct ClientRenderSurface
{
    RenderSurfaceBase desc; // first: a proxy is a RenderSurfaceHandle
    RenderSurfaceBase* backend;
    // 0 none, 1 cleared, 2 drawn into, 3 unbound while holding content (kept while frame
    // statistics are timed).
    int32_t state;
    int32_t padding;
};
static_assert(sizeof(ClientRenderSurface) == 48, "client surface record layout");

// The back-end record of a client surface: written by the render thread at the allocation's replay
// (or by the thread holding the device), read by whichever thread replays a later command.
inline RenderSurfaceBase* GfxClientSurfaceBackend(const RenderSurfaceBase* surface)
{
    return surface != nullptr
               ? __atomic_load_n(&reinterpret_cast<const ClientRenderSurface*>(surface)->backend, __ATOMIC_ACQUIRE)
               : nullptr;
}

// A render-target setup of client surfaces made one of the back end's: each surface becomes its
// back-end record, a missing one (or one without a record) the back end's back buffer.
void GfxResolveRenderTargets(GfxDevice& backend, RenderTargetSetup& setup);

// A vertex declaration as the client hands it out: the layout, and the back end's declaration,
// made from it by the thread that first draws with it on the back end.
struct ThreadedVertexDeclaration
{
    VertexDeclaration* backend;
    VertexChannelLayout layout;
};
VertexDeclaration* GfxResolveDeclaration(GfxDevice& backend, VertexDeclaration* declaration);

// Client objects become the back end's objects; everything else passes unchanged. Used on both
// sides: by the client when it calls the back end itself, by the render thread when it replays.
template <class T> inline T&& GfxResolveArg(GfxDevice&, T&& value)
{
    return static_cast<T&&>(value);
}
const GfxBlendState* GfxResolveArg(GfxDevice&, const GfxBlendState* state);
const GfxDepthState* GfxResolveArg(GfxDevice&, const GfxDepthState* state);
const GfxStencilState* GfxResolveArg(GfxDevice&, const GfxStencilState* state);
const GfxRasterState* GfxResolveArg(GfxDevice&, const GfxRasterState* state);
inline RenderSurfaceBase* GfxResolveArg(GfxDevice&, RenderSurfaceBase* surface)
{
    return GfxClientSurfaceBackend(surface);
}
inline const RenderSurfaceBase* GfxResolveArg(GfxDevice&, const RenderSurfaceBase* surface)
{
    return GfxClientSurfaceBackend(surface);
}
inline VertexDeclaration* GfxResolveArg(GfxDevice& backend, VertexDeclaration* declaration)
{
    return GfxResolveDeclaration(backend, declaration);
}

#define TARVO_GFX_CLIENT_DECLARE_OP(kind, ret, name, params, args, fallback) ret name params override;

class GfxDeviceClient : public GfxDevice
{
  public:
    static constexpr uint32_t kDefaultRingSize = 0x800000;

    GfxDeviceClient(bool threaded, uint32_t ringSize, uint32_t creationFlags);
    ~GfxDeviceClient() override;

    TARVO_GFX_DEVICE_OPERATIONS(TARVO_GFX_CLIENT_DECLARE_OP)

    // Creation: the worker makes the back end (and the render thread when threaded); false when
    // the back end cannot be made.
    bool Start(int renderer);
    // Takes the back end made elsewhere (tests); starts the render thread when threaded.
    void StartWithBackend(GfxDevice* backend);

    GfxDevice& GetBackend() { return *m_Backend; }
    GfxDeviceWorker& GetWorker() { return *m_Worker; }
    bool IsThreaded() const { return m_Threaded; }
    bool IsRecording() const { return m_Record; }
    ThreadedStreamBuffer& GetStream() { return *m_Stream; }
    uint32_t GetCreationFlags() const { return m_CreationFlags; }

    // SetShadersMainThread with the caller's global properties (what GraphicsHelper::SetShaders
    // passes when it meets a client).
    void SetShadersWithGlobals(GpuProgram* const* programs, const GpuProgramParameters* const* params,
                               const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet);

    // While the client's own base implementation of a sent operation runs, the operations it
    // calls only update the client: the back end repeats them when it replays the outer one.
    struct LocalPart
    {
        explicit LocalPart(GfxDeviceClient& c) : client(c) { ++client.m_LocalDepth; }
        ~LocalPart() { --client.m_LocalDepth; }
        LocalPart(const LocalPart&) = delete;
        LocalPart& operator=(const LocalPart&) = delete;
        GfxDeviceClient& client;
    };
    bool InLocalPart() const { return m_LocalDepth > 0; }

    // Stream writing, used by the generated recorders.
    void WriteCommandId(uint32_t id);
    void Publish();
    // Copies a block of caller data into the stream (streamed in 4 KiB chunks; size 0 is an
    // empty inline item).
    void WriteDataBlock(const void* data, size_t size);
    // Records `id` with a pointer to `call`, publishes and waits until the render thread ran it.
    struct WaitingCall
    {
        void (*run)(WaitingCall& self, GfxDevice& backend);
    };
    void RunWaiting(uint32_t id, WaitingCall& call);

    // Sets both fence counters (the client's last inserted and the render thread's last executed)
    // after every earlier command ran; for tests of the counter's wrap.
    void SetCpuFenceCounterForTests(uint32_t value);
    int GetPresentCount() const { return m_PresentCount; }

    // Hand-written operations (the generated ones call them).
    void ClearCustom(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil);
    void SetFlipProjectionYCustom(bool flip);
    GfxBlendState* CreateBlendStateCustom(const GfxBlendDesc& desc);
    GfxDepthState* CreateDepthStateCustom(const GfxDepthDesc& desc);
    GfxStencilState* CreateStencilStateCustom(const GfxStencilDesc& desc);
    GfxRasterState* CreateRasterStateCustom(const GfxRasterDesc& desc);
    void SetSRGBWriteCustom(bool enabled);
    bool GetSRGBWriteCustom() { return m_SRGBWrite; }
    void SetWireframeCustom(bool enabled);
    bool GetWireframeCustom() { return m_Wireframe; }
    void SetViewportCustom(const RectInt& rect);
    RectInt GetViewportCustom() { return m_Viewport; }
    void SetScissorRectCustom(const RectInt& rect);
    void DisableScissorCustom();
    bool IsScissorEnabledCustom() { return m_ScissorState == 1; }
    RectInt GetScissorRectCustom() { return m_Scissor; }
    void SetTexturesCustom(int stage, int count, const GfxTextureBinding* bindings);
    void ApplyShaderPropertiesCustom(const ShaderPropertySheet& properties);
    void SetShadersMainThreadCustom(GpuProgram* const* programs, const GpuProgramParameters* const* params,
                                    const ShaderPropertySheet* sheet);
    bool IsShaderActiveCustom(int stage);
    // Runs the engine's sub-program deleter here: it calls back into the device (DestroyGpuProgram),
    // which only the client's own thread may do.
    void DestroySubProgramCustom(Pallastre::SubProgram* subProgram);
    void UpdateBufferCustom(GfxBuffer* buffer, const void* data);
    void* BeginBufferWriteCustom(GfxBuffer* buffer, size_t offset, size_t size);
    void EndBufferWriteCustom(GfxBuffer* buffer, size_t bytesWritten);
    void DeleteBufferCustom(GfxBuffer* buffer);
    void DrawBuffersCustom(GfxBuffer* indexBuffer, GfxBuffer* const* vertexBuffers, const int* strides, int streamCount,
                           const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration);
    RenderSurfaceHandle GetActiveRenderColorSurfaceCustom(int index);
    RenderSurfaceHandle GetActiveRenderDepthSurfaceCustom() { return m_ActiveTargets.depth; }
    int GetActiveRenderTargetCountCustom() { return m_ActiveTargets.colorCount; }
    void UploadTexture2DCustom(TextureID texture, TextureDimension dimension, const uint8_t* data, size_t dataSize,
                               int width, int height, int format, int mipCount, uint32_t uploadFlags, int usageMode,
                               int colorSpace);
    void UploadTextureSubData2DCustom(TextureID texture, const uint8_t* data, size_t dataSize, int mip, int x, int y,
                                      int width, int height, int format);
    void UploadTextureCubeCustom(TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize, int width,
                                 int format, int mipCount, uint32_t uploadFlags, int colorSpace);
    void UploadTexture3DCustom(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height,
                               int depth, int format, int mipCount, uint32_t uploadFlags);
    void DeleteTextureCustom(TextureID texture);
    void UploadSparseTextureTileCustom(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data,
                                       size_t size, int rowBytes);
    void BeginFrameCustom();
    void EndFrameCustom();
    void PresentFrameCustom() { PresentFrameWithTargetCustom(-1); }
    void PresentFrameWithTargetCustom(int target);
    uint32_t InsertCpuFenceCustom();
    uint32_t GetNextCpuFenceCustom();
    void WaitOnCpuFenceCustom(uint32_t fence);
    void AcquireDeviceOnThisThreadCustom();
    void ReleaseDeviceFromThisThreadCustom();
    DynamicVBO* CreateDynamicVBOCustom();
    void SetRenderTargetsImplCustom(const RenderTargetSetup& setup);

    // Render surfaces (ClientRenderSurface proxies).
    RenderSurfaceHandle AllocRenderSurfaceCustom(bool isColor);
    void DeallocRenderSurfaceCustom(RenderSurfaceHandle surface);
    void CopyRenderSurfaceDescCustom(RenderSurfaceHandle destination, const RenderSurfaceBase* source);
    bool CreateColorSurfaceStorageCustom(RenderSurfaceHandle surface, int format);
    bool CreateDepthSurfaceStorageCustom(RenderSurfaceHandle surface, int depthFormat);
    void AliasRenderSurfaceStorageCustom(RenderSurfaceHandle surface, TextureID source);
    void DiscardContentsCustom(RenderSurfaceHandle surface);
    void ResetSurfaceClearedFlagCustom(RenderSurfaceHandle surface);
    void ResetActiveTargetsClearedFlagCustom();
    void PrepareForDrawCustom();
    void SetBackBufferColorDepthSurfaceCustom(RenderSurfaceHandle color, RenderSurfaceHandle depth);
    size_t GetRenderSurfaceStructSizeCustom(bool) { return sizeof(ClientRenderSurface); }
    RenderSurfaceHandle GetRealRenderSurfaceCustom(RenderSurfaceHandle surface)
    {
        return GfxClientSurfaceBackend(surface);
    }
    // Draws mark the active targets as drawn into while frame statistics are timed.
    void MarkActiveTargetsDrawn();
    // The client's back-buffer records follow the renewed back buffer.
    void RecreateBackBufferCustom(int argument);
    // A surface's state (ClientRenderSurface::state); 0 for null.
    static int GetSurfaceState(RenderSurfaceHandle surface);

    // Frame statistics: the client times the main thread; the render thread's counters arrive
    // through the worker's copy at SynchronizeFrameStats.
    void ResetFrameStatsCustom();
    void BeginFrameStatsTimingCustom();
    void EndFrameStatsTimingCustom();
    void SaveFrameStatsCustom();
    void RestoreFrameStatsCustom();
    void SynchronizeFrameStatsCustom();

    // Vertex declarations come from the client's own cache (no thread touches the back end's but
    // the one that owns the back end).
    VertexDeclaration* GetVertexDeclarationCustom(const VertexChannelLayout& layout);
    void CommitVertexDeclarationsCustom();
    ThreadedVertexDeclarationCache& GetDeclarationCache() { return *m_Declarations; }

    // Writes a command: its id, then each value as one item.
    template <class... A> void Record(GfxOperationId op, const A&... values)
    {
        WriteCommandId(GfxCommandIdOf(op));
        (GfxWriteItem(*m_Stream, values), ...);
    }

  private:
    struct Staging
    {
        std::vector<uint8_t> bytes;
        size_t offset = 0;
        size_t size = 0;
        bool open = false;
    };
    template <class Desc, class State>
    State* FindOrCreateState(std::map<std::string, void*>& map, const Desc& desc, GfxOperationId op);
    void StopWorker();
    void SetActiveSurfaceStates(int state, bool colors, bool depth);
    // The client's back-buffer records take the back end's (only while this thread owns it).
    void TakeBackBufferFromBackend();

    uint32_t m_CreationFlags;
    GfxDeviceWorker* m_Worker = nullptr;
    GfxDevice* m_Backend = nullptr;
    bool m_Threaded;
    bool m_Record;
    int m_LocalDepth = 0;
    ThreadedStreamBuffer* m_Stream = nullptr;
    bool m_StageActive[kShaderTypeCount] = {};
    std::map<std::string, void*> m_BlendStates, m_DepthStates, m_StencilStates, m_RasterStates;
    RectInt m_Viewport;
    RectInt m_Scissor;
    int32_t m_ScissorState = -1;
    RenderTargetSetup m_ActiveTargets = {};
    int32_t m_AcquireCount = 0;
    uint32_t m_LastCpuFence = 0;
    int32_t m_PresentCount = 0;
    bool m_PresentPending = false;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
    std::unordered_map<const GfxBuffer*, Staging> m_Staging;
    ThreadedVertexDeclarationCache* m_Declarations = nullptr;
};

// The client as GraphicsHelper sees it (null for any other device).
GfxDeviceClient* AsGfxDeviceClient(GfxDevice& device);
