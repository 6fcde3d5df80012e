#pragma once
// Block cache for reading: a cacher hands out fixed-size blocks of a source (file, memory array,
// block list); the cursor walks over them with an inline fast path and bounds checks. A block
// that cannot be read, or that lies past the end of the source, never hands out stale bytes: the
// cursor zero-fills, raises its out-of-bounds flag and logs the corrupted-file message once.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/String.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

struct AsyncReadRequest;
struct ResourceImage;

class CacheReaderBase
{
  public:
    virtual ~CacheReaderBase() = default;
    // Copies size bytes at position straight into destination; false when not all could be read.
    virtual bool ReadUncached(void* destination, uint64_t position, uint64_t size) = 0;
    // Makes a block available; [start, end) are its valid bytes. False when the block cannot be
    // read (start == end then).
    virtual bool AcquireBlock(uint64_t block, uint8_t** start, uint8_t** end) = 0;
    virtual void ReleaseBlock(uint64_t block) = 0;
    virtual uint64_t GetBlockSize() const = 0;
    virtual core::string GetSourceName() const = 0;
    virtual uint64_t GetSourceLength() const = 0;
    virtual void* GetAddressOfMemory();
};

// Copies a byte range out of any cacher block by block; false when a block is missing or short.
bool ReadThroughBlocks(CacheReaderBase& cacher, void* destination, uint64_t position, uint64_t size);

// A file read through the AsyncReadManager with two slots (optional read-ahead of the next slot's
// worth). Each slot reads a run of consecutive blocks at once, so that small blocks do not cost a
// read each (files of one run or less are read block by block); a run that cannot be read whole
// falls back to its single block. A jump to a block that a run read earlier first checks that the
// file kept its length: bytes that vanished from the file are not served from memory.
class FileCacherRead : public CacheReaderBase
{
  public:
    FileCacherRead(MemLabel label, const char* path, uint64_t blockSize, bool readAhead);
    ~FileCacherRead() override;

    bool ReadUncached(void* destination, uint64_t position, uint64_t size) override;
    bool AcquireBlock(uint64_t block, uint8_t** start, uint8_t** end) override;
    void ReleaseBlock(uint64_t block) override;
    uint64_t GetBlockSize() const override { return m_BlockSize; }
    core::string GetSourceName() const override { return m_Path; }
    uint64_t GetSourceLength() const override { return m_FileSize; }

  private:
    struct Slot
    {
        uint8_t* data = nullptr;
        int64_t block = -1;  // first block held
        uint64_t blocks = 0; // blocks held from there
        int locked = 0;      // blocks handed out and not released
        AsyncReadRequest* request = nullptr;
        bool Covers(uint64_t b) const
        {
            return block >= 0 && b >= static_cast<uint64_t>(block) && b - static_cast<uint64_t>(block) < blocks;
        }
    };
    // Starts loading the run holding `block` (or the block alone) into a slot; false when the
    // block lies past the end or the synchronous read failed (the slot is then empty).
    bool Load(Slot& slot, uint64_t block, bool wait, bool wholeRun);
    // Loads the block's run at once, else the block alone.
    bool LoadNow(Slot& slot, uint64_t block);
    // False when the file's length changed since it was measured.
    bool FileUnchanged() const;
    // Locks the slot's block for the caller and queues the read-ahead.
    bool HandOut(Slot& slot, uint64_t block, uint8_t** start, uint8_t** end);
    void WaitFor(Slot& slot);

    MemLabel m_Label;
    uint64_t m_BlockSize;
    uint64_t m_RunBlocks;
    uint64_t m_FileSize;
    int64_t m_LastBlock;
    core::string m_Path;
    bool m_ReadAhead;
    Slot m_Slots[2];
    Slot* m_LastSlot = nullptr; // the slot of m_LastBlock
    AsyncReadRequest* m_UncachedRequest;
};

// Equal-size memory blocks (the output of a BlockMemoryCacheWriter).
class MemoryCacherReadBlocks : public CacheReaderBase
{
  public:
    MemoryCacherReadBlocks(uint8_t** blocks, int64_t length, uint64_t blockSize)
        : m_Blocks(blocks), m_Length(length < 0 ? 0 : length), m_BlockSize(blockSize)
    {
    }

    bool ReadUncached(void* destination, uint64_t position, uint64_t size) override
    {
        return ReadThroughBlocks(*this, destination, position, size);
    }
    bool AcquireBlock(uint64_t block, uint8_t** start, uint8_t** end) override;
    void ReleaseBlock(uint64_t) override {}
    uint64_t GetBlockSize() const override { return m_BlockSize; }
    core::string GetSourceName() const override { return "none"; }
    uint64_t GetSourceLength() const override { return static_cast<uint64_t>(m_Length); }
    void* GetAddressOfMemory() override { return m_Blocks ? m_Blocks[0] : nullptr; }

  private:
    uint8_t** m_Blocks;
    int64_t m_Length;
    uint64_t m_BlockSize;
};

// A byte array in memory, in 256-byte blocks.
class MemoryCacheReader : public CacheReaderBase
{
  public:
    explicit MemoryCacheReader(const dynamic_array<uint8_t>& data) : m_Data(&data), m_LockCount(0) {}

    bool ReadUncached(void* destination, uint64_t position, uint64_t size) override;
    bool AcquireBlock(uint64_t block, uint8_t** start, uint8_t** end) override;
    void ReleaseBlock(uint64_t) override { --m_LockCount; }
    uint64_t GetBlockSize() const override { return kBlockSize; }
    core::string GetSourceName() const override { return "MemoryStream"; }
    uint64_t GetSourceLength() const override { return m_Data->size(); }
    void* GetAddressOfMemory() override { return const_cast<uint8_t*>(m_Data->data()); }

    static constexpr uint64_t kBlockSize = 256;

  private:
    const dynamic_array<uint8_t>* m_Data;
    int m_LockCount;
};

class CachedBlockReader
{
  public:
    CachedBlockReader() = default;
    CachedBlockReader(const CachedBlockReader&) = delete;
    CachedBlockReader& operator=(const CachedBlockReader&) = delete;

    // Starts reading the range [position, position + size) of the cacher.
    void Begin(CacheReaderBase& cacher, uint64_t position, uint64_t size);
    // Ends reading and answers the final absolute position.
    uint64_t End();
    // A reader kept across ranges read one after another (objects in file order) ends each with
    // Pause, which stays holding the block the range ended in, and begins the next with Resume,
    // which starts there without the cacher when the range starts in that block (else the block
    // goes back and the range begins as Begin has it). ReleaseHeldBlock lets the block go at the
    // run's end.
    inline uint64_t Pause()
    {
        // Inside a held block within the range the position is in bounds, as End has it.
        const uint64_t position = GetPosition();
        if (!m_Held || m_Cacher == nullptr || m_Cache > m_CacheEnd || position < m_MinimumPosition ||
            position > m_MaximumPosition)
            return PauseChecked();
        return position;
    }
    // Gives a held block back without checking a position (a paused reader, or one ended already).
    void ReleaseHeldBlock();
    inline void Resume(CacheReaderBase& cacher, uint64_t position, uint64_t size)
    {
        // A held block's offset is 0 and its bytes are the source's; the range is clipped to
        // itself as Begin clips it.
        const uint64_t blockStart = static_cast<uint64_t>(m_Block) * m_BlockSize;
        const uint64_t bytes = static_cast<uint64_t>(m_BlockEnd - m_CacheStart);
        const uint64_t offset = position - blockStart;
        if (!m_Held || m_Cacher != &cacher || position < blockStart || offset >= bytes || position + size < position)
        {
            ResumeElsewhere(cacher, position, size);
            return;
        }
        m_MinimumPosition = position;
        m_MaximumPosition = position + size;
        m_OutOfBounds = false;
        const uint64_t limit = m_MaximumPosition - blockStart;
        m_CacheEnd = limit < bytes ? m_CacheStart + limit : m_BlockEnd;
        m_Cache = m_CacheStart + offset;
    }

    template <typename T> inline void Read(T& value)
    {
        if (static_cast<size_t>(m_CacheEnd - m_Cache) >= sizeof(T))
        {
            memcpy(&value, m_Cache, sizeof(T));
            m_Cache += sizeof(T);
        }
        else
            Read(&value, sizeof(T));
    }
    // The next `size` bytes when the held block has them all, else null: one bounds check for a
    // whole record, whose values the caller then reads straight from memory and passes with
    // Advance (at most `size` bytes).
    inline const uint8_t* PeekSpan(size_t size) const
    {
        return static_cast<size_t>(m_CacheEnd - m_Cache) >= size ? m_Cache : nullptr;
    }
    inline void Advance(size_t count) { m_Cache += count; }
    // The padding Align would add after the next `size` bytes of the held block.
    inline size_t AlignPadAfter(size_t size) const
    {
        return (4 - ((static_cast<size_t>(m_Cache - m_CacheStart) + size) & 3)) & 3;
    }
    inline void ReadByte(uint8_t& value) { Read(value); }
    // Positioned reads of 1, 4 and 8 bytes.
    inline void ReadAt1(uint64_t position, uint8_t& value) { ReadAtPosition(position, value); }
    inline void ReadAt(uint64_t position, uint32_t& value) { ReadAtPosition(position, value); }
    inline void ReadAt8(uint64_t position, uint64_t& value) { ReadAtPosition(position, value); }

    // Slow path: reads across block boundaries.
    void Read(void* destination, uint64_t size);
    // Any size; whole blocks bypass the cache. Every one of the `size` bytes is written: zero from
    // where the range or the source fails (array reads size their storage without zeroing it).
    void ReadLarge(void* destination, uint64_t size);
    void Skip(uint64_t count);
    void Align();
    void SeekBlock(uint64_t position);
    // False (with the flag raised and the message logged once) when the range is out of bounds.
    bool CheckBounds(uint64_t position, uint64_t size);

    uint64_t GetPosition() const
    {
        return static_cast<uint64_t>(m_Cache - m_CacheStart) + static_cast<uint64_t>(m_Block) * m_BlockSize +
               m_ParkOffset;
    }
    bool IsOutOfBounds() const { return m_OutOfBounds; }
    CacheReaderBase* GetCacher() const { return m_Cacher; }
    // The range given to Begin.
    uint64_t GetRangeStart() const { return m_MinimumPosition; }
    uint64_t GetRangeEnd() const { return m_MaximumPosition; }
    // Bytes of the range from position on (0 at or past its end).
    uint64_t RemainingFrom(uint64_t position) const
    {
        return position >= m_MaximumPosition ? 0 : m_MaximumPosition - position;
    }
    // Raises the out-of-bounds flag and logs the corrupted-file message once (a stored count or
    // size that cannot fit the range).
    void MarkCorrupted() { Fail(); }

    ResourceImage* m_ResourceImageGroup[3] = {nullptr, nullptr, nullptr};

  private:
    void ResumeElsewhere(CacheReaderBase& cacher, uint64_t position, uint64_t size);
    uint64_t PauseChecked();
    template <typename T> inline void ReadAtPosition(uint64_t position, T& value)
    {
        const uint64_t blockStart = static_cast<uint64_t>(m_Block) * m_BlockSize;
        if (m_Held && position >= blockStart && position >= m_MinimumPosition &&
            position - blockStart <= static_cast<uint64_t>(m_CacheEnd - m_CacheStart))
            m_Cache = m_CacheStart + (position - blockStart);
        else
            SeekBlock(position);
        Read(value);
    }
    void Park(uint64_t position);
    void SkipFailed(uint64_t position, uint64_t size);
    void Fail();

    uint8_t* m_Cache = nullptr;
    uint8_t* m_CacheStart = nullptr;
    uint8_t* m_CacheEnd = nullptr;
    // The held block's own end (m_CacheEnd is clipped to the range).
    uint8_t* m_BlockEnd = nullptr;
    CacheReaderBase* m_Cacher = nullptr;
    int64_t m_Block = -1;
    uint64_t m_BlockSize = 1;
    uint64_t m_MinimumPosition = 0;
    uint64_t m_MaximumPosition = 0;
    bool m_OutOfBounds = false;
    bool m_Held = false;
    // Offset inside the current block while no block is held.
    uint64_t m_ParkOffset = 0;
    uint8_t m_Empty = 0;
};
