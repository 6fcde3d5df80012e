/*
 * Builds, resolves and presents the OpenGL ES buffers behind one display. The engine draws into
 * the multisample framebuffer if there is one, else the target texture's, else the system one;
 * before presenting, the frame is resolved and scaled along that chain until it lies in the system
 * framebuffer, from which the sink reads it. Builds run in the order system, target, depth, engine
 * surfaces, and each starts from the names left in the shared surface record, where 0 means no
 * object. GL calls go through the current device's function table, and framebuffer binds mostly go
 * through the device as well, so that its view of the bindings stays right.
 */
#include "Classes/Display/DisplaySurfaceGLES.h"

#include "Classes/Display/DisplayManager.h"
#include "Classes/PlayerRendering.h"
#include "Classes/Shell/LifecycleListeners.h"
#include "Platform/OpenGLES/EAGLContext.h"
#include "Platform/OpenGLES/GLESFrameSink.h"
#include "Platform/OpenGLES/GLEntryPoints.h"
#include "Platform/UIKit/UIKit.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GLES/GLESIncludes.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Graphics/ScreenCapture.h"

#include <cstdlib>

namespace
{
// One set for all surfaces, filled by the first system build and read again when a surface of
// another API is built. Until then everything reads as unsupported.
DisplayCapabilitiesGLES g_Capabilities = {false, false, false};
bool g_CapabilitiesRead = false;
int g_ApiRead = 0;

// The device the surfaces are for; its GL table is the one every call here goes through.
GfxDeviceGLES* Device()
{
    return GfxDeviceGLES::GetCurrent();
}

const GLFunctionTable& GL()
{
    // Needs a current device, as the pointer isn't tested. Functions that may run after the device
    // is gone check Device() before they get here.
    return Device()->GetApi().gl;
}

GLenum DrawTarget()
{
    // ES 2 has a single framebuffer binding point, while later levels separate drawing from
    // reading. Attachments have to go through the target the framebuffer was bound to.
    return Device()->GetApi().GetLevel() > kGLContextLevelES2 ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
}

bool IsES2()
{
    return Device()->GetApi().GetLevel() <= kGLContextLevelES2;
}

void DeleteFramebuffer(uint32_t& name)
{
    if (name == 0)
        return;
    // Framebuffers are deleted through the device's wrapper, together with their context, and not
    // by a bare GL call as renderbuffers are. The name is zeroed afterwards, so a second release
    // does nothing.
    GLObjectHandle handle{name, Device()->GetApi().GetContext()};
    Device()->GetApi().DeleteFramebuffer(handle, GLObjectHandle{0, 0xFFFFFFFF});
    name = 0;
}

void DeleteRenderbuffer(uint32_t& name)
{
    if (name == 0)
        return;
    GL().glDeleteRenderbuffers(1, &name);
    name = 0;
}

// Multisampled storage of the bound renderbuffer (the extension's form on ES 2).
void MultisampleStorage(int samples, GLenum format, int width, int height)
{
    if (!IsES2())
    {
        GL().glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
        return;
    }
    typedef void (*StorageFunction)(GLenum, GLsizei, GLenum, GLsizei, GLsizei);
    auto storage = reinterpret_cast<StorageFunction>(ResolveGLEntryPoint("glRenderbufferStorageMultisampleAPPLE"));
    if (storage != nullptr)
        storage(GL_RENDERBUFFER, samples, format, width, height);
}

// Invalidates attachments of the framebuffer bound to the target (the extension's discard on ES 2).
void Discard(GLenum target, const GLenum* attachments, int count)
{
    if (!IsES2())
    {
        GL().glInvalidateFramebuffer(target, count, attachments);
        return;
    }
    typedef void (*DiscardFunction)(GLenum, GLsizei, const GLenum*);
    // If the entry point can't be found, nothing is discarded. That costs memory traffic but not
    // correctness, since a discard only tells GL that the contents are no longer needed.
    auto discard = reinterpret_cast<DiscardFunction>(ResolveGLEntryPoint("glDiscardFramebufferEXT"));
    if (discard != nullptr)
        discard(target == GL_READ_FRAMEBUFFER ? GL_FRAMEBUFFER : target, count, attachments);
}

bool UsesMultisampling(const DisplaySurfaceGLES& s)
{
    // Multisample storage follows the multisample capability alone (not the discard one).
    return g_Capabilities.msaaSupported && s.msaaSamples > 1;
}

GfxDeviceGLES::ShellSurfaceDescGLES TargetDesc(const DisplaySurfaceGLES& s)
{
    return {static_cast<int>(s.targetW), static_cast<int>(s.targetH), s.msaaSamples};
}

GfxDeviceGLES::ShellSurfaceDescGLES SystemDesc(const DisplaySurfaceGLES& s)
{
    // The system buffer is single-sampled whatever the surface's sample count, because it receives
    // frames that are already resolved.
    return {static_cast<int>(s.systemW), static_cast<int>(s.systemH), 1};
}

// The framebuffer holding the frame once multisamples are resolved.
uint32_t ResolvedFramebuffer(const DisplaySurfaceGLES& s)
{
    return s.targetFB != 0 ? s.targetFB : s.systemFB;
}

// Resolves the multisampled frame into the target (or system) framebuffer; before presenting, the
// depth and stencil samples are dropped on the way.
void ResolveFrameGLES(const DisplaySurfaceGLES& s, bool discardDepth)
{
    // Single-sampled surfaces need no resolve, as their frame is already in the framebuffer that
    // ResolvedFramebuffer names.
    if (!UsesMultisampling(s) || s.msaaFB == 0)
        return;
    GfxDeviceGLES& device = *Device();
    // The first argument picks the binding: true binds for reading, false for drawing. The
    // multisample framebuffer is therefore the source of the blit and the resolved one its
    // destination.
    device.BindShellFramebufferGLES(true, s.msaaFB);
    device.BindShellFramebufferGLES(false, ResolvedFramebuffer(s));
    if (discardDepth && g_Capabilities.discardSupported)
    {
        const GLenum depthStencil[] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        Discard(GL_READ_FRAMEBUFFER, depthStencil, 2);
    }
    // Source and destination rectangles must be identical, because GL can't scale while it
    // resolves multisamples. Writing straight to the system framebuffer also fits: there is no
    // target framebuffer only when render size and display size are equal.
    const GLint w = static_cast<GLint>(s.targetW), h = static_cast<GLint>(s.targetH);
    GL().glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// The surface being presented while its pending screenshot is taken.
const DisplaySurfaceGLES* g_CaptureSurface = nullptr;

// The capture's readback: the resolved frame (a super-sampled tile has just been drawn, so it is
// resolved again), GL's bottom-first rows turned top-first.
bool ReadCapturePixelsGLES(int x, int y, int width, int height, uint8_t* rgba)
{
    const DisplaySurfaceGLES* s = g_CaptureSurface;
    // The capture surface is set only while PreparePresentGLES takes a screenshot, so a read at
    // any other time fails here. A rectangle reaching outside the rendered frame is refused as a
    // whole, not clipped.
    if (s == nullptr || Device() == nullptr || rgba == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 ||
        static_cast<uint32_t>(x + width) > s->targetW || static_cast<uint32_t>(y + height) > s->targetH)
        return false;
    ScopedGLESContext scope(*s);
    // Depth is kept here, unlike in the resolve before presenting, so the multisample framebuffer
    // stays complete while the capture is still going on.
    ResolveFrameGLES(*s, false);
    GfxDeviceGLES& device = *Device();
    device.BindShellFramebufferGLES(true, ResolvedFramebuffer(*s));
    // The caller counts y from the top and GL from the bottom. In a frame 1080 high, a 200-row
    // rectangle at y = 100 starts at GL row 1080 - 100 - 200 = 780.
    const GLint bottom = static_cast<GLint>(s->targetH) - y - height;
    GL().glGetError(); // an earlier call's error is not this read's
    // An RGBA row is always a multiple of 4 bytes, so this alignment adds no padding and the
    // output is exactly width * height * 4 bytes.
    GL().glPixelStorei(GL_PACK_ALIGNMENT, 4);
    GL().glReadPixels(x, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    device.MarkShellBindingsChangedGLES();
    if (GL().glGetError() != GL_NO_ERROR)
        return false;
    FlipScreenCaptureRows(rgba, width, height);
    return true;
}

void DestroySurface(RenderSurfaceBase*& surface)
{
    // The pointer is taken by reference and nulled, so releasing the same record twice is
    // harmless. A non-null surface needs a current device.
    if (surface != nullptr)
        Device()->DestroyShellSurfaceGLES(surface);
    surface = nullptr;
}
} // namespace

void InstallScreenCaptureHooksGLES()
{
    // Just the pixel readback is specific to these surfaces; the other four callbacks are
    // functions defined elsewhere.
    SetScreenCaptureHooks({&GetScreenCaptureScreenSize, &ReadCapturePixelsGLES, &BeginScreenCaptureSuperSampling,
                           &RenderScreenCaptureTile, &EndScreenCaptureSuperSampling});
}

const DisplayCapabilitiesGLES& GetDisplayCapabilitiesGLES()
{
    return g_Capabilities;
}

void InitRenderingGLES(int api)
{
    // Any other API ends the process, so the API must be selected before the first surface is
    // built: a record made while it is still unset would stop here.
    if (api != kShellApiOpenGLES2 && api != kShellApiOpenGLES3)
    {
        ErrorString("InitRenderingGLES: api == apiOpenGLES2 || api == apiOpenGLES3");
        std::abort();
    }
    // ES 3 has invalidation, multisampled renderbuffers and packed depth-stencil in its core, so
    // no extensions are asked for. On ES 2 each one depends on its own extension.
    if (api == kShellApiOpenGLES3)
        g_Capabilities = {true, true, true};
    else
    {
        GLWrapperGLES& gl = Device()->GetApi();
        g_Capabilities.discardSupported = gl.HasExtension("GL_EXT_discard_framebuffer");
        g_Capabilities.msaaSupported = gl.HasExtension("GL_APPLE_framebuffer_multisample");
        g_Capabilities.packedDepthStencilSupported = gl.HasExtension("GL_OES_packed_depth_stencil");
    }
    g_CapabilitiesRead = true;
    g_ApiRead = api;
}

void ResetRenderingGLES()
{
    // With the flag cleared, the next system build reads the capabilities afresh instead of
    // trusting those of an earlier device.
    g_Capabilities = {false, false, false};
    g_CapabilitiesRead = false;
    g_ApiRead = 0;
}

// ---- Context scope ----

ScopedGLESContext::ScopedGLESContext(EAGLContext* context)
{
    m_Previous = EAGLContext::CurrentContext();
    // The context is switched only when it really differs, so nested scopes on the same surface
    // cost nothing, and only the scope that switched will switch back. A null context means "stay
    // on the current one".
    if (context != nullptr && context != m_Previous)
        m_Switched = EAGLContext::SetCurrentContext(context);
}

ScopedGLESContext::ScopedGLESContext(const DisplaySurfaceBase& surface)
    : ScopedGLESContext(surface.api == kShellApiMetal ? nullptr
                                                      : static_cast<const DisplaySurfaceGLES&>(surface).context)
{
}

ScopedGLESContext::~ScopedGLESContext()
{
    if (m_Switched)
        EAGLContext::SetCurrentContext(m_Previous);
}

// ---- System buffers ----

int ReadSurfaceSampleCountGLES(const DisplaySurfaceGLES& s)
{
    // The answer comes from GL and not from the record, because GL may allocate more samples than
    // were asked for. It is 0 when the surface isn't multisampled.
    if (s.msaaFB == 0 || Device() == nullptr)
        return 0;
    ScopedGLESContext scope(s);
    const GLenum target = DrawTarget();
    GLint previous = 0;
    // GL_SAMPLES describes the framebuffer bound for drawing, so the multisample one is bound for
    // a moment. These binds bypass the device, which is why the previous binding has to be
    // restored exactly.
    GL().glGetIntegerv(target == GL_FRAMEBUFFER ? GL_FRAMEBUFFER_BINDING : GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    GL().glBindFramebuffer(target, s.msaaFB);
    GLint samples = 0;
    GL().glGetIntegerv(GL_SAMPLES, &samples);
    GL().glBindFramebuffer(target, static_cast<GLuint>(previous));
    return samples;
}

void BuildSystemBuffersGLES(DisplaySurfaceGLES& s)
{
    ScopedGLESContext scope(s);
    // Must come before any decision based on capabilities. The API is compared too, so moving from
    // ES 2 to ES 3 doesn't leave the old answers in place.
    if (!g_CapabilitiesRead || g_ApiRead != s.api)
        InitRenderingGLES(s.api);
    // Old buffers are released first, or their names would be overwritten and lost. When no target
    // or multisample framebuffer exists, this takes the depth buffer along, so a resize has to
    // rebuild depth as well, as RecreateSurface does.
    ReleaseSystemBuffersGLES(s);
    if (s.layer != nullptr)
        s.layer->opaque = true;
    // Set before the target build, which uses the same format for multisampled storage. The
    // resolve blit needs source and destination formats to match.
    s.colorFormat = GL_RGBA8;
    // The drawable's storage: a renderbuffer of the display's pixel size.
    GL().glGenRenderbuffers(1, &s.systemColorRB);
    GL().glBindRenderbuffer(GL_RENDERBUFFER, s.systemColorRB);
    GL().glRenderbufferStorage(GL_RENDERBUFFER, s.colorFormat, static_cast<GLsizei>(s.systemW),
                               static_cast<GLsizei>(s.systemH));
    GL().glGenFramebuffers(1, &s.systemFB);
    Device()->BindShellFramebufferGLES(false, s.systemFB);
    GL().glFramebufferRenderbuffer(DrawTarget(), GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.systemColorRB);
}

void ReleaseSystemBuffersGLES(DisplaySurfaceGLES& s)
{
    if (Device() == nullptr)
        return;
    ScopedGLESContext scope(s);
    // Everything is unbound before deletion, so that neither GL nor the device still refers to a
    // name that is about to go.
    GL().glBindRenderbuffer(GL_RENDERBUFFER, 0);
    Device()->BindShellFramebufferGLES(false, 0);
    DeleteRenderbuffer(s.systemColorRB);
    // Without a target or multisample framebuffer the depth buffer hangs on the system one.
    if (s.targetFB == 0 && s.msaaFB == 0)
        DeleteRenderbuffer(s.depthRB);
    DeleteFramebuffer(s.systemFB);
}

// ---- Target and multisample buffers ----

void BuildTargetBuffersGLES(DisplaySurfaceGLES& s)
{
    ScopedGLESContext scope(s);
    ReleaseTargetBuffersGLES(s);
    const GLFunctionTable& gl = GL();
    // An intermediate texture is made only when the frame can't go straight to the display's
    // buffer. Rendering 1024 x 768 on a 2048 x 1536 display needs one; rendering at the display's
    // own size without the texture cache doesn't, and targetFB then stays 0.
    if (s.targetW != s.systemW || s.targetH != s.systemH || s.useCVTextureCache)
    {
        gl.glGenTextures(1, &s.targetColorTexture);
        GLint previous = 0;
        // The texture binding is saved and put back below, because it is changed here without the
        // device being told.
        gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        gl.glBindTexture(GL_TEXTURE_2D, s.targetColorTexture);
        // The texture has a single level, so the minifying filter must be one without mipmaps or
        // the texture would be incomplete. Linear filtering smooths the scaling to the display's
        // size.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The unsized format is used here and not the record's GL_RGBA8, because plain ES 2
        // doesn't accept sized internal formats for textures.
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(s.targetW), static_cast<GLsizei>(s.targetH), 0,
                        GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl.glGenFramebuffers(1, &s.targetFB);
        Device()->BindShellFramebufferGLES(false, s.targetFB);
        gl.glFramebufferTexture2D(DrawTarget(), GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.targetColorTexture, 0);
        gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    }
    // Independent of the texture above: a surface can have both, either or neither. The storage
    // takes the render size, which keeps the resolve blit one to one.
    if (UsesMultisampling(s))
    {
        gl.glGenRenderbuffers(1, &s.msaaColorRB);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, s.msaaColorRB);
        gl.glGenFramebuffers(1, &s.msaaFB);
        Device()->BindShellFramebufferGLES(false, s.msaaFB);
        MultisampleStorage(s.msaaSamples, s.colorFormat, static_cast<int>(s.targetW), static_cast<int>(s.targetH));
        gl.glFramebufferRenderbuffer(DrawTarget(), GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.msaaColorRB);
    }
}

void ReleaseTargetBuffersGLES(DisplaySurfaceGLES& s)
{
    if (Device() == nullptr)
        return;
    ScopedGLESContext scope(s);
    // This one is deleted directly and so needs its own test and reset; the helpers used for the
    // other names do both themselves.
    if (s.targetColorTexture != 0)
        GL().glDeleteTextures(1, &s.targetColorTexture);
    s.targetColorTexture = 0;
    Device()->BindShellFramebufferGLES(false, 0);
    Device()->BindShellFramebufferGLES(true, 0);
    DeleteFramebuffer(s.targetFB);
    DeleteRenderbuffer(s.msaaColorRB);
    DeleteFramebuffer(s.msaaFB);
}

// ---- Depth buffer ----

void BuildDepthBufferGLES(DisplaySurfaceGLES& s)
{
    ScopedGLESContext scope(s);
    ReleaseDepthBufferGLES(s);
    const GLFunctionTable& gl = GL();
    // Must pick the same framebuffer as GetEngineFramebufferGLES, otherwise the engine would draw
    // into one that has no depth attached.
    const uint32_t framebuffer = s.msaaFB != 0 ? s.msaaFB : s.targetFB != 0 ? s.targetFB : s.systemFB;
    if (s.disableDepthAndStencil)
    {
        // Deleting a renderbuffer detaches it only from the bound framebuffer: a surface rebuilt
        // without depth would keep the old one.
        if (framebuffer != 0)
        {
            Device()->BindShellFramebufferGLES(false, framebuffer);
            gl.glFramebufferRenderbuffer(DrawTarget(), GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            gl.glFramebufferRenderbuffer(DrawTarget(), GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        return;
    }
    // With the packed format a single renderbuffer serves both depth and stencil and is attached
    // twice below. Without it the surface gets 24-bit depth and no stencil.
    const bool packed = g_Capabilities.packedDepthStencilSupported;
    s.depthFormat = packed ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24;
    gl.glGenRenderbuffers(1, &s.depthRB);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, s.depthRB);
    // Depth must have the same sample count as the colour buffer it is paired with, or the
    // framebuffer is incomplete.
    if (UsesMultisampling(s))
        MultisampleStorage(s.msaaSamples, s.depthFormat, static_cast<int>(s.targetW), static_cast<int>(s.targetH));
    else
        gl.glRenderbufferStorage(GL_RENDERBUFFER, s.depthFormat, static_cast<GLsizei>(s.targetW),
                                 static_cast<GLsizei>(s.targetH));
    Device()->BindShellFramebufferGLES(false, framebuffer);
    gl.glFramebufferRenderbuffer(DrawTarget(), GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s.depthRB);
    if (packed)
        gl.glFramebufferRenderbuffer(DrawTarget(), GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s.depthRB);
}

void ReleaseDepthBufferGLES(DisplaySurfaceGLES& s)
{
    if (Device() == nullptr)
        return;
    ScopedGLESContext scope(s);
    DeleteRenderbuffer(s.depthRB);
}

// ---- Engine surfaces ----

uint32_t GetEngineFramebufferGLES(const DisplaySurfaceGLES& s)
{
    // With 4 samples at a reduced render size the engine draws into the multisample framebuffer;
    // with the reduced size alone, into the target texture's; with neither, directly into the
    // system one.
    return s.msaaFB != 0 ? s.msaaFB : s.targetFB != 0 ? s.targetFB : s.systemFB;
}

// Wraps the GL objects in the surface objects the engine works with. Each existing surface is
// handed in and the returned pointer stored, so pointers read before this call must be fetched
// again; RecreateSurface passes the new ones to TarvoRecreateMainSurface for that reason.
void BuildEngineSurfacesGLES(DisplaySurfaceGLES& s)
{
    ScopedGLESContext scope(s);
    GfxDeviceGLES& device = *Device();
    uint32_t texture = 0, renderbuffer = 0;
    // Same order of preference as GetEngineFramebufferGLES, so that the colour surface and the
    // framebuffer registered with it belong together. Either the texture or the renderbuffer is
    // set, and the other stays 0.
    if (s.msaaFB != 0)
        renderbuffer = s.msaaColorRB;
    else if (s.targetFB != 0)
        texture = s.targetColorTexture;
    else
        renderbuffer = s.systemColorRB;
    s.engineColorBuffer =
        device.CreateShellSurfaceGLES(s.engineColorBuffer, true, texture, renderbuffer, s.colorFormat, TargetDesc(s));
    // A surface without depth still gets a placeholder, so the colour and depth surfaces are
    // registered as a pair in either case.
    s.engineDepthBuffer =
        s.depthRB != 0
            ? device.CreateShellSurfaceGLES(s.engineDepthBuffer, false, 0, s.depthRB, s.depthFormat, TargetDesc(s))
            : device.CreateShellDummySurfaceGLES(s.engineDepthBuffer, false, TargetDesc(s));
    device.RegisterShellFramebufferGLES(s.engineColorBuffer, s.engineDepthBuffer, GetEngineFramebufferGLES(s));

    // The system buffer needs surfaces of its own only when the engine draws somewhere else. They
    // are the destination of the scaling blit in PreparePresentGLES.
    if (s.msaaFB != 0 || s.targetFB != 0)
    {
        s.systemColorBuffer =
            device.CreateShellSurfaceGLES(s.systemColorBuffer, true, 0, s.systemColorRB, s.colorFormat, SystemDesc(s));
        s.systemDepthBuffer = device.CreateShellDummySurfaceGLES(s.systemDepthBuffer, false, SystemDesc(s));
        device.RegisterShellFramebufferGLES(s.systemColorBuffer, s.systemDepthBuffer, s.systemFB);
        // With both framebuffers the frame is resolved into the texture, which needs a surface to
        // be blitted from. With only one of them it doesn't: the resolve goes straight to the
        // system buffer, or the engine's colour surface already wraps the texture.
        if (s.msaaFB != 0 && s.targetFB != 0)
            s.resolvedColorBuffer = device.CreateShellSurfaceGLES(s.resolvedColorBuffer, true, s.targetColorTexture, 0,
                                                                  s.colorFormat, TargetDesc(s));
        else
            DestroySurface(s.resolvedColorBuffer);
    }
    else
    {
        // Leftovers from an earlier configuration go here, for example after returning from a
        // reduced render size to the full one.
        DestroySurface(s.systemColorBuffer);
        DestroySurface(s.systemDepthBuffer);
        DestroySurface(s.resolvedColorBuffer);
    }
}

void ReleaseEngineSurfacesGLES(DisplaySurfaceGLES& s)
{
    if (Device() == nullptr)
    {
        // Without a device there is nothing to destroy the surfaces with, so the pointers are just
        // dropped to keep anyone from using them later.
        s.engineColorBuffer = s.engineDepthBuffer = s.systemColorBuffer = s.systemDepthBuffer = nullptr;
        s.resolvedColorBuffer = nullptr;
        return;
    }
    for (RenderSurfaceBase** surface : {&s.engineColorBuffer, &s.systemColorBuffer, &s.engineDepthBuffer,
                                        &s.systemDepthBuffer, &s.resolvedColorBuffer})
        DestroySurface(*surface);
}

// ---- Present ----

void PreparePresentGLES(DisplaySurfaceGLES& s)
{
    // The order below matters: resolve, screenshot, delegate, scaling, discard. Each step reads
    // what the earlier ones left, and discarding sooner would throw away pixels still needed. A
    // current device is required.
    GfxDeviceGLES& device = *Device();
    {
        ScopedGLESContext scope(s);
        ResolveFrameGLES(s, true);
        // A screenshot still pending is taken from the resolved frame.
        if (s.allowScreenshot && IsScreenCaptureRequested())
        {
            device.BindShellFramebufferGLES(true, ResolvedFramebuffer(s));
            // Valid only for the duration of the capture call; ReadCapturePixelsGLES finds the
            // surface through it.
            g_CaptureSurface = &s;
            CaptureScreenshot();
            g_CaptureSurface = nullptr;
        }
    }
    RenderPluginDelegate* delegate = GetShellRenderDelegate();
    if (delegate != nullptr && (delegate->ImplementedRenderPluginMethods() & kFrameResolved) != 0)
        delegate->OnFrameResolved();
    if (s.targetColorTexture != 0)
    {
        // Engine surfaces must have been built since the target texture was made, as
        // BuildEngineSurfacesGLES creates this pair whenever a target framebuffer exists. Their
        // absence ends the process instead of presenting an unfilled buffer.
        if (s.systemColorBuffer == nullptr || s.systemDepthBuffer == nullptr)
        {
            ErrorString("surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
            std::abort();
        }
        // The source is the texture in both cases: through the resolved surface with
        // multisampling, or through the engine's own colour surface without. A 1024 x 768 frame is
        // stretched here to fill a 2048 x 1536 system buffer.
        device.BlitToShellSurfaceGLES(s.resolvedColorBuffer != nullptr ? s.resolvedColorBuffer : s.engineColorBuffer,
                                      s.systemColorBuffer, s.systemDepthBuffer);
    }
    if (g_Capabilities.discardSupported)
    {
        ScopedGLESContext scope(s);
        const GLenum all[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        if (s.msaaFB != 0)
        {
            device.BindShellFramebufferGLES(true, s.msaaFB);
            Discard(GL_READ_FRAMEBUFFER, all, 3);
        }
        if (s.targetFB != 0)
        {
            device.BindShellFramebufferGLES(false, s.targetFB);
            Discard(DrawTarget(), all, 3);
        }
        device.BindShellFramebufferGLES(false, s.systemFB);
        // Starts at the second entry, so only depth and stencil are dropped. The system colour
        // must survive, because PresentGLES reads it next.
        Discard(DrawTarget(), all + 1, 2);
    }
    // Framebuffers were bound on the device's behalf and its bindings no longer match what it last
    // set, so it is told before the next frame is drawn.
    device.MarkShellBindingsChangedGLES();
}

void PresentGLES(DisplaySurfaceGLES& s)
{
    // A surface without a context, a system buffer or a sink is skipped quietly, so no frame
    // reaches the sink for it.
    if (s.context == nullptr || s.systemColorRB == 0 || s.sink == nullptr)
        return;
    ScopedGLESContext scope(s);
    s.sink->CaptureFramebuffer(s.systemFB, static_cast<int>(s.systemW), static_cast<int>(s.systemH));
}
