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

// Client state records become the back end's objects; everything else passes unchanged.
template <class T> inline T&& GfxResolveArg(T&& value)
{
    return static_cast<T&&>(value);
}
const GfxBlendState* GfxResolveArg(const GfxBlendState* state);
const GfxDepthState* GfxResolveArg(const GfxDepthState* state);
const GfxStencilState* GfxResolveArg(const GfxStencilState* state);
const GfxRasterState* GfxResolveArg(const GfxRasterState* state);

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
    dynamic_array<uint8_t> m_ShaderScratch{kMemGfxDevice};
};

// The client as GraphicsHelper sees it (null for any other device).
GfxDeviceClient* AsGfxDeviceClient(GfxDevice& device);
