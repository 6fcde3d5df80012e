/*
 * Provides GPU buffers whose contents the CPU can rewrite while earlier frames are still being
 * drawn. A scratch ring hands out pieces of chunks stamped with the frame number, and a chunk is
 * reused once the completed frame number has passed its stamp. BufferMetal owns such a ring and,
 * when dynamic, moves to a new piece if the present one may still be read. Writers go through
 * BeginWrite and EndWrite, and MarkUsed tells the buffer that its contents were consumed.
 * ComputeBufferMetal adds room for a counter and checks indirect arguments.
 */
#include "Runtime/GfxDevice/Metal/MetalBuffers.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/Metal/MetalContext.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace
{
// Monotonic time, so a change of the wall clock cannot stretch or cut the sampling window in
// FrameTick.
double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

bool IsFree(const MetalScratchChunk& chunk)
{
    // Strictly less: a chunk stamped 7 is still busy while the completed number is 7 and becomes
    // free at 8.
    return chunk.frameStamp < GetMetalCompletedFrameNumber();
}

// Gives 8192 for 5000, 4096 for 4096 and 1 for 0. The value must not exceed 2^63, or the shift
// would reach 0 and the loop would not end; Allocate's size limit keeps it far below.
uint64_t NextPowerOfTwo(uint64_t value)
{
    uint64_t power = 1;
    while (power < value)
        power <<= 1;
    return power;
}
} // namespace

// --- Deferred release list ---

void MetalDeferredReleaseList::Add(MetalScratchChunk* chunk)
{
    // From here the list owns the chunk, and Process deletes it.
    Mutex::AutoLock lock(m_Mutex);
    m_Chunks.push_back(chunk);
}

void MetalDeferredReleaseList::Process(bool all)
{
    Mutex::AutoLock lock(m_Mutex);
    for (auto it = m_Chunks.begin(); it != m_Chunks.end();)
    {
        // With all set the frame stamps are ignored, so that is for when no frame is still in
        // flight.
        if (all || IsFree(**it))
        {
            delete *it;
            it = m_Chunks.erase(it);
        }
        else
            ++it;
    }
}

size_t MetalDeferredReleaseList::Count() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Chunks.size();
}

MetalDeferredReleaseList& GetMetalDeferredReleaseList()
{
    static MetalDeferredReleaseList list;
    return list;
}

// --- Scratch ring ---

MetalScratchBuffer::MetalScratchBuffer(MTLDevice& device, int32_t ringID, int32_t minimumBufferSize, int32_t poolLimit,
                                       int32_t poolFloor)
    : m_Device(device), m_RingID(ringID), m_MinimumBufferSize(minimumBufferSize), m_PoolLimit(poolLimit),
      m_PoolFloor(poolFloor), m_SampleStart(MonotonicSeconds())
{
    // On the empty ring this just sets the trim budget and counter to their starting values.
    Reset();
}

MetalScratchBuffer::~MetalScratchBuffer()
{
    Reset();
}

void MetalScratchBuffer::Reset()
{
    Mutex::AutoLock lock(m_Mutex);
    for (MetalScratchChunk* chunk : m_Pool)
        delete chunk;
    m_Pool.clear();
    if (m_Current != nullptr)
    {
        // The current chunk may hold data of a frame not yet completed; ownership then passes to
        // the deferred list in place of deleting it here.
        if (IsFree(*m_Current))
            delete m_Current;
        else
            GetMetalDeferredReleaseList().Add(m_Current);
        m_Current = nullptr;
    }
    m_TrimBudget = m_PoolLimit;
    m_FramesSinceTrim = 0;
}

bool MetalScratchBuffer::GiveNewBuffer(MetalScratchChunk& chunk, uint64_t size)
{
    // With a minimum of 65536, a request for 70000 gets 131072 and one for 100 gets 65536. The
    // minimum itself is not rounded up.
    const uint64_t bytes = std::max<uint64_t>(static_cast<uint64_t>(m_MinimumBufferSize), NextPowerOfTwo(size));
    MTLRef<MTLBuffer> buffer = m_Device.newBufferWithLength(bytes, 0);
    // The chunk is still unchanged at this point; the callers delete it when this fails.
    if (buffer == nullptr)
        return false;
    char label[64];
    std::snprintf(label, sizeof(label), "ScratchBuffer%d_%i", m_RingID, ++m_BuffersCreated);
    buffer->setLabel(label);
    chunk.ringID = m_RingID;
    chunk.buffer = buffer;
    chunk.capacity = static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX));
    chunk.contents = static_cast<uint8_t*>(buffer->contents());
    chunk.usedBytes = 0;
    return true;
}

// Picks the chunk the next allocations come from; Allocate calls it with m_Mutex held. On failure
// m_Current stays null, so the next Allocate simply tries again.
bool MetalScratchBuffer::AcquireChunk(uint64_t size)
{
    if (m_Current != nullptr)
    {
        // Retired chunks go to the back, so the front is the one retired longest ago and the
        // likeliest to be free.
        m_Pool.push_back(m_Current);
        m_Current = nullptr;
    }
    MetalScratchChunk* chunk = nullptr;
    // A soft size of 0 means no average exists yet, and any free front chunk is reused. With a
    // soft size of 6, a pool of 4 grows even if its front is free, while a pool of 6 reuses it.
    if ((m_SoftPoolSize == 0 || static_cast<int32_t>(m_Pool.size()) >= m_SoftPoolSize) && !m_Pool.empty() &&
        IsFree(*m_Pool.front()))
    {
        chunk = m_Pool.front();
        m_Pool.pop_front();
        chunk->usedBytes = 0;
        // A free chunk that is too small keeps its record and gets a larger buffer.
        if (chunk->capacity < size && !GiveNewBuffer(*chunk, size))
        {
            delete chunk;
            return false;
        }
    }
    else if (static_cast<int32_t>(m_Pool.size()) < m_PoolLimit)
    {
        chunk = new MetalScratchChunk;
        if (!GiveNewBuffer(*chunk, size))
        {
            delete chunk;
            return false;
        }
    }
    else
    {
        // Pool full and nothing free: the oldest chunk gets a fresh buffer; a command buffer that
        // still reads the old one keeps it alive.
        chunk = m_Pool.front();
        // Taking the front relies on a pool limit of at least 1; with a limit of 0 the pool could
        // be empty here.
        m_Pool.pop_front();
        if (!GiveNewBuffer(*chunk, size))
        {
            delete chunk;
            return false;
        }
    }
    m_Current = chunk;
    // The stamp ties the chunk to this frame, and Allocate compares it to decide whether the chunk
    // may be filled further.
    chunk->frameStamp = static_cast<int32_t>(GetMetalFrameNumber());
    chunk->usedBytes = 0;
    ++m_ChunksThisFrame;
    return true;
}

uint8_t* MetalScratchBuffer::Allocate(uint64_t size, MetalScratchAllocation& allocation, uint32_t alignment)
{
    if (size > kMaxAllocation)
    {
        char message[128];
        std::snprintf(message, sizeof(message), "Metal: scratch allocation of %llu bytes refused (above 2^31)",
                      static_cast<unsigned long long>(size));
        ErrorString(message);
        return nullptr;
    }
    Mutex::AutoLock lock(m_Mutex);
    // For 100 used bytes, alignment 16 gives 112 and alignment 0 leaves 100. Division instead of
    // masking lets alignments that are no power of two work, and 64-bit sums cannot wrap here.
    auto aligned = [alignment](uint64_t used)
    { return alignment != 0 ? (used + alignment - 1) / alignment * alignment : used; };
    const int32_t frame = static_cast<int32_t>(GetMetalFrameNumber());
    // A chunk of an earlier frame is not extended even if it has room, because its single stamp
    // decides when all of it is free.
    if (m_Current == nullptr || m_Current->frameStamp != frame ||
        aligned(m_Current->usedBytes) + size > m_Current->capacity)
    {
        if (!AcquireChunk(size))
            return nullptr;
    }
    const uint64_t offset = aligned(m_Current->usedBytes);
    allocation.buffer = m_Current->buffer;
    allocation.contents = m_Current->contents;
    allocation.offset = static_cast<uint32_t>(offset);
    allocation.size = static_cast<uint32_t>(size);
    allocation.frameStamp = frame;
    // Fits in 32 bits, since the end of the allocation is within the chunk's 32-bit capacity.
    m_Current->usedBytes = static_cast<uint32_t>(offset + size);
    return m_Current->contents + offset;
}

void MetalScratchBuffer::FrameTick()
{
    const int32_t frame = static_cast<int32_t>(GetMetalFrameNumber());
    // Only the first call in a frame goes on, so writers may tick as often as they like.
    if (frame == m_LastFrameSeen)
        return;
    m_LastFrameSeen = frame;
    const double now = MonotonicSeconds();
    // The sums restart every ten seconds so the average follows the present load; the last average
    // stays in force until a new sample arrives.
    if (now - m_SampleStart >= 10.0)
    {
        m_SampleStart = now;
        m_FramesSampled = 0;
        m_ChunksSampled = 0;
    }
    if (m_ChunksThisFrame > 0)
    {
        ++m_FramesSampled;
        m_ChunksSampled += m_ChunksThisFrame;
        // Whole-number division: 5 chunks over 2 frames average 2, for a soft size of 6. Frames
        // without chunks are not counted, so the average is at least 1 and the soft size at least
        // 3.
        m_AverageChunks = m_ChunksSampled / m_FramesSampled;
        m_SoftPoolSize = 3 * m_AverageChunks;
        m_ChunksThisFrame = 0;
    }
    Trim();
}

void MetalScratchBuffer::Trim()
{
    // Runs its body on every 60th counted frame.
    if (++m_FramesSinceTrim < 60)
        return;
    m_FramesSinceTrim = 0;
    Mutex::AutoLock lock(m_Mutex);
    int32_t free = 0;
    for (const MetalScratchChunk* chunk : m_Pool)
        free += IsFree(*chunk) ? 1 : 0;
    const int32_t f = std::min(free, m_TrimBudget);
    if (f > 1)
    {
        // Releases about a third at a time: 10 free chunks give (10 - 1) / 3 = 3, and 2 give 1. A
        // single free chunk is kept.
        int32_t release = std::max(1, (f - 1) / 3);
        // Stops at the first busy front chunk, at the soft size or at the pool floor, whichever
        // comes first.
        while (release > 0 && !m_Pool.empty() && IsFree(*m_Pool.front()) &&
               (m_SoftPoolSize == 0 || static_cast<int32_t>(m_Pool.size()) > m_SoftPoolSize) &&
               static_cast<int32_t>(m_Pool.size()) > m_PoolFloor)
        {
            delete m_Pool.front();
            m_Pool.pop_front();
            --release;
        }
    }
    m_TrimBudget = m_PoolLimit;
}

void MetalScratchBuffer::EndFrame()
{
    // The used bytes are kept in the chunk as they go; nothing else marks a frame's end.
    Mutex::AutoLock lock(m_Mutex);
}

size_t MetalScratchBuffer::GetPoolSize() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Pool.size();
}

// --- Buffers ---

BufferMetal::BufferMetal(MTLDevice& device, const GfxBufferDesc& description, const void* initialData, bool noStorage,
                         bool withCounter)
{
    desc = description;
    m_Size = description.size;
    if (m_Size == 0)
    {
        PrintToConsole("Metal: buffer with 0 size was requested\n");
        m_Size = 1;
    }
    // Without storage m_Ring is not created here, and Upload returns early when it finds none.
    if (noStorage)
        return;
    const bool dynamicUsage = description.usage != 0;
    // The four extra bytes for the counter are part of the allocation but not of m_Size, so
    // BeginWrite's bounds leave them out.
    const uint64_t ringSize = m_Size + (withCounter ? 4 : 0);
    m_Ring = new MetalScratchBuffer(device, withCounter ? 4 : 1,
                                    static_cast<int32_t>(std::min<uint64_t>(ringSize, INT32_MAX)),
                                    dynamicUsage ? 16 : 1, dynamicUsage ? 4 : 1);
    m_OwnsRing = true;
    m_Dynamic = dynamicUsage;
    // A dynamic buffer with data gets its first storage in BeginWrite, by way of Upload.
    // BeginWrite allocates nothing for a static one, so that must have its storage now.
    if (initialData == nullptr || !m_Dynamic)
        m_Ring->Allocate(ringSize, m_Storage, 0);
    Upload(initialData, 0);
}

BufferMetal::~BufferMetal()
{
    m_Storage = MetalScratchAllocation();
    if (m_OwnsRing)
        delete m_Ring;
    std::free(m_Name);
}

void BufferMetal::Upload(const void* data, size_t length)
{
    if (data == nullptr || m_Ring == nullptr)
        return;
    // Zero or too large a length means the whole buffer, and data must then hold m_Size bytes.
    if (length == 0 || length > m_Size)
        length = static_cast<size_t>(m_Size);
    uint8_t* to = BeginWrite(0, length);
    if (to != nullptr)
        std::memcpy(to, data, length);
    Stamp();
    EndWrite();
}

uint8_t* BufferMetal::BeginWrite(size_t offset, size_t size)
{
    if (offset > m_Size)
        return nullptr;
    // For a 100-byte buffer, offset 40 with size 80 is cut to 60; size 0 means everything up to
    // the end.
    if (size == 0 || size > m_Size - offset)
        size = static_cast<size_t>(m_Size - offset);
    // New storage is taken when there is none, or when the present one was used and its frame has
    // not completed. While m_Fresh is set, further writes land in the same piece.
    if (m_Dynamic && m_Ring != nullptr &&
        (m_Storage.buffer == nullptr || (!m_Fresh && m_Storage.frameStamp >= GetMetalCompletedFrameNumber())))
    {
        m_Ring->FrameTick();
        const MetalScratchAllocation old = m_Storage;
        MetalScratchAllocation fresh;
        if (m_Ring->Allocate(old.size != 0 ? old.size : m_Size, fresh, 0) != nullptr)
        {
            // The old contents are carried over so that a partial write leaves the other bytes as
            // they were.
            if (old.buffer != nullptr)
                std::memcpy(fresh.contents + fresh.offset, old.contents + old.offset, std::min(old.size, fresh.size));
            m_Storage = fresh;
            m_Fresh = true;
            m_StorageReplaced = true;
            Label();
        }
    }
    if (m_Storage.contents == nullptr)
        return nullptr;
    m_WriteOffset = static_cast<int64_t>(offset);
    m_WriteSize = static_cast<int64_t>(size);
    return m_Storage.contents + m_Storage.offset + offset;
}

void BufferMetal::EndWrite()
{
    m_WriteOffset = -1;
    m_WriteSize = -1;
}

void BufferMetal::Stamp()
{
    m_Storage.frameStamp = static_cast<int32_t>(GetMetalFrameNumber());
}

void BufferMetal::MarkUsed()
{
    Stamp();
    // Ends the run of writes in place: the next BeginWrite on a dynamic buffer moves to new
    // storage unless this frame has completed by then.
    m_Fresh = false;
}

void BufferMetal::SetName(const char* name)
{
    // The old copy is freed before the new one is made, so name must not point into m_Name.
    std::free(m_Name);
    m_Name = name != nullptr ? strdup(name) : nullptr;
    Label();
}

// Called again after each change of storage, since a new piece may lie in another buffer that
// carries the ring's own label.
void BufferMetal::Label()
{
    if (m_Storage.buffer != nullptr)
        m_Storage.buffer->setLabel(m_Name);
}

ComputeBufferMetal::ComputeBufferMetal(MTLDevice& device, ComputeBufferID id, size_t bytes, uint32_t flags)
    : BufferMetal(device, GfxBufferDesc{static_cast<uint32_t>(bytes), 0, 1, 0, flags}, nullptr, false, true)
{
    // Set by bit 2 or bit 4 of the flags: 4 gives true, 1 gives false. The counter's bytes are
    // reserved either way.
    m_HasCounter = (flags & 6u) != 0;
    char name[32];
    std::snprintf(name, sizeof(name), "Compute_%d", static_cast<int>(id));
    SetName(name);
    // Clears the counter's bytes along with the data: 64 bytes asked for means 68 cleared.
    if (m_Storage.contents != nullptr)
        std::memset(m_Storage.contents + m_Storage.offset, 0, m_Storage.size);
}

// Turns an offset in the buffer's data into one in the underlying Metal buffer. On false, at is
// left untouched and an error has been logged.
bool ComputeBufferMetal::IndirectArgumentsAt(uint32_t offset, size_t bytes, size_t& at) const
{
    // The platform takes argument offsets on 4-byte boundaries only.
    if (offset % 4 != 0)
    {
        ErrorString("Metal: indirect arguments at an offset not a multiple of 4; nothing drawn or dispatched");
        return false;
    }
    // Summed in 64 bits so a huge offset cannot wrap past the check. With a data offset of 4 and
    // 68 bytes of storage, 16 bytes at offset 48 end at 68 and pass; at 52 they end at 72 and are
    // refused.
    const uint64_t inData = uint64_t(m_DataOffset) + offset;
    if (m_Storage.buffer == nullptr || inData + bytes > m_Storage.size)
    {
        ErrorString("Metal: indirect arguments outside their buffer; nothing drawn or dispatched");
        return false;
    }
    at = m_Storage.offset + static_cast<size_t>(inData);
    return true;
}
