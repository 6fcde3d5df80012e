#include "Platform/OpenGLES/GLESFrameSink.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Utilities/PngEncoder.h"

#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <cstdio>
#include <cstring>

bool GLESFrameSink::CaptureFramebuffer(uint32_t framebuffer, int width, int height)
{
    if (width <= 0 || height <= 0 || eglGetCurrentContext() == EGL_NO_CONTEXT)
        return false;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    m_Scratch.resize_uninitialized(bytes);
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, m_Scratch.data());
    const bool ok = glGetError() == GL_NO_ERROR;
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (!ok)
        return false;
    StoreBottomUp(m_Scratch.data(), width, height);
    return true;
}

void GLESFrameSink::StoreBottomUp(const uint8_t* rgba, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const size_t row = static_cast<size_t>(width) * 4;
    Mutex::AutoLock lock(m_Mutex);
    m_Pixels.resize_uninitialized(row * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        memcpy(m_Pixels.data() + row * static_cast<size_t>(y), rgba + row * static_cast<size_t>(height - 1 - y), row);
    m_Width = width;
    m_Height = height;
    ++m_Frames;
}

bool GLESFrameSink::GetLastFrame(dynamic_array<uint8_t>& rgba, int& width, int& height) const
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Frames == 0)
        return false;
    rgba.assign(m_Pixels.begin(), m_Pixels.end());
    width = m_Width;
    height = m_Height;
    return true;
}

uint64_t GLESFrameSink::GetFrameCount() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Frames;
}

bool GLESFrameSink::EncodeLastFramePNG(dynamic_array<uint8_t>& png) const
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Frames == 0)
    {
        png.clear();
        return false;
    }
    return EncodePNGToMemory(m_Pixels.data(), static_cast<uint32_t>(m_Width), static_cast<uint32_t>(m_Height),
                             static_cast<uint32_t>(m_Width) * 4, kPngRGBA32, png);
}

bool GLESFrameSink::WriteLastFramePNG(const char* path) const
{
    dynamic_array<uint8_t> png(kMemTempAlloc);
    if (!EncodeLastFramePNG(png))
    {
        ErrorFormat("Frame sink: no frame to write to '%s'", path);
        return false;
    }
    FILE* file = fopen(path, "wb");
    bool ok = file != nullptr && fwrite(png.data(), 1, png.size(), file) == png.size();
    if (file != nullptr && fclose(file) != 0)
        ok = false;
    if (!ok)
    {
        ErrorFormat("Frame sink: cannot write '%s'", path);
        if (file != nullptr)
            std::remove(path); // no half-written image left behind
    }
    return ok;
}

void GLESFrameSink::Reset()
{
    Mutex::AutoLock lock(m_Mutex);
    m_Pixels.clear_dealloc();
    m_Scratch.clear_dealloc();
    m_Width = m_Height = 0;
    m_Frames = 0;
}

GLESFrameSink& GetGLESFrameSink()
{
    static GLESFrameSink s_Sink;
    return s_Sink;
}
