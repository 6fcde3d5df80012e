// Draining the GL error queue (around native plug-in rendering) and framebuffer completeness.
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"

#include <cstdio>

namespace
{
const char* GLErrorText(GLenum code)
{
    switch (code)
    {
    case 0x500:
        return "GL_INVALID_ENUM: enum argument out of range";
    case 0x501:
        return "GL_INVALID_VALUE: Numeric argument out of range";
    case 0x502:
        return "GL_INVALID_OPERATION: Operation illegal in current state";
    case 0x503:
        return "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow";
    case 0x504:
        return "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow";
    case 0x505:
        return "GL_OUT_OF_MEMORY: Not enough memory left to execute command";
    case 0x506:
        return "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command";
    default:
        return "Unknown error";
    }
}
} // namespace

// Empties the queue rather than reading one error, and returns true only when nothing was queued.
// A missing glGetError also gives true, as there is nothing to ask.
bool GLWrapperGLES::CheckErrors(const char* prefix, const char* file, int line)
{
    if (gl.glGetError == nullptr)
        return true;
    // Bounds the loop, since a driver with a lost context may keep returning errors. The eleventh
    // error is still logged; then the message names 10 as the exceeded limit and the function
    // gives up with false.
    const int kMaxReported = 11;
    int reported = 0;
    for (;;)
    {
        const GLenum code = gl.glGetError();
        if (code == GL_NO_ERROR)
            return reported == 0;
        // snprintf cuts a long prefix to fit, leaving at most 255 characters and a terminator.
        char message[256];
        if (prefix != nullptr)
            snprintf(message, sizeof(message), "%s: %s", prefix, GLErrorText(code));
        else
            snprintf(message, sizeof(message), "%s", GLErrorText(code));
        LogMessage(message, 0, file != nullptr ? file : "", line, kLogModeAssert, 0);
        if (++reported == kMaxReported)
        {
            ErrorFormat("GLES: error count exceeds %i, stop reporting errors", kMaxReported - 1);
            return false;
        }
    }
}

bool GLWrapperGLES::CheckFramebufferStatus(GLObjectHandle handle)
{
    // Remembered so that the caller's binding survives the query. Both binds go through
    // BindFramebuffer, which keeps the cached handle in step with GL.
    const GLObjectHandle previous = m_Framebuffers[0];
    BindFramebuffer(0, handle);
    const GLenum status = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    BindFramebuffer(0, previous);
    return status == GL_FRAMEBUFFER_COMPLETE;
}
