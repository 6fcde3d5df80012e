/*
 * Provides three byte stores with a common reference count but different layouts. The multi-block
 * and single-block stores guard their bytes with one mutex, which LockContiguous keeps held until
 * UnlockContiguous. The ring passes blocks from a writer to a reader: Write fills a current block,
 * full blocks go to m_Filled for Read, and ReleaseBefore moves consumed ones to m_Free, where
 * AcquireBlock picks them up again. Two semaphores let each side sleep until the other has made
 * progress, and SetWaiting(false) turns those sleeps into short results.
 */
#include "Runtime/FileSystem/MemoryFileData.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/PlatformSemaphore.h"

#include <algorithm>
#include <cstring>

// fetch_sub returns the count before the drop, so the caller that sees 1 held the last reference.
// The acq_rel order makes the other holders' earlier writes visible to the thread that destroys
// the store.
void MemoryFileData::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        // Copied out first because m_Label is destroyed with the object, while freeing the memory
        // still needs the label.
        MemLabel label = m_Label;
        TARVO_DELETE(this, label);
    }
}

// ---------------------------------------------------------------------------------------------
// MultiBlocksMemoryFileData

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemLabel label, uint64_t blockSize)
    : MemoryFileData(label), m_BlockSize(blockSize == 0 ? 8192 : blockSize), m_Blocks(label), m_Size(0)
{
    m_Blocks.reserve(64);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    for (uint8_t* block : m_Blocks)
        if (block)
            TARVO_FREE(GetLabel(), block);
}

// Expects m_Mutex to be held. A null entry in m_Blocks is a hole that reads as zeros. With
// 8192-byte blocks, reading 100 bytes at 8150 takes 42 from block 0 and 58 from block 1.
uint64_t MultiBlocksMemoryFileData::ReadLocked(uint64_t position, uint64_t size, void* buffer)
{
    if (position >= m_Size)
        return 0;
    size = std::min(size, m_Size - position);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < size)
    {
        const uint64_t p = position + done;
        const uint64_t index = p / m_BlockSize, offset = p % m_BlockSize;
        const uint64_t n = std::min(size - done, m_BlockSize - offset);
        uint8_t* block = index < m_Blocks.size() ? m_Blocks[index] : nullptr;
        if (block)
            memcpy(out + done, block + offset, n);
        else
            memset(out + done, 0, n);
        done += n;
    }
    return size;
}

uint64_t MultiBlocksMemoryFileData::Read(uint64_t position, uint64_t size, void* buffer)
{
    Mutex::AutoLock lock(m_Mutex);
    return ReadLocked(position, size, buffer);
}

// Writing past the end is allowed: skipped blocks stay null and read as zeros. If position + size
// wraps around, nothing is written and the result is 0.
uint64_t MultiBlocksMemoryFileData::Write(uint64_t position, uint64_t size, const void* data)
{
    Mutex::AutoLock lock(m_Mutex);
    if (size == 0)
        return 0;
    if (position + size < position)
        return 0;
    const uint64_t needed = (position + size + m_BlockSize - 1) / m_BlockSize;
    if (needed > m_Blocks.size())
        m_Blocks.resize(needed, nullptr);
    const uint8_t* in = static_cast<const uint8_t*>(data);
    uint64_t done = 0;
    while (done < size)
    {
        const uint64_t p = position + done;
        const uint64_t index = p / m_BlockSize, offset = p % m_BlockSize;
        const uint64_t n = std::min(size - done, m_BlockSize - offset);
        if (!m_Blocks[index])
        {
            m_Blocks[index] = static_cast<uint8_t*>(TARVO_MALLOC_ALIGNED(GetLabel(), m_BlockSize, 16));
            // The copy below may fill only part of the block, and the rest must read as zeros once
            // m_Size passes it.
            memset(m_Blocks[index], 0, m_BlockSize);
        }
        memcpy(m_Blocks[index] + offset, in + done, n);
        done += n;
    }
    m_Size = std::max(m_Size, position + done);
    return done;
}

void MultiBlocksMemoryFileData::SetSize(uint64_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    const uint64_t keep = (size + m_BlockSize - 1) / m_BlockSize;
    for (uint64_t i = keep; i < m_Blocks.size(); ++i)
        if (m_Blocks[i])
        {
            TARVO_FREE(GetLabel(), m_Blocks[i]);
            m_Blocks[i] = nullptr;
        }
    if (keep < m_Blocks.size())
        m_Blocks.resize(keep);
    // Bytes past a shrunk end read as zeros when the file grows again.
    if (keep > 0 && size % m_BlockSize != 0 && m_Blocks[keep - 1] && size < m_Size)
        memset(m_Blocks[keep - 1] + size % m_BlockSize, 0, m_BlockSize - size % m_BlockSize);
    // Growing adds only null entries and no block memory, but keeps the table covering all of
    // m_Size, which LockContiguous relies on when it reads m_Blocks[0].
    if (keep > m_Blocks.size())
        m_Blocks.resize(keep, nullptr);
    m_Size = size;
}

uint64_t MultiBlocksMemoryFileData::GetSize()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}

// Returns with m_Mutex held, even for an empty file where *out is null, so each call needs one
// UnlockContiguous. A file that fits in one block exposes the block itself. A larger one is
// gathered into a temporary buffer, and edits to that buffer are not copied back.
bool MultiBlocksMemoryFileData::LockContiguous(void** out)
{
    m_Mutex.Lock();
    if (m_Size == 0)
        *out = nullptr;
    else if (m_Size <= m_BlockSize)
    {
        if (!m_Blocks[0])
        {
            m_Blocks[0] = static_cast<uint8_t*>(TARVO_MALLOC_ALIGNED(GetLabel(), m_BlockSize, 16));
            memset(m_Blocks[0], 0, m_BlockSize);
        }
        *out = m_Blocks[0];
    }
    else
    {
        void* buffer = TARVO_MALLOC_ALIGNED(GetLabel(), m_Size, 16);
        ReadLocked(0, m_Size, buffer);
        *out = buffer;
    }
    return true;
}

void MultiBlocksMemoryFileData::UnlockContiguous(void* pointer)
{
    // A pointer other than block 0 is the gathered copy. The test reads m_Blocks, so it has to
    // come before the unlock.
    if (pointer && (m_Blocks.empty() || pointer != m_Blocks[0]))
        TARVO_FREE(GetLabel(), pointer);
    m_Mutex.Unlock();
}

// Deep copy whose single reference belongs to the caller. Holes stay null, and the memory is
// allocated under kMemFile whatever label the source has.
MemoryFileData* MultiBlocksMemoryFileData::Clone()
{
    Mutex::AutoLock lock(m_Mutex);
    MultiBlocksMemoryFileData* copy = TARVO_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, m_BlockSize);
    copy->m_Blocks.resize(m_Blocks.size(), nullptr);
    for (size_t i = 0; i < m_Blocks.size(); ++i)
        if (m_Blocks[i])
        {
            copy->m_Blocks[i] = static_cast<uint8_t*>(TARVO_MALLOC_ALIGNED(kMemFile, m_BlockSize, 16));
            memcpy(copy->m_Blocks[i], m_Blocks[i], m_BlockSize);
        }
    copy->m_Size = m_Size;
    return copy;
}

// ---------------------------------------------------------------------------------------------
// SingleBlockMemoryFileData

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemLabel label, void* buffer, uint64_t size, bool takeOwnership)
    : MemoryFileData(label), m_Data(nullptr), m_Size(0), m_Capacity(0), m_Owned(true)
{
    // A given buffer is used in place. If ownership is taken, TARVO_FREE later releases it under
    // this label, so it must come from a matching allocation. Without a buffer, size only reserves
    // room and m_Size stays 0.
    if (buffer && size > 0)
    {
        m_Data = static_cast<uint8_t*>(buffer);
        m_Size = size;
        m_Capacity = size;
        m_Owned = takeOwnership;
    }
    else if (size > 0)
        Reserve(size);
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    if (m_Owned && m_Data)
        TARVO_FREE(GetLabel(), m_Data);
}

void SingleBlockMemoryFileData::Reserve(uint64_t capacity)
{
    if (capacity <= m_Capacity && m_Owned)
        return;
    uint8_t* data = static_cast<uint8_t*>(TARVO_MALLOC(GetLabel(), capacity == 0 ? 1 : capacity));
    if (m_Size)
        memcpy(data, m_Data, m_Size);
    if (m_Owned && m_Data)
        TARVO_FREE(GetLabel(), m_Data);
    m_Data = data;
    m_Capacity = std::max(capacity, m_Capacity);
    m_Owned = true;
}

uint64_t SingleBlockMemoryFileData::Read(uint64_t position, uint64_t size, void* buffer)
{
    Mutex::AutoLock lock(m_Mutex);
    if (position >= m_Size)
        return 0;
    const uint64_t n = std::min(size, m_Size - position);
    if (n != 0)
        memcpy(buffer, m_Data + position, n);
    return n;
}

// A borrowed buffer does not grow here: with a capacity of 100, writing 20 bytes at 90 stores 10,
// and a write at 100 stores none.
uint64_t SingleBlockMemoryFileData::Write(uint64_t position, uint64_t size, const void* data)
{
    Mutex::AutoLock lock(m_Mutex);
    if (!m_Owned)
    {
        if (position >= m_Capacity)
            return 0;
        size = std::min(size, m_Capacity - position);
    }
    if (size == 0 || position + size < position)
        return 0;
    if (position + size > m_Size)
    {
        // Doubling spares repeated small appends a copy each time: at capacity 100, a write ending
        // at 105 reserves 200, one ending at 500 reserves 500.
        if (position + size > m_Capacity)
            Reserve(std::max(position + size, 2 * m_Capacity));
        if (position > m_Size)
            memset(m_Data + m_Size, 0, position - m_Size);
        m_Size = position + size;
    }
    memcpy(m_Data + position, data, size);
    return size;
}

// Shrinking keeps the memory; growing clears the newly exposed bytes so old data does not
// reappear. Growing a borrowed buffer past its capacity makes Reserve switch to an owned copy.
void SingleBlockMemoryFileData::SetSize(uint64_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    if (size > m_Capacity)
        Reserve(size);
    if (size > m_Size)
        memset(m_Data + m_Size, 0, size - m_Size);
    m_Size = size;
}

uint64_t SingleBlockMemoryFileData::GetSize()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}

bool SingleBlockMemoryFileData::LockContiguous(void** out)
{
    m_Mutex.Lock();
    *out = m_Size > 0 ? m_Data : nullptr;
    return true;
}

void SingleBlockMemoryFileData::UnlockContiguous(void*)
{
    m_Mutex.Unlock();
}

MemoryFileData* SingleBlockMemoryFileData::Clone()
{
    Mutex::AutoLock lock(m_Mutex);
    // With a null buffer the constructor reserves m_Size bytes but leaves the size at 0, so m_Size
    // is set after the copy.
    SingleBlockMemoryFileData* copy = TARVO_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, nullptr, m_Size, true);
    if (m_Size)
        memcpy(copy->m_Data, m_Data, m_Size);
    copy->m_Size = m_Size;
    return copy;
}

// ---------------------------------------------------------------------------------------------
// RingBufferMemoryFileData

struct RingBufferMemoryFileData::Waits
{
    Waits()
    {
        CreateDispatchSemaphore(&freeBlock);
        CreateDispatchSemaphore(&data);
    }
    ~Waits()
    {
        DestroyDispatchSemaphore(&freeBlock);
        DestroyDispatchSemaphore(&data);
    }
    PlatformSemaphore freeBlock;
    PlatformSemaphore data;
};

RingBufferMemoryFileData::RingBufferMemoryFileData(MemLabel label)
    : MemoryFileData(label), m_BlocksMade(0), m_BlockLimit(4), m_WriteOffset(0), m_CurrentBlock(nullptr), m_Base(0),
      m_FilledBytes(0), m_Filled(label), m_Free(label), m_Unlimited(true), m_WritingFinished(false),
      m_FreeWaitStopped(false), m_DataWaitStopped(false), m_FreeWaitEnded(false), m_DataWaitEnded(false),
      m_Waits(TARVO_NEW(Waits, label)())
{
    m_Filled.reserve(4);
    m_Free.reserve(4);
}

RingBufferMemoryFileData::~RingBufferMemoryFileData()
{
    // The flags are set before the signals so that a woken waiter sees the stop and leaves.
    m_FreeWaitEnded = m_DataWaitEnded = true;
    m_FreeWaitStopped = m_DataWaitStopped = true;
    SignalDispatchSemaphore(&m_Waits->freeBlock);
    SignalDispatchSemaphore(&m_Waits->data);
    if (m_CurrentBlock)
        TARVO_FREE(GetLabel(), m_CurrentBlock);
    for (uint8_t* b : m_Filled)
        TARVO_FREE(GetLabel(), b);
    for (uint8_t* b : m_Free)
        TARVO_FREE(GetLabel(), b);
    TARVO_DELETE(m_Waits, GetLabel());
}

// Prefers a recycled block, then allocates while the limit allows, and otherwise sleeps until
// ReleaseBefore supplies one. Returns null only when waiting is stopped and no block can be had.
uint8_t* RingBufferMemoryFileData::AcquireBlock()
{
    for (;;)
    {
        {
            m_FreeMutex.Lock();
            if (!m_Free.empty())
            {
                uint8_t* block = m_Free.back();
                m_Free.pop_back();
                m_FreeMutex.Unlock();
                return block;
            }
            if (m_Unlimited.load() || m_BlocksMade < m_BlockLimit)
            {
                ++m_BlocksMade;
                m_FreeMutex.Unlock();
                return static_cast<uint8_t*>(TARVO_MALLOC_ALIGNED(GetLabel(), kBlockSize, 16));
            }
            m_FreeMutex.Unlock();
        }
        if (m_FreeWaitStopped.load())
            return nullptr;
        WaitDispatchSemaphore(&m_Waits->freeBlock);
        if (m_FreeWaitStopped.load())
        {
            // Look once more: a block may have been freed together with the stop.
            Mutex::AutoLock lock(m_FreeMutex);
            if (m_Free.empty())
                return nullptr;
        }
    }
}

// The position is ignored and bytes are appended in call order. m_CurrentBlock and m_WriteOffset
// are used without a lock, so Write and FinishWriting belong to one writer thread. Before
// FinishWriting, a short count means that waiting was stopped with no block available.
uint64_t RingBufferMemoryFileData::Write(uint64_t, uint64_t size, const void* data)
{
    if (m_WritingFinished.load() || size == 0)
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    uint64_t done = 0;
    while (done < size)
    {
        if (!m_CurrentBlock)
        {
            m_CurrentBlock = AcquireBlock();
            m_WriteOffset = 0;
            if (!m_CurrentBlock)
                return done;
        }
        const uint64_t chunk = std::min(kBlockSize - m_WriteOffset, size - done);
        memcpy(m_CurrentBlock + m_WriteOffset, in + done, chunk);
        m_WriteOffset += chunk;
        done += chunk;
        // Read can see a block only from here on. Writing 40000 bytes to an empty ring publishes
        // 32768 and leaves 7232 in m_CurrentBlock.
        if (m_WriteOffset == kBlockSize)
        {
            {
                Mutex::AutoLock lock(m_FilledMutex);
                m_Filled.push_back(m_CurrentBlock);
                m_FilledBytes += m_WriteOffset;
            }
            m_CurrentBlock = nullptr;
            m_WriteOffset = 0;
            if (!m_DataWaitStopped.load())
                SignalDispatchSemaphore(&m_Waits->data);
        }
    }
    return done;
}

// Waits until size bytes are delivered. The count is short only if the next byte lies before
// m_Base, so it was already released, or if waiting is stopped.
uint64_t RingBufferMemoryFileData::Read(uint64_t position, uint64_t size, void* buffer)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    if (size == 0)
        return 0;
    for (;;)
    {
        const uint8_t* block = nullptr;
        uint64_t readable = 0, offset = 0;
        {
            Mutex::AutoLock lock(m_FilledMutex);
            if (position + done < m_Base)
                return done;
            // With m_Base at 65536, position 100000 is relative 34464, which gives index 1 and
            // offset 1696.
            const uint64_t relative = position + done - m_Base;
            const uint64_t index = relative / kBlockSize;
            offset = relative % kBlockSize;
            if (index < m_Filled.size() && relative < m_FilledBytes)
            {
                block = m_Filled[index];
                readable = relative + (size - done) > m_FilledBytes ? m_FilledBytes - relative : size - done;
            }
        }
        if (block && readable != 0)
        {
            // The copy runs outside m_FilledMutex, so ReleaseBefore must not give back this range
            // while a read of it is in progress.
            const uint64_t n = std::min(readable, kBlockSize - offset);
            memcpy(out + done, block + offset, n);
            done += n;
            if (done == size)
                return size;
            continue;
        }
        if (m_DataWaitStopped.load())
            return done;
        WaitDispatchSemaphore(&m_Waits->data);
    }
}

uint64_t RingBufferMemoryFileData::GetSize()
{
    Mutex::AutoLock lock(m_FilledMutex);
    return m_Base + m_FilledBytes;
}

// Publishes the partly filled block. Read finds blocks by dividing by kBlockSize, so only the last
// one may be short; m_WritingFinished makes later writes return 0 and keeps it last.
void RingBufferMemoryFileData::FinishWriting()
{
    if (m_CurrentBlock && m_WriteOffset > 0)
    {
        Mutex::AutoLock lock(m_FilledMutex);
        m_Filled.push_back(m_CurrentBlock);
        m_FilledBytes += m_WriteOffset;
        m_CurrentBlock = nullptr;
        m_WriteOffset = 0;
    }
    m_WritingFinished = true;
    if (!m_DataWaitStopped.load())
        SignalDispatchSemaphore(&m_Waits->data);
}

// Gives back whole blocks that end at or before position. With three full blocks and m_Base 0,
// position 70000 releases two and leaves m_Base at 65536. A partly filled last block stays.
void RingBufferMemoryFileData::ReleaseBefore(uint64_t position)
{
    dynamic_array<uint8_t*> taken(kMemTempAlloc);
    {
        Mutex::AutoLock lock(m_FilledMutex);
        if (position < m_Base + kBlockSize)
            return;
        size_t count = 0;
        while (count < m_Filled.size() && m_Base + kBlockSize <= position && m_FilledBytes >= kBlockSize)
        {
            m_Base += kBlockSize;
            m_FilledBytes -= kBlockSize;
            ++count;
        }
        taken.assign(m_Filled.begin(), m_Filled.begin() + count);
        m_Filled.erase(m_Filled.begin(), m_Filled.begin() + count);
    }
    if (taken.empty())
        return;
    {
        Mutex::AutoLock lock(m_FreeMutex);
        for (uint8_t* block : taken)
            m_Free.push_back(block);
    }
    // One signal covers several blocks, because AcquireBlock looks in m_Free before it waits
    // again.
    if (!m_FreeWaitStopped.load())
        SignalDispatchSemaphore(&m_Waits->freeBlock);
}

// Passing false wakes both sides and keeps them from sleeping again. Passing true replaces the
// semaphores, so signals left from the stop do not count later; the old pair is deleted, so no
// thread may be using it then.
void RingBufferMemoryFileData::SetWaiting(bool on)
{
    if (!on)
    {
        m_FreeWaitStopped = true;
        m_DataWaitStopped = true;
        SignalDispatchSemaphore(&m_Waits->freeBlock);
        SignalDispatchSemaphore(&m_Waits->data);
        return;
    }
    TARVO_DELETE(m_Waits, GetLabel());
    m_Waits = TARVO_NEW(Waits, GetLabel())();
    if (!m_FreeWaitEnded)
        m_FreeWaitStopped = false;
    if (!m_DataWaitEnded)
        m_DataWaitStopped = false;
}

// The limit can only rise. It includes the block being written, so the initial 4 allows 131072
// bytes, and it applies only after SetUnlimited(false).
void RingBufferMemoryFileData::SetBlockLimit(uint32_t limit)
{
    Mutex::AutoLock lock(m_FreeMutex);
    m_BlockLimit = std::max(m_BlockLimit, limit);
}
