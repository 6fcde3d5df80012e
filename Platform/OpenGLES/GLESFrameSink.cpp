/*
 * Keeps the last presented frame in memory and hands it out as pixels, a SHA-1 digest or a PNG.
 * CaptureFramebuffer and StoreBottomUp replace the frame, and readers take the same mutex, so size
 * and pixels always belong together. Rows are stored bottom first and reversed on the way out. PNG
 * encoding works on a private copy, outside the mutex.
 */
#include "Platform/OpenGLES/GLESFrameSink.h"

#include "Runtime/Core/Hashes/Checksums.h"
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
    {
        Mutex::AutoLock lock(m_Mutex);
        // A skipped read-back still counts the frame but drops the older pixels, so readers get no
        // frame instead of a stale one.
        if (!m_ReadBack || (m_SkipOnThread && pthread_equal(m_SkipThread, pthread_self())))
        {
            m_Pixels.clear();
            m_Width = m_Height = 0;
            ++m_Frames;
            return true;
        }
    }
    // Widened before multiplying, so the product is not computed in int. 1920 by 1080 gives
    // 8294400 bytes.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // Four-byte pixels make each row a multiple of 4, so no padding is added and the size above is
    // exact. With an alignment of 8, a row 3 pixels wide would grow from 12 to 16 bytes and
    // overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    bool ok = false;
    {
        // Read straight into the frame, rows as GL gives them: presenting costs one read-back.
        Mutex::AutoLock lock(m_Mutex);
        m_Pixels.resize_uninitialized(bytes);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, m_Pixels.data());
        ok = glGetError() == GL_NO_ERROR;
        if (ok)
        {
            m_Width = width;
            m_Height = height;
            ++m_Frames;
        }
        else
        {
            m_Pixels.clear();
            m_Width = m_Height = 0;
            m_Frames = 0;
        }
    }
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    return ok;
}

// Copies width * height * 4 bytes, so the caller must supply that many. The read-back settings are
// not consulted here.
void GLESFrameSink::StoreBottomUp(const uint8_t* rgba, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    Mutex::AutoLock lock(m_Mutex);
    m_Pixels.assign(rgba, rgba + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    m_Width = width;
    m_Height = height;
    ++m_Frames;
}

namespace
{
// Rows of a bottom-up frame, top row first.
void FlipRows(const uint8_t* bottomUp, int width, int height, uint8_t* topDown)
{
    // With a height of 3, output rows 0, 1, 2 come from input rows 2, 1, 0. The two buffers must
    // not overlap, as memcpy requires.
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        memcpy(topDown + row * static_cast<size_t>(y), bottomUp + row * static_cast<size_t>(height - 1 - y), row);
}
} // namespace

void GLESFrameSink::SetReadBack(bool readBack)
{
    Mutex::AutoLock lock(m_Mutex);
    m_ReadBack = readBack;
}

void GLESFrameSink::SetReadBackOnThisThread(bool readBack)
{
    Mutex::AutoLock lock(m_Mutex);
    // There is one slot for this setting, so the latest call from any thread replaces the earlier
    // one.
    m_SkipOnThread = !readBack;
    m_SkipThread = pthread_self();
}

bool GLESFrameSink::GetLastFrame(dynamic_array<uint8_t>& rgba, int& width, int& height) const
{
    Mutex::AutoLock lock(m_Mutex);
    // The count alone is not enough, since frames presented without read-back are counted but have
    // no pixels. The out values stay untouched on failure.
    if (m_Frames == 0 || m_Pixels.empty())
        return false;
    rgba.resize_uninitialized(m_Pixels.size());
    FlipRows(m_Pixels.data(), m_Width, m_Height, rgba.data());
    width = m_Width;
    height = m_Height;
    return true;
}

bool GLESFrameSink::DigestLastFrameSHA1(unsigned char digest[20]) const
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Frames == 0 || m_Pixels.empty())
        return false;
    const size_t row = static_cast<size_t>(m_Width) * 4;
    SHA1Context context;
    SHA1Init(context);
    // Walks the stored rows from last to first. SHA-1 takes its input as a stream, so feeding it
    // row by row gives the digest of the flipped image in one piece.
    for (int y = m_Height - 1; y >= 0; --y)
        SHA1Update(context, m_Pixels.data() + row * static_cast<size_t>(y), row);
    SHA1Final(context, digest);
    return true;
}

uint64_t GLESFrameSink::GetFrameCount() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Frames;
}

namespace
{
bool EncodeFramePNG(const uint8_t* rgba, int width, int height, dynamic_array<uint8_t>& png)
{
    // Unfiltered: written for every frame of a long replay and read back by its checks.
    return EncodePNGToMemory(rgba, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                             static_cast<uint32_t>(width) * 4, kPngRGBA32, png, false, kPngFiltersNone);
}
} // namespace

bool GLESFrameSink::EncodeLastFramePNG(dynamic_array<uint8_t>& png) const
{
    dynamic_array<uint8_t> rgba(kMemTempAlloc);
    int width = 0, height = 0;
    if (!GetLastFrame(rgba, width, height))
    {
        png.clear();
        return false;
    }
    return EncodeFramePNG(rgba.data(), width, height, png);
}

bool GLESFrameSink::WriteLastFramePNG(const char* path) const
{
    dynamic_array<uint8_t> rgba(kMemTempAlloc);
    int width = 0, height = 0;
    if (!GetLastFrame(rgba, width, height))
    {
        ErrorFormat("Frame sink: no frame to write to '%s'", path);
        return false;
    }
    return WriteFramePNG(path, rgba.data(), width, height);
}

bool GLESFrameSink::WriteFramePNG(const char* path, const uint8_t* rgba, int width, int height)
{
    dynamic_array<uint8_t> png(kMemTempAlloc);
    FILE* file = nullptr;
    // Stops at the first step that fails. The file is opened only after encoding succeeds, so an
    // encoding failure neither creates nor truncates anything at the path.
    bool ok = EncodeFramePNG(rgba, width, height, png) && (file = fopen(path, "wb")) != nullptr &&
              fwrite(png.data(), 1, png.size(), file) == png.size();
    // Buffered bytes may reach the disk only at the close, so a full disk can show up here after
    // fwrite has succeeded.
    if (file != nullptr && fclose(file) != 0)
        ok = false;
    if (!ok)
    {
        ErrorFormat("Frame sink: cannot write '%s'", path);
        // A path that could not be opened is not removed.
        if (file != nullptr)
            std::remove(path); // no half-written image left behind
    }
    return ok;
}

// The read-back settings survive; only the frame and its count are dropped.
void GLESFrameSink::Reset()
{
    Mutex::AutoLock lock(m_Mutex);
    m_Pixels.clear_dealloc();
    m_Width = m_Height = 0;
    m_Frames = 0;
}

GLESFrameSink& GetGLESFrameSink()
{
    static GLESFrameSink s_Sink;
    return s_Sink;
}
