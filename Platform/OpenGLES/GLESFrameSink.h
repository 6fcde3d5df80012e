#pragma once
// Where presented OpenGL ES frames go on a headless machine: the last frame is kept (RGBA8, rows as
// GL reads them, bottom first; handed out top row first) and written as PNG on request. Presenting runs on the thread
// that holds the device; the frame may be read or written from any thread.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <cstdint>
#include <pthread.h>

class GLESFrameSink
{
  public:
    GLESFrameSink() = default;
    GLESFrameSink(const GLESFrameSink&) = delete;
    GLESFrameSink& operator=(const GLESFrameSink&) = delete;

    // Reads the framebuffer (a name of the current context) back as the new last frame; the read
    // binding is put back. False without a current context or for an empty size; when GL refuses
    // the read the sink holds no frame afterwards. Without read-back the frame is only counted.
    bool CaptureFramebuffer(uint32_t framebuffer, int width, int height);
    // Whether presenting reads the frame back (the default). A player that writes no image turns
    // it off: the read-back waits for the driver to finish the frame and copies it, every frame.
    void SetReadBack(bool readBack);
    // Whether the presents made on the calling thread read back while read-back is on (the
    // default), until asked otherwise. A player writing some of its frames asks only for those: a
    // device presenting on the frame's own thread reads back the frames written alone, one on a
    // thread of its own (whose present may come once the frame has moved on) still every frame.
    void SetReadBackOnThisThread(bool readBack);
    // Stores RGBA8 rows given bottom row first (as GL reads them).
    void StoreBottomUp(const uint8_t* rgba, int width, int height);

    // Copies the last frame out; false when none was presented or read back.
    bool GetLastFrame(dynamic_array<uint8_t>& rgba, int& width, int& height) const;
    uint64_t GetFrameCount() const;
    // The SHA-1 of the last frame's RGBA8 rows taken top row first (the bytes GetLastFrame hands
    // out), without copying them; false when none was presented or read back.
    bool DigestLastFrameSHA1(unsigned char digest[20]) const;
    // Unfiltered rows: the cheapest PNG to write and to read back.
    bool EncodeLastFramePNG(dynamic_array<uint8_t>& png) const;
    // False (logged) when there is no frame or the file cannot be written.
    bool WriteLastFramePNG(const char* path) const;
    // RGBA8 rows given top row first, encoded as EncodeLastFramePNG does, into `path`; false (logged)
    // when the file cannot be written, which is then removed. Any thread.
    static bool WriteFramePNG(const char* path, const uint8_t* rgba, int width, int height);
    // Forgets the last frame and frees its memory (the display that fed it is gone).
    void Reset();

  private:
    mutable Mutex m_Mutex;
    dynamic_array<uint8_t> m_Pixels{kMemGfxDevice};
    int m_Width = 0;
    int m_Height = 0;
    uint64_t m_Frames = 0;
    bool m_ReadBack = true;
    bool m_SkipOnThread = false; // SetReadBackOnThisThread(false) by m_SkipThread
    pthread_t m_SkipThread{};
};

GLESFrameSink& GetGLESFrameSink();
