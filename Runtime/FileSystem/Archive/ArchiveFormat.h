#pragma once
// The archive container: a header, a block-info section (block table, optional node table) and
// blocks of the uncompressed data stream, each stored raw or compressed. All integers big-endian.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"

#include <cstdint>

class FileAccessor;

// Header flags.
constexpr uint32_t kArchiveFlagCompressionMask = 0x3F;
constexpr uint32_t kArchiveFlagDirectoryInBlocksInfo = 0x40;
constexpr uint32_t kArchiveFlagBlocksInfoAtEnd = 0x80;
constexpr uint32_t kArchiveFlagWebSignature = 0x100;
// Block flags: compression type, and one stream decompressed front to back.
constexpr uint16_t kBlockFlagCompressionMask = 0x3F;
constexpr uint16_t kBlockFlagStreamed = 0x40;
// Node flags (other bits are carried unchanged).
constexpr uint32_t kNodeFlagDirectory = 0x1;
constexpr uint32_t kNodeFlagSerializedFile = 0x4;

// Results of reading an archive: success, bytes missing or unreadable, not a supported archive.
enum
{
    kArchiveReadOk = 0,
    kArchiveReadUnreadable = 1,
    kArchiveReadInvalid = -1,
};

constexpr uint32_t kArchiveFormatVersion = 6;
constexpr const char* kArchivePlayerVersion = "5.x.x";
// Limits on what a header may make the reader allocate or walk.
constexpr uint32_t kMaxArchiveBlocksInfoSize = 64u * 1024 * 1024;
constexpr uint32_t kMaxBlocksInfoCompressionRatio = 1024;
constexpr uint32_t kMaxWholeBlockSize = 128u * 1024 * 1024;
constexpr size_t kMaxArchiveVersionLength = 255;

struct ArchiveStorageHeader
{
    ArchiveStorageHeader();
    // Bytes of the header as it is (or will be) stored.
    uint64_t GetHeaderSize() const;

    core::string signature;
    uint32_t version;
    core::string playerVersion;
    core::string engineVersion;
    uint64_t archiveSize;
    uint32_t compressedBlocksInfoSize;
    uint32_t uncompressedBlocksInfoSize;
    uint32_t flags;
};

struct StorageBlock
{
    uint32_t uncompressedSize;
    uint32_t compressedSize;
    uint16_t flags;
};

struct ArchiveBlocksInfo
{
    uint8_t hash[16] = {};
    dynamic_array<StorageBlock> blocks;
};

struct ArchiveNode
{
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t flags = 0;
    core::string path;
};

// Everything read from an archive's header and tables.
struct ArchiveTables
{
    ArchiveStorageHeader header;
    ArchiveBlocksInfo blocksInfo;
    dynamic_array<ArchiveNode> nodes;
    uint64_t dataOffset = 0; // from the archive's start
    bool directoryComplete = false;
    bool legacyWeb = false; // node table arrives inside the first (streamed) block
};

// Reads the header and tables at startOffset of an open file; every count, size and node range
// is checked before use.
int ReadArchiveTables(FileAccessor& file, uint64_t startOffset, ArchiveTables& out);
// Reads only the header (TarvoFS, or the legacy web/raw header) and tells how many bytes from the
// start must be present before the tables can be read (0: unknown yet).
int ReadArchiveHeaderOnly(FileAccessor& file, uint64_t startOffset, ArchiveStorageHeader& out, uint64_t& neededBytes);
// Parses a legacy node table from bytes in memory. kArchiveReadUnreadable when more bytes are needed.
int ParseLegacyNodeTable(const uint8_t* data, size_t size, dynamic_array<ArchiveNode>& out);
// Checks the block table and node ranges against each other and the limits above.
int ValidateArchiveTables(const ArchiveBlocksInfo& blocks, const dynamic_array<ArchiveNode>& nodes);

// True when the bytes at the file's position are one of the four signatures.
bool IsArchiveFile(FileAccessor& file);
// The same test on bytes in memory (the first `size` of them, at most 12 read).
bool IsArchiveSignature(const void* bytes, uint64_t size);

// Serialised size of the block-info section with a node table.
uint64_t GetBlocksInfoSize(const ArchiveBlocksInfo& blocks, const dynamic_array<ArchiveNode>& nodes);
void WriteBlocksInfo(const ArchiveBlocksInfo& blocks, const dynamic_array<ArchiveNode>& nodes, uint8_t* out);
void WriteArchiveHeader(const ArchiveStorageHeader& header, uint8_t* out);
