#pragma once
// Archive bytes for the archive tests: pattern data, LZMA streams from the SDK encoder, and
// hand-made containers in every layout the reader accepts (and broken ones).
#include "Runtime/FileSystem/Archive/ArchiveFormat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ArchiveStorageReader;

namespace archivetest
{
using Bytes = std::vector<uint8_t>;

// Deterministic data; compressible text-like runs or noise that does not compress.
Bytes Pattern(size_t size, uint32_t seed, bool compressible);
// 5 property bytes followed by the raw LZMA stream.
Bytes LzmaCompress(const Bytes& data, bool endMark, uint32_t dictionary = 1u << 16);
Bytes Lz4Compress(const Bytes& data);

struct BigEndian
{
    Bytes bytes;
    BigEndian& U16(uint16_t v);
    BigEndian& U32(uint32_t v);
    BigEndian& U64(uint64_t v);
    BigEndian& Str(const std::string& s);
    BigEndian& Raw(const Bytes& b);
};

struct BlockRecipe
{
    Bytes stored;
    uint32_t uncompressedSize;
    uint16_t flags;
};

struct NodeRecipe
{
    uint64_t offset;
    uint64_t size;
    uint32_t flags;
    std::string path;
};

struct TarvoFSOptions
{
    uint32_t infoCompression = 0; // 0, 1 (LZMA) or 2 (LZ4)
    bool atEnd = false;
    bool nodeTable = true;
    uint32_t version = 6;
    bool webSignature = false;
};

BlockRecipe RawBlock(const Bytes& data, bool streamed = false);
BlockRecipe Lz4Block(const Bytes& data);
BlockRecipe LzmaBlock(const Bytes& data, bool streamed);
Bytes BlocksInfoBytes(const std::vector<BlockRecipe>& blocks, const std::vector<NodeRecipe>& nodes, bool nodeTable);
Bytes MakeTarvoFS(const std::vector<BlockRecipe>& blocks, const std::vector<NodeRecipe>& nodes,
                  const TarvoFSOptions& options = TarvoFSOptions());
// Legacy layouts: the stream starts with the legacy node table (nodes' offsets count from the
// stream start, so callers place the data after the table).
Bytes LegacyNodeTable(const std::vector<NodeRecipe>& nodes);
Bytes MakeLegacyWeb(const Bytes& stream, bool raw, uint32_t version = 3);
Bytes MakeLegacyArchive(const std::vector<BlockRecipe>& blocks, const std::vector<NodeRecipe>& nodes);
// A legacy stream with its node table and the given files back to back.
Bytes LegacyStream(const std::vector<std::pair<std::string, Bytes>>& files, std::vector<NodeRecipe>* nodes = nullptr);

// A reader over bytes in memory (borrowed: the bytes must outlive it); the file stays acquired
// while it lives.
class MemoryArchive
{
  public:
    explicit MemoryArchive(const Bytes& bytes);
    ~MemoryArchive();
    int Result() const { return m_Result; }
    ArchiveStorageReader& Reader() { return *m_Reader; }
    // The node's bytes read in pieces of the given size.
    Bytes ReadNode(const ArchiveNode& node, size_t piece = 1 << 20);

  private:
    ArchiveStorageReader* m_Reader;
    int m_Result;
};

void WriteFileBytes(const std::string& path, const Bytes& bytes);
Bytes ReadFileBytes(const std::string& path);
} // namespace archivetest
