/*
 * Replaces the GL entry points with functions that write each state-changing call down as text and
 * answer queries from fields a test can set. Constructing a FakeGL makes it the current one and
 * installs a resolver that looks function names up in a table; a wrapper initialised afterwards
 * then calls these functions without a driver. They are plain functions with no object of their
 * own, so they all reach the recorded calls and prepared answers through FakeGL::current. Tests
 * compare the recorded text through Count and Has. The destructor puts the previous resolver back.
 */
#include "FakeGL.h"

#include "Platform/OpenGLES/GLEntryPoints.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

// Null while no FakeGL exists. The functions below use it without a check, so they may be called
// only during the lifetime of one.
FakeGL* FakeGL::current = nullptr;

namespace
{
// The resolver to restore later. There is one slot for the whole process, so one FakeGL must be
// gone before the next is made.
GLEntryPointResolver g_PreviousResolver;
void* g_PreviousUserData;

// Appends one call as its name and decimal arguments, separated by commas without spaces:
// glDepthMask with GL_TRUE becomes "glDepthMask(1)", and a call without arguments ends in "()".
// Tests compare this text exactly, so a change to the format or to the arguments a function
// records changes what they must expect.
void Record(const char* name, std::initializer_list<long long> arguments)
{
    std::string text = name;
    text += '(';
    bool first = true;
    for (long long a : arguments)
    {
        if (!first)
            text += ',';
        text += std::to_string(a);
        first = false;
    }
    text += ')';
    FakeGL::current->calls.push_back(text);
}

// 64 bits hold signed and unsigned GL values alike: a mask of 0xFFFFFFFF is recorded as 4294967295
// and a reference of -1 as -1.
#define L(x) static_cast<long long>(x)
// For pointers that carry a number, such as the offset into a bound buffer or a fence; an offset
// of 16 is recorded as 16.
#define P(x) static_cast<long long>(reinterpret_cast<intptr_t>(x))

// GL_APIENTRY has to match the calling convention of the real function, because the table stores
// the address as void* and the compiler can no longer check it.
void GL_APIENTRY FakeEnable(GLenum cap)
{
    Record("glEnable", {L(cap)});
}
void GL_APIENTRY FakeDisable(GLenum cap)
{
    Record("glDisable", {L(cap)});
}
void GL_APIENTRY FakeDepthMask(GLboolean flag)
{
    Record("glDepthMask", {L(flag)});
}
void GL_APIENTRY FakeDepthFunc(GLenum func)
{
    Record("glDepthFunc", {L(func)});
}
void GL_APIENTRY FakeColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a)
{
    Record("glColorMask", {L(r), L(g), L(b), L(a)});
}
void GL_APIENTRY FakeBlendFuncSeparate(GLenum a, GLenum b, GLenum c, GLenum d)
{
    Record("glBlendFuncSeparate", {L(a), L(b), L(c), L(d)});
}
void GL_APIENTRY FakeBlendEquationSeparate(GLenum a, GLenum b)
{
    Record("glBlendEquationSeparate", {L(a), L(b)});
}
void GL_APIENTRY FakeStencilFuncSeparate(GLenum face, GLenum func, GLint ref, GLuint mask)
{
    Record("glStencilFuncSeparate", {L(face), L(func), L(ref), L(mask)});
}
void GL_APIENTRY FakeStencilOpSeparate(GLenum face, GLenum a, GLenum b, GLenum c)
{
    Record("glStencilOpSeparate", {L(face), L(a), L(b), L(c)});
}
void GL_APIENTRY FakeStencilMask(GLuint mask)
{
    Record("glStencilMask", {L(mask)});
}
void GL_APIENTRY FakeCullFace(GLenum mode)
{
    Record("glCullFace", {L(mode)});
}
void GL_APIENTRY FakeFrontFace(GLenum mode)
{
    Record("glFrontFace", {L(mode)});
}
void GL_APIENTRY FakeBindSampler(GLuint unit, GLuint sampler)
{
    Record("glBindSampler", {L(unit), L(sampler)});
}
void GL_APIENTRY FakeBindBuffer(GLenum target, GLuint buffer)
{
    Record("glBindBuffer", {L(target), L(buffer)});
}
void GL_APIENTRY FakeBindBufferBase(GLenum target, GLuint index, GLuint buffer)
{
    Record("glBindBufferBase", {L(target), L(index), L(buffer)});
}
void GL_APIENTRY FakeUseProgram(GLuint program)
{
    Record("glUseProgram", {L(program)});
}
void GL_APIENTRY FakeActiveTexture(GLenum unit)
{
    // Recorded as the unit number, so GL_TEXTURE3 appears as 3. The other enums are recorded with
    // their full GL value.
    Record("glActiveTexture", {L(unit - GL_TEXTURE0)});
}
void GL_APIENTRY FakeBindTexture(GLenum target, GLuint texture)
{
    Record("glBindTexture", {L(target), L(texture)});
}
void GL_APIENTRY FakePixelStorei(GLenum pname, GLint value)
{
    Record("glPixelStorei", {L(pname), L(value)});
}
void GL_APIENTRY FakeBindFramebuffer(GLenum target, GLuint fb)
{
    Record("glBindFramebuffer", {L(target), L(fb)});
}
void GL_APIENTRY FakeBindVertexArray(GLuint array)
{
    Record("glBindVertexArray", {L(array)});
}
void GL_APIENTRY FakeEnableVertexAttribArray(GLuint index)
{
    Record("glEnableVertexAttribArray", {L(index)});
}
void GL_APIENTRY FakeDisableVertexAttribArray(GLuint index)
{
    Record("glDisableVertexAttribArray", {L(index)});
}
void GL_APIENTRY FakeVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean norm, GLsizei stride,
                                         const void* pointer)
{
    // With a vertex buffer bound the last argument is a byte offset into it, so it is a stable
    // number that tests can compare.
    Record("glVertexAttribPointer", {L(index), L(size), L(type), L(norm), L(stride), P(pointer)});
}
void GL_APIENTRY FakeDeleteTextures(GLsizei n, const GLuint* names)
{
    // Just the first name is written down, next to the count, and it is read without looking at n.
    // Deleting names 5 and 6 gives "glDeleteTextures(2,5)". The other delete functions taking a
    // list work the same way.
    Record("glDeleteTextures", {L(n), L(names[0])});
}
void GL_APIENTRY FakeDeleteBuffers(GLsizei n, const GLuint* names)
{
    Record("glDeleteBuffers", {L(n), L(names[0])});
}
void GL_APIENTRY FakeDeleteFramebuffers(GLsizei n, const GLuint* names)
{
    Record("glDeleteFramebuffers", {L(n), L(names[0])});
}
// Hands out names from one counter shared by buffers, textures, framebuffers, samplers, shaders,
// programs and fences, so a number in the recorded text belongs to one object. With the counter at
// 10, two names become 10 and 11 and the next object gets 12. Names are not reused after deletion.
void GL_APIENTRY FakeGenNames(GLsizei n, GLuint* names)
{
    for (GLsizei i = 0; i < n; ++i)
        names[i] = FakeGL::current->nextName++;
}
void GL_APIENTRY FakeGenBuffers(GLsizei n, GLuint* names)
{
    // The names must be made first, since the record shows the first of them.
    FakeGenNames(n, names);
    Record("glGenBuffers", {L(names[0])});
}
void GL_APIENTRY FakeGenTextures(GLsizei n, GLuint* names)
{
    FakeGenNames(n, names);
    Record("glGenTextures", {L(names[0])});
}
void GL_APIENTRY FakeGenFramebuffers(GLsizei n, GLuint* names)
{
    FakeGenNames(n, names);
    Record("glGenFramebuffers", {L(names[0])});
}
void GL_APIENTRY FakeGenSamplers(GLsizei n, GLuint* names)
{
    FakeGenNames(n, names);
    Record("glGenSamplers", {L(names[0])});
}
void GL_APIENTRY FakeDeleteSamplers(GLsizei n, const GLuint* names)
{
    Record("glDeleteSamplers", {L(n), L(names[0])});
}
void GL_APIENTRY FakeSamplerParameteri(GLuint s, GLenum p, GLint v)
{
    Record("glSamplerParameteri", {L(s), L(p), L(v)});
}
void GL_APIENTRY FakeBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    // Records whether there was data, as 1 or 0, because the address itself would differ from run
    // to run. The bytes are not kept.
    Record("glBufferData", {L(target), L(size), L(data != nullptr), L(usage)});
}
void GL_APIENTRY FakeBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void*)
{
    // The source pointer is left out, so a test sees which range was updated but not with what.
    Record("glBufferSubData", {L(target), L(offset), L(size)});
}
void* GL_APIENTRY FakeMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    Record("glMapBufferRange", {L(target), L(offset), L(length), L(access)});
    // Refilled on each map, so nothing from an earlier map survives and a byte the caller did not
    // write can be told by its 0xAB.
    memset(FakeGL::current->mapped, 0xAB, sizeof(FakeGL::current->mapped));
    // The offset is recorded but not applied: a map at offset 512 also returns the start of the
    // array, so tests index from the start of the mapped range. A length beyond the array returns
    // null, as a failed map would.
    return static_cast<size_t>(length) <= sizeof(FakeGL::current->mapped) ? FakeGL::current->mapped : nullptr;
}
GLboolean GL_APIENTRY FakeUnmapBuffer(GLenum target)
{
    Record("glUnmapBuffer", {L(target)});
    // Reports the contents as intact, so the path for a store lost while mapped is not taken.
    return GL_TRUE;
}
void GL_APIENTRY FakeFlushMappedBufferRange(GLenum target, GLintptr offset, GLsizeiptr length)
{
    Record("glFlushMappedBufferRange", {L(target), L(offset), L(length)});
}
GLsync GL_APIENTRY FakeFenceSync(GLenum, GLbitfield)
{
    // A fence is just a number carried in the pointer and must never be dereferenced. The same
    // number appears in the create, wait and delete records, so a test can follow one fence
    // through all three.
    const GLuint name = FakeGL::current->nextName++;
    Record("glFenceSync", {L(name)});
    return reinterpret_cast<GLsync>(static_cast<uintptr_t>(name));
}
GLenum GL_APIENTRY FakeClientWaitSync(GLsync sync, GLbitfield, GLuint64)
{
    Record("glClientWaitSync", {P(sync)});
    // Returns at once whatever the timeout. The test's answer goes for all fences alike until it
    // is changed, so single fences cannot be signalled on their own.
    return FakeGL::current->clientWaitAnswer;
}
void GL_APIENTRY FakeDeleteSync(GLsync sync)
{
    Record("glDeleteSync", {P(sync)});
}
GLenum GL_APIENTRY FakeGetError()
{
    // Each call takes the oldest queued error. A caller that loops until GL_NO_ERROR therefore
    // ends after as many rounds as there were errors.
    if (FakeGL::current->errors.empty())
        return GL_NO_ERROR;
    const GLenum code = FakeGL::current->errors.front();
    FakeGL::current->errors.pop_front();
    return code;
}
const GLubyte* GL_APIENTRY FakeGetString(GLenum name)
{
    // The returned pointers lead into the strings of the FakeGL itself, so they hold until a test
    // changes that string or the object goes.
    FakeGL& gl = *FakeGL::current;
    switch (name)
    {
    case GL_VENDOR:
        return reinterpret_cast<const GLubyte*>(gl.vendor.c_str());
    case GL_RENDERER:
        return reinterpret_cast<const GLubyte*>(gl.renderer.c_str());
    case GL_VERSION:
        return reinterpret_cast<const GLubyte*>(gl.version.c_str());
    case GL_EXTENSIONS:
        return reinterpret_cast<const GLubyte*>(gl.extensionString.c_str());
    default:
        return nullptr;
    }
}
const GLubyte* GL_APIENTRY FakeGetStringi(GLenum, GLuint index)
{
    FakeGL& gl = *FakeGL::current;
    // An index past the list gives null. The count comes from the same list, through
    // GL_NUM_EXTENSIONS below, so the two ways of asking agree.
    return index < gl.extensions.size() ? reinterpret_cast<const GLubyte*>(gl.extensions[index].c_str()) : nullptr;
}
void GL_APIENTRY FakeGetIntegerv(GLenum pname, GLint* value)
{
    FakeGL& gl = *FakeGL::current;
    if (pname == GL_NUM_EXTENSIONS)
    {
        *value = static_cast<GLint>(gl.extensions.size());
        return;
    }
    // A limit the test did not set reads as 0, so a capability that depends on one has to be given
    // its value in integers first.
    auto it = gl.integers.find(pname);
    *value = it != gl.integers.end() ? it->second : 0;
}
void GL_APIENTRY FakeGetTexParameteriv(GLenum, GLenum pname, GLint* value)
{
    // This one has a field of its own; other texture parameters share the map with glGetIntegerv,
    // by pname alone, and so do not depend on the bound texture.
    if (pname == GL_TEXTURE_IMMUTABLE_FORMAT)
    {
        *value = FakeGL::current->immutableFormat;
        return;
    }
    auto it = FakeGL::current->integers.find(pname);
    *value = it != FakeGL::current->integers.end() ? it->second : 0;
}
void GL_APIENTRY FakeTexParameteri(GLenum target, GLenum pname, GLint value)
{
    Record("glTexParameteri", {L(target), L(pname), L(value)});
}
void GL_APIENTRY FakeTexStorage2D(GLenum target, GLsizei levels, GLenum format, GLsizei w, GLsizei h)
{
    Record("glTexStorage2D", {L(target), L(levels), L(format), L(w), L(h)});
}
void GL_APIENTRY FakeTexImage2D(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint, GLenum format,
                                GLenum type, const void*)
{
    // The border and the pixel pointer are left out, so seven of the nine arguments appear.
    Record("glTexImage2D", {L(target), L(level), L(internal), L(w), L(h), L(format), L(type)});
}
void GL_APIENTRY FakeTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum, GLenum,
                                   const void*)
{
    // Format, type and pixels are not recorded; the text ends with the size.
    Record("glTexSubImage2D", {L(target), L(level), L(x), L(y), L(w), L(h)});
}
void GL_APIENTRY FakeFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture,
                                          GLint level)
{
    Record("glFramebufferTexture2D", {L(target), L(attachment), L(textarget), L(texture), L(level)});
}
void GL_APIENTRY FakeGenerateMipmap(GLenum target)
{
    Record("glGenerateMipmap", {L(target)});
}
void GL_APIENTRY FakeGetInternalformativ(GLenum, GLenum, GLenum pname, GLsizei, GLint* value)
{
    // Looks up the pname alone, so all formats get the same answer, and one value is written
    // however large the caller's array is.
    auto it = FakeGL::current->integers.find(pname);
    *value = it != FakeGL::current->integers.end() ? it->second : 0;
}
// Serves both the EXT and the ARB name in the table. The record carries neither suffix, so a test
// need not know which of them was picked.
void GL_APIENTRY FakeTexPageCommitment(GLenum target, GLint level, GLint x, GLint y, GLint z, GLsizei w, GLsizei h,
                                       GLsizei d, GLboolean commit)
{
    Record("glTexPageCommitment", {L(target), L(level), L(x), L(y), L(z), L(w), L(h), L(d), L(commit)});
}
GLuint GL_APIENTRY FakeCreateShader(GLenum type)
{
    // The record shows the type and not the new name; the name turns up in the calls that use the
    // shader afterwards.
    Record("glCreateShader", {L(type)});
    return FakeGL::current->nextName++;
}
void GL_APIENTRY FakeShaderSource(GLuint shader, GLsizei, const GLchar* const*, const GLint*)
{
    // The source text is not kept, so tests can see that a shader got its source but not what it
    // was.
    Record("glShaderSource", {L(shader)});
}
void GL_APIENTRY FakeCompileShader(GLuint shader)
{
    // Nothing is compiled. Whether it worked is decided by compileStatus when the status is asked
    // for.
    Record("glCompileShader", {L(shader)});
}
void GL_APIENTRY FakeGetShaderiv(GLuint, GLenum pname, GLint* value)
{
    // The shader is ignored, so all shaders pass or fail together. A pname other than the compile
    // status is answered with the length of the log.
    FakeGL& gl = *FakeGL::current;
    *value = pname == GL_COMPILE_STATUS ? gl.compileStatus : static_cast<GLint>(gl.infoLog.size());
}
void GL_APIENTRY FakeGetProgramiv(GLuint, GLenum pname, GLint* value)
{
    // Same scheme as for shaders, with a link status of its own, so a test can let compiling pass
    // and linking fail.
    FakeGL& gl = *FakeGL::current;
    *value = pname == GL_LINK_STATUS ? gl.linkStatus : static_cast<GLint>(gl.infoLog.size());
}
void GL_APIENTRY FakeGetInfoLog(GLuint, GLsizei size, GLsizei* length, GLchar* log)
{
    const std::string& text = FakeGL::current->infoLog;
    // Copies no more than the caller's buffer takes and reports the number copied: a log of 10
    // characters into a size of 4 gives 4. Shaders and programs share this function and the one
    // log.
    const size_t n = text.size() < static_cast<size_t>(size) ? text.size() : static_cast<size_t>(size);
    memcpy(log, text.data(), n);
    *length = static_cast<GLsizei>(n);
}
void GL_APIENTRY FakeDeleteShader(GLuint shader)
{
    Record("glDeleteShader", {L(shader)});
}
GLuint GL_APIENTRY FakeCreateProgram()
{
    Record("glCreateProgram", {});
    return FakeGL::current->nextName++;
}
void GL_APIENTRY FakeAttachShader(GLuint program, GLuint shader)
{
    Record("glAttachShader", {L(program), L(shader)});
}
void GL_APIENTRY FakeLinkProgram(GLuint program)
{
    Record("glLinkProgram", {L(program)});
}
void GL_APIENTRY FakeDeleteProgram(GLuint program)
{
    Record("glDeleteProgram", {L(program)});
}
void GL_APIENTRY FakeDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    Record("glDrawArrays", {L(mode), L(first), L(count)});
}
void GL_APIENTRY FakeDrawArraysInstanced(GLenum mode, GLint first, GLsizei count, GLsizei instances)
{
    Record("glDrawArraysInstanced", {L(mode), L(first), L(count), L(instances)});
}
void GL_APIENTRY FakeDrawElements(GLenum mode, GLsizei count, GLenum type, const void* offset)
{
    // The offset into the bound index buffer arrives as a pointer and is recorded as a plain
    // number.
    Record("glDrawElements", {L(mode), L(count), L(type), P(offset)});
}
void GL_APIENTRY FakeDrawElementsBaseVertex(GLenum mode, GLsizei count, GLenum type, const void* offset, GLint base)
{
    Record("glDrawElementsBaseVertex", {L(mode), L(count), L(type), P(offset), L(base)});
}
void GL_APIENTRY FakeDrawArraysIndirect(GLenum mode, const void* offset)
{
    Record("glDrawArraysIndirect", {L(mode), P(offset)});
}
void GL_APIENTRY FakeDispatchComputeIndirect(GLintptr offset)
{
    Record("glDispatchComputeIndirect", {L(offset)});
}
void GL_APIENTRY FakeClear(GLbitfield mask)
{
    Record("glClear", {L(mask)});
}
void GL_APIENTRY FakeClearColor(GLfloat, GLfloat, GLfloat, GLfloat)
{
    // The record holds integers, so the four float components are left out; tests can count these
    // calls but not check the colour.
    Record("glClearColor", {});
}
GLenum GL_APIENTRY FakeCheckFramebufferStatus(GLenum)
{
    // Framebuffers are complete whatever is attached, so the path for an incomplete one is not
    // taken. The check itself leaves no record.
    return GL_FRAMEBUFFER_COMPLETE;
}
// These four do nothing and leave no record. They exist so that their names resolve and calling
// them does no harm.
void GL_APIENTRY FakeInvalidateFramebuffer(GLenum, GLsizei, const GLenum*) {}
void GL_APIENTRY FakeDiscardFramebuffer(GLenum, GLsizei, const GLenum*) {}
void GL_APIENTRY FakeRenderbufferStorageMultisample(GLenum, GLsizei, GLenum, GLsizei, GLsizei) {}
void GL_APIENTRY FakeRenderbufferStorageMultisampleEXT(GLenum, GLsizei, GLenum, GLsizei, GLsizei) {}
// Reached through the table as eglGetCurrentContext, so a test decides through currentContext
// whether a context seems to be current.
void* FakeGetCurrentContext()
{
    return FakeGL::current->currentContext;
}

#undef L
#undef P

struct NamedFunction
{
    const char* name;
    void* function;
};
// Function pointers of many types go into one table as void*; the GL loader has to cast each back
// to its true type before calling it.
#define F(name, function)                                                                                              \
    {                                                                                                                  \
        name, reinterpret_cast<void*>(&function)                                                                       \
    }
// The whole set of entry points a FakeGL offers. A new function must be listed here as well as
// written above, or its name resolves to null like one the driver lacks. Names are matched in
// full, with suffix, and several may share a function, as the two info log queries do.
const NamedFunction kFakeFunctions[] = {
    F("glEnable", FakeEnable),
    F("glDisable", FakeDisable),
    F("glDepthMask", FakeDepthMask),
    F("glDepthFunc", FakeDepthFunc),
    F("glColorMask", FakeColorMask),
    F("glBlendFuncSeparate", FakeBlendFuncSeparate),
    F("glBlendEquationSeparate", FakeBlendEquationSeparate),
    F("glStencilFuncSeparate", FakeStencilFuncSeparate),
    F("glStencilOpSeparate", FakeStencilOpSeparate),
    F("glStencilMask", FakeStencilMask),
    F("glCullFace", FakeCullFace),
    F("glFrontFace", FakeFrontFace),
    F("glBindSampler", FakeBindSampler),
    F("glBindBuffer", FakeBindBuffer),
    F("glBindBufferBase", FakeBindBufferBase),
    F("glUseProgram", FakeUseProgram),
    F("glActiveTexture", FakeActiveTexture),
    F("glBindTexture", FakeBindTexture),
    F("glPixelStorei", FakePixelStorei),
    F("glBindFramebuffer", FakeBindFramebuffer),
    F("glBindVertexArray", FakeBindVertexArray),
    F("glEnableVertexAttribArray", FakeEnableVertexAttribArray),
    F("glDisableVertexAttribArray", FakeDisableVertexAttribArray),
    F("glVertexAttribPointer", FakeVertexAttribPointer),
    F("glDeleteTextures", FakeDeleteTextures),
    F("glDeleteBuffers", FakeDeleteBuffers),
    F("glDeleteFramebuffers", FakeDeleteFramebuffers),
    F("glGenBuffers", FakeGenBuffers),
    F("glGenTextures", FakeGenTextures),
    F("glGenFramebuffers", FakeGenFramebuffers),
    F("glGenSamplers", FakeGenSamplers),
    F("glSamplerParameteri", FakeSamplerParameteri),
    F("glDeleteSamplers", FakeDeleteSamplers),
    F("glBufferData", FakeBufferData),
    F("glBufferSubData", FakeBufferSubData),
    F("glMapBufferRange", FakeMapBufferRange),
    F("glUnmapBuffer", FakeUnmapBuffer),
    F("glFlushMappedBufferRange", FakeFlushMappedBufferRange),
    F("glFenceSync", FakeFenceSync),
    F("glClientWaitSync", FakeClientWaitSync),
    F("glDeleteSync", FakeDeleteSync),
    F("glGetError", FakeGetError),
    F("glGetString", FakeGetString),
    F("glGetStringi", FakeGetStringi),
    F("glGetIntegerv", FakeGetIntegerv),
    F("glGetTexParameteriv", FakeGetTexParameteriv),
    F("glTexParameteri", FakeTexParameteri),
    F("glTexStorage2D", FakeTexStorage2D),
    F("glTexImage2D", FakeTexImage2D),
    F("glTexSubImage2D", FakeTexSubImage2D),
    F("glGenerateMipmap", FakeGenerateMipmap),
    F("glFramebufferTexture2D", FakeFramebufferTexture2D),
    F("glGetInternalformativ", FakeGetInternalformativ),
    F("glTexPageCommitmentEXT", FakeTexPageCommitment),
    F("glTexPageCommitmentARB", FakeTexPageCommitment),
    F("glCreateShader", FakeCreateShader),
    F("glShaderSource", FakeShaderSource),
    F("glCompileShader", FakeCompileShader),
    F("glGetShaderiv", FakeGetShaderiv),
    F("glGetShaderInfoLog", FakeGetInfoLog),
    F("glGetProgramiv", FakeGetProgramiv),
    F("glGetProgramInfoLog", FakeGetInfoLog),
    F("glDeleteShader", FakeDeleteShader),
    F("glCreateProgram", FakeCreateProgram),
    F("glAttachShader", FakeAttachShader),
    F("glLinkProgram", FakeLinkProgram),
    F("glDeleteProgram", FakeDeleteProgram),
    F("glDrawArrays", FakeDrawArrays),
    F("glDrawArraysInstanced", FakeDrawArraysInstanced),
    F("glDrawElements", FakeDrawElements),
    F("glDrawElementsBaseVertex", FakeDrawElementsBaseVertex),
    F("glDrawArraysIndirect", FakeDrawArraysIndirect),
    F("glDispatchComputeIndirect", FakeDispatchComputeIndirect),
    F("glClear", FakeClear),
    F("glClearColor", FakeClearColor),
    F("glCheckFramebufferStatus", FakeCheckFramebufferStatus),
    F("glInvalidateFramebuffer", FakeInvalidateFramebuffer),
    F("glDiscardFramebufferEXT", FakeDiscardFramebuffer),
    F("glRenderbufferStorageMultisample", FakeRenderbufferStorageMultisample),
    F("glRenderbufferStorageMultisampleEXT", FakeRenderbufferStorageMultisampleEXT),
    F("eglGetCurrentContext", FakeGetCurrentContext),
};
#undef F

void* ResolveFake(const char* name, void*)
{
    // Asked before the table, so a test can hide a function that exists here and see how the code
    // copes with a driver that lacks it. The name has to be added before the wrapper looks it up;
    // removing it later does not undo a pointer already fetched.
    if (FakeGL::current->notExported.count(name) != 0)
        return nullptr;
    for (const NamedFunction& entry : kFakeFunctions)
    {
        if (strcmp(entry.name, name) == 0)
            return entry.function;
    }
    return nullptr;
}
} // namespace

FakeGL::FakeGL()
{
    // Set before the resolver is installed, since a lookup reads current at once.
    current = this;
    SetGLEntryPointResolver(&ResolveFake, nullptr, &g_PreviousResolver, &g_PreviousUserData);
}

FakeGL::~FakeGL()
{
    // Goes back in reverse order, so no lookup can reach ResolveFake once current is null.
    // Function pointers fetched earlier still lead to the functions above, so a wrapper that uses
    // them must make its last GL call before this.
    SetGLEntryPointResolver(g_PreviousResolver, g_PreviousUserData);
    current = nullptr;
}

// Counts calls whose text starts with the prefix, so a bare name also counts longer names:
// "glDrawArrays" includes glDrawArraysInstanced and glDrawArraysIndirect. Adding the bracket, as
// in "glDrawArrays(", limits it to the one function, and adding arguments narrows it further. An
// empty prefix counts all calls.
size_t FakeGL::Count(const std::string& prefix) const
{
    size_t count = 0;
    for (const std::string& call : calls)
        count += call.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return count;
}

// Needs the whole text, arguments and closing bracket included, and says nothing about how often
// or in what order the call was made. It searches the calls since the list was last cleared, so
// tests clear it just before the step they look at.
bool FakeGL::Has(const std::string& call) const
{
    for (const std::string& c : calls)
    {
        if (c == call)
            return true;
    }
    return false;
}
