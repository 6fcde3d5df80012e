// Render surfaces, render targets, clears, resolves, grabs and readbacks of the OpenGL ES device.
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/FramebufferCacheGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/MemoryBarriersGLES.h"
#include "Runtime/GfxDevice/GLES/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/GLES/TextureRegistryGLES.h"
#include "Runtime/Images/ImageBuffer.h"
#include "Runtime/Images/TextureFormat.h"

#include <algorithm>
#include <cstring>

namespace
{
// The size used when GetFramebufferCacheGLES has to create the cache before InitSurfacesGLES was
// called with a real one.
const int kHeadlessBackBufferDefaultWidth = 1024;
const int kHeadlessBackBufferDefaultHeight = 768;

// GL read binding of the device's wrapper for a scope.
class ReadFramebufferScopeGLES
{
  public:
    // The former read binding is saved in the initialiser list, before the body replaces it.
    // Rebind leaves the saved one alone, so the destructor restores the binding from before the
    // scope however often it was changed in between.
    ReadFramebufferScopeGLES(GLWrapperGLES& gl, GLObjectHandle framebuffer)
        : m_Api(gl), m_Previous(gl.GetBoundFramebuffer(1))
    {
        gl.BindFramebuffer(1, framebuffer);
    }
    void Rebind(GLObjectHandle framebuffer) { m_Api.BindFramebuffer(1, framebuffer); }
    ~ReadFramebufferScopeGLES() { m_Api.BindFramebuffer(1, m_Previous); }

  private:
    GLWrapperGLES& m_Api;
    GLObjectHandle m_Previous;
};

bool IsSRGBRowGLES(const GLWrapperGLES& gl, int row)
{
    // Covers the sized ES 3 formats and the unsized ones of the sRGB extension.
    const uint32_t internal = gl.Tables().GetFormatDesc(row).internalFormat;
    return internal == GL_SRGB8 || internal == GL_SRGB8_ALPHA8 || internal == GL_SRGB_EXT ||
           internal == GL_SRGB_ALPHA_EXT;
}

// Colour channels (and whether alpha is among them) of a format-table row; false when the row's
// format does not decompose so.
bool DecomposeFormatChannelsGLES(const GLWrapperGLES& gl, int row, int& channels, bool& alpha)
{
    // On a false return channels keeps the caller's value, so callers must test the result before
    // using it.
    alpha = false;
    switch (gl.Tables().GetFormatDesc(row).pixelFormat)
    {
    case GL_DEPTH_COMPONENT:
    case GL_DEPTH_STENCIL:
        channels = 0;
        return true;
    case GL_RED:
    case GL_RED_INTEGER:
        channels = 1;
        return true;
    case GL_ALPHA:
        // An alpha-only format has no colour channels: an RGBA source covers it, an RGB source
        // does not.
        channels = 0;
        alpha = true;
        return true;
    case GL_RGB:
    case GL_RGB_INTEGER:
        channels = 3;
        return true;
    case GL_RGBA:
    case GL_RGBA_INTEGER:
        channels = 3;
        alpha = true;
        return true;
    case GL_RG:
    case GL_RG_INTEGER:
        channels = 2;
        return true;
    default:
        return false;
    }
}

// The source's channels cover the destination's (glCopyTexSubImage2D may drop, never invent).
bool ChannelsCoverGLES(const GLWrapperGLES& gl, int sourceRow, int destinationRow)
{
    // RGBA covers RGB, since 3 >= 3 and no alpha is asked for. RGB does not cover RGBA for lack of
    // alpha, and RG does not cover RGB because 2 < 3. A format that does not decompose on either
    // side gives false.
    int sourceChannels = 0, destinationChannels = 0;
    bool sourceAlpha = false, destinationAlpha = false;
    return DecomposeFormatChannelsGLES(gl, sourceRow, sourceChannels, sourceAlpha) &&
           DecomposeFormatChannelsGLES(gl, destinationRow, destinationChannels, destinationAlpha) &&
           sourceChannels >= destinationChannels && (sourceAlpha || !destinationAlpha);
}

int SurfaceRowGLES(const RenderSurfaceBase* surface)
{
    // Row 3 stands in for a null surface and for a back buffer without a row of its own; other
    // surfaces keep a row of 0. It is the row to which GrabIntoTextureGLES uploads 4-byte RGBA
    // pixels.
    if (surface == nullptr)
        return 3;
    const int row = AsSurfaceGLES(surface)->formatRow;
    return row == 0 && surface->backBuffer ? 3 : row;
}

bool SetupHasSurfaceGLES(const RenderTargetSetup& setup, const RenderSurfaceBase* surface)
{
    // The count is clamped to 0 and the array size before it bounds the loop, so a negative count
    // leaves just the depth comparison. Callers pass a real surface, as null would match a setup
    // without depth.
    const int count = std::min(std::max(setup.colorCount, 0), static_cast<int>(kMaxSupportedRenderTargets));
    for (int i = 0; i < count; ++i)
    {
        if (setup.color[i] == surface)
            return true;
    }
    return setup.depth == surface;
}

int ImageBytesPerPixelGLES(int format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        return 1;
    case kTexFormatRGB24:
        return 3;
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
        return 4;
    case kTexFormatRGB565:
        return 2;
    case kTexFormatRGBAHalf:
        return 8;
    case kTexFormatARGBFloat:
    case kTexFormatRGBAFloat:
        return 16;
    default:
        // A size of 0 marks a format that readbacks do not write, and ReadbackImage then returns
        // false. A format added above also reaches SetPixelColor or SetPixelColor32, which must
        // handle it.
        return 0;
    }
}
} // namespace

// ---- Set-up and tear-down ----

GfxDeviceGLES::SurfacesReleaserGLES::~SurfacesReleaserGLES()
{
    // The release happens when this object ends, so the device's members that ReleaseSurfacesGLES
    // uses must still be alive at that point.
    device->ReleaseSurfacesGLES();
}

void GfxDeviceGLES::PointBackBufferAtCacheGLES(FramebufferCacheGLES& cache)
{
    // At first the two pointers hold records the device allocated itself, which are freed here.
    // Once they point into a cache, the records belong to that cache, and a later call only
    // redirects the pointers.
    if (!m_BackBufferRecordsInCache)
    {
        DeallocRenderSurface(m_BackBufferColor);
        DeallocRenderSurface(m_BackBufferDepth);
    }
    m_BackBufferColor = cache.GetBackBufferColor();
    m_BackBufferDepth = cache.GetBackBufferDepth();
    m_BackBufferRecordsInCache = true;
}

bool GfxDeviceGLES::InitSurfacesGLES(int backBufferWidth, int backBufferHeight)
{
    // The cache must be set before anything below runs: SetBackBufferColorDepthSurface calls
    // GetFramebufferCacheGLES, which calls this method again as long as the pointer is null.
    if (m_FramebufferCache == nullptr)
    {
        m_OwnFramebufferCache = TARVO_NEW(FramebufferCacheGLES, kMemGfxDevice)(m_Api, GetFramebufferCacheGroupGLES());
        m_FramebufferCache = m_OwnFramebufferCache;
        PointBackBufferAtCacheGLES(*m_FramebufferCache);
    }
    // Sizes below 1 become 1, so a request for 0x0 still makes a 1x1 back buffer.
    const int width = std::max(backBufferWidth, 1);
    const int height = std::max(backBufferHeight, 1);
    // On a repeated call, such as a resize, the old pair is kept until the back buffer has been
    // pointed at the new one, and destroyed only then.
    RenderSurfaceHandle oldColor = m_HeadlessColor;
    RenderSurfaceHandle oldDepth = m_HeadlessDepth;
    m_HeadlessColor = CreateRenderColorSurface(TextureID(), width, height, 1, 1, kTexDim2D, 0, 0);
    m_HeadlessDepth = CreateRenderDepthSurface(TextureID(), width, height, 1, 1, kTexDim2D, 2, 0);
    SetBackBufferColorDepthSurface(m_HeadlessColor, m_HeadlessDepth);
    DestroyRenderSurface(oldColor);
    DestroyRenderSurface(oldDepth);
    m_FramebufferCache->SetRenderTargets(m_FramebufferCache->GetBackBufferSetup());
    // Success means that the colour surface has real storage; the depth surface does not enter
    // into the answer.
    return !IsPlaceholderSurfaceGLES(m_HeadlessColor);
}

void GfxDeviceGLES::ReleaseSurfacesGLES()
{
    // GL objects can be deleted only with their context current. This is worked out once and
    // decides below how the headless surfaces are released.
    const bool contextCurrent =
        m_Api.GetContext() != kNoPlatformContext && m_Api.GetContext() == GetCurrentPlatformContextGLES();
    if (m_BackBufferRecordsInCache)
    {
        // These records belong to the cache deleted next, so the pointers are dropped and not
        // deallocated.
        m_BackBufferColor = nullptr;
        m_BackBufferDepth = nullptr;
        m_BackBufferRecordsInCache = false;
    }
    if (m_OwnFramebufferCache != nullptr)
    {
        // The current cache may be another owner's. The pointer is cleared here only if it refers
        // to the one about to be deleted.
        if (m_FramebufferCache == m_OwnFramebufferCache)
            m_FramebufferCache = nullptr;
        TARVO_DELETE(m_OwnFramebufferCache, kMemGfxDevice);
        m_OwnFramebufferCache = nullptr;
    }
    for (RenderSurfaceHandle* headless : {&m_HeadlessColor, &m_HeadlessDepth})
    {
        RenderSurfaceGLES* surface = AsSurfaceGLES(*headless);
        if (surface == nullptr)
            continue;
        // The device's own cache is gone by now, so the storage is released directly. Without the
        // context the GL names are left alone and just the share count in CPU memory is freed.
        if (contextCurrent)
            ReleaseSurfaceStorageGLES(m_Api, *surface);
        else if (surface->sharedCount != nullptr)
            TARVO_FREE(kMemGfxDevice, surface->sharedCount);
        DeallocRenderSurface(surface);
        *headless = nullptr;
    }
    // Caches of other owners (the context registry) outliving the group leave it then.
    m_FramebufferCache = nullptr;
    // The group goes last because the device's own cache was constructed with it.
    if (m_FramebufferCacheGroup != nullptr)
    {
        TARVO_DELETE(m_FramebufferCacheGroup, kMemGfxDevice);
        m_FramebufferCacheGroup = nullptr;
    }
}

FramebufferCacheGLES* GfxDeviceGLES::DetachOwnFramebufferCacheGLES()
{
    // Ownership passes to the caller, who must delete the cache. The device goes on using it
    // through m_FramebufferCache, but ReleaseSurfacesGLES no longer deletes it.
    FramebufferCacheGLES* cache = m_OwnFramebufferCache;
    m_OwnFramebufferCache = nullptr;
    return cache;
}

FramebufferCacheGLES& GfxDeviceGLES::GetFramebufferCacheGLES()
{
    // Not a plain getter: the first call may create the cache and a headless back buffer and set
    // the targets. Code that must not cause this tests m_FramebufferCache instead.
    if (m_FramebufferCache == nullptr)
        InitSurfacesGLES(kHeadlessBackBufferDefaultWidth, kHeadlessBackBufferDefaultHeight);
    return *m_FramebufferCache;
}

FramebufferCacheGroupGLES& GfxDeviceGLES::GetFramebufferCacheGroupGLES()
{
    // The group is given a pointer to the device's barrier record rather than a copy, so
    // framebuffer work and the device's other accesses refer to the same record.
    if (m_FramebufferCacheGroup == nullptr)
        m_FramebufferCacheGroup = TARVO_NEW(FramebufferCacheGroupGLES, kMemGfxDevice)(kMemGfxDevice, &m_State.barriers);
    return *m_FramebufferCacheGroup;
}

void GfxDeviceGLES::SetCurrentFramebufferCacheGLES(FramebufferCacheGLES* cache)
{
    if (cache == nullptr)
        return;
    // Framebuffers belong to one context, so a context switch brings its own cache. The former one
    // is not deleted here; if it is the device's own, it stays in m_OwnFramebufferCache until it
    // is released or detached.
    m_FramebufferCache = cache;
    PointBackBufferAtCacheGLES(*cache);
    cache->ResetAfterContextSwitch();
}

bool GfxDeviceGLES::ReadBackBufferPixelsGLES(uint8_t* rgba)
{
    FramebufferCacheGLES& cache = GetFramebufferCacheGLES();
    if (rgba == nullptr)
        return false;
    cache.ApplyPending();
    const RenderSurfaceGLES* color = cache.GetBackBufferColor();
    ReadFramebufferScopeGLES read(m_Api, cache.GetBackBufferFramebuffer());
    // The buffer must hold width * height * 4 bytes, 3145728 for 1024x768. With 4 bytes per pixel
    // the rows have no padding at GL's default pack alignment.
    m_Api.gl.glReadPixels(0, 0, color->width, color->height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return true;
}

int GfxDeviceGLES::GetBackBufferWidthGLES()
{
    return GetFramebufferCacheGLES().GetBackBufferColor()->width;
}

int GfxDeviceGLES::GetBackBufferHeightGLES()
{
    return GetFramebufferCacheGLES().GetBackBufferColor()->height;
}

// ---- Surfaces ----

size_t GfxDeviceGLES::GetRenderSurfaceStructSize(bool isColor)
{
    GfxDeviceUnused(isColor);
    // Colour and depth surfaces share one record type, so memory of this size suits both, and
    // AsSurfaceGLES can be used on either.
    return sizeof(RenderSurfaceGLES);
}

bool GfxDeviceGLES::CreateColorSurfaceStorage(RenderSurfaceHandle surface, int format)
{
    // No image format is sRGB (an sRGB texture cannot be bound as an image): a random-write surface
    // keeps linear storage, so dispatches write it and draws read back what they wrote.
    const bool sRGB = (surface->flags & kSurfaceFlagSRGB) != 0 && (surface->flags & kSurfaceFlagRandomWrite) == 0;
    const int row = m_Api.Tables().GetRenderTextureFormatRow(format, sRGB);
    return CreateColorSurfaceStorageGLES(m_Api, *AsSurfaceGLES(surface), row);
}

bool GfxDeviceGLES::CreateDepthSurfaceStorage(RenderSurfaceHandle surface, int depthFormat)
{
    // Depth format 0 (none) gets no storage: the record is a placeholder.
    return CreateDepthSurfaceStorageGLES(m_Api, *AsSurfaceGLES(surface), m_Api.Tables().GetDepthFormatRow(depthFormat));
}

void GfxDeviceGLES::DestroyRenderSurfaceStorage(RenderSurfaceHandle surface)
{
    if (surface == nullptr)
        return;
    // Framebuffers in the cache may have the surface attached, so the cache handles the release
    // when there is one.
    if (m_FramebufferCache != nullptr)
        m_FramebufferCache->OnSurfaceDestroyed(surface);
    else
        ReleaseSurfaceStorageGLES(m_Api, *AsSurfaceGLES(surface));
}

void GfxDeviceGLES::AliasRenderSurfaceStorage(RenderSurfaceHandle surface, TextureID source)
{
    if (surface != nullptr)
        AliasSurfaceStorageGLES(*AsSurfaceGLES(surface), source.m_ID);
}

void GfxDeviceGLES::GenerateRenderSurfaceMips(RenderSurfaceHandle surface)
{
    uint32_t target = 0;
    const uint32_t texture = GetSurfaceTextureNameGLES(surface, &target);
    // A surface without a texture, such as one held only in a renderbuffer, has no mip levels to
    // make.
    if (texture == 0 || target == 0)
        return;
    // The levels are made from the base outside any shader: a dispatch's stores must be visible.
    BeforeTextureAccessGLES(kBarrierTextureUpdateGLES, surface->textureID);
    m_Api.GenerateMipmaps(texture, target);
}

void GfxDeviceGLES::SetBackBufferColorDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    FramebufferCacheGLES& cache = GetFramebufferCacheGLES();
    cache.SetBackBufferFromSurfaces(color, depth);
    // The device's pointers go to the cache's own back-buffer records, not to the two surfaces
    // passed in.
    PointBackBufferAtCacheGLES(cache);
}

int GfxDeviceGLES::GetDefaultRenderTextureFormat()
{
    return GetGraphicsCaps().glesDefaultRenderTextureFormat;
}

int GfxDeviceGLES::GetDefaultHDRRenderTextureFormat()
{
    return GetGraphicsCaps().supportsRenderTextureFormat[2] ? 2 : GetGraphicsCaps().glesDefaultRenderTextureFormat;
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name)
{
    if (IsPlaceholderSurfaceGLES(surface) || name == nullptr)
        return;
    const uint32_t texture = GetSurfaceTextureNameGLES(surface);
    // The renderbuffer gets the label only if the surface has no texture ID. A surface with both
    // labels its texture.
    if (surface->textureID == 0 && AsSurfaceGLES(surface)->colorBuffer != 0)
        m_Api.SetObjectLabel(8, AsSurfaceGLES(surface)->colorBuffer, name);
    else if (texture != 0)
        m_Api.SetObjectLabel(7, texture, name);
}

// ---- Render targets ----

void GfxDeviceGLES::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    FramebufferCacheGLES& cache = GetFramebufferCacheGLES();
    // Flag 0x10 asks for the switch at once. Otherwise the new setup stays pending until something
    // calls ApplyPending, so several changes in a row need not each reach GL.
    const bool now = (setup.flags & 0x10) != 0;
    // The keys compare what the setups attach, so repeating the active setup costs nothing and is
    // not counted as a change. With the flag set the request always goes through.
    if (!now && FramebufferKeyGLES::Make(setup) == FramebufferKeyGLES::Make(cache.GetActiveSetup()))
        return;
    ++m_Stats.renderThread.renderTargetChanges;
    cache.SetRenderTargets(setup);
    if (now)
        cache.ApplyPending();
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderColorSurface(int index)
{
    const RenderTargetSetup& setup = GetFramebufferCacheGLES().GetActiveSetup();
    // The index is tested against the count and the array size; outside either the answer is null,
    // the same as for an empty slot.
    return index >= 0 && index < setup.colorCount && index < kMaxSupportedRenderTargets ? setup.color[index] : nullptr;
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderDepthSurface()
{
    return GetFramebufferCacheGLES().GetActiveSetup().depth;
}

int GfxDeviceGLES::GetActiveRenderTargetCount()
{
    return GetFramebufferCacheGLES().GetActiveSetup().colorCount;
}

void GfxDeviceGLES::DiscardContents(RenderSurfaceHandle surface)
{
    if (surface == nullptr)
        return;
    const bool active = SetupHasSurfaceGLES(GetFramebufferCacheGLES().GetActiveSetup(), surface);
    // The store action becomes 1 only for a surface in the active setup on a driver that can
    // invalidate framebuffers, and 0 otherwise. The load action changes in either case, so the old
    // content is not asked for at the next bind.
    surface->storeAction = active && GetGraphicsCaps().glesHasInvalidateFramebuffer ? 1 : 0;
    surface->loadAction = kSurfaceLoadDontCare;
}

void GfxDeviceGLES::Clear(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil)
{
    FramebufferCacheGLES& cache = GetFramebufferCacheGLES();
    const GraphicsCaps& caps = m_Api.Caps();
    if ((caps.glesIsPowerVR || caps.glesIsMali) && cache.IsChangePending())
    {
        // A clear of the whole target replaces the pending load-action clear of what it clears.
        const RenderTargetSetup& active = cache.GetActiveSetup();
        RenderSurfaceBase* first = active.colorCount > 0 ? active.color[0] : nullptr;
        const RectInt& viewport = cache.GetRequestedViewport();
        // Only a viewport that starts at 0,0 and has the size of the first colour surface counts
        // as the whole target. For a 1024x768 surface, a 1024x384 viewport leaves the load actions
        // as they are.
        if (first != nullptr && viewport.x == 0 && viewport.y == 0 && viewport.width == first->width &&
            viewport.height == first->height)
        {
            if (clearFlags & kGfxClearColor)
                first->loadAction = 0;
            if ((clearFlags & kGfxClearDepth) && active.depth != nullptr)
                active.depth->loadAction = 0;
        }
    }
    cache.ApplyPending(true);
    // The mask has to be built from the bound setup: after ApplyPending that is what GL will
    // clear. Colour and depth each need an attachment with storage, and stencil also needs a depth
    // format that includes it. Asking for all three on a target with 16-bit depth thus gives just
    // the colour and depth bits.
    const RenderTargetSetup& bound = cache.GetBoundSetup();
    uint32_t mask = 0;
    if ((clearFlags & kGfxClearColor) && bound.colorCount > 0 && !IsPlaceholderSurfaceGLES(bound.color[0]))
        mask |= GL_COLOR_BUFFER_BIT;
    if ((clearFlags & kGfxClearDepth) && !IsPlaceholderSurfaceGLES(bound.depth))
        mask |= GL_DEPTH_BUFFER_BIT;
    if ((clearFlags & kGfxClearStencil) && !IsPlaceholderSurfaceGLES(bound.depth) &&
        SurfaceHasStencilGLES(m_Api, bound.depth))
        mask |= GL_STENCIL_BUFFER_BIT;
    cache.ClearBound(mask, color, depth, static_cast<int>(stencil));
}

// ---- Resolves ----

bool GfxDeviceGLES::NeedsResolveGLES(const RenderSurfaceBase* source, const RenderSurfaceBase* destination)
{
    const GraphicsCaps& caps = m_Api.Caps();
    // Drivers that resolve by themselves, or have no multisampling, never need an explicit step.
    if (!caps.hasMultiSample || caps.hasMultiSampleAutoResolve || source == nullptr)
        return false;
    // A difference in sRGB encoding counts even for a single-sampled source, because the direct
    // copy in GrabIntoTextureGLES does not accept it. Readbacks pass the source as both arguments,
    // so for them only multisampling matters.
    if (destination != nullptr && caps.glesHasFramebufferBlit &&
        IsSRGBRowGLES(m_Api, SurfaceRowGLES(source)) != IsSRGBRowGLES(m_Api, SurfaceRowGLES(destination)))
        return true;
    // GL_SAMPLES describes the framebuffer bound at this moment, so the answer for a back buffer
    // holds only while that buffer is bound. Callers apply pending changes first.
    if (source->backBuffer)
        return m_Api.GetInteger(GL_SAMPLES) > 0;
    return source->samples > 1;
}

// Makes a single-sampled texture surface of the source's size to resolve into. The caller hands it
// back to ReleaseResolveSurfaceGLES.
RenderSurfaceGLES* GfxDeviceGLES::CreateResolveSurfaceGLES(const RenderSurfaceBase* source, int formatRow)
{
    RenderSurfaceGLES* surface = AsSurfaceGLES(AllocRenderSurface(true));
    surface->textureID = AllocateTextureID().m_ID;
    surface->width = source->width;
    surface->height = source->height;
    surface->depth = 1;
    surface->samples = 1;
    surface->dimension = kTexDim2D;
    // If the storage cannot be made, the record is still returned, marked as a placeholder, so
    // callers release it in the same way.
    if (!CreateColorSurfaceStorageGLES(m_Api, *surface, formatRow))
        surface->flags |= kSurfaceFlagPlaceholder;
    return surface;
}

void GfxDeviceGLES::ReleaseResolveSurfaceGLES(RenderSurfaceGLES* surface)
{
    // Null is accepted so that callers can end with this call whether or not they needed a copy.
    if (surface == nullptr)
        return;
    // This goes through the cache, which may hold a framebuffer made for the copy, and must come
    // before the record is deallocated.
    DestroyRenderSurfaceStorage(surface);
    DeallocRenderSurface(surface);
}

void GfxDeviceGLES::ResolveMultisampledColorGLES(RenderSurfaceBase* destination, RenderSurfaceBase* source)
{
    const GraphicsCaps& caps = m_Api.Caps();
    // Without framebuffer blits there is no way to resolve here, and the destination stays as it
    // was.
    if (!caps.hasMultiSample || caps.hasMultiSampleAutoResolve || !caps.glesHasFramebufferBlit)
        return;
    FramebufferCacheGLES& cache = GetFramebufferCacheGLES();
    cache.ApplyPending();
    // A source that is not bound is read from its own framebuffer (not from an attachment of the
    // bound one it is not part of).
    const RenderTargetSetup& bound = cache.GetBoundSetup();
    // An index of -1 means the source is not among the bound colour targets.
    int index = -1;
    for (int i = 0; i < bound.colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        if (bound.color[i] == source)
            index = i;
    }
    const GLObjectHandle sourceFramebuffer =
        index >= 0 ? cache.GetBoundFramebuffer() : cache.GetOrCreateColorFramebuffer(source);
    const GLObjectHandle destinationFramebuffer = cache.GetOrCreateColorFramebuffer(destination);
    // GL resolves a multisampled source only between equal rectangles, so both surfaces are
    // expected to have one size, as those from CreateResolveSurfaceGLES do.
    const GLWrapperGLES::Rect sourceRect{0, 0, source->width, source->height};
    const GLWrapperGLES::Rect destinationRect{0, 0, destination->width, destination->height};
    // Buffer 3 is the first colour attachment. A source bound as the second target has index 1 and
    // is read from 4; an unbound one has -1, which is raised to 0 and gives 3, the first
    // attachment of its own framebuffer.
    m_Api.BlitFramebuffer(sourceFramebuffer, 3 + std::max(index, 0), destinationFramebuffer,
                          GLObjectHandle{0, 0xFFFFFFFF}, sourceRect, destinationRect, 0);
}

void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (source == nullptr || destination == nullptr || !source->colorSurface || !destination->colorSurface)
    {
        WarningString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    // The source is expected to hold its samples in a renderbuffer and the destination to be a
    // texture. A source without a renderbuffer is reported and left alone.
    if (GetSurfaceTextureNameGLES(destination) == 0 || AsSurfaceGLES(source)->colorBuffer == 0)
    {
        WarningString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    GetFramebufferCacheGLES().ApplyPending();
    ResolveMultisampledColorGLES(destination, source);
}

void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    GfxDeviceUnused(color);
    if (depth == nullptr || !m_Api.Caps().glesHasFramebufferBlit)
        return;
    FramebufferCacheGLES& cache = GetFramebufferCacheGLES();
    cache.ApplyPending();
    // The depth argument is the destination. The source is the framebuffer bound once pending
    // changes are applied, and its depth is read at the destination's size, so the two should
    // match.
    const GLObjectHandle destination = cache.GetOrCreateDepthFramebuffer(depth);
    const GLWrapperGLES::Rect rect{0, 0, depth->width, depth->height};
    m_Api.BlitFramebuffer(cache.GetBoundFramebuffer(), 1, destination, GLObjectHandle{0, 0xFFFFFFFF}, rect, rect, 1);
}

// ---- Grabs and readbacks ----

void GfxDeviceGLES::GrabIntoTextureGLES(RenderSurfaceBase* destination, int x, int y, int width, int height)
{
    // Reads from the bound setup and not the active one, so callers apply pending changes first,
    // as GrabIntoRenderTexture does.
    FramebufferCacheGLES& cache = GetFramebufferCacheGLES();
    const RenderTargetSetup& bound = cache.GetBoundSetup();
    RenderSurfaceBase* source = bound.colorCount > 0 ? bound.color[0] : nullptr;
    uint32_t target = 0;
    const uint32_t texture = GetSurfaceTextureNameGLES(destination, &target);
    if (IsPlaceholderSurfaceGLES(source) || texture == 0 || width <= 0 || height <= 0)
        return;
    // Writes made to the source by an earlier dispatch must be visible before it is read as a
    // framebuffer.
    BeforeTextureAccessGLES(kBarrierFramebufferGLES, source->textureID);
    const int sourceRow = SurfaceRowGLES(source);
    const int destinationRow = SurfaceRowGLES(destination);
    // The scope restores the read binding on each way out, including the early return after a
    // direct resolve.
    ReadFramebufferScopeGLES read(m_Api, cache.GetBoundFramebuffer());
    GLObjectHandle readFramebuffer = cache.GetBoundFramebuffer();
    RenderSurfaceGLES* temporary = nullptr;
    if (NeedsResolveGLES(source, destination))
    {
        // The resolve works on whole surfaces, so it can go straight into the destination only if
        // the grab covers the whole source. Any smaller rectangle is cut from a resolved copy.
        if (x == 0 && y == 0 && width == source->width && height == source->height &&
            (sourceRow == destinationRow || ChannelsCoverGLES(m_Api, sourceRow, destinationRow)))
        {
            ResolveMultisampledColorGLES(destination, source);
            return;
        }
        // The copy has the source's own row, so this step changes only the sample count and any
        // format conversion is left to the steps below.
        temporary = CreateResolveSurfaceGLES(source, sourceRow);
        ResolveMultisampledColorGLES(temporary, source);
        readFramebuffer = cache.GetOrCreateColorFramebuffer(temporary);
        read.Rebind(readFramebuffer);
    }

    const GLFormatDesc& sourceDesc = m_Api.Tables().GetFormatDesc(sourceRow);
    const GLFormatDesc& destinationDesc = m_Api.Tables().GetFormatDesc(destinationRow);
    // GL neither copies nor blits between integer and non-integer formats, so both faster ways
    // depend on this.
    const bool integerAgrees = (sourceDesc.flags & kGLFormatInteger) == (destinationDesc.flags & kGLFormatInteger);
    // Equal rows can be copied. Different rows can be only if neither is sRGB and the source has
    // the channels: linear RGBA to RGB is copied, while linear RGBA to sRGB RGBA goes on to the
    // blit.
    const bool copyable = sourceRow == destinationRow ||
                          (integerAgrees && !IsSRGBRowGLES(m_Api, sourceRow) && !IsSRGBRowGLES(m_Api, destinationRow) &&
                           ChannelsCoverGLES(m_Api, sourceRow, destinationRow));
    if (copyable && target == GL_TEXTURE_2D)
    {
        // The copy needs the destination bound to the active unit, so the unit's texture is saved
        // and put back afterwards. A recorded target of 0 means there was nothing to restore.
        const uint32_t previous = m_Api.GetUnitTexture(std::max(m_Api.GetActiveUnit(), 0));
        const uint32_t previousTarget = m_Api.GetUnitTarget(std::max(m_Api.GetActiveUnit(), 0));
        m_Api.BindTexture(texture, target);
        m_Api.NoteWrite();
        m_Api.gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
        if (previousTarget != 0)
            m_Api.BindTexture(previous, previousTarget);
    }
    else if (m_Api.Caps().glesHasFramebufferBlit && integerAgrees)
    {
        // The source rectangle keeps its offset and the destination starts at 0,0: a 256x256 grab
        // at 100,50 fills the first 256 columns and rows of the destination.
        const GLWrapperGLES::Rect sourceRect{x, y, width, height};
        const GLWrapperGLES::Rect destinationRect{0, 0, width, height};
        m_Api.BlitFramebuffer(readFramebuffer, 3, cache.GetOrCreateColorFramebuffer(destination),
                              GLObjectHandle{0, 0xFFFFFFFF}, sourceRect, destinationRect, 0);
    }
    else if (destinationRow == 3 && target == GL_TEXTURE_2D)
    {
        // The last resort goes through CPU memory and only into row 3, where 4-byte RGBA pixels
        // fit as read. A 256x256 grab takes 262144 bytes; the product is formed in size_t, so
        // large sizes do not overflow an int.
        const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4u;
        uint8_t* pixels = static_cast<uint8_t*>(TARVO_MALLOC(kMemTempAlloc, bytes));
        m_Api.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        m_Api.UploadTextureSubImage(texture, target, destinationRow, 0, 0, 0, 0, width, height, 1, bytes, pixels);
        TARVO_FREE(kMemTempAlloc, pixels);
    }
    else
        ErrorFormat("Unsupported render texture format :%d", destinationRow);
    // Released only now because the copy, the blit and the read above may all have used its
    // framebuffer.
    ReleaseResolveSurfaceGLES(temporary);
}

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                                          int height)
{
    GfxDeviceUnused(depth);
    // A back buffer cannot be the destination here, as the copy goes into a texture.
    if (color == nullptr || color->backBuffer)
        return;
    GetFramebufferCacheGLES().ApplyPending();
    GrabIntoTextureGLES(color, x, y, width, height);
}

bool GfxDeviceGLES::ReadbackScreenPixels(int x, int y, int width, int height, uint8_t* rgba)
{
    if (rgba == nullptr || width <= 0 || height <= 0)
        return false;
    FramebufferCacheGLES& cache = GetFramebufferCacheGLES();
    cache.ApplyPending();
    ReadFramebufferScopeGLES read(m_Api, cache.GetBoundFramebuffer());
    // GL refuses to read a multisampled framebuffer: read a resolved copy.
    const RenderTargetSetup& bound = cache.GetBoundSetup();
    RenderSurfaceBase* source = bound.colorCount > 0 ? bound.color[0] : nullptr;
    if (!IsPlaceholderSurfaceGLES(source))
        BeforeTextureAccessGLES(kBarrierFramebufferGLES, source->textureID);
    RenderSurfaceGLES* temporary = nullptr;
    // With the source given twice, the sRGB comparison cannot differ, so only multisampling leads
    // to a copy.
    if (!IsPlaceholderSurfaceGLES(source) && NeedsResolveGLES(source, source))
    {
        temporary = CreateResolveSurfaceGLES(source, SurfaceRowGLES(source));
        ResolveMultisampledColorGLES(temporary, source);
        read.Rebind(cache.GetOrCreateColorFramebuffer(temporary));
    }
    // The resolved copy has the source's size, so x and y apply to it unchanged. The buffer must
    // hold width * height * 4 bytes.
    m_Api.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    ReleaseResolveSurfaceGLES(temporary);
    return true;
}

bool GfxDeviceGLES::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destinationX,
                                  int destinationY)
{
    const int format = image.GetFormat();
    const int bytesPerPixel = ImageBytesPerPixelGLES(format);
    if (bytesPerPixel == 0)
        return false;
    // The rectangle must lie inside the image: readbacks write straight into its rows.
    if (image.GetImageData() == nullptr || width <= 0 || height <= 0 || destinationX < 0 || destinationY < 0 ||
        destinationX > image.GetWidth() - width || destinationY > image.GetHeight() - height)
    {
        // The test compares with the image size minus the rectangle, which avoids overflow in a
        // sum. A 64-pixel-wide image and a 16-pixel-wide rectangle allow destinationX up to 48.
        ErrorString("ReadbackImage: the rectangle does not fit the image");
        return false;
    }
    FramebufferCacheGLES& cache = GetFramebufferCacheGLES();
    cache.ApplyPending();
    const RenderTargetSetup& bound = cache.GetBoundSetup();
    RenderSurfaceBase* source = bound.colorCount > 0 ? bound.color[0] : nullptr;
    if (!IsPlaceholderSurfaceGLES(source))
        BeforeTextureAccessGLES(kBarrierFramebufferGLES, source->textureID);
    const int sourceRow = SurfaceRowGLES(source);
    ReadFramebufferScopeGLES read(m_Api, cache.GetBoundFramebuffer());
    RenderSurfaceGLES* temporary = nullptr;
    if (source != nullptr && NeedsResolveGLES(source, source))
    {
        // The copy keeps the source's row, so the choice between float and byte reads below is
        // valid for either framebuffer.
        temporary = CreateResolveSurfaceGLES(source, sourceRow);
        ResolveMultisampledColorGLES(temporary, source);
        read.Rebind(cache.GetOrCreateColorFramebuffer(temporary));
    }

    const bool floatSource = m_Api.Tables().IsFloatRow(sourceRow);
    const bool floatImage =
        format == kTexFormatRGBAHalf || format == kTexFormatARGBFloat || format == kTexFormatRGBAFloat;
    // With an alignment of 1, GL writes each row directly after the last, which the size tests and
    // the index sums below rely on.
    m_Api.gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL can write straight into the image only if its rows are exactly as long as the
    // rectangle's: at width 64 that is 256 bytes for RGBA32. With longer rows the pixels would
    // land in the wrong places, so those images take the loops below.
    if (format == kTexFormatRGBA32 && !floatSource && image.GetRowBytes() == width * 4)
        m_Api.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                              image.GetRowPtr(destinationY) + static_cast<size_t>(destinationX) * 4u);
    else if (format == kTexFormatRGBAFloat && floatSource && image.GetRowBytes() == width * 16)
        m_Api.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_FLOAT,
                              image.GetRowPtr(destinationY) + static_cast<size_t>(destinationX) * 16u);
    else if (floatSource && floatImage)
    {
        // Float pixels are read into a temporary block as four floats each, then converted one by
        // one, so values above 1 are not cut to the byte range on the way to a half or ARGB image.
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        float* pixels = static_cast<float*>(TARVO_MALLOC(kMemTempAlloc, count * 4u * sizeof(float)));
        m_Api.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_FLOAT, pixels);
        for (int row = 0; row < height; ++row)
        {
            uint8_t* out = image.GetRowPtr(destinationY + row) + static_cast<size_t>(destinationX) * bytesPerPixel;
            for (int column = 0; column < width; ++column)
            {
                // The block holds just the rectangle, so its index starts at 0 while the image row
                // starts at destinationY. For width 10, row 2 and column 3 begin at float (2 * 10
                // + 3) * 4 = 92.
                const float* p = pixels + (static_cast<size_t>(row) * width + column) * 4u;
                SetPixelColor(out + static_cast<size_t>(column) * bytesPerPixel, format,
                              ColorRGBAf{p[0], p[1], p[2], p[3]});
            }
        }
        TARVO_FREE(kMemTempAlloc, pixels);
    }
    else
    {
        // The remaining cases are read as RGBA bytes and converted to the image's format pixel by
        // pixel.
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        uint8_t* pixels = static_cast<uint8_t*>(TARVO_MALLOC(kMemTempAlloc, count * 4u));
        m_Api.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        for (int row = 0; row < height; ++row)
        {
            // Source and destination step by different sizes: in an RGB24 image column 5 is
            // written 15 bytes into the rectangle's row, while its source pixel lies 20 bytes into
            // the block's row.
            uint8_t* out = image.GetRowPtr(destinationY + row) + static_cast<size_t>(destinationX) * bytesPerPixel;
            for (int column = 0; column < width; ++column)
            {
                const uint8_t* p = pixels + (static_cast<size_t>(row) * width + column) * 4u;
                SetPixelColor32(out + static_cast<size_t>(column) * bytesPerPixel, format,
                                ColorRGBA32{p[0], p[1], p[2], p[3]});
            }
        }
        TARVO_FREE(kMemTempAlloc, pixels);
    }
    // GL's default alignment is put back for the other pixel reads, which do not set it
    // themselves.
    m_Api.gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    ReleaseResolveSurfaceGLES(temporary);
    return true;
}
