/*
 * Brings the Metal device up and down, interns its render state descriptors and serves its vertex,
 * index and compute buffers. CreateGfxDeviceMetal checks framework, classes and shell before it
 * constructs anything; the constructor then sets up the shared objects and publishes the device
 * for GetCurrent. Vertex and index buffers are handles cast straight to BufferMetal, while compute
 * buffers are looked up by ID. The destructor drains the frames in flight before it frees what
 * they may use.
 */
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxPluginEvents.h"
#include "Runtime/GfxDevice/GfxStateDescs.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Metal/GraphicsCapsMetal.h"
#include "Runtime/GfxDevice/Metal/MetalContext.h"
#include "Runtime/GfxDevice/Metal/MetalDynamicVBO.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

namespace
{
constexpr int32_t kScratchMinimumSize = 4 * 1024 * 1024;
std::atomic<GfxDeviceMetal*> g_CurrentMetalDevice{nullptr};

// Returns one shared object per distinct descriptor, so states can be compared by pointer, as
// SetBlendState does. The key is the descriptor's raw bytes, padding included, and the kind letter
// keeps different types with equal bytes apart.
template <class Desc> void* InternState(std::map<std::string, void*>& objects, char kind, const Desc& desc)
{
    std::string key(1, kind);
    key.append(reinterpret_cast<const char*>(&desc), sizeof(Desc));
    auto it = objects.find(key);
    if (it != objects.end())
        return it->second;
    Desc* stored = new Desc(desc);
    objects.emplace(key, stored);
    return stored;
}

void InitBackBufferRecord(RenderSurfaceMetal& record, bool color)
{
    record.samples = 1;
    record.dimension = kTexDim2D;
    record.backBuffer = 1;
    record.colorSurface = color ? 1 : 0;
}
} // namespace

void AssignSurfaceTexture(SurfaceTextureRef& slot, const MTLRef<MTLTexture>& texture)
{
    // The slot owns its heap-allocated reference, so it must be null or valid on entry: fresh
    // record memory has to be zeroed first. A null texture leaves the slot null.
    delete slot;
    slot = texture != nullptr ? new MTLRef<MTLTexture>(texture) : nullptr;
}

GfxDevice* CreateGfxDeviceMetal(int renderer, uint32_t flags)
{
    (void)renderer;
    (void)flags;
    if (!MetalFrameworkLoaded())
        return nullptr; // no framework: the caller falls back without a message
    // A non-null answer names the class that could not be found; this is the one failure here that
    // is logged.
    if (const char* missing = ResolveMetalClassTable())
    {
        char message[160];
        std::snprintf(message, sizeof(message), "Metal: class '%s' is not available; Metal device not created",
                      missing);
        ErrorString(message);
        return nullptr;
    }
    const MetalShellHooks& hooks = GetMetalShellHooks();
    if (hooks.initRendering != nullptr && !hooks.initRendering())
        return nullptr;
    MTLRef<MTLDevice> device = hooks.device != nullptr ? hooks.device() : nullptr;
    if (device == nullptr)
        return nullptr;
    InitMetalCaps(GetGraphicsCaps(), *device);
    // Placement new on memory from the engine's allocator: after the destructor, the block has to
    // go back to that allocator, not to plain delete.
    void* memory = TARVO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(GfxDeviceMetal), 16);
    return new (memory) GfxDeviceMetal(kMemGfxDevice, device);
}

GfxDeviceMetal::GfxDeviceMetal(MemLabel label, const MTLRef<MTLDevice>& device)
    : GfxThreadableDevice(label), m_Device(device)
{
    SetRenderer(kGfxRendererMetal);
    SetUsesParameterBlocks(true);
    m_MaxQueuedFrames = 4;
    m_ClientCopiedValue = 16;
    m_DepthBias = 0.0f;
    m_SlopeDepthBias = 0.0f;
    m_UserInvertWinding = false;
    // Four frames may be committed before the first wait blocks.
    m_FramesInFlight.Signal(m_MaxQueuedFrames);

    m_BackColor = static_cast<RenderSurfaceMetal*>(AllocRenderSurface(true));
    m_BackDepth = static_cast<RenderDepthSurfaceMetal*>(AllocRenderSurface(false));
    InitBackBufferRecord(*m_BackColor, true);
    InitBackBufferRecord(*m_BackDepth, false);
    // These two pointers start at the device's own records. m_BackColor and m_BackDepth keep those
    // records for the destructor, wherever these point later.
    m_BackBufferColor = m_BackColor;
    m_BackBufferDepth = m_BackDepth;

    m_ScratchRing = new MetalScratchBuffer(*m_Device, 0, kScratchMinimumSize, 16, 4);
    m_Constants.SetScratchRing(m_ScratchRing);
    InstallMetalProgramFactory();
    TextureIdMap::Initialize();

    ClearRandomWriteTargets();
    InvalidateState();
    ResetFrameStats();

    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    m_DefaultVertexStream = m_Device->newBufferWithBytes(ones, sizeof(ones), 0);

    // Published before the plugin event, so a handler that calls GetCurrent finds this device.
    g_CurrentMetalDevice.store(this);
    SendGraphicsDeviceEventToPlugins(m_Device.get(), kGfxRendererMetal, kGfxDeviceEventInitialize);
}

GfxDeviceMetal* GfxDeviceMetal::GetCurrent()
{
    return g_CurrentMetalDevice.load();
}

GfxDeviceMetal::~GfxDeviceMetal()
{
    SendGraphicsDeviceEventToPlugins(nullptr, kGfxRendererMetal, kGfxDeviceEventShutdown);
    // Frames still in flight finish before their storage and the shell's queue go.
    if (m_Command.renderEncoder != nullptr)
        EndRenderEncoder();
    if (m_Command.commandBuffer != nullptr)
        CommitCommandBuffer(true);
    // Taking every permit shows that no frame still holds one: with one of four frames running,
    // three waits pass and the fourth blocks until it completes. The permits then go back, so a
    // later wait does not hang.
    for (int i = 0; i < m_MaxQueuedFrames; ++i)
        m_FramesInFlight.WaitForSignal();
    m_FramesInFlight.Signal(m_MaxQueuedFrames);
    if (GetMetalShellHooks().releaseShellObjects != nullptr)
        GetMetalShellHooks().releaseShellObjects();
    ReleaseDynamicVBO();
    ReleaseBaseResources();
    RemoveMetalProgramFactory();
    m_Clear.Release(*this);
    m_Blit = BlitProgramMetal();
    m_Samplers.clear();
    m_Pipelines.clear();
    // Clearing the map invalidated the remembered iterator, so it goes back to its no-hit value.
    m_LastPipelineHit = m_Pipelines.end();
    m_ComputePipelines.clear();
    m_ComputeFunctions.clear();
    m_DepthStencilStates.clear();
    m_VertexDeclarations.Clear();
    m_Constants.ReleaseRegion();
    m_Constants.EndFrame();
    // The constants were given a pointer to the ring, so it is withdrawn before the ring is
    // deleted.
    m_Constants.SetScratchRing(nullptr);
    delete m_ScratchRing;
    m_ScratchRing = nullptr;
    GetMetalDeferredReleaseList().Process(true);
    for (auto& entry : m_ComputeBuffers)
        delete entry.second;
    m_ComputeBuffers.clear();
    m_DefaultVertexStream.reset();
    // The map holds untyped pointers, so only memory is freed and no destructor runs; InternState
    // may therefore store only trivially destructible descriptors.
    for (auto& entry : m_StateObjects)
        ::operator delete(entry.second);
    m_StateObjects.clear();
    m_Textures.clear();
    for (RenderSurfaceMetal* record :
         {static_cast<RenderSurfaceMetal*>(m_BackColor), static_cast<RenderSurfaceMetal*>(m_BackDepth)})
    {
        // The base treats records as plain memory, so their texture references have to be released
        // before the record itself goes.
        DestroyRenderSurfaceStorage(record);
        DeallocRenderSurface(record);
    }
    m_BackBufferColor = nullptr;
    m_BackBufferDepth = nullptr;
    m_Command = MetalCommandState();
    // Cleared only if it still names this device, so a newer device that has published itself
    // stays current.
    GfxDeviceMetal* self = this;
    g_CurrentMetalDevice.compare_exchange_strong(self, nullptr);
}

// --- State (kept for the draw path) ---

GfxBlendState* GfxDeviceMetal::CreateBlendState(const GfxBlendDesc& desc)
{
    return static_cast<GfxBlendState*>(InternState(m_StateObjects, 'b', desc));
}

GfxDepthState* GfxDeviceMetal::CreateDepthState(const GfxDepthDesc& desc)
{
    return static_cast<GfxDepthState*>(InternState(m_StateObjects, 'd', desc));
}

GfxStencilState* GfxDeviceMetal::CreateStencilState(const GfxStencilDesc& desc)
{
    return static_cast<GfxStencilState*>(InternState(m_StateObjects, 's', desc));
}

GfxRasterState* GfxDeviceMetal::CreateRasterState(const GfxRasterDesc& desc)
{
    return static_cast<GfxRasterState*>(InternState(m_StateObjects, 'r', desc));
}

// --- Buffers ---

GfxBuffer* GfxDeviceMetal::CreateBuffer(const GfxBufferDesc& desc, const void* initialData)
{
    BufferMetal* buffer = new BufferMetal(*m_Device, desc, initialData, false, false);
    AddBufferToDevice(buffer);
    return buffer;
}

void GfxDeviceMetal::UpdateBuffer(GfxBuffer* buffer, const void* data)
{
    if (buffer == nullptr)
        return;
    BufferMetal& metal = static_cast<BufferMetal&>(*buffer);
    metal.Upload(data, 0);
    // A buffer with both target bits counts in both totals: 1024 bytes at target 3 add 1024 to
    // each. Null data adds nothing.
    if (data != nullptr)
    {
        if (buffer->desc.target & 1u)
            m_Stats.renderThread.vertexBufferBytes += metal.GetSize();
        if (buffer->desc.target & 2u)
            m_Stats.renderThread.indexBufferBytes += metal.GetSize();
    }
}

void* GfxDeviceMetal::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (buffer == nullptr)
        return nullptr;
    // Counted up front at the requested size, as EndBufferWrite ignores the number of bytes
    // written.
    if (buffer->desc.target & 1u)
        m_Stats.renderThread.vertexBufferBytes += size;
    if (buffer->desc.target & 2u)
        m_Stats.renderThread.indexBufferBytes += size;
    return static_cast<BufferMetal*>(buffer)->BeginWrite(offset, size);
}

void GfxDeviceMetal::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    (void)bytesWritten;
    if (buffer == nullptr)
        return;
    BufferMetal& metal = static_cast<BufferMetal&>(*buffer);
    metal.Stamp();
    metal.EndWrite();
}

void GfxDeviceMetal::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Unregistered before the memory goes, so the device is not left with a dead pointer.
    RemoveBufferFromDevice(buffer);
    delete static_cast<BufferMetal*>(buffer);
}

void GfxDeviceMetal::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (buffer != nullptr)
        static_cast<BufferMetal*>(buffer)->SetName(name);
}

void* GfxDeviceMetal::GetNativeBufferPointer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    BufferMetal& metal = static_cast<BufferMetal&>(*buffer);
    // The caller may use the buffer in GPU work this class does not see, so its storage is marked
    // as used. The returned pointer is borrowed: no reference comes with it.
    metal.MarkUsed();
    return metal.GetStorage().buffer.get();
}

ComputeBufferMetal* GfxDeviceMetal::FindComputeBuffer(ComputeBufferID buffer) const
{
    auto it = m_ComputeBuffers.find(buffer);
    return it != m_ComputeBuffers.end() ? it->second : nullptr;
}

void* GfxDeviceMetal::GetNativeComputeBufferPointer(ComputeBufferID buffer)
{
    ComputeBufferMetal* metal = FindComputeBuffer(buffer);
    if (metal == nullptr)
        return nullptr;
    metal->MarkUsed();
    return metal->GetStorage().buffer.get();
}

void* GfxDeviceMetal::GetNativeBufferHandle(GfxBuffer* buffer)
{
    return GetNativeBufferPointer(buffer);
}

DynamicVBO* GfxDeviceMetal::CreateDynamicVBO()
{
    return new MetalDynamicVBO(*this);
}

void GfxDeviceMetal::CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags)
{
    // Refuses a product that would overflow: with a 64-bit size_t, count 2 and stride 2^63 fail,
    // since SIZE_MAX / 2 is 2^63 - 1. A refusal leaves an existing buffer under this ID in place.
    if (count != 0 && stride > SIZE_MAX / count)
        return;
    // Assigning over a live entry would leak the old object, so it is destroyed first.
    DestroyComputeBuffer(buffer);
    m_ComputeBuffers[buffer] = new ComputeBufferMetal(*m_Device, buffer, count * stride, flags);
}

void GfxDeviceMetal::DestroyComputeBuffer(ComputeBufferID buffer)
{
    auto it = m_ComputeBuffers.find(buffer);
    if (it == m_ComputeBuffers.end())
        return;
    delete it->second;
    m_ComputeBuffers.erase(it);
}

namespace
{
// A read or write past the buffer's data is clamped to it, with a warning.
size_t ClampedComputeSize(const char* what, size_t size, size_t available)
{
    if (size <= available)
        return size;
    char message[160];
    std::snprintf(message, sizeof(message), "Metal: compute buffer %s of %zu bytes clamped to its %zu bytes of data",
                  what, size, available);
    WarningString(message);
    return available;
}
} // namespace

void GfxDeviceMetal::GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size)
{
    auto it = m_ComputeBuffers.find(buffer);
    if (it == m_ComputeBuffers.end() || destination == nullptr)
        return;
    // Has to precede the copy, or the CPU could read data that a dispatch has not finished
    // writing.
    WaitForComputeWriter(buffer);
    const MetalScratchAllocation& storage = it->second->GetStorage();
    if (storage.contents == nullptr)
        return;
    // Four bytes of the storage are not data: 260 bytes hold 256, so a read of 300 copies 256 and
    // leaves the rest of the destination untouched. Storage of 4 bytes or less gives 0 instead of
    // wrapping around.
    const size_t available = storage.size > 4 ? storage.size - 4 : 0;
    std::memcpy(destination, storage.contents + storage.offset + it->second->GetDataOffset(),
                ClampedComputeSize("read", size, available));
}

void GfxDeviceMetal::SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size)
{
    auto it = m_ComputeBuffers.find(buffer);
    if (it == m_ComputeBuffers.end() || data == nullptr)
        return;
    // Without the wait, a dispatch still running could overwrite the new contents after the copy.
    WaitForComputeWriter(buffer);
    const MetalScratchAllocation& storage = it->second->GetStorage();
    if (storage.contents == nullptr)
        return;
    const size_t available = storage.size > 4 ? storage.size - 4 : 0;
    // Copying starts at the beginning of the data, and a short write leaves the remaining bytes as
    // they were.
    std::memcpy(storage.contents + storage.offset + it->second->GetDataOffset(), data,
                ClampedComputeSize("write", size, available));
}
