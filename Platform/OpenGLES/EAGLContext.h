#pragma once
// Rendering contexts over EGL, headless: one surfaceless display per process, one EGL context per
// EAGLContext. Contexts of one share group share their objects (each shares with the group's
// first context); the current context is per thread. Drawing goes to framebuffer objects.
#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

enum EAGLRenderingAPI
{
    kEAGLRenderingAPIOpenGLES2 = 2,
    kEAGLRenderingAPIOpenGLES3 = 3,
};

class EAGLSharegroup;

class EAGLContext
{
  public:
    // Null when EGL gives no display or refuses a context of that API (the reason is logged once).
    static EAGLContext* Create(EAGLRenderingAPI api);
    static EAGLContext* Create(EAGLRenderingAPI api, EAGLSharegroup* sharegroup);
    // Clears the thread's current context first when it is this one.
    static void Destroy(EAGLContext* context);

    // Makes the context current on the calling thread (null clears it); false when EGL refuses.
    static bool SetCurrentContext(EAGLContext* context);
    static EAGLContext* CurrentContext();

    EAGLRenderingAPI API() const { return m_API; }
    EAGLSharegroup* Sharegroup() const { return m_Sharegroup; }
    // The EGL context handle: the platform context handle the GL layer pairs object names with.
    void* NativeHandle() const { return m_Context; }

    // Whether a context can be made at all on this machine; the reason when not.
    static bool IsAvailable(const char** reason = nullptr);

    // Made and freed only through Create and Destroy.
    EAGLContext() = default;
    ~EAGLContext() = default;
    EAGLContext(const EAGLContext&) = delete;
    EAGLContext& operator=(const EAGLContext&) = delete;

  private:
    EAGLRenderingAPI m_API = kEAGLRenderingAPIOpenGLES3;
    EAGLSharegroup* m_Sharegroup = nullptr;
    void* m_Context = nullptr;
};

// A set of contexts that share textures, buffers and programs. Kept alive by its contexts; freed
// with the last one.
class EAGLSharegroup
{
  public:
    int ContextCount() const { return static_cast<int>(m_Contexts.size()); }

  private:
    friend class EAGLContext;
    // EGL contexts of the group; a new one shares with the first that is left.
    dynamic_array<void*> m_Contexts{kMemGfxDevice};
};
