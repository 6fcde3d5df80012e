#pragma once
// A recording GL for the lower layer's tests: installed as the entry-point resolver for one scope,
// it answers driver strings, limits and extensions as configured, hands out names, queues errors
// and records every call it receives as text ("glBindTexture(3553,5)").
#include "Runtime/GfxDevice/GLES/GLESIncludes.h"

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

struct FakeGL
{
    FakeGL();
    ~FakeGL();
    FakeGL(const FakeGL&) = delete;
    FakeGL& operator=(const FakeGL&) = delete;

    // Configuration.
    std::string vendor = "Fake Vendor";
    std::string renderer = "Fake Renderer";
    std::string version = "OpenGL ES 3.0 Fake";
    std::string extensionString;         // level 1 (glGetString)
    std::vector<std::string> extensions; // other levels (glGetStringi)
    std::map<GLenum, GLint> integers;    // glGetIntegerv answers (0 otherwise)
    std::set<std::string> notExported;   // names the resolver answers null for
    std::deque<GLenum> errors;           // glGetError answers, then GL_NO_ERROR
    GLint compileStatus = GL_TRUE, linkStatus = GL_TRUE;
    std::string infoLog;       // empty: length 0
    GLint immutableFormat = 0; // GL_TEXTURE_IMMUTABLE_FORMAT answer
    GLenum clientWaitAnswer = GL_ALREADY_SIGNALED;
    void* currentContext = nullptr; // eglGetCurrentContext answer

    // Record.
    std::vector<std::string> calls;
    size_t Count(const std::string& prefix) const;
    bool Has(const std::string& call) const;
    void ClearCalls() { calls.clear(); }

    GLuint nextName = 1;
    unsigned char mapped[1 << 16];

    static FakeGL* current;
};
