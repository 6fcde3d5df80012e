#pragma once
// --frames-out's files: each frame is copied out of the frame sink on the loop's thread, then
// encoded and written on a thread of the writer's own, so the loop never waits for the encoder
// unless kMaxWaiting frames are still unwritten. After a file fails nothing more is written.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/Thread.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

class GLESFrameSink;

class FrameFileWriter
{
  public:
    static constexpr size_t kMaxWaiting = 4;

    FrameFileWriter() = default;
    ~FrameFileWriter() { Finish(); }
    FrameFileWriter(const FrameFileWriter&) = delete;
    FrameFileWriter& operator=(const FrameFileWriter&) = delete;

    // The sink's last frame, to be written to `path`. False when the sink holds no frame, the
    // thread cannot start or an earlier file failed (logged as it failed).
    bool QueueLastFrame(const GLESFrameSink& sink, const std::string& path);
    // Waits until every queued file is written, ends the thread and frees the frames' memory; false
    // when any file failed.
    bool Finish();

  private:
    struct Frame
    {
        std::string path;
        dynamic_array<uint8_t> rgba{kMemDefault};
        int width = 0;
        int height = 0;
    };
    static void* WriterMain(void* self);
    void WriteQueued();

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::deque<Frame> m_Waiting;
    std::vector<dynamic_array<uint8_t>> m_Spare; // written frames' buffers, taken again
    bool m_Failed = false;
    bool m_Stopping = false;
    bool m_Started = false;
    Thread m_Thread;
};
