/*
 * Runs a frame on Metal: it creates and commits command buffers, opens and closes render passes,
 * switches targets and presents. Switching targets opens nothing; it ends the running pass and
 * records the new setup in m_Active, and the first draw or clear builds a pass from it. m_InPass
 * tells whether such a pass is open, and m_Command holds its encoder and the command buffer. A
 * command buffer takes one encoder at a time, so blits and resolves close the render encoder
 * first. PresentFrame ends the pass, commits the work, advances the frame number and starts the
 * next command buffer.
 */
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalContext.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <cstring>

namespace
{
// 0 loads and 1 clears; 2 and anything else leave the old contents undefined, which spares the
// load.
MTLLoadAction LoadAction(uint8_t engine)
{
    return engine == 0 ? MTLLoadActionLoad : engine == 1 ? MTLLoadActionClear : MTLLoadActionDontCare;
}

// Action 1 discards, even when there is a resolve texture. With one, the samples survive the pass
// only on devices that can store and resolve together; elsewhere only the resolved image is kept,
// which is why a later pass may need the fallback.
MTLStoreAction StoreAction(uint8_t engine, bool hasResolve)
{
    if (engine == 1)
        return MTLStoreActionDontCare;
    if (!hasResolve)
        return MTLStoreActionStore;
    return GetGraphicsCaps().metalHasStoreAndResolve ? MTLStoreActionStoreAndMultisampleResolve
                                                     : MTLStoreActionMultisampleResolve;
}

// Picks the part of the texture the pass writes. Cube faces and array layers are slices, while a
// 3D texture uses a depth plane and keeps slice 0. Negative values, meaning unset, end up as 0.
void SetAttachmentSlice(MTLRenderPassAttachmentDescriptor& attachment, const RenderTargetSetup& setup,
                        const RenderSurfaceBase& surface)
{
    attachment.level = static_cast<uint32_t>(setup.mipLevel > 0 ? setup.mipLevel : 0);
    attachment.slice = 0;
    attachment.depthPlane = 0;
    if (surface.dimension == kTexDimCube && setup.cubemapFace >= 0)
        attachment.slice = static_cast<uint32_t>(setup.cubemapFace);
    else if (surface.dimension == kTexDim2DArray && setup.depthSlice > 0)
        attachment.slice = static_cast<uint32_t>(setup.depthSlice);
    else if (surface.dimension == kTexDim3D && setup.depthSlice > 0)
        attachment.depthPlane = static_cast<uint32_t>(setup.depthSlice);
}

// Load and store actions take no part, so setups that differ only in them count as the same. The
// whole colour array is compared, slots beyond colorCount included, so unused slots must hold
// equal values too.
bool SameTargets(const RenderTargetSetup& a, const RenderTargetSetup& b)
{
    return std::memcmp(a.color, b.color, sizeof(a.color)) == 0 && a.depth == b.depth && a.colorCount == b.colorCount &&
           a.mipLevel == b.mipLevel && a.cubemapFace == b.cubemapFace && a.depthSlice == b.depthSlice;
}
} // namespace

// --- Command state ---

void GfxDeviceMetal::StartCommandBuffer()
{
    const MetalShellHooks& hooks = GetMetalShellHooks();
    // The queue belongs to the shell around the device. Without a hook or a queue the command
    // buffer stays null, and callers test for that after EnsureCommandBuffer.
    MTLRef<MTLCommandQueue> queue = hooks.commandQueue != nullptr ? hooks.commandQueue() : nullptr;
    if (queue == nullptr)
    {
        m_Command.commandBuffer.reset();
        return;
    }
    m_Command.commandBuffer = queue->commandBuffer();
    // Enqueueing at creation fixes the buffer's place in the queue, so buffers run in the order
    // they were started, whenever they are committed.
    m_Command.commandBuffer->enqueue();
}

void GfxDeviceMetal::EnsureCommandBuffer()
{
    if (m_Command.commandBuffer == nullptr)
        StartCommandBuffer();
}

// Closes the compute encoder but not the render encoder, so callers must have ended the render
// pass. Ring and constants are wound up even when there is no command buffer to commit.
void GfxDeviceMetal::CommitCommandBuffer(bool wait)
{
    EndComputeEncoder();
    if (m_ScratchRing != nullptr)
        m_ScratchRing->EndFrame();
    // The frame's constant region goes with the ring's frame; the next layout takes a new one.
    m_Constants.EndFrame();
    if (m_Command.commandBuffer == nullptr)
        return;
    // The local reference keeps the buffer alive for the commit and the wait, while the cleared
    // member lets EnsureCommandBuffer start a fresh one.
    MTLRef<MTLCommandBuffer> buffer = m_Command.commandBuffer;
    m_Command.commandBuffer.reset();
    buffer->commit();
    if (wait)
        buffer->waitUntilCompleted();
}

// Needs a command buffer; BeginRenderPass returns before this call when there is none.
void GfxDeviceMetal::OpenRenderEncoder(const MTLRenderPassDescriptor& descriptor)
{
    m_Command.renderPassDescriptor = descriptor;
    m_Command.renderEncoder = m_Command.commandBuffer->renderCommandEncoderWithDescriptor(descriptor);
}

MTLRef<MTLCommandBuffer> GetMetalCurrentCommandBuffer()
{
    GfxDeviceMetal* device = GfxDeviceMetal::GetCurrent();
    return device != nullptr ? device->GetCurrentCommandBuffer() : nullptr;
}

// Leaves m_InPass alone, so callers have to clear it themselves or the next draw would believe a
// pass is open. An encoder must get endEncoding before its last reference goes.
void GfxDeviceMetal::EndRenderEncoder()
{
    m_Command.renderPassDescriptor = MTLRenderPassDescriptor();
    if (m_Command.renderEncoder == nullptr)
        return;
    m_Command.renderEncoder->endEncoding();
    m_Command.renderEncoder.reset();
}

RenderSurfaceMetal* GfxDeviceMetal::ActiveColor(int index) const
{
    if (index < 0 || index >= kMaxSupportedRenderTargets)
        return nullptr;
    return static_cast<RenderSurfaceMetal*>(m_Active.color[index]);
}

// Builds a pass from m_Active and opens its encoder. A clear flag overrides the target's own load
// action; targets without the flag follow their own. If no command buffer can be had, m_InPass
// stays false and the next draw tries again.
void GfxDeviceMetal::BeginRenderPass(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    MTLRenderPassDescriptor desc;
    for (int i = 0; i < m_Active.colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        RenderSurfaceMetal* surface = ActiveColor(i);
        if (surface == nullptr || surface->texture == nullptr)
            continue;
        MTLRenderPassColorAttachmentDescriptor& attachment = desc.colorAttachments[i];
        MTLRef<MTLTexture> texture = SurfaceTexture(surface->texture);
        MTLRef<MTLTexture> resolve = surface->samples >= 2 ? SurfaceTexture(surface->resolveOrStencil) : nullptr;
        // Without store-and-resolve an earlier pass kept only the resolved image, so there are no
        // samples to load. The pass then draws directly into that image, with no resolve, and
        // PrepareDraw uses a sample count of 1 to match.
        if (resolve != nullptr && (surface->flagsWord & kSurfaceFlagFallback) != 0 && !caps.metalHasStoreAndResolve)
        {
            texture = resolve;
            resolve.reset();
        }
        attachment.texture = texture;
        SetAttachmentSlice(attachment, m_Active, *surface);
        attachment.clearColor = {color[0], color[1], color[2], color[3]};
        attachment.loadAction =
            (clearFlags & kGfxClearColor) ? MTLLoadActionClear : LoadAction(m_Active.colorLoadAction[i]);
        // Reads resolve after the fallback may have cleared it, so a fallback pass gets a plain
        // store.
        attachment.storeAction = StoreAction(m_Active.colorStoreAction[i], resolve != nullptr);
        attachment.resolveTexture = resolve;
        attachment.resolveLevel = attachment.level;
        attachment.resolveSlice = attachment.slice;
    }
    RenderDepthSurfaceMetal* depthSurface = static_cast<RenderDepthSurfaceMetal*>(m_Active.depth);
    if (depthSurface != nullptr)
    {
        const bool fallback = (depthSurface->flagsWord & kSurfaceFlagFallback) != 0 && !caps.metalHasStoreAndResolve;
        // All attachments of a pass need the same sample count, so a single-sample colour target
        // can't go with multisampled depth. The single-sample depth is made at the first such pass
        // and stays on the surface for later ones.
        if (depthSurface->samples > 1 && fallback && depthSurface->singleSampleDepth == nullptr)
        {
            MTLTextureDescriptor single = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(
                MTLPixelFormatDepth32Float, static_cast<uint32_t>(depthSurface->width),
                static_cast<uint32_t>(depthSurface->height), false);
            single.usage = MTLTextureUsageRenderTarget;
            AssignSurfaceTexture(depthSurface->singleSampleDepth, m_Device->newTextureWithDescriptor(single));
            // A depthFormat of 0 counts as 2 here, so both get a stencil companion.
            if ((depthSurface->depthFormat != 0 ? depthSurface->depthFormat : 2) == 2)
            {
                single.pixelFormat = MTLPixelFormatStencil8;
                AssignSurfaceTexture(depthSurface->singleSampleStencil, m_Device->newTextureWithDescriptor(single));
            }
        }
        // Multisampled depth and stencil are discarded when the pass ends. This writes to m_Active
        // itself, so it holds for later passes on the same setup; the resolve case below overrides
        // it for depth alone.
        if (depthSurface->samples >= 2)
            m_Active.depthStoreAction = 1;
        if (depthSurface->texture != nullptr)
        {
            MTLRenderPassDepthAttachmentDescriptor& attachment = desc.depthAttachment;
            attachment.texture = fallback && depthSurface->singleSampleDepth != nullptr
                                     ? SurfaceTexture(depthSurface->singleSampleDepth)
                                     : SurfaceTexture(depthSurface->texture);
            SetAttachmentSlice(attachment, m_Active, *depthSurface);
            // Reversed depth: the engine's far plane (1) is stored as 0.
            attachment.clearDepth = 1.0 - static_cast<double>(depth);
            attachment.loadAction = ((clearFlags & kGfxClearDepth) || m_Active.depthLoadAction == 1)
                                        ? MTLLoadActionClear
                                    : m_Active.depthLoadAction == 2 ? MTLLoadActionDontCare
                                                                    : MTLLoadActionLoad;
            attachment.storeAction = m_Active.depthStoreAction == 1 ? MTLStoreActionDontCare : MTLStoreActionStore;
            // When a single-sample copy exists and this pass is still multisampled, depth is
            // resolved into the copy, so that a later fallback pass can load it.
            if (depthSurface->singleSampleDepth != nullptr && !fallback && caps.metalHasGPUFamily3 &&
                !caps.metalHasStoreAndResolve)
            {
                attachment.storeAction = MTLStoreActionMultisampleResolve;
                attachment.resolveTexture = SurfaceTexture(depthSurface->singleSampleDepth);
            }
        }
        if (depthSurface->resolveOrStencil != nullptr)
        {
            MTLRenderPassStencilAttachmentDescriptor& attachment = desc.stencilAttachment;
            attachment.texture = fallback && depthSurface->singleSampleStencil != nullptr
                                     ? SurfaceTexture(depthSurface->singleSampleStencil)
                                     : SurfaceTexture(depthSurface->resolveOrStencil);
            SetAttachmentSlice(attachment, m_Active, *depthSurface);
            attachment.clearStencil = stencil;
            attachment.loadAction = ((clearFlags & kGfxClearStencil) || m_Active.depthLoadAction == 1)
                                        ? MTLLoadActionClear
                                    : m_Active.depthLoadAction == 2 ? MTLLoadActionDontCare
                                                                    : MTLLoadActionLoad;
            attachment.storeAction = m_Active.depthStoreAction == 1 ? MTLStoreActionDontCare : MTLStoreActionStore;
            // The resolve above covers depth only, so the single-sample stencil has no usable
            // contents to load. It is cleared to the stencil argument whatever load action was
            // asked for.
            if (depthSurface->singleSampleStencil != nullptr && fallback && caps.metalHasGPUFamily3)
                attachment.loadAction = MTLLoadActionClear;
        }
    }
    EnsureCommandBuffer();
    if (m_Command.commandBuffer == nullptr)
        return;
    OpenRenderEncoder(desc);
    // Comes after the encoder is opened and before any draw, so pipeline, textures, streams and
    // raster state all get sent to it again.
    InvalidateState();
    m_InPass = true;
    // InvalidateState has no flag for the viewport, so one set while no encoder was open is sent
    // here.
    const RectInt& v = m_PassViewport;
    m_Command.renderEncoder->setViewport({static_cast<double>(v.x), static_cast<double>(v.y),
                                          static_cast<double>(v.width), static_cast<double>(v.height), 0.0, 1.0});
}

// Opens a pass that clears nothing by flag. Targets whose own load action is clear still use these
// values: transparent black, depth 1, which is stored as 0, and stencil 0.
void GfxDeviceMetal::EnsureRenderPass()
{
    if (m_InPass)
        return;
    const float none[4] = {0, 0, 0, 0};
    BeginRenderPass(0, none, 1.0f, 0);
}

// Ends the open pass and makes the back buffer the active target again. Without an open pass it
// changes nothing, so recorded targets that were not drawn to yet stay recorded.
void GfxDeviceMetal::EndRenderPass()
{
    if (!m_InPass)
        return;
    EndRenderEncoder();
    for (int i = 0; i < m_Active.colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        RenderSurfaceMetal* surface = ActiveColor(i);
        if (surface == nullptr || surface->texture == nullptr)
            continue;
        // Both flags are needed: the texture has mip levels and wants them filled automatically.
        // The blit encoder can only be made now that the render encoder is closed.
        if ((surface->flags & (kSurfaceCreateMipmapped | kSurfaceCreateAutoMips)) ==
                (kSurfaceCreateMipmapped | kSurfaceCreateAutoMips) &&
            m_Command.commandBuffer != nullptr)
        {
            MTLRef<MTLBlitCommandEncoder> blit = m_Command.commandBuffer->blitCommandEncoder();
            blit->generateMipmapsForTexture(SurfaceTexture(surface->texture));
            blit->endEncoding();
        }
    }
    // Happens after the mipmap loop, which still needs the surfaces that were drawn to.
    m_Active.color[0] = m_BackColor;
    m_Active.depth = m_BackDepth;
    m_Active.mipLevel = 0;
    m_Viewport = RectInt{0, 0, m_BackColor->width, m_BackColor->height};
    m_Scissor = m_Viewport;
    m_PassViewport = m_PassScissor = m_Viewport;
    m_InPass = false;
}

// Records new targets without opening a pass, and resets viewport and scissor to the full size of
// the chosen mip level.
void GfxDeviceMetal::SetActiveRenderTargets(const RenderTargetSetup& setup)
{
    // Attachment formats and sample count in the pipeline key come from the targets.
    m_PipelineMemo.valid = false;
    if (GetGraphicsCaps().metalIsBelowFamily3)
    {
        // Multisampled surfaces that leave the active set lose their fallback flag, so their next
        // use is multisampled again; those also in the new setup keep it. This must run before
        // EndRenderPass, which replaces the old targets in m_Active.
        auto kept = [&setup](RenderSurfaceBase* surface)
        {
            for (int i = 0; i < setup.colorCount && i < kMaxSupportedRenderTargets; ++i)
                if (setup.color[i] == surface)
                    return true;
            return setup.depth == surface;
        };
        for (int i = 0; i < m_Active.colorCount && i < kMaxSupportedRenderTargets; ++i)
        {
            RenderSurfaceMetal* surface = ActiveColor(i);
            if (surface != nullptr && surface->samples > 1 && !kept(surface))
                surface->flagsWord &= ~kSurfaceFlagFallback;
        }
        RenderSurfaceMetal* depth = static_cast<RenderSurfaceMetal*>(m_Active.depth);
        if (depth != nullptr && depth->samples > 1 && !kept(depth))
            depth->flagsWord &= ~kSurfaceFlagFallback;
    }
    // The old pass has to end before m_Active is overwritten, because EndRenderPass reads the old
    // surfaces and then writes the back buffer into m_Active.
    EndRenderPass();
    m_Active = setup;
    m_InPass = false;
    const RenderSurfaceBase* first = setup.color[0] != nullptr ? setup.color[0] : setup.depth;
    // Sizes halve per level: a width of 1024 at mip 3 is 1024 >> 3 = 128. A negative level counts
    // as 0, and with no surface at all the size is 0.
    const int mip = setup.mipLevel > 0 ? setup.mipLevel : 0;
    const int width = first != nullptr ? first->width >> mip : 0;
    const int height = first != nullptr ? first->height >> mip : 0;
    m_Viewport = RectInt{0, 0, width, height};
    m_Scissor = m_Viewport;
    m_PassViewport = m_PassScissor = m_Viewport;
}

// --- Device operations ---

void GfxDeviceMetal::BeginFrame()
{
    const uint32_t frame = GetMetalFrameNumber();
    // The shell is asked once per frame number, so further BeginFrame calls in the same frame skip
    // the refresh.
    if (m_LastBackBufferRefresh != frame)
    {
        const MetalShellHooks& hooks = GetMetalShellHooks();
        if (hooks.startFrameRendering != nullptr)
            hooks.startFrameRendering();
        // The description is copied into the device's own surface, so pointers to m_BackColor,
        // such as the one in m_Active, stay valid from frame to frame.
        if (RenderSurfaceBase* color = hooks.currentColorSurface != nullptr ? hooks.currentColorSurface() : nullptr)
            CopyRenderSurfaceDesc(m_BackColor, color);
        if (RenderSurfaceBase* depth = hooks.currentDepthSurface != nullptr ? hooks.currentDepthSurface() : nullptr)
            CopyRenderSurfaceDesc(m_BackDepth, depth);
        // Set again after the copy, since FlippedOnBackBuffer decides by this mark whether to
        // mirror rectangles.
        m_BackColor->backBuffer = 1;
        m_BackDepth->backBuffer = 1;
        m_LastBackBufferRefresh = frame;
    }
    EnsureCommandBuffer();
    m_Constants.BeginFrame();
    SetInsideFrame(true);
}

// Submits nothing; the commit belongs to PresentFrame.
void GfxDeviceMetal::EndFrame()
{
    SetInsideFrame(false);
}

void GfxDeviceMetal::PresentFrame()
{
    // The render encoder must be closed before the shell presents and before the buffer is
    // committed.
    EndRenderPass();
    const MetalShellHooks& hooks = GetMetalShellHooks();
    if (hooks.present != nullptr)
        hooks.present();
    InvalidateState();
    if (hooks.endFrameRendering != nullptr)
        hooks.endFrameRendering();

    // Limits how many frames the CPU may run ahead: it blocks here until the GPU has finished an
    // earlier one. Each wait is paired with one signal, from the completion handler or, with no
    // command buffer, from the else branch.
    m_FramesInFlight.WaitForSignal();
    if (m_Command.commandBuffer != nullptr)
    {
        const uint32_t frame = GetMetalFrameNumber();
        CountingSemaphore* semaphore = &m_FramesInFlight;
        // Must be added before the commit, as Metal takes no handlers afterwards. The frame number
        // is captured by value, before it is incremented below. The semaphore is a member, so the
        // device has to outlive the buffers in flight.
        m_Command.commandBuffer->addCompletedHandler(
            [frame, semaphore](MTLCommandBuffer&)
            {
                SetMetalCompletedFrameNumber(static_cast<int32_t>(frame));
                semaphore->Signal();
            });
    }
    else
        m_FramesInFlight.Signal();
    CommitCommandBuffer(false);

    IncrementMetalFrameNumber();
    EnsureCommandBuffer();
    // Asked again after the commit because the shell may now have another surface to draw into.
    RenderSurfaceBase* color = hooks.currentColorSurface != nullptr ? hooks.currentColorSurface() : nullptr;
    RenderSurfaceBase* depth = hooks.currentDepthSurface != nullptr ? hooks.currentDepthSurface() : nullptr;
    if (color != nullptr || depth != nullptr)
        SetBackBufferColorDepthSurface(color, depth);
    m_BackColor->loadAction = 1;
    m_BackDepth->loadAction = 1;
    // Resetting the flags drops a fallback set during the frame, so the next one can start
    // multisampled again.
    if (GetGraphicsCaps().metalHasGPUFamily3)
    {
        m_BackColor->flagsWord = 0;
        m_BackDepth->flagsWord = 0;
    }
    ActivateBackBuffer(*this);
    if (m_ScratchRing != nullptr)
        m_ScratchRing->FrameTick();
    // Deferred releases are handled when the frame number is a multiple of 10, not on each
    // present.
    if (GetMetalFrameNumber() % 10 == 0)
        GetMetalDeferredReleaseList().Process(false);
}

void GfxDeviceMetal::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    // Setting the same targets again keeps the open pass, which spares ending it and loading its
    // contents back. Only real changes reach the counter.
    if (SameTargets(setup, m_Active))
        return;
    m_Stats.renderThread.renderTargetChanges++;
    InvalidateState();
    SetActiveRenderTargets(setup);
}

RenderSurfaceHandle GfxDeviceMetal::GetActiveRenderColorSurface(int index)
{
    return ActiveColor(index);
}

RenderSurfaceHandle GfxDeviceMetal::GetActiveRenderDepthSurface()
{
    return m_Active.depth;
}

int GfxDeviceMetal::GetActiveRenderTargetCount()
{
    return m_Active.colorCount;
}

void GfxDeviceMetal::SetBackBufferColorDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    // Guards against copying a surface onto itself, which happens when the caller passes the
    // device's own back surfaces.
    if (color != nullptr && color != m_BackColor)
        CopyRenderSurfaceDesc(m_BackColor, color);
    if (depth != nullptr && depth != m_BackDepth)
        CopyRenderSurfaceDesc(m_BackDepth, depth);
    m_BackColor->backBuffer = 1;
    m_BackDepth->backBuffer = 1;
    // Ends any open pass last, so the viewport and scissor that EndRenderPass resets take the new
    // back-buffer size.
    EndRenderPass();
}

// Does no GPU work; it sets the surface's load action to 2, don't care.
void GfxDeviceMetal::DiscardContents(RenderSurfaceHandle surface)
{
    if (surface != nullptr)
        surface->loadAction = 2;
}

void GfxDeviceMetal::SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags)
{
    if (surface == nullptr)
        return;
    RenderSurfaceMetal& metal = *static_cast<RenderSurfaceMetal*>(surface);
    if ((flags & kSurfaceFlagFallback) != 0 && !GetGraphicsCaps().metalHasStoreAndResolve)
    {
        // Fallback is refused for a bound texture: PrepareDraw would switch to one sample while
        // the open encoder still has the multisampled attachment. Textures are compared rather
        // than surfaces, since two surfaces can share one texture.
        bool bound =
            m_Active.depth != nullptr && static_cast<RenderSurfaceMetal*>(m_Active.depth)->texture != nullptr &&
            SurfaceTexture(static_cast<RenderSurfaceMetal*>(m_Active.depth)->texture) == SurfaceTexture(metal.texture);
        for (int i = 0; i < m_Active.colorCount && i < kMaxSupportedRenderTargets && !bound; ++i)
        {
            RenderSurfaceMetal* active = ActiveColor(i);
            bound = active != nullptr && active->texture != nullptr && metal.texture != nullptr &&
                    SurfaceTexture(active->texture) == SurfaceTexture(metal.texture);
        }
        if (bound)
            flags &= ~static_cast<uint32_t>(kSurfaceFlagFallback);
    }
    metal.flagsWord = static_cast<int32_t>(flags);
}

void GfxDeviceMetal::Clear(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil)
{
    if (!m_InPass)
    {
        // With no pass open, the clear becomes the load action of the new pass and costs no extra
        // one.
        BeginRenderPass(clearFlags, color, depth, stencil);
        return;
    }
    // Mid-pass: the pass is ended and a new one on the same targets loads what it keeps and clears
    // the rest (the quad clear of the draw path gives the same pixels over the whole target).
    EndRenderEncoder();
    // The second pass must load what the first one drew, so all load actions are set to 0 for its
    // duration. EndRenderEncoder was used instead of EndRenderPass because the latter would switch
    // m_Active to the back buffer.
    RenderTargetSetup keep = m_Active;
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_Active.colorLoadAction[i] = 0;
    m_Active.depthLoadAction = 0;
    m_InPass = false;
    BeginRenderPass(clearFlags, color, depth, stencil);
    // Only the load actions are put back, not the whole setup, so the depth store action that
    // BeginRenderPass may have changed stays in force.
    std::memcpy(m_Active.colorLoadAction, keep.colorLoadAction, sizeof(keep.colorLoadAction));
    m_Active.depthLoadAction = keep.depthLoadAction;
}

// Copies no pixels: the pass already resolved into the source's resolve texture, and the
// destination takes over that same texture. Both surfaces share it afterwards. A source without a
// resolve texture leaves the destination as it was.
void GfxDeviceMetal::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (source == nullptr || destination == nullptr)
        return;
    RenderSurfaceMetal& from = *static_cast<RenderSurfaceMetal*>(source);
    RenderSurfaceMetal& to = *static_cast<RenderSurfaceMetal*>(destination);
    MTLRef<MTLTexture> resolved = SurfaceTexture(from.resolveOrStencil);
    if (resolved == nullptr)
        return;
    AssignSurfaceTexture(to.texture, resolved);
    // The id is registered anew so that BindTexture, which looks textures up by id, finds the
    // resolved one.
    TextureID id;
    id.m_ID = to.textureID;
    if (id.IsValid())
        RegisterTexture(id, resolved, 0);
}

// Copies the whole first level of the active depth texture with a blit. Metal needs matching
// formats and sample counts, and a target at least as large as the source.
void GfxDeviceMetal::ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    (void)color;
    RenderSurfaceMetal* active = static_cast<RenderSurfaceMetal*>(m_Active.depth);
    if (depth == nullptr || active == nullptr || active->texture == nullptr)
        return;
    RenderSurfaceMetal& target = *static_cast<RenderSurfaceMetal*>(depth);
    if (target.texture == nullptr)
        return;
    // Uses EndRenderEncoder so that m_Active keeps its targets; EndRenderPass would change them to
    // the back buffer.
    EndRenderEncoder();
    EnsureCommandBuffer();
    if (m_Command.commandBuffer != nullptr)
    {
        MTLRef<MTLTexture> source = SurfaceTexture(active->texture);
        MTLRef<MTLBlitCommandEncoder> blit = m_Command.commandBuffer->blitCommandEncoder();
        blit->copyFromTexture(source, 0, 0, MTLOrigin{}, MTLSize{source->width(), source->height(), 1},
                              SurfaceTexture(target.texture), 0, 0, MTLOrigin{});
        blit->endEncoding();
    }
    // The encoder is gone but the targets are not, so the next draw opens a new pass on them.
    m_InPass = false;
}
