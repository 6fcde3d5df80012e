/*
 * Implements the part of the graphics device that does not depend on a back end: shared objects,
 * the list of buffers, lazily created vertex data, default state, identifiers, plugin events and
 * frame statistics. Two global pointers lead to devices, the one the engine calls and the real
 * one, which may be the same; a thread key records who owns the real one. Cleanup comes in two
 * stages: what needs the back end's buffer operations goes through ReleaseBaseResources and
 * ReleaseDynamicVBO while the derived device still exists, and the base destructor frees the rest.
 * Several methods are plain defaults that ignore some or all of their arguments.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/AsyncTextureUploadHooks.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxPluginEvents.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/ImmediateMode.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <atomic>
#include <cstring>
#include <pthread.h>

GfxDevice* g_GfxDevice = nullptr;

namespace
{
// Identifiers are never reused: the first texture identifier handed out is 11, compute 1.
int32_t g_TextureIDCounter = 10;
uint32_t g_ComputeBufferIDCounter = 0;
AsyncTextureUploadHooks* g_AsyncTextureUploadHooks = nullptr;
// Shared by all devices, but held only while GetDynamicVBO finds no buffer and creates one.
Mutex g_DynamicVBOCreationMutex;
GfxDevice* g_RealGfxDevice = nullptr;
uint64_t g_RealGfxDeviceOwner = 0;
bool g_RenderJobsEnabled = false;

// Turns the thread identity into an integer, so that the owner can be stored and compared with
// plain atomic operations.
uint64_t CurrentThreadKey()
{
    return static_cast<uint64_t>(pthread_self());
}
} // namespace

// ---- Construction and lifecycle ----

GfxDevice::GfxDevice(MemLabel label) : m_MemLabel(label)
{
    // The first device gets serial 1. Relaxed order is enough because only the uniqueness of the
    // number matters.
    static std::atomic<uint32_t> s_LastSerial{0};
    m_DeviceSerial = s_LastSerial.fetch_add(1, std::memory_order_relaxed) + 1;
    InitBuiltinShaderParamValues(m_Builtins);
    m_WorldMatrix.SetZero();
    m_ProjectionMatrix.SetZero();
    m_WorldViewMatrix.SetZero();
    m_Immediate = TARVO_NEW(ImmediateModeState, kMemGfxDevice)();
    InitImmediateModeState(*m_Immediate, this);
    // The list is a ring through a head element that stands for no buffer. An empty list is the
    // head linked to itself, so adding and removing need no special case.
    m_BufferListHead = TARVO_NEW(GfxBuffer, kMemGfxDevice)();
    m_BufferListHead->listPrev = m_BufferListHead;
    m_BufferListHead->listNext = m_BufferListHead;
    m_GeometryJobs = CreateGeometryJobTasks(label);
}

GfxDevice::~GfxDevice()
{
    // Derived devices are gone by now and can no longer commit buffers (their destructors run
    // EndGeometryJobFrame); here only the jobs still running are waited for.
    DestroyGeometryJobTasks(m_GeometryJobs, m_MemLabel);
    m_GeometryJobs = nullptr;
    // Reached only if the derived device did not call ReleaseDynamicVBO, which clears the member.
    if (m_DynamicVBO != nullptr)
    {
        TARVO_DELETE(m_DynamicVBO, kMemGfxDevice);
        m_DynamicVBO = nullptr;
    }
    // Buffers still listed are only unlinked, not deleted. Without this their links would point at
    // the head freed next.
    while (m_BufferListHead->listNext != m_BufferListHead)
        RemoveBufferFromDevice(m_BufferListHead->listNext);
    TARVO_DELETE(m_BufferListHead, kMemGfxDevice);
    if (m_BackBufferColor != nullptr)
        TARVO_FREE(kMemGfxDevice, m_BackBufferColor);
    if (m_BackBufferDepth != nullptr)
        TARVO_FREE(kMemGfxDevice, m_BackBufferDepth);
    if (m_Immediate != nullptr)
        TARVO_DELETE(m_Immediate, kMemGfxDevice);
    if (m_DynamicBatchChunk != nullptr)
        TARVO_DELETE(m_DynamicBatchChunk, m_MemLabel);
}

// Has to run while DeleteBuffer still works. Clearing the pointers keeps the destructor from
// freeing the immediate-mode state again and lets GetDefaultVertexBuffer start afresh.
void GfxDevice::ReleaseBaseResources()
{
    if (m_Immediate != nullptr)
    {
        TARVO_DELETE(m_Immediate, kMemGfxDevice);
        m_Immediate = nullptr;
    }
    for (GfxBuffer*& buffer : m_DefaultVertexBuffers)
    {
        if (buffer != nullptr)
            DeleteBuffer(buffer);
        buffer = nullptr;
    }
    // The number changes whenever default buffers are dropped or replaced, so that a remembered
    // buffer can be recognised as stale.
    ++m_DefaultVertexBufferGeneration;
}

// The first load avoids the lock once the buffer exists; the second, under the lock, keeps two
// threads from both creating one. The owner is set before the release store, so another thread
// cannot see the buffer without it. If creation gives null, the next call tries again.
DynamicVBO* GfxDevice::GetDynamicVBO()
{
    DynamicVBO* vbo = __atomic_load_n(&m_DynamicVBO, __ATOMIC_ACQUIRE);
    if (vbo != nullptr)
        return vbo;
    Mutex::AutoLock lock(g_DynamicVBOCreationMutex);
    vbo = __atomic_load_n(&m_DynamicVBO, __ATOMIC_ACQUIRE);
    if (vbo == nullptr)
    {
        vbo = CreateDynamicVBO();
        if (vbo != nullptr)
            vbo->SetOwnerDevice(this);
        __atomic_store_n(&m_DynamicVBO, vbo, __ATOMIC_RELEASE);
    }
    return vbo;
}

void GfxDevice::ReleaseDynamicVBO()
{
    DynamicVBO* vbo = m_DynamicVBO;
    // Cleared before the deletion, so that code run by the destructor which looks up the member,
    // such as FinishDynamicGeometryJobs, finds null and not an object being destroyed.
    m_DynamicVBO = nullptr;
    if (vbo != nullptr)
        TARVO_DELETE(vbo, kMemGfxDevice);
}

// Removing first means that a buffer already listed is moved to the front instead of being linked
// twice.
void GfxDevice::AddBufferToDevice(GfxBuffer* buffer)
{
    RemoveBufferFromDevice(buffer);
    buffer->listPrev = m_BufferListHead;
    buffer->listNext = m_BufferListHead->listNext;
    m_BufferListHead->listNext->listPrev = buffer;
    m_BufferListHead->listNext = buffer;
}

void GfxDevice::RemoveBufferFromDevice(GfxBuffer* buffer)
{
    // A null link marks a buffer that is in no list, which makes a second removal harmless. That
    // is why both links are cleared below.
    if (buffer->listNext == nullptr)
        return;
    buffer->listPrev->listNext = buffer->listNext;
    buffer->listNext->listPrev = buffer->listPrev;
    buffer->listPrev = nullptr;
    buffer->listNext = nullptr;
}

size_t GfxDevice::GetBufferCount() const
{
    size_t count = 0;
    for (const GfxBuffer* b = m_BufferListHead->listNext; b != m_BufferListHead; b = b->listNext)
        ++count;
    return count;
}

// Returns a buffer in which all vertices hold the same 8 bytes, long enough for vertexCount. An
// existing buffer that is large enough is reused, so callers must not rely on its exact size. The
// stride is set even when an unknown kind returns null.
GfxBuffer* GfxDevice::GetDefaultVertexBuffer(int kind, int vertexCount, int& stride)
{
    stride = 8;
    if (kind < 0 || kind > 1)
        return nullptr;
    uint32_t count = vertexCount < 1 ? 1u : static_cast<uint32_t>(vertexCount);
    GfxBuffer*& slot = m_DefaultVertexBuffers[kind];
    if (slot != nullptr && slot->desc.size >= count * 8u)
        return slot;
    if (slot != nullptr)
        DeleteBuffer(slot);
    // Cleared before the new buffer is made, so the slot does not point at a deleted one in the
    // meantime.
    slot = nullptr;
    ++m_DefaultVertexBufferGeneration;
    // Rounding up to a power of two spares a rebuild each time the count grows a little: 1000
    // vertices make room for 1024, or 8192 bytes, and the next rebuild comes at 1025. The bound of
    // 1 << 28 keeps the size in bytes within 32 bits.
    uint32_t rounded = 1;
    while (rounded < count && rounded < (1u << 28))
        rounded <<= 1;
    uint32_t* words = static_cast<uint32_t*>(TARVO_MALLOC(kMemTempAlloc, rounded * 8u));
    const uint32_t first = kind == 0 ? 0xFFFFFFFFu : 0x00FF0000u;
    const uint32_t second = kind == 0 ? 0u : 0x000000FFu;
    for (uint32_t i = 0; i < rounded; ++i)
    {
        words[i * 2] = first;
        words[i * 2 + 1] = second;
    }
    GfxBufferDesc desc;
    desc.size = rounded * 8u;
    desc.target = 1;
    desc.usage = 0;
    desc.stride = 1;
    desc.flags = 0;
    slot = CreateBuffer(desc, words);
    // Freed as soon as CreateBuffer returns, so a back end must have taken over the contents by
    // then.
    TARVO_FREE(kMemTempAlloc, words);
    return slot;
}

namespace
{
ReloadTexturesFunc g_ReloadTextures = nullptr;
} // namespace

// Passing null removes the hook; texture reloads are then skipped without a message.
void SetReloadTexturesHook(ReloadTexturesFunc reload)
{
    g_ReloadTextures = reload;
    NoteSeamInstalled("SetReloadTexturesHook", reload != nullptr);
}

void GfxDevice::ReloadDeviceResources(uint32_t flags)
{
    // Render textures (bit 0) reload through the hook their owner installs when it exists.
    if ((flags & 4) && g_ReloadTextures != nullptr)
        g_ReloadTextures();
    if (flags & 2)
        ErrorString("Cannot reload shaders on this platform");
}

// ---- State defaults ----

void GfxDevice::InvalidateState()
{
    m_UserInvertWinding = false;
    m_ForcedCullMode = -1;
    // The immediate-mode state is gone after ReleaseBaseResources, hence the check.
    if (m_Immediate != nullptr)
        ResetImmediateVertexValues(m_Immediate->current);
}

// State is invalidated both before and after foreign code runs: the callback starts from defaults,
// and nothing it changed is mistaken for the device's own state.
void GfxDevice::BeginPluginRendering()
{
    InvalidateState();
}

void GfxDevice::EndPluginRendering()
{
    InvalidateState();
}

// The tier is kept in the global capabilities, so it applies to all devices and not just this one.
void GfxDevice::SetActiveTier(int tier)
{
    GetGraphicsCaps().activeTier = tier;
}

void GfxDevice::SetMaxQueuedFrames(int count)
{
    m_MaxQueuedFrames = count;
}

void SetGfxRenderJobsEnabled(bool enabled)
{
    g_RenderJobsEnabled = enabled;
}

// Without render jobs the answer is 1, not 0, so work divided by this count still has one part.
int GfxDevice::GetRenderJobCount()
{
    return g_RenderJobsEnabled ? static_cast<int>(GetJobWorkerCount()) : 1;
}

void GfxDevice::SetGlobalStencilRefBits(int bits)
{
    m_GlobalStencilRefBits = bits;
}

void GfxDevice::SetInvertWinding(bool invert)
{
    m_UserInvertWinding = invert;
}

void GfxDevice::SetForcedCullMode(int cullMode)
{
    m_ForcedCullMode = cullMode;
}

void GfxDevice::ApplySharedShaderProperties(ShaderPropertySheet* properties)
{
    // Applied at once here: nothing outlives the call. A threaded client keeps a reference instead.
    if (properties != nullptr)
        ApplyShaderProperties(*properties);
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    if (program != nullptr)
        TARVO_DELETE(program, kMemGfxDevice);
}

// Does nothing unless the player settings exist and have graphics jobs switched on.
void GfxDevice::SyncPendingJobs()
{
    const PlayerSettings* settings = GetPlayerSettings();
    if (settings != nullptr && settings->graphicsJobs)
        CommitVertexDeclarations();
}

void GfxDevice::ApplyPass(const GfxPassApplication& pass)
{
    CountSetPassCall();
    GraphicsHelper::SetShaders(*this, pass.programs, pass.params, pass.sheet, pass.globalSheet);
    GraphicsHelper::SetRenderStates(*this, pass.blend, pass.depth, pass.raster, pass.stencil, pass.stencilRef,
                                    pass.applyStencilState);
}

void GfxDevice::ReleaseSharedObject(ThreadSharedObject* object, MemLabel label)
{
    if (object != nullptr)
        object->Release(label);
}

void GfxDevice::ReleaseSharedTextureData(SharedTextureData* data)
{
    if (data != nullptr)
        data->Release(kMemTexture);
}

void GfxDevice::ReleaseAsyncJobData(ThreadSharedObject* object)
{
    if (object != nullptr)
        object->Release(kMemTempJobAlloc);
}

// Checks the size alone, with the limit included: at a maximum of 8192, a width of 8192 passes and
// 8193 does not.
bool GfxDevice::IsRenderTextureSizeSupported(int width, int height, int format, TextureDimension dimension)
{
    GfxDeviceUnused(format, dimension);
    const int maxSize = GetGraphicsCaps().maxRenderTextureSize;
    return width <= maxSize && height <= maxSize;
}

// The atomic increment returns the new value, so threads can draw identifiers at the same time
// without a lock and without duplicates.
TextureID GfxDevice::AllocateTextureID()
{
    TextureID id;
    id.m_ID = __atomic_add_fetch(&g_TextureIDCounter, 1, __ATOMIC_SEQ_CST);
    return id;
}

ComputeBufferID GfxDevice::AllocateComputeBufferID()
{
    return __atomic_add_fetch(&g_ComputeBufferIDCounter, 1u, __ATOMIC_SEQ_CST);
}

void GfxDevice::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, TextureDimension dimension)
{
    TextureIdMap::Register(texture, nativeTexture, dimension);
}

void GfxDevice::UnregisterNativeTexture(TextureID texture)
{
    TextureIdMap::Unregister(texture);
}

// Creates nothing. The tile size is given as 1 by 1 instead of 0, so that a caller may divide by
// it.
void GfxDevice::CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount, int colorSpace,
                                    int& tileWidth, int& tileHeight)
{
    GfxDeviceUnused(texture, width, height, format, mipCount, colorSpace);
    tileWidth = 1;
    tileHeight = 1;
}

void GfxDevice::PresentFrameWithTarget(int target)
{
    GfxDeviceUnused(target);
    PresentFrame();
}

// Creates the dynamic vertex buffer if there is none yet.
void GfxDevice::SetDynamicVBOFrame(uint32_t frame)
{
    if (DynamicVBO* vbo = GetDynamicVBO())
        vbo->SetFrame(frame);
}

void GfxDevice::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_DepthBias = bias;
    m_SlopeDepthBias = slopeBias;
}

void GfxDevice::GetGlobalDepthBias(float& bias, float& slopeBias)
{
    bias = m_DepthBias;
    slopeBias = m_SlopeDepthBias;
}

// The check comes first because GetRealGfxDevice dereferences the global device when no real one
// is set. The callbacks are copied to a local array, so the loop is not affected if one of them
// changes the registrations. Each call has its own begin and end, so a callback does not inherit
// state left by the one before it.
void GfxDevice::SendPluginEvent(int eventID)
{
    if (!IsGfxDeviceCreated())
        return;
    PluginRenderCallback callbacks[kMaxPluginRenderEventCallbacks];
    const uint32_t count = GetPluginRenderEventCallbacks(callbacks);
    GfxDevice& real = GetRealGfxDevice();
    for (uint32_t i = 0; i < count; ++i)
    {
        real.BeginPluginRendering();
        callbacks[i](eventID);
        real.EndPluginRendering();
    }
}

// The begin and end calls happen even for a null callback, so the state is reset either way.
void GfxDevice::InvokePluginCallback(PluginRenderCallback callback, int eventID)
{
    BeginPluginRendering();
    if (callback != nullptr)
        callback(eventID);
    EndPluginRendering();
}

void GfxDevice::SetSinglePassStereo(int mode)
{
    GfxDeviceUnused(mode);
}

void GfxDevice::SetStereoScaleOffset(float scaleX, float scaleY, float offsetX, float offsetY)
{
    // -2 means not looked up yet, -1 that the name is no built-in vector, and 0 or more is its
    // index. The lookup by name therefore runs once, also when it fails, and its result serves all
    // devices.
    static int s_Index = -2;
    if (s_Index == -2)
    {
        int index = -1;
        IsVectorParamName("tarvo_StereoScaleOffset", &index);
        s_Index = index;
    }
    if (s_Index < 0)
        return;
    float* v = m_Builtins.vectors[s_Index];
    v[0] = scaleX;
    v[1] = scaleY;
    v[2] = offsetX;
    v[3] = offsetY;
}

// Despite the name this default runs everything on the calling thread, in index order, after the
// dependency has finished. When it returns, all records have been processed.
void GfxDevice::ExecuteAsync(int count, DeviceAsyncFunc func, void* const* records, void* userData,
                             const JobFence& dependency)
{
    if (!dependency.IsEmpty())
        WaitForJobFence(const_cast<JobFence&>(dependency));
    for (int i = 0; i < count; ++i)
        func(records[i], userData);
}

// The handle is the source pointer itself and nothing is allocated, so the source must outlive it.
// FreeDeviceRecord accordingly only clears the handle.
void GfxDevice::FillDeviceRecord(void*& handle, void* source, int value)
{
    GfxDeviceUnused(value);
    handle = source;
}

void GfxDevice::FreeDeviceRecord(void*& handle)
{
    handle = nullptr;
}

// ---- Frame statistics ----

void GfxDevice::ResetFrameStats()
{
    ResetStats(m_Stats);
}

void GfxDevice::BeginFrameStatsTiming()
{
    BeginStatsTiming(m_Stats);
}

void GfxDevice::EndFrameStatsTiming()
{
    EndStatsTiming(m_Stats);
}

// There is a single saved copy, so a second save replaces the first. Whatever is counted between
// this and RestoreFrameStats is dropped by the restore.
void GfxDevice::SaveFrameStats()
{
    CopyRenderThreadStats(m_SavedStats, m_Stats);
    CopyMainThreadStats(m_SavedStats, m_Stats);
}

void GfxDevice::RestoreFrameStats()
{
    CopyRenderThreadStats(m_Stats, m_SavedStats);
    CopyMainThreadStats(m_Stats, m_SavedStats);
}

// ---- Global access ----

GfxDevice* GetGfxDevicePtr()
{
    return g_GfxDevice;
}

bool IsGfxDeviceCreated()
{
    return g_GfxDevice != nullptr;
}

// Falls back to the engine's device when no separate real one is set. At least one of the two must
// exist, as the result is a reference.
GfxDevice& GetRealGfxDevice()
{
    return g_RealGfxDevice != nullptr ? *g_RealGfxDevice : *g_GfxDevice;
}

// Without a separate real device there is no owner to compare with, and every thread gets true.
bool IsRealGfxDeviceThread()
{
    if (g_RealGfxDevice == nullptr)
        return true;
    return __atomic_load_n(&g_RealGfxDeviceOwner, __ATOMIC_ACQUIRE) == CurrentThreadKey();
}

void SetGfxDevice(GfxDevice* device)
{
    g_GfxDevice = device;
}

// Makes the calling thread the owner. If another thread is to use the device, it has to call
// SetRealGfxDeviceThreadOwnership itself afterwards.
void SetRealGfxDevice(GfxDevice* device)
{
    g_RealGfxDevice = device;
    SetRealGfxDeviceThreadOwnership();
}

void SetRealGfxDeviceThreadOwnership()
{
    __atomic_store_n(&g_RealGfxDeviceOwner, CurrentThreadKey(), __ATOMIC_RELEASE);
}

void GfxDevice::ProcessAsyncTextureUploads(int timeSliceMs, int bufferSize, int flags)
{
    if (AsyncTextureUploadHooks* hooks = GetAsyncTextureUploadHooks())
        hooks->Run(*this, timeSliceMs, bufferSize, flags);
}

// The waiting thread drives the upload itself, in slices of 2 ms, and between them waits for the
// read in progress, so the request can finish even if nobody else processes uploads. Without hooks
// it returns at once, whatever the state of the request.
void GfxDevice::WaitForAsyncTextureUpload(int flags, const void* request, uint64_t requestTag, int bufferSize)
{
    AsyncTextureUploadHooks* hooks = GetAsyncTextureUploadHooks();
    if (hooks == nullptr)
        return;
    while (!hooks->IsRequestFinished(request, requestTag))
    {
        hooks->Run(*this, 2, bufferSize, flags);
        hooks->WaitForCurrentReadToFinish();
    }
}

// The release store pairs with the acquire load in GetAsyncTextureUploadHooks, so a thread that
// sees the pointer also sees the finished object. Only the pointer is kept, so the hooks must stay
// alive for as long as some thread may still be using them.
void SetAsyncTextureUploadHooks(AsyncTextureUploadHooks* hooks)
{
    __atomic_store_n(&g_AsyncTextureUploadHooks, hooks, __ATOMIC_RELEASE);
    NoteSeamInstalled("SetAsyncTextureUploadHooks", hooks != nullptr);
}

AsyncTextureUploadHooks* GetAsyncTextureUploadHooks()
{
    return __atomic_load_n(&g_AsyncTextureUploadHooks, __ATOMIC_ACQUIRE);
}
