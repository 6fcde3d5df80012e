// Render surfaces over the platform shell's display buffers, the shell's framebuffers and the copy
// of an off-screen target into the system buffer.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/FramebufferCacheGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/GLES/TextureBlitProgramGLES.h"
#include "Runtime/GfxDevice/GLES/TextureRegistryGLES.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <cstring>

namespace
{
// Matches the sized and the unsized packed enum. Every other value, 0 included, makes
// CreateShellSurfaceGLES record a depth surface without stencil.
bool IsDepthStencilFormatGLES(uint32_t glFormat)
{
    return glFormat == GL_DEPTH24_STENCIL8 || glFormat == GL_DEPTH_STENCIL;
}

RenderTargetSetup MakePairSetupGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    RenderTargetSetup setup;
    // Zeroing the whole record leaves colour slots from 1 up null and the flags 0, so the cache
    // sees only what is filled in below.
    std::memset(&setup, 0, sizeof setup);
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.depth = depth;
    setup.cubemapFace = -1;
    // BlitToShellSurfaceGLES overwrites the whole colour surface, so its former content need not
    // be loaded.
    setup.colorLoadAction[0] = kSurfaceLoadDontCare;
    setup.colorStoreAction[0] = kSurfaceLoadDontCare;
    setup.depthLoadAction = kSurfaceLoadDontCare;
    setup.depthStoreAction = kSurfaceLoadDontCare;
    return setup;
}
} // namespace

// With both GL names 0, CreateShellSurfaceGLES marks the record as a placeholder: it has a size
// and a format row but no GL object. Passing an existing record turns it into a dummy and drops
// its texture record.
RenderSurfaceBase* GfxDeviceGLES::CreateShellDummySurfaceGLES(RenderSurfaceBase* existing, bool color,
                                                              const ShellSurfaceDescGLES& desc)
{
    return CreateShellSurfaceGLES(existing, color, 0, 0, 0, desc);
}

// Builds a record, or refills the existing one in place so that pointers to it stay valid. A
// texture is entered in the registry, a renderbuffer goes into colorBuffer, and with neither the
// record is a placeholder. Refilling a textured record with just a renderbuffer removes its
// registry entry and sets textureID back to 0.
RenderSurfaceBase* GfxDeviceGLES::CreateShellSurfaceGLES(RenderSurfaceBase* existing, bool color, uint32_t texture,
                                                         uint32_t renderbuffer, uint32_t glFormat,
                                                         const ShellSurfaceDescGLES& desc)
{
    RenderSurfaceGLES* surface = AsSurfaceGLES(existing != nullptr ? existing : AllocRenderSurface(color));
    if (surface == nullptr)
        return nullptr;
    // An updated record first leaves the framebuffers made for its old objects.
    if (existing != nullptr && m_FramebufferCache != nullptr)
        m_FramebufferCache->ForgetSurface(existing);
    surface->width = desc.width;
    surface->height = desc.height;
    surface->depth = 1;
    // Counts of 0 and 1 both mean single-sampled, so samples is at least 1; 4 stays 4.
    surface->samples = desc.samples > 1 ? desc.samples : 1;
    surface->dimension = kTexDim2D;
    surface->colorSurface = color ? 1 : 0;
    // Resolves and grabs branch on this mark: the sample count is then asked of GL, and
    // GrabIntoRenderTexture refuses the surface as a destination.
    surface->backBuffer = 1;
    surface->sharedCount = nullptr; // the shell owns the GL objects
    surface->stencilBuffer = 0;
    surface->colorBuffer = renderbuffer;
    // Colour ignores glFormat and takes the row of render texture format 0 without sRGB. For
    // depth, GL_DEPTH24_STENCIL8 gives depth format 2 and GL_DEPTH_COMPONENT gives 1.
    surface->formatRow = color ? m_Api.Tables().GetRenderTextureFormatRow(0, false)
                               : m_Api.Tables().GetDepthFormatRow(IsDepthStencilFormatGLES(glFormat) ? 2 : 1);
    // Assigned rather than or-ed in, so a dummy refilled with a real object loses its placeholder
    // mark.
    surface->flags = texture == 0 && renderbuffer == 0 ? static_cast<uint32_t>(kSurfaceFlagPlaceholder) : 0u;
    if (texture != 0)
    {
        // A refilled record keeps the texture ID it has, so users of that ID reach the new GL
        // texture.
        if (surface->textureID == 0)
            surface->textureID = AllocateTextureID().m_ID;
        TextureRecordGLES record;
        record.name = texture;
        record.target = GL_TEXTURE_2D;
        record.formatRow = surface->formatRow;
        record.width = desc.width;
        record.height = desc.height;
        record.depth = 1;
        record.mipCount = 1;
        StoreSurfaceTextureGLES(surface->textureID, record);
    }
    else if (surface->textureID != 0)
    {
        ForgetSurfaceTextureGLES(surface->textureID);
        surface->textureID = 0;
    }
    return surface;
}

void GfxDeviceGLES::DestroyShellSurfaceGLES(RenderSurfaceBase* base)
{
    RenderSurfaceGLES* surface = AsSurfaceGLES(base);
    if (surface == nullptr)
        return;
    // The cache is handed the record itself, so this has to come before the record is deallocated.
    if (m_FramebufferCache != nullptr)
        m_FramebufferCache->ForgetSurface(surface);
    // The texture record goes; the GL objects are the shell's.
    ForgetSurfaceTextureGLES(surface->textureID);
    surface->textureID = 0;
    surface->colorBuffer = 0;
    DeallocRenderSurface(surface);
}

void GfxDeviceGLES::RegisterShellFramebufferGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth,
                                                 uint32_t framebuffer)
{
    // Framebuffer objects are not shared between contexts: the same number means another object
    // elsewhere, so the handle carries the context too.
    GetFramebufferCacheGLES().RegisterFramebuffer(MakePairSetupGLES(color, depth),
                                                  GLObjectHandle{framebuffer, m_Api.GetContext()});
}

void GfxDeviceGLES::SetShellBackBufferGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    // The back-buffer records copy the pair whole, so their setup finds the shell's framebuffer.
    RegisterShellFramebufferGLES(color, depth, framebuffer);
    SetBackBufferColorDepthSurface(color, depth);
    // The device's own back buffer is not drawn into any more.
    for (RenderSurfaceHandle* own : {&m_HeadlessColor, &m_HeadlessDepth})
    {
        // Destroyed only after the back buffer has moved to the shell's pair. The cleared handles
        // keep ReleaseSurfacesGLES from releasing the surfaces a second time.
        DestroyRenderSurface(*own);
        *own = nullptr;
    }
    FramebufferCacheGLES& cache = GetFramebufferCacheGLES();
    // The new back buffer replaces whatever target was active, so later drawing reaches the
    // shell's framebuffer without another call.
    cache.SetRenderTargets(cache.GetBackBufferSetup());
}

void GfxDeviceGLES::BindShellFramebufferGLES(bool read, uint32_t framebuffer)
{
    m_Api.BindFramebuffer(read ? 1 : 0, GLObjectHandle{framebuffer, m_Api.GetContext()});
}

// After GL's framebuffer binding was changed outside the cache, this makes the cache bind its
// targets again before the next use. Without a cache nothing is stale, and none is created.
void GfxDeviceGLES::MarkShellBindingsChangedGLES()
{
    if (m_FramebufferCache != nullptr)
        m_FramebufferCache->MarkDirty();
}

void GfxDeviceGLES::BlitToShellSurfaceGLES(RenderSurfaceBase* source, RenderSurfaceBase* systemColor,
                                           RenderSurfaceBase* systemDepth)
{
    // The source is sampled as a texture, so a surface held only in a renderbuffer is skipped
    // without an error.
    if (source == nullptr || systemColor == nullptr || source->textureID == 0)
        return;
    if (m_ShellBlit == nullptr)
    {
        m_ShellBlit = TARVO_NEW(TextureBlitProgramGLES, kMemGfxDevice)();
        // A linear-space target holds linear colour in a plain RGBA8 texture; the system buffer
        // shows sRGB, so the copy converts (built once: the colour space is fixed per device).
        const bool toSRGB = GetActiveColorSpace() == 1 && GetGraphicsCaps().hasSRGBReadWrite;
        m_ShellBlit->Create(m_TextureUnits, 0, toSRGB);
    }
    FramebufferCacheGLES& cache = GetFramebufferCacheGLES();
    RenderTargetSetup setup = MakePairSetupGLES(systemColor, systemDepth);
    cache.SetRenderTargets(setup);
    // The blit draws directly, so the new target must be bound now; left pending, the draw would
    // land in the framebuffer bound before.
    cache.ApplyPending();
    // Both rectangles cover their whole surface, so a 960x540 source is stretched over a 1920x1080
    // system buffer.
    const TextureBlitProgramGLES::PixelRect whole = {0, 0, source->width, source->height};
    const TextureBlitProgramGLES::PixelRect target = {0, 0, systemColor->width, systemColor->height};
    m_ShellBlit->BlitRect(m_TextureUnits, source->width, source->height, TextureID{source->textureID}, whole, target);
    // The blit used its own program, units and state: the device applies its own again.
    InvalidateState();
}

void GfxDeviceGLES::ReleaseShellBlitGLES()
{
    if (m_ShellBlit == nullptr)
        return;
    // Destroy comes before the delete because it still works on the object. The null pointer
    // afterwards lets the next BlitToShellSurfaceGLES build the program again.
    m_ShellBlit->Destroy(m_TextureUnits);
    TARVO_DELETE(m_ShellBlit, kMemGfxDevice);
    m_ShellBlit = nullptr;
}
