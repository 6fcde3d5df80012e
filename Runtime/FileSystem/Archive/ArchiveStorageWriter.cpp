/*
 * Writes an archive through one file at a time, in the order Open, BeginBlock, AddData, EndBlock,
 * Finalize, with AddNode called at some point before Finalize. AddData gathers bytes in m_Chunk;
 * WriteChunk or WriteStream stores them, updates the totals and adds entries to m_Blocks. In the
 * staged layout the data goes to a ".tmp" file first, because the directory precedes it and its
 * size is known only after the last block. Finalize writes the directory, copies staged data
 * behind it and fills in the header last.
 */
#include "Runtime/FileSystem/Archive/ArchiveStorageWriter.h"

#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/Archive/ArchiveFormat.h"
#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/FileSystem/FileSystem.h"

#include <algorithm>

namespace
{
// Output room for one CompressStream pass; a stream that yields more simply takes further passes.
constexpr uint64_t kStreamOutputSize = 0x20000;
// Bytes copied per step from the staging file: 100000 stored bytes take three full reads of 32768
// and one of 1696, if no read comes up short.
constexpr uint64_t kStagingCopySize = 0x8000;
} // namespace

// The level 5 is only a starting value: BeginBlock replaces it before any data can be compressed.
ArchiveStorageWriter::ArchiveStorageWriter()
    : m_Nodes(kMemFile), m_UncompressedTotal(0), m_StoredTotal(0), m_Checksum(0), m_KeepChecksum(false), m_Level(5),
      m_BlockSize(0), m_Compressor(nullptr), m_StreamContext(nullptr), m_Chunk(kMemDynamicArray),
      m_CompressionBuffer(kMemDynamicArray), m_Current{0, 0, 0}, m_BlockBegun(false)
{
}

ArchiveStorageWriter::~ArchiveStorageWriter()
{
    // The stream has to end first, since ending it goes through the compressor that the next line
    // destroys.
    EndCompressorStream();
    DestroyCompressor(m_Compressor, kMemFile);
    m_File.Close();
}

void ArchiveStorageWriter::EndCompressorStream()
{
    // Clearing the context afterwards makes a second call harmless and lets BeginBlock see that a
    // new stream is needed.
    if (m_Compressor && m_StreamContext)
        m_Compressor->EndStream(m_StreamContext);
    m_StreamContext = nullptr;
}

bool ArchiveStorageWriter::ReserveHeader(const char* path)
{
    // Growing the fresh file to the header size leaves a gap, and the seek puts the next write
    // right behind it. Finalize fills the gap once the sizes are known.
    if (!m_File.SetLength(m_Header.GetHeaderSize()) || !m_File.Seek(0, kSeekEnd))
    {
        ErrorFormat("Unable to reserve header in the archive file: '%s'", path);
        return false;
    }
    return true;
}

bool ArchiveStorageWriter::Open(const char* path, bool directoryAfterHeader)
{
    m_Path = path;
    m_NodeNames.clear();
    m_Blocks = ArchiveBlocksInfo();
    m_Nodes.clear();
    m_UncompressedTotal = m_StoredTotal = 0;
    m_Header = ArchiveStorageHeader();
    m_KeepChecksum = directoryAfterHeader;
    // The checksum runs only in the staged layout; m_KeepChecksum also serves later as the mark
    // for that layout.
    m_Checksum = directoryAfterHeader ? CRC32Begin() : 0;
    if (!directoryAfterHeader)
        m_Header.flags |= kArchiveFlagBlocksInfoAtEnd;
    const core::string target = directoryAfterHeader ? m_Path + ".tmp" : m_Path;
    if (!m_File.Open(target.c_str(), kFileOpenWrite))
    {
        ErrorFormat("Unable to open archive file for writing: '%s'", target.c_str());
        return false;
    }
    // The staging file holds block data alone, so it gets no header gap; Finalize reserves one in
    // the final file.
    return directoryAfterHeader || ReserveHeader(target.c_str());
}

bool ArchiveStorageWriter::BeginBlock(bool streamed, uint32_t type, uint32_t level, uint32_t blockSize)
{
    // What the previous block still holds must be written before the compressor, level or block
    // size changes, as it belongs to the old settings.
    if (m_BlockBegun && !EndBlock(true))
        return false;
    // Chunked blocks of the same type reuse the compressor. A streamed block drops any old stream
    // even then, so that its data starts a stream of its own.
    if (m_Compressor && (m_Compressor->GetCompressionType() != type || streamed))
    {
        EndCompressorStream();
        if (m_Compressor->GetCompressionType() != type)
        {
            DestroyCompressor(m_Compressor, kMemFile);
            m_Compressor = nullptr;
        }
    }
    // Readers take a compressed chunk whole into one buffer and refuse one above this size: such an
    // archive could be written but never read back.
    if (!streamed && type != kCompressionNone && blockSize > kMaxWholeBlockSize)
    {
        ErrorFormat("Block size %u is larger than the %u bytes a compressed block may hold in the archive '%s'!",
                    blockSize, kMaxWholeBlockSize, m_Path.c_str());
        return false;
    }
    m_BlockSize = blockSize;
    m_Level = level;
    // For kCompressionNone the compressor is null by now, and that null is what makes WriteChunk
    // and WriteStream store raw bytes.
    if (type != kCompressionNone && m_Compressor == nullptr)
    {
        m_Compressor = CreateCompressor(type, kMemFile);
        if (m_Compressor == nullptr)
            return false;
    }
    if (streamed && m_Compressor && m_StreamContext == nullptr && !m_Compressor->BeginStream(&m_StreamContext, level))
    {
        m_StreamContext = nullptr;
        return false;
    }
    // A chunked block needs a block size to cut the data at.
    if (!streamed && blockSize == 0)
        return false;
    // Both sizes start at zero and grow only for a streamed block. A chunked block uses just the
    // flags, as a pattern for the entry of each chunk.
    m_Current = StorageBlock{0, 0, uint16_t((type & kBlockFlagCompressionMask) | (streamed ? kBlockFlagStreamed : 0))};
    m_BlockBegun = true;
    return true;
}

bool ArchiveStorageWriter::WriteAll(const void* data, uint64_t size)
{
    // A short write counts as a failure, even if the file reports success.
    uint64_t written = 0;
    return size == 0 || (m_File.Write(size, data, &written) && written == size);
}

bool ArchiveStorageWriter::AddData(const void* data, uint64_t size)
{
    if (!m_BlockBegun)
    {
        ErrorFormat("BeginBlock must be called before adding any data to the archive '%s'!", m_Path.c_str());
        return false;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Streamed data goes out at once, so m_Chunk only carries it to WriteStream and must be empty
    // between calls.
    if (m_Current.flags & kBlockFlagStreamed)
    {
        if (!m_Chunk.empty())
        {
            ErrorString("Compression buffer must not be used for the streamed block!");
            return false;
        }
        m_Chunk.assign(bytes, bytes + size);
        return WriteStream(false);
    }
    while (size > 0)
    {
        // Fills the chunk up to the block size and no further. With a block size of 100 and 70
        // bytes waiting, 250 new bytes are taken as 30, 100, 100 and 20: three chunks are written
        // and 20 bytes wait for more data or EndBlock.
        const uint64_t take = std::min<uint64_t>(size, m_BlockSize - m_Chunk.size());
        m_Chunk.insert(m_Chunk.end(), bytes, bytes + take);
        bytes += take;
        size -= take;
        if (m_Chunk.size() == m_BlockSize && !WriteChunk())
            return false;
    }
    return true;
}

bool ArchiveStorageWriter::WriteChunk()
{
    // Data that ends exactly on a chunk border leaves nothing here, and no empty block entry is
    // added.
    if (m_Chunk.empty())
        return true;
    const uint64_t size = m_Chunk.size();
    // The checksum covers the uncompressed bytes, so it does not depend on the compression type or
    // level.
    if (m_KeepChecksum)
        m_Checksum = UpdateCRC32(m_Checksum, m_Chunk.data(), size);
    const uint8_t* stored = m_Chunk.data();
    uint64_t storedSize = size;
    uint16_t type = kCompressionNone;
    if (m_Compressor)
    {
        // The output buffer is just as large as the input, because a result that is not smaller is
        // of no use. A failed Compress is handled like one without gain: the chunk is stored raw.
        m_CompressionBuffer.resize_uninitialized(size);
        uint64_t produced = size;
        if (m_Compressor->Compress(m_Chunk.data(), size, m_CompressionBuffer.data(), &produced, m_Level) &&
            produced < size)
        {
            stored = m_CompressionBuffer.data();
            storedSize = produced;
            type = uint16_t(m_Compressor->GetCompressionType());
        }
    }
    if (!WriteAll(stored, storedSize))
    {
        ErrorFormat("Failed to write compressed chunk to the archive '%s'!", m_Path.c_str());
        return false;
    }
    // Totals and the block entry change only after the write succeeded, so they describe data that
    // is in the file.
    m_UncompressedTotal += size;
    m_StoredTotal += storedSize;
    // Each chunk carries its own type: one that did not shrink is raw, the next may not be.
    StorageBlock block = {uint32_t(size), uint32_t(storedSize),
                          uint16_t((m_Current.flags & ~kBlockFlagCompressionMask) | type)};
    // A chunk of 1000 bytes that shrinks to 600 is listed as 1000 and 600 with the compressor's
    // type; one that does not shrink is listed as 1000 and 1000 with no compression. The casts
    // lose nothing, as a chunk never exceeds the 32-bit block size.
    m_Blocks.blocks.push_back(block);
    m_Chunk.clear();
    return true;
}

bool ArchiveStorageWriter::WriteStream(bool final)
{
    const uint64_t input = m_Chunk.size();
    if (m_KeepChecksum && input)
        m_Checksum = UpdateCRC32(m_Checksum, m_Chunk.data(), input);
    uint64_t output = 0;
    if (m_Compressor && m_StreamContext)
    {
        m_CompressionBuffer.resize_uninitialized(kStreamOutputSize);
        uint64_t consumed = 0;
        for (;;)
        {
            // Both values go in as limits and come back as the bytes consumed and produced. Since
            // in spans all the remaining input, the finish argument equals final on every pass.
            uint64_t in = input - consumed, out = kStreamOutputSize;
            const bool last = final && in == 0;
            if (!m_Compressor->CompressStream(m_StreamContext, m_Chunk.data() + consumed, &in,
                                              m_CompressionBuffer.data(), &out,
                                              last || (final && consumed + in == input)))
            {
                ErrorFormat("Failed to compress stream when creating archive '%s'!", m_Path.c_str());
                return false;
            }
            if (!WriteAll(m_CompressionBuffer.data(), out))
            {
                ErrorFormat("Failed to write compressed stream to the archive '%s'!", m_Path.c_str());
                return false;
            }
            consumed += in;
            output += out;
            // Without final, the loop stops once the input is used up, and the compressor may keep
            // output back for a later call. With final, it goes on until a pass neither consumes
            // nor produces anything, or the tail of the stream would be lost.
            if (consumed == input && (!final || (in == 0 && out == 0)))
                break;
        }
    }
    else
    {
        if (!WriteAll(m_Chunk.data(), input))
        {
            ErrorFormat("Failed to write compressed stream to the archive '%s'!", m_Path.c_str());
            return false;
        }
        output = input;
    }
    // The error returns above skip this, so a failed write leaves the chunk filled and the next
    // AddData on a streamed block is refused.
    m_Chunk.clear();
    m_UncompressedTotal += input;
    m_StoredTotal += output;
    m_Current.uncompressedSize += uint32_t(input);
    m_Current.compressedSize += uint32_t(output);
    // However many AddData calls fed it, a streamed block gets one entry, added at its end.
    // Zeroing the sizes keeps a repeated EndBlock(true), such as the one in Finalize, from listing
    // it twice.
    if (final && (m_Current.uncompressedSize != 0 || m_Current.compressedSize != 0))
    {
        m_Blocks.blocks.push_back(m_Current);
        m_Current.uncompressedSize = m_Current.compressedSize = 0;
    }
    return true;
}

bool ArchiveStorageWriter::EndBlock(bool final)
{
    if (!m_BlockBegun)
    {
        ErrorFormat("BeginBlock must be called before adding any data to the archive '%s'!", m_Path.c_str());
        return false;
    }
    // A chunked block ignores final: the partly filled chunk is written either way. The block
    // stays begun, so more data may follow.
    if (!(m_Current.flags & kBlockFlagStreamed))
        return WriteChunk();
    return WriteStream(final);
}

bool ArchiveStorageWriter::AddNode(const char* path, uint32_t flags, uint64_t offset, uint64_t size)
{
    // The name is claimed before the range check, with the index the node will have in m_Nodes.
    if (!m_NodeNames.emplace(path, m_Nodes.size()).second)
    {
        ErrorFormat("Node '%s' already exists in the archive", path);
        return false;
    }
    if (size != 0)
    {
        // Ranges are half-open: a node at 0 with size 100 leaves offset 100 free, while one
        // starting at 99 collides. Empty nodes take no room and are skipped on both sides.
        for (const ArchiveNode& other : m_Nodes)
            if (other.size != 0 && offset < other.offset + other.size && other.offset < offset + size)
            {
                ErrorFormat("Node '%s' overlaps with existing node '%s' in the archive", path, other.path.c_str());
                // Gives the name back, so the same path can be added again with another range.
                m_NodeNames.erase(path);
                return false;
            }
    }
    ArchiveNode node;
    node.offset = offset;
    node.size = size;
    node.flags = flags;
    node.path = path;
    m_Nodes.push_back(node);
    return true;
}

bool ArchiveStorageWriter::Finalize(uint32_t* checksum)
{
    // This also fails if BeginBlock was never called. It must come before the directory is sized,
    // because it may add the last block entry.
    if (!EndBlock(true))
    {
        ErrorFormat("Unable to process final block of to archive file: '%s'", m_Path.c_str());
        return false;
    }
    m_BlockBegun = false;
    const bool staged = m_KeepChecksum;
    if (staged)
    {
        // The staging file must be closed before m_File is reused for the final archive.
        if (!m_File.Close())
        {
            ErrorFormat("Failed to close temporary archive file: '%s'", (m_Path + ".tmp").c_str());
            return false;
        }
        if (!m_File.Open(m_Path.c_str(), kFileOpenWrite))
        {
            ErrorFormat("Unable to open final archive file for writing: %s", m_Path.c_str());
            return false;
        }
        if (!ReserveHeader(m_Path.c_str()))
            return false;
        m_Checksum = CRC32End(m_Checksum);
    }
    const uint64_t directorySize = GetBlocksInfoSize(m_Blocks, m_Nodes);
    // This must equal the gap left by ReserveHeader, or the header would not fit exactly before
    // what follows it.
    const uint64_t headerSize = m_Header.GetHeaderSize();
    {
        dynamic_array<uint8_t> directory(kMemTempAlloc);
        directory.resize_uninitialized(directorySize);
        WriteBlocksInfo(m_Blocks, m_Nodes, directory.data());
        m_Header.flags = (m_Header.flags & ~0x7Fu) | kArchiveFlagDirectoryInBlocksInfo;
        // The directory is stored uncompressed, so both sizes are the same.
        m_Header.compressedBlocksInfoSize = m_Header.uncompressedBlocksInfoSize = uint32_t(directorySize);
        m_Header.archiveSize = headerSize + directorySize + m_StoredTotal;
        // The header fields hold 32 bits; a larger directory is refused here before any of it is
        // written.
        if (directorySize > UINT32_MAX || !WriteAll(directory.data(), directorySize))
        {
            ErrorFormat("Unable to write directory to archive file: '%s'", m_Path.c_str());
            return false;
        }
    }
    if (staged)
    {
        const core::string stagingPath = m_Path + ".tmp";
        FileAccessor staging;
        if (!staging.Open(stagingPath.c_str(), kFileOpenRead))
        {
            ErrorFormat("Unable to open temporary archive file for reading: '%s'", stagingPath.c_str());
            return false;
        }
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        buffer.resize_uninitialized(kStagingCopySize);
        uint64_t copied = 0, got = 0;
        // A read error ends the loop just as the end of the file does, and a failed write leaves
        // its bytes uncounted. The comparison with m_StoredTotal below catches both.
        while (staging.Read(kStagingCopySize, buffer.data(), &got) && got > 0)
        {
            if (!WriteAll(buffer.data(), got))
                break;
            copied += got;
        }
        staging.Close();
        if (copied != m_StoredTotal)
        {
            ErrorFormat("Copying data failed when creating archive file: '%s'", m_Path.c_str());
            return false;
        }
        // Deleted only after a complete copy; the error returns above leave the staging file on
        // disk.
        GetFileSystem().DeletePath(stagingPath.c_str(), false);
    }
    // In both layouts the header goes in last, over the reserved gap.
    if (!m_File.Seek(0, kSeekBegin))
    {
        ErrorFormat("Unable to seek archive file: '%s'", m_Path.c_str());
        return false;
    }
    dynamic_array<uint8_t> header(kMemTempAlloc);
    header.resize_uninitialized(headerSize);
    WriteArchiveHeader(m_Header, header.data());
    if (!WriteAll(header.data(), headerSize))
    {
        ErrorFormat("Unable to write header to archive file: '%s'", m_Path.c_str());
        return false;
    }
    // The parts add up the same in either layout: a header of 50, a directory of 200 and 1000
    // stored bytes must give a file of 1250.
    const uint64_t expected = headerSize + m_StoredTotal + directorySize;
    const uint64_t actual = m_File.GetSize();
    if (actual != expected)
    {
        ErrorFormat("Mismatching archive size: '%s'. Expected %llu, got %llu", m_Path.c_str(),
                    static_cast<unsigned long long>(expected), static_cast<unsigned long long>(actual));
        return false;
    }
    if (!m_File.Close())
    {
        ErrorFormat("Failed to close archive file: '%s'", m_Path.c_str());
        return false;
    }
    if (checksum)
        *checksum = staged ? m_Checksum : 0;
    return true;
}
