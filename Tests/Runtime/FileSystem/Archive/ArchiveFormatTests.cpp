/*
 * Builds archives in memory, some whole and some damaged on purpose, and checks which result
 * opening gives and what can still be read. The support header's recipes make the bytes; a test
 * may patch or cut a copy and passes it to a MemoryArchive, whose Result() has to be checked
 * before its Reader() is used. Several tests name the exact failure, kArchiveReadInvalid or
 * kArchiveReadUnreadable, so a reader that swaps the two breaks them.
 */
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/FileSystem/FileAdapter.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/FileSystem/Archive/ArchiveTestSupport.h"

#include <gtest/gtest.h>

using namespace archivetest;

namespace
{
const char kHeaderError[] = "Unable to read header from archive file: memory";

// The blocks hold 3000 + 2000 = 5000 uncompressed bytes and the nodes cover that range. "dir" is
// empty and sits exactly at the end, 5000, which must be accepted. The raw block has to stay last
// for the truncation test.
Bytes SmallArchive(const TarvoFSOptions& options = TarvoFSOptions())
{
    const Bytes a = Pattern(3000, 1, true), b = Pattern(2000, 2, false);
    return MakeTarvoFS({Lz4Block(a), RawBlock(b)},
                       {{0, 3000, 4, "a.assets"}, {3000, 2000, 0, "b.resource"}, {5000, 0, 1, "dir"}}, options);
}

// Stores v in big-endian order, as the header fields are: 6 becomes 00 00 00 06. There is no
// bounds check, so at + 4 must not exceed the size.
void PutU32(Bytes& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(v >> (24 - 8 * i));
}

// Offsets in a TarvoFS header written by MakeTarvoFS.
constexpr size_t kVersionAt = 8;
// The terms are the signature with its terminator, the version, "5.x.x", "10.0.0f1" and the 64-bit
// archive size. The compressed info size is therefore at 35 and the uncompressed one at 39;
// changing a version string in MakeTarvoFS moves both.
constexpr size_t kSizesAt = 8 + 4 + 6 + 9 + 8;
} // namespace

TEST(ArchiveHeader, VersionAndSizeChecks)
{
    struct Case
    {
        const char* name;
        uint32_t version;
        uint32_t compressedInfo; // 0: as written
        uint32_t uncompressedInfo;
        int expected;
    } cases[] = {
        {"version 0", 0, 0, 0, kArchiveReadOk},
        {"version 6", 6, 0, 0, kArchiveReadOk},
        {"version 7", 7, 0, 0, kArchiveReadInvalid},
        {"compressed above uncompressed", 6, 100, 99, kArchiveReadInvalid},
        {"raw info sizes differ", 6, 99, 100, kArchiveReadInvalid},
        {"info below the block count", 6, 10, 10, kArchiveReadInvalid},
        {"info above the cap", 6, kMaxArchiveBlocksInfoSize + 1, kMaxArchiveBlocksInfoSize + 1, kArchiveReadInvalid},
        {"info past the file", 6, 60000, 60000, kArchiveReadUnreadable},
    };
    // The info begins with 16 bytes and a 4-byte block count, so 10 bytes cannot even hold the
    // count. 60000 for both sizes breaks no size rule but reaches beyond this archive of a few
    // thousand bytes, hence unreadable and not invalid.
    for (const Case& c : cases)
    {
        Bytes bytes = SmallArchive();
        PutU32(bytes, kVersionAt, c.version);
        if (c.compressedInfo)
        {
            PutU32(bytes, kSizesAt, c.compressedInfo);
            PutU32(bytes, kSizesAt + 4, c.uncompressedInfo);
        }
        ConsoleCapture console;
        MemoryArchive archive(bytes);
        EXPECT_EQ(archive.Result(), c.expected) << c.name;
        // Checked both ways: the message must also be absent for good and for unreadable archives.
        EXPECT_EQ(console.Text().find(kHeaderError) != std::string::npos, c.expected == kArchiveReadInvalid)
            << c.name << console.Text();
    }
}

TEST(ArchiveHeader, EveryTruncationOrCorruptionFailsCleanly)
{
    const Bytes whole = SmallArchive();
    // The two data blocks end the file, so taking their stored sizes off the total gives the
    // offset of the first data byte.
    const size_t tablesEnd = whole.size() - 2000 - Lz4Compress(Pattern(3000, 1, true)).size();
    ConsoleCapture console;
    // Tries each length up to 200, then every 97th. cut stays below the full size, so at least one
    // byte is always missing.
    for (size_t cut = 0; cut < whole.size(); cut += (cut < 200 ? 1 : 97))
    {
        Bytes bytes(whole.begin(), whole.begin() + cut);
        MemoryArchive archive(bytes);
        if (cut < tablesEnd)
        {
            EXPECT_NE(archive.Result(), kArchiveReadOk) << cut;
            continue;
        }
        // Tables complete, data cut: the archive opens and reads never run past the bytes.
        ASSERT_EQ(archive.Result(), kArchiveReadOk) << cut;
        const dynamic_array<ArchiveNode>& nodes = archive.Reader().GetNodes();
        // Node 1 is the raw block at the very end, so any cut shortens it, while node 0 may still
        // be complete.
        EXPECT_LE(archive.ReadNode(nodes[0]).size(), nodes[0].size);
        EXPECT_LT(archive.ReadNode(nodes[1]).size(), nodes[1].size);
    }
    // Every single-byte change of the header and tables: any result, but reads stay in bounds.
    for (size_t at = 0; at < tablesEnd; ++at)
        for (uint8_t value : {uint8_t(0), uint8_t(0xFF), uint8_t(0x80)})
        {
            Bytes bytes = whole;
            bytes[at] = value;
            MemoryArchive archive(bytes);
            if (archive.Result() != kArchiveReadOk)
                continue;
            // A changed byte may make a node claim an enormous size, so each read is capped at the
            // 8192 bytes of the buffer. Results are ignored because the changed archive may or may
            // not still be readable.
            Bytes out(8192);
            uint64_t got = 0;
            for (const ArchiveNode& node : archive.Reader().GetNodes())
                archive.Reader().Read(node.offset, std::min<uint64_t>(node.size, out.size()), out.data(), &got);
        }
}

TEST(ArchiveHeader, TablesAreValidatedBeforeUse)
{
    ConsoleCapture console;
    const Bytes data = Pattern(1000, 3, true);
    struct Case
    {
        const char* name;
        Bytes bytes;
        int expected;
    };
    std::string longPath(kMaxPathLength, 'p');
    // A block count with no entries behind it: the count has to be compared with the bytes left in
    // the table before it is used.
    BigEndian hugeCount;
    hugeCount.Raw(Bytes(16, 0)).U32(0xFFFFFFF0u);
    BigEndian hugeNodes;
    hugeNodes.Raw(Bytes(16, 0)).U32(0).U32(0x10000000u);
    // Puts info tables behind a hand-made header, with no data after them. The total is the 27
    // bytes written so far, 20 for the four fields on this line, and the info. Both info sizes are
    // equal because the info is stored raw.
    auto withInfo = [](const Bytes& info)
    {
        BigEndian h;
        h.Str("TarvoFS").U32(6).Str("5.x.x").Str("10.0.0f1");
        h.U64(h.bytes.size() + 20 + info.size()).U32(uint32_t(info.size())).U32(uint32_t(info.size())).U32(0x40);
        return h.Raw(info).bytes;
    };
    Bytes unterminated = withInfo(BlocksInfoBytes({RawBlock(data)}, {{0, 10, 0, "name"}}, true));
    // The last info byte is the terminator of the final path; without it the string runs to the
    // end of the table.
    unterminated.back() = 'x';
    // 900 + 101 = 1001 is one byte past the data. 10 + (2^64 - 1) wraps to 9, so a check of the
    // sum alone would let it through. The oversized LZ4 block is refused on opening, before any
    // read.
    Case cases[] = {
        {"node past the data", MakeTarvoFS({RawBlock(data)}, {{900, 101, 0, "x"}}), kArchiveReadInvalid},
        {"node range wraps", MakeTarvoFS({RawBlock(data)}, {{10, ~0ull, 0, "x"}}), kArchiveReadInvalid},
        {"node path too long", MakeTarvoFS({RawBlock(data)}, {{0, 1, 0, longPath}}), kArchiveReadInvalid},
        {"node path unterminated", unterminated, kArchiveReadInvalid},
        {"block count beyond the table", withInfo(hugeCount.bytes), kArchiveReadInvalid},
        {"node count beyond the table", withInfo(hugeNodes.bytes), kArchiveReadInvalid},
        {"huge whole LZ4 block", MakeTarvoFS({BlockRecipe{Bytes(100, 0), kMaxWholeBlockSize + 1, kCompressionLz4}}, {}),
         kArchiveReadInvalid},
        {"unknown signature", BigEndian().Str("TarvoZip").U32(6).bytes, kArchiveReadInvalid},
        {"signature without terminator", BigEndian().Raw(Bytes(64, 'T')).bytes, kArchiveReadInvalid},
        {"info at end without a size", {}, kArchiveReadInvalid},
    };
    {
        TarvoFSOptions atEnd;
        atEnd.atEnd = true;
        Bytes bytes = MakeTarvoFS({RawBlock(data)}, {{0, 10, 0, "x"}}, atEnd);
        // Bytes 27 to 34 are the archive size. Info stored at the end is located from that size,
        // so zero cannot be accepted.
        for (size_t i = 0; i < 8; ++i)
            bytes[kSizesAt - 8 + i] = 0;
        // Index 9 is the last entry, empty until here; a case inserted before it shifts the index.
        cases[9].bytes = bytes;
    }
    for (const Case& c : cases)
    {
        MemoryArchive archive(c.bytes);
        EXPECT_EQ(archive.Result(), c.expected) << c.name;
    }
}

TEST(ArchiveHeader, OptionalSectionsAndWebSignature)
{
    TarvoFSOptions noTable;
    noTable.nodeTable = false;
    {
        MemoryArchive archive(SmallArchive(noTable));
        ASSERT_EQ(archive.Result(), kArchiveReadOk);
        EXPECT_TRUE(archive.Reader().GetNodes().empty());
        EXPECT_EQ(archive.Reader().GetUncompressedSize(), 5000u);
    }
    TarvoFSOptions web;
    web.webSignature = true;
    const Bytes bytes = SmallArchive(web);
    MemoryArchive archive(bytes);
    ASSERT_EQ(archive.Result(), kArchiveReadOk);
    const ArchiveStorageHeader& h = archive.Reader().GetHeader();
    EXPECT_EQ(h.signature, "TarvoFS");
    // The web signature's 9 bytes: 27 + 8 + the two version lengths, where the data really starts.
    EXPECT_EQ(h.GetHeaderSize(), 35u + 5 + 8);
    EXPECT_EQ(archive.Reader().GetNodes().size(), 3u);
    EXPECT_EQ(archive.ReadNode(archive.Reader().GetNodes()[1]), Pattern(2000, 2, false));

    FileEntry entry =
        MakeMemoryFileEntry(kMemFile, kFileOpenRead, const_cast<uint8_t*>(bytes.data()), bytes.size(), false);
    FileAccessor file;
    ASSERT_TRUE(file.Open(entry, kFileOpenRead));
    EXPECT_TRUE(IsArchiveFile(file));
    // Continues "TarvoFS" with one more letter, so a match on the prefix alone would wrongly
    // accept it.
    Bytes other = {'T', 'a', 'r', 'v', 'o', 'F', 'S', 'X', 0};
    FileEntry otherEntry = MakeMemoryFileEntry(kMemFile, kFileOpenRead, other.data(), other.size(), false);
    FileAccessor otherFile;
    ASSERT_TRUE(otherFile.Open(otherEntry, kFileOpenRead));
    EXPECT_FALSE(IsArchiveFile(otherFile));
}

TEST(ArchiveHeader, LegacyLayoutsRead)
{
    std::vector<NodeRecipe> nodes;
    const Bytes level = Pattern(70000, 7, true), data = Pattern(5000, 8, false);
    const Bytes stream = LegacyStream({{"level0", level}, {"data.assets", data}, {"data.resource", data}}, &nodes);
    // data.assets and data.resource hold the same bytes, so their different flags can only come
    // from the names.
    const uint32_t expectedFlags[] = {kNodeFlagSerializedFile, kNodeFlagSerializedFile, 0};

    for (bool raw : {true, false})
        for (uint32_t version : {1u, 3u, 4u})
        {
            const Bytes bytes = MakeLegacyWeb(stream, raw, version);
            MemoryArchive archive(bytes);
            ASSERT_EQ(archive.Result(), kArchiveReadOk) << raw << version;
            ArchiveStorageReader& reader = archive.Reader();
            // A web archive's table arrives with the stream.
            EXPECT_EQ(reader.IsDirectoryComplete(), raw);
            Bytes head(64);
            uint64_t got = 0;
            // For web archives this first read is what completes the node table, so the node
            // checks have to come after it.
            ASSERT_TRUE(reader.Read(0, head.size(), head.data(), &got));
            ASSERT_TRUE(reader.IsDirectoryComplete());
            ASSERT_EQ(reader.GetNodes().size(), 3u);
            for (size_t i = 0; i < 3; ++i)
            {
                EXPECT_EQ(reader.GetNodes()[i].path, nodes[i].path);
                EXPECT_EQ(reader.GetNodes()[i].flags, expectedFlags[i]) << nodes[i].path;
            }
            EXPECT_EQ(archive.ReadNode(reader.GetNodes()[0], 777), level);
            EXPECT_EQ(archive.ReadNode(reader.GetNodes()[2]), data);
            EXPECT_EQ(reader.HasStreamedCompressedBlock(), !raw);
        }

    // TarvoArchive: u64 tables, LZ4 and raw blocks.
    const Bytes a = Pattern(40000, 9, true), b = Pattern(3000, 10, false);
    // Node "all" spans both blocks and node "b" lies inside it, from 40000 to 43000: the reader
    // accepts overlapping nodes, although ArchiveStorageWriter refuses to write them.
    Bytes joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    const Bytes bytes = MakeLegacyArchive({Lz4Block(a), RawBlock(b)}, {{0, 43000, 4, "all"}, {40000, 3000, 0, "b"}});
    MemoryArchive archive(bytes);
    ASSERT_EQ(archive.Result(), kArchiveReadOk);
    ASSERT_EQ(archive.Reader().GetNodes().size(), 2u);
    EXPECT_EQ(archive.ReadNode(archive.Reader().GetNodes()[0], 1000), joined);
}

TEST(ArchiveHeader, LegacyHeaderWithoutSizesOrWithBadCountsFails)
{
    const Bytes stream = LegacyStream({{"a", Pattern(100, 1, true)}});
    Bytes bytes = MakeLegacyWeb(stream, true, 3);
    // sig(9) version(4) "5.x.x"(6) "2.6.1f1"(8) ignored(4) header size(4): counts A and B follow.
    const size_t countsAt = 9 + 4 + 6 + 8 + 4 + 4;
    ConsoleCapture console;
    {
        Bytes noPairs = bytes;
        PutU32(noPairs, countsAt, 0);
        PutU32(noPairs, countsAt + 4, 0);
        MemoryArchive archive(noPairs);
        EXPECT_EQ(archive.Result(), kArchiveReadInvalid);
    }
    {
        Bytes aAboveB = bytes;
        PutU32(aAboveB, countsAt, 2);
        MemoryArchive archive(aAboveB);
        EXPECT_EQ(archive.Result(), kArchiveReadUnreadable);
    }
    {
        Bytes manyPairs = bytes;
        PutU32(manyPairs, countsAt, 0);
        PutU32(manyPairs, countsAt + 4, 0x40000000);
        MemoryArchive archive(manyPairs);
        EXPECT_EQ(archive.Result(), kArchiveReadUnreadable);
    }
}

TEST(ArchiveHeader, WebStreamsHideTheLengthBytes)
{
    // A raw look at the stored stream: positions 3..7 come from 3, 4, then 13, 14, 15.
    const Bytes stream = LegacyStream({{"a", Pattern(20000, 1, true)}});
    const Bytes bytes = MakeLegacyWeb(stream, false, 3);
    MemoryArchive archive(bytes);
    ASSERT_EQ(archive.Result(), kArchiveReadOk);
    const StorageBlock& block = archive.Reader().GetBlocksInfo().blocks[0];
    const uint64_t dataStart = archive.Reader().GetDataStart();
    // The size leaves out the eight bytes at stored positions 5 to 12. Position 4 of the visible
    // stream is stored at 4, but position 5 is stored at 13.
    EXPECT_EQ(block.compressedSize, bytes.size() - dataStart - 8);
    // The decompressor sees the properties followed by the stream: the node table decodes.
    Bytes head(32);
    uint64_t got = 0;
    ASSERT_TRUE(archive.Reader().Read(0, head.size(), head.data(), &got));
    EXPECT_EQ(got, head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), stream.begin()));
}
