// The Metal device's render state and draw calls: setters record and raise dirty flags; a draw
// builds its pipeline key, then sends only what changed.
#include "Platform/Metal/MetalLibrary.h"
#include "Runtime/GfxDevice/GfxStateDescs.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/ShaderPropertyLookup.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"

#include <algorithm>

namespace
{
// These go to the encoder as plain integers. The indexed draws below pass the 16-bit index type
// throughout, so an index takes two bytes wherever an offset is worked out.
enum
{
    kMTLWindingClockwise = 0,
    kMTLWindingCounterClockwise = 1,
    kMTLIndexTypeUInt16 = 0,
};

// Engine topology to MTLPrimitiveType (quads arrive with their indices expanded to triangles).
uint32_t MetalPrimitive(int topology)
{
    // Indexed by the engine's topology number, so the order of the entries has to follow that
    // numbering. Slot 2 is the quads entry and reads as a triangle list.
    static const uint32_t table[] = {MTLPrimitiveTypeTriangle, MTLPrimitiveTypeTriangleStrip, MTLPrimitiveTypeTriangle,
                                     MTLPrimitiveTypeLine,     MTLPrimitiveTypeLineStrip,     MTLPrimitiveTypePoint};
    // A topology outside 0 to 5 draws as triangles instead of reading past the table.
    return topology >= 0 && topology < 6 ? table[topology] : uint32_t(MTLPrimitiveTypeTriangle);
}

// Index 0 is no culling, 1 front, 2 back. An unknown value culls nothing, so geometry stays
// visible. FinishDrawState also relies on 0 meaning no culling when it picks the winding.
uint32_t MetalCullMode(int cull)
{
    static const uint32_t table[] = {MTLCullModeNone, MTLCullModeFront, MTLCullModeBack};
    return cull >= 0 && cull < 3 ? table[cull] : uint32_t(MTLCullModeNone);
}

// Feeds the statistics in CountDraw and nothing that reaches the GPU. Incomplete primitives are
// dropped: 8 vertices as triangles count as 8 / 3 = 2.
int PrimitiveCount(int topology, int n)
{
    switch (topology)
    {
    case kPrimitiveTriangles:
        return n / 3;
    case kPrimitiveTriangleStrip:
        // A strip of 5 vertices gives 3 triangles; below 2 vertices the difference would go
        // negative, so it stops at 0.
        return std::max(n - 2, 0);
    case kPrimitiveQuads:
        // Dividing first drops a partial quad: 7 vertices give 7 / 4 * 2 = 2 triangles, where
        // multiplying first would give 3.
        return n / 4 * 2;
    case kPrimitiveLines:
        return n / 2;
    case kPrimitiveLineStrip:
        return std::max(n - 1, 0);
    default:
        return n;
    }
}

// Takes colour and depth surfaces alike. The result is a bare pointer for looking at formats and
// testing presence; null means no surface or no texture.
const MTLTexture* TexturePointerOf(RenderSurfaceBase* surface)
{
    return surface != nullptr ? SurfaceTexturePointer(static_cast<RenderSurfaceMetal*>(surface)->texture) : nullptr;
}
} // namespace

// States are compared by address, so a descriptor must keep its contents while it is set. The flag
// is only ever raised here; FinishDrawState lowers it once the state is on the encoder.
void GfxDeviceMetal::SetRasterState(const GfxRasterState* state)
{
    m_RasterDirty = m_RasterDirty || state != m_Raster;
    m_Raster = state;
}

void GfxDeviceMetal::SetDepthState(const GfxDepthState* state)
{
    // The pipeline key takes the depth descriptor's write flag, so a new depth state may need
    // another pipeline and the remembered one can't be reused.
    m_PipelineMemo.valid = m_PipelineMemo.valid && state == m_Depth;
    m_DepthStencilDirty = m_DepthStencilDirty || state != m_Depth;
    m_Depth = state;
}

// Leaves the pipeline memo alone: the key records whether the pass has a stencil texture, but
// nothing from the stencil state or the reference value.
void GfxDeviceMetal::SetStencilState(const GfxStencilState* state, int stencilRef)
{
    m_DepthStencilDirty = m_DepthStencilDirty || state != m_Stencil || stencilRef != m_StencilRef;
    m_Stencil = state;
    m_StencilRef = stencilRef;
}

void GfxDeviceMetal::SetWireframe(bool enabled)
{
    // The fill mode is sent together with cull mode, winding and bias, so it shares their dirty
    // flag.
    m_RasterDirty = m_RasterDirty || enabled != m_Wireframe;
    m_Wireframe = enabled;
}

void GfxDeviceMetal::SetNegativeScaleWinding(bool negativeScale)
{
    // Mirrored geometry turns its triangles the other way round, which FinishDrawState corrects
    // through the front-face winding.
    m_RasterDirty = m_RasterDirty || negativeScale != m_NegativeScale;
    m_NegativeScale = negativeScale;
}

void GfxDeviceMetal::SetInvertWinding(bool invert)
{
    // Compared before the base call, while GetInvertWinding still gives the old value.
    // SetForcedCullMode keeps the same order for the same reason.
    m_RasterDirty = m_RasterDirty || invert != GetInvertWinding();
    GfxThreadableDevice::SetInvertWinding(invert);
}

void GfxDeviceMetal::SetForcedCullMode(int cullMode)
{
    m_RasterDirty = m_RasterDirty || cullMode != GetForcedCullMode();
    GfxThreadableDevice::SetForcedCullMode(cullMode);
}

// Raises the flag without comparing, so setting the same bias again costs one more send of the
// raster block at the next draw.
void GfxDeviceMetal::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxThreadableDevice::SetGlobalDepthBias(bias, slopeBias);
    m_RasterDirty = true;
}

// The flip enters both the front-face winding and the face swap in the depth-stencil key, hence
// the two flags. An unchanged value returns early and dirties nothing.
void GfxDeviceMetal::SetFlipProjectionY(bool flip)
{
    if (flip == GetFlipProjectionY())
        return;
    GfxThreadableDevice::SetFlipProjectionY(flip);
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
}

// Makes the next draw send everything again. BeginRenderPass calls it after opening an encoder,
// because a Metal encoder starts with default state and inherits nothing from the one before.
void GfxDeviceMetal::InvalidateState()
{
    GfxThreadableDevice::InvalidateState();
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
    m_TexturesRebind = true;
    // If the old pipeline were still remembered, PrepareDraw would find it equal and skip
    // setRenderPipelineState, leaving the new encoder with no pipeline at all.
    m_CurrentPipeline.reset();
    m_PipelineMemo.valid = false;
    ForgetBoundStreams();
    m_StencilRef = -1;
}

// Rectangles for the back buffer are counted from the bottom edge and Metal counts from the top,
// so y is mirrored. Other targets, and a missing colour target, get the rectangle back unchanged.
// The answer depends on the active colour target, so targets must be set before the viewport or
// scissor.
RectInt GfxDeviceMetal::FlippedOnBackBuffer(const RectInt& rect) const
{
    const RenderSurfaceMetal* color = ActiveColor(0);
    if (color == nullptr || !color->backBuffer)
        return rect;
    RectInt flipped = rect;
    // On a target 100 high, a rectangle with y 10 and height 30 ends at 40 from the bottom, so its
    // top row is 100 - 40 = 60.
    const int top = color->height - (rect.y + rect.height);
    flipped.y = std::max(top, 0);
    // The part above the target's top is cut from the height as well. With target height 100, y 80
    // and height 30, top is -10, y becomes 0 and the height 30 - 10 = 20.
    flipped.height = std::max(rect.height - (flipped.y - top), 0);
    return flipped;
}

// Keeps the engine's rectangle and the flipped one side by side. With no encoder open nothing is
// sent now; BeginRenderPass sends m_PassViewport when it opens one.
void GfxDeviceMetal::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    m_PassViewport = FlippedOnBackBuffer(rect);
    if (m_Command.renderEncoder != nullptr)
        m_Command.renderEncoder->setViewport(
            {static_cast<double>(m_PassViewport.x), static_cast<double>(m_PassViewport.y),
             static_cast<double>(m_PassViewport.width), static_cast<double>(m_PassViewport.height), 0.0, 1.0});
}

void GfxDeviceMetal::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    m_ScissorEnabled = true;
    m_PassScissor = FlippedOnBackBuffer(rect);
    // Metal takes unsigned values here, so negatives are raised to 0 first; a plain cast would
    // turn -1 into 4294967295.
    if (m_Command.renderEncoder != nullptr)
        m_Command.renderEncoder->setScissorRect({static_cast<uint32_t>(std::max(m_PassScissor.x, 0)),
                                                 static_cast<uint32_t>(std::max(m_PassScissor.y, 0)),
                                                 static_cast<uint32_t>(std::max(m_PassScissor.width, 0)),
                                                 static_cast<uint32_t>(std::max(m_PassScissor.height, 0))});
}

// Metal has no switch for the scissor test, so turning it off means setting a rectangle that
// covers the whole colour target. No flip is needed for a full-size rectangle.
void GfxDeviceMetal::DisableScissor()
{
    const RenderSurfaceMetal* color = ActiveColor(0);
    m_PassScissor = RectInt{0, 0, color != nullptr ? color->width : 0, color != nullptr ? color->height : 0};
    if (m_Command.renderEncoder != nullptr)
        m_Command.renderEncoder->setScissorRect({0, 0, static_cast<uint32_t>(std::max(m_PassScissor.width, 0)),
                                                 static_cast<uint32_t>(std::max(m_PassScissor.height, 0))});
    m_ScissorEnabled = false;
}

// Puts a texture and its sampler on the open encoder. False means nothing was bound, because the
// id is not registered, no encoder is open or the unit is out of range; callers then try the
// default texture.
bool GfxDeviceMetal::BindTexture(int stage, int unit, int samplerUnit, int32_t textureID)
{
    MetalSamplerKey key = {};
    MTLRef<MTLTexture> texture;
    m_TextureLock.ReadLock();
    auto it = m_Textures.find(textureID);
    if (it != m_Textures.end())
    {
        // The reference and the sampler key are copied out under the read lock, so the sampler
        // lookup and the encoder calls can run after it is released.
        texture = it->second.texture;
        std::copy(it->second.samplerKey, it->second.samplerKey + 8, key.begin());
    }
    m_TextureLock.ReadUnlock();
    // Tested after the unlock, so the early return can't leave the lock held.
    if (texture == nullptr || m_Command.renderEncoder == nullptr || unit < 0 || unit >= 31)
        return false;
    MTLRef<MTLSamplerState> sampler = GetSamplerState(key);
    MTLRenderCommandEncoder& encoder = *m_Command.renderEncoder;
    if (stage == kShaderFragment)
    {
        encoder.setFragmentTexture(texture, static_cast<uint32_t>(unit));
        // A negative sampler unit binds the texture alone and leaves the sampler slots as they
        // are.
        if (samplerUnit >= 0)
            encoder.setFragmentSamplerState(sampler, static_cast<uint32_t>(samplerUnit));
    }
    else if (stage == kShaderVertex)
    {
        encoder.setVertexTexture(texture, static_cast<uint32_t>(unit));
        if (samplerUnit >= 0)
            encoder.setVertexSamplerState(sampler, static_cast<uint32_t>(samplerUnit));
    }
    // A stage other than vertex or fragment also ends here: nothing is bound, yet the caller sees
    // success and doesn't go for the default texture.
    return true;
}

void GfxDeviceMetal::SetTextures(int stage, int count, const GfxTextureBinding* bindings)
{
    if (stage < 0 || stage >= kShaderTypeCount || bindings == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        const GfxTextureBinding& b = bindings[i];
        if (b.unit < 0 || b.unit >= 32)
            continue;
        // The remembered ids describe the current encoder only while no rebind is pending. During
        // a pending rebind even an equal id has to be bound again.
        if (!m_TexturesRebind && m_BoundTextures[stage][b.unit] == b.textureID)
            continue;
        int32_t bound = b.textureID;
        if (!BindTexture(stage, b.unit, b.sampler, bound))
        {
            bound = GetDefaultTextureValue(kTexDim2D).textureID;
            BindTexture(stage, b.unit, b.sampler, bound);
        }
        // Records what was really bound. After a fallback this is the default's id, so the next
        // call with the wanted id finds a mismatch and tries again, picking the texture up once it
        // is registered.
        m_BoundTextures[stage][b.unit] = bound;
    }
}

// Brings the encoder to the state a draw needs. On true, m_Command.renderEncoder is open and
// callers use it unchecked; on false they must not draw. firstIndex returns the first buffer slot
// for vertex streams, readsMissing whether the vertex program reads a channel the declaration
// doesn't supply.
bool GfxDeviceMetal::PrepareDraw(const VertexDeclaration* declaration, const int* strides, int streamCount,
                                 int& firstIndex, bool& readsMissing)
{
    // Has to come first: opening a pass runs InvalidateState, which clears the memo and raises the
    // dirty flags that the rest of this method reads.
    EnsureRenderPass();
    // Packed in a register: four byte stores read back as one word stall every draw.
    uint32_t drawStrides = 0;
    // One byte per stream, stream 0 lowest, so a stride must fit in 8 bits. Strides 32 and 12 pack
    // to 0x0C20. A null array packs to 0.
    for (int s = 0; s < 4 && strides != nullptr && s < streamCount; ++s)
        drawStrides |= static_cast<uint32_t>(strides[s] & 0xFF) << (8 * s);
    // Repeat draws of the same layout skip building and looking up the key. Only declaration and
    // strides are compared, so whatever else feeds the key, such as the depth state or the
    // targets, must clear valid when it changes.
    if (m_PipelineMemo.valid && m_PipelineMemo.declaration == declaration && m_PipelineMemo.strides == drawStrides &&
        m_CurrentPipeline != nullptr && m_Command.renderEncoder != nullptr)
    {
        firstIndex = m_PipelineMemo.firstIndex;
        readsMissing = m_PipelineMemo.readsMissing;
        // The shortcut saves the pipeline work alone; per-draw preparation and dirty state are
        // handled as on the long path.
        PrepareForDraw();
        return FinishDrawState();
    }
    GpuProgram* vertex = m_Programs[kShaderVertex];
    GpuProgram* fragment = m_Programs[kShaderFragment];
    // The kind is checked before the cast, so a program of another implementation counts as no
    // program rather than being read as the wrong type.
    auto* vertexProgram = vertex != nullptr && vertex->m_ImplementationKind == kGpuProgramMetalImplementation
                              ? static_cast<GpuProgramMetal*>(vertex)
                              : nullptr;
    auto* fragmentProgram = fragment != nullptr && fragment->m_ImplementationKind == kGpuProgramMetalImplementation
                                ? static_cast<GpuProgramMetal*>(fragment)
                                : nullptr;
    const VertexChannelLayout* layout =
        declaration != nullptr
            ? &VertexDeclarationMetal::FromHandle(const_cast<VertexDeclaration*>(declaration))->GetLayout()
            : nullptr;
    // Starting from zeros gives the fields a draw leaves unset, such as formats of empty slots,
    // one fixed value, so equal states make equal keys.
    MetalPipelineStateKey key = MetalPipelineStateKey::Zeroed();
    key.vertexProgram = vertexProgram;
    key.fragmentProgram = fragmentProgram;
    key.layout = layout;
    key.blend = reinterpret_cast<const GfxBlendDesc*>(m_Blend);
    readsMissing = false;
    for (int channel = 0; vertexProgram != nullptr && channel < kShaderChannelCount; ++channel)
        if (vertexProgram->GetChannelAttribute(channel) >= 0)
        {
            // One bit per channel the program reads: channels 0 and 3 give 1 | 8 = 9. Without a
            // declaration each of them counts as missing.
            key.channelMask |= 1 << channel;
            readsMissing = readsMissing || layout == nullptr || layout->channels[channel].dimension == 0;
        }
    for (int s = 0; s < 4; ++s)
        key.strides[s] = static_cast<uint8_t>(drawStrides >> (8 * s));
    for (int i = 0; i < m_Active.colorCount && i < 8; ++i)
        if (const MTLTexture* texture = TexturePointerOf(m_Active.color[i]))
            key.colorFormats[i] = texture->pixelFormat();
    const RenderSurfaceMetal* color0 = ActiveColor(0);
    if (m_Active.colorCount == 0 && color0 != nullptr)
        if (const MTLTexture* texture = TexturePointerOf(m_Active.color[0]))
            key.colorFormats[0] = texture->pixelFormat();
    auto* depth = static_cast<RenderDepthSurfaceMetal*>(m_Active.depth);
    const MTLTexture* depthTexture = TexturePointerOf(depth);
    // On a depth surface resolveOrStencil holds the stencil texture, whereas on a colour surface
    // it is the resolve target. It is used here only for depthFormat 2.
    const MTLTexture* stencilTexture =
        depth != nullptr && depth->depthFormat == 2 ? SurfaceTexturePointer(depth->resolveOrStencil) : nullptr;
    if (depthTexture != nullptr)
        key.depthFormat = depthTexture->pixelFormat();
    if (stencilTexture != nullptr)
        key.stencilFormat = stencilTexture->pixelFormat();
    // Must match the fallback test in BeginRenderPass, which then draws straight into the
    // single-sample resolve texture.
    const bool fallback = color0 != nullptr && (color0->flagsWord & kSurfaceFlagFallback) != 0 &&
                          !GetGraphicsCaps().metalHasStoreAndResolve;
    // Metal requires the pipeline's sample count to equal that of the attachments. A surface with
    // 4 samples gives 4, or 1 in fallback; a stored 0 also counts as 1.
    key.sampleCount = color0 != nullptr && !fallback ? static_cast<uint32_t>(std::max(color0->samples, 1)) : 1;
    const auto* depthDesc = reinterpret_cast<const GfxDepthDesc*>(m_Depth);
    key.depthAttachment = depthTexture != nullptr && depthDesc != nullptr ? depthDesc->write : 0;
    key.stencilAttachment = stencilTexture != nullptr ? 1 : 0;
    const GpuProgramParameters* vertexParams = m_Params[kShaderVertex];
    // Constant buffers, other buffers and vertex streams share one slot table in Metal's vertex
    // stage, so the streams start after the first two kinds. With 2 constant buffers and 1 buffer,
    // firstIndex is 3.
    firstIndex = vertexParams != nullptr
                     ? static_cast<int>(vertexParams->constantBuffers.size() + vertexParams->buffers.size())
                     : 0;
    key.firstVertexBufferIndex = firstIndex;

    const MTLRef<MTLRenderPipelineState>& pipeline = GetPipelineState(key);
    // A pipeline that could not be had drops the draw before anything is recorded in the memo.
    if (pipeline == nullptr || m_Command.renderEncoder == nullptr)
        return false;
    PrepareForDraw();
    if (pipeline != m_CurrentPipeline)
    {
        m_Command.renderEncoder->setRenderPipelineState(pipeline);
        m_CurrentPipeline = pipeline;
    }
    // Filled in only now, with the pipeline on the encoder, because a later hit trusts that
    // m_CurrentPipeline belongs to this declaration and these strides.
    m_PipelineMemo.valid = true;
    m_PipelineMemo.declaration = declaration;
    m_PipelineMemo.strides = drawStrides;
    m_PipelineMemo.firstIndex = firstIndex;
    m_PipelineMemo.readsMissing = readsMissing;
    return FinishDrawState();
}

// Sends the state whose dirty flags are raised and lowers each flag. Needs an open encoder. It has
// no failing path, so PrepareDraw can return its result directly.
bool GfxDeviceMetal::FinishDrawState()
{
    MTLRenderCommandEncoder& encoder = *m_Command.renderEncoder;
    if (m_DepthStencilDirty)
    {
        m_DepthStencilDirty = false;
        auto* depth = static_cast<RenderDepthSurfaceMetal*>(m_Active.depth);
        const MTLTexture* depthTexture = TexturePointerOf(depth);
        const MTLTexture* stencilTexture =
            depth != nullptr && depth->depthFormat == 2 ? SurfaceTexturePointer(depth->resolveOrStencil) : nullptr;
        const auto* depthDesc = reinterpret_cast<const GfxDepthDesc*>(m_Depth);
        MetalDepthStencilKey dsKey = MetalDepthStencilKey::Zeroed();
        dsKey.depth = depthDesc;
        dsKey.stencil = reinterpret_cast<const GfxStencilDesc*>(m_Stencil);
        dsKey.swapFaces = GetFlipProjectionY() ? 1 : 0;
        dsKey.allowDepthWrite = depthTexture != nullptr ? 1 : 0;
        dsKey.stencilEnabled = stencilTexture != nullptr ? 1 : 0;
        MTLRef<MTLDepthStencilState> state = GetDepthStencilState(dsKey);
        // Without a depth texture the encoder keeps Metal's default state, which passes every
        // fragment and writes no depth.
        if (depthTexture != nullptr)
            encoder.setDepthStencilState(state);
        encoder.setStencilReferenceValue(static_cast<uint32_t>(m_StencilRef));
    }
    // With no raster state set yet the flag stays up, so the block is sent by the first draw after
    // one arrives.
    if (m_RasterDirty && m_Raster != nullptr)
    {
        m_RasterDirty = false;
        const auto* raster = reinterpret_cast<const GfxRasterDesc*>(m_Raster);
        // -1 means no override; any other forced value replaces the state's own cull mode.
        const int cull = GetForcedCullMode() != -1 ? GetForcedCullMode() : raster->cullMode;
        // Negative scale, inverted winding and the projection flip each reverse the winding, and
        // two of them cancel out. With none set, (true == false) is false, so clockwise; with
        // negative scale alone, (false == false) is true, so counter-clockwise. Without culling it
        // stays clockwise.
        const bool counterClockwise = ((m_NegativeScale == GetInvertWinding()) == GetFlipProjectionY()) && cull != 0;
        encoder.setCullMode(MetalCullMode(cull));
        encoder.setFrontFacingWinding(counterClockwise ? kMTLWindingCounterClockwise : kMTLWindingClockwise);
        float bias = 0.0f, slope = 0.0f;
        GetGlobalDepthBias(bias, slope);
        // Depth is stored reversed, with the far plane at 0, so both bias terms change sign. A
        // state bias of 1 and a global bias of 2 are sent as -3. The final 0 means no clamp.
        encoder.setDepthBias(-(static_cast<float>(raster->depthBias) + bias), -(raster->slopeDepthBias + slope), 0.0f);
        encoder.setTriangleFillMode(m_Wireframe ? 1u : 0u);
    }
    if (m_TexturesRebind)
    {
        for (int stage = 1; stage < kShaderTypeCount; ++stage)
            for (int unit = 0; unit < 32; ++unit)
            {
                // Replays the remembered ids on the new encoder, skipping 0 as nothing bound. An
                // id that can't be bound gets the default texture, but the record keeps the wanted
                // id, so the next rebind looks it up again.
                const int32_t id = m_BoundTextures[stage][unit];
                if (id != 0 && !BindTexture(stage, unit, unit, id))
                    BindTexture(stage, unit, unit, GetDefaultTextureValue(kTexDim2D).textureID);
            }
        m_TexturesRebind = false;
    }
    return true;
}

// Instance counts below 1 count as one copy. For 36 triangle indices and 10 instances that is 12 *
// 10 = 120 primitives and 360 vertices. firstOfCall lets drawCallsSecond grow once per call while
// drawCalls grows for each range.
void GfxDeviceMetal::CountDraw(int topology, int count, int instances, bool firstOfCall)
{
    const int copies = instances < 1 ? 1 : instances;
    const int primitives = PrimitiveCount(topology, count) * copies;
    GfxDeviceStats& stats = GetFrameStats();
    stats.renderThread.drawCalls++;
    stats.renderThread.primitives += static_cast<uint32_t>(primitives);
    stats.renderThread.primitivesSecond += static_cast<uint32_t>(primitives);
    stats.renderThread.vertices += static_cast<uint32_t>(count * copies);
    if (firstOfCall)
        stats.renderThread.drawCallsSecond++;
}

// Draws several ranges of one mesh with a single PrepareDraw, so all ranges share pipeline and
// state; between ranges only the stream offsets move. Without an index buffer the ranges' vertex
// fields are used.
void GfxDeviceMetal::DrawBuffers(GfxBuffer* indexBuffer, GfxBuffer* const* vertexBuffers, const int* strides,
                                 int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                                 VertexDeclaration* declaration)
{
    if (declaration == nullptr)
        return;
    int firstIndex = 0;
    bool readsMissing = false;
    if (!PrepareDraw(declaration, strides, streamCount, firstIndex, readsMissing) || ranges == nullptr ||
        rangeCount <= 0)
        return;
    MTLRenderCommandEncoder& encoder = *m_Command.renderEncoder;
    // Starts at -1, so a first range with base vertex 0 or more binds its streams; following
    // ranges with the same base skip the loop.
    int64_t boundBaseVertex = -1;
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& r = ranges[i];
        if (int64_t(r.baseVertex) != boundBaseVertex && streamCount > 0 && vertexBuffers != nullptr)
        {
            for (int j = 0; j < streamCount && j < 4; ++j)
            {
                auto* buffer = static_cast<BufferMetal*>(vertexBuffers[j]);
                if (buffer == nullptr)
                    continue;
                buffer->MarkUsed();
                // The base vertex is applied by moving the stream's start, not through the draw
                // call. With storage offset 256, stride 32 and base vertex 100, the stream begins
                // at 256 + 3200 = 3456.
                const size_t offset =
                    buffer->GetStorage().offset + size_t(strides != nullptr ? strides[j] : 0) * size_t(r.baseVertex);
                BoundStream& bound = m_BoundStreams[j];
                // m_BoundStreams outlasts the call, so the next draw from the same buffer at the
                // same offset needs no new bind.
                if (bound.buffer == buffer->GetStorage().buffer.get() && bound.offset == offset)
                    continue;
                bound = {buffer->GetStorage().buffer.get(), offset};
                encoder.setVertexBuffer(buffer->GetStorage().buffer, offset, static_cast<uint32_t>(firstIndex + j));
            }
            boundBaseVertex = r.baseVertex;
        }
        // The default stream sits right after the four stream slots: with firstIndex 3 the streams
        // take 3 to 6 and this takes 7. It stands in for the channels the mesh lacks.
        if (readsMissing)
            encoder.setVertexBuffer(m_DefaultVertexStream, 0, static_cast<uint32_t>(firstIndex + 4));
        const uint32_t instances = r.instanceCount == 0 ? 1 : r.instanceCount;
        int count = 0;
        if (indexBuffer != nullptr)
        {
            auto* indices = static_cast<BufferMetal*>(indexBuffer);
            indices->MarkUsed();
            count = static_cast<int>(r.indexCount);
            // firstIndexByte is already in bytes and is added as it is, unlike the index position
            // DrawProceduralIndexed receives.
            encoder.drawIndexedPrimitives(MetalPrimitive(r.topology), r.indexCount, kMTLIndexTypeUInt16,
                                          indices->GetStorage().buffer,
                                          indices->GetStorage().offset + size_t(r.firstIndexByte), instances);
        }
        else
        {
            count = static_cast<int>(r.vertexCount);
            encoder.drawPrimitives(MetalPrimitive(r.topology), r.firstVertex, r.vertexCount, instances);
        }
        CountDraw(r.topology, count, static_cast<int>(r.instanceCount), i == 0);
    }
}

// Draws with no declaration and no streams, so the vertex program has to make its vertices from
// the vertex number and its own buffers. An instance count of 0 or less draws one.
void GfxDeviceMetal::DrawNullGeometry(int topology, int vertexCount, int instanceCount)
{
    int firstIndex = 0;
    bool readsMissing = false;
    if (!PrepareDraw(nullptr, nullptr, 0, firstIndex, readsMissing))
        return;
    const uint32_t instances = instanceCount <= 0 ? 1u : static_cast<uint32_t>(instanceCount);
    m_Command.renderEncoder->drawPrimitives(MetalPrimitive(topology), 0, static_cast<uint32_t>(vertexCount), instances);
    CountDraw(topology, vertexCount, instanceCount, true);
}

// The arguments are checked before PrepareDraw, so an unknown buffer or a bad range returns
// without opening a render pass. CountDraw isn't called, as with GPU-side arguments the counts are
// not known here.
void GfxDeviceMetal::DrawNullGeometryIndirect(int topology, ComputeBufferID argumentsBufferID, uint32_t offset)
{
    auto found = m_ComputeBuffers.find(argumentsBufferID);
    if (found == m_ComputeBuffers.end())
        return;
    uint32_t arguments[3] = {0, 0, 0};
    const bool indirect = GetGraphicsCaps().metalHasIndirectArguments;
    // Without indirect draws the arguments are read now, after the GPU work that wrote them.
    size_t at = 0;
    // 16 bytes are four 32-bit words. On success at is the position inside the storage buffer,
    // which the indirect draw takes as its offset.
    if (indirect ? !found->second->IndirectArgumentsAt(offset, 16, at)
                 : !ReadIndirectArguments(argumentsBufferID, offset, arguments))
        return;
    int firstIndex = 0;
    bool readsMissing = false;
    if (!PrepareDraw(nullptr, nullptr, 0, firstIndex, readsMissing))
        return;
    if (indirect)
    {
        found->second->MarkUsed();
        m_Command.renderEncoder->drawPrimitives(MetalPrimitive(topology), found->second->GetStorage().buffer, at);
        return;
    }
    // Vertex count, instance count, first vertex.
    m_Command.renderEncoder->drawPrimitives(MetalPrimitive(topology), arguments[2], arguments[0],
                                            arguments[1] == 0 ? 1u : arguments[1]);
}

void GfxDeviceMetal::DrawBuffersIndirect(GfxBuffer* indexBuffer, GfxBuffer* const* vertexBuffers, int streamCount,
                                         VertexDeclaration* vertexDeclaration, uint32_t inputMask, int topology,
                                         ComputeBufferID argumentsBufferID, uint32_t offset)
{
    (void)inputMask; // the vertex program's attribute map says which channels it reads
    auto found = m_ComputeBuffers.find(argumentsBufferID);
    if (vertexDeclaration == nullptr || found == m_ComputeBuffers.end())
        return;
    uint32_t arguments[3] = {0, 0, 0};
    const bool indirect = GetGraphicsCaps().metalHasIndirectArguments;
    // Indexed arguments are five words, the others four.
    size_t at = 0;
    if (indirect ? !found->second->IndirectArgumentsAt(offset, indexBuffer != nullptr ? 20 : 16, at)
                 : !ReadIndirectArguments(argumentsBufferID, offset, arguments))
        return;
    int firstIndex = 0;
    bool readsMissing = false;
    if (!PrepareDraw(vertexDeclaration, nullptr, streamCount, firstIndex, readsMissing))
        return;
    MTLRenderCommandEncoder& encoder = *m_Command.renderEncoder;
    // The binds below don't go through m_BoundStreams. Without forgetting the records first, a
    // later DrawBuffers could take a replaced buffer for still bound and skip its own bind.
    ForgetBoundStreams();
    for (int j = 0; vertexBuffers != nullptr && j < streamCount && j < 4; ++j)
        if (auto* buffer = static_cast<BufferMetal*>(vertexBuffers[j]))
        {
            buffer->MarkUsed();
            encoder.setVertexBuffer(buffer->GetStorage().buffer, buffer->GetStorage().offset,
                                    static_cast<uint32_t>(firstIndex + j));
        }
    if (readsMissing)
        encoder.setVertexBuffer(m_DefaultVertexStream, 0, static_cast<uint32_t>(firstIndex + 4));
    // Casting null gives null, so indices also decides between the indexed and the plain draw
    // below.
    auto* indices = static_cast<BufferMetal*>(indexBuffer);
    if (indices != nullptr)
        indices->MarkUsed();
    if (indirect)
    {
        found->second->MarkUsed();
        const MetalScratchAllocation& storage = found->second->GetStorage();
        if (indices != nullptr)
            encoder.drawIndexedPrimitives(MetalPrimitive(topology), kMTLIndexTypeUInt16, indices->GetStorage().buffer,
                                          indices->GetStorage().offset, storage.buffer, at);
        else
            encoder.drawPrimitives(MetalPrimitive(topology), storage.buffer, at);
        return;
    }
    if (indices != nullptr) // index count, instance count
        encoder.drawIndexedPrimitives(MetalPrimitive(topology), arguments[0], kMTLIndexTypeUInt16,
                                      indices->GetStorage().buffer, indices->GetStorage().offset,
                                      arguments[1] == 0 ? 1u : arguments[1]);
    else // vertex count, instance count, first vertex
        encoder.drawPrimitives(MetalPrimitive(topology), arguments[2], arguments[0],
                               arguments[1] == 0 ? 1u : arguments[1]);
}

void GfxDeviceMetal::DrawProceduralIndexed(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                                           int firstIndex)
{
    auto* indices = static_cast<BufferMetal*>(indexBuffer);
    if (indices == nullptr || indexCount <= 0)
        return;
    // first receives the vertex buffer slot from PrepareDraw; the parameter firstIndex is a
    // position in the index buffer, and the two are unrelated.
    int first = 0;
    bool readsMissing = false;
    if (!PrepareDraw(nullptr, nullptr, 0, first, readsMissing))
        return;
    indices->MarkUsed();
    const uint32_t instances = instanceCount <= 0 ? 1u : static_cast<uint32_t>(instanceCount);
    // firstIndex counts indices, so it is doubled into bytes: 6 becomes 12. A negative position
    // starts at the buffer's beginning.
    m_Command.renderEncoder->drawIndexedPrimitives(
        MetalPrimitive(topology), static_cast<uint32_t>(indexCount), kMTLIndexTypeUInt16, indices->GetStorage().buffer,
        indices->GetStorage().offset + static_cast<size_t>(std::max(firstIndex, 0)) * 2, instances);
    CountDraw(topology, indexCount, instanceCount, true);
}

void GfxDeviceMetal::DrawProceduralIndexedIndirect(int topology, GfxBuffer* indexBuffer,
                                                   ComputeBufferID argumentsBufferID, uint32_t offset)
{
    auto* indices = static_cast<BufferMetal*>(indexBuffer);
    auto found = m_ComputeBuffers.find(argumentsBufferID);
    // Indexed arguments are five words.
    size_t at = 0;
    // All refusals happen before PrepareDraw, which may open a pass, so a refused draw leaves the
    // encoder and its state untouched.
    if (indices == nullptr || found == m_ComputeBuffers.end() || !found->second->IndirectArgumentsAt(offset, 20, at))
        return;
    int first = 0;
    bool readsMissing = false;
    if (!PrepareDraw(nullptr, nullptr, 0, first, readsMissing))
        return;
    indices->MarkUsed();
    found->second->MarkUsed();
    m_Command.renderEncoder->drawIndexedPrimitives(MetalPrimitive(topology), kMTLIndexTypeUInt16,
                                                   indices->GetStorage().buffer, indices->GetStorage().offset,
                                                   found->second->GetStorage().buffer, at);
}
