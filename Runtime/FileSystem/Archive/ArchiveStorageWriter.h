#pragma once
// Writes an archive block by block: chunked blocks (each chunk compressed, or stored raw when it
// does not shrink) or one streamed block, then the node table and the header. The block info goes
// at the end, or right after the header (the data is staged in "<path>.tmp" and copied in).
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/FileSystem/Archive/ArchiveFormat.h"
#include "Runtime/FileSystem/FileEntry.h"

#include <map>

class ICompressor;

class ArchiveStorageWriter
{
  public:
    ArchiveStorageWriter();
    ~ArchiveStorageWriter();
    ArchiveStorageWriter(const ArchiveStorageWriter&) = delete;
    ArchiveStorageWriter& operator=(const ArchiveStorageWriter&) = delete;

    bool Open(const char* path, bool directoryAfterHeader);
    // Ends an open block first. A streamed block can only be written raw here. A compressed chunked
    // block larger than kMaxWholeBlockSize is refused with an error (no reader could take it).
    bool BeginBlock(bool streamed, uint32_t compressionType, uint32_t level, uint32_t blockSize);
    bool AddData(const void* data, uint64_t size);
    bool EndBlock(bool final);
    // Fails for a repeated path or a range that overlaps an earlier node.
    bool AddNode(const char* path, uint32_t flags, uint64_t offset, uint64_t size);
    // Writes the tables and the header; hands out the CRC-32 of all data (0 with the info at the end).
    bool Finalize(uint32_t* checksum);

    const ArchiveBlocksInfo& GetBlocksInfo() const { return m_Blocks; }
    const dynamic_array<ArchiveNode>& GetNodes() const { return m_Nodes; }
    uint64_t GetUncompressedTotal() const { return m_UncompressedTotal; }

  private:
    bool WriteChunk();
    bool WriteStream(bool final);
    bool WriteAll(const void* data, uint64_t size);
    bool ReserveHeader(const char* path);
    void EndCompressorStream();

    core::string m_Path;
    FileAccessor m_File;
    std::map<core::string, size_t> m_NodeNames;
    ArchiveStorageHeader m_Header;
    ArchiveBlocksInfo m_Blocks;
    dynamic_array<ArchiveNode> m_Nodes;
    uint64_t m_UncompressedTotal;
    uint64_t m_StoredTotal;
    uint32_t m_Checksum;
    bool m_KeepChecksum;
    uint32_t m_Level;
    uint32_t m_BlockSize;
    ICompressor* m_Compressor;
    void* m_StreamContext;
    dynamic_array<uint8_t> m_Chunk;
    dynamic_array<uint8_t> m_CompressionBuffer;
    StorageBlock m_Current;
    bool m_BlockBegun;
};
