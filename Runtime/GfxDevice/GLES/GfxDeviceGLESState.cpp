/*
 * Turns the renderer's blend, depth, stencil and raster requests into GL calls, sending mostly
 * just what differs from the state applied last. The Create methods hand out entries of the cache
 * in m_State.objects as opaque handles, and the Set methods compare those pointers with the
 * current ones in m_State to drop repeats. On the way a requested entry may be replaced by a
 * derived one, for a placeholder target, a depth bias or a forced cull mode. This works only while
 * m_State agrees with GL, so ResetStateRecord resets both together. Viewport and scissor
 * rectangles pass through the framebuffer cache.
 */
#include "Runtime/GfxDevice/GLES/FramebufferCacheGLES.h"
#include "Runtime/GfxDevice/GLES/GLESIncludes.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/RenderSurfaceGLES.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <cstring>

namespace
{
// These two must describe what m_Api.ResetState leaves in GL, because ResetStateRecord records
// them as current without applying them. If they differed, a later Set call would compare equal
// and skip a change that GL needs.
const GfxStencilDesc kDefaultStencilDescGLES = {0, 0xFF, 0xFF, 0, 8, 0, 0, 0, 8, 0, 0, 0};
const GfxRasterDesc kDefaultRasterDescGLES = {2, 0, 0.0f};
} // namespace

void GfxDeviceGLES::ResetStateRecord()
{
    // GL's state changes below: a held-back clear is made while GL still matches the record.
    if (FramebufferCacheGLES* cache = GetCurrentFramebufferCache())
        cache->MakeDeferredClear();
    m_DepthFuncAlways = false;
    m_State.depth = m_State.defaultDepth;
    m_State.blend = m_State.objects.GetBlend(MakeOpaqueBlendDesc());
    m_State.stencil = m_State.objects.GetStencil(kDefaultStencilDescGLES);
    m_State.raster = m_State.objects.GetRaster(kDefaultRasterDescGLES);
    // Both raster pointers start out equal. They part when a bias or a forced cull mode makes
    // SetRasterState apply a derived entry while requestedRaster keeps the renderer's own.
    m_State.requestedRaster = m_State.raster;
    m_State.scissorEnabled = false;
    m_State.negativeScaleWinding = false;
    m_State.requestedSRGBWrite = false;
    m_State.program = nullptr;
    m_State.programParams = nullptr;
    // With -1 recorded, the first SetStencilState with a reference of 0 or more is sent even when
    // it names the default entry.
    m_State.stencilReference = -1;
    m_State.perDrawUniformsDirty = true;
    ClearMatrixSlots();
    // The GL side of these defaults (ResetState): no blend, colour writes on, depth test always
    // passing without writes, stencil off, back faces culled, no polygon offset, no scissor.
    m_Api.ResetState();
    // GL's framebuffer binding changed behind the cache: it binds again before the next use.
    if (FramebufferCacheGLES* cache = GetCurrentFramebufferCache())
        cache->MarkDirty();
}

// ---- Creation ----

GfxBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendDesc& desc)
{
    // The handle is the address of the cache entry itself, not a separate object, so pointer
    // comparison works on it in ApplyBlendState. The cast drops const only to fit the interface
    // type. The three methods below do the same.
    return reinterpret_cast<GfxBlendState*>(const_cast<CachedBlendStateGLES*>(m_State.objects.GetBlend(desc)));
}

GfxDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthDesc& desc)
{
    return reinterpret_cast<GfxDepthState*>(const_cast<CachedDepthStateGLES*>(m_State.objects.GetDepth(desc)));
}

GfxStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilDesc& desc)
{
    return reinterpret_cast<GfxStencilState*>(const_cast<CachedStencilStateGLES*>(m_State.objects.GetStencil(desc)));
}

GfxRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterDesc& desc)
{
    return reinterpret_cast<GfxRasterState*>(const_cast<CachedRasterStateGLES*>(m_State.objects.GetRaster(desc)));
}

// ---- Application ----

void GfxDeviceGLES::SetBlendState(const GfxBlendState* handle)
{
    const CachedBlendStateGLES* state = ToGLES(handle);
    if (state == nullptr)
        return;
    if (IsPlaceholderSurfaceGLES(GetActiveRenderColorSurface(0)))
    {
        // Nothing to write colour into: the same state with every write mask off.
        GfxBlendDesc masked;
        // The description holds the descriptor's bytes, so copying them back gives a complete
        // descriptor to edit while the cached entry stays unchanged.
        memcpy(&masked, state->record.description, sizeof(masked));
        bool changed = false;
        for (GfxBlendTargetDesc& t : masked.targets)
        {
            changed = changed || t.writeMask != 0;
            t.writeMask = 0;
        }
        // A state whose masks are all 0 already is used as it is, without another lookup.
        if (changed)
            state = m_State.objects.GetBlend(masked);
    }
    else if (state->record.description[0] == 0)
    {
        state = m_State.defaultBlend;
    }
    ApplyBlendState(state, GetActiveRenderTargetCount());
}

// Records the entry as current, then sends GL the parts that differ from the previous one. A null
// previous entry means nothing is known about GL's state, so factors, equations and masks are all
// sent if blending is on, and the mask alone if it is off.
void GfxDeviceGLES::ApplyBlendState(const CachedBlendStateGLES* state, int targetCount)
{
    const CachedBlendStateGLES* old = m_State.blend;
    if (state == old)
        return;
    m_State.blend = state;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLBlendRecord& n = state->record;
    uint32_t newFlags = 0, oldFlags = 0;
    // The description begins with eight target records of 8 bytes each, the write mask first in
    // each, so the flags word sits at byte 64 and the mask of target 3 at byte 24.
    memcpy(&newFlags, n.description + 64, 4);
    if (old != nullptr)
        memcpy(&oldFlags, old->record.description + 64, 4);
    const bool oldBlends = old != nullptr && old->record.blendingNeeded;
    // When the independent flag changes, values sent under the other mode no longer tell what each
    // buffer holds, so the masks, factors and equations are sent again.
    const bool independentChanged = old == nullptr || ((newFlags ^ oldFlags) & kGfxBlendIndependent) != 0;
    // An entry without blending is recorded but its factors and equations are not sent. GL may
    // therefore hold older ones than the previous entry names, and all are sent when blending
    // comes back.
    const bool full = !oldBlends || independentChanged;
    const auto maskOf = [](const GLBlendRecord& r, int t) { return r.description[t * 8]; };
    // Reads the old entry without a null test. That holds because full is true whenever old is
    // null, and it is tested first.
    const auto factorsDiffer = [&](int t)
    {
        const GLBlendTarget& a = n.targets[t];
        const GLBlendTarget& b = old->record.targets[t];
        return a.srcColor != b.srcColor || a.dstColor != b.dstColor || a.srcAlpha != b.srcAlpha ||
               a.dstAlpha != b.dstAlpha;
    };
    const auto equationsDiffer = [&](int t)
    {
        const GLBlendTarget& a = n.targets[t];
        const GLBlendTarget& b = old->record.targets[t];
        return a.colorEquation != b.colorEquation || a.alphaEquation != b.alphaEquation;
    };
    if (n.blendingNeeded)
    {
        if (!oldBlends)
            m_Api.Enable(kGLBlend);
        const bool independent = (newFlags & kGfxBlendIndependent) != 0 && m_Api.gl.glBlendFuncSeparatei != nullptr;
        // In the shared mode the plain calls set every buffer from target 0, so one pass is
        // enough. In the independent mode the count is held to 1..8: 0 attached targets still give
        // 1 pass.
        const int count = independent ? (targetCount < 1 ? 1 : (targetCount > 8 ? 8 : targetCount)) : 1;
        for (int t = 0; t < count; ++t)
        {
            const GLBlendTarget& g = n.targets[t];
            // Bit 3 is red, bit 2 green, bit 1 blue and bit 0 alpha: a mask of 9 writes red and
            // alpha, a mask of 7 everything except red.
            const uint8_t mask = maskOf(n, t);
            if (independentChanged || old == nullptr || mask != maskOf(old->record, t))
            {
                if (independent)
                    m_Api.gl.glColorMaski(t, (mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
                else
                    m_Api.gl.glColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
            }
            if (full || factorsDiffer(t))
            {
                if (independent)
                    m_Api.gl.glBlendFuncSeparatei(t, g.srcColor, g.dstColor, g.srcAlpha, g.dstAlpha);
                else
                    m_Api.gl.glBlendFuncSeparate(g.srcColor, g.dstColor, g.srcAlpha, g.dstAlpha);
            }
            if (full || equationsDiffer(t))
            {
                const bool advanced = g.equationKind >= 2;
                const bool minMax = g.equationKind == 1 || g.equationKind == 3;
                // An equation the driver does not offer is not sent, so GL keeps the one it had.
                // The continue skips nothing else, as the equation is the last step for a target.
                if (advanced && !caps.hasBlendAdvanced)
                    continue;
                if (!advanced && minMax && !caps.hasBlendMinMax)
                    continue;
                // GL takes the advanced equations only through the calls with a single equation
                // for colour and alpha; the Separate forms reject them.
                if (advanced)
                {
                    if (independent)
                        m_Api.gl.glBlendEquationi(t, g.colorEquation);
                    else
                        m_Api.gl.glBlendEquation(g.colorEquation);
                }
                else if (independent)
                {
                    m_Api.gl.glBlendEquationSeparatei(t, g.colorEquation, g.alphaEquation);
                }
                else
                {
                    m_Api.gl.glBlendEquationSeparate(g.colorEquation, g.alphaEquation);
                }
            }
        }
    }
    else
    {
        if (oldBlends)
            m_Api.Disable(kGLBlend);
        // The colour mask applies with blending off as well, so it is kept up to date here, from
        // target 0 for all buffers.
        const uint8_t mask = maskOf(n, 0);
        // A null old entry makes independentChanged true, so the comparison never follows a null
        // pointer.
        if (independentChanged || mask != maskOf(old->record, 0))
            m_Api.gl.glColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
    }
    // Alpha to coverage does not depend on blending, so it is set after both branches.
    if (newFlags & kGfxBlendAlphaToCoverage)
        m_Api.Enable(kGLSampleAlphaToCoverage);
    else
        m_Api.Disable(kGLSampleAlphaToCoverage);
}

void GfxDeviceGLES::SetDepthState(const GfxDepthState* handle)
{
    const CachedDepthStateGLES* state = ToGLES(handle);
    if (state == nullptr)
        return;
    // Without a real depth surface the default state takes over: the test always passes and
    // nothing is written.
    if (IsPlaceholderSurfaceGLES(GetActiveRenderDepthSurface()))
        state = m_State.defaultDepth;
    const CachedDepthStateGLES* old = m_State.depth;
    if (state == old)
        return;
    m_State.depth = state;
    // m_DepthFuncAlways forces the function to be sent even when both entries name the same one.
    if (m_DepthFuncAlways || old == nullptr || old->glFunc != state->glFunc)
        m_Api.gl.glDepthFunc(state->glFunc);
    m_DepthFuncAlways = false;
    if (old == nullptr || old->write != state->write)
        m_Api.gl.glDepthMask(state->write ? GL_TRUE : GL_FALSE);
}

void GfxDeviceGLES::SetStencilState(const GfxStencilState* handle, int stencilRef)
{
    const CachedStencilStateGLES* state = ToGLES(handle);
    // The reference is not part of the cached entry but goes to GL in the same call, so both must
    // match to skip it: the same entry with reference 2 after 1 is sent again.
    if (state == nullptr || (state == m_State.stencil && stencilRef == m_State.stencilReference))
        return;
    m_State.stencil = state;
    m_State.stencilReference = stencilRef;
    m_Api.SetStencilState(state->record.description, static_cast<uint32_t>(stencilRef));
}

// Applies the requested state with the device's bias and forced cull mode layered on top. A null
// handle means the state requested last, which lets a changed override be applied again. Each call
// starts from the request and not from the derived entry, so the overrides do not add up.
void GfxDeviceGLES::SetRasterState(const GfxRasterState* handle)
{
    const CachedRasterStateGLES* state = ToGLES(handle);
    if (state == nullptr)
        state = m_State.requestedRaster;
    if (state == nullptr)
        return;
    m_State.requestedRaster = state;
    if (m_DepthBias != 0.0f || m_SlopeDepthBias != 0.0f)
    {
        GfxRasterDesc biased = state->desc;
        // The sum is cut to an integer: a device bias of 1.5 on a state bias of 2 gives 3.
        biased.depthBias = static_cast<int32_t>(m_DepthBias + static_cast<float>(state->desc.depthBias));
        biased.slopeDepthBias = m_SlopeDepthBias + state->desc.slopeDepthBias;
        state = m_State.objects.GetRaster(biased);
    }
    // A value of -1 means no forced mode. This step starts from the biased entry, so the result
    // carries both overrides.
    if (m_ForcedCullMode != -1)
    {
        GfxRasterDesc forced = state->desc;
        forced.cullMode = m_ForcedCullMode;
        state = m_State.objects.GetRaster(forced);
    }
    ApplyRasterState(state);
}

void GfxDeviceGLES::ApplyRasterState(const CachedRasterStateGLES* state)
{
    const CachedRasterStateGLES* old = m_State.raster;
    if (state == old)
        return;
    m_State.raster = state;
    const GfxRasterDesc& d = state->desc;
    if (old == nullptr || old->desc.cullMode != d.cullMode)
        m_Api.SetCullMode(d.cullMode);
    if (old == nullptr || old->desc.depthBias != d.depthBias || old->desc.slopeDepthBias != d.slopeDepthBias)
    {
        // GL takes the slope factor first and the constant units second, the reverse of the order
        // of the tests above.
        m_Api.gl.glPolygonOffset(d.slopeDepthBias, static_cast<float>(d.depthBias));
        if (d.depthBias == 0 && d.slopeDepthBias == 0.0f)
            m_Api.Disable(kGLPolygonOffsetFill);
        else
            m_Api.Enable(kGLPolygonOffsetFill);
    }
}

void GfxDeviceGLES::SetForcedCullMode(int cullMode)
{
    if (cullMode == m_ForcedCullMode)
        return;
    m_ForcedCullMode = cullMode;
    // Re-derived from the state the renderer set last, so ending the force restores its own cull.
    SetRasterState(nullptr);
}

void GfxDeviceGLES::ApplyFrontFace()
{
    // Two inversions cancel out: with both flags equal the front face is clockwise, with exactly
    // one set it is counter-clockwise.
    m_Api.gl.glFrontFace(m_UserInvertWinding == m_State.negativeScaleWinding ? GL_CW : GL_CCW);
}

void GfxDeviceGLES::SetInvertWinding(bool invert)
{
    if (invert == m_UserInvertWinding)
        return;
    m_UserInvertWinding = invert;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetNegativeScaleWinding(bool negativeScale)
{
    if (negativeScale == m_State.negativeScaleWinding)
        return;
    m_State.negativeScaleWinding = negativeScale;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetSRGBWrite(bool enabled)
{
    m_State.requestedSRGBWrite = enabled;
}

bool GfxDeviceGLES::GetSRGBWrite()
{
    return false;
}

void GfxDeviceGLES::SetWireframe(bool enabled)
{
    // OpenGL ES has no line mode for polygons, so the request is dropped and GetWireframe reports
    // false.
    GfxDeviceUnused(enabled);
}

bool GfxDeviceGLES::GetWireframe()
{
    return false;
}

void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    // Kept here to answer GetViewport. The framebuffer cache gets it too, and Clear reads it back
    // from there to see whether the whole target is covered.
    m_State.viewport = rect;
    GetFramebufferCacheGLES().SetViewport(rect);
}

RectInt GfxDeviceGLES::GetViewport()
{
    return m_State.viewport;
}

void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    // Setting a rectangle also turns the test on; the flag keeps the enable from being repeated
    // for each new rectangle.
    if (!m_State.scissorEnabled)
    {
        m_Api.Enable(kGLScissorTest);
        m_State.scissorEnabled = true;
    }
    m_State.scissor = rect;
    GetFramebufferCacheGLES().SetScissor(rect);
}

void GfxDeviceGLES::DisableScissor()
{
    if (!m_State.scissorEnabled)
        return;
    m_Api.Disable(kGLScissorTest);
    // Only the test goes off. GetScissorRect still returns the last rectangle that was set.
    m_State.scissorEnabled = false;
}

bool GfxDeviceGLES::IsScissorEnabled()
{
    return m_State.scissorEnabled;
}

RectInt GfxDeviceGLES::GetScissorRect()
{
    return m_State.scissor;
}

void GfxDeviceGLES::BlendBarrier()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The barrier matters between overlapping draws with advanced equations, and only on drivers
    // that do not keep such draws coherent themselves.
    if (caps.hasBlendAdvanced && !caps.hasBlendAdvancedCoherent && m_Api.gl.glBlendBarrier != nullptr)
        m_Api.gl.glBlendBarrier();
}

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxThreadableDevice::SetWorldMatrix(matrix);
    m_State.perDrawUniformsDirty = true;
}

void GfxDeviceGLES::SetFlipProjectionY(bool flip)
{
    GfxDeviceUnused(flip);
}
