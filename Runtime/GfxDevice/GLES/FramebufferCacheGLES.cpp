// In this file: keys; the group; the cache; binding; viewport and scissor; back buffer and frames; surface destruction.

#include "Runtime/GfxDevice/GLES/FramebufferCacheGLES.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GLES/MemoryBarriersGLES.h"
#include "Runtime/GfxDevice/GLES/TextureRegistryGLES.h"

#include <algorithm>
#include <cstring>

// ---- Keys ----

FramebufferKeyGLES FramebufferKeyGLES::Make(const RenderTargetSetup& setup)
{
    FramebufferKeyGLES key;
    std::memset(&key, 0, sizeof(key));
    int count = std::min(std::max(setup.colorCount, 0), static_cast<int>(kMaxSupportedRenderTargets));
    if (count == 1 && IsPlaceholderSurfaceGLES(setup.color[0]))
        count = 0;
    key.colorCount = count;
    for (int i = 0; i < count; ++i)
    {
        const RenderSurfaceBase* surface = setup.color[i];
        if (IsPlaceholderSurfaceGLES(surface))
            continue;
        key.colorTexture[i] = surface->textureID;
        key.colorBuffer[i] = AsSurfaceGLES(surface)->colorBuffer;
    }
    if (!IsPlaceholderSurfaceGLES(setup.depth))
    {
        const RenderSurfaceGLES* depth = AsSurfaceGLES(setup.depth);
        key.hasDepth = 1;
        key.depthTexture = depth->textureID;
        key.depthBuffer = depth->colorBuffer;
        key.stencilBuffer = depth->stencilBuffer;
    }
    key.mipLevel = setup.mipLevel;
    key.depthSlice = setup.depthSlice;
    key.cubemapFace = setup.cubemapFace;
    return key;
}

bool FramebufferKeyGLES::Uses(int32_t textureID, uint32_t buffer) const
{
    for (int i = 0; i < colorCount; ++i)
    {
        if ((textureID != 0 && colorTexture[i] == textureID) || (buffer != 0 && colorBuffer[i] == buffer))
            return true;
    }
    if (!hasDepth)
        return false;
    return (textureID != 0 && depthTexture == textureID) ||
           (buffer != 0 && (depthBuffer == buffer || stencilBuffer == buffer));
}

namespace
{
// The key's fields in comparison order; answers the count.
int FramebufferKeyFieldsGLES(const FramebufferKeyGLES& key, uint32_t (&out)[2 * kMaxSupportedRenderTargets + 8])
{
    int n = 0;
    out[n++] = static_cast<uint32_t>(key.colorCount);
    for (int i = 0; i < key.colorCount; ++i)
    {
        out[n++] = static_cast<uint32_t>(key.colorTexture[i]);
        out[n++] = key.colorBuffer[i];
    }
    out[n++] = key.hasDepth;
    if (key.hasDepth)
    {
        out[n++] = key.depthBuffer;
        out[n++] = static_cast<uint32_t>(key.depthTexture);
        out[n++] = key.stencilBuffer;
    }
    out[n++] = static_cast<uint32_t>(key.mipLevel);
    out[n++] = static_cast<uint32_t>(key.depthSlice);
    out[n++] = static_cast<uint32_t>(key.cubemapFace);
    return n;
}

bool SetupUsesSurfaceGLES(const RenderTargetSetup& setup, const RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return false;
    const int count = std::min(std::max(setup.colorCount, 0), static_cast<int>(kMaxSupportedRenderTargets));
    for (int i = 0; i < count; ++i)
    {
        if (setup.color[i] == surface)
            return true;
    }
    return setup.depth == surface;
}

void RemoveSurfaceFromSetupGLES(RenderTargetSetup& setup, const RenderSurfaceBase* surface)
{
    for (RenderSurfaceBase*& color : setup.color)
    {
        if (color == surface)
            color = nullptr;
    }
    if (setup.depth == surface)
        setup.depth = nullptr;
}

RectInt FullTargetRectGLES(const RenderTargetSetup& setup)
{
    const RenderSurfaceBase* first = setup.colorCount > 0 && setup.color[0] != nullptr ? setup.color[0] : setup.depth;
    RectInt rect;
    if (first != nullptr)
    {
        rect.width = first->width;
        rect.height = first->height;
    }
    return rect;
}

RenderTargetSetup MakeSingleSurfaceSetupGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    RenderTargetSetup setup;
    std::memset(&setup, 0, sizeof(setup));
    setup.color[0] = color;
    setup.colorCount = color != nullptr ? 1 : 0;
    setup.depth = depth;
    setup.cubemapFace = -1;
    return setup;
}
} // namespace

bool FramebufferKeyGLES::operator<(const FramebufferKeyGLES& other) const
{
    uint32_t a[2 * kMaxSupportedRenderTargets + 8];
    uint32_t b[2 * kMaxSupportedRenderTargets + 8];
    const int na = FramebufferKeyFieldsGLES(*this, a);
    const int nb = FramebufferKeyFieldsGLES(other, b);
    return std::lexicographical_compare(a, a + na, b, b + nb);
}

bool FramebufferKeyGLES::operator==(const FramebufferKeyGLES& other) const
{
    return !(*this < other) && !(other < *this);
}

// ---- The group ----

FramebufferCacheGroupGLES::FramebufferCacheGroupGLES(MemLabel label, MemoryBarriersGLES* barriers)
    : m_Caches(label), m_MipQueue(label), m_Barriers(barriers)
{
}

FramebufferCacheGroupGLES::~FramebufferCacheGroupGLES()
{
    // Caches outliving their group no longer reach it.
    for (FramebufferCacheGLES* cache : m_Caches)
        cache->m_Group = nullptr;
    m_Caches.clear();
}

void FramebufferCacheGroupGLES::ForgetSurfaceInOtherContexts(const FramebufferCacheGLES* current,
                                                             const RenderSurfaceBase* surface)
{
    for (FramebufferCacheGLES* cache : m_Caches)
    {
        if (cache != current)
            cache->ForgetSurface(surface);
    }
}

void FramebufferCacheGroupGLES::QueueMipGeneration(RenderSurfaceBase* surface)
{
    if (std::find(m_MipQueue.begin(), m_MipQueue.end(), surface) == m_MipQueue.end())
        m_MipQueue.push_back(surface);
}

void FramebufferCacheGroupGLES::RemoveFromMipQueue(const RenderSurfaceBase* surface)
{
    for (size_t i = 0; i < m_MipQueue.size();)
    {
        if (m_MipQueue[i] == surface)
            m_MipQueue.erase(m_MipQueue.begin() + i);
        else
            ++i;
    }
}

void FramebufferCacheGroupGLES::GenerateQueuedMips(GLWrapperGLES& gl)
{
    for (RenderSurfaceBase* surface : m_MipQueue)
    {
        uint32_t target = 0;
        const uint32_t texture = GetSurfaceTextureNameGLES(surface, &target);
        if (texture == 0 || target == 0)
            continue;
        // The levels are made from the base outside any shader: a dispatch's stores must be visible.
        if (m_Barriers != nullptr)
        {
            if (const TextureRecordGLES* record = FindTextureRecordGLES(TextureID{surface->textureID}))
                m_Barriers->IssueNow(kBarrierTextureUpdateGLES, record->writeStamp, gl.gl.glMemoryBarrier);
        }
        gl.GenerateMipmaps(texture, target);
    }
    m_MipQueue.clear();
}

// ---- The cache ----

FramebufferCacheGLES::FramebufferCacheGLES(GLWrapperGLES& gl, FramebufferCacheGroupGLES& group)
    : m_Api(gl), m_Group(&group), m_Context(gl.GetContext()), m_Framebuffers(kMemGfxDevice),
      m_PendingFramebuffers(kMemGfxDevice), m_ForeignFramebuffers(kMemGfxDevice)
{
    std::memset(&m_BackBufferColor, 0, sizeof(m_BackBufferColor));
    std::memset(&m_BackBufferDepth, 0, sizeof(m_BackBufferDepth));
    m_BackBufferColor.colorSurface = 1;
    m_BackBufferColor.backBuffer = 1;
    m_BackBufferDepth.backBuffer = 1;
    m_BackBufferColor.samples = m_BackBufferDepth.samples = 1;
    m_BackBufferColor.dimension = m_BackBufferDepth.dimension = kTexDim2D;
    m_BackBufferColor.formatRow = 3;
    m_BackBufferFramebuffer = GLObjectHandle{0, m_Context};
    m_ActiveFramebuffer = GLObjectHandle{0, 0xFFFFFFFF};
    m_BoundFramebuffer = gl.GetBoundFramebuffer(0);
    RebuildBackBufferSetup();
    // Until a back buffer is set up, it is the context's default framebuffer.
    RegisterFramebuffer(m_BackBufferSetup, m_BackBufferFramebuffer);
    m_ActiveSetup = m_BackBufferSetup;
    m_BoundSetup = m_BackBufferSetup;
    m_Group->m_Caches.push_back(this);
}

FramebufferCacheGLES::~FramebufferCacheGLES()
{
    if (m_Group != nullptr)
    {
        auto it = std::find(m_Group->m_Caches.begin(), m_Group->m_Caches.end(), this);
        if (it != m_Group->m_Caches.end())
            m_Group->m_Caches.erase(it);
    }
    if (m_Api.GetContext() != m_Context || GetCurrentPlatformContextGLES() != m_Context)
        return;
    const GLObjectHandle none{0, m_Context};
    for (auto& entry : m_Framebuffers)
    {
        if (entry.second.context == m_Context && entry.second.name != 0 && !IsForeign(entry.second))
            m_Api.DeleteFramebuffer(entry.second, none);
    }
    for (GLObjectHandle& framebuffer : m_PendingFramebuffers)
        m_Api.DeleteFramebuffer(framebuffer, none);
}

bool FramebufferCacheGLES::IsForeign(GLObjectHandle framebuffer) const
{
    return std::find(m_ForeignFramebuffers.begin(), m_ForeignFramebuffers.end(), framebuffer) !=
           m_ForeignFramebuffers.end();
}

void FramebufferCacheGLES::RebuildBackBufferSetup()
{
    m_BackBufferSetup = MakeSingleSurfaceSetupGLES(&m_BackBufferColor, &m_BackBufferDepth);
}

void FramebufferCacheGLES::AttachTexture(uint32_t attachment, const RenderSurfaceGLES& surface,
                                         const TextureRecordGLES& record, const RenderTargetSetup& setup)
{
    const GraphicsCaps& caps = m_Api.Caps();
    const GLenum target = caps.glesBlitFramebufferTarget != 0 ? caps.glesBlitFramebufferTarget : GL_FRAMEBUFFER;
    int mip = setup.mipLevel;
    if (mip != 0 && !caps.glesHasRenderToMipmaps)
    {
        WarningString("Warning: Rendering to mipmap levels other than zero is not supported on this device");
        mip = 0;
    }
    const GLFunctionTable& gl = m_Api.gl;
    switch (surface.dimension)
    {
    case kTexDimCUBE:
        if (setup.depthSlice == -1 && gl.glFramebufferTexture != nullptr)
            gl.glFramebufferTexture(target, attachment, record.name, mip);
        else
        {
            const int face = setup.cubemapFace < 0 ? 0 : std::min(setup.cubemapFace, 5);
            gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, record.name, mip);
        }
        break;
    case kTexDim3D:
    case kTexDim2DArray:
    case kTexDimCubeArray:
        if (setup.depthSlice == -1 && gl.glFramebufferTexture != nullptr)
            gl.glFramebufferTexture(target, attachment, record.name, mip);
        else
            gl.glFramebufferTextureLayer(target, attachment, record.name, mip, std::max(setup.depthSlice, 0));
        break;
    default:
        if (surface.samples > 1 && caps.hasMultiSampleAutoResolve && gl.glFramebufferTexture2DMultisample != nullptr)
            gl.glFramebufferTexture2DMultisample(target, attachment, GL_TEXTURE_2D, record.name, mip, surface.samples);
        else
            gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, record.name, mip);
        break;
    }
}

GLObjectHandle FramebufferCacheGLES::GetOrCreateFramebuffer(const RenderTargetSetup& setup)
{
    const FramebufferKeyGLES key = FramebufferKeyGLES::Make(setup);
    auto found = m_Framebuffers.find(key);
    if (found != m_Framebuffers.end())
        return found->second;
    // A new FBO's attachments are made outside the wrapper; a look-up writes nothing, so a repeated
    // clear after one stays skipped.
    m_Api.NoteWrite();

    const GraphicsCaps& caps = m_Api.Caps();
    const GLFunctionTable& gl = m_Api.gl;
    const GLenum target = caps.glesBlitFramebufferTarget != 0 ? caps.glesBlitFramebufferTarget : GL_FRAMEBUFFER;
    const GLObjectHandle framebuffer = m_Api.GenFramebuffer();
    const GLObjectHandle previous = m_Api.GetBoundFramebuffer(0);
    m_Api.BindFramebuffer(0, framebuffer);

    for (int i = 0; i < key.colorCount; ++i)
    {
        const RenderSurfaceBase* base = setup.color[i];
        if (IsPlaceholderSurfaceGLES(base))
            continue;
        const RenderSurfaceGLES& surface = *AsSurfaceGLES(base);
        TextureRecordGLES record;
        if (FindSurfaceTextureGLES(surface.textureID, record) && record.name != 0 && surface.formatRow != 0)
            AttachTexture(GL_COLOR_ATTACHMENT0 + i, surface, record, setup);
        else
            gl.glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0 + i, GL_RENDERBUFFER, surface.colorBuffer);
    }
    if (key.hasDepth)
    {
        const RenderSurfaceGLES& depth = *AsSurfaceGLES(setup.depth);
        const bool stencil = SurfaceHasStencilGLES(m_Api, &depth);
        TextureRecordGLES record;
        if (FindSurfaceTextureGLES(depth.textureID, record) && record.name != 0 && depth.formatRow != 0)
        {
            AttachTexture(GL_DEPTH_ATTACHMENT, depth, record, setup);
            if (!stencil || caps.glesAdrenoDepthCubeBug)
                gl.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
            else if (depth.stencilBuffer != 0)
                gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth.stencilBuffer);
            else
                AttachTexture(GL_STENCIL_ATTACHMENT, depth, record, setup);
        }
        else
        {
            gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth.colorBuffer);
            const uint32_t stencilBuffer = depth.stencilBuffer != 0 ? depth.stencilBuffer : depth.colorBuffer;
            gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil ? stencilBuffer : 0);
        }
    }
    if (key.colorCount > 0 && caps.glesHasMRT && gl.glDrawBuffers != nullptr)
    {
        uint32_t buffers[kMaxSupportedRenderTargets];
        for (int i = 0; i < key.colorCount; ++i)
            buffers[i] = IsPlaceholderSurfaceGLES(setup.color[i]) ? GL_NONE : GL_COLOR_ATTACHMENT0 + i;
        m_Api.SetDrawBuffers(key.colorCount, buffers);
    }
    else if (key.colorCount == 0 && gl.glDrawBuffers != nullptr &&
             ((caps.glesIsDesktop && !caps.glesHasES2Compatibility) || caps.glesIsIntel || caps.glesIsAMD))
    {
        const uint32_t none = GL_NONE;
        m_Api.SetDrawBuffers(1, &none);
    }
    if (caps.glesHasDebugLabel)
        LabelFramebuffer(framebuffer, setup, key);
    m_Api.BindFramebuffer(0, previous);
    m_Framebuffers.insert(std::make_pair(key, framebuffer));
    return framebuffer;
}

void FramebufferCacheGLES::LabelFramebuffer(GLObjectHandle framebuffer, const RenderTargetSetup& setup,
                                            const FramebufferKeyGLES& key)
{
    // The FBO takes the label its attachments agree on (debug tools show it).
    enum
    {
        kTextureLabel = 7,
        kRenderbufferLabel = 8,
        kFramebufferLabel = 9,
        kLabelBytes = 128
    };
    char common[kLabelBytes] = {};
    bool first = true;
    const auto agree = [&](const RenderSurfaceBase* surface)
    {
        const RenderSurfaceGLES* s = AsSurfaceGLES(surface);
        const uint32_t texture = GetSurfaceTextureNameGLES(surface);
        const int kind = texture != 0 ? kTextureLabel : kRenderbufferLabel;
        const uint32_t name = texture != 0 ? texture : s->colorBuffer;
        char label[kLabelBytes] = {};
        int length = 0;
        if (name != 0)
            m_Api.GetObjectLabel(kind, name, kLabelBytes, &length, label);
        label[kLabelBytes - 1] = 0;
        if (first)
            std::memcpy(common, label, sizeof(common));
        first = false;
        return std::strcmp(common, label) == 0;
    };
    for (int i = 0; i < key.colorCount; ++i)
    {
        if (!IsPlaceholderSurfaceGLES(setup.color[i]) && !agree(setup.color[i]))
            return;
    }
    if (key.hasDepth && !agree(setup.depth))
        return;
    if (common[0] != 0)
        m_Api.SetObjectLabel(kFramebufferLabel, framebuffer.name, common);
}

GLObjectHandle FramebufferCacheGLES::GetOrCreateColorFramebuffer(RenderSurfaceBase* color)
{
    return GetOrCreateFramebuffer(MakeSingleSurfaceSetupGLES(color, nullptr));
}

GLObjectHandle FramebufferCacheGLES::GetOrCreateDepthFramebuffer(RenderSurfaceBase* depth)
{
    return GetOrCreateFramebuffer(MakeSingleSurfaceSetupGLES(nullptr, depth));
}

void FramebufferCacheGLES::RegisterFramebuffer(const RenderTargetSetup& setup, GLObjectHandle framebuffer)
{
    m_Cleared.bits = 0;
    if (!IsForeign(framebuffer))
        m_ForeignFramebuffers.push_back(framebuffer);
    const FramebufferKeyGLES key = FramebufferKeyGLES::Make(setup);
    auto found = m_Framebuffers.find(key);
    if (found != m_Framebuffers.end())
        found->second = framebuffer;
    else
        m_Framebuffers.insert(std::make_pair(key, framebuffer));
}

// ---- Binding ----

void FramebufferCacheGLES::SetRenderTargets(const RenderTargetSetup& setup)
{
    CarryOutStoreActions();
    m_ActiveSetup = setup;
    // Actions copied into the setup by its builder count as the surfaces' own.
    const int count = std::min(std::max(setup.colorCount, 0), static_cast<int>(kMaxSupportedRenderTargets));
    for (int i = 0; i < count; ++i)
    {
        RenderSurfaceBase* surface = setup.color[i];
        if (surface == nullptr)
            continue;
        if (setup.colorLoadAction[i] == kSurfaceLoadDontCare)
            surface->loadAction = kSurfaceLoadDontCare;
        if (setup.colorStoreAction[i] == 1)
            surface->storeAction = 1;
    }
    if (setup.depth != nullptr)
    {
        if (setup.depthLoadAction == kSurfaceLoadDontCare)
            setup.depth->loadAction = kSurfaceLoadDontCare;
        if (setup.depthStoreAction == 1)
            setup.depth->storeAction = 1;
    }
    m_ActiveSetupIntact = true;
    m_ChangePending = true;
    m_RequestedViewport = FullTargetRectGLES(setup);
    m_RequestedScissor = m_RequestedViewport;
    m_ActiveFramebuffer = GetOrCreateFramebuffer(m_ActiveSetup);
}

void FramebufferCacheGLES::BindActive()
{
    // A held-back clear is the bound framebuffer's.
    MakeDeferredClear();
    m_BoundSetup = m_ActiveSetup;
    m_BoundFramebuffer = m_ActiveFramebuffer;
    m_Api.BindFramebuffer(0, m_BoundFramebuffer);
    ApplyViewportAndScissor();
    m_BoundSetupIntact = m_ActiveSetupIntact;
}

void FramebufferCacheGLES::ApplyPending(bool keepDeferredClear)
{
    if (!keepDeferredClear)
        MakeDeferredClear();
    if (!m_ChangePending)
        return;
    BindActive();
    if (m_Group != nullptr)
        m_Group->GenerateQueuedMips(m_Api);
    RunLoadActions();
    m_ChangePending = false;
}

void FramebufferCacheGLES::RunLoadActions()
{
    uint32_t colorMask = 0;
    const int count = std::min(std::max(m_BoundSetup.colorCount, 0), static_cast<int>(kMaxSupportedRenderTargets));
    for (int i = 0; i < count; ++i)
    {
        RenderSurfaceBase* surface = m_BoundSetup.color[i];
        if (surface == nullptr)
            continue;
        if (surface->loadAction == kSurfaceLoadDontCare && !IsPlaceholderSurfaceGLES(surface))
            colorMask |= 1u << i;
        surface->loadAction = 0;
        if ((surface->flags & kSurfaceFlagMipChain) && (surface->flags & kSurfaceFlagHasMips) &&
            !IsPlaceholderSurfaceGLES(surface))
        {
            if (m_Group != nullptr)
                m_Group->QueueMipGeneration(surface);
        }
    }
    RenderSurfaceBase* depth = m_BoundSetup.depth;
    bool depthLoad = false;
    if (depth != nullptr)
    {
        depthLoad = depth->loadAction == kSurfaceLoadDontCare && !IsPlaceholderSurfaceGLES(depth);
        depth->loadAction = 0;
    }
    if (colorMask == 0 && !depthLoad)
        return;
    const GraphicsCaps& caps = m_Api.Caps();
    if (caps.glesIsAdreno)
        InvalidateBound(colorMask, depthLoad);
    else if (caps.glesIsPowerVR || caps.glesIsMali)
    {
        // Tile-based drivers: a clear is cheaper than loading contents nobody needs.
        uint32_t mask = (colorMask & 1u) ? GL_COLOR_BUFFER_BIT : 0u;
        if (depthLoad)
            mask |= GL_DEPTH_BUFFER_BIT | (SurfaceHasStencilGLES(m_Api, depth) ? GL_STENCIL_BUFFER_BIT : 0u);
        static const float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        const bool scissor = m_Api.IsEnabledCached(kGLScissorTest);
        if (scissor)
            m_Api.Disable(kGLScissorTest);
        ClearBound(mask, kBlack, 1.0f, 0);
        if (scissor)
            m_Api.Enable(kGLScissorTest);
    }
}

void FramebufferCacheGLES::CarryOutStoreActions()
{
    if (!m_BoundSetupIntact)
        return;
    uint32_t colorMask = 0;
    const int count = std::min(std::max(m_BoundSetup.colorCount, 0), static_cast<int>(kMaxSupportedRenderTargets));
    for (int i = 0; i < count; ++i)
    {
        RenderSurfaceBase* surface = m_BoundSetup.color[i];
        if (surface != nullptr && surface->storeAction == 1)
        {
            surface->storeAction = 0;
            colorMask |= 1u << i;
        }
    }
    bool depth = false;
    if (m_BoundSetup.depth != nullptr && m_BoundSetup.depth->storeAction == 1)
    {
        m_BoundSetup.depth->storeAction = 0;
        depth = true;
    }
    if (colorMask != 0 || depth)
        InvalidateBound(colorMask, depth);
}

void FramebufferCacheGLES::InvalidateBound(uint32_t colorMask, bool depth)
{
    m_Api.NoteWrite();
    // Invalidated contents need no clear.
    if (depth)
        m_Deferred.bits = 0;
    if (!m_Api.Caps().glesHasInvalidateFramebuffer || m_Api.gl.glInvalidateFramebuffer == nullptr)
        return;
    const bool defaultFramebuffer = m_BoundFramebuffer.name == 0;
    GLenum attachments[kMaxSupportedRenderTargets + 2];
    int n = 0;
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
    {
        if (colorMask & (1u << i))
        {
            attachments[n++] = defaultFramebuffer ? GL_COLOR : GL_COLOR_ATTACHMENT0 + i;
            if (defaultFramebuffer)
                break;
        }
    }
    if (depth)
    {
        attachments[n++] = defaultFramebuffer ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
        attachments[n++] = defaultFramebuffer ? GL_STENCIL : GL_STENCIL_ATTACHMENT;
    }
    if (n > 0)
        m_Api.gl.glInvalidateFramebuffer(GL_FRAMEBUFFER, n, attachments);
}

uint32_t FramebufferCacheGLES::AlreadyClearedBits(uint32_t glMask, float depth, int stencil) const
{
    const ClearedDepthStencil& c = m_Cleared;
    if (c.bits == 0 || c.writeCount != m_Api.GetWriteCount() || c.framebuffer != m_BoundFramebuffer ||
        c.scissored != m_Api.IsEnabledCached(kGLScissorTest) || (c.scissored && !(c.scissor == m_ScissorShadow)))
        return 0;
    uint32_t bits = 0;
    if ((glMask & c.bits & GL_DEPTH_BUFFER_BIT) && depth == c.depth)
        bits |= GL_DEPTH_BUFFER_BIT;
    if ((glMask & c.bits & GL_STENCIL_BUFFER_BIT) && stencil == c.stencil)
        bits |= GL_STENCIL_BUFFER_BIT;
    return bits;
}

void FramebufferCacheGLES::NoteCleared(uint32_t glMask, float depth, int stencil, uint32_t kept)
{
    ClearedDepthStencil next;
    next.depth = (glMask & GL_DEPTH_BUFFER_BIT) ? depth : m_Cleared.depth;
    next.stencil = (glMask & GL_STENCIL_BUFFER_BIT) ? stencil : m_Cleared.stencil;
    next.bits = kept | (glMask & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
    // Without the state cache the scissor test's state is not known; with rasterizer discard on a
    // clear writes nothing.
    if (!m_Api.IsCaching() || m_Api.IsEnabledCached(kGLRasterizerDiscard) || m_BoundFramebufferLost)
        next.bits = 0;
    next.writeCount = m_Api.GetWriteCount();
    next.framebuffer = m_BoundFramebuffer;
    next.scissored = m_Api.IsEnabledCached(kGLScissorTest);
    next.scissor = m_ScissorShadow;
    m_Cleared = next;
}

bool FramebufferCacheGLES::CanDeferClear() const
{
    if (m_BoundFramebuffer != m_BackBufferFramebuffer || m_ChangePending || !m_BoundSetupIntact ||
        m_BoundFramebufferLost || m_BoundSetup.depth == nullptr || !m_Api.IsCaching() ||
        m_Api.IsEnabledCached(kGLRasterizerDiscard))
        return false;
    if (!m_Api.IsEnabledCached(kGLScissorTest))
        return true;
    const RectInt full = FullTargetRectGLES(m_BoundSetup);
    const RectInt& s = m_ScissorShadow;
    return s.x <= 0 && s.y <= 0 && s.x + s.width >= full.width && s.y + s.height >= full.height;
}

void FramebufferCacheGLES::MakeDeferredClear()
{
    if (m_Deferred.bits == 0)
        return;
    const uint32_t bits = m_Deferred.bits;
    m_Deferred.bits = 0;
    // Another context's GL cannot reach this cache's framebuffers (a context that went away).
    if (m_Api.GetContext() != m_Context)
        return;
    const bool scissor = m_Api.IsEnabledCached(kGLScissorTest);
    if (scissor)
        m_Api.Disable(kGLScissorTest);
    static const float kUnused[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    ClearBoundNow(bits, kUnused, m_Deferred.depth, m_Deferred.stencil);
    if (scissor)
        m_Api.Enable(kGLScissorTest);
}

void FramebufferCacheGLES::ClearBound(uint32_t glMask, const float color[4], float depth, int stencil)
{
    glMask &= ~AlreadyClearedBits(glMask, depth, stencil);
    const uint32_t depthStencil = glMask & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (depthStencil != 0)
    {
        if (CanDeferClear())
        {
            // A later whole clear replaces what an earlier one held back.
            m_Deferred.bits |= depthStencil;
            if (depthStencil & GL_DEPTH_BUFFER_BIT)
                m_Deferred.depth = depth;
            if (depthStencil & GL_STENCIL_BUFFER_BIT)
                m_Deferred.stencil = stencil;
            m_Cleared.bits &= ~depthStencil;
            glMask &= ~depthStencil;
        }
        else
            MakeDeferredClear();
    }
    ClearBoundNow(glMask, color, depth, stencil);
}

void FramebufferCacheGLES::ClearBoundNow(uint32_t glMask, const float color[4], float depth, int stencil)
{
    if (glMask == 0)
        return;
    const uint32_t kept =
        AlreadyClearedBits((GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT) & ~glMask, m_Cleared.depth, m_Cleared.stencil);
    const GLFunctionTable& gl = m_Api.gl;
    // The state objects may have masked writes; a clear writes everything it is asked to and leaves
    // GL's masks as they were, so the state cache stays true.
    GLint colorWrite[4] = {1, 1, 1, 1};
    GLint depthWrite = 1;
    GLint stencilWrite = 0xFF;
    if (glMask & GL_COLOR_BUFFER_BIT)
    {
        gl.glGetIntegerv(GL_COLOR_WRITEMASK, colorWrite);
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    if (glMask & GL_DEPTH_BUFFER_BIT)
    {
        gl.glGetIntegerv(GL_DEPTH_WRITEMASK, &depthWrite);
        gl.glDepthMask(GL_TRUE);
    }
    if (glMask & GL_STENCIL_BUFFER_BIT)
    {
        gl.glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilWrite);
        gl.glStencilMask(0xFF);
    }
    uint32_t mask = glMask;
    if ((glMask & GL_COLOR_BUFFER_BIT) && m_Api.Caps().glesHasCoverageSample)
        mask |= 0x8000;
    m_Api.Clear(mask, color, false, stencil, depth);
    NoteCleared(glMask, depth, stencil, kept);
    if (glMask & GL_COLOR_BUFFER_BIT)
        gl.glColorMask(colorWrite[0] != 0, colorWrite[1] != 0, colorWrite[2] != 0, colorWrite[3] != 0);
    if (glMask & GL_DEPTH_BUFFER_BIT)
        gl.glDepthMask(depthWrite != 0);
    if (glMask & GL_STENCIL_BUFFER_BIT)
        gl.glStencilMask(static_cast<GLuint>(stencilWrite));
}

// ---- Viewport and scissor ----

void FramebufferCacheGLES::SetViewport(const RectInt& rect)
{
    m_RequestedViewport = rect;
    if (!m_ChangePending && !(rect == m_ViewportShadow))
    {
        m_Api.gl.glViewport(rect.x, rect.y, rect.width, rect.height);
        m_ViewportShadow = rect;
    }
}

void FramebufferCacheGLES::SetScissor(const RectInt& rect)
{
    m_RequestedScissor = rect;
    if (!m_ChangePending && !(rect == m_ScissorShadow))
    {
        m_Api.gl.glScissor(rect.x, rect.y, rect.width, rect.height);
        m_ScissorShadow = rect;
    }
}

void FramebufferCacheGLES::ApplyViewportAndScissor()
{
    if (!(m_RequestedViewport == m_ViewportShadow))
    {
        const RectInt& r = m_RequestedViewport;
        m_Api.gl.glViewport(r.x, r.y, r.width, r.height);
        m_ViewportShadow = r;
    }
    if (!(m_RequestedScissor == m_ScissorShadow))
    {
        const RectInt& r = m_RequestedScissor;
        m_Api.gl.glScissor(r.x, r.y, r.width, r.height);
        m_ScissorShadow = r;
    }
}

void FramebufferCacheGLES::MarkDirty()
{
    MakeDeferredClear();
    m_Cleared.bits = 0;
    m_ChangePending = true;
    GLint bound = 0;
    m_Api.gl.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    m_BoundFramebuffer = GLObjectHandle{static_cast<uint32_t>(bound), m_Context};
    m_ViewportShadow = RectInt();
    m_ScissorShadow = RectInt();
}

// ---- Back buffer and frames ----

void FramebufferCacheGLES::SetBackBufferFromSurfaces(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    MakeDeferredClear();
    if (color != nullptr)
    {
        std::memcpy(&m_BackBufferColor, color, sizeof(RenderSurfaceGLES));
        m_BackBufferColor.backBuffer = 1;
    }
    if (depth != nullptr)
    {
        std::memcpy(&m_BackBufferDepth, depth, sizeof(RenderSurfaceGLES));
        m_BackBufferDepth.backBuffer = 1;
    }
    RebuildBackBufferSetup();
    m_BackBufferFramebuffer = GetOrCreateFramebuffer(m_BackBufferSetup);
}

void FramebufferCacheGLES::SetBackBufferFromPlatformFramebuffer(const RenderSurfaceBase* color,
                                                                const RenderSurfaceBase* depth,
                                                                GLObjectHandle framebuffer)
{
    MakeDeferredClear();
    if (color != nullptr)
        std::memcpy(&m_BackBufferColor, color, sizeof(RenderSurfaceBase));
    if (depth != nullptr)
        std::memcpy(&m_BackBufferDepth, depth, sizeof(RenderSurfaceBase));
    m_BackBufferColor.backBuffer = m_BackBufferDepth.backBuffer = 1;
    RebuildBackBufferSetup();
    RegisterFramebuffer(m_BackBufferSetup, framebuffer);
    m_BackBufferFramebuffer = framebuffer;
}

void FramebufferCacheGLES::BeginFrame()
{
    // The display layer's GL work between frames goes around the wrapper.
    m_Cleared.bits = 0;
    m_Deferred.bits = 0;
    m_BackBufferColor.loadAction = kSurfaceLoadDontCare;
    m_BackBufferDepth.loadAction = kSurfaceLoadDontCare;
    SetRenderTargets(m_BackBufferSetup);
}

void FramebufferCacheGLES::EndFrame()
{
    // The back buffer's depth and stencil are not kept past the frame: a clear still held back is
    // not needed (one is held only while the back buffer is bound).
    m_Cleared.bits = 0;
    m_Deferred.bits = 0;
    if (m_Api.Caps().glesHasInvalidateFramebuffer && m_BoundFramebuffer == m_BackBufferFramebuffer && !m_ChangePending)
        InvalidateBound(0, true);
}

void FramebufferCacheGLES::ResetAfterContextSwitch()
{
    RebuildBackBufferSetup();
    if (m_BackBufferFramebuffer.name != 0)
        RegisterFramebuffer(m_BackBufferSetup, m_BackBufferFramebuffer);
    MarkDirty();
    // FBOs of surfaces destroyed while another context was current go first, so that a lost
    // active setup falls back to the back buffer below.
    const GLObjectHandle fallback = m_BackBufferFramebuffer;
    for (GLObjectHandle& framebuffer : m_PendingFramebuffers)
        m_Api.DeleteFramebuffer(framebuffer, fallback);
    m_PendingFramebuffers.clear();
    AfterSurfaceLoss(m_BoundSetupIntact, m_ActiveSetupIntact);
}

// ---- Surface destruction ----

void FramebufferCacheGLES::DetachFramebuffersUsing(int32_t textureID, uint32_t buffer,
                                                   dynamic_array<GLObjectHandle>& detached)
{
    if (textureID == 0 && buffer == 0)
        return;
    dynamic_array<FramebufferKeyGLES> doomed(kMemTempAlloc);
    for (const auto& entry : m_Framebuffers)
    {
        if (entry.first.Uses(textureID, buffer))
            doomed.push_back(entry.first);
    }
    for (const FramebufferKeyGLES& key : doomed)
    {
        const GLObjectHandle framebuffer = m_Framebuffers.find(key)->second;
        m_Framebuffers.erase(key);
        if (framebuffer == m_BoundFramebuffer)
            m_BoundFramebufferLost = true;
        if (framebuffer == m_ActiveFramebuffer)
            m_ActiveFramebuffer = GLObjectHandle{0, 0xFFFFFFFF};
        if (framebuffer == m_BackBufferFramebuffer)
            m_BackBufferFramebuffer = GLObjectHandle{0, m_Context};
        // Only FBOs made in this context are deleted; a platform's stays with the platform.
        if (framebuffer.context == m_Context && framebuffer.name != 0 && !IsForeign(framebuffer))
            detached.push_back(framebuffer);
    }
}

void FramebufferCacheGLES::DeleteFramebuffersUsing(int32_t textureID, uint32_t buffer)
{
    dynamic_array<GLObjectHandle> detached(kMemTempAlloc);
    DetachFramebuffersUsing(textureID, buffer, detached);
    const GLObjectHandle fallback = m_BackBufferFramebuffer;
    for (GLObjectHandle& framebuffer : detached)
    {
        if (framebuffer == m_BoundFramebuffer)
            m_BoundFramebuffer = fallback;
        m_Api.DeleteFramebuffer(framebuffer, fallback);
    }
}

void FramebufferCacheGLES::AfterSurfaceLoss(bool boundIntact, bool activeIntact)
{
    // An FBO can go with a surface that shares its GL objects with a surviving one (an alias): a
    // setup still intact then gets a new FBO.
    if (m_BoundFramebufferLost)
        boundIntact = false;
    m_BoundFramebufferLost = false;
    if (activeIntact && m_ActiveFramebuffer == GLObjectHandle{0, 0xFFFFFFFF})
        m_ActiveFramebuffer = GetOrCreateFramebuffer(m_ActiveSetup);
    m_BoundSetupIntact = boundIntact;
    m_ActiveSetupIntact = activeIntact;
    if (!activeIntact)
    {
        // The back buffer takes over.
        m_BoundSetupIntact = false;
        m_ActiveSetup = m_BackBufferSetup;
        m_ActiveSetupIntact = true;
        m_RequestedViewport = FullTargetRectGLES(m_ActiveSetup);
        m_RequestedScissor = m_RequestedViewport;
        m_ActiveFramebuffer = GetOrCreateFramebuffer(m_ActiveSetup);
        m_ChangePending = true;
        ApplyPending();
    }
    else if (!boundIntact)
    {
        m_ChangePending = true;
        ApplyPending();
    }
}

void FramebufferCacheGLES::OnSurfaceDestroyed(RenderSurfaceBase* base)
{
    MakeDeferredClear();
    m_Cleared.bits = 0;
    if (base == nullptr)
        return;
    RenderSurfaceGLES& surface = *AsSurfaceGLES(base);
    if (m_Group != nullptr)
    {
        m_Group->ForgetSurfaceInOtherContexts(this, base);
        m_Group->RemoveFromMipQueue(base);
    }

    const GLObjectHandle previous = m_Api.GetBoundFramebuffer(0);
    DeleteFramebuffersUsing(surface.textureID, 0);
    DeleteFramebuffersUsing(0, surface.colorBuffer);
    DeleteFramebuffersUsing(0, surface.stencilBuffer);
    bool previousSurvived = previous.name == 0;
    for (const auto& entry : m_Framebuffers)
        previousSurvived = previousSurvived || entry.second == previous;
    if (previousSurvived)
        m_Api.BindFramebuffer(0, previous);

    const bool boundIntact = !SetupUsesSurfaceGLES(m_BoundSetup, base);
    const bool activeIntact = !SetupUsesSurfaceGLES(m_ActiveSetup, base);
    if (!activeIntact)
        WarningString("RenderTexture warning: Destroying active render texture. Switching to main context.");
    if (!boundIntact)
        RemoveSurfaceFromSetupGLES(m_BoundSetup, base);
    AfterSurfaceLoss(boundIntact, activeIntact);
    ReleaseSurfaceStorageGLES(m_Api, surface);
}

void FramebufferCacheGLES::ForgetSurface(const RenderSurfaceBase* base)
{
    m_Cleared.bits = 0;
    if (base == nullptr)
        return;
    // The FBOs leave the cache now (a GL name of the surface may be reused before this context is
    // current again, and must not find them); they are deleted when it is.
    const RenderSurfaceGLES& surface = *AsSurfaceGLES(base);
    DetachFramebuffersUsing(surface.textureID, 0, m_PendingFramebuffers);
    DetachFramebuffersUsing(0, surface.colorBuffer, m_PendingFramebuffers);
    DetachFramebuffersUsing(0, surface.stencilBuffer, m_PendingFramebuffers);
    if (SetupUsesSurfaceGLES(m_BoundSetup, base))
    {
        m_BoundSetupIntact = false;
        RemoveSurfaceFromSetupGLES(m_BoundSetup, base);
    }
    if (SetupUsesSurfaceGLES(m_ActiveSetup, base))
    {
        m_ActiveSetupIntact = false;
        RemoveSurfaceFromSetupGLES(m_ActiveSetup, base);
    }
}
