/*
 * Opens one surfaceless EGL display per process on first use, and creates, binds and destroys
 * contexts on it. A share group is the list of its live native handles: Create appends to it and
 * Destroy removes from it, both under one mutex, and the group is deleted when the list empties.
 * The current context is kept in a thread-local pointer beside EGL's own binding, and
 * SetCurrentContext moves that pointer only after EGL has accepted the switch.
 */
#include "Platform/OpenGLES/EAGLContext.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ProcessorCount.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace
{
// Guards the single attempt to open the display. g_Display and g_DisplayFailure are written only
// inside that call, so a thread that has returned from call_once reads them without a lock.
std::once_flag g_DisplayOnce;
EGLDisplay g_Display = EGL_NO_DISPLAY;
const char* g_DisplayFailure = nullptr;
// Covers the handle list of every group and the deletion of a group, not just one group's data.
std::mutex g_SharegroupMutex;
// Follows SetCurrentContext alone; a direct eglMakeCurrent elsewhere does not change it.
thread_local EAGLContext* t_CurrentContext = nullptr;

EGLDisplay GetSurfacelessDisplay()
{
    // A failed attempt is final too: the lambda returns normally, so call_once does not run it
    // again and later callers get EGL_NO_DISPLAY with the same reason.
    std::call_once(g_DisplayOnce,
                   []
                   {
                       // The software driver starts a raster thread for each CPU it counts; it
                       // counts the affinity mask but not a cgroup quota. Sized as the engine's
                       // own workers are (the variable, when set, still decides), before the driver loads.
                       char threads[16];
                       std::snprintf(threads, sizeof threads, "%d", GetProcessorCount());
                       setenv("LP_NUM_THREADS", threads, 0);
                       auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
                           eglGetProcAddress("eglGetPlatformDisplayEXT"));
                       EGLDisplay display = EGL_NO_DISPLAY;
                       if (getPlatformDisplay != nullptr)
                           display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
                       if (display == EGL_NO_DISPLAY)
                       {
                           g_DisplayFailure = "EGL offers no surfaceless display";
                           return;
                       }
                       EGLint major = 0, minor = 0;
                       if (!eglInitialize(display, &major, &minor))
                       {
                           g_DisplayFailure = "eglInitialize failed on the surfaceless display";
                           return;
                       }
                       if (!eglBindAPI(EGL_OPENGL_ES_API))
                       {
                           g_DisplayFailure = "EGL refuses the OpenGL ES API";
                           return;
                       }
                       // Published last, so a display that failed to initialize or to bind the API
                       // is never handed out.
                       g_Display = display;
                   });
    return g_Display;
}

EGLContext CreateEGLContext(EGLDisplay display, int api, EGLContext share)
{
    // The enum values double as major version numbers: kEAGLRenderingAPIOpenGLES3 is 3 and asks
    // for version 3.0.
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, api, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    return eglCreateContext(display, EGL_NO_CONFIG_KHR, share, attributes);
}
} // namespace

bool EAGLContext::IsAvailable(const char** reason)
{
    EGLDisplay display = GetSurfacelessDisplay();
    if (display == EGL_NO_DISPLAY)
    {
        if (reason != nullptr)
            *reason = g_DisplayFailure;
        return false;
    }
    // The probe asks for ES 2, the lower of the two APIs, so success here does not promise an ES 3
    // context. It is never made current, which leaves the thread's binding alone.
    EGLContext probe = CreateEGLContext(display, 2, EGL_NO_CONTEXT);
    if (probe == EGL_NO_CONTEXT)
    {
        if (reason != nullptr)
            *reason = "EGL creates no OpenGL ES context";
        return false;
    }
    eglDestroyContext(display, probe);
    return true;
}

EAGLContext* EAGLContext::Create(EAGLRenderingAPI api)
{
    return Create(api, nullptr);
}

EAGLContext* EAGLContext::Create(EAGLRenderingAPI api, EAGLSharegroup* sharegroup)
{
    if (api != kEAGLRenderingAPIOpenGLES2 && api != kEAGLRenderingAPIOpenGLES3)
        return nullptr;
    EGLDisplay display = GetSurfacelessDisplay();
    if (display == EGL_NO_DISPLAY)
        return nullptr;

    // Held from picking the share handle until the new one is listed. Otherwise a Destroy on
    // another thread could destroy the picked context, or free the group, in between.
    std::lock_guard<std::mutex> lock(g_SharegroupMutex);
    EGLContext share =
        sharegroup != nullptr
            ? (sharegroup->m_Contexts.empty() ? EGL_NO_CONTEXT : static_cast<EGLContext>(sharegroup->m_Contexts[0]))
            : EGL_NO_CONTEXT;
    EGLContext native = CreateEGLContext(display, api, share);
    if (native == EGL_NO_CONTEXT)
    {
        ErrorFormat("EAGLContext: EGL refused an OpenGL ES %d context (error 0x%x)", static_cast<int>(api),
                    eglGetError());
        return nullptr;
    }
    // Made only once EGL has granted the context, so a refusal leaves no empty group behind.
    if (sharegroup == nullptr)
        sharegroup = TARVO_NEW(EAGLSharegroup, kMemGfxDevice)();
    sharegroup->m_Contexts.push_back(native);

    EAGLContext* context = TARVO_NEW(EAGLContext, kMemGfxDevice)();
    context->m_API = api;
    context->m_Sharegroup = sharegroup;
    context->m_Context = native;
    return context;
}

void EAGLContext::Destroy(EAGLContext* context)
{
    if (context == nullptr)
        return;
    // EGL defers the destruction of a context that is still current, so this thread lets go of it
    // first.
    if (t_CurrentContext == context)
        SetCurrentContext(nullptr);
    EGLDisplay display = GetSurfacelessDisplay();
    {
        std::lock_guard<std::mutex> lock(g_SharegroupMutex);
        EAGLSharegroup* sharegroup = context->m_Sharegroup;
        // EGL keeps the shared objects alive with the remaining contexts, so any context of the
        // group may go first.
        for (size_t i = 0; i < sharegroup->m_Contexts.size(); ++i)
        {
            if (sharegroup->m_Contexts[i] == context->m_Context)
            {
                sharegroup->m_Contexts.erase(sharegroup->m_Contexts.begin() + i);
                break;
            }
        }
        eglDestroyContext(display, static_cast<EGLContext>(context->m_Context));
        if (sharegroup->m_Contexts.empty())
            TARVO_DELETE(sharegroup, kMemGfxDevice);
    }
    TARVO_DELETE(context, kMemGfxDevice);
}

bool EAGLContext::SetCurrentContext(EAGLContext* context)
{
    EGLDisplay display = GetSurfacelessDisplay();
    // Without a display nothing can be current: clearing counts as done, binding fails.
    if (display == EGL_NO_DISPLAY)
        return context == nullptr;
    EGLContext native = context != nullptr ? static_cast<EGLContext>(context->m_Context) : EGL_NO_CONTEXT;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, native))
        return false;
    t_CurrentContext = context;
    return true;
}

EAGLContext* EAGLContext::CurrentContext()
{
    return t_CurrentContext;
}
