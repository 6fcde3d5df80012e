/*
 * Brings a wrapper into service on the thread that owns the GL context. Init records the context,
 * makes the wrapper current, resolves entry points, fills the capability block, builds the enum
 * tables and finally probes render texture formats. The order matters because later steps rely on
 * earlier ones: extension queries go through the loaded pointers, and the tables are built from
 * the filled block. Other methods report extensions and driver strings, flush, record a context
 * switch and label objects, testing the entry points they call for null first.
 */
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"

#include "Platform/OpenGLES/GLEntryPoints.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/CommandLine.h"

#include <atomic>
#include <cstring>

namespace
{
// GL's current context is per thread, and so is the wrapper that speaks to it: a device on another
// thread has its own.
thread_local GLWrapperGLES* t_CurrentWrapper = nullptr;
// Counting from 1 leaves serial 0 for a wrapper whose Init has not run. It is atomic because
// wrappers may be initialised on several threads at once.
std::atomic<uint64_t> g_NextWrapperSerial{1};

// Overwrites the member whatever the lookup returns, null included.
template <typename T> void LoadEntry(T& member, const char* name)
{
    member = reinterpret_cast<T>(ResolveGLEntryPoint(name));
}

// Fills gaps only, so the first name that resolves wins and the order of calls is the order of
// preference.
template <typename T> void LoadEntryIfNull(T& member, const char* name)
{
    if (member == nullptr)
        LoadEntry(member, name);
}
} // namespace

PlatformContextGLES GetCurrentPlatformContextGLES()
{
    typedef void* (*GetCurrentContextFunction)();
    // Looked up by name on each call. A missing function and a thread without a current context
    // both end as kNoPlatformContext.
    auto getCurrent = reinterpret_cast<GetCurrentContextFunction>(ResolveGLEntryPoint("eglGetCurrentContext"));
    void* context = getCurrent != nullptr ? getCurrent() : nullptr;
    return context != nullptr ? reinterpret_cast<PlatformContextGLES>(context) : kNoPlatformContext;
}

GLWrapperGLES::GLWrapperGLES()
{
    // This context value differs from kNoPlatformContext, so these handles do not compare equal to
    // the initial m_DefaultFramebuffer even though both have name 0.
    m_Framebuffers[0] = m_Framebuffers[1] = GLObjectHandle{0, 0xFFFFFFFF};
    m_CurrentVertexArray = m_DefaultVertexArray = GLObjectHandle{0, 0xFFFFFFFF};
}

GLWrapperGLES::~GLWrapperGLES()
{
    // Clears the pointer of the destroying thread only, as the variable is thread-local. If the
    // wrapper is current on another thread, that thread has to call SetCurrent itself beforehand.
    if (t_CurrentWrapper == this)
        t_CurrentWrapper = nullptr;
}

GLWrapperGLES* GLWrapperGLES::GetCurrent()
{
    return t_CurrentWrapper;
}

void GLWrapperGLES::SetCurrent(GLWrapperGLES* wrapper)
{
    t_CurrentWrapper = wrapper;
}

void GLWrapperGLES::Init(int& level, GraphicsCaps* caps)
{
    // Only the pointer is kept, so a record passed in must outlive the wrapper's use of it.
    m_Caps = caps != nullptr ? caps : &m_OwnCaps;
    m_Context = GetCurrentPlatformContextGLES();
    m_Serial = g_NextWrapperSerial.fetch_add(1, std::memory_order_relaxed);
    SetCurrent(this);
    m_Caps->glesLevel = level;
    // Set before loading because HasExtension uses m_Level to choose between the single extension
    // string and the indexed list.
    m_Level = level;
    LoadEntryPoints(level);
    FillGraphicsCapsGLES(*this, *m_Caps, level);
    // The capability fill may have lowered the level, so it is stored again before the tables are
    // built for it.
    m_Level = level;
    m_Tables.Build(*m_Caps, m_Level);
    // Needs the tables just built. Every unit starts out with the 2D target, dimension 2, rather
    // than zero.
    for (int unit = 0; unit < kGLMaxTextureUnits; ++unit)
        m_UnitTargets[unit] = m_Tables.GetTextureTarget(2);
    // The probe binds through the cache: it runs with caching off, so every call is issued.
    m_Caching = false;
    ProbeRenderTextureFormatsGLES(*this, *m_Caps);
}

void GLWrapperGLES::LoadEntryPoints(int level)
{
    // Step 1: the core list, each stored whatever the result.
#define TARVO_GL_LOAD_CORE(member, source) LoadEntry(gl.member, #member);
    // The macro turns each member name into the GL symbol to look up: an item glFlush becomes
    // LoadEntry(gl.glFlush, "glFlush"). This step must run first, as HasExtension below calls
    // through these pointers and LoadEntryIfNull keeps whatever was found here.
    TARVO_GL_CORE_ENTRY_POINTS(TARVO_GL_LOAD_CORE)
#undef TARVO_GL_LOAD_CORE

    if (HasExtension("GL_ARB_draw_buffers_blend"))
    {
        LoadEntryIfNull(gl.glBlendFuncSeparatei, "glBlendFuncSeparateiARB");
        LoadEntryIfNull(gl.glBlendEquationi, "glBlendEquationiARB");
        LoadEntryIfNull(gl.glBlendEquationSeparatei, "glBlendEquationSeparateiARB");
    }
    LoadEntry(gl.glGetTextureParameteriv, "glGetTextureParameteriv");

    // Multisample: the EXT name wins even over the core one.
    decltype(gl.glRenderbufferStorageMultisample) multisampleEXT = nullptr;
    // Goes through a local so that a missing EXT function does not wipe out the core pointer. The
    // IMG, APPLE and NV names further down are tried only while the member is still null.
    LoadEntry(multisampleEXT, "glRenderbufferStorageMultisampleEXT");
    if (multisampleEXT != nullptr)
        gl.glRenderbufferStorageMultisample = multisampleEXT;
    LoadEntryIfNull(gl.glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleEXT");
    LoadEntryIfNull(gl.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleIMG");
    LoadEntryIfNull(gl.glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleIMG");
    LoadEntryIfNull(gl.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE");
    LoadEntryIfNull(gl.glResolveMultisampleFramebufferAPPLE, "glResolveMultisampleFramebufferAPPLE");
    LoadEntryIfNull(gl.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV");

    // These debug functions have a KHR suffix on OpenGL ES and none on desktop GL, so the level
    // decides which name is asked for.
    const bool es = IsGLESLevel(level);
    LoadEntryIfNull(gl.glDebugMessageControl, es ? "glDebugMessageControlKHR" : "glDebugMessageControl");
    LoadEntryIfNull(gl.glDebugMessageCallback, es ? "glDebugMessageCallbackKHR" : "glDebugMessageCallback");
    LoadEntryIfNull(gl.glDebugMessageInsert, es ? "glDebugMessageInsertKHR" : "glDebugMessageInsert");
    LoadEntryIfNull(gl.glObjectLabel, es ? "glObjectLabelKHR" : "glObjectLabel");
    LoadEntryIfNull(gl.glGetObjectLabel, es ? "glGetObjectLabelKHR" : "glGetObjectLabel");
    LoadEntryIfNull(gl.glPushDebugGroup, es ? "glPushDebugGroupKHR" : "glPushDebugGroup");
    LoadEntryIfNull(gl.glPopDebugGroup, es ? "glPopDebugGroupKHR" : "glPopDebugGroup");
    LoadEntryIfNull(gl.glPushGroupMarkerEXT, "glPushGroupMarkerEXT");
    LoadEntryIfNull(gl.glPopGroupMarkerEXT, "glPopGroupMarkerEXT");
    LoadEntryIfNull(gl.glLabelObjectEXT, "glLabelObjectEXT");
    LoadEntryIfNull(gl.glGetObjectLabelEXT, "glGetObjectLabelEXT");

    for (int pass = 0; pass < 2; ++pass)
    {
        LoadEntryIfNull(gl.glGenQueries, "glGenQueriesEXT");
        LoadEntryIfNull(gl.glDeleteQueries, "glDeleteQueriesEXT");
        LoadEntryIfNull(gl.glBeginQuery, "glBeginQueryEXT");
        LoadEntryIfNull(gl.glEndQuery, "glEndQueryEXT");
        // This is the one name that differs between the passes: the NV version is tried in the
        // second pass if the EXT version did not resolve.
        LoadEntryIfNull(gl.glGetQueryObjectui64v, pass == 0 ? "glGetQueryObjectui64vEXT" : "glGetQueryObjectui64vNV");
    }

    if (level == kGLContextLevelES31 || level == kGLContextLevelES31AEP)
        LoadEntryIfNull(gl.glTexBuffer, "glTexBufferEXT");
    else if (level >= 10 && level <= 12)
        LoadEntryIfNull(gl.glTexBuffer, "glTexBuffer");

    if (HasExtension("GL_OES_texture_3D"))
    {
        LoadEntryIfNull(gl.glTexImage3D, "glTexImage3DOES");
        LoadEntryIfNull(gl.glTexSubImage3D, "glTexSubImage3DOES");
    }
    if (HasExtension("GL_OES_vertex_array_object"))
    {
        LoadEntryIfNull(gl.glBindVertexArray, "glBindVertexArrayOES");
        LoadEntryIfNull(gl.glDeleteVertexArrays, "glDeleteVertexArraysOES");
        LoadEntryIfNull(gl.glGenVertexArrays, "glGenVertexArraysOES");
    }
    // The choice follows the extension list, not the lookup: when the EXT extension is listed, the
    // NV name is not tried even if glDrawBuffersEXT fails to resolve. The other else-if pairs
    // below behave the same way.
    if (HasExtension("GL_EXT_draw_buffers"))
        LoadEntryIfNull(gl.glDrawBuffers, "glDrawBuffersEXT");
    else if (HasExtension("GL_NV_draw_buffers"))
        LoadEntryIfNull(gl.glDrawBuffers, "glDrawBuffersNV");
    if (HasExtension("GL_NV_read_buffer"))
        LoadEntryIfNull(gl.glReadBuffer, "glReadBufferNV");
    if (HasExtension("GL_NV_framebuffer_blit"))
        LoadEntryIfNull(gl.glBlitFramebuffer, "glBlitFramebufferNV");
    // The discard function takes the same arguments as glInvalidateFramebuffer (target, count,
    // attachment list), so it can fill the same member.
    if (HasExtension("GL_EXT_discard_framebuffer"))
        LoadEntryIfNull(gl.glInvalidateFramebuffer, "glDiscardFramebufferEXT");
    if (HasExtension("GL_EXT_map_buffer_range"))
    {
        LoadEntryIfNull(gl.glMapBufferRange, "glMapBufferRangeEXT");
        LoadEntryIfNull(gl.glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT");
        LoadEntryIfNull(gl.glUnmapBuffer, "glUnmapBufferOES");
        LoadEntryIfNull(gl.glUnmapBuffer, "glUnmapBufferEXT");
    }
    if (HasExtension("GL_OES_map_buffer"))
    {
        LoadEntryIfNull(gl.glMapBufferOES, "glMapBufferOES");
        LoadEntryIfNull(gl.glUnmapBuffer, "glUnmapBufferOES");
    }
    if (HasExtension("GL_OES_get_program_binary"))
    {
        LoadEntryIfNull(gl.glGetProgramBinary, "glGetProgramBinaryOES");
        LoadEntryIfNull(gl.glProgramBinary, "glProgramBinaryOES");
    }
    if (HasExtension("GL_OES_copy_image"))
        LoadEntryIfNull(gl.glCopyImageSubData, "glCopyImageSubDataOES");
    else if (HasExtension("GL_EXT_copy_image"))
        LoadEntryIfNull(gl.glCopyImageSubData, "glCopyImageSubDataEXT");
    if (HasExtension("GL_OES_tessellation_shader"))
        LoadEntryIfNull(gl.glPatchParameteri, "glPatchParameteriOES");
    else if (HasExtension("GL_EXT_tessellation_shader"))
        LoadEntryIfNull(gl.glPatchParameteri, "glPatchParameteriEXT");
    if (HasExtension("GL_OES_draw_elements_base_vertex"))
    {
        LoadEntryIfNull(gl.glDrawElementsBaseVertex, "glDrawElementsBaseVertexOES");
        LoadEntryIfNull(gl.glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES");
    }
    else if (HasExtension("GL_EXT_draw_elements_base_vertex"))
    {
        LoadEntryIfNull(gl.glDrawElementsBaseVertex, "glDrawElementsBaseVertexEXT");
        LoadEntryIfNull(gl.glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT");
    }
    if (HasExtension("GL_ARB_sparse_texture"))
        LoadEntryIfNull(gl.glTexPageCommitment, "glTexPageCommitmentARB");
    else if (HasExtension("GL_EXT_sparse_texture"))
        LoadEntryIfNull(gl.glTexPageCommitment, "glTexPageCommitmentEXT");
    if (HasExtension("GL_EXT_texture_storage"))
    {
        LoadEntryIfNull(gl.glTexStorage2D, "glTexStorage2DEXT");
        LoadEntryIfNull(gl.glTexStorage3D, "glTexStorage3DEXT");
    }
    if (HasExtension("GL_KHR_blend_equation_advanced"))
        LoadEntryIfNull(gl.glBlendBarrier, "glBlendBarrierKHR");
    else if (HasExtension("GL_NV_blend_equation_advanced"))
        LoadEntryIfNull(gl.glBlendBarrier, "glBlendBarrierNV");
    // The multisampled variant is nested because it builds on plain multiview; without
    // GL_OVR_multiview neither pointer is loaded here.
    if (level >= kGLContextLevelES3 && level <= kGLContextLevelES31AEP && HasExtension("GL_OVR_multiview"))
    {
        LoadEntryIfNull(gl.glFramebufferTextureMultiviewOVR, "glFramebufferTextureMultiviewOVR");
        if (HasExtension("GL_OVR_multiview_multisampled_render_to_texture"))
            LoadEntryIfNull(gl.glFramebufferTextureMultisampleMultiviewOVR,
                            "glFramebufferTextureMultisampleMultiviewOVR");
    }
    if (HasExtension("GL_ARB_direct_state_access"))
        LoadEntryIfNull(gl.glGetTextureParameteriv, "glGetTextureParameteriv");
}

bool GLWrapperGLES::HasExtension(const char* name) const
{
    // The no-extensions argument makes every query fail, which also keeps the loads in
    // LoadEntryPoints that depend on an extension from running.
    if (name == nullptr || *name == '\0' || HasCommandLineArgument("no-extensions"))
        return false;
    if (m_Level == kGLContextLevelES2)
    {
        if (gl.glGetString == nullptr)
            return false;
        const char* extensions = reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS));
        if (extensions == nullptr)
            return false;
        const size_t length = strlen(name);
        // The search resumes after a partial match, so a longer name earlier in the string does
        // not hide the exact one. Looking for GL_OVR_multiview, a hit inside GL_OVR_multiview2 is
        // followed by '2' and the loop moves on.
        for (const char* at = strstr(extensions, name); at != nullptr; at = strstr(at + 1, name))
        {
            // Only a whole name counts: "GL_OVR_multiview" is not "GL_OVR_multiview_multisampled...".
            const char next = at[length];
            if (next == ' ' || next == '\0')
                return true;
        }
        return false;
    }
    // Desktop core profiles no longer accept GL_EXTENSIONS in glGetString, so the other levels ask
    // for names one at a time. Nothing is remembered between calls: each query walks the driver's
    // list again, which makes this unsuitable for per-frame code.
    if (gl.glGetIntegerv == nullptr || gl.glGetStringi == nullptr)
        return false;
    // If the query writes nothing, the count stays zero and the answer is false.
    GLint count = 0;
    gl.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const char* extension = reinterpret_cast<const char*>(gl.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (extension != nullptr && strcmp(extension, name) == 0)
            return true;
    }
    return false;
}

char* GLWrapperGLES::GetExtensionList() const
{
    if (m_Level == kGLContextLevelES2)
    {
        const char* extensions =
            gl.glGetString != nullptr ? reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS)) : nullptr;
        if (extensions == nullptr)
            return nullptr;
        const size_t length = strlen(extensions);
        // Copied because the driver owns its string, while the caller frees the result of this
        // method.
        char* copy = static_cast<char*>(TARVO_MALLOC(kMemGfxDevice, length + 1));
        memcpy(copy, extensions, length + 1);
        return copy;
    }
    if (gl.glGetIntegerv == nullptr || gl.glGetStringi == nullptr)
        return nullptr;
    GLint count = 0;
    gl.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    // Begins at 1 for the terminator; each extension then adds a space and its length. Names of 10
    // and 12 characters give 1 + 11 + 13 = 25 bytes.
    size_t total = 1;
    for (GLint i = 0; i < count; ++i)
    {
        const char* extension = reinterpret_cast<const char*>(gl.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        total += 1 + (extension != nullptr ? strlen(extension) : 0);
    }
    char* list = static_cast<char*>(TARVO_MALLOC(kMemGfxDevice, total));
    size_t at = 0;
    for (GLint i = 0; i < count; ++i)
    {
        const char* extension = reinterpret_cast<const char*>(gl.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        const size_t length = extension != nullptr ? strlen(extension) : 0;
        // A driver whose list changed between the two walks cannot overrun the block.
        if (at + 1 + length >= total)
            break;
        list[at++] = ' ';
        memcpy(list + at, extension, length);
        at += length;
    }
    // The check in the loop keeps at below total, so the terminator fits. In the 25-byte example
    // at goes from 0 to 11 to 24, the last byte of the block.
    list[at] = '\0';
    return list;
}

const char* GLWrapperGLES::GetDriverString(int which) const
{
    if (gl.glGetString == nullptr || which < 0 || which > 3)
        return nullptr;
    // GL_VENDOR, GL_RENDERER, GL_VERSION and GL_EXTENSIONS are consecutive values, so which
    // selects them as 0 to 3. The string belongs to the driver and must not be freed.
    return reinterpret_cast<const char*>(gl.glGetString(static_cast<GLenum>(GL_VENDOR + which)));
}

// Kind 0 sends queued commands on without waiting; kind 1 blocks until GL has completed them.
// Other kinds do nothing.
void GLWrapperGLES::Submit(int kind)
{
    if (kind == 0 && gl.glFlush != nullptr)
        gl.glFlush();
    else if (kind == 1 && gl.glFinish != nullptr)
        gl.glFinish();
}

bool GLWrapperGLES::SetContext(PlatformContextGLES context)
{
    // Refused before anything changes, so a failed call leaves both the context and the write
    // count as they were.
    if (context == kNoPlatformContext)
        return false;
    // Advances the count so that code comparing GetWriteCount values notices the switch. No
    // platform call is made here: the method only records the handle, and making the context
    // current is up to the caller.
    NoteWrite();
    m_Context = context;
    return true;
}

void GLWrapperGLES::SetObjectLabel(int kind, uint32_t name, const char* label)
{
    // Length 0 tells glLabelObjectEXT that the label is null-terminated. Without label support the
    // call is silently dropped.
    if (m_Caps->glesHasDebugLabel && gl.glLabelObjectEXT != nullptr)
        gl.glLabelObjectEXT(m_Tables.GetLabelIdentifier(kind), name, 0, label);
}

void GLWrapperGLES::GetObjectLabel(int kind, uint32_t name, int bufferSize, int* length, char* label)
{
    // When labels are unavailable neither length nor label is written, so the caller should
    // initialise both before calling.
    if (m_Caps->glesHasDebugLabel && gl.glGetObjectLabelEXT != nullptr)
        gl.glGetObjectLabelEXT(m_Tables.GetLabelIdentifier(kind), name, bufferSize, length, label);
}
