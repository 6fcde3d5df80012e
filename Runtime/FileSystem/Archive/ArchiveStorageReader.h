#pragma once
// Opens one archive and serves reads of its uncompressed data stream from any number of threads,
// decompressing blocks on demand into a shared cache (streamed blocks in 64 KiB windows).
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/FileSystem/Archive/ArchiveFormat.h"
#include "Runtime/FileSystem/FileEntry.h"

#include <atomic>
#include <cstdint>

class IDecompressor;

class ArchiveStorageReader : public ThreadSharedObject
{
  public:
    ArchiveStorageReader();
    ~ArchiveStorageReader() override;

    // 0 success, 1 unreadable bytes, -1 not a supported archive ("Unable to read header from
    // archive file: %s" is logged). On success the file stays acquired once: call ReleaseFile.
    int OpenArchive(const char* path, uint64_t startOffset);
    int Initialize(const FileEntry& entry, uint64_t startOffset);

    bool AcquireFile();
    void ReleaseFile();

    // Reads from the uncompressed stream; fewer bytes than asked only at its end. False for a
    // position at or past the end, an unreadable block or a block that cannot be decompressed.
    bool Read(uint64_t position, uint64_t size, void* destination, uint64_t* bytesRead);

    // The lowest file position that reads from this stream position on may still need: bytes
    // before it can be dropped by a reader of an arriving archive.
    uint64_t GetFilePositionNeededFrom(uint64_t position);

    bool HasStreamedCompressedBlock() const;
    const ArchiveStorageHeader& GetHeader() const { return m_Tables.header; }
    const ArchiveBlocksInfo& GetBlocksInfo() const { return m_Tables.blocksInfo; }
    // Final once IsDirectoryComplete answers true.
    const dynamic_array<ArchiveNode>& GetNodes() const { return m_Tables.nodes; }
    bool IsDirectoryComplete() const { return m_DirectoryComplete.load(std::memory_order_acquire); }
    uint64_t GetDataStart() const { return m_DataStart; }
    uint64_t GetUncompressedSize() const;
    uint32_t GetLargestBlockEstimate() const { return m_LargestBlockEstimate; }
    const FileEntry& GetFileEntry() const { return m_Entry; }

    const core::string& GetMountPrefix() const { return m_MountPrefix; }
    void SetMountPrefix(const core::string& prefix) { m_MountPrefix = prefix; }
    const core::string& GetMountFolder() const { return m_MountFolder; }
    void SetMountFolder(const core::string& folder) { m_MountFolder = folder; }

    // Bytes of decompressed blocks the cache keeps before it reuses its least recently used free
    // entry: small blocks stay cached, so a block one thread reads in pieces is not evicted by the
    // others between its pieces, and large ones are not multiplied.
    static constexpr uint64_t kCacheBytesBeforeReuse = 8u * 1024 * 1024;

    // Decompressed blocks and windows held right now (tests and benchmarks).
    size_t GetCachedBlockCount();
    // Bytes the cache's entries may hold for their current blocks (tests and benchmarks).
    uint64_t GetCachedBytes();
    // Whole blocks and windows decompressed since the reader was made.
    uint64_t GetDecompressionCount() const { return m_Decompressions.load(std::memory_order_relaxed); }

    struct CachedBlock;

  private:
    int ReadRaw(uint64_t position, uint64_t size, void* destination);
    bool ReadFromBlock(uint32_t block, uint32_t offset, uint32_t length, uint8_t* destination, uint32_t& copied);
    CachedBlock* FindCachedBlock(uint32_t block, uint32_t offset);
    CachedBlock* AcquireCachedBlock(uint32_t block, int& status);
    void ReleaseCachedBlock(CachedBlock* entry);
    void ResetCachedBlock(CachedBlock* entry, uint32_t block);
    uint64_t HeldBytesFor(uint32_t block) const;
    int FillWholeBlock(CachedBlock* entry);
    int NextWindow(CachedBlock* entry);
    IDecompressor* GetDecompressor(uint32_t type);
    void DestroyCache();
    void FeedDirectory(uint64_t position, const uint8_t* data, uint64_t size);

    ArchiveTables m_Tables;
    dynamic_array<uint64_t> m_UncompressedStarts;
    dynamic_array<uint64_t> m_CompressedStarts;
    uint32_t m_LargestBlockEstimate;
    dynamic_array<uint8_t> m_DirectoryBuffer;
    std::atomic<bool> m_DirectoryComplete;
    Mutex m_DirectoryMutex;
    FileEntry m_Entry;
    FileAccessor m_Accessor;
    uint64_t m_DataStart;
    int m_OpenCount;
    Mutex m_FileMutex;
    core::string m_MountPrefix;
    core::string m_MountFolder;
    bool m_WebLengthSkip;
    dynamic_array<CachedBlock*> m_Cache;
    Mutex m_CacheMutex;
    uint64_t m_CachedBytes = 0; // sum of the entries' held bytes, under the cache mutex
    int m_UseCounter;
    IDecompressor* m_Decompressors[5];
    Mutex m_DecompressorMutex;
    std::atomic<uint64_t> m_Decompressions;
};
