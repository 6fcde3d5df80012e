/*
 * Brings the OpenGL ES device up, switches its contexts, runs its frames and takes it down.
 * CreateGfxDeviceGLES turns a renderer number into a context level and hands it to Init, which
 * gets a GL context before building the wrapper, the state record, the context registry and the
 * back buffer on top of it. The state record mirrors what GL was last told, so a context switch, a
 * plug-in or a lost context must be followed by a reset of it. The current device, wrapper and
 * state record are also reachable through global accessors, which the destructor clears.
 */
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/GLES/ContextRegistryGLES.h"
#include "Runtime/GfxDevice/GLES/DataBufferGLES.h"
#include "Runtime/GfxDevice/GLES/FramebufferCacheGLES.h"
#include "Runtime/GfxDevice/GLES/ShellHooksGLES.h"
#include "Runtime/GfxDevice/GLES/UniformBufferSetGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxPluginEvents.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

namespace
{
// Not an owner. Init sets it before anything can fail, and the destructor clears it only if it
// still names that device.
GfxDeviceGLES* g_CurrentDeviceGLES = nullptr;

// Both label tables are indexed by context level - 1, so their order must follow the level
// numbers.
const char* const kContextLevelLabels[12] = {" <OpenGL ES 2.0>",     " <OpenGL ES 3.0>", " <OpenGL ES 3.1>",
                                             " <OpenGL ES 3.1 AEP>", " <OpenGL 3.2>",    " <OpenGL 3.3>",
                                             " <OpenGL 4.0>",        " <OpenGL 4.1>",    " <OpenGL 4.2>",
                                             " <OpenGL 4.3>",        " <OpenGL 4.4>",    " <OpenGL 4.5>"};
const char* const kClampedContextLevelLabels[12] = {
    " <OpenGL ES 2.0 (no extensions)>",     " <OpenGL ES 3.0 (no extensions)>", " <OpenGL ES 3.1 (no extensions)>",
    " <OpenGL ES 3.1 AEP (no extensions)>", " <OpenGL 3.2 (no extensions)>",    " <OpenGL 3.3 (no extensions)>",
    " <OpenGL 4.0 (no extensions)>",        " <OpenGL 4.1 (no extensions)>",    " <OpenGL 4.2 (no extensions)>",
    " <OpenGL 4.3 (no extensions)>",        " <OpenGL 4.4 (no extensions)>",    " <OpenGL 4.5 (no extensions)>"};

// Level 4 gives " <OpenGL ES 3.1 AEP>"; 0 or 13 falls outside the tables and gives the plain
// label.
const char* ContextLevelLabelGLES(int level)
{
    if (level < 1 || level > 12)
        return " <OpenGL>";
    return HasCommandLineArgument("force-clamped") ? kClampedContextLevelLabels[level - 1]
                                                   : kContextLevelLabels[level - 1];
}

// Coarser than the level: every level that is neither ES 2.0 nor desktop reports 11, so the exact
// level cannot be recovered from the renderer.
int RendererForContextLevelGLES(int level)
{
    if (level == kGLContextLevelES2)
        return 8;
    if (IsGLDesktopLevel(level))
        return 17;
    return 11;
}
} // namespace

int ContextLevelForRendererGLES(int renderer, int shellApi)
{
    if (renderer == 8)
        return kGLContextLevelES2;
    if (renderer == 17)
        return kGLContextLevelDesktopLast;
    // A shell API of 3 gives level 2 (ES 3.0), while 0 or 6 gives ES 3.1 AEP. An API of 2 gives
    // level 1, for which Init then reports renderer 8 instead of 11.
    if (renderer == 11)
        return shellApi >= 2 && shellApi <= 5 ? shellApi - 1 : kGLContextLevelES31AEP;
    return kGLContextLevelNone;
}

GfxDeviceGLES::GfxDeviceGLES(MemLabel label) : GfxThreadableDevice(label)
{
    m_State.api = &m_Api;
}

// m_Initialised gates the GL work, so a device whose Init failed frees only its memory.
GfxDeviceGLES::~GfxDeviceGLES()
{
    if (m_Initialised)
    {
        // GL objects go while the context is current: buffers, textures and declarations, the
        // render surfaces, then the contexts' framebuffer caches and vertex arrays.
        MakeGLESContextCurrent();
        // Plug-ins free their GL objects while the context is still current.
        SendGraphicsDeviceEventToPlugins(this, GetRenderer(), kGfxDeviceEventShutdown);
        ReleaseBaseResources();
        if (m_State.uniformBuffers != nullptr)
            m_State.uniformBuffers->Clear();
        ReleaseDynamicVBO();
        ReleaseBuffersAndTextures();
        DataBufferPoolGLES::Destroy();
        ReleaseShellBlitGLES();
        ReleaseSurfacesGLES();
        ShutdownPrograms();
    }
    TARVO_DELETE(m_State.uniformBuffers, kMemGfxDevice);
    m_State.uniformBuffers = nullptr;
    TARVO_DELETE(m_Contexts, kMemGfxDevice);
    m_Contexts = nullptr;
    // Comes after the registry is deleted, because its framebuffer caches and vertex arrays are
    // freed while the context is still current.
    if (m_Initialised)
        ReleaseShellGLESObjects();
    // Each global is cleared only if it still points into this device, so a device that took over
    // in the meantime keeps its own.
    if (GLWrapperGLES::GetCurrent() == &m_Api)
        GLWrapperGLES::SetCurrent(nullptr);
    if (GetCurrentStateRecordGLES() == &m_State)
        SetCurrentStateRecordGLES(nullptr);
    if (g_CurrentDeviceGLES == this)
        g_CurrentDeviceGLES = nullptr;
}

GfxDeviceGLES* GfxDeviceGLES::GetCurrent()
{
    return g_CurrentDeviceGLES;
}

// Fails only when the main display gets no context. Nothing has been allocated by then, and the
// caller is expected to delete the device.
bool GfxDeviceGLES::Init(int level)
{
    g_CurrentDeviceGLES = this;
    // Without a context there is nothing to render with: creation fails instead of running every
    // later GL call against no context.
    if (!InitMainDisplayRenderingGLES(level))
    {
        ErrorString("OPENGL LOG: no OpenGL ES context for the main display");
        return false;
    }
    // From here on the destructor makes GL calls.
    m_Initialised = true;
    SetCurrentStateRecordGLES(&m_State);
    // Follows the requested level, while the log line below prints the level the wrapper reports.
    SetRenderer(RendererForContextLevelGLES(level));
    // Must exist before SetActiveContext, which uses the registry without a null check.
    m_Contexts = TARVO_NEW(ContextRegistryGLES, kMemGfxDevice)(GetFramebufferCacheGroupGLES());
    m_Api.Init(level, &GetGraphicsCaps());
    m_State.api = &m_Api;
    m_State.uniformBuffers = TARVO_NEW(UniformBufferSetGLES, kMemGfxDevice)();
    GLWrapperGLES::SetCurrent(&m_Api);

    // Default states exist before the first context reset applies them.
    GfxDepthDesc depth = {0, 0};
    m_State.defaultDepth = m_State.objects.GetDepth(depth);
    // Starts from the opaque description and clears each target's write mask, so the default blend
    // state writes no colour.
    GfxBlendDesc noColor = MakeOpaqueBlendDesc();
    for (GfxBlendTargetDesc& t : noColor.targets)
        t.writeMask = 0;
    m_State.defaultBlend = m_State.objects.GetBlend(noColor);

    SetActiveContext(kMasterContextHandleGLES);
    // The back buffer at the display's size, in the master context's framebuffer cache.
    int width = 0, height = 0;
    GetMainDisplaySizeGLES(&width, &height);
    InitSurfacesGLES(width, height);
    InitPrograms();

    const GraphicsCaps& caps = GetGraphicsCaps();
    // The device's own handle of the context, never its address: logs compare from run to run.
    PrintToConsole("OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %d\n",
                   IsGLESLevel(level) ? " ES " : " ", caps.glesMajorVersion, caps.glesMinorVersion,
                   ContextLevelLabelGLES(m_Api.GetLevel()), static_cast<int>(kMasterContextHandleGLES));

    InvalidateState();
    m_DepthBias = 0.0f;
    m_SlopeDepthBias = 0.0f;
    // Passes reach this device through SetShadersOnRenderThread with prepared values.
    SetUsesParameterBlocks(true);
    // Sent last, when plug-ins can find a complete device; the destructor sends the matching
    // shutdown event.
    SendGraphicsDeviceEventToPlugins(this, GetRenderer(), kGfxDeviceEventInitialize);
    return true;
}

// The requested shell API matters only for renderer 11. The caller owns the returned device; null
// means Init failed and the device is already gone.
GfxDevice* CreateGfxDeviceGLES(int renderer, uint32_t flags)
{
    GfxDeviceUnused(flags);
    const int level = ContextLevelForRendererGLES(renderer, GetRequestedGraphicsApi());
    GfxDeviceGLES* device = TARVO_NEW(GfxDeviceGLES, kMemGfxDevice)(kMemGfxDevice);
    if (!device->Init(level))
    {
        TARVO_DELETE(device, kMemGfxDevice);
        return nullptr;
    }
    return device;
}

FramebufferCacheGLES* GfxDeviceGLES::GetCurrentFramebufferCache() const
{
    return m_Contexts != nullptr ? m_Contexts->GetCurrentFramebufferCache() : nullptr;
}

// Needs the registry, so it cannot run before Init has made it.
void GfxDeviceGLES::SetActiveContext(PlatformContextGLES handle)
{
    // A clear still held back belongs to the old context's framebuffer, so it is made before the
    // switch.
    if (FramebufferCacheGLES* cache = GetCurrentFramebufferCache())
        cache->MakeDeferredClear();
    ContextEntryGLES& entry = m_Contexts->MakeCurrent(m_Api, handle);
    // GL state is kept per context, so what was recorded for the previous one says nothing about
    // the new one.
    ResetStateRecord();
    // The context's cache becomes the device's: its back buffer, its deferred deletions, its
    // bindings re-read.
    SetCurrentFramebufferCacheGLES(entry.framebuffers);
}

// Forgets what GL is believed to hold, so later state calls are sent again instead of being
// skipped as unchanged. The front face is applied at once.
void GfxDeviceGLES::InvalidateState()
{
    GfxThreadableDevice::InvalidateState();
    m_State.perDrawUniformsDirty = true;
    ResetStateRecord();
    ApplyFrontFace();
}

// Pending framebuffer work is settled so the plug-in draws into the intended target. Checking here
// as well as afterwards separates errors raised before the plug-in from its own.
void GfxDeviceGLES::BeginPluginRendering()
{
    GetFramebufferCacheGLES().ApplyPending();
    m_Api.CheckErrors("OPENGL NATIVE PLUG-IN ERROR", "Runtime/GfxDevice/opengles/GfxDeviceGLES", 383);
}

void GfxDeviceGLES::EndPluginRendering()
{
    m_Api.CheckErrors("OPENGL NATIVE PLUG-IN ERROR", "Runtime/GfxDevice/opengles/GfxDeviceGLES", 388);
    // The plug-in may have changed GL state behind the record.
    InvalidateState();
}

int GfxDeviceGLES::GetRendererApiLevel()
{
    return GetGraphicsCaps().glesLevel;
}

bool GfxDeviceGLES::CanRenderFrame()
{
    return true;
}

void GfxDeviceGLES::BeginFrame()
{
    SetInsideFrame(true);
    GetFramebufferCacheGLES().BeginFrame();
}

void GfxDeviceGLES::EndFrame()
{
    GetFramebufferCacheGLES().EndFrame();
    DataBufferPoolGLES::Get().EndOfFrame();
    SetInsideFrame(false);
}

void GfxDeviceGLES::PresentFrame()
{
    FramebufferCacheGLES& cache = GetFramebufferCacheGLES();
    PresentGLESFrame(cache.GetBackBufferFramebuffer().name, GetBackBufferWidthGLES(), GetBackBufferHeightGLES(),
                     GetFrameStats());
}

// Answers true unconditionally; a lost context is detected in HandleInvalidState.
bool GfxDeviceGLES::IsValidState()
{
    return true;
}

bool GfxDeviceGLES::HandleInvalidState()
{
    bool lost = false;
    // A failed check returns false with nothing reset. A successful one resets the state record
    // even if the context was not lost.
    if (!CheckGLESContextLost(&lost))
        return false;
    if (lost)
        ReloadContextResources();
    InvalidateState();
    return true;
}

void GfxDeviceGLES::ReloadContextResources()
{
    // The GL names went with the lost context, so the pool forgets its records before resources
    // are reloaded.
    DataBufferPoolGLES::Get().ForgetAll();
    ReleaseDynamicVBO();
    ReloadDeviceResources(7);
    m_Contexts->ReleaseAll();
    // The master record stays: make it current again so the device keeps a framebuffer cache.
    SetActiveContext(kMasterContextHandleGLES);
    InvalidateState();
}

void GfxDeviceGLES::Flush()
{
    m_Api.gl.glFlush();
}

void GfxDeviceGLES::FinishRendering()
{
    m_Api.gl.glFinish();
}

void GfxDeviceGLES::AcquireDeviceOnThisThread()
{
    MakeGLESContextCurrent();
    // The program, buffer and constant-buffer makers find the device's wrapper on the thread that
    // now holds its context.
    GLWrapperGLES::SetCurrent(&m_Api);
}

// Counterpart of AcquireDeviceOnThisThread. The flush has to come before the context is released,
// as GL calls need a current one.
void GfxDeviceGLES::ReleaseDeviceFromThisThread()
{
    if (IsValidState())
        m_Api.gl.glFlush();
    ClearCurrentGLESContext();
    if (GLWrapperGLES::GetCurrent() == &m_Api)
        GLWrapperGLES::SetCurrent(nullptr);
}

// Does nothing; after a lost context the work is done by ReloadContextResources.
void GfxDeviceGLES::RecreateDeviceResources() {}
