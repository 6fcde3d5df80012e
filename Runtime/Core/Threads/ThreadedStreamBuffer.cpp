/*
 * Carries the slow paths of the stream: the inline read and write calls in the header work against
 * a cached limit and come here when an item reaches past it. Each side keeps an offset inside its
 * current lap and a base that grows by the ring size per lap; base plus offset is the position it
 * publishes, and the other side turns that into a new limit. Reads must ask for the same sizes and
 * alignments in the same order as the writes, because each side works out padding and lap changes
 * on its own.
 */
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/PlatformSemaphore.h"

#include <cstdlib>
#include <ctime>
#include <immintrin.h>

namespace
{
constexpr int kGrowthMinimum = 0x2000;
constexpr int kSpinCount = 10000;

// Uses the monotonic clock because only differences are taken: a change of the wall clock during a
// wait cannot distort the wait times.
double MonotonicSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

uint32_t LoadPosition(const uint32_t* position)
{
    return __atomic_load_n(position, __ATOMIC_SEQ_CST);
}

// A sequentially consistent store (a full barrier on x86) publishes the data written before it
// and orders the store before the check of the other side's waiting flag; that side sets the
// flag with a sequentially consistent add before it re-reads this position, so no wake-up is
// lost.
void PublishPosition(uint32_t* position, uint32_t value)
{
    __atomic_store_n(position, value, __ATOMIC_SEQ_CST);
}

// A window below zero means the caller has already moved to a lap the other side has not reached,
// so nothing is available yet. The upper cap is the end of the buffer, as one lap's offsets never
// run past it.
uint32_t ClampWindow(int64_t window, uint32_t bufferSize)
{
    if (window < 0)
        return 0;
    return window < static_cast<int64_t>(bufferSize) ? static_cast<uint32_t>(window) : bufferSize;
}
} // namespace

ThreadedStreamBuffer::ThreadedStreamBuffer()
{
    m_OwnedBlock = nullptr;
    m_WriterSemaphore = nullptr;
    m_ReaderSemaphore = nullptr;
    ResetState();
}

// Delegating first clears the fields, which Create relies on: it does not set the hooks, the spin
// count or the waiting flags.
ThreadedStreamBuffer::ThreadedStreamBuffer(Mode mode, size_t size, MemLabel label) : ThreadedStreamBuffer()
{
    Create(mode, size, label);
}

ThreadedStreamBuffer::~ThreadedStreamBuffer()
{
    Destroy();
}

// Forgets the block and the semaphores without releasing them, so Destroy calls it last. During
// construction and destruction of the base the virtual call reaches this version, not an override.
void ThreadedStreamBuffer::ResetState()
{
    m_Mode = kModeReadOnly;
    m_OwnedBlock = nullptr;
    m_Capacity = 0;
    m_WriteReserve = 0;
    m_CustomLock = nullptr;
    m_GrowthMinimum = kGrowthMinimum;
    m_SpinCount = kSpinCount;
    m_WriterSemaphore = nullptr;
    m_ReaderSemaphore = nullptr;
    m_WriterWaiting = 0;
    m_ReaderWaiting = 0;
    m_ReaderWaitTime = 0;
    m_WriterWaitTime = 0;
    m_Label = kMemUtility;
    m_ConsumedPosition = 0;
    m_WrittenPosition = 0;
    m_Reader = SideState();
    m_Writer = SideState();
    m_ReaderWaitHook = nullptr;
    m_WriterWaitHook = nullptr;
    m_ReaderIdleCallback = nullptr;
}

// Expects a fresh or destroyed object, since the block and semaphore pointers are overwritten.
// With size 0 there is no block until a growable stream allocates one on its first write.
void ThreadedStreamBuffer::Create(Mode mode, size_t size, MemLabel label)
{
    m_Mode = mode;
    m_Label = label;
    if (size != 0)
        m_OwnedBlock = MallocWithLabel(size, 64, label, kAllocateOptionNone, "", __LINE__);
    m_ConsumedPosition = 0;
    m_WrittenPosition = 0;
    m_Reader.offset = m_Reader.base = 0;
    m_Writer.offset = m_Writer.base = 0;
    m_Reader.buffer = m_Writer.buffer = static_cast<char*>(m_OwnedBlock);
    m_Reader.bufferSize = m_Writer.bufferSize = m_OwnedBlock ? static_cast<uint32_t>(size) : 0;
    // The writer may fill the whole first lap without looking at the reader, while the reader's
    // limit of 0 sends its first read to the slow path, which fetches the written position.
    m_Writer.limit = m_Writer.bufferSize;
    m_Reader.limit = 0;
    // The other modes have no semaphores; the null pointers later tell the wake functions and the
    // read path that there is no second thread.
    if (mode == kModeThreaded || mode == kModeCustom)
    {
        m_WriterSemaphore = new PlatformSemaphore;
        m_ReaderSemaphore = new PlatformSemaphore;
        CreateDispatchSemaphore(m_WriterSemaphore);
        CreateDispatchSemaphore(m_ReaderSemaphore);
    }
}

// Replays the block in place, so it must outlive the reads. The written position is set to the
// full size so that a recomputed read window covers the whole block again.
void ThreadedStreamBuffer::CreateReadOnly(const void* buffer, size_t size)
{
    m_Mode = kModeReadOnly;
    m_Reader.buffer = static_cast<char*>(const_cast<void*>(buffer));
    m_Reader.bufferSize = static_cast<uint32_t>(size);
    m_ConsumedPosition = 0;
    m_WrittenPosition = static_cast<uint32_t>(size);
    m_Reader.offset = m_Reader.base = 0;
    m_Reader.limit = static_cast<uint32_t>(size);
    m_Writer.offset = m_Writer.limit = m_Writer.base = 0;
}

// Rewinds both sides but leaves the two published positions alone. In read-only mode the next read
// finds a limit of 0, recomputes it from the written position and replays the block from its
// start.
void ThreadedStreamBuffer::ResetPositions()
{
    m_Reader.offset = m_Reader.limit = m_Reader.base = 0;
    m_Writer.offset = m_Writer.base = 0;
    m_Writer.limit = m_Writer.bufferSize;
}

// Neither side may still be reading, writing or waiting here. A second call returns at the first
// check, because ResetState cleared the pointers that it tests.
void ThreadedStreamBuffer::Destroy()
{
    // Both are tested because a threaded stream created with size 0 has semaphores but no block.
    if (m_Reader.buffer == nullptr && m_WriterSemaphore == nullptr)
        return;
    // A read-only buffer replays somebody else's block.
    if (m_Mode != kModeReadOnly && m_Reader.buffer != nullptr)
        FreeWithLabel(m_Reader.buffer, kMemUtility);
    m_Reader.offset = m_Reader.base = 0;
    m_Writer.offset = m_Writer.base = 0;
    PlatformSemaphore* semaphores[2] = {m_WriterSemaphore, m_ReaderSemaphore};
    for (PlatformSemaphore* semaphore : semaphores)
    {
        if (semaphore != nullptr)
        {
            DestroyDispatchSemaphore(semaphore);
            delete semaphore;
        }
    }
    ResetState();
}

void ThreadedStreamBuffer::HandleCustomWriteOverflow(uint32_t& start, uint32_t& end)
{
    HandleThreadedWriteOverflow(start, end);
}

// End of the room in the writer's current lap. With a ring of 1024, a writer on base 1024 and 300
// bytes consumed, 300 + 1024 - 1024 leaves offsets below 300 free; the rest still holds unread
// data of the previous lap.
uint32_t ThreadedStreamBuffer::WriteWindow(uint32_t consumed) const
{
    // Positions wrap at 2^32; their difference is what counts.
    const int64_t window = static_cast<int32_t>(consumed + m_Reader.bufferSize - m_Writer.base);
    return ClampWindow(window, m_Writer.bufferSize);
}

// End of the readable data in the reader's lap. With 1100 bytes written and a ring of 1024, a
// reader on base 0 gets 1024, and after moving to base 1024 it gets 76.
uint32_t ThreadedStreamBuffer::ReadWindow(uint32_t written) const
{
    const int64_t window = static_cast<int32_t>(written - m_Reader.base);
    return ClampWindow(window, m_Reader.bufferSize);
}

void ThreadedStreamBuffer::HandleWriteOverflow(uint32_t& start, uint32_t& end)
{
    if (m_Mode == kModeGrowable)
    {
        const uint32_t needed = end - start;
        // Grows by the item size or the growth minimum, whichever is larger: a full buffer of 8192
        // bytes that needs 16 more becomes 16384.
        uint32_t newSize =
            (needed > static_cast<uint32_t>(m_GrowthMinimum) ? needed : static_cast<uint32_t>(m_GrowthMinimum)) +
            m_Writer.bufferSize;
        // Alignment padding is not part of the needed size. At offset 10001 in a buffer of 10001
        // bytes, a 9000-byte item aligned to 4 ends at 19004, but the sum above gives only 19001.
        if (newSize < end)
            newSize = end;
        // The block may move, so both sides get the new pointer, and pointers handed out by
        // earlier writes must not be used after another write.
        char* block = static_cast<char*>(
            ReallocWithLabel(m_Writer.buffer, newSize, 16, kMemUtility, kAllocateOptionNone, "", __LINE__));
        m_Reader.buffer = m_Writer.buffer = block;
        m_Reader.bufferSize = m_Writer.bufferSize = newSize;
        m_Writer.limit = newSize;
        m_OwnedBlock = block;
        return;
    }
    if (m_Mode == kModeCustom)
    {
        HandleCustomWriteOverflow(start, end);
        return;
    }
    HandleThreadedWriteOverflow(start, end);
}

// Returns once [start, end) lies inside the writer's window, moving both to the next lap when
// needed; the caller then stores end as the new offset.
void ThreadedStreamBuffer::HandleThreadedWriteOverflow(uint32_t& start, uint32_t& end)
{
    // An item larger than the ring could never fit: the writer would wait forever.
    if (end - start > m_Writer.bufferSize)
    {
        ErrorString("ThreadedStreamBuffer: an item larger than the ring was written");
        abort();
    }
    // In a ring of 64 at offset 60, an 8-byte item would end at 68, so it becomes [0, 8) on base
    // 64. The reader makes the same test on the same numbers and skips the same 4 bytes.
    if (end > m_Writer.bufferSize)
    {
        // Does not fit at the end of the ring: the value starts the next lap.
        end -= start;
        start = 0;
        m_Writer.offset = 0;
        m_Writer.base += m_Writer.bufferSize;
    }
    uint32_t consumed = LoadPosition(&m_ConsumedPosition);
    m_Writer.limit = WriteWindow(consumed);
    while (end > m_Writer.limit)
    {
        for (int spin = 0; spin < m_SpinCount && end > m_Writer.limit; ++spin)
        {
            _mm_pause();
            m_Writer.limit = WriteWindow(LoadPosition(&m_ConsumedPosition));
        }
        if (end <= m_Writer.limit)
            break;
        // What is written so far is published first: the reader may need it to make room.
        PublishPosition(&m_WrittenPosition, m_Writer.base + m_Writer.offset);
        // The flag is raised before the position is read again. A reader that publishes later sees
        // the flag and signals; one that published earlier is caught by the comparison. Whoever
        // swaps the flag from 1 to 0 signals, so a wait gets one signal.
        __atomic_add_fetch(&m_WriterWaiting, 1, __ATOMIC_SEQ_CST);
        const uint32_t latest = LoadPosition(&m_ConsumedPosition);
        if (latest != consumed)
            WakeWriter(); // the reader moved meanwhile: the wait below returns at once
        consumed = latest;
        WakeReader();
        if (m_WriterWaitHook)
            m_WriterWaitHook(true);
        const double before = MonotonicSeconds();
        WaitDispatchSemaphore(m_WriterSemaphore);
        m_WriterWaitTime += static_cast<float>(MonotonicSeconds() - before);
        if (m_WriterWaitHook)
            m_WriterWaitHook(false);
        consumed = LoadPosition(&m_ConsumedPosition);
        m_Writer.limit = WriteWindow(consumed);
    }
}

// Mirror of the threaded write path: changes lap by the same rule, then spins and finally sleeps
// until the item is readable.
void ThreadedStreamBuffer::HandleReadOverflow(uint32_t& start, uint32_t& end)
{
    if (end > m_Reader.bufferSize)
    {
        end -= start;
        start = 0;
        m_Reader.offset = 0;
        m_Reader.base += m_Reader.bufferSize;
    }
    uint32_t written = LoadPosition(&m_WrittenPosition);
    m_Reader.limit = ReadWindow(written);
    int spin = 0;
    while (end > m_Reader.limit)
    {
        // While the idle callback reports that it did work the spin count starts over, so the
        // reader does not go to sleep between pieces of that work.
        if (m_ReaderIdleCallback && m_ReaderIdleCallback())
            spin = 0;
        else
            _mm_pause();
        if (spin < m_SpinCount)
        {
            ++spin;
            m_Reader.limit = ReadWindow(LoadPosition(&m_WrittenPosition));
            continue;
        }
        spin = 0;
        if (m_ReaderSemaphore == nullptr)
            break; // nothing can arrive in the single-threaded modes
        // Everything read so far is given back first: the writer may wait for that room.
        PublishPosition(&m_ConsumedPosition, m_Reader.base + m_Reader.offset);
        __atomic_add_fetch(&m_ReaderWaiting, 1, __ATOMIC_SEQ_CST);
        const uint32_t latest = LoadPosition(&m_WrittenPosition);
        if (latest != written)
            WakeReader();
        written = latest;
        WakeWriter();
        if (m_ReaderWaitHook)
            m_ReaderWaitHook(true);
        const double before = MonotonicSeconds();
        WaitDispatchSemaphore(m_ReaderSemaphore);
        m_ReaderWaitTime += static_cast<float>(MonotonicSeconds() - before);
        if (m_ReaderWaitHook)
            m_ReaderWaitHook(false);
        written = LoadPosition(&m_WrittenPosition);
        m_Reader.limit = ReadWindow(written);
    }
}

// Written data stays invisible to the reader until this call, or until the writer has to sleep for
// room.
void ThreadedStreamBuffer::SendWriteSignal()
{
    PublishPosition(&m_WrittenPosition, m_Writer.base + m_Writer.offset);
    WakeReader();
}

// Ends the life of pointers returned by earlier reads: the writer may overwrite those bytes as
// soon as the position is published.
void ThreadedStreamBuffer::ReleaseReadData()
{
    PublishPosition(&m_ConsumedPosition, m_Reader.base + m_Reader.offset);
    WakeWriter();
}

// A plain read first: the compare-and-swap is only tried when the other side really waits, so
// the common path does not bounce the flag's cache line between the threads.
void ThreadedStreamBuffer::WakeReader()
{
    int expected = 1;
    if (m_ReaderSemaphore != nullptr && __atomic_load_n(&m_ReaderWaiting, __ATOMIC_SEQ_CST) == 1 &&
        __atomic_compare_exchange_n(&m_ReaderWaiting, &expected, 0, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
        SignalDispatchSemaphore(m_ReaderSemaphore);
}

void ThreadedStreamBuffer::WakeWriter()
{
    int expected = 1;
    if (m_WriterSemaphore != nullptr && __atomic_load_n(&m_WriterWaiting, __ATOMIC_SEQ_CST) == 1 &&
        __atomic_compare_exchange_n(&m_WriterWaiting, &expected, 0, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
        SignalDispatchSemaphore(m_WriterSemaphore);
}

// Layout: the size, then for each chunk its bytes padded to the step, followed by the marker word.
// The alignment must be a power of two for the rounding mask, and the chunk size must be above 0
// or the loop would not advance. In threaded mode a padded chunk has to fit in the ring.
void ThreadedStreamBuffer::WriteStreamingData(const void* source, uint32_t size, uint32_t alignment, uint32_t chunkSize)
{
    WriteValueType<uint32_t>(size);
    const char* bytes = static_cast<const char*>(source);
    const uint32_t step = alignment > 4 ? alignment : 4;
    for (uint32_t done = 0; done < size;)
    {
        const uint32_t length = size - done < chunkSize ? size - done : chunkSize;
        // With 4098 bytes and chunks of 4096, the second chunk copies 2 bytes but occupies 4. No
        // alignment is requested up to 4, since the word written before each chunk leaves the
        // offset on a multiple of 4.
        memcpy(GetWriteDataPointer((length + step - 1) & ~(step - 1), alignment > 4 ? alignment : 1), bytes + done,
               length);
        WriteValueType<uint32_t>(kStreamingChunkMarker);
        done += length;
        // Each chunk is published on its own, so blocks larger than the ring pass through it.
        SendWriteSignal();
    }
    // Needed for a block of size 0, where the loop publishes nothing and the size word would stay
    // unseen.
    SendWriteSignal();
}

// Size, alignment and chunk size must equal the writer's: the stored size and the markers are read
// only to step over them. A null destination consumes the block without copying it.
void ThreadedStreamBuffer::ReadStreamingData(void* destination, uint32_t size, uint32_t alignment, uint32_t chunkSize)
{
    ReadValueType<uint32_t>();
    char* bytes = static_cast<char*>(destination);
    const uint32_t step = alignment > 4 ? alignment : 4;
    for (uint32_t done = 0; done < size;)
    {
        const uint32_t length = size - done < chunkSize ? size - done : chunkSize;
        const void* chunk = GetReadDataPointer((length + step - 1) & ~(step - 1), alignment > 4 ? alignment : 1);
        if (bytes != nullptr)
            memcpy(bytes + done, chunk, length);
        ReadValueType<uint32_t>();
        done += length;
        // Only after the copy, because the writer may reuse the chunk's bytes from here on; it may
        // be waiting for that room to send the next chunk.
        ReleaseReadData();
    }
}
