/*
 * Binds GLSL programs, keeps their built-in matrices current and submits direct, instanced,
 * indexed and indirect draws to GL. SetShadersOnRenderThread records the program, its parameters
 * and its matrix slots in device state, and the parameter uploads and draws read them from there.
 * Draw entry points that pass their argument checks run PrepareForDraw, which settles framebuffer
 * work, uploads changed matrices and commits uniform buffers before the GL call. DrawBuffers also
 * updates the frame statistics for each range. Quad topology goes through the preparation but is
 * not sent to GL.
 */
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GLES/FramebufferCacheGLES.h"
#include "Runtime/GfxDevice/GLES/GLESIncludes.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GLES/UniformBufferSetGLES.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <algorithm>
#include <climits>

namespace
{
constexpr int kGLProgramPointSizeCapabilityGLES = 16;

// Feeds the statistics only. Integer division drops an incomplete last primitive, so 7
// triangle-list vertices count as 2 triangles, while a strip of 5 vertices gives 3.
int PrimitiveCountGLES(int topology, int count)
{
    switch (topology)
    {
    case kPrimitiveTriangles:
        return count / 3;
    case kPrimitiveTriangleStrip:
        return count > 2 ? count - 2 : 0;
    case kPrimitiveQuads:
        // A quad counts as two triangles. Dividing first keeps a partial quad out: 10 vertices
        // give 10 / 4 * 2 = 4, not 5.
        return count / 4 * 2;
    case kPrimitiveLines:
        return count / 2;
    case kPrimitiveLineStrip:
        return count > 1 ? count - 1 : 0;
    case kPrimitivePoints:
        return count;
    default:
        return 0;
    }
}
} // namespace

// ---- Shader binding ----

void GfxDeviceGLES::ClearMatrixSlots()
{
    for (BuiltinMatrixSlotGLES& slot : m_MatrixSlots)
        slot = BuiltinMatrixSlotGLES();
}

// A program is accepted only if it is of the GLSL kind and supported. Otherwise program 0 is bound
// and the recorded state stays null, which the other methods here take as "no shader".
void GfxDeviceGLES::SetShadersOnRenderThread(GpuProgram* const* programs, const GpuProgramParameters* const* params,
                                             const uint8_t* const* values)
{
    // GLES binds one program, the vertex stage's, built from the whole GLSL text.
    GpuProgram* program = programs[kShaderVertex];
    const GpuProgramParameters* programParams = params[kShaderVertex];
    // Everything from the previous program is dropped first, so the early return for null
    // parameters cannot leave old slots marked present.
    ClearMatrixSlots();
    m_State.program = nullptr;
    m_State.programParams = nullptr;
    m_VertexInputProgram = nullptr;
    if (program != nullptr && program->m_ImplementationKind == GlslGpuProgramGLES::kImplementationGlsl &&
        program->IsSupported())
    {
        // The kind check above is what makes this downcast valid. Later casts of m_State.program
        // depend on it too, so the field must not be given a program that skipped the check.
        GlslGpuProgramGLES& glsl = static_cast<GlslGpuProgramGLES&>(*program);
        if (programParams != nullptr && values[kShaderVertex] != nullptr)
            glsl.ApplyParameters(UploadTargets(), *programParams, values[kShaderVertex]);
        else
            glsl.Bind(m_Api);
        m_State.program = program;
        m_State.programParams = programParams;
        // Read after the apply or bind call. With a GL program of 0 there is no vertex input
        // program, and DrawBuffers then binds streams with an empty channel mask and null
        // locations.
        m_VertexInputProgram = glsl.GetGLProgram() != 0 ? &glsl : nullptr;
    }
    else
    {
        m_Api.UseProgram(0, false);
    }
    // The new program has not received the current world matrix, so the next PrepareForDraw must
    // upload it even if the matrix itself did not change.
    m_State.perDrawUniformsDirty = true;
    if (m_State.programParams == nullptr)
        return;
    for (int i = 0; i < kBuiltinMatrixSlotCountGLES; ++i)
    {
        const GpuPerDrawMatrixSlot& source = m_State.programParams->perDraw[i];
        BuiltinMatrixSlotGLES& slot = m_MatrixSlots[i];
        // A negative location means the program does not use this matrix, and UploadBuiltinMatrix
        // skips the slot.
        slot.present = source.location >= 0;
        // A matrix inside a uniform block is written into the block's buffer (reserved here).
        slot.constantBuffer = slot.present && m_State.uniformBuffers != nullptr
                                  ? FindPerDrawMatrixBufferGLES(*m_State.uniformBuffers, *m_State.programParams, source)
                                  : -1;
    }
}

// Built afresh for each call, so it carries the uniform buffer set current at that moment. The
// pointers are borrowed from the device.
GlslUploadTargetsGLES GfxDeviceGLES::UploadTargets()
{
    GlslUploadTargetsGLES targets;
    targets.gl = &m_Api;
    targets.constantBuffers = m_State.uniformBuffers;
    targets.textureDevice = this;
    return targets;
}

void GfxDeviceGLES::ApplyShaderProperties(const ShaderPropertySheet& properties)
{
    if (m_State.program == nullptr || m_State.programParams == nullptr)
        return;
    // Only what the sheet holds is uploaded; the rest of the program's values stay as they are.
    m_GivenValues.clear();
    // The scratch block is a member shared by successive calls, and the clear above keeps one
    // sheet's values out of the next upload.
    if (!PrepareGivenValues(*m_State.programParams, properties, m_GivenValues) || m_GivenValues.empty())
        return;
    static_cast<GlslGpuProgramGLES*>(m_State.program)
        ->ApplyParameters(UploadTargets(), *m_State.programParams, m_GivenValues.data());
}

void GfxDeviceGLES::UpdateConstantBuffer(int id, size_t size, const void* data)
{
    // SetData takes an int, so a size above the largest 32-bit int would turn negative in the
    // cast. Such an update is dropped without an error.
    if (m_State.uniformBuffers != nullptr && size <= 0x7FFFFFFF)
        m_State.uniformBuffers->SetData(id, static_cast<int>(size), data);
}

bool GfxDeviceGLES::IsShaderActive(int stage)
{
    return m_State.program != nullptr && static_cast<const GlslGpuProgramGLES*>(m_State.program)->HasStage(stage);
}

void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program)
{
    // References are cleared before the base class call, so no later draw reaches a destroyed
    // program through them. The two pointers are tested separately because m_VertexInputProgram
    // can be null while m_State.program is set.
    if (program != nullptr && program == m_State.program)
    {
        m_State.program = nullptr;
        m_State.programParams = nullptr;
        ClearMatrixSlots();
    }
    if (program != nullptr && program == m_VertexInputProgram)
        m_VertexInputProgram = nullptr;
    GfxThreadableDevice::DestroyGpuProgram(program);
}

// ---- Per-draw preparation ----

void GfxDeviceGLES::UploadBuiltinMatrix(int slotIndex, const Matrix4x4f& matrix)
{
    // One index addresses the slot, the program's perDraw entry and the upload counter alike.
    // PrepareForDraw uses 0 for world, 1 for its inverse, 2 for view, 3 for inverse view, 4 for
    // projection and 5 for view-projection.
    const BuiltinMatrixSlotGLES& slot = m_MatrixSlots[slotIndex];
    if (!slot.present || m_State.programParams == nullptr)
        return;
    UploadPerDrawMatrixGLES(m_Api, m_State.uniformBuffers, slot.constantBuffer,
                            m_State.programParams->perDraw[slotIndex], matrix.GetPtr());
    ++m_MatrixUploads[slotIndex];
}

namespace
{
// Stencil that a draw neither tests against nor writes.
bool IsStencilInertGLES(const CachedStencilStateGLES* state)
{
    // With no stencil state nothing can be proved, so the answer is the cautious one, which makes
    // a deferred stencil clear happen.
    if (state == nullptr)
        return false;
    const GLStencilRecord& r = state->record;
    if (r.values[0] != GL_ALWAYS || r.values[4] != GL_ALWAYS)
        return false;
    if (r.description[2] == 0)
        return true;
    // Entries 0 and 4 are the two compare functions tested above; the others are operations, and
    // one that is not GL_KEEP could change the buffer.
    for (int i : {1, 2, 3, 5, 6, 7})
    {
        if (r.values[i] != GL_KEEP)
            return false;
    }
    return true;
}
} // namespace

// Carries out a deferred clear only if this draw could depend on it. Example: with a pending depth
// clear to 1, depth writes off and GL_LEQUAL, the clear stays deferred and the draw uses
// GL_ALWAYS. With GL_LESS, or a clear to 0.5, the clear is made first.
void GfxDeviceGLES::SettleDeferredClearForDraw(FramebufferCacheGLES& cache)
{
    float clearDepth = 1.0f;
    const uint32_t deferred = cache.GetDeferredClear(&clearDepth);
    bool always = false;
    if (deferred != 0)
    {
        const CachedDepthStateGLES* depth = m_State.depth;
        bool needed = depth == nullptr;
        if (!needed && (deferred & GL_DEPTH_BUFFER_BIT))
        {
            // A fragment's window depth is at most 1, so LEQUAL against a clear to 1 passes every one.
            if (depth->write)
                needed = true;
            else if (depth->glFunc == GL_LEQUAL && clearDepth == 1.0f)
                always = true;
            else if (depth->glFunc != GL_ALWAYS)
                needed = true;
        }
        // With the stencil test disabled GL neither reads nor writes stencil, so the clear can
        // wait whatever the stencil state says.
        if (!needed && (deferred & GL_STENCIL_BUFFER_BIT) && m_Api.IsEnabledCached(kGLStencilTest) &&
            !IsStencilInertGLES(m_State.stencil))
            needed = true;
        if (needed)
        {
            // The stencil check can force the clear after the depth check has already chosen
            // GL_ALWAYS. Once the buffer is really cleared, the state's own depth function has to
            // apply again.
            cache.MakeDeferredClear();
            always = false;
        }
    }
    // GL is touched only when the override starts or ends, and ending it restores the function
    // from the depth state. m_DepthFuncAlways must therefore match what was last sent.
    if (always != m_DepthFuncAlways && m_State.depth != nullptr)
    {
        m_DepthFuncAlways = always;
        m_Api.gl.glDepthFunc(always ? GL_ALWAYS : m_State.depth->glFunc);
    }
}

void GfxDeviceGLES::PrepareForDraw()
{
    FramebufferCacheGLES& cache = GetFramebufferCacheGLES();
    // Pending framebuffer changes go first, so the deferred clear is queried after they have been
    // applied.
    cache.ApplyPending(true);
    SettleDeferredClearForDraw(cache);
    if (m_WorldViewDirty)
        GetWorldViewMatrix();
    if (m_State.perDrawUniformsDirty)
    {
        UploadBuiltinMatrix(0, m_WorldMatrix);
        // The inverse is computed only if the program reads it, which spares a matrix inversion on
        // other draws.
        if (m_MatrixSlots[1].present)
        {
            Matrix4x4f inverse;
            Matrix4x4f::InvertAffineTransform(m_WorldMatrix, inverse);
            UploadBuiltinMatrix(1, inverse);
        }
    }
    const uint32_t changed = GetTransformDirtyFlags();
    if (changed != 0)
    {
        const BuiltinShaderParamValues& b = GetBuiltinParamValues();
        const auto builtin = [&](int index) -> const Matrix4x4f&
        { return *reinterpret_cast<const Matrix4x4f*>(b.matrices[index]); };
        if (changed & kGfxViewChanged)
        {
            UploadBuiltinMatrix(2, builtin(kBuiltinMatrixView));
            UploadBuiltinMatrix(3, builtin(kBuiltinMatrixInvView));
        }
        if (changed & kGfxProjectionChanged)
            UploadBuiltinMatrix(4, builtin(kBuiltinMatrixProjection));
        // View-projection depends on both matrices, so it is uploaded whichever flag is set.
        UploadBuiltinMatrix(5, builtin(kBuiltinMatrixViewProj));
        ClearTransformDirtyFlags();
    }
    m_State.perDrawUniformsDirty = false;
    // The matrix uploads above may write into uniform block buffers, so the commit has to follow
    // them.
    if (m_State.uniformBuffers != nullptr)
        m_State.uniformBuffers->Commit();
    BindRandomWriteTargetsGLES();
    FlushBarriersGLES();
}

// ---- Draw submission ----

void GfxDeviceGLES::CountDraw(int topology, int count, int instances, bool firstOfCall)
{
    // Non-instanced draws may pass 0 instances and still count once. For 6 triangle-list vertices
    // and 3 instances, 6 primitives and 18 vertices are added.
    const int copies = instances < 1 ? 1 : instances;
    const int primitives = PrimitiveCountGLES(topology, count) * copies;
    GfxDeviceStats& stats = GetFrameStats();
    stats.renderThread.drawCalls++;
    stats.renderThread.primitives += static_cast<uint32_t>(primitives);
    stats.renderThread.primitivesSecond += static_cast<uint32_t>(primitives);
    stats.renderThread.vertices += static_cast<uint32_t>(count * copies);
    // One batch per DrawBuffers call.
    if (firstOfCall)
        stats.renderThread.drawCallsSecond++;
}

void GfxDeviceGLES::DrawBuffers(GfxBuffer* indexBuffer, GfxBuffer* const* vertexBuffers, const int* strides,
                                int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                                VertexDeclaration* declaration)
{
    if (declaration == nullptr || ranges == nullptr || rangeCount <= 0)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Default vertex data for channels the mesh lacks is sized for the most vertices a draw reads.
    int maxVertex = 0;
    // The unsigned count is clamped before the cast, so a huge value cannot become negative and
    // lose the comparison.
    for (int i = 0; i < rangeCount; ++i)
        maxVertex = std::max(maxVertex, static_cast<int>(std::min<uint32_t>(ranges[i].vertexCount, INT_MAX)));
    const uint32_t channels = m_VertexInputProgram != nullptr ? m_VertexInputProgram->GetChannelMask() : 0;
    const int8_t* locations = m_VertexInputProgram != nullptr ? m_VertexInputProgram->GetChannelLocations() : nullptr;
    const bool baseVertexDraws = caps.glesHasBaseVertex;
    // With base vertex support one binding at vertex 0 serves all ranges, and each draw passes its
    // own base vertex.
    if (baseVertexDraws)
        BindVertexStreams(channels, declaration, vertexBuffers, strides, streamCount, 0, maxVertex, locations);
    PrepareForDraw();
    if (indexBuffer != nullptr && !BindIndexBuffer(indexBuffer))
        return;
    // Remembers the base the streams point at, so consecutive ranges with the same base share a
    // binding. Bases 0, 0, 100 cause two binds.
    int64_t boundBaseVertex = -1;
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& r = ranges[i];
        int baseVertex = static_cast<int>(r.baseVertex);
        if (!baseVertexDraws)
        {
            // Attributes re-pointed per base vertex; the draw itself then starts at 0.
            if (boundBaseVertex != baseVertex)
            {
                BindVertexStreams(channels, declaration, vertexBuffers, strides, streamCount, baseVertex, maxVertex,
                                  locations);
                boundBaseVertex = baseVertex;
            }
            baseVertex = 0;
        }
        const int instances = static_cast<int>(r.instanceCount);
        // Program point size is a desktop switch (ES always takes gl_PointSize; enabling it there is
        // an invalid-enum error).
        const bool points =
            r.topology == kPrimitivePoints && caps.glesAtLeastES3Draw && IsGLDesktopLevel(m_Api.GetLevel());
        if (points)
            m_Api.Enable(kGLProgramPointSizeCapabilityGLES);
        int count = 0;
        // Quads have no GL mode: they are counted but never reach GL.
        if (indexBuffer != nullptr)
        {
            count = static_cast<int>(r.indexCount);
            // Indexed draws start at a byte offset into the index buffer, whereas array draws
            // start at a vertex number.
            if (r.topology != kPrimitiveQuads)
                m_Api.DrawElements(r.topology, r.firstIndexByte, count, baseVertex, instances);
        }
        else
        {
            count = static_cast<int>(r.vertexCount);
            if (r.topology != kPrimitiveQuads)
                m_Api.DrawArrays(r.topology, static_cast<int>(r.firstVertex), count, instances);
        }
        // Switched off right after the draw, so the capability does not carry over to later ranges
        // or calls.
        if (points)
            m_Api.Disable(kGLProgramPointSizeCapabilityGLES);
        CountDraw(r.topology, count, instances, i == 0);
    }
    // Marked once after the loop, since all ranges draw with the uniform data committed in
    // PrepareForDraw.
    if (m_State.uniformBuffers != nullptr)
        m_State.uniformBuffers->MarkUsed();
    AfterDrawBuffers();
}

void GfxDeviceGLES::DrawBuffersIndirect(GfxBuffer* indexBuffer, GfxBuffer* const* vertexBuffers, int streamCount,
                                        VertexDeclaration* declaration, uint32_t channelMask, int topology,
                                        ComputeBufferID argsBuffer, uint32_t byteOffset)
{
    if (declaration == nullptr || !GetGraphicsCaps().glesHasDrawIndirect)
        return;
    // Arguments: 4 words for arrays, 5 for elements.
    const uint32_t arguments = PrepareIndirectArgumentsGLES(argsBuffer, byteOffset, indexBuffer != nullptr ? 20 : 16);
    // Checked ahead of the stream binding and PrepareForDraw, so a failed argument buffer causes
    // neither stream changes nor a deferred clear.
    if (arguments == 0)
        return;
    // Vertex counts live in the argument buffer and are not known here, hence the 0 for the
    // highest vertex.
    BindVertexStreams(channelMask, declaration, vertexBuffers, nullptr, streamCount, 0, 0,
                      m_VertexInputProgram != nullptr ? m_VertexInputProgram->GetChannelLocations() : nullptr);
    PrepareForDraw();
    if (topology == kPrimitiveQuads)
        return;
    if (indexBuffer != nullptr)
    {
        if (BindIndexBuffer(indexBuffer))
            m_Api.DrawElementsIndirect(topology, arguments, byteOffset);
    }
    else
        m_Api.DrawArraysIndirect(topology, arguments, byteOffset);
}

// Binds no vertex streams or index buffer. A vertexCount of 0 or less still runs the preparation
// but draws nothing.
void GfxDeviceGLES::DrawNullGeometry(int topology, int vertexCount, int instanceCount)
{
    PrepareForDraw();
    if (topology != kPrimitiveQuads && vertexCount > 0)
        m_Api.DrawArrays(topology, 0, vertexCount, instanceCount);
}

void GfxDeviceGLES::DrawNullGeometryIndirect(int topology, ComputeBufferID argsBuffer, uint32_t offset)
{
    if (!GetGraphicsCaps().glesHasDrawIndirect)
        return;
    // 16 bytes are the four 32-bit words of an array draw.
    const uint32_t arguments = PrepareIndirectArgumentsGLES(argsBuffer, offset, 16);
    if (arguments == 0)
        return;
    PrepareForDraw();
    if (topology != kPrimitiveQuads)
        m_Api.DrawArraysIndirect(topology, arguments, offset);
}

void GfxDeviceGLES::DrawProceduralIndexed(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                                          int startIndex)
{
    // A negative start must be refused here, because the size_t cast below would turn it into an
    // enormous offset.
    if (indexBuffer == nullptr || indexCount <= 0 || startIndex < 0)
        return;
    PrepareForDraw();
    if (!BindIndexBuffer(indexBuffer))
        return;
    // The byte offset counts two bytes per index, so startIndex 30 begins at byte 60. Widening
    // before the multiplication avoids int overflow.
    if (topology != kPrimitiveQuads)
        m_Api.DrawElements(topology, static_cast<size_t>(startIndex) * 2, indexCount, 0, instanceCount);
}

void GfxDeviceGLES::DrawProceduralIndexedIndirect(int topology, GfxBuffer* indexBuffer, ComputeBufferID argsBuffer,
                                                  uint32_t offset)
{
    if (indexBuffer == nullptr || !GetGraphicsCaps().glesHasDrawIndirect)
        return;
    // An indexed draw takes five 32-bit argument words, so 20 bytes are needed from offset
    // onwards.
    const uint32_t arguments = PrepareIndirectArgumentsGLES(argsBuffer, offset, 20);
    if (arguments == 0)
        return;
    PrepareForDraw();
    if (BindIndexBuffer(indexBuffer) && topology != kPrimitiveQuads)
        m_Api.DrawElementsIndirect(topology, arguments, offset);
}

DynamicVBO* GfxDeviceGLES::CreateDynamicVBO()
{
    return CreateGenericDynamicVBO(*this, GetGraphicsCaps());
}
