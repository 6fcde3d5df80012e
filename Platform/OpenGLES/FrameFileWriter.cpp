/*
 * Passes frames from the calling thread to a writer thread, started by the first queued frame,
 * through a bounded queue. One mutex guards the queue, the spare buffers and the flags, and one
 * condition variable signals changes in both directions: new work, free room, stopping and
 * failure. Finish lets the writer drain the queue before joining it. A failure is never cleared,
 * so the object refuses frames from then on.
 */
#include "Platform/OpenGLES/FrameFileWriter.h"

#include "Platform/OpenGLES/GLESFrameSink.h"
#include "Runtime/Core/Logging/Log.h"

#include <utility>

bool FrameFileWriter::QueueLastFrame(const GLESFrameSink& sink, const std::string& path)
{
    Frame frame;
    frame.path = path;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Failed)
            return false;
        if (!m_Spare.empty())
        {
            frame.rgba = std::move(m_Spare.back());
            m_Spare.pop_back();
        }
    }
    // The copy is made before waiting for room: the sink's frame may change once the loop goes on.
    if (!sink.GetLastFrame(frame.rgba, frame.width, frame.height))
    {
        ErrorFormat("Frame sink: no frame to write to '%s'", path.c_str());
        return false;
    }
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (!m_Started)
    {
        m_Thread.SetName("FrameFileWriter");
        if (!m_Thread.Run(&FrameFileWriter::WriterMain, this))
        {
            m_Failed = true;
            return false;
        }
        m_Started = true;
    }
    // Failure also ends the wait. A frame being written has already left the queue, so with four
    // waiting and one in the encoder the next caller blocks.
    m_Changed.wait(lock, [this] { return m_Failed || m_Waiting.size() < kMaxWaiting; });
    if (m_Failed)
        return false;
    m_Waiting.push_back(std::move(frame));
    m_Changed.notify_all();
    return true;
}

bool FrameFileWriter::Finish()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Started)
            return !m_Failed;
        m_Stopping = true;
        m_Changed.notify_all();
    }
    // Joined without the mutex, which the writer needs to empty the queue.
    m_Thread.WaitForExit(false);
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Started = m_Stopping = false;
    m_Spare.clear();
    return !m_Failed;
}

void* FrameFileWriter::WriterMain(void* self)
{
    static_cast<FrameFileWriter*>(self)->WriteQueued();
    return nullptr;
}

void FrameFileWriter::WriteQueued()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        m_Changed.wait(lock, [this] { return m_Stopping || !m_Waiting.empty(); });
        if (m_Waiting.empty())
            return; // stopping with everything written
        Frame frame = std::move(m_Waiting.front());
        m_Waiting.pop_front();
        // Encoding and file output run unlocked, so frames can be queued meanwhile.
        lock.unlock();
        const bool written =
            GLESFrameSink::WriteFramePNG(frame.path.c_str(), frame.rgba.data(), frame.width, frame.height);
        lock.lock();
        m_Spare.push_back(std::move(frame.rgba));
        if (!written)
        {
            // The frames behind a failed one are dropped: the run is failing.
            m_Failed = true;
            m_Waiting.clear();
        }
        m_Changed.notify_all();
    }
}
