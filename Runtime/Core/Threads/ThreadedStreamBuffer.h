#pragma once
// Byte stream with one writer and one reader. Threaded mode: a ring shared by two threads; each
// side publishes its position, spins briefly and then sleeps on a semaphore when the other side
// is behind. Before a side sleeps it publishes its own position: a writer waiting for room makes
// what it wrote readable, a reader waiting for data gives back what it read (so data read in place
// stays valid only until a read that has to wait). An item larger than the ring ends the process.
// Growable mode records into a buffer that grows; read-only mode replays a block.
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

struct PlatformSemaphore;

class alignas(64) ThreadedStreamBuffer
{
  public:
    enum Mode
    {
        kModeThreaded = 0,
        kModeReadOnly = 1,
        kModeGrowable = 2,
        kModeCustom = 4,
    };

    static constexpr uint32_t kStreamingChunkMarker = 1234;
    static constexpr uint32_t kDefaultChunkSize = 4096;

    typedef void (*WaitHook)(bool waiting);
    typedef bool (*IdleCallback)();

    ThreadedStreamBuffer();
    ThreadedStreamBuffer(Mode mode, size_t size, MemLabel label = kMemUtility);
    virtual ~ThreadedStreamBuffer();
    ThreadedStreamBuffer(const ThreadedStreamBuffer&) = delete;
    ThreadedStreamBuffer& operator=(const ThreadedStreamBuffer&) = delete;

    void Create(Mode mode, size_t size, MemLabel label = kMemUtility);
    void CreateReadOnly(const void* buffer, size_t size);
    void ResetPositions();
    void Destroy();
    virtual void ResetState();
    // Mode 4 only: makes room for [start, end) in the write buffer. The base waits like the
    // threaded mode.
    virtual void HandleCustomWriteOverflow(uint32_t& start, uint32_t& end);

    Mode GetMode() const { return static_cast<Mode>(m_Mode); }
    const char* GetReadBuffer() const { return m_Reader.buffer; }
    uint32_t GetWrittenSize() const { return m_Mode == kModeGrowable ? m_Writer.offset : m_Capacity; }
    uint32_t GetHalfCapacity() const { return m_Capacity / 2; }
    uint32_t GetWriteOffset() const { return m_Writer.offset; }
    uint32_t GetWriteBufferSize() const { return m_Writer.bufferSize; }
    double GetReaderWaitTime() const { return m_ReaderWaitTime; }
    double GetWriterWaitTime() const { return m_WriterWaitTime; }
    // Each side resets only its own figure (the reader's on the reading thread, the writer's on the
    // writing one).
    void ResetReaderWaitTime() { m_ReaderWaitTime = 0; }
    void ResetWriterWaitTime() { m_WriterWaitTime = 0; }
    void SetReaderWaitHook(WaitHook hook) { m_ReaderWaitHook = hook; }
    void SetWriterWaitHook(WaitHook hook) { m_WriterWaitHook = hook; }
    void SetReaderIdleCallback(IdleCallback callback) { m_ReaderIdleCallback = callback; }

    // Writer side.
    void* GetWriteDataPointer(uint32_t size, uint32_t alignment)
    {
        uint32_t start = AlignOffset(m_Writer.offset, alignment);
        uint32_t end = start + size;
        if (end > m_Writer.limit - m_WriteReserve)
            HandleWriteOverflow(start, end);
        m_Writer.offset = end;
        return m_Writer.buffer + start;
    }
    template <class T> void WriteValueType(const T& value)
    {
        memcpy(GetWriteDataPointer(sizeof(T), alignof(T)), &value, sizeof(T));
    }
    void WriteValue(const void* value, uint32_t size, uint32_t alignment = 1)
    {
        memcpy(GetWriteDataPointer(size, alignment), value, size);
    }
    void SendWriteSignal();
    void WriteStreamingData(const void* source, uint32_t size, uint32_t alignment = 4,
                            uint32_t chunkSize = kDefaultChunkSize);

    // Reader side.
    const void* GetReadDataPointer(uint32_t size, uint32_t alignment)
    {
        uint32_t start = AlignOffset(m_Reader.offset, alignment);
        uint32_t end = start + size;
        if (end > m_Reader.limit)
            HandleReadOverflow(start, end);
        m_Reader.offset = end;
        return m_Reader.buffer + start;
    }
    template <class T> T ReadValueType()
    {
        T value;
        memcpy(&value, GetReadDataPointer(sizeof(T), alignof(T)), sizeof(T));
        return value;
    }
    void ReadValue(void* destination, uint32_t size, uint32_t alignment = 1)
    {
        memcpy(destination, GetReadDataPointer(size, alignment), size);
    }
    void ReleaseReadData();
    void ReadStreamingData(void* destination, uint32_t size, uint32_t alignment = 4,
                           uint32_t chunkSize = kDefaultChunkSize);

  private:
    struct alignas(64) SideState
    {
        uint32_t offset;
        uint32_t limit;
        uint32_t base;
        uint32_t bufferSize;
        char* buffer;
    };

    static uint32_t AlignOffset(uint32_t offset, uint32_t alignment)
    {
        return alignment > 1 ? (offset + alignment - 1) & ~(alignment - 1) : offset;
    }

    void HandleWriteOverflow(uint32_t& start, uint32_t& end);
    void HandleReadOverflow(uint32_t& start, uint32_t& end);
    void HandleThreadedWriteOverflow(uint32_t& start, uint32_t& end);
    uint32_t WriteWindow(uint32_t consumed) const;
    uint32_t ReadWindow(uint32_t written) const;
    void WakeReader();
    void WakeWriter();

    int m_Mode;
    void* m_OwnedBlock;
    uint32_t m_Capacity;
    uint32_t m_WriteReserve;
    void* m_CustomLock;
    int m_GrowthMinimum;
    int m_SpinCount;
    PlatformSemaphore* m_WriterSemaphore;
    PlatformSemaphore* m_ReaderSemaphore;
    int m_WriterWaiting;
    int m_ReaderWaiting;
    double m_ReaderWaitTime;
    double m_WriterWaitTime;
    MemLabel m_Label;

    alignas(64) uint32_t m_ConsumedPosition;
    alignas(64) uint32_t m_WrittenPosition;
    SideState m_Reader;
    SideState m_Writer;
    alignas(64) WaitHook m_ReaderWaitHook;
    WaitHook m_WriterWaitHook;
    IdleCallback m_ReaderIdleCallback;
};
