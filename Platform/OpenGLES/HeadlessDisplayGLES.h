#pragma once
// The main display of a headless machine: the context the device renders with and the display's
// size (the device makes its back buffer at that size; presenting reads it back).
#include "Platform/OpenGLES/EAGLContext.h"

class HeadlessDisplayGLES
{
  public:
    // Adopts the calling thread's current context when there is one (the caller keeps it), else
    // makes its own; the context is current afterwards. Null for a size outside 1..16384 or when no
    // context can be made.
    static HeadlessDisplayGLES* Create(EAGLRenderingAPI api, int width, int height);
    // Destroys the context when it made it.
    static void Destroy(HeadlessDisplayGLES* display);

    bool MakeCurrent() const { return EAGLContext::SetCurrentContext(m_Context); }
    EAGLContext* Context() const { return m_Context; }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }

    HeadlessDisplayGLES() = default;
    HeadlessDisplayGLES(const HeadlessDisplayGLES&) = delete;
    HeadlessDisplayGLES& operator=(const HeadlessDisplayGLES&) = delete;

  private:
    EAGLContext* m_Context = nullptr;
    bool m_OwnsContext = false;
    int m_Width = 0;
    int m_Height = 0;
};
