// Compiling, checking, linking and deleting GLSL objects.
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"

#include <initializer_list>

namespace
{
// The info log of a shader or program (caller frees with TARVO_FREE, kMemTempAlloc); null when the
// driver has none.
template <typename GetParameter, typename GetLog>
char* ReadInfoLog(GLuint object, GetParameter getParameter, GetLog getLog)
{
    // Starts at zero so that a query which writes nothing is treated as having no log.
    GLint length = 0;
    getParameter(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
        return nullptr;
    // One byte beyond the reported length leaves room for the terminator even when the driver
    // fills everything: length 20 allocates 21 bytes, and the last index written is 20.
    char* log = static_cast<char*>(TARVO_MALLOC(kMemTempAlloc, static_cast<size_t>(length) + 1));
    GLsizei written = 0;
    getLog(object, length, &written, log);
    // The driver's count is not trusted to stay inside the block.
    log[written >= 0 && written <= length ? written : length] = '\0';
    return log;
}
} // namespace

// Issues the compile without reading its result. CheckShader does that separately, because asking
// for the status can make the driver wait until compilation has finished.
uint32_t GLWrapperGLES::CompileShader(int stage, const char* source)
{
    const GLuint shader = gl.glCreateShader(GLEnumTablesGLES::ShaderStage(stage));
    // With a null length array GL reads up to the terminator, so source must be null-terminated.
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    return shader;
}

bool GLWrapperGLES::CheckShader(uint32_t& shader)
{
    GLint status = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    if (char* log = ReadInfoLog(shader, gl.glGetShaderiv, gl.glGetShaderInfoLog))
    {
        PrintToConsole("%s\n", log);
        TARVO_FREE(kMemTempAlloc, log);
    }
    else
        ErrorString("GLSL compilation failed, no infolog provided");
    // Comes after the log has been read, since deletion may discard it. The caller's variable then
    // holds kInvalidGLName.
    DeleteShader(shader);
    return false;
}

void GLWrapperGLES::DeleteShader(uint32_t& shader)
{
    // Both values mean there is nothing to delete, so a second call on the same variable does
    // nothing.
    if (shader == 0 || shader == kInvalidGLName)
        return;
    gl.glDeleteShader(shader);
    shader = kInvalidGLName;
}

uint32_t GLWrapperGLES::CreateProgram(uint32_t vertex, uint32_t hull, uint32_t domain, uint32_t geometry,
                                      uint32_t fragment)
{
    const GLuint program = gl.glCreateProgram();
    for (uint32_t shader : {vertex, hull, domain, geometry, fragment})
    {
        // Zero marks an absent stage. kInvalidGLName is not skipped, so a shader that CheckShader
        // rejected must not be passed in.
        if (shader != 0)
            gl.glAttachShader(program, shader);
    }
    return program;
}

void GLWrapperGLES::LinkProgram(uint32_t program)
{
    gl.glLinkProgram(program);
}

bool GLWrapperGLES::CheckProgram(uint32_t& program)
{
    GLint status = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    if (char* log = ReadInfoLog(program, gl.glGetProgramiv, gl.glGetProgramInfoLog))
    {
        ErrorFormat("-------- GLSL link error: %s\n\n", log);
        TARVO_FREE(kMemTempAlloc, log);
    }
    else
        ErrorString("-------- GLSL link failed, no info log provided.");
    DeleteProgram(program);
    return false;
}

void GLWrapperGLES::DeleteProgram(uint32_t& program)
{
    if (program == 0 || program == kInvalidGLName)
        return;
    // GL keeps a deleted program alive while it is in use. Unbinding it and zeroing the cached
    // name also prevents a later program that is given the same name from being mistaken for one
    // already bound.
    if (program == m_CurrentProgram)
    {
        m_CurrentProgram = 0;
        m_ProgramUsesPatches = false;
        gl.glUseProgram(0);
    }
    gl.glDeleteProgram(program);
    program = kInvalidGLName;
}

// Links at once but leaves the status unread; CheckProgram reports it. The shader object is not
// deleted here and stays with the caller.
uint32_t GLWrapperGLES::CreateComputeProgram(uint32_t shader)
{
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, shader);
    gl.glLinkProgram(program);
    return program;
}
