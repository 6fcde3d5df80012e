#include "Runtime/FileSystem/Archive/ArchiveFormat.h"

#include "Runtime/Core/Format/EngineVersion.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/FileSystem/FileEntry.h"

#include <cstring>

namespace
{
// Sequential big-endian reads from a file, at most what the file holds. A read past the end is a
// short read (result 1); a malformed field is invalid (result -1).
class ArchiveFileCursor
{
  public:
    ArchiveFileCursor(FileAccessor& file, uint64_t position) : m_File(file), m_Position(position)
    {
        m_FileSize = file.GetSize();
    }
    uint64_t Position() const { return m_Position; }
    void SetPosition(uint64_t p) { m_Position = p; }
    uint64_t Remaining() const { return m_Position < m_FileSize ? m_FileSize - m_Position : 0; }

    bool Bytes(void* out, uint64_t size)
    {
        uint64_t got = 0;
        if (size == 0)
            return true;
        if (!m_File.ReadAt(m_Position, size, out, &got) || got != size)
            return false;
        m_Position += size;
        return true;
    }
    bool Skip(uint64_t size)
    {
        if (size > Remaining())
            return false;
        m_Position += size;
        return true;
    }
    bool U32(uint32_t& v)
    {
        uint8_t b[4];
        if (!Bytes(b, 4))
            return false;
        v = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
        return true;
    }
    bool U64(uint64_t& v)
    {
        uint32_t hi, lo;
        if (!U32(hi) || !U32(lo))
            return false;
        v = (uint64_t(hi) << 32) | lo;
        return true;
    }
    // kArchiveReadOk, kArchiveReadUnreadable (file ended), kArchiveReadInvalid (longer than max).
    int String(core::string& out, size_t maxLength)
    {
        char buffer[64];
        out.clear();
        for (;;)
        {
            uint64_t got = 0;
            if (!m_File.ReadAt(m_Position, sizeof(buffer), buffer, &got) || got == 0)
                return kArchiveReadUnreadable;
            const void* zero = memchr(buffer, 0, got);
            const size_t take = zero ? static_cast<const char*>(zero) - buffer : got;
            if (out.size() + take > maxLength)
                return kArchiveReadInvalid;
            out.append(buffer, take);
            if (zero)
            {
                m_Position += take + 1;
                return kArchiveReadOk;
            }
            m_Position += got;
        }
    }

  private:
    FileAccessor& m_File;
    uint64_t m_Position;
    uint64_t m_FileSize;
};

class ArchiveMemoryCursor
{
  public:
    ArchiveMemoryCursor(const uint8_t* data, size_t size) : m_Data(data), m_Size(size), m_Position(0) {}
    size_t Remaining() const { return m_Size - m_Position; }
    size_t Position() const { return m_Position; }
    bool Bytes(void* out, size_t size)
    {
        if (size > Remaining())
            return false;
        memcpy(out, m_Data + m_Position, size);
        m_Position += size;
        return true;
    }
    bool U16(uint16_t& v)
    {
        if (Remaining() < 2)
            return false;
        v = uint16_t((m_Data[m_Position] << 8) | m_Data[m_Position + 1]);
        m_Position += 2;
        return true;
    }
    bool U32(uint32_t& v)
    {
        if (Remaining() < 4)
            return false;
        const uint8_t* b = m_Data + m_Position;
        v = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
        m_Position += 4;
        return true;
    }
    bool U64(uint64_t& v)
    {
        uint32_t hi, lo;
        if (!U32(hi) || !U32(lo))
            return false;
        v = (uint64_t(hi) << 32) | lo;
        return true;
    }
    int String(core::string& out, size_t maxLength)
    {
        const void* zero = memchr(m_Data + m_Position, 0, Remaining());
        if (zero == nullptr)
            return Remaining() > maxLength ? kArchiveReadInvalid : kArchiveReadUnreadable;
        const size_t length = static_cast<const uint8_t*>(zero) - (m_Data + m_Position);
        if (length > maxLength)
            return kArchiveReadInvalid;
        out.assign(reinterpret_cast<const char*>(m_Data + m_Position), length);
        m_Position += length + 1;
        return kArchiveReadOk;
    }

  private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position;
};

constexpr size_t kMaxNodePathLength = kMaxPathLength - 1;
constexpr size_t kMinNodeEntrySize = 21 + 1;

uint32_t LegacyNodeFlags(const core::string& path)
{
    const char* name = strrchr(path.c_str(), '/');
    name = name ? name + 1 : path.c_str();
    const char* dot = strrchr(name, '.');
    if (dot == nullptr)
        return kNodeFlagSerializedFile;
    const char* ext = dot + 1;
    return (*ext == 0 || strcmp(ext, "assets") == 0 || strcmp(ext, "sharedAssets") == 0) ? kNodeFlagSerializedFile : 0;
}

int ParseNodeTable(ArchiveMemoryCursor& cursor, dynamic_array<ArchiveNode>& nodes)
{
    uint32_t count;
    if (!cursor.U32(count) || uint64_t(count) * kMinNodeEntrySize > cursor.Remaining())
        return kArchiveReadInvalid;
    nodes.resize(count);
    for (ArchiveNode& node : nodes)
    {
        if (!cursor.U64(node.offset) || !cursor.U64(node.size) || !cursor.U32(node.flags) ||
            cursor.String(node.path, kMaxNodePathLength) != kArchiveReadOk)
            return kArchiveReadInvalid;
    }
    return kArchiveReadOk;
}

int ReadSignature(ArchiveFileCursor& cursor, core::string& signature)
{
    // "TarvoArchive" is the longest signature: 12 characters and the terminator.
    return cursor.String(signature, 12);
}

int ReadVersions(ArchiveFileCursor& cursor, ArchiveStorageHeader& h)
{
    int r = cursor.String(h.playerVersion, kMaxArchiveVersionLength);
    if (r == kArchiveReadOk)
        r = cursor.String(h.engineVersion, kMaxArchiveVersionLength);
    return r;
}

int ReadTarvoFSFields(ArchiveFileCursor& cursor, ArchiveStorageHeader& h)
{
    if (!cursor.U32(h.version))
        return kArchiveReadUnreadable;
    if (h.version > kArchiveFormatVersion)
        return kArchiveReadInvalid;
    const int r = ReadVersions(cursor, h);
    if (r != kArchiveReadOk)
        return r;
    if (!cursor.U64(h.archiveSize) || !cursor.U32(h.compressedBlocksInfoSize) ||
        !cursor.U32(h.uncompressedBlocksInfoSize) || !cursor.U32(h.flags))
        return kArchiveReadUnreadable;
    if (h.compressedBlocksInfoSize > h.uncompressedBlocksInfoSize)
        return kArchiveReadInvalid;
    return kArchiveReadOk;
}

// Header of the legacy web/raw layouts; the content is one streamed block.
int ReadLegacyWebFields(ArchiveFileCursor& cursor, ArchiveTables& out, bool web)
{
    ArchiveStorageHeader& h = out.header;
    if (!cursor.U32(h.version))
        return kArchiveReadUnreadable;
    int r = ReadVersions(cursor, h);
    if (r != kArchiveReadOk)
        return r;
    uint32_t ignored, headerSize, countA, countB;
    if ((h.version >= 4 && !cursor.Skip(20)) || !cursor.U32(ignored) || !cursor.U32(headerSize) ||
        !cursor.U32(countA) || !cursor.U32(countB))
        return kArchiveReadUnreadable;
    if (countA > countB)
        return kArchiveReadUnreadable;
    // Without a size pair the block has no sizes at all.
    if (countB == 0)
        return kArchiveReadInvalid;
    if (uint64_t(countB) * 8 > cursor.Remaining())
        return kArchiveReadUnreadable;
    uint32_t compressedEnd = 0, uncompressedEnd = 0;
    if (!cursor.Skip(uint64_t(countB - 1) * 8) || !cursor.U32(compressedEnd) || !cursor.U32(uncompressedEnd))
        return kArchiveReadUnreadable;
    uint32_t fileSize = 0;
    if (h.version >= 2 && !cursor.U32(fileSize))
        return kArchiveReadUnreadable;
    if (h.version >= 3 && !cursor.U32(ignored))
        return kArchiveReadUnreadable;
    h.archiveSize = fileSize;
    h.compressedBlocksInfoSize = h.uncompressedBlocksInfoSize = headerSize;
    h.flags = 0;
    out.blocksInfo.blocks.clear();
    StorageBlock block = {uncompressedEnd, compressedEnd,
                          uint16_t(web ? (kBlockFlagStreamed | uint16_t(kCompressionLzma)) : kBlockFlagStreamed)};
    out.blocksInfo.blocks.push_back(block);
    out.dataOffset = headerSize;
    return kArchiveReadOk;
}

int ReadLegacyArchive(ArchiveFileCursor& cursor, uint64_t start, ArchiveTables& out)
{
    ArchiveStorageHeader& h = out.header;
    uint64_t headerPosition;
    if (!cursor.U64(headerPosition))
        return kArchiveReadUnreadable;
    if (headerPosition > cursor.Remaining() + cursor.Position() - start)
        return kArchiveReadUnreadable;
    cursor.SetPosition(start + headerPosition);
    if (!cursor.U32(h.version))
        return kArchiveReadUnreadable;
    if (h.version != 5)
        return kArchiveReadInvalid;
    int r = ReadVersions(cursor, h);
    if (r != kArchiveReadOk)
        return r;
    uint32_t tables;
    if (!cursor.Skip(16 + 8) || !cursor.U32(tables))
        return kArchiveReadUnreadable;
    cursor.SetPosition(start + headerPosition + tables);
    uint32_t dataStart, nodeCount;
    if (!cursor.U32(dataStart) || !cursor.U32(nodeCount))
        return kArchiveReadUnreadable;
    if (uint64_t(nodeCount) * kMinNodeEntrySize > cursor.Remaining())
        return kArchiveReadUnreadable;
    // The tables are small next to the file: read what is left of them into memory.
    const uint64_t tableBytes = cursor.Remaining();
    if (tableBytes > kMaxArchiveBlocksInfoSize + 8)
        return kArchiveReadInvalid;
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    buffer.resize_uninitialized(tableBytes);
    if (!cursor.Bytes(buffer.data(), tableBytes))
        return kArchiveReadUnreadable;
    ArchiveMemoryCursor mem(buffer.data(), buffer.size());
    out.nodes.resize(nodeCount);
    for (ArchiveNode& node : out.nodes)
        if (!mem.U64(node.offset) || !mem.U64(node.size) || !mem.U32(node.flags) ||
            mem.String(node.path, kMaxNodePathLength) != kArchiveReadOk)
            return kArchiveReadInvalid;
    uint32_t blockCount;
    if (!mem.U32(blockCount))
        return kArchiveReadUnreadable;
    out.blocksInfo.blocks.clear();
    if (blockCount > 0)
    {
        const uint64_t entries = uint64_t(blockCount) + 1;
        if (entries * 24 > mem.Remaining())
            return kArchiveReadUnreadable;
        dynamic_array<uint64_t> uncompressed(kMemTempAlloc);
        uncompressed.resize_uninitialized(entries);
        for (uint64_t& u : uncompressed)
            mem.U64(u);
        uint64_t previousPosition = 0;
        uint32_t previousType = 0, previousStreamed = 0;
        for (uint64_t i = 0; i < entries; ++i)
        {
            uint64_t position;
            uint32_t type, streamed;
            mem.U64(position);
            mem.U32(type);
            mem.U32(streamed);
            if (i > 0)
            {
                const uint64_t usize = uncompressed[i] - uncompressed[i - 1];
                const uint64_t csize = position - previousPosition;
                if (uncompressed[i] < uncompressed[i - 1] || position < previousPosition || usize > UINT32_MAX ||
                    csize > UINT32_MAX)
                    return kArchiveReadInvalid;
                StorageBlock b = {uint32_t(usize), uint32_t(csize),
                                  uint16_t((previousType & 0x3F) | ((previousStreamed & 1) ? kBlockFlagStreamed : 0))};
                out.blocksInfo.blocks.push_back(b);
            }
            previousPosition = position;
            previousType = type;
            previousStreamed = streamed;
        }
    }
    h.flags = kArchiveFlagDirectoryInBlocksInfo;
    h.compressedBlocksInfoSize = h.uncompressedBlocksInfoSize = dataStart;
    out.dataOffset = dataStart;
    out.directoryComplete = true;
    return kArchiveReadOk;
}

// Reads the signature and what follows it up to the tables.
int ReadHeaderPart(ArchiveFileCursor& cursor, uint64_t start, ArchiveTables& out, bool allowLegacyArchive)
{
    ArchiveStorageHeader& h = out.header;
    core::string signature;
    int r = ReadSignature(cursor, signature);
    if (r != kArchiveReadOk)
        return r;
    if (signature == "TarvoFS")
    {
        h.signature = signature;
        return ReadTarvoFSFields(cursor, h);
    }
    if (signature == "TarvoWeb")
    {
        const uint64_t noted = cursor.Position();
        uint32_t version;
        if (!cursor.U32(version))
            return kArchiveReadUnreadable;
        cursor.SetPosition(noted);
        if (version == kArchiveFormatVersion)
        {
            h.signature = "TarvoFS";
            r = ReadTarvoFSFields(cursor, h);
            return r;
        }
        h.signature = signature;
        out.legacyWeb = true;
        return ReadLegacyWebFields(cursor, out, true);
    }
    if (signature == "TarvoRaw")
    {
        h.signature = signature;
        return ReadLegacyWebFields(cursor, out, false);
    }
    if (signature == "TarvoArchive" && allowLegacyArchive)
    {
        h.signature = signature;
        return ReadLegacyArchive(cursor, start, out);
    }
    return kArchiveReadInvalid;
}

// Where the block-info section starts (from the archive start), or kArchiveReadInvalid.
int LocateBlocksInfo(const ArchiveStorageHeader& h, uint64_t& position)
{
    const uint64_t headerSize = h.GetHeaderSize();
    if (h.flags & kArchiveFlagBlocksInfoAtEnd)
    {
        if (h.archiveSize == 0 || h.archiveSize < headerSize + h.compressedBlocksInfoSize)
            return kArchiveReadInvalid;
        position = h.archiveSize - h.compressedBlocksInfoSize;
    }
    else
        position = headerSize;
    return kArchiveReadOk;
}

int ReadTarvoFSTables(FileAccessor& file, uint64_t start, ArchiveTables& out)
{
    const ArchiveStorageHeader& h = out.header;
    const uint32_t compressed = h.compressedBlocksInfoSize;
    const uint32_t uncompressed = h.uncompressedBlocksInfoSize;
    const uint32_t type = h.flags & kArchiveFlagCompressionMask;
    // The section holds at least the opaque bytes and the block count; its size is capped and,
    // when compressed, bounded by what its stored bytes can expand to.
    if (uncompressed < 20 || uncompressed > kMaxArchiveBlocksInfoSize ||
        (type == kCompressionNone && compressed != uncompressed) ||
        (type != kCompressionNone && uint64_t(compressed) * kMaxBlocksInfoCompressionRatio + 4096 < uncompressed))
        return kArchiveReadInvalid;
    uint64_t position;
    if (LocateBlocksInfo(h, position) != kArchiveReadOk)
        return kArchiveReadInvalid;
    const uint64_t fileSize = file.GetSize();
    if (start + position > fileSize || fileSize - (start + position) < compressed)
        return kArchiveReadUnreadable;
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.resize_uninitialized(compressed);
    uint64_t got = 0;
    if (compressed == 0 || !file.ReadAt(start + position, compressed, stored.data(), &got) || got != compressed)
        return kArchiveReadUnreadable;
    dynamic_array<uint8_t> expanded(kMemTempAlloc);
    const uint8_t* tables = stored.data();
    if (type != kCompressionNone)
    {
        IDecompressor* decompressor = CreateDecompressor(type, kMemTempAlloc);
        if (decompressor == nullptr)
            return kArchiveReadUnreadable;
        expanded.resize_uninitialized(uncompressed);
        uint64_t in = compressed, produced = uncompressed;
        const bool ok = decompressor->Decompress(stored.data(), &in, expanded.data(), &produced);
        DestroyDecompressor(decompressor, kMemTempAlloc);
        if (!ok || produced != uncompressed)
            return kArchiveReadUnreadable;
        tables = expanded.data();
    }
    ArchiveMemoryCursor cursor(tables, uncompressed);
    uint32_t blockCount;
    cursor.Bytes(out.blocksInfo.hash, 16);
    if (!cursor.U32(blockCount) || uint64_t(blockCount) * 10 > cursor.Remaining())
        return kArchiveReadInvalid;
    out.blocksInfo.blocks.resize_uninitialized(blockCount);
    for (StorageBlock& b : out.blocksInfo.blocks)
    {
        cursor.U32(b.uncompressedSize);
        cursor.U32(b.compressedSize);
        cursor.U16(b.flags);
    }
    out.nodes.clear();
    if (h.flags & kArchiveFlagDirectoryInBlocksInfo)
    {
        const int r = ParseNodeTable(cursor, out.nodes);
        if (r != kArchiveReadOk)
            return r;
    }
    out.dataOffset = (h.flags & kArchiveFlagBlocksInfoAtEnd) ? h.GetHeaderSize() : h.GetHeaderSize() + compressed;
    out.directoryComplete = true;
    return kArchiveReadOk;
}
} // namespace

ArchiveStorageHeader::ArchiveStorageHeader()
    : signature("TarvoFS"), version(kArchiveFormatVersion), playerVersion(kArchivePlayerVersion),
      engineVersion(kEngineVersionString), archiveSize(0), compressedBlocksInfoSize(0), uncompressedBlocksInfoSize(0),
      flags(0)
{
}

uint64_t ArchiveStorageHeader::GetHeaderSize() const
{
    const size_t signatureLength = (flags & kArchiveFlagWebSignature) ? strlen("TarvoWeb") : signature.size();
    return 27 + signatureLength + playerVersion.size() + engineVersion.size();
}

int ParseLegacyNodeTable(const uint8_t* data, size_t size, dynamic_array<ArchiveNode>& out)
{
    ArchiveMemoryCursor cursor(data, size);
    uint32_t count;
    if (!cursor.U32(count))
        return kArchiveReadUnreadable;
    // Each entry holds at least a terminator and two u32.
    if (uint64_t(count) * 9 > cursor.Remaining())
        return kArchiveReadUnreadable;
    dynamic_array<ArchiveNode> nodes(kMemFile);
    nodes.resize(count);
    for (ArchiveNode& node : nodes)
    {
        uint32_t offset, nodeSize;
        const int r = cursor.String(node.path, kMaxNodePathLength);
        if (r != kArchiveReadOk)
            return r;
        if (!cursor.U32(offset) || !cursor.U32(nodeSize))
            return kArchiveReadUnreadable;
        node.offset = offset;
        node.size = nodeSize;
        node.flags = LegacyNodeFlags(node.path);
    }
    out.swap(nodes);
    return kArchiveReadOk;
}

int ValidateArchiveTables(const ArchiveBlocksInfo& info, const dynamic_array<ArchiveNode>& nodes)
{
    uint64_t total = 0;
    for (const StorageBlock& b : info.blocks)
    {
        const uint32_t type = b.flags & kBlockFlagCompressionMask;
        if (type == kCompressionNone)
        {
            if (b.compressedSize != b.uncompressedSize)
                return kArchiveReadInvalid;
        }
        else if (!(b.flags & kBlockFlagStreamed))
        {
            // Whole blocks are decompressed into one buffer: bound it, and the stored size by
            // what any of the codecs can expand data to.
            const uint64_t maxStored = uint64_t(b.uncompressedSize) + b.uncompressedSize / 16 + 4096;
            if (b.uncompressedSize > kMaxWholeBlockSize || b.compressedSize > maxStored)
                return kArchiveReadInvalid;
        }
        total += b.uncompressedSize;
    }
    for (const ArchiveNode& n : nodes)
        if (n.offset > total || n.size > total - n.offset)
            return kArchiveReadInvalid;
    return kArchiveReadOk;
}

int ReadArchiveHeaderOnly(FileAccessor& file, uint64_t startOffset, ArchiveStorageHeader& out, uint64_t& neededBytes)
{
    ArchiveTables tables;
    ArchiveFileCursor cursor(file, startOffset);
    neededBytes = 0;
    const int r = ReadHeaderPart(cursor, startOffset, tables, false);
    if (r != kArchiveReadOk)
        return r;
    out = tables.header;
    if (out.signature != "TarvoFS")
        neededBytes = tables.dataOffset;
    else if (!(out.flags & kArchiveFlagBlocksInfoAtEnd))
        neededBytes = out.GetHeaderSize() + out.compressedBlocksInfoSize;
    else
        neededBytes = out.archiveSize;
    return kArchiveReadOk;
}

int ReadArchiveTables(FileAccessor& file, uint64_t startOffset, ArchiveTables& out)
{
    ArchiveFileCursor cursor(file, startOffset);
    int r = ReadHeaderPart(cursor, startOffset, out, true);
    if (r != kArchiveReadOk)
        return r;
    const core::string& signature = out.header.signature;
    if (signature == "TarvoFS")
        r = ReadTarvoFSTables(file, startOffset, out);
    else if (signature == "TarvoRaw")
    {
        // The node table sits at the start of the (raw) data.
        const uint64_t at = startOffset + out.dataOffset;
        const uint64_t fileSize = file.GetSize();
        const uint64_t available = at < fileSize ? fileSize - at : 0;
        const uint64_t want = std::min<uint64_t>(
            std::min<uint64_t>(available, out.blocksInfo.blocks[0].uncompressedSize), kMaxArchiveBlocksInfoSize);
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        buffer.resize_uninitialized(want);
        uint64_t got = 0;
        if (want != 0 && (!file.ReadAt(at, want, buffer.data(), &got) || got != want))
            return kArchiveReadUnreadable;
        r = ParseLegacyNodeTable(buffer.data(), buffer.size(), out.nodes);
        out.directoryComplete = r == kArchiveReadOk;
    }
    if (r != kArchiveReadOk)
        return r;
    return ValidateArchiveTables(out.blocksInfo, out.nodes);
}

bool IsArchiveFile(FileAccessor& file)
{
    char text[12];
    uint64_t got = 0;
    const uint64_t position = file.GetPosition();
    if (!file.ReadAt(position, 12, text, &got))
        return false;
    return IsArchiveSignature(text, got);
}

bool IsArchiveSignature(const void* bytes, uint64_t size)
{
    char text[13];
    const size_t n = size < 12 ? static_cast<size_t>(size) : 12;
    memcpy(text, bytes, n);
    text[n] = 0;
    return strcmp(text, "TarvoFS") == 0 || strcmp(text, "TarvoWeb") == 0 || strcmp(text, "TarvoRaw") == 0 ||
           strcmp(text, "TarvoArchive") == 0;
}

uint64_t GetBlocksInfoSize(const ArchiveBlocksInfo& blocks, const dynamic_array<ArchiveNode>& nodes)
{
    uint64_t size = 24 + 10 * uint64_t(blocks.blocks.size());
    for (const ArchiveNode& n : nodes)
        size += 21 + n.path.size();
    return size;
}

namespace
{
uint8_t* PutU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
    return p + 2;
}
uint8_t* PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (24 - 8 * i));
    return p + 4;
}
uint8_t* PutU64(uint8_t* p, uint64_t v)
{
    return PutU32(PutU32(p, uint32_t(v >> 32)), uint32_t(v));
}
uint8_t* PutString(uint8_t* p, const core::string& s)
{
    memcpy(p, s.c_str(), s.size() + 1);
    return p + s.size() + 1;
}
} // namespace

void WriteBlocksInfo(const ArchiveBlocksInfo& blocks, const dynamic_array<ArchiveNode>& nodes, uint8_t* out)
{
    memcpy(out, blocks.hash, 16);
    uint8_t* p = PutU32(out + 16, uint32_t(blocks.blocks.size()));
    for (const StorageBlock& b : blocks.blocks)
        p = PutU16(PutU32(PutU32(p, b.uncompressedSize), b.compressedSize), b.flags);
    p = PutU32(p, uint32_t(nodes.size()));
    for (const ArchiveNode& n : nodes)
        p = PutString(PutU32(PutU64(PutU64(p, n.offset), n.size), n.flags), n.path);
}

void WriteArchiveHeader(const ArchiveStorageHeader& h, uint8_t* out)
{
    uint8_t* p = PutString(out, h.signature);
    p = PutU32(p, h.version);
    p = PutString(PutString(p, h.playerVersion), h.engineVersion);
    p = PutU64(p, h.archiveSize);
    p = PutU32(PutU32(PutU32(p, h.compressedBlocksInfoSize), h.uncompressedBlocksInfoSize), h.flags);
}
