// In this file: state; shaders; buffers; render targets; textures; frames, fences and hand-over; render surfaces; frame
// statistics; vertex declarations.

#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

// A state pointer handed out by the client points at a client record, not at a back-end object,
// and this overload and the three below swap in the back-end half. With a render thread that half
// is null when the record is handed out, so the swap belongs where the call is executed, after the
// create command, and not where it is recorded.
const GfxBlendState* GfxResolveArg(GfxDevice&, const GfxBlendState* state)
{
    return state != nullptr ? reinterpret_cast<const GfxClientStateRecord<GfxBlendDesc, GfxBlendState>*>(state)->backend
                            : nullptr;
}

const GfxDepthState* GfxResolveArg(GfxDevice&, const GfxDepthState* state)
{
    return state != nullptr ? reinterpret_cast<const GfxClientStateRecord<GfxDepthDesc, GfxDepthState>*>(state)->backend
                            : nullptr;
}

const GfxStencilState* GfxResolveArg(GfxDevice&, const GfxStencilState* state)
{
    return state != nullptr
               ? reinterpret_cast<const GfxClientStateRecord<GfxStencilDesc, GfxStencilState>*>(state)->backend
               : nullptr;
}

const GfxRasterState* GfxResolveArg(GfxDevice&, const GfxRasterState* state)
{
    return state != nullptr
               ? reinterpret_cast<const GfxClientStateRecord<GfxRasterDesc, GfxRasterState>*>(state)->backend
               : nullptr;
}

namespace
{
// Turns a lambda into a call the render thread can run through one function pointer, without
// knowing the lambda's type. It keeps a pointer to the lambda and not a copy, so both have to stay
// on the caller's stack until the call has run. RunWaiting guarantees that by returning after
// completion.
template <class F> struct WaitingCallOf : GfxDeviceClient::WaitingCall
{
    F* body;
    explicit WaitingCallOf(F& f) : body(&f) { run = &Thunk; }
    // The downcast holds because the constructor is what pairs this function with an object of
    // this type.
    static void Thunk(GfxDeviceClient::WaitingCall& self, GfxDevice& backend)
    {
        (*static_cast<WaitingCallOf&>(self).body)(backend);
    }
};

// One generated operation: the policy of GfxClientPolicy.h applied to the operation's signature.
template <GfxOperationId Op, class R, class L, class... P> struct GfxClientInvoker
{
    GfxDeviceClient& client;
    R (GfxDevice::*method)(P...);
    L local;

    // The mode is fixed at compile time and the branches of other modes are discarded, so their
    // assertions do not fire. A policy entry that does not fit its operation's signature therefore
    // fails to build instead of misbehaving at run time.
    R operator()(P... a) const
    {
        constexpr GfxClientMode mode = GfxClientModeOf(Op);
        // The operation list passes nullptr where the base class has no implementation to run, and
        // the type of local reveals that here.
        constexpr bool hasLocal = !std::is_same_v<L, std::nullptr_t>;
        if constexpr (mode == kClientNothing)
        {
            static_assert(std::is_void_v<R>, "only operations without a result do nothing");
        }
        else if constexpr (mode == kClientLocal)
        {
            static_assert(hasLocal, "a local operation needs a base implementation");
            if constexpr (hasLocal)
                return local(a...);
        }
        else if constexpr (mode == kClientForward)
        {
            // Runs on the calling thread even while the render thread owns the back end, without
            // waiting for recorded commands. An operation that depends on earlier commands must
            // not use this mode, since it could be answered from the state before them.
            return (client.GetBackend().*method)(GfxResolveArg(client.GetBackend(), a)...);
        }
        else if constexpr (mode == kClientWait)
        {
            // Not recording means that no render thread is in use or that this thread has acquired
            // the device, so the back end can be called directly.
            if (!client.IsRecording())
                return (client.GetBackend().*method)(GfxResolveArg(client.GetBackend(), a)...);
            if constexpr (std::is_void_v<R>)
            {
                // Captures by reference, so out parameters are written straight into the caller's
                // variables. The arguments are resolved inside the body, after earlier commands
                // have run, because a state created just before still has a null back-end half at
                // this point.
                auto body = [&](GfxDevice& backend) { (backend.*method)(GfxResolveArg(backend, a)...); };
                WaitingCallOf<decltype(body)> call(body);
                client.RunWaiting(GfxCommandIdOf(Op), call);
            }
            else
            {
                // References and const are stripped so that the body can assign the answer from
                // the other thread. The wait in RunWaiting makes the value ready before it is
                // returned.
                std::remove_cv_t<std::remove_reference_t<R>> result{};
                auto body = [&](GfxDevice& backend) { result = (backend.*method)(GfxResolveArg(backend, a)...); };
                WaitingCallOf<decltype(body)> call(body);
                client.RunWaiting(GfxCommandIdOf(Op), call);
                return result;
            }
        }
        else
        {
            static_assert(std::is_void_v<R>, "a recorded operation answers nothing");
            static_assert((GfxArgRecordable<P>() && ...), "a recorded operation takes values and device objects");
            if constexpr (mode == kClientLocalRecord)
            {
                static_assert(hasLocal, "a local operation needs a base implementation");
                if constexpr (hasLocal)
                {
                    // While this object lives, operations that the base implementation calls in
                    // turn update the client's state but write no commands. The braces matter: the
                    // part has to end before the test below, which then reports an enclosing
                    // operation and not this one.
                    GfxDeviceClient::LocalPart part(client);
                    local(a...);
                }
            }
            // Called from the base implementation of an operation that is itself sent: the back
            // end's own base implementation makes this call when it replays that operation.
            if (client.InLocalPart())
                return;
            if (!client.IsRecording())
            {
                (client.GetBackend().*method)(GfxResolveArg(client.GetBackend(), a)...);
                return;
            }
            // The id goes first and the arguments follow in declaration order, since a comma fold
            // runs from left to right. The reader has to take the items in the same order and with
            // the same types. A bool occupies 4 bytes, because item sizes are rounded up to 4.
            client.WriteCommandId(GfxCommandIdOf(Op));
            (GfxWriteItem(client.GetStream(), GfxStoredArg<P>(a)), ...);
            // The other recording modes send no signal of their own, so a run of state changes
            // costs one wake-up when a later command is published.
            if constexpr (mode == kClientPublish)
                client.Publish();
        }
    }
};

// Make exists so that the result and parameter types are deduced from the member pointer. A
// specialisation of this template replaces the generated behaviour for a single operation.
template <GfxOperationId Op> struct GfxClientOp
{
    template <class R, class... P, class L>
    static GfxClientInvoker<Op, R, L, P...> Make(GfxDeviceClient& client, R (GfxDevice::*method)(P...), L local)
    {
        return GfxClientInvoker<Op, R, L, P...>{client, method, local};
    }
};

// Operations written by hand: the generated override calls Name##Custom.
#define TARVO_GFX_CLIENT_CUSTOM(name)                                                                                  \
    template <> struct GfxClientOp<kGfxOp_##name>                                                                      \
    {                                                                                                                  \
        template <class M, class L> static auto Make(GfxDeviceClient& client, M, L)                                    \
        {                                                                                                              \
            return [&client](auto&&... a) -> decltype(auto)                                                            \
            { return client.name##Custom(static_cast<decltype(a)&&>(a)...); };                                         \
        }                                                                                                              \
    };
// The specialisations have to stand before the operation list is expanded below, where each
// GfxClientOp is first used. An operation named here ignores its entry in the policy table:
// PrepareForDraw is listed there as kClientRecord, yet its call goes to PrepareForDrawCustom.
TARVO_GFX_CLIENT_CUSTOM(Clear)
TARVO_GFX_CLIENT_CUSTOM(SetFlipProjectionY)
TARVO_GFX_CLIENT_CUSTOM(CreateBlendState)
TARVO_GFX_CLIENT_CUSTOM(CreateDepthState)
TARVO_GFX_CLIENT_CUSTOM(CreateStencilState)
TARVO_GFX_CLIENT_CUSTOM(CreateRasterState)
TARVO_GFX_CLIENT_CUSTOM(SetSRGBWrite)
TARVO_GFX_CLIENT_CUSTOM(GetSRGBWrite)
TARVO_GFX_CLIENT_CUSTOM(SetWireframe)
TARVO_GFX_CLIENT_CUSTOM(GetWireframe)
TARVO_GFX_CLIENT_CUSTOM(SetViewport)
TARVO_GFX_CLIENT_CUSTOM(GetViewport)
TARVO_GFX_CLIENT_CUSTOM(SetScissorRect)
TARVO_GFX_CLIENT_CUSTOM(DisableScissor)
TARVO_GFX_CLIENT_CUSTOM(IsScissorEnabled)
TARVO_GFX_CLIENT_CUSTOM(GetScissorRect)
TARVO_GFX_CLIENT_CUSTOM(SetTextures)
TARVO_GFX_CLIENT_CUSTOM(ApplyShaderProperties)
TARVO_GFX_CLIENT_CUSTOM(SetShadersMainThread)
TARVO_GFX_CLIENT_CUSTOM(IsShaderActive)
TARVO_GFX_CLIENT_CUSTOM(DestroySubProgram)
TARVO_GFX_CLIENT_CUSTOM(UpdateBuffer)
TARVO_GFX_CLIENT_CUSTOM(BeginBufferWrite)
TARVO_GFX_CLIENT_CUSTOM(EndBufferWrite)
TARVO_GFX_CLIENT_CUSTOM(DeleteBuffer)
TARVO_GFX_CLIENT_CUSTOM(DrawBuffers)
TARVO_GFX_CLIENT_CUSTOM(GetActiveRenderColorSurface)
TARVO_GFX_CLIENT_CUSTOM(GetActiveRenderDepthSurface)
TARVO_GFX_CLIENT_CUSTOM(GetActiveRenderTargetCount)
TARVO_GFX_CLIENT_CUSTOM(UploadTexture2D)
TARVO_GFX_CLIENT_CUSTOM(UploadTextureSubData2D)
TARVO_GFX_CLIENT_CUSTOM(UploadTextureCube)
TARVO_GFX_CLIENT_CUSTOM(UploadTexture3D)
TARVO_GFX_CLIENT_CUSTOM(DeleteTexture)
TARVO_GFX_CLIENT_CUSTOM(UploadSparseTextureTile)
TARVO_GFX_CLIENT_CUSTOM(BeginFrame)
TARVO_GFX_CLIENT_CUSTOM(EndFrame)
TARVO_GFX_CLIENT_CUSTOM(PresentFrame)
TARVO_GFX_CLIENT_CUSTOM(PresentFrameWithTarget)
TARVO_GFX_CLIENT_CUSTOM(InsertCpuFence)
TARVO_GFX_CLIENT_CUSTOM(GetNextCpuFence)
TARVO_GFX_CLIENT_CUSTOM(WaitOnCpuFence)
TARVO_GFX_CLIENT_CUSTOM(AcquireDeviceOnThisThread)
TARVO_GFX_CLIENT_CUSTOM(ReleaseDeviceFromThisThread)
TARVO_GFX_CLIENT_CUSTOM(CreateDynamicVBO)
TARVO_GFX_CLIENT_CUSTOM(SetRenderTargetsImpl)
TARVO_GFX_CLIENT_CUSTOM(AllocRenderSurface)
TARVO_GFX_CLIENT_CUSTOM(DeallocRenderSurface)
TARVO_GFX_CLIENT_CUSTOM(CopyRenderSurfaceDesc)
TARVO_GFX_CLIENT_CUSTOM(CreateColorSurfaceStorage)
TARVO_GFX_CLIENT_CUSTOM(CreateDepthSurfaceStorage)
TARVO_GFX_CLIENT_CUSTOM(AliasRenderSurfaceStorage)
TARVO_GFX_CLIENT_CUSTOM(DiscardContents)
TARVO_GFX_CLIENT_CUSTOM(ResetSurfaceClearedFlag)
TARVO_GFX_CLIENT_CUSTOM(ResetActiveTargetsClearedFlag)
TARVO_GFX_CLIENT_CUSTOM(PrepareForDraw)
TARVO_GFX_CLIENT_CUSTOM(SetBackBufferColorDepthSurface)
TARVO_GFX_CLIENT_CUSTOM(GetRenderSurfaceStructSize)
TARVO_GFX_CLIENT_CUSTOM(GetRealRenderSurface)
TARVO_GFX_CLIENT_CUSTOM(ResetFrameStats)
TARVO_GFX_CLIENT_CUSTOM(BeginFrameStatsTiming)
TARVO_GFX_CLIENT_CUSTOM(EndFrameStatsTiming)
TARVO_GFX_CLIENT_CUSTOM(SaveFrameStats)
TARVO_GFX_CLIENT_CUSTOM(RestoreFrameStats)
TARVO_GFX_CLIENT_CUSTOM(SynchronizeFrameStats)
TARVO_GFX_CLIENT_CUSTOM(GetVertexDeclaration)
TARVO_GFX_CLIENT_CUSTOM(CommitVertexDeclarations)
TARVO_GFX_CLIENT_CUSTOM(RecreateBackBuffer)
#undef TARVO_GFX_CLIENT_CUSTOM

uint32_t NextCpuFence(uint32_t fence)
{
    // 0 is skipped on wrap-around, since 0 is what the fence calls answer without a render thread.
    // After 0xFFFFFFFF comes 1.
    return fence == 0xFFFFFFFFu ? 1u : fence + 1u;
}

// Valid because surfaces are handed out as the address of desc, which therefore has to stay the
// first member of ClientRenderSurface. A surface taken straight from the back end must not be
// passed here: the fields behind its description would be read from foreign memory.
ClientRenderSurface* AsClientSurface(RenderSurfaceBase* surface)
{
    return reinterpret_cast<ClientRenderSurface*>(surface);
}

RenderSurfaceBase* NewClientSurface(bool isColor)
{
    // Raw memory without a constructor, to be released with TARVO_FREE. The fill below also sets
    // the back-end half to null and the content state to 0, and later code relies on both.
    ClientRenderSurface* surface =
        static_cast<ClientRenderSurface*>(TARVO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(ClientRenderSurface), 16));
    std::memset(surface, 0, sizeof(ClientRenderSurface));
    surface->desc.samples = 1;
    surface->desc.dimension = kTexDim2D;
    surface->desc.colorSurface = isColor ? 1 : 0;
    return &surface->desc;
}

// The states, as the callers set them: 0 for no content worth keeping, 1 for cleared, 2 for drawn
// into, and 3 for a surface that left the active targets while its state was not 0. Null surfaces
// are accepted, so loops over target slots need no test.
void SetSurfaceState(RenderSurfaceBase* surface, int state)
{
    if (surface != nullptr)
        AsClientSurface(surface)->state = state;
}
} // namespace

// The qualified name bypasses virtual dispatch. An unqualified call would reach the client's own
// override again and recurse without end.
#define TARVO_GFX_CLIENT_LOCAL_BASE(name)                                                                              \
    [this](auto&&... a) -> decltype(auto) { return this->GfxDevice::name(static_cast<decltype(a)&&>(a)...); }
#define TARVO_GFX_CLIENT_LOCAL_NOOP(name) TARVO_GFX_CLIENT_LOCAL_BASE(name)
// Passing nullptr makes hasLocal false, so giving such an operation a local mode is a build error.
#define TARVO_GFX_CLIENT_LOCAL_BACKEND(name) nullptr
// The parameter args is a parenthesised list, so it becomes the call on the object that Make
// returns. Each override thus builds its invoker and runs it in one expression.
#define TARVO_GFX_CLIENT_DEFINE_OP(kind, ret, name, params, args, fallback)                                            \
    ret GfxDeviceClient::name params                                                                                   \
    {                                                                                                                  \
        return GfxClientOp<kGfxOp_##name>::Make(*this, &GfxDevice::name, TARVO_GFX_CLIENT_LOCAL_##kind(name)) args;    \
    }
TARVO_GFX_DEVICE_OPERATIONS(TARVO_GFX_CLIENT_DEFINE_OP)
#undef TARVO_GFX_CLIENT_DEFINE_OP

GfxDeviceClient* AsGfxDeviceClient(GfxDevice& device)
{
    // Every set-pass asks: a flag, not a type test.
    return device.IsDeviceClient() ? static_cast<GfxDeviceClient*>(&device) : nullptr;
}

// Recording starts out equal to threading, although no back end exists yet. The device is not
// usable until Start or StartWithBackend has succeeded.
GfxDeviceClient::GfxDeviceClient(bool threaded, uint32_t ringSize, uint32_t creationFlags)
    : GfxDevice(kMemGfxDevice), m_CreationFlags(creationFlags), m_Threaded(threaded), m_Record(threaded)
{
    MarkAsDeviceClient();
    m_Stream = TARVO_NEW(ThreadedStreamBuffer, kMemGfxThread)();
    // Without a render thread the ring is not allocated, but the stream object still exists
    // because the worker takes its pointer in either mode.
    if (threaded)
        m_Stream->Create(ThreadedStreamBuffer::kModeThreaded, ringSize, kMemGfxDevice);
    m_Worker = TARVO_NEW(GfxDeviceWorker, kMemGfxDevice)(m_Stream);
    // The client's own back-buffer records; their back-end half is the back end's back buffer.
    m_BackBufferColor = NewClientSurface(true);
    m_BackBufferDepth = NewClientSurface(false);
    m_BackBufferColor->backBuffer = m_BackBufferDepth->backBuffer = 1;
    m_Declarations = TARVO_NEW(ThreadedVertexDeclarationCache, kMemGfxDevice)();
}

// On failure m_Backend stays null and no thread has been started. The destructor copes with that
// state, so the caller can delete the client and try another renderer.
bool GfxDeviceClient::Start(int renderer)
{
    GfxDevice* backend = CreateRealGfxDevice(renderer, m_CreationFlags & kGfxCreateBackendFlag);
    if (backend == nullptr)
        return false;
    backend->SetRenderer(renderer);
    StartWithBackend(backend);
    return true;
}

// The order is fixed: the back end is stored first, the back buffer is read while this is the sole
// thread using it, and then the worker starts. The acquire and release pair at the end leaves the
// acquire count at 0 and the render thread as owner.
void GfxDeviceClient::StartWithBackend(GfxDevice* backend)
{
    m_Backend = backend;
    m_Renderer = backend->GetRenderer();
    // Before the render thread exists: afterwards only it reads the back end's records.
    TakeBackBufferFromBackend();
    m_Worker->Startup(backend, m_Threaded);
    // The device's first hand-over: to this thread and back to the render thread.
    AcquireDeviceOnThisThread();
    // Runs between acquire and release, so the back end is told about the switch while this thread
    // holds the device.
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(m_Backend))
        threadable->OnThreadSwitch(false);
    ReleaseDeviceFromThisThread();
}

GfxDeviceClient::~GfxDeviceClient()
{
    // Buffers of the client's own dynamic vertex buffer go through the stream like any other.
    if (m_Backend != nullptr)
    {
        // These three calls may still record commands, so they have to run while the worker is
        // alive. They are skipped when no back end was ever started.
        EndGeometryJobFrame();
        ReleaseDynamicVBO();
        ReleaseBaseResources();
    }
    // Afterwards this thread owns the device, which the deletion of the back end below depends on.
    StopWorker();
    TARVO_DELETE(m_Declarations, kMemGfxDevice);
    // Frees the client records alone; their back-end halves are left to the back end. The records
    // came from TARVO_MALLOC, so no destructor runs for them.
    for (std::map<std::string, void*>* map : {&m_BlendStates, &m_DepthStates, &m_StencilStates, &m_RasterStates})
        for (auto& entry : *map)
            TARVO_FREE(kMemGfxDevice, entry.second);
    if (m_Backend != nullptr)
        TARVO_DELETE(m_Backend, kMemGfxDevice);
    // The worker was given the stream's pointer, so it goes first and the stream last.
    TARVO_DELETE(m_Worker, kMemGfxDevice);
    TARVO_DELETE(m_Stream, kMemGfxThread);
}

void GfxDeviceClient::StopWorker()
{
    // Returns early without a thread and also after a failed start, so the destructor can call it
    // unconditionally.
    if (!m_Threaded || !m_Worker->IsThreadRunning())
        return;
    WriteCommandId(kGfxCommandQuitWorker);
    Publish();
    // Completion means that the quit command and everything recorded before it were consumed. The
    // second wait covers the end of the thread itself, after which acquiring the device cannot
    // compete with it.
    m_Worker->WaitForCompletion();
    m_Worker->WaitForExit();
    // The render thread let the device go before it ended; the destruction runs here.
    m_Backend->AcquireDeviceOnThisThread();
}

void GfxDeviceClient::WriteCommandId(uint32_t id)
{
    GfxWriteItem<uint32_t>(*m_Stream, id);
}

void GfxDeviceClient::Publish()
{
    m_Stream->SendWriteSignal();
}

void GfxDeviceClient::WriteDataBlock(const void* data, size_t size)
{
    // An empty block is still written as an item of size 0. A null pointer with a size counts as
    // empty too, so callers set the size in their record to 0 first; otherwise the record would
    // announce bytes that do not follow.
    if (size == 0 || data == nullptr)
    {
        Publish();
        GfxWriteBytes(*m_Stream, nullptr, 0);
        Publish();
        return;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // A streamed block carries a 32-bit size: larger blocks go as several.
    constexpr size_t kPiece = 0x40000000;
    // The piece size is 1 GiB, so a block of 2.5 GiB goes as 1, 1 and 0.5 GiB. It is also a
    // multiple of 4, which keeps the start of each later piece aligned within the stream.
    for (size_t done = 0; done < size; done += kPiece)
        m_Stream->WriteStreamingData(bytes + done, static_cast<uint32_t>(std::min(kPiece, size - done)), 4,
                                     GfxDataChunkSize(*m_Stream));
}

// What travels is a pointer to the caller's stack, so returning early would leave the render
// thread with a dangling call. The publish has to come before the wait, or both threads could end
// up waiting for each other. As commands run in order, everything recorded earlier has taken
// effect when this returns.
void GfxDeviceClient::RunWaiting(uint32_t id, WaitingCall& call)
{
    WriteCommandId(id);
    GfxWriteItem<WaitingCall*>(*m_Stream, &call);
    Publish();
    m_Worker->WaitForCompletion();
}

void GfxDeviceClient::SetCpuFenceCounterForTests(uint32_t value)
{
    // Both fence counters have to be moved together, and with no fence command in flight, hence
    // the finish first. Starting at 0xFFFFFFFE, for example, makes the next two fences 0xFFFFFFFF
    // and 1.
    if (m_Threaded)
    {
        FinishRendering();
        m_Worker->SetExecutedFence(value);
    }
    m_LastCpuFence = value;
}

// ---- state ----

void GfxDeviceClient::ClearCustom(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil)
{
    // Content states are kept up to date while frame timing is active. Depth and stencil share one
    // surface, so clearing either marks it as cleared.
    if (m_Stats.timingActive)
        SetActiveSurfaceStates(1, (clearFlags & kGfxClearColor) != 0,
                               (clearFlags & (kGfxClearDepth | kGfxClearStencil)) != 0);
    if (InLocalPart())
        return;
    if (!m_Record)
    {
        m_Backend->Clear(clearFlags, color, depth, stencil);
        return;
    }
    // The colour is copied out of the caller's array, which may be gone when the command runs. As
    // one struct of 28 bytes it is also a single stream item.
    struct
    {
        uint32_t flags;
        float color[4];
        float depth;
        uint32_t stencil;
    } record = {clearFlags, {color[0], color[1], color[2], color[3]}, depth, stencil};
    WriteCommandId(GfxCommandIdOf(kGfxOp_Clear));
    GfxWriteItem(*m_Stream, record);
    Publish();
}

void GfxDeviceClient::SetFlipProjectionYCustom(bool flip)
{
    // An unchanged value costs no command. This relies on the client's flag following every change
    // made through this call, as the base implementation below updates it.
    if (flip == m_FlipProjectionY)
        return;
    {
        // Ends before the InLocalPart test, just as in the generated operations; otherwise the
        // command would be suppressed by its own base call.
        LocalPart part(*this);
        GfxDevice::SetFlipProjectionY(flip);
    }
    if (InLocalPart())
        return;
    if (!m_Record)
    {
        m_Backend->SetFlipProjectionY(flip);
        return;
    }
    WriteCommandId(GfxCommandIdOf(kGfxOp_SetFlipProjectionY));
    GfxWriteItem<int32_t>(*m_Stream, flip ? 1 : 0);
}

template <class Desc, class State>
State* GfxDeviceClient::FindOrCreateState(std::map<std::string, void*>& map, const Desc& desc, GfxOperationId op)
{
    typedef GfxClientStateRecord<Desc, State> Record;
    // The key is the byte image of the description, so lookups compare bytes, including any
    // padding between fields.
    std::string key(reinterpret_cast<const char*>(&desc), sizeof(Desc));
    auto found = map.find(key);
    if (found != map.end())
        return reinterpret_cast<State*>(found->second);
    // The record lives until the client is destroyed, so the returned pointer stays valid, and
    // equal descriptions give the same pointer. Callers may compare states by address.
    Record* record = static_cast<Record*>(TARVO_MALLOC(kMemGfxDevice, sizeof(Record)));
    std::memcpy(&record->desc, &desc, sizeof(Desc));
    record->backend = nullptr;
    map.emplace(std::move(key), record);
    if (!m_Record)
    {
        // The description type picks the create function at compile time. The call goes through
        // the member pointer and still dispatches virtually to the real back end.
        State* (GfxDevice::*create)(const Desc&) = nullptr;
        if constexpr (std::is_same_v<Desc, GfxBlendDesc>)
            create = &GfxDevice::CreateBlendState;
        else if constexpr (std::is_same_v<Desc, GfxDepthDesc>)
            create = &GfxDevice::CreateDepthState;
        else if constexpr (std::is_same_v<Desc, GfxStencilDesc>)
            create = &GfxDevice::CreateStencilState;
        else
            create = &GfxDevice::CreateRasterState;
        record->backend = (m_Backend->*create)(record->desc);
    }
    else
    {
        // Sends the record's address so that the back-end half can be filled in when the command
        // runs. The caller gets its pointer at once and may use it in further commands, since
        // those are replayed after this one.
        WriteCommandId(GfxCommandIdOf(op));
        GfxWriteItem<Record*>(*m_Stream, record);
        Publish();
    }
    return reinterpret_cast<State*>(record);
}

GfxBlendState* GfxDeviceClient::CreateBlendStateCustom(const GfxBlendDesc& desc)
{
    return FindOrCreateState<GfxBlendDesc, GfxBlendState>(m_BlendStates, desc, kGfxOp_CreateBlendState);
}

GfxDepthState* GfxDeviceClient::CreateDepthStateCustom(const GfxDepthDesc& desc)
{
    return FindOrCreateState<GfxDepthDesc, GfxDepthState>(m_DepthStates, desc, kGfxOp_CreateDepthState);
}

GfxStencilState* GfxDeviceClient::CreateStencilStateCustom(const GfxStencilDesc& desc)
{
    return FindOrCreateState<GfxStencilDesc, GfxStencilState>(m_StencilStates, desc, kGfxOp_CreateStencilState);
}

GfxRasterState* GfxDeviceClient::CreateRasterStateCustom(const GfxRasterDesc& desc)
{
    return FindOrCreateState<GfxRasterDesc, GfxRasterState>(m_RasterStates, desc, kGfxOp_CreateRasterState);
}

void GfxDeviceClient::SetSRGBWriteCustom(bool enabled)
{
    // Stored before any early return, so that the client can answer a query without waiting, even
    // when the change came from within another operation. The wireframe, viewport and scissor
    // setters below follow the same pattern.
    m_SRGBWrite = enabled;
    if (InLocalPart())
        return;
    if (!m_Record)
        return m_Backend->SetSRGBWrite(enabled);
    WriteCommandId(GfxCommandIdOf(kGfxOp_SetSRGBWrite));
    // Widened to 32 bits so that all 4 bytes of the item have a defined value.
    GfxWriteItem<int32_t>(*m_Stream, enabled ? 1 : 0);
}

void GfxDeviceClient::SetWireframeCustom(bool enabled)
{
    m_Wireframe = enabled;
    if (InLocalPart())
        return;
    if (!m_Record)
        return m_Backend->SetWireframe(enabled);
    WriteCommandId(GfxCommandIdOf(kGfxOp_SetWireframe));
    GfxWriteItem<int32_t>(*m_Stream, enabled ? 1 : 0);
}

void GfxDeviceClient::SetViewportCustom(const RectInt& rect)
{
    m_Viewport = rect;
    if (InLocalPart())
        return;
    if (!m_Record)
        return m_Backend->SetViewport(rect);
    WriteCommandId(GfxCommandIdOf(kGfxOp_SetViewport));
    GfxWriteItem(*m_Stream, rect);
}

void GfxDeviceClient::SetScissorRectCustom(const RectInt& rect)
{
    m_Scissor = rect;
    // The rectangle and the enabled state are separate: setting a rectangle also enables the
    // scissor, and disabling it leaves the last rectangle in place.
    m_ScissorState = 1;
    if (InLocalPart())
        return;
    if (!m_Record)
        return m_Backend->SetScissorRect(rect);
    WriteCommandId(GfxCommandIdOf(kGfxOp_SetScissorRect));
    GfxWriteItem(*m_Stream, rect);
}

void GfxDeviceClient::DisableScissorCustom()
{
    m_ScissorState = 0;
    if (InLocalPart())
        return;
    if (!m_Record)
        return m_Backend->DisableScissor();
    WriteCommandId(GfxCommandIdOf(kGfxOp_DisableScissor));
}

void GfxDeviceClient::SetTexturesCustom(int stage, int count, const GfxTextureBinding* bindings)
{
    if (InLocalPart())
        return;
    if (!m_Record)
        return m_Backend->SetTextures(stage, count, bindings);
    // Bad input turns into an empty list instead of a skipped command, so the count in the header
    // and the bytes behind it agree.
    if (count < 0 || (count > 0 && bindings == nullptr))
        count = 0;
    WriteCommandId(GfxCommandIdOf(kGfxOp_SetTextures));
    // Header first, because the reader needs the count to know the size of the list. The bindings
    // are copied, so the caller's array may change after the call.
    const int32_t header[2] = {stage, count};
    GfxWriteItem(*m_Stream, header);
    GfxWriteBytes(*m_Stream, bindings, sizeof(GfxTextureBinding) * static_cast<size_t>(count));
}

// ---- shaders ----

void GfxDeviceClient::ApplyShaderPropertiesCustom(const ShaderPropertySheet& properties)
{
    if (InLocalPart())
        return;
    if (!m_Record)
        return m_Backend->ApplyShaderProperties(properties);
    // The sheet is the caller's and changes after the call: the render thread gets a copy.
    ShaderPropertySheet* copy = TARVO_NEW(ShaderPropertySheet, kMemGfxThread)(properties, kMemGfxThread);
    WriteCommandId(GfxCommandIdOf(kGfxOp_ApplyShaderProperties));
    // Just the pointer travels. This side does not touch or free the copy again, so ownership
    // passes to the render thread with the command.
    GfxWriteItem<ShaderPropertySheet*>(*m_Stream, copy);
}

void GfxDeviceClient::SetShadersMainThreadCustom(GpuProgram* const* programs, const GpuProgramParameters* const* params,
                                                 const ShaderPropertySheet* sheet)
{
    SetShadersWithGlobals(programs, params, sheet, nullptr);
}

// Describes the value block that follows it in the stream. Offsets are used because the block
// arrives at a different address, where pointers into this thread's scratch buffer would mean
// nothing.
struct GfxShaderCommandHeader
{
    GpuProgram* programs[kShaderTypeCount];
    const GpuProgramParameters* params[kShaderTypeCount];
    int64_t offsets[kShaderTypeCount]; // into the value block; -1 for none
    uint64_t size;
};

void GfxDeviceClient::SetShadersWithGlobals(GpuProgram* const* programs, const GpuProgramParameters* const* params,
                                            const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet)
{
    // Remembered so that IsShaderActive can answer without asking the render thread. The arrays
    // passed in need an entry for every stage, with null for a stage that has no program.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        m_StageActive[stage] = programs[stage] != nullptr;
    const uint8_t* values[kShaderTypeCount];
    // Evaluates the parameters now, on the calling thread, while the sheets and this device's
    // matrices still hold the values meant for this draw. On return, values points into
    // m_ShaderScratch, so the buffer must not be resized before the offsets have been taken.
    GraphicsHelper::PrepareRenderThreadShaderData(m_ShaderScratch, values, programs, params, sheet, *this, globalSheet);
    if (!m_Record)
    {
        // A back end that takes prepared blocks gets the values just computed, others get the
        // sheet itself. The static cast requires that a back end reporting parameter blocks
        // derives from GfxThreadableDevice.
        if (m_Backend->UsesParameterBlocks())
            static_cast<GfxThreadableDevice*>(m_Backend)->SetShadersOnRenderThread(programs, params, values);
        else
            m_Backend->SetShadersMainThread(programs, params, sheet);
        m_Backend->ClearTransformDirtyFlags();
        return;
    }
    GfxShaderCommandHeader header;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        header.programs[stage] = programs[stage];
        header.params[stage] = params[stage];
        // A stage whose values start 256 bytes into the scratch buffer gets 256. None is -1 and
        // not 0, because 0 is the valid offset of a block at the very start.
        header.offsets[stage] = values[stage] != nullptr ? values[stage] - m_ShaderScratch.data() : -1;
    }
    header.size = m_ShaderScratch.size();
    WriteCommandId(kGfxCommandSetShadersOnRenderThread);
    GfxWriteItem(*m_Stream, header);
    WriteDataBlock(m_ShaderScratch.data(), m_ShaderScratch.size());
}

bool GfxDeviceClient::IsShaderActiveCustom(int stage)
{
    // Tests m_Threaded and not m_Record, so the client's own flags also answer while this thread
    // holds the device. A stage out of range counts as inactive.
    if (!m_Threaded)
        return m_Backend->IsShaderActive(stage);
    return stage >= 0 && stage < kShaderTypeCount && m_StageActive[stage];
}

void GfxDeviceClient::DestroySubProgramCustom(Pallastre::SubProgram* subProgram)
{
    DeleteSubProgram(subProgram);
}

// ---- buffers ----

struct GfxBufferUpdateRecord
{
    // The size and the reference together tell the reader where the bytes are, so one command
    // serves both paths.
    GfxBuffer* buffer;
    uint64_t size;
    const void* reference; // the caller's data, which it keeps while it waits; null: a block follows
};

void GfxDeviceClient::UpdateBufferCustom(GfxBuffer* buffer, const void* data)
{
    if (!m_Record || buffer == nullptr)
        return m_Backend->UpdateBuffer(buffer, data);
    // The size comes from the buffer's description, so data has to hold that many bytes. Without
    // data it becomes 0.
    const uint64_t size = data != nullptr ? buffer->desc.size : 0;
    // A block larger than the ring keeps this thread writing until the render thread has read
    // nearly all of it anyway: the render thread reads the caller's memory itself while this thread
    // waits, one copy instead of three (into the ring, out of it, into the buffer).
    const bool byReference = size > 2ull * m_Stream->GetHalfCapacity();
    // With a half capacity of 4 MiB the limit is 8 MiB: a buffer of exactly 8 MiB still goes
    // through the ring, and a larger one by reference.
    WriteCommandId(GfxCommandIdOf(kGfxOp_UpdateBuffer));
    GfxWriteItem(*m_Stream, GfxBufferUpdateRecord{buffer, size, byReference ? data : nullptr});
    if (byReference)
    {
        // The caller may free its data as soon as this call returns, so the wait must not be
        // dropped on this path.
        Publish();
        m_Worker->WaitForCompletion();
        return;
    }
    WriteDataBlock(data, size);
}

void* GfxDeviceClient::BeginBufferWriteCustom(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (!m_Record)
        return m_Backend->BeginBufferWrite(buffer, offset, size);
    if (buffer == nullptr)
        return nullptr;
    // Size 0 maps the rest of the buffer, as the back ends do: the caller may write all of it.
    if (size == 0 && offset <= buffer->desc.size)
        size = buffer->desc.size - offset;
    // Writes go to staging memory; EndBufferWrite ships what was written.
    Staging& staging = m_Staging[buffer];
    // At least one byte is allocated, so a successful mapping does not return null even for an
    // empty range. For a buffer of 1024 bytes, offset 256 with size 0 gives 768 bytes. The pointer
    // stays valid until the same buffer is mapped again or deleted.
    staging.bytes.resize(std::max<size_t>(size, 1));
    staging.offset = offset;
    staging.size = size;
    staging.open = true;
    return staging.bytes.data();
}

// Carries the mapped range as well as the part written, so that replay can map what the caller
// mapped although fewer bytes follow.
struct GfxBufferWriteRecord
{
    GfxBuffer* buffer;
    uint64_t offset;
    uint64_t mapped;
    uint64_t written;
};

void GfxDeviceClient::EndBufferWriteCustom(GfxBuffer* buffer, size_t bytesWritten)
{
    if (!m_Record)
        return m_Backend->EndBufferWrite(buffer, bytesWritten);
    auto found = m_Staging.find(buffer);
    // Entries stay in the map after a write so that their memory can be reused. Finding one is
    // therefore not enough, and the open flag tells a mapping in progress from an old one.
    if (found == m_Staging.end() || !found->second.open)
    {
        ErrorString("EndBufferWrite without BeginBufferWrite");
        return;
    }
    Staging& staging = found->second;
    staging.open = false;
    // Nothing written: the back end never mapped anything, so there is nothing to ship.
    if (bytesWritten == 0)
        return;
    // The clamp keeps the copy below from reading past the staged range. The part that fits is
    // still sent.
    if (bytesWritten > staging.size)
    {
        ErrorString("EndBufferWrite: more bytes written than were mapped; the excess is dropped");
        bytesWritten = staging.size;
    }
    WriteCommandId(GfxCommandIdOf(kGfxOp_EndBufferWrite));
    GfxWriteItem(*m_Stream, GfxBufferWriteRecord{buffer, staging.offset, staging.size, bytesWritten});
    WriteDataBlock(staging.bytes.data(), bytesWritten);
}

void GfxDeviceClient::DeleteBufferCustom(GfxBuffer* buffer)
{
    // Without this, a new buffer allocated at the same address would inherit the old staging
    // entry.
    m_Staging.erase(buffer);
    if (!m_Record)
        return m_Backend->DeleteBuffer(buffer);
    WriteCommandId(GfxCommandIdOf(kGfxOp_DeleteBuffer));
    GfxWriteItem<GfxBuffer*>(*m_Stream, buffer);
    Publish();
}

// Followed in the stream by the buffer pointers, the strides and the ranges. A list with a count
// of 0 is left out entirely, so the reader has to test the same counts.
struct GfxDrawBuffersHeader
{
    GfxBuffer* indexBuffer;
    VertexDeclaration* declaration;
    int32_t streamCount;
    int32_t rangeCount;
};

void GfxDeviceClient::DrawBuffersCustom(GfxBuffer* indexBuffer, GfxBuffer* const* vertexBuffers, const int* strides,
                                        int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                                        VertexDeclaration* declaration)
{
    if (InLocalPart())
        return;
    if (!m_Record)
        return m_Backend->DrawBuffers(indexBuffer, vertexBuffers, strides, streamCount, ranges, rangeCount,
                                      GfxResolveDeclaration(*m_Backend, declaration));
    // Checked before anything is written, because a command abandoned halfway would put the reader
    // out of step. The limit also bounds the fixed arrays below.
    if (streamCount < 0 || streamCount > kGfxMaxCommandListCount || rangeCount < 0)
    {
        ErrorString("DrawBuffers: stream or draw count out of range; nothing drawn");
        return;
    }
    WriteCommandId(GfxCommandIdOf(kGfxOp_DrawBuffers));
    GfxWriteItem(*m_Stream, GfxDrawBuffersHeader{indexBuffer, declaration, streamCount, rangeCount});
    GfxBuffer* streams[kGfxMaxCommandListCount];
    int32_t streamStrides[kGfxMaxCommandListCount];
    for (int i = 0; i < streamCount; ++i)
    {
        // Missing arrays become null buffers and zero strides, so the stream holds streamCount
        // entries whatever the caller passed.
        streams[i] = vertexBuffers != nullptr ? vertexBuffers[i] : nullptr;
        streamStrides[i] = strides != nullptr ? strides[i] : 0;
    }
    if (streamCount > 0)
    {
        // Pointers are aligned to 8, strides to 4. With three streams and 64-bit pointers, 24
        // bytes of buffers are followed by 12 bytes of strides.
        m_Stream->WriteValue(streams, sizeof(GfxBuffer*) * static_cast<uint32_t>(streamCount), 8);
        GfxWriteBytes(*m_Stream, streamStrides, sizeof(int32_t) * static_cast<size_t>(streamCount));
    }
    if (rangeCount > 0)
        GfxWriteBytes(*m_Stream, ranges, sizeof(DrawBuffersRange) * static_cast<size_t>(rangeCount));
    Publish();
}

// ---- render targets ----

RenderSurfaceHandle GfxDeviceClient::GetActiveRenderColorSurfaceCustom(int index)
{
    return index >= 0 && index < kMaxSupportedRenderTargets ? m_ActiveTargets.color[index] : nullptr;
}

// Replaces client surfaces by their back-end halves, in place, so it has to be given a copy of the
// setup. A surface without such a half stands for the back buffer and becomes whatever back buffer
// the back end has at that moment; an empty slot stays empty.
void GfxResolveRenderTargets(GfxDevice& backend, RenderTargetSetup& setup)
{
    for (RenderSurfaceBase*& color : setup.color)
    {
        RenderSurfaceBase* real = GfxClientSurfaceBackend(color);
        color = real != nullptr ? real : (color != nullptr ? backend.GetBackBufferColorSurface() : nullptr);
    }
    RenderSurfaceBase* depth = GfxClientSurfaceBackend(setup.depth);
    setup.depth = depth != nullptr ? depth : (setup.depth != nullptr ? backend.GetBackBufferDepthSurface() : nullptr);
}

void GfxDeviceClient::SetRenderTargetsImplCustom(const RenderTargetSetup& setup)
{
    // Surfaces that leave the active list holding content are marked while frames are timed.
    if (m_Stats.timingActive)
    {
        // Compared slot by slot against the old list, so this has to run before m_ActiveTargets is
        // overwritten. If a target in slot 0 was drawn into and another takes its place, its state
        // goes from 2 to 3.
        for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        {
            RenderSurfaceBase* old = m_ActiveTargets.color[i];
            if (old != nullptr && GetSurfaceState(old) != 0 && (i >= setup.colorCount || setup.color[i] != old))
                SetSurfaceState(old, 3);
        }
        if (m_ActiveTargets.depth != nullptr && setup.depth != m_ActiveTargets.depth &&
            GetSurfaceState(m_ActiveTargets.depth) != 0)
            SetSurfaceState(m_ActiveTargets.depth, 3);
    }
    // A mismatch is reported but does not stop the call. A back-buffer colour surface is exempt
    // from the comparison.
    const RenderSurfaceBase* color = setup.color[0];
    if (color != nullptr && setup.depth != nullptr && !color->backBuffer &&
        (color->width != setup.depth->width || color->height != setup.depth->height))
        ErrorString("Dimensions of color surface does not match dimensions of depth surface");
    m_ActiveTargets = setup;
    // Slots beyond the count may hold leftovers from the caller. They are cleared because the
    // state updates and queries go over the slots without looking at the count.
    for (int i = std::max(setup.colorCount, 0); i < kMaxSupportedRenderTargets; ++i)
        m_ActiveTargets.color[i] = nullptr;
    if (InLocalPart())
        return;
    if (!m_Record)
    {
        RenderTargetSetup real = setup;
        GfxResolveRenderTargets(*m_Backend, real);
        return m_Backend->SetRenderTargets(real);
    }
    WriteCommandId(GfxCommandIdOf(kGfxOp_SetRenderTargetsImpl));
    // The setup is copied with the client's surfaces in it. They are not resolved here, since a
    // surface allocated just before may not have its back-end half yet.
    GfxWriteItem(*m_Stream, setup);
    Publish();
}

// ---- textures ----

struct GfxUploadRecord
{
    // Shared by the upload commands. The meaning of ints depends on the command and follows the
    // order of its initialiser; entries not listed there are 0. Changing an order means changing
    // the matching reader.
    int32_t texture;
    int32_t ints[10];
    uint32_t uploadFlags;
    uint64_t dataSize;
};

void GfxDeviceClient::UploadTexture2DCustom(TextureID texture, TextureDimension dimension, const uint8_t* data,
                                            size_t dataSize, int width, int height, int format, int mipCount,
                                            uint32_t uploadFlags, int usageMode, int colorSpace)
{
    if (!m_Record)
        return m_Backend->UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount,
                                          uploadFlags, usageMode, colorSpace);
    // An upload without data is still sent, with its size forced to 0 so that the record agrees
    // with the empty block behind it.
    if (data == nullptr)
        dataSize = 0;
    GfxUploadRecord record = {texture.m_ID,
                              {static_cast<int32_t>(dimension), width, height, format, mipCount, usageMode, colorSpace},
                              uploadFlags,
                              dataSize};
    WriteCommandId(GfxCommandIdOf(kGfxOp_UploadTexture2D));
    GfxWriteItem(*m_Stream, record);
    // The bytes have been copied into the stream when this returns, so the caller may release its
    // data even though the texture is created later.
    WriteDataBlock(data, dataSize);
}

void GfxDeviceClient::UploadTextureSubData2DCustom(TextureID texture, const uint8_t* data, size_t dataSize, int mip,
                                                   int x, int y, int width, int height, int format)
{
    if (!m_Record)
        return m_Backend->UploadTextureSubData2D(texture, data, dataSize, mip, x, y, width, height, format);
    if (data == nullptr)
        dataSize = 0;
    GfxUploadRecord record = {texture.m_ID, {mip, x, y, width, height, format}, 0, dataSize};
    WriteCommandId(GfxCommandIdOf(kGfxOp_UploadTextureSubData2D));
    GfxWriteItem(*m_Stream, record);
    WriteDataBlock(data, dataSize);
}

void GfxDeviceClient::UploadTextureCubeCustom(TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize,
                                              int width, int format, int mipCount, uint32_t uploadFlags, int colorSpace)
{
    if (!m_Record)
        return m_Backend->UploadTextureCube(texture, data, dataSize, faceDataSize, width, format, mipCount, uploadFlags,
                                            colorSpace);
    if (data == nullptr)
        dataSize = 0;
    GfxUploadRecord record = {texture.m_ID, {faceDataSize, width, format, mipCount, colorSpace}, uploadFlags, dataSize};
    WriteCommandId(GfxCommandIdOf(kGfxOp_UploadTextureCube));
    GfxWriteItem(*m_Stream, record);
    WriteDataBlock(data, dataSize);
}

void GfxDeviceClient::UploadTexture3DCustom(TextureID texture, const uint8_t* data, size_t dataSize, int width,
                                            int height, int depth, int format, int mipCount, uint32_t uploadFlags)
{
    if (!m_Record)
        return m_Backend->UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount, uploadFlags);
    if (data == nullptr)
        dataSize = 0;
    GfxUploadRecord record = {texture.m_ID, {width, height, depth, format, mipCount}, uploadFlags, dataSize};
    WriteCommandId(GfxCommandIdOf(kGfxOp_UploadTexture3D));
    GfxWriteItem(*m_Stream, record);
    WriteDataBlock(data, dataSize);
}

void GfxDeviceClient::DeleteTextureCustom(TextureID texture)
{
    // Jobs already scheduled are brought to an end before the delete is sent, so their work does
    // not meet a texture that is gone.
    SyncPendingJobs();
    if (!m_Record)
        return m_Backend->DeleteTexture(texture);
    WriteCommandId(GfxCommandIdOf(kGfxOp_DeleteTexture));
    GfxWriteItem<int32_t>(*m_Stream, texture.m_ID);
    Publish();
}

void GfxDeviceClient::UploadSparseTextureTileCustom(TextureID texture, int tileX, int tileY, int mip,
                                                    const uint8_t* data, size_t size, int rowBytes)
{
    // A tile without data is an upload of size 0 on both paths, so the stream stays in step.
    if (data == nullptr)
        size = 0;
    if (!m_Record)
        return m_Backend->UploadSparseTextureTile(texture, tileX, tileY, mip, data, size, rowBytes);
    GfxUploadRecord record = {texture.m_ID, {tileX, tileY, mip, rowBytes}, 0, size};
    WriteCommandId(GfxCommandIdOf(kGfxOp_UploadSparseTextureTile));
    GfxWriteItem(*m_Stream, record);
    // Unlike the other uploads, nothing at all is written for an empty tile, so the reader has to
    // skip the block when the recorded size is 0.
    if (size != 0)
        WriteDataBlock(data, size);
}

// ---- frames, fences, hand-over ----

void GfxDeviceClient::BeginFrameCustom()
{
    SetInsideFrame(true);
    if (!m_Record)
        return m_Backend->BeginFrame();
    // Waits for the present of the previous frame, which bounds how far this thread can run ahead
    // of the render thread. Without a present since the last frame there is no signal to wait for.
    if (m_PresentPending)
        m_Worker->WaitForPresent();
    m_PresentPending = false;
    WriteCommandId(GfxCommandIdOf(kGfxOp_BeginFrame));
}

void GfxDeviceClient::EndFrameCustom()
{
    // An end without a begin is ignored, so the back end does not see unpaired calls.
    if (!IsInsideFrame())
        return;
    SetInsideFrame(false);
    if (!m_Record)
        m_Backend->EndFrame();
    else
        WriteCommandId(GfxCommandIdOf(kGfxOp_EndFrame));
    // With graphics jobs, declarations are committed where the jobs are synchronised.
    const PlayerSettings* settings = GetPlayerSettings();
    // Missing settings count as no graphics jobs, in which case the declarations gathered during
    // the frame are committed here.
    if (settings == nullptr || !settings->graphicsJobs)
        CommitVertexDeclarationsCustom();
}

struct GfxPresentRecord
{
    // Set to 1 for the first present after a BeginFrame and to 0 for further ones. Three presents
    // in a row carry 1, 0 and 0, which matches the single wait in BeginFrame; more signals would
    // let a later frame pass its wait too early.
    int32_t signal;
    int32_t target;
    int32_t presentCount;
};

void GfxDeviceClient::PresentFrameWithTargetCustom(int target)
{
    // Once presented, the back buffer's content no longer counts, so both halves go back to state
    // 0.
    SetSurfaceState(m_BackBufferColor, 0);
    SetSurfaceState(m_BackBufferDepth, 0);
    if (!m_Record)
        return target < 0 ? m_Backend->PresentFrame() : m_Backend->PresentFrameWithTarget(target);
    const bool wasPending = m_PresentPending;
    m_PresentPending = true;
    ++m_PresentCount;
    WriteCommandId(kGfxCommandPresentFrame);
    GfxWriteItem(*m_Stream, GfxPresentRecord{wasPending ? 0 : 1, target, m_PresentCount});
    Publish();
}

uint32_t GfxDeviceClient::InsertCpuFenceCustom()
{
    if (!m_Threaded)
        return 0;
    WriteCommandId(GfxCommandIdOf(kGfxOp_InsertCpuFence));
    Publish();
    // The command carries no number: this side counts the fences it inserts, and the worker's
    // executed count has to advance by the same rule. The caller gets its fence without waiting.
    m_LastCpuFence = NextCpuFence(m_LastCpuFence);
    return m_LastCpuFence;
}

uint32_t GfxDeviceClient::GetNextCpuFenceCustom()
{
    // A prediction that holds as long as no other fence is inserted first.
    return m_Threaded ? NextCpuFence(m_LastCpuFence) : 0;
}

void GfxDeviceClient::WaitOnCpuFenceCustom(uint32_t fence)
{
    if (!m_Threaded)
        return;
    // The signed difference keeps the order right across wrap-around: with the last fence at 2,
    // fence 0xFFFFFFFF gives -3 and counts as already inserted. Fence 5 with the last at 3 gives
    // 2; it does not exist yet, and waiting for it could block for good.
    if (static_cast<int32_t>(fence - m_LastCpuFence) > 0)
    {
        ErrorString("CPU fence is invalid or very old!");
        return;
    }
    // A loop, because a wake-up may belong to an earlier fence. If fence 7 is wanted and 6 has
    // just been executed, the difference is 1 and the wait goes on.
    while (static_cast<int32_t>(fence - m_Worker->GetExecutedFence()) > 0)
        m_Worker->WaitForFence();
}

void GfxDeviceClient::AcquireDeviceOnThisThreadCustom()
{
    // Nested calls just count, so the outermost pair does the hand-over. The count is kept without
    // a render thread as well, so that releases still balance.
    if (++m_AcquireCount > 1 || !m_Threaded)
        return;
    WriteCommandId(kGfxCommandYieldDevice);
    Publish();
    // The render thread has to have let go before this thread takes the device, and recording
    // stops last. From then on operations go straight to the back end, with all earlier commands
    // already executed.
    m_Worker->WaitForCompletion();
    m_Backend->AcquireDeviceOnThisThread();
    m_Record = false;
}

void GfxDeviceClient::ReleaseDeviceFromThisThreadCustom()
{
    if (--m_AcquireCount > 0)
        return;
    // The holder may have rebuilt the back buffer (a display surface): the client's records take
    // it over while this thread still owns the back end.
    TakeBackBufferFromBackend();
    if (!m_Threaded)
        return;
    // The mirror image of acquiring: this thread lets go first, then asks the render thread to
    // take over. The final wait means that the hand-over is complete when the call returns.
    m_Backend->ReleaseDeviceFromThisThread();
    m_Record = true;
    WriteCommandId(kGfxCommandReclaimDevice);
    Publish();
    m_Worker->WaitForCompletion();
}

DynamicVBO* GfxDeviceClient::CreateDynamicVBOCustom()
{
    return TARVO_NEW(ThreadedDynamicVBO, kMemGfxDevice)(*this);
}

// ---- render surfaces ----

int GfxDeviceClient::GetSurfaceState(RenderSurfaceHandle surface)
{
    return surface != nullptr ? AsClientSurface(surface)->state : 0;
}

void GfxDeviceClient::SetActiveSurfaceStates(int state, bool colors, bool depth)
{
    if (colors)
        for (RenderSurfaceBase* color : m_ActiveTargets.color)
            SetSurfaceState(color, state);
    if (depth)
        SetSurfaceState(m_ActiveTargets.depth, state);
}

void GfxDeviceClient::MarkActiveTargetsDrawn()
{
    if (m_Stats.timingActive)
        SetActiveSurfaceStates(2, true, true);
}

RenderSurfaceHandle GfxDeviceClient::AllocRenderSurfaceCustom(bool isColor)
{
    RenderSurfaceBase* surface = NewClientSurface(isColor);
    // On the recording path the surface is usable at once although its back-end half is still
    // null. Commands that name it are replayed after this one, so they find the half in place.
    if (!m_Record)
    {
        AsClientSurface(surface)->backend = m_Backend->AllocRenderSurface(isColor);
        return surface;
    }
    Record(kGfxOp_AllocRenderSurface, surface, int32_t(isColor ? 1 : 0));
    return surface;
}

void GfxDeviceClient::DeallocRenderSurfaceCustom(RenderSurfaceHandle surface)
{
    if (surface == nullptr)
        return;
    if (!m_Record)
    {
        // The back-end half is released first, because its pointer is stored in the record that is
        // freed next.
        m_Backend->DeallocRenderSurface(GfxClientSurfaceBackend(surface));
        TARVO_FREE(kMemGfxDevice, surface);
        return;
    }
    // The render thread frees both halves once it is done with the surface.
    Record(kGfxOp_DeallocRenderSurface, surface);
}

void GfxDeviceClient::CopyRenderSurfaceDescCustom(RenderSurfaceHandle destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr)
        return;
    // Copies the shared description and leaves the destination's own back-end half alone. The
    // content state lies outside that description, so it is copied separately.
    std::memcpy(destination, source, sizeof(RenderSurfaceBase));
    AsClientSurface(destination)->state = reinterpret_cast<const ClientRenderSurface*>(source)->state;
    if (!m_Record)
        return m_Backend->CopyRenderSurfaceDesc(GfxClientSurfaceBackend(destination), GfxClientSurfaceBackend(source));
    Record(kGfxOp_CopyRenderSurfaceDesc, destination, source);
}

// Storage commands carry the description as it is now: the client may change its record (a
// discard's load action) before the render thread gets to the command.
struct GfxSurfaceStorageRecord
{
    RenderSurfaceBase* surface;
    RenderSurfaceBase desc;
    // The colour format, the depth format or the source texture's identifier, depending on the
    // command.
    int32_t argument;
};

bool GfxDeviceClient::CreateColorSurfaceStorageCustom(RenderSurfaceHandle surface, int format)
{
    if (surface == nullptr)
        return false;
    if (!m_Record)
    {
        RenderSurfaceBase* real = GfxClientSurfaceBackend(surface);
        // The back-end half gets the client's current description before the storage is created,
        // so both agree on size and format. Recorded commands carry the description for the same
        // purpose.
        std::memcpy(real, surface, sizeof(RenderSurfaceBase));
        return m_Backend->CreateColorSurfaceStorage(real, format);
    }
    Record(kGfxOp_CreateColorSurfaceStorage, GfxSurfaceStorageRecord{surface, *surface, format});
    // True means that the request was recorded. The outcome is not known yet, so a failure on the
    // render thread does not reach this caller.
    return true;
}

bool GfxDeviceClient::CreateDepthSurfaceStorageCustom(RenderSurfaceHandle surface, int depthFormat)
{
    if (surface == nullptr)
        return false;
    if (!m_Record)
    {
        RenderSurfaceBase* real = GfxClientSurfaceBackend(surface);
        std::memcpy(real, surface, sizeof(RenderSurfaceBase));
        return m_Backend->CreateDepthSurfaceStorage(real, depthFormat);
    }
    Record(kGfxOp_CreateDepthSurfaceStorage, GfxSurfaceStorageRecord{surface, *surface, depthFormat});
    return true;
}

void GfxDeviceClient::AliasRenderSurfaceStorageCustom(RenderSurfaceHandle surface, TextureID source)
{
    if (surface == nullptr)
        return;
    if (!m_Record)
    {
        RenderSurfaceBase* real = GfxClientSurfaceBackend(surface);
        std::memcpy(real, surface, sizeof(RenderSurfaceBase));
        return m_Backend->AliasRenderSurfaceStorage(real, source);
    }
    Record(kGfxOp_AliasRenderSurfaceStorage, GfxSurfaceStorageRecord{surface, *surface, source.m_ID});
}

void GfxDeviceClient::DiscardContentsCustom(RenderSurfaceHandle surface)
{
    if (surface == nullptr)
        return;
    AsClientSurface(surface)->state = 0;
    // Set in the client's record as well, so a storage command or description copy made after the
    // discard carries this load action.
    surface->loadAction = kSurfaceLoadDontCare;
    if (!m_Record)
        return m_Backend->DiscardContents(GfxClientSurfaceBackend(surface));
    Record(kGfxOp_DiscardContents, surface);
}

void GfxDeviceClient::ResetSurfaceClearedFlagCustom(RenderSurfaceHandle surface)
{
    SetSurfaceState(surface, 0);
    if (!m_Record)
        return m_Backend->ResetSurfaceClearedFlag(GfxClientSurfaceBackend(surface));
    Record(kGfxOp_ResetSurfaceClearedFlag, surface);
}

void GfxDeviceClient::ResetActiveTargetsClearedFlagCustom()
{
    SetActiveSurfaceStates(0, true, true);
    if (!m_Record)
        return m_Backend->ResetActiveTargetsClearedFlag();
    Record(kGfxOp_ResetActiveTargetsClearedFlag);
}

void GfxDeviceClient::PrepareForDrawCustom()
{
    // Done even inside another operation, because the drawing happens either way and just the
    // command is suppressed.
    MarkActiveTargetsDrawn();
    if (InLocalPart())
        return;
    if (!m_Record)
        return m_Backend->PrepareForDraw();
    Record(kGfxOp_PrepareForDraw);
}

void GfxDeviceClient::SetBackBufferColorDepthSurfaceCustom(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    if (!m_Record)
        m_Backend->SetBackBufferColorDepthSurface(GfxClientSurfaceBackend(color), GfxClientSurfaceBackend(depth));
    else
    {
        Record(kGfxOp_SetBackBufferColorDepthSurface, color, depth);
        Publish();
    }
    // The client's records take the descriptions; their back-end half stays the back end's back
    // buffer, which the back end fills from the same surfaces.
    for (auto [own, from] : {std::pair{m_BackBufferColor, color}, std::pair{m_BackBufferDepth, depth}})
    {
        // Null keeps the current description. The client's own record is skipped because memcpy
        // must not be given overlapping memory.
        if (from == nullptr || from == own)
            continue;
        // Saved across the copy, since TakeBackBufferFromBackend uses this flag to choose between
        // the colour and the depth surface.
        const uint8_t isColor = own->colorSurface;
        std::memcpy(own, from, sizeof(RenderSurfaceBase));
        own->colorSurface = isColor;
        own->backBuffer = 1;
    }
}

void GfxDeviceClient::TakeBackBufferFromBackend()
{
    for (RenderSurfaceHandle own : {m_BackBufferColor, m_BackBufferDepth})
    {
        // Reads the back end's records from the calling thread, so the render thread must not be
        // changing them meanwhile. The callers ensure this by running before it starts, while
        // holding the device, or right after a waiting call.
        RenderSurfaceBase* real =
            own->colorSurface ? m_Backend->GetBackBufferColorSurface() : m_Backend->GetBackBufferDepthSurface();
        // The release store makes earlier writes visible to a thread that loads the pointer with
        // acquire ordering. Null is stored as well, so a back buffer that is gone does not leave
        // an old pointer behind.
        __atomic_store_n(&AsClientSurface(own)->backend, real, __ATOMIC_RELEASE);
        if (real == nullptr)
            continue;
        const uint8_t isColor = own->colorSurface;
        std::memcpy(own, real, sizeof(RenderSurfaceBase));
        own->colorSurface = isColor;
        own->backBuffer = 1;
    }
}

void GfxDeviceClient::RecreateBackBufferCustom(int argument)
{
    if (!m_Record)
        m_Backend->RecreateBackBuffer(argument);
    else
    {
        auto body = [argument](GfxDevice& backend) { backend.RecreateBackBuffer(argument); };
        WaitingCallOf<decltype(body)> call(body);
        RunWaiting(GfxCommandIdOf(kGfxOp_RecreateBackBuffer), call);
    }
    // The render thread waits for the next command: the back end's records hold still.
    TakeBackBufferFromBackend();
}

// ---- frame statistics ----

void GfxDeviceClient::ResetFrameStatsCustom()
{
    // The client resets its main-thread counters while the back end resets its own by command, so
    // the reset takes effect at the same point in both sequences. The timing total is set
    // separately here and copied separately on save and restore.
    ResetMainThreadStats(m_Stats);
    m_Stats.timingTotal = 0.0f;
    if (!m_Record)
        return m_Backend->ResetFrameStats();
    Record(kGfxOp_ResetFrameStats);
}

void GfxDeviceClient::BeginFrameStatsTimingCustom()
{
    SetSurfaceState(m_BackBufferColor, 0);
    SetSurfaceState(m_BackBufferDepth, 0);
    BeginStatsTiming(m_Stats);
    if (!m_Record)
        return m_Backend->BeginFrameStatsTiming();
    // Time spent waiting for room in the ring is the render thread's, not this thread's.
    m_Stream->ResetWriterWaitTime();
    Record(kGfxOp_BeginFrameStatsTiming);
}

void GfxDeviceClient::EndFrameStatsTimingCustom()
{
    EndStatsTiming(m_Stats);
    if (!m_Record)
        return m_Backend->EndFrameStatsTiming();
    // Takes the time spent blocked on a full ring out of the measurement: 16 measured with 5
    // waited leaves 11. The lower bound of 0 covers a wait that exceeds the measured total.
    m_Stats.timingTotal = std::max(0.0f, m_Stats.timingTotal - static_cast<float>(m_Stream->GetWriterWaitTime()));
    Record(kGfxOp_EndFrameStatsTiming);
}

void GfxDeviceClient::SaveFrameStatsCustom()
{
    CopyMainThreadStats(m_SavedStats, m_Stats);
    m_SavedStats.timingTotal = m_Stats.timingTotal;
    if (!m_Record)
        return m_Backend->SaveFrameStats();
    Record(kGfxOp_SaveFrameStats);
}

void GfxDeviceClient::RestoreFrameStatsCustom()
{
    CopyMainThreadStats(m_Stats, m_SavedStats);
    m_Stats.timingTotal = m_SavedStats.timingTotal;
    if (!m_Record)
        return m_Backend->RestoreFrameStats();
    Record(kGfxOp_RestoreFrameStats);
}

void GfxDeviceClient::SynchronizeFrameStatsCustom()
{
    if (!m_Threaded)
    {
        // Without a render thread the back end's figures are already current, so they are copied
        // directly and no request is sent.
        m_Stats.renderThread = m_Backend->GetFrameStats().renderThread;
        return;
    }
    // What the render thread published at the last synchronisation; this one asks for the next.
    m_Worker->CopyStats(m_Stats);
    Record(kGfxOp_SynchronizeFrameStats);
}

// ---- vertex declarations ----

VertexDeclaration* GfxDeviceClient::GetVertexDeclarationCustom(const VertexChannelLayout& layout)
{
    // Answers from the client's own cache without a command. The result is a client declaration,
    // which DrawBuffers resolves to the back end's when it calls directly and sends as it is when
    // recording.
    return m_Declarations->GetVertexDeclaration(layout);
}

void GfxDeviceClient::CommitVertexDeclarationsCustom()
{
    m_Declarations->CommitPending();
}
