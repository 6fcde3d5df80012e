// The state cache of GLWrapperGLES: each setter compares with what it last set and skips the GL call
// when nothing changes (while caching is on).
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"

#include <cstring>
#include <initializer_list>

// Turns a handle into the name to pass to GL in the current context. Framebuffers and vertex
// arrays carry their context because GL does not share them between contexts, so the same number
// can mean a different object elsewhere.
uint32_t GLWrapperGLES::ContextName(const GLObjectHandle& handle) const
{
    // A name made in another context is passed as 0xFFFFFFFF: GL then refuses a bind and ignores a
    // delete instead of touching an unrelated object of this context.
    if (handle.name != 0 && handle.context != m_Context)
        return kInvalidGLName;
    // Name 0 passes through whatever context it carries, so the default object can be bound with a
    // handle such as {0, 0xFFFFFFFF}.
    return handle.name;
}

// Only stores the handles. ResetState reads them when it rebinds the defaults, and falls back to
// name 0 in the current context if this was not called before.
void GLWrapperGLES::SetDefaultHandles(GLObjectHandle framebuffer, GLObjectHandle vertexArray)
{
    m_DefaultFramebuffer = framebuffer;
    m_DefaultVertexArray = vertexArray;
    m_DefaultHandlesSet = true;
}

// Records and issues without comparing, as do the other setters ending in Now. The record and the
// GL call must stay paired, or later comparisons work from a false state.
void GLWrapperGLES::EnableNow(int capability)
{
    // One bit per capability index, so the index must lie in 0 to 31. Index 3, for example, sets
    // bit value 8.
    m_EnabledCapabilities |= 1u << capability;
    gl.glEnable(GLEnumTablesGLES::EnableCapability(capability));
}

void GLWrapperGLES::DisableNow(int capability)
{
    m_EnabledCapabilities &= ~(1u << capability);
    gl.glDisable(GLEnumTablesGLES::EnableCapability(capability));
}

// Mode 0 turns culling off, 1 culls front faces and 2 culls back faces. Another value is recorded
// but changes nothing in GL.
void GLWrapperGLES::SetCullModeNow(int mode)
{
    m_CullMode = mode;
    if (mode == 0)
        Disable(kGLCullFace);
    else if (mode == 1 || mode == 2)
    {
        // The face is chosen before culling is enabled. Going through Enable and Disable keeps the
        // capability bits in step with GL.
        gl.glCullFace(mode == 1 ? GL_FRONT : GL_BACK);
        Enable(kGLCullFace);
    }
}

// Does nothing on OpenGL ES or where glPolygonMode was not loaded, and then leaves m_Wireframe
// untouched too.
void GLWrapperGLES::SetWireframe(bool on)
{
    if (!m_Caps->glesIsDesktop || gl.glPolygonMode == nullptr)
        return;
    if (m_Caching && m_Wireframe == on)
        return;
    // Line-mode polygons take their depth offset from a separate GL switch, not from the fill one,
    // so it is switched together with the polygon mode.
    m_Wireframe = on;
    if (on)
        Enable(kGLPolygonOffsetLine);
    else
        Disable(kGLPolygonOffsetLine);
    gl.glPolygonMode(GL_FRONT_AND_BACK, on ? GL_LINE : GL_FILL);
}

void GLWrapperGLES::SetClipDistances(uint32_t mask)
{
    if (!m_Caps->glesHasClipDistance)
        return;
    // XOR leaves just the bits that differ. With 0b0011 cached and 0b0110 requested, changed is
    // 0b0101: distance 0 is disabled, distance 2 enabled and distance 1 left alone. With caching
    // off, 0xFF forces all eight to be sent.
    const uint32_t changed = m_Caching ? (mask ^ m_ClipDistances) : 0xFFu;
    for (uint32_t bit = 0; bit < 8; ++bit)
    {
        if (!(changed & (1u << bit)))
            continue;
        if (mask & (1u << bit))
            gl.glEnable(GL_CLIP_DISTANCE0_EXT + bit);
        else
            gl.glDisable(GL_CLIP_DISTANCE0_EXT + bit);
    }
    m_ClipDistances = mask;
}

void GLWrapperGLES::SetPatchVertices(int count)
{
    if (m_Caching && m_PatchVertices == count)
        return;
    // The count is recorded even when glPatchParameteri is absent, so the cache behaves the same
    // with or without tessellation support.
    m_PatchVertices = count;
    if (gl.glPatchParameteri != nullptr)
        gl.glPatchParameteri(GL_PATCH_VERTICES, count);
}

// Applies a packed stencil description: byte 0 enables the test, 1 is the read mask, 2 the write
// mask, 4 to 7 describe the front face and 8 to 11 the back face.
void GLWrapperGLES::SetStencilState(const uint8_t* description, uint32_t reference)
{
    // Descriptions are told apart by address, not by content, so the bytes behind a pointer must
    // not change while it is the current one. This check ignores m_Caching; ResetState forces a
    // resend by setting m_StencilState to null.
    if (description == nullptr || (m_StencilState == description && m_StencilReference == reference))
        return;
    m_StencilState = description;
    m_StencilReference = reference;
    if (description[0])
        Enable(kGLStencilTest);
    else
        Disable(kGLStencilTest);
    const GLuint readMask = description[1];
    gl.glStencilFuncSeparate(GL_FRONT, GLEnumTablesGLES::CompareFunction(description[4]), static_cast<GLint>(reference),
                             readMask);
    // GL takes the operations in the order stencil fail, depth fail, pass, while the description
    // stores pass first. That is why the indices run 6, 7, 5 here and 10, 11, 9 for the back face.
    gl.glStencilOpSeparate(GL_FRONT, GLEnumTablesGLES::StencilOperation(description[6]),
                           GLEnumTablesGLES::StencilOperation(description[7]),
                           GLEnumTablesGLES::StencilOperation(description[5]));
    gl.glStencilFuncSeparate(GL_BACK, GLEnumTablesGLES::CompareFunction(description[8]), static_cast<GLint>(reference),
                             readMask);
    gl.glStencilOpSeparate(GL_BACK, GLEnumTablesGLES::StencilOperation(description[10]),
                           GLEnumTablesGLES::StencilOperation(description[11]),
                           GLEnumTablesGLES::StencilOperation(description[9]));
    // glStencilMask sets the write mask of both faces at once.
    gl.glStencilMask(description[2]);
}

// usesPatches is kept with the program because the draw methods read it to choose the primitive
// mode.
void GLWrapperGLES::UseProgramNow(uint32_t program, bool usesPatches)
{
    m_CurrentProgram = program;
    m_ProgramUsesPatches = usesPatches;
    gl.glUseProgram(program);
}

void GLWrapperGLES::ActiveTextureNow(int unit)
{
    m_ActiveUnit = unit;
    gl.glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
}

void GLWrapperGLES::BindTextureNow(uint32_t texture, uint32_t target)
{
    // Keeps the index inside the record arrays when m_ActiveUnit is -1, the value ResetState gives
    // it before units are selected again.
    const int unit = m_ActiveUnit >= 0 && m_ActiveUnit < kGLMaxTextureUnits ? m_ActiveUnit : 0;
    m_UnitTextures[unit] = texture;
    m_UnitTargets[unit] = target;
    gl.glBindTexture(target, texture);
}

// Unbinds the texture from each tracked unit, restores the active unit, then deletes the name and
// overwrites the caller's copy.
void GLWrapperGLES::DeleteTexture(uint32_t& texture)
{
    NoteWrite();
    if (texture == 0 || texture == kInvalidGLName)
        return;
    const int previousUnit = m_ActiveUnit;
    const int units = m_Caps->maxTextureUnits < kGLMaxTextureUnits ? m_Caps->maxTextureUnits : kGLMaxTextureUnits;
    // GL drops a deleted texture from the units of the current context by itself, but the cache
    // would still hold the name. If GL later handed out the same name again, binding it would look
    // redundant and be skipped.
    for (int unit = 0; unit < units; ++unit)
    {
        if (m_UnitTextures[unit] == texture)
            BindTextureOnUnit(unit, 0, m_UnitTargets[unit]);
    }
    // Unbinding may have switched units, so the unit that was active on entry is selected again. A
    // value of -1 means none was recorded.
    if (previousUnit >= 0)
        ActiveTexture(previousUnit);
    gl.glDeleteTextures(1, &texture);
    // The invalid name makes a second call with the same variable return early.
    texture = kInvalidGLName;
}

void GLWrapperGLES::BindSampler(int unit, uint32_t sampler)
{
    if (unit < 0 || unit >= kGLMaxTextureUnits)
        return;
    if (m_Caching && m_UnitSamplers[unit] == sampler)
        return;
    m_UnitSamplers[unit] = sampler;
    gl.glBindSampler(static_cast<GLuint>(unit), sampler);
}

int GLWrapperGLES::ResolveTargetIndex(int targetIndex) const
{
    return m_Caps->glesUsesMaliWorkarounds ? targetIndex : m_Caps->glesBufferCopyMode;
}

// Returns the GL target that the index maps to, so the caller can use it for further calls on the
// buffer just bound.
uint32_t GLWrapperGLES::BindBufferNow(uint32_t buffer, int index)
{
    const uint32_t target = m_Tables.GetBufferTarget(index);
    m_BufferBindings[index] = buffer;
    gl.glBindBuffer(target, buffer);
    return target;
}

void GLWrapperGLES::UnbindBuffer(int targetIndex)
{
    const int index = ResolveTargetIndex(targetIndex);
    m_BufferBindings[index] = 0;
    gl.glBindBuffer(m_Tables.GetBufferTarget(index), 0);
}

void GLWrapperGLES::BindElementBufferNow(uint32_t buffer)
{
    m_BufferBindings[kGLElementArrayBufferIndex] = buffer;
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
}

// Each binding point has its own entry in m_BufferBindings, starting at kGLUniformBufferBase:
// point 5 is kept at base + 5. The range check confines the index to the 64 entries that
// DeleteBuffer and ResetState also walk.
void GLWrapperGLES::BindUniformBuffer(int point, uint32_t buffer)
{
    if (point < 0 || point >= 64)
        return;
    uint32_t& cached = m_BufferBindings[kGLUniformBufferBase + point];
    if (m_Caching && cached == buffer)
        return;
    cached = buffer;
    gl.glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(point), buffer);
}

// Works like BindUniformBuffer, on a block of 24 entries starting at kGLStorageBufferBase.
void GLWrapperGLES::BindStorageBuffer(int point, uint32_t buffer)
{
    if (point < 0 || point >= 24)
        return;
    uint32_t& cached = m_BufferBindings[kGLStorageBufferBase + point];
    if (m_Caching && cached == buffer)
        return;
    cached = buffer;
    gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(point), buffer);
}

void GLWrapperGLES::BindAtomicCounterBuffer(int point, uint32_t buffer)
{
    if (point < 0 || point >= 8)
        return;
    uint32_t& cached = m_BufferBindings[kGLAtomicCounterBufferBase + point];
    if (m_Caching && cached == buffer)
        return;
    cached = buffer;
    gl.glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, static_cast<GLuint>(point), buffer);
}

// Clears each tracked binding of the buffer before deleting it. A stale entry would make a later
// bind of a recycled name look redundant, as with textures.
void GLWrapperGLES::DeleteBuffer(uint32_t& buffer)
{
    if (buffer == 0 || buffer == kInvalidGLName)
        return;
    // The lambda captures the name by value, and calls GL only for targets where the cache says
    // this buffer is bound.
    auto unbind = [this, buffer](int index, uint32_t target)
    {
        if (m_BufferBindings[index] == buffer)
        {
            m_BufferBindings[index] = 0;
            gl.glBindBuffer(target, 0);
        }
    };
    unbind(kGLArrayBufferIndex, GL_ARRAY_BUFFER);
    unbind(kGLElementArrayBufferIndex, GL_ELEMENT_ARRAY_BUFFER);
    // These targets exist only with the matching feature, and binding to an unknown target raises
    // a GL error, so each is guarded by its capability.
    if (m_Caps->glesHasCopyBuffer)
    {
        unbind(kGLCopyReadBufferIndex, GL_COPY_READ_BUFFER);
        unbind(kGLCopyWriteBufferIndex, GL_COPY_WRITE_BUFFER);
    }
    if (m_Caps->hasComputeShaders)
        unbind(kGLDispatchIndirectBufferIndex, GL_DISPATCH_INDIRECT_BUFFER);
    if (m_Caps->glesHasDrawIndirect)
        unbind(kGLDrawIndirectBufferIndex, GL_DRAW_INDIRECT_BUFFER);
    struct Block
    {
        int base, count;
        GLenum target;
    };
    // The counts must match the limits in the three indexed bind methods. A smaller count here
    // would leave stale entries at the upper points.
    const Block blocks[3] = {{kGLUniformBufferBase, 64, GL_UNIFORM_BUFFER},
                             {kGLStorageBufferBase, 24, GL_SHADER_STORAGE_BUFFER},
                             {kGLAtomicCounterBufferBase, 8, GL_ATOMIC_COUNTER_BUFFER}};
    for (const Block& block : blocks)
    {
        for (int point = 0; point < block.count; ++point)
        {
            if (m_BufferBindings[block.base + point] == buffer)
            {
                m_BufferBindings[block.base + point] = 0;
                gl.glBindBufferBase(block.target, static_cast<GLuint>(point), 0);
            }
        }
    }
    gl.glDeleteBuffers(1, &buffer);
    buffer = kInvalidGLName;
}

// Stamps the new name with the current context, which lets ContextName recognise it as foreign
// after a context switch.
GLObjectHandle GLWrapperGLES::GenVertexArray()
{
    GLuint name = 0;
    gl.glGenVertexArrays(1, &name);
    return GLObjectHandle{name, m_Context};
}

void GLWrapperGLES::BindVertexArray(GLObjectHandle handle)
{
    // Two handles named 0 count as equal even if their contexts differ, since both stand for the
    // default vertex array.
    if (m_Caching && ((handle.name == 0 && m_CurrentVertexArray.name == 0) || handle == m_CurrentVertexArray))
        return;
    m_CurrentVertexArray = handle;
    if (gl.glBindVertexArray != nullptr)
        gl.glBindVertexArray(ContextName(handle));
}

// Returns false when the entry point is absent or the handle comes from another context. GL also
// answers false for a name that was generated but not yet bound.
bool GLWrapperGLES::IsVertexArray(GLObjectHandle handle)
{
    return gl.glIsVertexArray != nullptr && gl.glIsVertexArray(ContextName(handle)) == GL_TRUE;
}

void GLWrapperGLES::SetVertexAttrib(int index, uint32_t buffer, int kind, int components, int vertexFormat, int stride,
                                    const void* pointer)
{
    if (index < 0 || index >= kGLMaxVertexAttributes)
        return;
    const uint32_t bit = 1u << index;
    // The enable bit is tracked apart from the pointer record, so an attribute whose layout is
    // unchanged can still be enabled when needed.
    if (!m_Caching || !(m_EnabledAttribs & bit))
    {
        m_EnabledAttribs |= bit;
        gl.glEnableVertexAttribArray(static_cast<GLuint>(index));
    }
    // The record gathers everything the pointer call depends on, including the buffer. The same
    // layout sourced from another buffer therefore counts as a change.
    const AttribRecord record{pointer, static_cast<uint32_t>(stride), buffer,
                              GLEnumTablesGLES::PackVertexAttribute(kind, components, vertexFormat)};
    if (m_Caching && m_Attribs[index] == record)
        return;
    m_Attribs[index] = record;
    // GL latches the buffer bound to GL_ARRAY_BUFFER when the pointer is specified, so the right
    // buffer must be bound before the calls below.
    if (!m_Caching || m_BufferBindings[kGLArrayBufferIndex] != buffer)
    {
        m_BufferBindings[kGLArrayBufferIndex] = buffer;
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    }
    const GLenum type = m_Tables.GetVertexType(vertexFormat);
    // Kind 2 keeps integers as integers in the shader. Otherwise values are converted to float,
    // and kind 1 also normalises them: an unsigned byte 255 arrives as 1.0 with kind 1, and as
    // 255.0 without.
    if (kind == 2)
        gl.glVertexAttribIPointer(static_cast<GLuint>(index), components, type, stride, pointer);
    else
        gl.glVertexAttribPointer(static_cast<GLuint>(index), components, type, kind == 1 ? GL_TRUE : GL_FALSE, stride,
                                 pointer);
}

void GLWrapperGLES::DisableVertexAttrib(int index)
{
    if (index < 0 || index >= kGLMaxVertexAttributes)
        return;
    const uint32_t bit = 1u << index;
    if (m_Caching && !(m_EnabledAttribs & bit))
        return;
    m_EnabledAttribs &= ~bit;
    // Dropping the record stops the old layout from matching when the attribute is set again.
    m_Attribs[index] = AttribRecord{};
    gl.glDisableVertexAttribArray(static_cast<GLuint>(index));
}

GLObjectHandle GLWrapperGLES::GenFramebuffer()
{
    GLuint name = 0;
    gl.glGenFramebuffers(1, &name);
    return GLObjectHandle{name, m_Context};
}

// Index 0 is the draw binding and 1 the read binding; other values are reduced to their lowest
// bit.
void GLWrapperGLES::BindFramebuffer(int index, GLObjectHandle handle)
{
    index &= 1;
    // Compared whether or not caching is on.
    if ((handle.name == 0 && m_Framebuffers[index].name == 0) || handle == m_Framebuffers[index])
        return;
    NoteWrite();
    const uint32_t target = m_Tables.GetFramebufferTarget(index);
    // GL_FRAMEBUFFER binds both draw and read at once, so both entries must change together or the
    // other one would go stale.
    if (target == GL_FRAMEBUFFER)
        m_Framebuffers[0] = m_Framebuffers[1] = handle;
    else
        m_Framebuffers[index] = handle;
    gl.glBindFramebuffer(target, ContextName(handle));
}

void GLWrapperGLES::DeleteFramebuffer(GLObjectHandle& handle, GLObjectHandle fallback)
{
    NoteWrite();
    if (handle.name == 0 || handle == GLObjectHandle::Invalid())
        return;
    // The fallback cannot be the framebuffer being deleted, so it is replaced by the default one,
    // name 0.
    if (handle == fallback)
        fallback = GLObjectHandle{0, 0xFFFFFFFF};
    // Both bindings are checked because the framebuffer may be bound for drawing, reading or both.
    // If the first bind replaces both entries, the second test no longer matches.
    if (m_Framebuffers[0] == handle)
        BindFramebuffer(0, fallback);
    if (m_Framebuffers[1] == handle)
        BindFramebuffer(1, fallback);
    // For a handle from another context this is the invalid name, which GL ignores on delete; the
    // caller's handle is invalidated all the same.
    const GLuint name = ContextName(handle);
    gl.glDeleteFramebuffers(1, &name);
    handle = GLObjectHandle::Invalid();
}

void GLWrapperGLES::SetDrawBuffers(int count, const uint32_t* buffers)
{
    // OpenGL ES has no glDrawBuffer, so the array form is used there even for one buffer. The
    // single form reads buffers[0], so the array must not be empty.
    if (count > 1 || IsGLESLevel(m_Level) || gl.glDrawBuffer == nullptr)
        gl.glDrawBuffers(count, buffers);
    else
        gl.glDrawBuffer(buffers[0]);
}

uint32_t GLWrapperGLES::CreateRenderbuffer(int samples, int formatRow, int width, int height)
{
    NoteWrite();
    GLuint name = 0;
    gl.glGenRenderbuffers(1, &name);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, name);
    const GLenum internal = m_Tables.GetFormatDesc(formatRow).internalFormat;
    if (samples > 1 && m_Caps->hasMultiSample && gl.glRenderbufferStorageMultisample != nullptr)
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internal, width, height);
    else
        gl.glRenderbufferStorage(GL_RENDERBUFFER, internal, width, height);
    // The renderbuffer binding is not cached, and is left at 0 after each creation.
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return name;
}

void GLWrapperGLES::DeleteRenderbuffer(uint32_t& name)
{
    NoteWrite();
    if (name == 0 || name == kInvalidGLName)
        return;
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.glDeleteRenderbuffers(1, &name);
    name = kInvalidGLName;
}

// Copies rectangle s of source to rectangle d of destination, then restores both framebuffer
// bindings and the read buffer. The temporary is used only for a scaled copy of a multisampled
// source without scaled-blit support.
void GLWrapperGLES::BlitFramebuffer(GLObjectHandle source, int readBuffer, GLObjectHandle destination,
                                    GLObjectHandle temporary, const Rect& s, const Rect& d, int maskIndex)
{
    NoteWrite();
    const GLObjectHandle previousDraw = m_Framebuffers[0];
    const GLObjectHandle previousRead = m_Framebuffers[1];
    // GL_SAMPLES describes the draw framebuffer, so the source is bound for drawing just to ask
    // whether it is multisampled.
    BindFramebuffer(0, source);
    const bool multisampled = GetInteger(GL_SAMPLES) != 0;
    const bool sizesDiffer = s.width != d.width || s.height != d.height;
    GLenum filter = sizesDiffer ? (multisampled ? GL_SCALED_RESOLVE_FASTEST_EXT : GL_LINEAR) : GL_NEAREST;
    const GLbitfield mask = GLEnumTablesGLES::BlitMask(maskIndex);

    // The read buffer is state of the read framebuffer, so it is queried before the source is
    // bound for reading.
    const GLint previousReadBuffer = GetInteger(GL_READ_BUFFER);
    BindFramebuffer(1, source);
    if (readBuffer != 1)
    {
        // A readBuffer of 1 leaves the selection alone. A source that is the default framebuffer,
        // or belongs to another context, always uses table entry 2 instead of the requested one.
        const bool foreign = source.name == 0 || ContextName(source) != source.name;
        gl.glReadBuffer(GLEnumTablesGLES::ReadBuffer(foreign ? 2 : readBuffer));
    }
    if (sizesDiffer && multisampled && !m_Caps->glesHasBlitScaled)
    {
        // GL does not allow a plain multisample resolve to change size. A 1920x1080 source going
        // to 960x540 is first resolved 1:1 into the temporary, then scaled with linear filtering.
        // The temporary must cover the source rectangle at the same coordinates.
        BindFramebuffer(0, temporary);
        gl.glBlitFramebuffer(s.x, s.y, s.x + s.width, s.y + s.height, s.x, s.y, s.x + s.width, s.y + s.height, mask,
                             GL_NEAREST);
        BindFramebuffer(1, temporary);
        BindFramebuffer(0, destination);
        gl.glBlitFramebuffer(s.x, s.y, s.x + s.width, s.y + s.height, d.x, d.y, d.x + d.width, d.y + d.height, mask,
                             GL_LINEAR);
    }
    else
    {
        BindFramebuffer(0, destination);
        gl.glBlitFramebuffer(s.x, s.y, s.x + s.width, s.y + s.height, d.x, d.y, d.x + d.width, d.y + d.height, mask,
                             filter);
    }
    // The read framebuffer comes back before its read buffer, since glReadBuffer acts on whichever
    // framebuffer is bound for reading.
    BindFramebuffer(1, previousRead);
    if (readBuffer != 1)
        gl.glReadBuffer(static_cast<GLenum>(previousReadBuffer));
    BindFramebuffer(0, previousDraw);
}

void GLWrapperGLES::Blit(GLObjectHandle source, int readBuffer, GLObjectHandle destination, int width, int height,
                         int maskIndex)
{
    if (!m_Caps->glesHasFramebufferBlit)
        return;
    const Rect rect{0, 0, width, height};
    // Source and destination share one rectangle, so the sizes never differ and the empty
    // temporary handle is not used.
    BlitFramebuffer(source, readBuffer, destination, GLObjectHandle{0, 0xFFFFFFFF}, rect, rect, maskIndex);
}

void GLWrapperGLES::GetFramebufferBits(int32_t bits[10])
{
    const GLenum names[6] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS};
    for (int i = 0; i < 6; ++i)
        bits[i] = GetInteger(names[i]);
    // Counts that the context does not support are reported as 0 without querying, because an
    // unknown enum would raise a GL error.
    bits[6] = m_Caps->hasMultiSample ? GetInteger(GL_SAMPLES) : 0;
    bits[7] = m_Caps->hasMultiSample ? GetInteger(GL_SAMPLE_BUFFERS) : 0;
    bits[8] = m_Caps->glesHasCoverageSample ? GetInteger(GL_COVERAGE_SAMPLES_NV) : 0;
    bits[9] = m_Caps->glesHasCoverageSample ? GetInteger(GL_COVERAGE_BUFFERS_NV) : 0;
}

int32_t GLWrapperGLES::GetInteger(uint32_t pname)
{
    // Starting at 0 gives a defined result when the entry point is absent or GL rejects the query
    // and writes nothing.
    GLint value = 0;
    if (gl.glGetIntegerv != nullptr)
        gl.glGetIntegerv(pname, &value);
    return value;
}

void GLWrapperGLES::DrawArrays(int topology, int first, int count, int instances)
{
    NoteWrite();
    // A program with tessellation accepts only patches, so its flag overrides the requested
    // topology.
    const GLenum mode = m_ProgramUsesPatches ? GL_PATCHES : GLEnumTablesGLES::Topology(topology);
    // Instance counts of 0 and 1 both take the plain call and draw once.
    if (instances >= 2 && m_Caps->hasInstancing)
        gl.glDrawArraysInstanced(mode, first, count, instances);
    else
        gl.glDrawArrays(mode, first, count);
}

void GLWrapperGLES::DrawElements(int topology, size_t byteOffset, int count, int baseVertex, int instances)
{
    NoteWrite();
    const GLenum mode = m_ProgramUsesPatches ? GL_PATCHES : GLEnumTablesGLES::Topology(topology);
    // Indices come from the bound element buffer, so GL reads this pointer argument as a byte
    // offset into it. They are 16-bit: index 6 starts at byte 12.
    const void* offset = reinterpret_cast<const void*>(byteOffset);
    const bool instanced = instances >= 2 && m_Caps->hasInstancing;
    if (baseVertex != 0 && m_Caps->glesHasBaseVertex)
    {
        if (instanced)
            gl.glDrawElementsInstancedBaseVertex(mode, count, GL_UNSIGNED_SHORT, offset, instances, baseVertex);
        else
            gl.glDrawElementsBaseVertex(mode, count, GL_UNSIGNED_SHORT, offset, baseVertex);
    }
    else if (instanced)
        gl.glDrawElementsInstanced(mode, count, GL_UNSIGNED_SHORT, offset, instances);
    else
        gl.glDrawElements(mode, count, GL_UNSIGNED_SHORT, offset);
}

void GLWrapperGLES::DrawArraysIndirect(int topology, uint32_t argumentBuffer, size_t byteOffset)
{
    NoteWrite();
    // The indirect draw reads its arguments from the buffer bound to this target, so the binding
    // must be in place before the call; byteOffset locates the arguments inside it.
    if (!m_Caching || m_BufferBindings[kGLDrawIndirectBufferIndex] != argumentBuffer)
    {
        m_BufferBindings[kGLDrawIndirectBufferIndex] = argumentBuffer;
        gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, argumentBuffer);
    }
    const GLenum mode = m_ProgramUsesPatches ? GL_PATCHES : GLEnumTablesGLES::Topology(topology);
    gl.glDrawArraysIndirect(mode, reinterpret_cast<const void*>(byteOffset));
}

void GLWrapperGLES::DrawElementsIndirect(int topology, uint32_t argumentBuffer, size_t byteOffset)
{
    NoteWrite();
    if (!m_Caching || m_BufferBindings[kGLDrawIndirectBufferIndex] != argumentBuffer)
    {
        m_BufferBindings[kGLDrawIndirectBufferIndex] = argumentBuffer;
        gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, argumentBuffer);
    }
    const GLenum mode = m_ProgramUsesPatches ? GL_PATCHES : GLEnumTablesGLES::Topology(topology);
    gl.glDrawElementsIndirect(mode, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(byteOffset));
}

void GLWrapperGLES::Dispatch(uint32_t x, uint32_t y, uint32_t z)
{
    NoteWrite();
    gl.glDispatchCompute(x, y, z);
}

void GLWrapperGLES::DispatchIndirect(uint32_t argumentBuffer, size_t byteOffset)
{
    NoteWrite();
    // Compute arguments use their own target and cache entry, so switching them does not disturb
    // the indirect draw buffer.
    if (!m_Caching || m_BufferBindings[kGLDispatchIndirectBufferIndex] != argumentBuffer)
    {
        m_BufferBindings[kGLDispatchIndirectBufferIndex] = argumentBuffer;
        gl.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, argumentBuffer);
    }
    gl.glDispatchComputeIndirect(static_cast<GLintptr>(byteOffset));
}

// Clears the buffers named in mask; color is read only when the color bit is set. GL applies the
// current write masks to clears, so depth writes must be enabled for the depth bit to have an
// effect.
void GLWrapperGLES::Clear(uint32_t mask, const float color[4], bool alphaOnly, int stencil, float depth)
{
    if (mask == 0)
        return;
    NoteWrite();
    if (alphaOnly)
        gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    if (mask & GL_COLOR_BUFFER_BIT)
        gl.glClearColor(color[0], color[1], color[2], color[3]);
    if (mask & GL_DEPTH_BUFFER_BIT)
    {
        // OpenGL ES, and desktop contexts compatible with ES2, offer the float version. Other
        // desktop contexts have only the one taking a double.
        if (m_Caps->glesHasES2Compatibility || gl.glClearDepth == nullptr)
            gl.glClearDepthf(depth);
        else
            gl.glClearDepth(depth);
    }
    if (mask & GL_STENCIL_BUFFER_BIT)
        gl.glClearStencil(stencil);
    gl.glClear(mask);
    // Restores all four channels rather than an earlier mask, so callers must not rely on a
    // partial color mask surviving an alpha-only clear.
    if (alphaOnly)
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Brings GL and the cache to one known state, for a new context or after other code has changed GL
// directly.
void GLWrapperGLES::ResetState()
{
    NoteWrite();
    // The context is read first because ContextName compares handles with it during the binds
    // below.
    m_Context = GetCurrentPlatformContextGLES();
    // With caching off, setters that honour it send their calls even if the old records already
    // match.
    m_Caching = false;
    m_EnabledCapabilities = 0;

    Disable(kGLDepthTest);
    Disable(kGLBlend);
    Disable(kGLSampleAlphaToCoverage);
    Disable(kGLStencilTest);
    Disable(kGLPolygonOffsetFill);
    Disable(kGLScissorTest);
    Enable(kGLDither);
    if (IsGLDesktopLevel(m_Level) && m_Caps->hasMultiSample)
        Enable(kGLMultisample);
    if (m_Caps->glesDesktopContext)
        Enable(kGLTextureCubeMapSeamless);

    // The depth test ends up enabled but passes everything and writes nothing, so it has no
    // visible effect until a depth state is set.
    gl.glDepthMask(GL_FALSE);
    Enable(kGLDepthTest);
    gl.glDepthFunc(GL_ALWAYS);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    for (GLenum face : {GL_FRONT, GL_BACK})
    {
        gl.glStencilFuncSeparate(face, GL_ALWAYS, 0, 0xFF);
        gl.glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
    }
    gl.glStencilMask(0xFF);
    m_StencilState = nullptr;
    m_StencilReference = 0;

    SetCullMode(2);
    gl.glFrontFace(GL_CW);
    if (m_Caps->glesIsDesktop)
        SetWireframe(false);
    SetClipDistances(0);

    const int units = m_Caps->maxTextureUnits < kGLMaxTextureUnits ? m_Caps->maxTextureUnits : kGLMaxTextureUnits;
    // No real sampler has the invalid name, so the next bind on a unit not reset below cannot be
    // mistaken for redundant.
    for (int unit = 0; unit < kGLMaxTextureUnits; ++unit)
        m_UnitSamplers[unit] = kInvalidGLName;
    if (m_Caps->glesHasSamplerObjects)
    {
        for (int unit = 0; unit < units; ++unit)
        {
            m_UnitSamplers[unit] = 0;
            gl.glBindSampler(static_cast<GLuint>(unit), 0);
        }
    }

    // Entries start out unknown, and become 0 only where the matching GL binding is really cleared
    // below.
    for (int i = 0; i <= kGLDrawIndirectBufferIndex; ++i)
        m_BufferBindings[i] = kInvalidGLName;
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    m_BufferBindings[kGLArrayBufferIndex] = m_BufferBindings[kGLElementArrayBufferIndex] = 0;
    if (m_Caps->glesHasDrawIndirect)
    {
        gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
        m_BufferBindings[kGLDrawIndirectBufferIndex] = 0;
    }
    if (m_Caps->glesHasCopyBuffer)
    {
        gl.glBindBuffer(GL_COPY_READ_BUFFER, 0);
        gl.glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        m_BufferBindings[kGLCopyReadBufferIndex] = m_BufferBindings[kGLCopyWriteBufferIndex] = 0;
    }
    if (m_Caps->glesHasUniformBuffers)
    {
        for (int point = 0; point < m_Caps->glesMaxUniformBufferBindings && point < 64; ++point)
        {
            m_BufferBindings[kGLUniformBufferBase + point] = 0;
            gl.glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(point), 0);
        }
    }
    // No valid count equals -1, so the next SetPatchVertices reaches GL.
    m_PatchVertices = -1;
    if (m_Caps->hasComputeShaders)
    {
        for (int point = 0; point < m_Caps->glesMaxStorageBufferBindings && point < 24; ++point)
        {
            m_BufferBindings[kGLStorageBufferBase + point] = 0;
            gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(point), 0);
        }
        for (int point = 0; point < m_Caps->glesMaxAtomicCounterBufferBindings && point < 8; ++point)
        {
            m_BufferBindings[kGLAtomicCounterBufferBase + point] = 0;
            gl.glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, static_cast<GLuint>(point), 0);
        }
        gl.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
        m_BufferBindings[kGLDispatchIndirectBufferIndex] = 0;
    }

    m_CurrentProgram = 0;
    m_ProgramUsesPatches = false;
    gl.glUseProgram(0);

    m_ActiveUnit = -1;
    const uint32_t target2D = m_Tables.GetTextureTarget(2);
    // Counting down makes unit 0 the last one bound.
    for (int unit = units - 1; unit >= 0; --unit)
    {
        m_UnitTextures[unit] = 0;
        BindTextureOnUnit(unit, 0, target2D);
    }

    if (IsGLDesktopLevel(m_Level) || m_Level >= kGLContextLevelES3)
        gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Alignment 1 means tightly packed rows. Three RGB8 pixels take 9 bytes, where the GL default
    // of 4 would pad the row to 12.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // BindFramebuffer compares even with caching off, so the old entries are invalidated to make
    // the next binds reach GL.
    m_Framebuffers[0] = m_Framebuffers[1] = GLObjectHandle::Invalid();
    const GLObjectHandle defaultFramebuffer = m_DefaultHandlesSet ? m_DefaultFramebuffer : GLObjectHandle{0, m_Context};
    BindFramebuffer(0, defaultFramebuffer);
    BindFramebuffer(1, GLObjectHandle{0, 0xFFFFFFFF});

    if (!m_DefaultHandlesSet)
        m_DefaultVertexArray = GLObjectHandle{0, m_Context};
    if (m_Caps->glesAtLeastES31)
    {
        m_CurrentVertexArray = GLObjectHandle::Invalid();
        BindVertexArray(m_DefaultVertexArray);
    }

    // Attribute enables belong to the bound vertex array, so this must follow the bind above to
    // act on the default one.
    for (int index = 0; index < m_Caps->glesMaxVertexAttributes && index < kGLMaxVertexAttributes; ++index)
        DisableVertexAttrib(index);
    m_EnabledAttribs = 0;
    memset(m_Attribs, 0, sizeof(m_Attribs));

    // Turned on last, once the records and GL agree. Setters that need an unconditional call must
    // run before this line.
    m_Caching = true;
}
