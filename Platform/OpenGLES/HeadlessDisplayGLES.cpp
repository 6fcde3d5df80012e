/*
 * Sets up a display of a given size around a GL context, borrowing the thread's current one or
 * creating its own. Destroy releases the context only when the display created it.
 */
#include "Platform/OpenGLES/HeadlessDisplayGLES.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"

HeadlessDisplayGLES* HeadlessDisplayGLES::Create(EAGLRenderingAPI api, int width, int height)
{
    // A side of 16384 is still accepted, 16385 is not.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
    {
        ErrorFormat("Headless display: invalid size %dx%d", width, height);
        return nullptr;
    }
    HeadlessDisplayGLES* display = TARVO_NEW(HeadlessDisplayGLES, kMemGfxDevice)();
    display->m_Width = width;
    display->m_Height = height;
    // With a borrowed context the api argument has no effect.
    display->m_Context = EAGLContext::CurrentContext();
    if (display->m_Context == nullptr)
    {
        display->m_Context = EAGLContext::Create(api);
        // Recorded before binding, so that Destroy also frees the context when SetCurrentContext
        // fails.
        display->m_OwnsContext = display->m_Context != nullptr;
        if (display->m_Context == nullptr || !EAGLContext::SetCurrentContext(display->m_Context))
        {
            Destroy(display);
            return nullptr;
        }
    }
    return display;
}

void HeadlessDisplayGLES::Destroy(HeadlessDisplayGLES* display)
{
    if (display == nullptr)
        return;
    if (display->m_OwnsContext)
        EAGLContext::Destroy(display->m_Context);
    TARVO_DELETE(display, kMemGfxDevice);
}
