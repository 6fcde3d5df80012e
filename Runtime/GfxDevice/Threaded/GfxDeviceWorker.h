#pragma once
// The render thread ("TarvoGfxDeviceWorker", 256 KiB stack): it owns the back end while the
// client records and replays every command of the stream in order. An id it does not know is
// reported and ends the process at once: nothing after it could be read in step.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/PlatformSemaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include <atomic>
#include <cstdint>

class GfxDevice;
class ThreadedStreamBuffer;

class GfxDeviceWorker
{
  public:
    GfxDeviceWorker(ThreadedStreamBuffer* stream);
    ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    // Takes the back end (made on the calling thread); with startThread the device is released
    // from the calling thread and the render thread takes it.
    void Startup(GfxDevice* backend, bool startThread);
    // Joins the render thread after the client wrote QuitWorker.
    void WaitForExit();
    bool IsThreadRunning() const { return m_Started; }

    GfxDevice& GetBackend() { return *m_Backend; }
    ThreadedStreamBuffer& GetStream() { return *m_Stream; }

    // Executes one command; false after QuitWorker.
    bool RunCommand();
    uint32_t GetLastCommand() const { return m_LastCommand; }

    void WaitForCompletion() { WaitDispatchSemaphore(&m_CompletionSemaphore); }
    void SignalCompletion() { SignalDispatchSemaphore(&m_CompletionSemaphore); }
    void WaitForPresent() { WaitDispatchSemaphore(&m_PresentSemaphore); }
    void SignalPresent() { SignalDispatchSemaphore(&m_PresentSemaphore); }
    void WaitForFence() { WaitDispatchSemaphore(&m_FenceSemaphore); }
    void SignalFence() { SignalDispatchSemaphore(&m_FenceSemaphore); }
    uint32_t GetExecutedFence() const { return m_ExecutedFence.load(std::memory_order_acquire); }
    void SetExecutedFence(uint32_t fence) { m_ExecutedFence.store(fence, std::memory_order_release); }

    // Scratch memory for blocks read from the stream (render thread only).
    uint8_t* Scratch(size_t size);

    // Frame statistics: the render thread publishes the back end's at SynchronizeFrameStats; the
    // client copies the render-thread counters out. Both under the statistics mutex.
    void PublishStats(const GfxDeviceStats& stats);
    void CopyStats(GfxDeviceStats& destination);

    // The back end's chunk for each released chunk of the client's frame (render thread only).
    struct ClientChunk
    {
        uint32_t frame;
        bool valid;
        DynamicVBOChunk chunk;
    };
    ClientChunk& ChunkSlot(int32_t id);
    const ClientChunk* FindChunk(int32_t id, uint32_t frame) const;

    // Logs "Gfx command not handled: %d (Last command: %d)" and ends the process.
    [[noreturn]] void ReportUnhandledCommand(uint32_t id);

  private:
    static void* ThreadEntry(void* data);
    void Run();

    ThreadedStreamBuffer* m_Stream;
    GfxDevice* m_Backend = nullptr;
    Thread m_Thread;
    bool m_Started = false;
    uint32_t m_LastCommand = 0;
    PlatformSemaphore m_PresentSemaphore;
    PlatformSemaphore m_FenceSemaphore;
    PlatformSemaphore m_CompletionSemaphore;
    std::atomic<uint32_t> m_ExecutedFence{0};
    dynamic_array<uint8_t> m_Scratch;
    Mutex m_StatsMutex;
    GfxDeviceStats m_Stats;
    dynamic_array<ClientChunk> m_Chunks;
    ClientChunk m_DroppedChunk = {};
};
