/*
 * Turns positions in an archive's uncompressed stream into bytes from its stored blocks.
 * Initialize reads the tables and builds running sums of block sizes; Read finds the block by
 * binary search on them and either copies straight from the file or goes through a CachedBlock.
 * Inner calls report 0 for done, 1 for bytes that are not there yet and a negative number for
 * failure; a 1 reaches the caller as a successful Read with fewer bytes. Reads need the file
 * acquired, because the last ReleaseFile closes it and drops the cache. Where locks nest, the
 * order is file mutex, cache mutex, decompressor mutex.
 */
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/Compression/Compression.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <sched.h>
#include <unistd.h>

namespace
{
// Marks an entry whose fill failed, so that threads waiting for it can tell and lookups by block
// number pass it by.
constexpr uint32_t kNoBlock = 0xFFFFFFFF;
// Lies outside the 0, 1 and negative results, so ReadFromBlock can tell "look again" from a real
// outcome.
constexpr int kRetryLookup = 2;
constexpr uint32_t kStreamWindowSize = 65536;
constexpr uint32_t kStreamInputChunk = 65536;
// The estimate sizes the converter's input buffer; a tiny compression ratio must not make it huge.
constexpr uint64_t kMaxLargestBlockEstimate = 16u * 1024 * 1024;
// Legacy web streams hide the 8 length bytes that follow the 5 property bytes.
constexpr uint64_t kWebPropsSize = 5;
constexpr uint64_t kWebLengthSize = 8;
} // namespace

// One cache entry: a whole decompressed block, or a sliding window over a streamed block together
// with its decoder state. The cache mutex guards which block an entry stands for; readers and lock
// then protect its contents after that mutex is released.
struct ArchiveStorageReader::CachedBlock
{
    CachedBlock() : data(kMemDynamicArray), compressed(kMemDynamicArray) {}

    uint32_t block = kNoBlock;
    // Offset inside the uncompressed block of the first byte in data; stays 0 for a whole block.
    uint32_t windowStart = 0;
    dynamic_array<uint8_t> data;
    // Threads using the entry. It is raised under the cache mutex but lowered without it, and an
    // entry with readers is not reused.
    std::atomic<int> readers{0};
    // 1 while one thread owns the contents. A whole block is locked only while it is filled and
    // then shared; a streamed one stays locked until ReleaseCachedBlock, since reading it moves
    // the window.
    std::atomic<int> lock{0};
    int lastUse = 0;
    uint64_t heldBytes = 0; // what data and compressed may hold for the current block
    bool streamed = false;
    uint32_t streamType = 0;
    void* streamContext = nullptr;
    dynamic_array<uint8_t> compressed;
    // How far the decoder has got inside the current input chunk, whereas compressedConsumed
    // counts the block's stored bytes fetched from the file so far.
    uint32_t compressedPosition = 0;
    uint32_t compressedConsumed = 0;

    uint32_t WindowLength() const { return static_cast<uint32_t>(data.size()); }
    bool TryLock()
    {
        int expected = 0;
        return lock.compare_exchange_strong(expected, 1, std::memory_order_acq_rel);
    }
};

// The empty initializer of m_Decompressors nulls the pointers, which GetDecompressor relies on to
// know what it still has to create.
ArchiveStorageReader::ArchiveStorageReader()
    : m_UncompressedStarts(kMemDynamicArray), m_CompressedStarts(kMemDynamicArray), m_LargestBlockEstimate(0),
      m_DirectoryBuffer(kMemFile), m_DirectoryComplete(false), m_DataStart(0), m_OpenCount(0), m_WebLengthSkip(false),
      m_Cache(kMemFile), m_UseCounter(0), m_Decompressors(), m_Decompressions(0)
{
}

ArchiveStorageReader::~ArchiveStorageReader()
{
    // The cache goes first: ending its open streams needs the decompressors destroyed below.
    DestroyCache();
    for (IDecompressor*& d : m_Decompressors)
    {
        DestroyDecompressor(d, kMemFile);
        d = nullptr;
    }
    m_Accessor.Close();
}

int ArchiveStorageReader::OpenArchive(const char* path, uint64_t startOffset)
{
    FileEntry entry(path);
    return Initialize(entry, startOffset);
}

// On success the acquire made here is kept, so the file stays open for reads. On failure the
// tables are reset and the acquire is given back; only an invalid archive is logged here, other
// results are just returned.
int ArchiveStorageReader::Initialize(const FileEntry& entry, uint64_t startOffset)
{
    m_Entry = entry;
    if (!AcquireFile())
        return kArchiveReadInvalid;
    const int result = ReadArchiveTables(m_Accessor, startOffset, m_Tables);
    if (result != kArchiveReadOk)
    {
        if (result == kArchiveReadInvalid)
            ErrorFormat("Unable to read header from archive file: %s", m_Entry.GetPath());
        m_Tables = ArchiveTables();
        ReleaseFile();
        return result;
    }
    m_DataStart = startOffset + m_Tables.dataOffset;
    dynamic_array<StorageBlock>& blocks = m_Tables.blocksInfo.blocks;
    // From here on block sizes and starts leave out the 8 hidden bytes, and ReadRaw steps over
    // them. The minimum of 9 leaves at least one byte after the subtraction.
    if (m_Tables.header.signature == "TarvoWeb" && !blocks.empty() && blocks[0].compressedSize >= 9)
    {
        m_WebLengthSkip = true;
        blocks[0].compressedSize -= kWebLengthSize;
    }
    // Each array has one entry more than there are blocks, so the last holds the total. Sizes 100,
    // 0 and 150 give starts 0, 100, 100, 250.
    const size_t n = blocks.size();
    m_UncompressedStarts.resize_uninitialized(n + 1);
    m_CompressedStarts.resize_uninitialized(n + 1);
    m_UncompressedStarts[0] = m_CompressedStarts[0] = 0;
    uint64_t largest = 65536;
    float ratio = FLT_MAX;
    for (size_t i = 0; i < n; ++i)
    {
        const StorageBlock& b = blocks[i];
        m_UncompressedStarts[i + 1] = m_UncompressedStarts[i] + b.uncompressedSize;
        m_CompressedStarts[i + 1] = m_CompressedStarts[i] + b.compressedSize;
        // Streamed blocks are left out because they are read in chunks and never have to be held
        // whole.
        if (!(b.flags & kBlockFlagStreamed) && (b.flags & kBlockFlagCompressionMask) != kCompressionNone)
            largest = std::max<uint64_t>(largest, b.compressedSize);
        // Empty blocks say nothing about the ratio (and would make it zero).
        if (b.compressedSize != 0 && b.uncompressedSize != 0)
            ratio = std::min(ratio, float(b.compressedSize) / float(b.uncompressedSize));
    }
    // Scales the largest stored block by the best compression seen. A 131072-byte block stored in
    // 32768 bytes has ratio 0.25, and with the 65536 floor the estimate is 262144. A ratio of
    // 0.001 would give about 65 million and is capped at 16777216. No blocks give 0.
    uint64_t estimate = 0;
    // Never below the largest whole block (it must fit the converter's buffer), never huge.
    const double cap = double(std::max<uint64_t>(largest, kMaxLargestBlockEstimate));
    if (n != 0)
        estimate = ratio == FLT_MAX ? largest : uint64_t(std::min(double(largest) / std::max(ratio, 1e-9f), cap));
    m_LargestBlockEstimate = uint32_t(std::min<uint64_t>(estimate, UINT32_MAX));
    // The release store pairs with the acquire load in IsDirectoryComplete: a thread that sees
    // true also sees the finished node list.
    m_DirectoryComplete.store(m_Tables.directoryComplete, std::memory_order_release);
    return kArchiveReadOk;
}

bool ArchiveStorageReader::AcquireFile()
{
    Mutex::AutoLock lock(m_FileMutex);
    // Only the first acquire opens the file. A failed open takes its count back, so a count above
    // zero means the accessor is open.
    if (m_OpenCount++ == 0 && !m_Accessor.Open(m_Entry, kFileOpenRead))
    {
        ErrorFormat("Unable to open archive file: %s", m_Entry.GetPath());
        m_OpenCount--;
        return false;
    }
    return true;
}

void ArchiveStorageReader::ReleaseFile()
{
    Mutex::AutoLock lock(m_FileMutex);
    // A release without a matching acquire is ignored, so the count cannot go negative.
    if (m_OpenCount <= 0)
        return;
    if (--m_OpenCount == 0)
    {
        m_Accessor.Close();
        DestroyCache();
    }
}

// Entries are deleted whatever their readers count says. A thread must therefore keep its own
// acquire for the whole of a Read, so that the last ReleaseFile cannot come in between.
void ArchiveStorageReader::DestroyCache()
{
    Mutex::AutoLock lock(m_CacheMutex);
    for (CachedBlock* entry : m_Cache)
    {
        if (entry->streamContext)
            if (IDecompressor* d = GetDecompressor(entry->streamType))
                d->EndStream(entry->streamContext);
        TARVO_DELETE(entry, kMemFile);
    }
    m_Cache.clear();
    m_CachedBytes = 0;
}

size_t ArchiveStorageReader::GetCachedBlockCount()
{
    Mutex::AutoLock lock(m_CacheMutex);
    return m_Cache.size();
}

uint64_t ArchiveStorageReader::GetCachedBytes()
{
    Mutex::AutoLock lock(m_CacheMutex);
    return m_CachedBytes;
}

// The budget charge for one block. A streamed compressed block costs 131072 bytes however large it
// is; others cost their uncompressed plus stored size, as both buffers exist during decompression.
uint64_t ArchiveStorageReader::HeldBytesFor(uint32_t block) const
{
    const StorageBlock& b = m_Tables.blocksInfo.blocks[block];
    const bool streamedCompressed = (b.flags & kBlockFlagStreamed) && (b.flags & kBlockFlagCompressionMask) != 0;
    return streamedCompressed ? uint64_t(kStreamWindowSize) + kStreamInputChunk
                              : uint64_t(b.uncompressedSize) + b.compressedSize;
}

uint64_t ArchiveStorageReader::GetUncompressedSize() const
{
    return m_UncompressedStarts.empty() ? 0 : m_UncompressedStarts.back();
}

uint64_t ArchiveStorageReader::GetFilePositionNeededFrom(uint64_t position)
{
    const size_t blockCount = m_Tables.blocksInfo.blocks.size();
    // Past the end nothing more is needed, so the answer is the end of the stored data. The count
    // is tested first because the start arrays are empty before Initialize.
    if (blockCount == 0 || position >= m_UncompressedStarts[blockCount])
        return m_DataStart + (blockCount ? m_CompressedStarts[blockCount] : 0);
    const size_t i =
        std::upper_bound(m_UncompressedStarts.begin(), m_UncompressedStarts.begin() + blockCount + 1, position) -
        m_UncompressedStarts.begin() - 1;
    const StorageBlock& b = m_Tables.blocksInfo.blocks[i];
    const uint64_t blockStart = m_DataStart + m_CompressedStarts[i];
    // Uncompressed data maps byte for byte: 120 bytes into a block stored at file position 1000
    // gives 1120. A whole compressed block is needed from its first byte.
    if ((b.flags & kBlockFlagCompressionMask) == kCompressionNone)
        return blockStart + (position - m_UncompressedStarts[i]);
    if (!(b.flags & kBlockFlagStreamed))
        return blockStart;
    // A stream that has reached the position holds what it read; it needs only what follows.
    Mutex::AutoLock lock(m_CacheMutex);
    const uint64_t offset = position - m_UncompressedStarts[i];
    for (CachedBlock* entry : m_Cache)
        if (entry->block == i && entry->streamed && offset >= entry->windowStart &&
            offset <= uint64_t(entry->windowStart) + entry->WindowLength())
            return blockStart + entry->compressedConsumed;
    return blockStart;
}

bool ArchiveStorageReader::HasStreamedCompressedBlock() const
{
    for (const StorageBlock& b : m_Tables.blocksInfo.blocks)
        if ((b.flags & kBlockFlagStreamed) && (b.flags & kBlockFlagCompressionMask) != kCompressionNone)
            return true;
    return false;
}

// Creates a decompressor on first use and shares it between threads; the state of a running stream
// lives in the cache entry instead. Null means either no compression or an unsupported type, so
// callers check the type themselves.
IDecompressor* ArchiveStorageReader::GetDecompressor(uint32_t type)
{
    if (type == kCompressionNone)
        return nullptr;
    if (type >= kCompressionTypeCount)
        return CreateDecompressor(type, kMemFile); // logs and gives none
    Mutex::AutoLock lock(m_DecompressorMutex);
    if (m_Decompressors[type] == nullptr)
        m_Decompressors[type] = CreateDecompressor(type, kMemFile);
    return m_Decompressors[type];
}

int ArchiveStorageReader::ReadRaw(uint64_t position, uint64_t size, void* destination)
{
    Mutex::AutoLock lock(m_FileMutex);
    if (m_OpenCount <= 0)
        return -2;
    uint8_t* out = static_cast<uint8_t*>(destination);
    // 0 read whole, 1 fewer bytes than asked (not there yet, or the file ends), -2 failed.
    auto readAt = [&](uint64_t at, uint64_t n, uint8_t* to)
    {
        uint64_t got = 0;
        if (n == 0)
            return 0;
        if (!m_Accessor.ReadAt(m_DataStart + at, n, to, &got))
            return -2;
        return got == n ? 0 : 1;
    };
    // Positions here do not count the hidden length bytes. Reading 10 bytes from position 3 takes
    // 2 bytes at 3, then 8 bytes at 3 + 2 + 8 = 13. From position 5 on, the head is empty and the
    // read is simply shifted by 8.
    if (!m_WebLengthSkip)
        return readAt(position, size, out);
    uint64_t head = 0;
    if (position < kWebPropsSize)
    {
        head = std::min(size, kWebPropsSize - position);
        const int r = readAt(position, head, out);
        if (r != 0)
            return r;
    }
    return readAt(position + head + kWebLengthSize, size - head, out + head);
}

bool ArchiveStorageReader::Read(uint64_t position, uint64_t size, void* destination, uint64_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (m_UncompressedStarts.empty() || position >= m_UncompressedStarts.back())
        return false;
    {
        // The cache lives only while the file is acquired.
        Mutex::AutoLock lock(m_FileMutex);
        if (m_OpenCount <= 0)
            return false;
    }
    const size_t blockCount = m_Tables.blocksInfo.blocks.size();
    // Finds the last block that starts at or before the position. With starts 0, 100, 100, 250,
    // position 100 gives block 2, which skips the empty block 1.
    size_t i = std::upper_bound(m_UncompressedStarts.begin(), m_UncompressedStarts.begin() + blockCount + 1, position) -
               m_UncompressedStarts.begin() - 1;
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t remaining = std::min<uint64_t>(size, 0xFFFFFFFF);
    uint64_t done = 0;
    for (; remaining > 0 && i < blockCount; ++i)
    {
        const StorageBlock& b = m_Tables.blocksInfo.blocks[i];
        const uint64_t offset = position + done - m_UncompressedStarts[i];
        const uint32_t length = uint32_t(std::min<uint64_t>(remaining, b.uncompressedSize - offset));
        if (length == 0)
            continue;
        uint32_t copied = 0;
        if (!ReadFromBlock(uint32_t(i), uint32_t(offset), length, out + done, copied))
            return false;
        done += copied;
        remaining -= copied;
        // A block that ends early must not let the next block's bytes slide into its place.
        if (copied < length)
            break;
    }
    // Until the node table is known, the bytes just read may be its next piece, so ordinary reads
    // from the front of the stream complete it.
    if (done > 0 && !IsDirectoryComplete())
        FeedDirectory(position, out, done);
    if (bytesRead)
        *bytesRead = done;
    return true;
}

// Copies part of one block. True with copied below length means the bytes are not there yet; false
// means failure. The entry stays pinned, and for a stream locked, until ReleaseCachedBlock.
bool ArchiveStorageReader::ReadFromBlock(uint32_t i, uint32_t offset, uint32_t length, uint8_t* destination,
                                         uint32_t& copied)
{
    const StorageBlock& b = m_Tables.blocksInfo.blocks[i];
    copied = 0;
    if ((b.flags & kBlockFlagCompressionMask) == kCompressionNone)
    {
        const int r = ReadRaw(m_CompressedStarts[i] + offset, length, destination);
        copied = r == 0 ? length : 0;
        return r >= 0;
    }
    int status = 0;
    CachedBlock* entry = nullptr;
    // Repeats when another thread added the same block between the lookup and the acquire; the
    // next lookup then finds that entry and waits for it.
    do
    {
        entry = FindCachedBlock(i, offset);
        if (entry == nullptr)
            entry = AcquireCachedBlock(i, status);
    } while (entry == nullptr && status == kRetryLookup);
    if (entry == nullptr)
        return status >= 0;
    uint64_t position = offset;
    while (copied < length)
    {
        const uint64_t windowEnd = uint64_t(entry->windowStart) + entry->WindowLength();
        if (position >= entry->windowStart && position < windowEnd)
        {
            const uint32_t n = uint32_t(std::min<uint64_t>(length - copied, windowEnd - position));
            memcpy(destination + copied, entry->data.data() + (position - entry->windowStart), n);
            copied += n;
            position += n;
            continue;
        }
        if (!entry->streamed)
            break;
        // Streams only move forward, so windows before the wanted offset are decompressed and
        // dropped. A new stream asked for offset 150000 passes the windows at 0 and 65536 and
        // copies from the one at 131072.
        status = NextWindow(entry);
        if (status < 0 || entry->WindowLength() == 0)
            break;
    }
    ReleaseCachedBlock(entry);
    return status >= 0;
}

// Whole blocks are shared between readers. A stream is taken only if it is unlocked and has not
// passed the offset, so two threads in one streamed block can each have an entry of their own.
ArchiveStorageReader::CachedBlock* ArchiveStorageReader::FindCachedBlock(uint32_t block, uint32_t offset)
{
    Mutex::AutoLock lock(m_CacheMutex);
    for (CachedBlock* entry : m_Cache)
    {
        if (entry->block != block)
            continue;
        if (!entry->streamed)
        {
            entry->readers.fetch_add(1, std::memory_order_acq_rel);
            // Another thread may still be decompressing it: wait without the cache lock.
            m_CacheMutex.Unlock();
            // A filling thread that fails takes the cache mutex before it clears this lock, so
            // waiting with the mutex held would deadlock. The raised readers count keeps the entry
            // from being reused meanwhile.
            while (entry->lock.load(std::memory_order_acquire) != 0)
                usleep(100);
            m_CacheMutex.Lock();
            // The fill failed. Null sends the caller on to AcquireCachedBlock, which makes an
            // attempt of its own.
            if (entry->block == kNoBlock)
            {
                entry->readers.fetch_sub(1, std::memory_order_acq_rel);
                return nullptr;
            }
            entry->lastUse = m_UseCounter++;
            return entry;
        }
        if (!entry->TryLock())
            continue;
        // The end of the window counts as a match, so a sequential reader that used up the window
        // continues the same stream instead of starting again at the block's beginning.
        if (offset >= entry->windowStart && offset <= uint64_t(entry->windowStart) + entry->WindowLength())
        {
            entry->readers.fetch_add(1, std::memory_order_acq_rel);
            entry->lastUse = m_UseCounter++;
            return entry;
        }
        entry->lock.store(0, std::memory_order_release);
    }
    return nullptr;
}

// Gives an entry for the block with its first contents, or null with the reason in status. The
// entry is claimed under the cache mutex but filled after it is released, so other blocks can be
// looked up and decompressed meanwhile.
ArchiveStorageReader::CachedBlock* ArchiveStorageReader::AcquireCachedBlock(uint32_t block, int& status)
{
    CachedBlock* chosen = nullptr;
    {
        Mutex::AutoLock lock(m_CacheMutex);
        // Another thread may have started on this block since the lookup: share its work so
        // every block is decompressed once.
        if (!(m_Tables.blocksInfo.blocks[block].flags & kBlockFlagStreamed))
            for (CachedBlock* entry : m_Cache)
                if (entry->block == block)
                {
                    status = kRetryLookup;
                    return nullptr;
                }
        // The least recently used free entry is reused once the cache holds enough bytes.
        const bool keepEntries = m_CachedBytes + HeldBytesFor(block) <= kCacheBytesBeforeReuse;
        for (CachedBlock* entry : m_Cache)
        {
            if (keepEntries)
                break;
            if (entry->readers.load(std::memory_order_acquire) != 0 || !entry->TryLock())
                continue;
            if (entry->readers.load(std::memory_order_acquire) != 0)
            {
                entry->lock.store(0, std::memory_order_release);
                continue;
            }
            // The best candidate so far stays locked during the scan, and each one that loses is
            // unlocked again.
            if (chosen == nullptr || entry->lastUse < chosen->lastUse)
            {
                if (chosen)
                    chosen->lock.store(0, std::memory_order_release);
                chosen = entry;
            }
            else
                entry->lock.store(0, std::memory_order_release);
        }
        // With no free entry a new one is added even above the limit, so a read never waits for
        // another block's readers.
        if (chosen == nullptr)
        {
            chosen = TARVO_NEW(CachedBlock, kMemFile)();
            chosen->lock.store(1, std::memory_order_relaxed);
            m_Cache.push_back(chosen);
        }
        // Reset and the reader count are done under the cache mutex, so a lookup sees either the
        // old block or the new one fully set up, and no reader's increment is overwritten.
        ResetCachedBlock(chosen, block);
        chosen->readers.store(1, std::memory_order_release);
    }
    status = chosen->streamed ? NextWindow(chosen) : FillWholeBlock(chosen);
    if (status == 0 && !chosen->streamed)
    {
        chosen->lock.store(0, std::memory_order_release);
        return chosen;
    }
    // A stream that ran out of input is kept, still locked: its decoder state and the bytes made
    // so far are continued when more arrives.
    if (chosen->streamed && (status == 0 || status == 1))
        return chosen;
    // The block number is cleared before the lock, so threads waiting in FindCachedBlock see the
    // failure once they wake. The entry stays in the cache for reuse, and its held bytes stay
    // counted until the next reset.
    Mutex::AutoLock lock(m_CacheMutex);
    chosen->block = kNoBlock;
    chosen->data.clear();
    chosen->readers.fetch_sub(1, std::memory_order_acq_rel);
    chosen->lock.store(0, std::memory_order_release);
    return nullptr;
}

// The streamed flag is read before the count drops, because afterwards a whole-block entry may be
// reused by another thread.
void ArchiveStorageReader::ReleaseCachedBlock(CachedBlock* entry)
{
    const bool streamed = entry->streamed;
    entry->readers.fetch_sub(1, std::memory_order_acq_rel);
    if (streamed)
        entry->lock.store(0, std::memory_order_release);
}

void ArchiveStorageReader::ResetCachedBlock(CachedBlock* entry, uint32_t block)
{
    const StorageBlock& b = m_Tables.blocksInfo.blocks[block];
    const uint32_t type = b.flags & kBlockFlagCompressionMask;
    const bool streamedCompressed = (b.flags & kBlockFlagStreamed) && type != kCompressionNone;
    // An open stream context is kept only when the next block is streamed with the same type;
    // otherwise its own decompressor must end it.
    if (entry->streamContext && (!streamedCompressed || type != entry->streamType))
    {
        if (IDecompressor* d = GetDecompressor(entry->streamType))
            d->EndStream(entry->streamContext);
        entry->streamContext = nullptr;
    }
    entry->block = block;
    entry->windowStart = 0;
    entry->data.clear();
    entry->streamed = streamedCompressed;
    entry->streamType = type;
    if (streamedCompressed)
    {
        if (IDecompressor* d = GetDecompressor(type))
        {
            // A null context makes NextWindow fail with -1, so a stream that could not begin shows
            // up as a failed read.
            if (!d->BeginStream(&entry->streamContext, b.uncompressedSize))
                entry->streamContext = nullptr;
        }
    }
    entry->compressed.clear();
    entry->compressedPosition = 0;
    entry->compressedConsumed = 0;
    entry->lastUse = m_UseCounter++;
    // An entry that held a larger block gives that memory back.
    const uint64_t held = HeldBytesFor(block);
    if (entry->heldBytes > held)
    {
        entry->data.clear_dealloc();
        entry->compressed.clear_dealloc();
    }
    m_CachedBytes += held;
    m_CachedBytes -= entry->heldBytes;
    entry->heldBytes = held;
}

int ArchiveStorageReader::FillWholeBlock(CachedBlock* entry)
{
    const uint32_t i = entry->block;
    const StorageBlock& b = m_Tables.blocksInfo.blocks[i];
    const uint32_t type = b.flags & kBlockFlagCompressionMask;
    entry->windowStart = 0;
    {
        // Nothing is sized for a block whose stored bytes are not in the file (yet).
        Mutex::AutoLock lock(m_FileMutex);
        if (m_OpenCount <= 0)
            return -2;
        // Returning 1 makes this a short read, so the same block can be asked for again later.
        if (m_Accessor.GetSize() < m_DataStart + m_CompressedStarts[i] + b.compressedSize)
            return 1;
    }
    // The decompressor first: a type this platform cannot read fails (and says so) even when its
    // sizes would let the bytes be copied.
    IDecompressor* decompressor = type == kCompressionNone ? nullptr : GetDecompressor(type);
    if (type != kCompressionNone && decompressor == nullptr)
        return -1;
    // Equal sizes mean the block is stored as it is, so it is read directly into data and does not
    // count as a decompression.
    if (type == kCompressionNone || b.compressedSize == b.uncompressedSize)
    {
        entry->data.resize_uninitialized(b.uncompressedSize);
        return ReadRaw(m_CompressedStarts[i], b.uncompressedSize, entry->data.data());
    }
    entry->compressed.resize_uninitialized(b.compressedSize);
    const int r = ReadRaw(m_CompressedStarts[i], b.compressedSize, entry->compressed.data());
    if (r != 0)
        return r;
    entry->data.resize_uninitialized(b.uncompressedSize);
    uint64_t in = b.compressedSize, out = b.uncompressedSize;
    const bool ok = decompressor->Decompress(entry->compressed.data(), &in, entry->data.data(), &out);
    entry->compressed.clear_dealloc();
    m_Decompressions.fetch_add(1, std::memory_order_relaxed);
    // The output must fill the block exactly; a shorter result counts as corrupt.
    return ok && out == b.uncompressedSize ? 0 : -1;
}

// Replaces the window with the one that follows it; the caller holds the entry's lock. A block of
// 150000 bytes gives windows of 65536, 65536 and 18928 bytes, and after the last one an empty
// window with status 0.
int ArchiveStorageReader::NextWindow(CachedBlock* entry)
{
    const uint32_t i = entry->block;
    const StorageBlock& b = m_Tables.blocksInfo.blocks[i];
    IDecompressor* decompressor = GetDecompressor(entry->streamType);
    // Moves on by what the last window really held, so one cut short by missing input is followed
    // without a gap.
    entry->windowStart += entry->WindowLength();
    const uint32_t windowSize = std::min<uint32_t>(b.uncompressedSize - entry->windowStart, kStreamWindowSize);
    entry->data.resize_uninitialized(windowSize);
    if (decompressor == nullptr || entry->streamContext == nullptr)
    {
        entry->data.clear();
        return -1;
    }
    uint32_t produced = 0;
    int status = 0;
    while (produced < windowSize)
    {
        // New input is fetched only when the last chunk is used up, so bytes the decoder has not
        // taken are not lost between windows.
        if (entry->compressedPosition == entry->compressed.size() && entry->compressedConsumed < b.compressedSize)
        {
            const uint32_t chunk = std::min<uint32_t>(b.compressedSize - entry->compressedConsumed, kStreamInputChunk);
            entry->compressed.resize_uninitialized(chunk);
            const int r = ReadRaw(m_CompressedStarts[i] + entry->compressedConsumed, chunk, entry->compressed.data());
            if (r != 0)
            {
                // Input that has not arrived yet is read again by the next call.
                entry->compressed.clear();
                entry->compressedPosition = 0;
                status = r;
                break;
            }
            entry->compressedConsumed += chunk;
            entry->compressedPosition = 0;
        }
        // The decoder is told to finish only when all stored bytes have been fetched and this
        // window reaches the end of the block.
        const bool final = entry->compressedConsumed == b.compressedSize &&
                           uint64_t(entry->windowStart) + windowSize == b.uncompressedSize;
        uint64_t in = entry->compressed.size() - entry->compressedPosition;
        if (in == 0 && !final)
        {
            status = 1;
            break;
        }
        uint64_t out = windowSize - produced;
        if (!decompressor->DecompressStream(entry->streamContext, entry->compressed.data() + entry->compressedPosition,
                                            &in, entry->data.data() + produced, &out, final))
        {
            status = -1;
            break;
        }
        entry->compressedPosition += uint32_t(in);
        produced += uint32_t(out);
        // Without input taken or output made, another round would change nothing, and stopping
        // keeps the loop from running forever.
        if (in == 0 && out == 0)
        {
            status = 1;
            break;
        }
    }
    // Bytes made before the input ran out are kept and served; after a decoder error nothing of
    // the window is.
    entry->data.resize_uninitialized(status < 0 ? 0 : produced);
    m_Decompressions.fetch_add(1, std::memory_order_relaxed);
    return status;
}

// Gathers the node table from the front of the stream and parses the whole buffer again after each
// addition, until it is complete.
void ArchiveStorageReader::FeedDirectory(uint64_t position, const uint8_t* data, uint64_t size)
{
    Mutex::AutoLock lock(m_DirectoryMutex);
    // Checked again under the mutex, because another thread may have finished the table since Read
    // looked.
    if (IsDirectoryComplete())
        return;
    const uint64_t have = m_DirectoryBuffer.size();
    // Only bytes that continue the table from its start are kept; the table has a size limit.
    if (position > have || position + size <= have || position + size > kMaxArchiveBlocksInfoSize)
        return;
    // Drops the part already held. With 100 bytes held, 80 bytes from position 60 skip 40 and add
    // 40, making 140.
    const uint64_t skip = have - position;
    m_DirectoryBuffer.insert(m_DirectoryBuffer.end(), data + skip, data + size);
    dynamic_array<ArchiveNode> nodes(kMemFile);
    // A failed parse is expected while the table is still partial; the bytes stay for the next
    // call.
    if (ParseLegacyNodeTable(m_DirectoryBuffer.data(), m_DirectoryBuffer.size(), nodes) != kArchiveReadOk)
        return;
    // A table that does not fit the blocks is thrown away. Nothing is held then, so only a read
    // from position 0 can start it again.
    if (ValidateArchiveTables(m_Tables.blocksInfo, nodes) != kArchiveReadOk)
    {
        ErrorFormat("Unable to read header from archive file: %s", m_Entry.GetPath());
        m_DirectoryBuffer.clear();
        m_DirectoryBuffer.shrink_to_fit();
        return;
    }
    // The nodes must be in place before the flag is set, since readers use them without a lock
    // once it is true.
    m_Tables.nodes.swap(nodes);
    m_DirectoryBuffer.clear();
    m_DirectoryBuffer.shrink_to_fit();
    m_DirectoryComplete.store(true, std::memory_order_release);
}
