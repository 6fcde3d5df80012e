/*
 * Builds archive containers in memory and opens them again through ArchiveStorageReader. Test data
 * becomes block recipes, which pair the stored bytes with their unpacked size and flags, and the
 * Make functions lay those out with the node recipes, mostly as big-endian fields. Fields that
 * depend on later content are filled in by building the tables before the header, or by patching a
 * placeholder once the length is known. Recipes are written as given, with no check that nodes fit
 * the blocks, so broken containers can be described too.
 */
#include "Tests/Runtime/FileSystem/Archive/ArchiveTestSupport.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/FileSystem/FileAdapter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace archivetest
{
Bytes Pattern(size_t size, uint32_t seed, bool compressible)
{
    Bytes out(size);
    uint32_t x = seed * 2654435761u + 12345;
    static const char* words[] = {"tarvo ", "archive ", "block ", "node ", "stream ", "window ", "cache "};
    size_t i = 0;
    while (i < size)
    {
        // A linear congruential step with 32-bit wraparound. The low bits of such a generator
        // repeat quickly, so both branches below take the top byte.
        x = x * 1664525u + 1013904223u;
        if (compressible)
        {
            const char* w = words[(x >> 24) % 7];
            // The size check cuts the last word short, so the result has exactly the requested
            // size.
            for (size_t k = 0; w[k] && i < size; ++k)
                out[i++] = uint8_t(w[k]);
        }
        else
            out[i++] = uint8_t(x >> 24);
    }
    return out;
}

Bytes LzmaCompress(const Bytes& data, bool endMark, uint32_t dictionary)
{
    // Half again the input plus a fixed reserve leaves room for noise that grows when encoded, and
    // for the 5 property bytes even on empty input.
    Bytes out(data.size() + data.size() / 2 + 1024 + 5);
    // Goes in as the capacity of out and comes back as the encoded length, which the resize then
    // trims to.
    uint64_t size = out.size();
    EXPECT_TRUE(EncodeLzma(data.data(), data.size(), out.data(), &size, 5, dictionary, endMark));
    out.resize(size);
    return out;
}

Bytes Lz4Compress(const Bytes& data)
{
    ICompressor* c = CreateCompressor(kCompressionLz4, kMemFile);
    Bytes out(c->GetMaxCompressedSize(uint32_t(data.size())));
    uint64_t size = out.size();
    EXPECT_TRUE(c->Compress(data.data(), data.size(), out.data(), &size, 1));
    out.resize(size);
    DestroyCompressor(c, kMemFile);
    return out;
}

BigEndian& BigEndian::U16(uint16_t v)
{
    bytes.push_back(uint8_t(v >> 8));
    bytes.push_back(uint8_t(v));
    return *this;
}
BigEndian& BigEndian::U32(uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        bytes.push_back(uint8_t(v >> (8 * i)));
    return *this;
}
BigEndian& BigEndian::U64(uint64_t v)
{
    // The high word goes first: 0x0000000100000002 becomes 00 00 00 01 00 00 00 02.
    return U32(uint32_t(v >> 32)).U32(uint32_t(v));
}
BigEndian& BigEndian::Str(const std::string& s)
{
    bytes.insert(bytes.end(), s.begin(), s.end());
    // Strings carry no length, so the zero byte is what ends them. A string with a zero inside
    // would read back shorter and shift the fields after it.
    bytes.push_back(0);
    return *this;
}
BigEndian& BigEndian::Raw(const Bytes& b)
{
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
}

BlockRecipe RawBlock(const Bytes& data, bool streamed)
{
    return BlockRecipe{data, uint32_t(data.size()), uint16_t(streamed ? kBlockFlagStreamed : 0)};
}

BlockRecipe Lz4Block(const Bytes& data)
{
    return BlockRecipe{Lz4Compress(data), uint32_t(data.size()), kCompressionLz4};
}

BlockRecipe LzmaBlock(const Bytes& data, bool streamed)
{
    // A streamed block also gets the LZMA end mark, so the flag and the stored bytes must be
    // chosen together.
    return BlockRecipe{LzmaCompress(data, streamed), uint32_t(data.size()),
                       uint16_t(kCompressionLzma | (streamed ? kBlockFlagStreamed : 0))};
}

// Layout: 16 zero bytes, the block count, 10 bytes per block, then the optional node table. One
// block and one node named "a" give 16 + 4 + 10 + 4 + 20 + 2 = 56 bytes.
Bytes BlocksInfoBytes(const std::vector<BlockRecipe>& blocks, const std::vector<NodeRecipe>& nodes, bool nodeTable)
{
    BigEndian info;
    info.Raw(Bytes(16, 0)).U32(uint32_t(blocks.size()));
    for (const BlockRecipe& b : blocks)
        info.U32(b.uncompressedSize).U32(uint32_t(b.stored.size())).U16(b.flags);
    // Without the table the node count is left out as well, so the info ends right after the last
    // block.
    if (nodeTable)
    {
        info.U32(uint32_t(nodes.size()));
        for (const NodeRecipe& n : nodes)
            info.U64(n.offset).U64(n.size).U32(n.flags).Str(n.path);
    }
    return info.bytes;
}

Bytes MakeTarvoFS(const std::vector<BlockRecipe>& blocks, const std::vector<NodeRecipe>& nodes,
                  const TarvoFSOptions& options)
{
    const Bytes info = BlocksInfoBytes(blocks, nodes, options.nodeTable);
    // The plain info is kept beside the stored form because the header gives both sizes. An
    // infoCompression other than LZMA or LZ4 stores it as is, yet still goes into the flags.
    Bytes storedInfo = info;
    if (options.infoCompression == kCompressionLzma)
        storedInfo = LzmaCompress(info, false);
    else if (options.infoCompression == kCompressionLz4)
        storedInfo = Lz4Compress(info);
    Bytes data;
    for (const BlockRecipe& b : blocks)
        data.insert(data.end(), b.stored.begin(), b.stored.end());
    uint32_t flags = options.infoCompression | (options.nodeTable ? kArchiveFlagDirectoryInBlocksInfo : 0) |
                     (options.atEnd ? kArchiveFlagBlocksInfoAtEnd : 0) |
                     (options.webSignature ? kArchiveFlagWebSignature : 0);
    BigEndian header;
    header.Str(options.webSignature ? "TarvoWeb" : "TarvoFS").U32(options.version).Str("5.x.x").Str("10.0.0f1");
    // The total comes before the header is complete, so its remaining fields are added by hand: 8
    // bytes for the total itself and 12 for the three words after it. With the "TarvoFS" signature
    // that is 27 + 20 = 47.
    const uint64_t headerSize = header.bytes.size() + 8 + 12;
    header.U64(headerSize + storedInfo.size() + data.size())
        .U32(uint32_t(storedInfo.size()))
        .U32(uint32_t(info.size()))
        .U32(flags);
    if (options.atEnd)
        header.Raw(data).Raw(storedInfo);
    else
        header.Raw(storedInfo).Raw(data);
    return header.bytes;
}

// Offsets and sizes are cut to 32 bits here, and node flags are not written.
Bytes LegacyNodeTable(const std::vector<NodeRecipe>& nodes)
{
    BigEndian table;
    table.U32(uint32_t(nodes.size()));
    for (const NodeRecipe& n : nodes)
        table.Str(n.path).U32(uint32_t(n.offset)).U32(uint32_t(n.size));
    return table.bytes;
}

Bytes LegacyStream(const std::vector<std::pair<std::string, Bytes>>& files, std::vector<NodeRecipe>* nodesOut)
{
    std::vector<NodeRecipe> nodes;
    for (const auto& f : files)
        nodes.push_back(NodeRecipe{0, f.second.size(), 0, f.first});
    // Offsets have a fixed width, so a table full of zero offsets already has its final size.
    // Files "a" of 3 bytes and "b" of 5 give a 24-byte table and offsets 24 and 27.
    uint64_t offset = LegacyNodeTable(nodes).size();
    for (NodeRecipe& n : nodes)
    {
        n.offset = offset;
        offset += n.size;
    }
    Bytes stream = LegacyNodeTable(nodes);
    for (const auto& f : files)
        stream.insert(stream.end(), f.second.begin(), f.second.end());
    if (nodesOut)
        *nodesOut = nodes;
    return stream;
}

Bytes MakeLegacyWeb(const Bytes& stream, bool raw, uint32_t version)
{
    Bytes stored = stream;
    if (!raw)
    {
        // Classic layout: 5 property bytes, the 8-byte length, the stream.
        const Bytes lzma = LzmaCompress(stream, true);
        stored.assign(lzma.begin(), lzma.begin() + 5);
        // This length is little-endian, low byte first, unlike the header fields.
        for (int i = 0; i < 8; ++i)
            stored.push_back(uint8_t(uint64_t(stream.size()) >> (8 * i)));
        stored.insert(stored.end(), lzma.begin() + 5, lzma.end());
    }
    BigEndian h;
    h.Str(raw ? "TarvoRaw" : "TarvoWeb").U32(version).Str("5.x.x").Str("2.6.1f1");
    if (version >= 4)
        h.Raw(Bytes(16, 0)).U32(0);
    h.U32(0);
    // Header size placeholder, counts, one size pair, file size, one more word.
    const size_t headerSizeAt = h.bytes.size();
    h.U32(0).U32(1).U32(1).U32(uint32_t(stored.size())).U32(uint32_t(stream.size()));
    if (version >= 2)
        h.U32(0);
    if (version >= 3)
        h.U32(0);
    // The size is known once the optional words are in, so it is written over the placeholder,
    // high byte first. Version 3 gives 59 bytes.
    const uint32_t headerSize = uint32_t(h.bytes.size());
    for (int i = 0; i < 4; ++i)
        h.bytes[headerSizeAt + i] = uint8_t(headerSize >> (24 - 8 * i));
    if (version >= 2)
    {
        const uint32_t total = uint32_t(headerSize + stored.size());
        // The file size word is the last one in version 2 and the second to last from version 3
        // on, hence 4 or 8 bytes back from the end of the header.
        const size_t at = headerSize - (version >= 3 ? 8 : 4);
        for (int i = 0; i < 4; ++i)
            h.bytes[at + i] = uint8_t(total >> (24 - 8 * i));
    }
    h.Raw(stored);
    return h.bytes;
}

Bytes MakeLegacyArchive(const std::vector<BlockRecipe>& blocks, const std::vector<NodeRecipe>& nodes)
{
    BigEndian tables;
    for (const NodeRecipe& n : nodes)
        tables.U64(n.offset).U64(n.size).U32(n.flags).Str(n.path);
    tables.U32(uint32_t(blocks.size()));
    if (!blocks.empty())
    {
        uint64_t u = 0;
        // Both block tables have one entry more than there are blocks, so a block's size is the
        // difference between neighbours. Blocks unpacking to 100 and 50 bytes give 0, 100, 150.
        tables.U64(0);
        for (const BlockRecipe& b : blocks)
            tables.U64(u += b.uncompressedSize);
        uint64_t c = 0;
        for (const BlockRecipe& b : blocks)
        {
            tables.U64(c).U32(b.flags & kBlockFlagCompressionMask).U32((b.flags & kBlockFlagStreamed) ? 1 : 0);
            c += b.stored.size();
        }
        // The closing entry holds the end of the last stored block; its other two words are zero.
        tables.U64(c).U32(0).U32(0);
    }
    // signature, P, then the header at P, the tables right after it, the data after them.
    BigEndian out;
    // The signature takes 13 bytes with its zero and this field 8, so the header starts at 21.
    out.Str("TarvoArchive").U64(21);
    out.U32(5).Str("5.x.x").Str("2.6.1f1").Raw(Bytes(16, 0)).U32(0).U32(0);
    // Distance from the header start to the end of this very word, hence the extra 4: 63 - 21 + 4
    // = 46.
    const uint32_t r = uint32_t(out.bytes.size() - 21 + 4);
    out.U32(r);
    // Counted from the start of the file. The 8 covers this word and the node count, which are not
    // yet in out.
    const uint32_t dataStart = uint32_t(out.bytes.size() + 8 + tables.bytes.size());
    out.U32(dataStart).U32(uint32_t(nodes.size())).Raw(tables.bytes);
    for (const BlockRecipe& b : blocks)
        out.Raw(b.stored);
    return out.bytes;
}

MemoryArchive::MemoryArchive(const Bytes& bytes) : m_Reader(TARVO_NEW(ArchiveStorageReader, kMemFile)())
{
    FileEntry entry =
        MakeMemoryFileEntry(kMemFile, kFileOpenRead, const_cast<uint8_t*>(bytes.data()), bytes.size(), false);
    m_Result = m_Reader->Initialize(entry, 0);
}

MemoryArchive::~MemoryArchive()
{
    // The file is given back only if Initialize took it, while the reader itself is released
    // either way.
    if (m_Result == 0)
        m_Reader->ReleaseFile();
    m_Reader->Release(kMemFile);
}

// Reads in steps no larger than piece: a 10-byte node with piece 4 takes 4, 4 and 2 if each read
// is full. A failed or empty read ends the loop, and the result is cut to what arrived, so a short
// result means failure.
Bytes MemoryArchive::ReadNode(const ArchiveNode& node, size_t piece)
{
    Bytes out(node.size);
    uint64_t done = 0;
    while (done < node.size)
    {
        uint64_t got = 0;
        if (!m_Reader->Read(node.offset + done, std::min<uint64_t>(piece, node.size - done), out.data() + done, &got) ||
            got == 0)
            break;
        done += got;
    }
    out.resize(done);
    return out;
}

void WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    // A fatal assertion returns from this function only, so the calling test goes on unless it
    // checks for the failure.
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

Bytes ReadFileBytes(const std::string& path)
{
    Bytes out;
    FILE* f = fopen(path.c_str(), "rb");
    // A file that cannot be opened gives the same empty result as an empty file.
    if (!f)
        return out;
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    fclose(f);
    return out;
}
} // namespace archivetest
