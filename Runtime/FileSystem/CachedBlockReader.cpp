#include "Runtime/FileSystem/CachedBlockReader.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/AsyncReadManager.h"
#include "Runtime/FileSystem/FileEntry.h"
#include "Runtime/FileSystem/FileSystem.h"

#include <algorithm>

void* CacheReaderBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

bool ReadThroughBlocks(CacheReaderBase& cacher, void* destination, uint64_t position, uint64_t size)
{
    if (size == 0)
        return true;
    const uint64_t blockSize = cacher.GetBlockSize();
    if (position + size < position || blockSize == 0)
        return false;
    uint8_t* out = static_cast<uint8_t*>(destination);
    const uint64_t end = position + size;
    bool ok = true;
    for (uint64_t block = position / blockSize; block <= (end - 1) / blockSize; ++block)
    {
        uint8_t* start = nullptr;
        uint8_t* stop = nullptr;
        const uint64_t blockPos = block * blockSize;
        const uint64_t from = std::max(position, blockPos);
        const uint64_t to = std::min(end, blockPos + blockSize);
        const bool acquired = cacher.AcquireBlock(block, &start, &stop);
        const uint64_t valid = acquired ? static_cast<uint64_t>(stop - start) : 0;
        if (blockPos + valid < to)
        {
            // Missing bytes are never taken from whatever a buffer held before.
            memset(out + (from - position), 0, to - from);
            ok = false;
        }
        else
            memcpy(out + (from - position), start + (from - blockPos), to - from);
        if (acquired)
            cacher.ReleaseBlock(block);
    }
    return ok;
}

// ---------------------------------------------------------------------------------------------
// FileCacherRead

namespace
{
// Bytes a slot reads at once when blocks are smaller.
constexpr uint64_t kFileCacherRunBytes = 256 * 1024;
} // namespace

FileCacherRead::FileCacherRead(MemLabel label, const char* path, uint64_t blockSize, bool readAhead)
    : m_Label(label), m_BlockSize(blockSize == 0 ? 1 : blockSize), m_RunBlocks(1), m_FileSize(0), m_LastBlock(-1),
      m_ReadAhead(readAhead), m_UncachedRequest(nullptr)
{
    if (m_BlockSize < kFileCacherRunBytes)
        m_RunBlocks = kFileCacherRunBytes / m_BlockSize;
    m_Path = GetFileSystem().ResolvePath(path);
    // The size and the identity of the file as opened now: every later read must come from it.
    FileIdentity identity;
    {
        FileAccessor probe;
        if (probe.Open(m_Path.c_str(), kFileOpenRead))
        {
            m_FileSize = probe.GetSize();
            probe.GetIdentity(identity);
        }
        probe.Close();
    }
    // A file of one run's size or less is read block by block: it has few blocks, and every read
    // then goes to the file as it is now.
    if (m_FileSize <= kFileCacherRunBytes)
        m_RunBlocks = 1;
    CreateAsyncReadManager();
    for (Slot& slot : m_Slots)
    {
        slot.data = static_cast<uint8_t*>(TARVO_MALLOC_ALIGNED(label, m_BlockSize * m_RunBlocks, 16));
        slot.request = TARVO_NEW(AsyncReadRequest, label)();
        slot.request->fileName = m_Path;
        slot.request->fileIdentity = identity;
    }
    m_UncachedRequest = TARVO_NEW(AsyncReadRequest, label)();
    m_UncachedRequest->fileName = m_Path;
    m_UncachedRequest->fileIdentity = identity;
}

FileCacherRead::~FileCacherRead()
{
    for (Slot& slot : m_Slots)
    {
        WaitFor(slot);
        TARVO_FREE(m_Label, slot.data);
        TARVO_DELETE(slot.request, m_Label);
    }
    TARVO_DELETE(m_UncachedRequest, m_Label);
    if (AsyncReadManager* manager = GetAsyncReadManager())
        manager->CloseFile(m_Path.c_str());
}

void FileCacherRead::WaitFor(Slot& slot)
{
    if (AsyncReadManager* manager = GetAsyncReadManager())
        manager->Wait(*slot.request);
}

bool FileCacherRead::Load(Slot& slot, uint64_t block, bool wait, bool wholeRun)
{
    const uint64_t first = wholeRun ? block - block % m_RunBlocks : block;
    const uint64_t offset = first * m_BlockSize;
    // The block itself must lie in the file, not only the start of its run.
    if (block >= m_FileSize / m_BlockSize + (m_FileSize % m_BlockSize != 0) || offset / m_BlockSize != first)
    {
        // Nothing to read: the slot must not keep answering for other blocks with its old bytes.
        slot.block = -1;
        slot.blocks = 0;
        return false;
    }
    AsyncReadRequest& request = *slot.request;
    request.buffer = slot.data;
    request.size = std::min(m_BlockSize * (wholeRun ? m_RunBlocks : 1), m_FileSize - offset);
    request.offset = offset;
    request.cancelled = 0;
    slot.block = static_cast<int64_t>(first);
    slot.blocks = (request.size + m_BlockSize - 1) / m_BlockSize;
    AsyncReadManager* manager = GetAsyncReadManager();
    if (!manager)
    {
        request.status = ReadFailed;
        slot.block = -1;
        slot.blocks = 0;
        return false;
    }
    if (!wait)
    {
        manager->Request(request);
        return true;
    }
    manager->ReadNow(request);
    if (request.status.load() != ReadDone)
    {
        slot.block = -1;
        slot.blocks = 0;
        return false;
    }
    return true;
}

bool FileCacherRead::LoadNow(Slot& slot, uint64_t block)
{
    // A run that cannot be read whole (the file shrank, say) still serves the blocks it can.
    return Load(slot, block, true, true) || (m_RunBlocks > 1 && Load(slot, block, true, false));
}

bool FileCacherRead::FileUnchanged() const
{
    FileAccessor probe;
    const bool same = probe.Open(m_Path.c_str(), kFileOpenRead) && probe.GetSize() == m_FileSize;
    probe.Close();
    return same;
}

bool FileCacherRead::AcquireBlock(uint64_t block, uint8_t** start, uint8_t** end)
{
    // The block handed out last, asked for again (the next object starts in it): its slot holds
    // it read, so there is nothing to search, wait for or check.
    if (static_cast<int64_t>(block) == m_LastBlock && m_LastSlot != nullptr && m_LastSlot->Covers(block) &&
        m_LastSlot->request->status.load(std::memory_order_acquire) == ReadDone)
        return HandOut(*m_LastSlot, block, start, end);
    Slot* slot = nullptr;
    for (Slot& s : m_Slots)
        if (s.Covers(block))
            slot = &s;
    // Sequential reading (the same or the next block) trusts the runs it is walking through.
    const bool jump =
        m_RunBlocks > 1 && static_cast<int64_t>(block) != m_LastBlock && static_cast<int64_t>(block) != m_LastBlock + 1;
    if (slot && jump && slot->request->status.load() == ReadDone && !FileUnchanged())
    {
        for (Slot& s : m_Slots)
        {
            WaitFor(s);
            if (!s.locked)
            {
                s.block = -1;
                s.blocks = 0;
            }
        }
        slot = slot->Covers(block) ? slot : nullptr;
    }
    if (slot)
    {
        // A read-ahead the read thread has not started yet is read here rather than waited for.
        if (AsyncReadManager* manager = GetAsyncReadManager())
            manager->ReadNowOrWait(*slot->request);
        // A read-ahead that failed is retried once on this thread.
        if (slot->request->status.load() != ReadDone && !LoadNow(*slot, block))
            slot = nullptr;
    }
    else
    {
        if (m_Slots[1].request->status.load() != ReadQueued && !m_Slots[1].locked)
            slot = &m_Slots[1];
        else if (m_Slots[0].request->status.load() != ReadQueued && !m_Slots[0].locked)
            slot = &m_Slots[0];
        else
        {
            slot = m_Slots[0].locked ? &m_Slots[1] : &m_Slots[0];
            WaitFor(*slot);
        }
        if (!LoadNow(*slot, block))
            slot = nullptr;
    }
    if (!slot)
    {
        *start = *end = m_Slots[0].data;
        return false;
    }
    return HandOut(*slot, block, start, end);
}

bool FileCacherRead::HandOut(Slot& held, uint64_t block, uint8_t** start, uint8_t** end)
{
    Slot* slot = &held;
    m_LastSlot = slot;
    ++slot->locked;
    m_LastBlock = static_cast<int64_t>(block);
    const uint64_t inRun = (block - static_cast<uint64_t>(slot->block)) * m_BlockSize;
    *start = slot->data + inRun;
    *end = *start + std::min(m_BlockSize, slot->request->size - inRun);

    if (m_ReadAhead)
    {
        Slot& other = slot == &m_Slots[0] ? m_Slots[1] : m_Slots[0];
        const uint64_t next = static_cast<uint64_t>(slot->block) + slot->blocks;
        if (other.request->status.load() != ReadQueued && !other.locked && !other.Covers(next) &&
            next * m_BlockSize < m_FileSize)
            Load(other, next, false, true);
    }
    return true;
}

void FileCacherRead::ReleaseBlock(uint64_t block)
{
    for (Slot& s : m_Slots)
    {
        if (s.Covers(block) && s.locked > 0)
        {
            --s.locked;
            return;
        }
    }
}

bool FileCacherRead::ReadUncached(void* destination, uint64_t position, uint64_t size)
{
    if (position > m_FileSize || m_FileSize - position < size)
    {
        LogMessage("m_FileSize - position < size", 0, "", __LINE__, kLogModeFatalError, 0);
        return false;
    }
    AsyncReadManager* manager = GetAsyncReadManager();
    if (!manager)
        return false;
    AsyncReadRequest& request = *m_UncachedRequest;
    request.buffer = destination;
    request.size = size;
    request.offset = position;
    request.cancelled = 0;
    manager->ReadNow(request);
    return request.status.load() == ReadDone;
}

// ---------------------------------------------------------------------------------------------
// Memory cachers

bool MemoryCacherReadBlocks::AcquireBlock(uint64_t block, uint8_t** start, uint8_t** end)
{
    const uint64_t blockPos = block * m_BlockSize;
    if (!m_Blocks || m_BlockSize == 0 || blockPos >= static_cast<uint64_t>(m_Length))
    {
        *start = *end = nullptr;
        return false;
    }
    *start = m_Blocks[block];
    *end = *start + std::min(m_BlockSize, static_cast<uint64_t>(m_Length) - blockPos);
    return true;
}

bool MemoryCacheReader::ReadUncached(void* destination, uint64_t position, uint64_t size)
{
    if (position > m_Data->size() || m_Data->size() - position < size)
        return false;
    if (size)
        memcpy(destination, m_Data->data() + position, size);
    return true;
}

bool MemoryCacheReader::AcquireBlock(uint64_t block, uint8_t** start, uint8_t** end)
{
    const uint64_t blockPos = block * kBlockSize;
    if (blockPos >= m_Data->size())
    {
        *start = *end = nullptr;
        return false;
    }
    *start = const_cast<uint8_t*>(m_Data->data()) + blockPos;
    *end = *start + std::min<uint64_t>(kBlockSize, m_Data->size() - blockPos);
    ++m_LockCount;
    return true;
}

// ---------------------------------------------------------------------------------------------
// CachedBlockReader

void CachedBlockReader::Fail()
{
    // Once the range is found short or damaged nothing more is read from it: the inline window is
    // closed, so every later read takes the checked path and zero-fills to the object's end.
    m_CacheEnd = m_Cache;
    if (m_OutOfBounds)
        return;
    m_OutOfBounds = true;
    core::string message = "The file '" + (m_Cacher ? m_Cacher->GetSourceName() : core::string()) +
                           "' is corrupted! Remove it and launch tarvo again!\n[Position out of bounds!]";
    LogMessage(message.c_str(), 0, "", __LINE__, kLogModeFatalError, 0);
}

bool CachedBlockReader::CheckBounds(uint64_t position, uint64_t size)
{
    if (m_OutOfBounds)
        return false;
    const uint64_t end = position + size;
    if (end < position || end > m_Cacher->GetSourceLength() || end > m_MaximumPosition || position < m_MinimumPosition)
    {
        Fail();
        return false;
    }
    return true;
}

// Keeps the position without holding a block; the next access acquires one.
void CachedBlockReader::Park(uint64_t position)
{
    if (m_Held)
        m_Cacher->ReleaseBlock(static_cast<uint64_t>(m_Block));
    m_Held = false;
    m_Block = static_cast<int64_t>(position / m_BlockSize);
    m_ParkOffset = position % m_BlockSize;
    m_Cache = m_CacheStart = m_CacheEnd = &m_Empty;
}

void CachedBlockReader::Begin(CacheReaderBase& cacher, uint64_t position, uint64_t size)
{
    // SeekBlock from a parked cursor, spelt out: an object's read begins here, so the block and
    // offset are worked out once and the source's length fetched once.
    m_Cacher = &cacher;
    const uint64_t blockSize = cacher.GetBlockSize();
    m_BlockSize = blockSize == 0 ? 1 : blockSize;
    m_MinimumPosition = position;
    m_MaximumPosition = position + size;
    m_OutOfBounds = false;
    m_Held = false;
    const uint64_t block = position / m_BlockSize;
    const uint64_t offset = position - block * m_BlockSize;
    m_Block = static_cast<int64_t>(block);
    m_ParkOffset = offset;
    m_Cache = m_CacheStart = m_CacheEnd = &m_Empty;
    const uint64_t length = cacher.GetSourceLength();
    if (m_MaximumPosition < position || position > length)
    {
        Fail();
        return;
    }
    // The end of the source or of the range on a block boundary has no block to hold.
    if (offset == 0 && (position == length || position == m_MaximumPosition))
        return;
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    if (!cacher.AcquireBlock(block, &start, &end))
    {
        Fail();
        return;
    }
    m_Held = true;
    m_ParkOffset = 0;
    m_CacheStart = start;
    m_BlockEnd = end;
    // Clipped to the range, as SeekBlock clips.
    const uint64_t limit = m_MaximumPosition - block * m_BlockSize;
    m_CacheEnd = limit < static_cast<uint64_t>(end - start) ? start + limit : end;
    if (offset > static_cast<uint64_t>(m_CacheEnd - m_CacheStart))
    {
        // The block is shorter than the source says: its bytes cannot be trusted.
        Fail();
        Park(position);
        return;
    }
    m_Cache = m_CacheStart + offset;
}

void CachedBlockReader::ReleaseHeldBlock()
{
    if (m_Held && m_Cacher != nullptr)
        m_Cacher->ReleaseBlock(static_cast<uint64_t>(m_Block));
    m_Held = false;
    m_Block = -1;
    m_ParkOffset = 0;
    m_Cache = m_CacheStart = m_CacheEnd = &m_Empty;
}

void CachedBlockReader::ResumeElsewhere(CacheReaderBase& cacher, uint64_t position, uint64_t size)
{
    ReleaseHeldBlock();
    Begin(cacher, position, size);
}

uint64_t CachedBlockReader::PauseChecked()
{
    const uint64_t position = GetPosition();
    if (!m_Held || m_Cacher == nullptr)
        return End();
    CheckBounds(position, 0);
    return position;
}

void CachedBlockReader::SeekBlock(uint64_t position)
{
    if (!CheckBounds(position, 0))
        return;
    const int64_t block = static_cast<int64_t>(position / m_BlockSize);
    const uint64_t offset = position % m_BlockSize;
    if (!m_Held || block != m_Block)
    {
        // The end of the source on a block boundary has no block to hold.
        if ((position == m_Cacher->GetSourceLength() || position == m_MaximumPosition) && offset == 0)
        {
            Park(position);
            return;
        }
        Park(position);
        uint8_t* start = nullptr;
        uint8_t* end = nullptr;
        if (!m_Cacher->AcquireBlock(static_cast<uint64_t>(block), &start, &end))
        {
            Fail();
            return;
        }
        m_Held = true;
        m_ParkOffset = 0;
        m_CacheStart = start;
        m_BlockEnd = end;
        // Every block is clipped to the range, so the inline reads never hand out the bytes of
        // whatever follows it (the next object); past the end the checked path zero-fills.
        const uint64_t limit = m_MaximumPosition - static_cast<uint64_t>(block) * m_BlockSize;
        m_CacheEnd = limit < static_cast<uint64_t>(end - start) ? start + limit : end;
    }
    if (offset > static_cast<uint64_t>(m_CacheEnd - m_CacheStart))
    {
        // The block is shorter than the source says: its bytes cannot be trusted.
        Fail();
        Park(position);
        return;
    }
    m_Cache = m_CacheStart + offset;
}

// A read that fails still moves the position past what it should have read, so that the caller's
// size check (read bytes against stored size) sees the overrun.
void CachedBlockReader::SkipFailed(uint64_t position, uint64_t size)
{
    const uint64_t end = position + size < position ? ~uint64_t(0) : position + size;
    Park(end);
}

void CachedBlockReader::Read(void* destination, uint64_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t position = GetPosition();
    if (!CheckBounds(position, size))
    {
        memset(out, 0, size);
        SkipFailed(position, size);
        return;
    }
    uint64_t done = 0;
    while (done < size)
    {
        SeekBlock(position + done);
        const uint64_t available = static_cast<uint64_t>(m_CacheEnd - m_Cache);
        if (m_OutOfBounds || available == 0)
        {
            Fail();
            memset(out + done, 0, size - done);
            SkipFailed(position, size);
            return;
        }
        const uint64_t n = std::min(available, size - done);
        memcpy(out + done, m_Cache, n);
        m_Cache += n;
        done += n;
    }
}

void CachedBlockReader::ReadLarge(void* destination, uint64_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (static_cast<uint64_t>(m_CacheEnd - m_Cache) >= size)
    {
        memcpy(out, m_Cache, size);
        m_Cache += size;
        return;
    }
    uint64_t position = GetPosition();
    if (!CheckBounds(position, size))
    {
        memset(out, 0, size);
        SkipFailed(position, size);
        return;
    }
    if (position % m_BlockSize != 0)
    {
        const uint64_t n = std::min(size, m_BlockSize - position % m_BlockSize);
        Read(out, n);
        out += n;
        position += n;
        size -= n;
    }
    const uint64_t whole =
        (std::min(m_Cacher->GetSourceLength(), position + size) - position) / m_BlockSize * m_BlockSize;
    if (whole > 0 && !m_OutOfBounds)
    {
        if (!m_Cacher->ReadUncached(out, position, whole))
        {
            Fail();
            memset(out, 0, size);
            return;
        }
        out += whole;
        position += whole;
        size -= whole;
        Park(position);
    }
    while (size > 0)
    {
        const uint64_t n = std::min(m_BlockSize, size);
        Read(out, n);
        out += n;
        size -= n;
    }
}

void CachedBlockReader::Skip(uint64_t count)
{
    if (static_cast<uint64_t>(m_CacheEnd - m_Cache) > count)
        m_Cache += count;
    else
        SeekBlock(GetPosition() + count);
}

void CachedBlockReader::Align()
{
    const uint64_t offset = GetPosition() - static_cast<uint64_t>(m_Block) * m_BlockSize;
    const uint64_t aligned = (offset + 3) & ~uint64_t(3);
    if (aligned != offset)
        Skip(aligned - offset);
}

uint64_t CachedBlockReader::End()
{
    const uint64_t position = GetPosition();
    if (m_Cacher)
    {
        // Inside a held block within the range the position is in bounds: the block's bytes are
        // the source's.
        const bool inHeldBlock =
            m_Held && m_Cache <= m_CacheEnd && position >= m_MinimumPosition && position <= m_MaximumPosition;
        if (!inHeldBlock)
            CheckBounds(position, 0);
        if (m_Held)
            m_Cacher->ReleaseBlock(static_cast<uint64_t>(m_Block));
    }
    m_Held = false;
    m_Block = -1;
    m_ParkOffset = 0;
    m_Cache = m_CacheStart = m_CacheEnd = &m_Empty;
    return position;
}
