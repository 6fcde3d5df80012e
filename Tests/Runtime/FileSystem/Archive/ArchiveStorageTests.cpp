/*
 * Writes archives to a temporary folder with ArchiveStorageWriter, reads them back through
 * ArchiveStorageReader, and also gives the reader block layouts built by hand in memory. Writing
 * follows a fixed order: Open, BeginBlock, AddData with AddNode, then Finalize, with node offsets
 * counted in uncompressed bytes over the whole archive. Reading needs a successful OpenArchive and
 * works only while the file is acquired. The later tests use the reader's decompression and cache
 * counters to show that threads share blocks and that cache entries are reused.
 */
#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/Archive/ArchiveFormat.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageWriter.h"
#include "Runtime/FileSystem/Compression/Compression.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/FileSystem/Archive/ArchiveTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace archivetest;

namespace
{
struct WrittenFile
{
    std::string path;
    Bytes data;
    uint32_t flags;
};

// One BeginBlock call and the files that go into it. Chunks are cut from the joined bytes of these
// files, so a chunk may hold several files and a file may span several chunks. The streamed plans
// here leave blockSize at 0.
struct BlockPlan
{
    bool streamed;
    uint32_t type;
    uint32_t blockSize;
    std::vector<WrittenFile> files;
};

// Writes the files of each block back to back, one node per file; answers the checksum.
bool WriteArchive(const core::string& path, bool staged, const std::vector<BlockPlan>& plan, uint32_t* checksum,
                  ArchiveBlocksInfo* blocksOut = nullptr)
{
    // Returns at the first refusal without calling Finalize, so after a false result checksum and
    // blocksOut may be untouched.
    ArchiveStorageWriter writer;
    if (!writer.Open(path.c_str(), staged))
        return false;
    // Runs on over block borders: after a first block of 300 KiB, the first file of the next block
    // gets offset 307200.
    uint64_t offset = 0;
    for (const BlockPlan& block : plan)
    {
        if (!writer.BeginBlock(block.streamed, block.type, 1, block.blockSize))
            return false;
        for (const WrittenFile& f : block.files)
        {
            if (!writer.AddData(f.data.data(), f.data.size()) ||
                !writer.AddNode(f.path.c_str(), f.flags, offset, f.data.size()))
                return false;
            offset += f.data.size();
        }
    }
    const bool ok = writer.Finalize(checksum);
    if (blocksOut)
        *blocksOut = writer.GetBlocksInfo();
    return ok;
}

// Owns a reader for one scope and gives back in the destructor what opening took. Check Result()
// before using Reader() or Read().
class OpenedArchive
{
  public:
    explicit OpenedArchive(const core::string& path) : m_Reader(TARVO_NEW(ArchiveStorageReader, kMemFile)())
    {
        m_Result = m_Reader->OpenArchive(path.c_str(), 0);
    }
    ~OpenedArchive()
    {
        // A successful OpenArchive leaves the file acquired, so it is given up here before the
        // reader is released. After a failed open there is nothing to give up.
        if (m_Result == 0)
            m_Reader->ReleaseFile();
        m_Reader->Release(kMemFile);
    }
    int Result() const { return m_Result; }
    ArchiveStorageReader& Reader() { return *m_Reader; }
    // Gives an empty buffer when the read fails and a shortened one when fewer bytes arrive, so a
    // comparison with the expected bytes catches both.
    Bytes Read(uint64_t position, uint64_t size)
    {
        Bytes out(size);
        uint64_t got = 0;
        if (!m_Reader->Read(position, size, out.data(), &got))
            return {};
        out.resize(got);
        return out;
    }

  private:
    ArchiveStorageReader* m_Reader;
    int m_Result;
};

// Linear search by exact path, null if there is none. The pointer leads into the reader's own node
// array, so it must not outlive the reader.
const ArchiveNode* FindNode(ArchiveStorageReader& reader, const std::string& path)
{
    for (const ArchiveNode& n : reader.GetNodes())
        if (n.path == path.c_str())
            return &n;
    return nullptr;
}

class ArchiveStorage : public TemporaryFolderTest
{
};
} // namespace

TEST_F(ArchiveStorage, WriterOutputReadsBackByteExact)
{
    const Bytes text = Pattern(300 * 1024, 1, true), noise = Pattern(100 * 1024, 2, false);
    const Bytes small = Pattern(10, 3, true), streamedData = Pattern(200 * 1024, 4, true);
    const Bytes text2 = Pattern(100 * 1024, 5, true);
    struct Case
    {
        const char* name;
        bool staged;
        std::vector<BlockPlan> plan;
        // For each plan, its total bytes divided by blockSize and rounded up; a streamed plan
        // makes one block. First layout: 500 KiB + 10 bytes in chunks of 100 KiB gives 6. Third
        // layout: 300 KiB by 64 KiB gives 5, the stream 1, and 10 + 204800 bytes by 50000 gives 5,
        // where cutting each file separately would give 6.
        size_t expectedBlocks;
    } cases[] = {
        {"LZ4 chunks with a noise chunk, info at end",
         false,
         {{false,
           kCompressionLz4,
           100 * 1024,
           {{"text.assets", text, 4}, {"noise.resource", noise, 0}, {"again", text2, 0}, {"s", small, 0}}}},
         6},
        {"streamed raw, staged",
         true,
         {{true, kCompressionNone, 0, {{"stream", streamedData, 0}, {"s", small, 0}}}},
         1},
        {"LZ4 then streamed raw then raw chunks, staged",
         true,
         {{false, kCompressionLz4, 64 * 1024, {{"a", text, 4}}},
          {true, kCompressionNone, 0, {{"b", noise, 0}}},
          {false, kCompressionNone, 50000, {{"c/d", small, 0}, {"c/e", streamedData, 0}}}},
         5 + 1 + 5},
        {"LZMA chunks with a noise chunk, staged",
         true,
         {{false, kCompressionLzma, 100 * 1024, {{"text.assets", text, 4}, {"noise.resource", noise, 0}}}},
         4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All layouts use the same path. The previous OpenedArchive is destroyed by then, and each
        // run has to replace the older file completely.
        const core::string path = Path("out.tarvo3d");
        // Starts nonzero to show that Finalize really stores 0 for an unstaged archive.
        uint32_t checksum = 1234;
        ArchiveBlocksInfo written;
        ASSERT_TRUE(WriteArchive(path, c.staged, c.plan, &checksum, &written));
        // A staged writer works in a ".tmp" file beside the target, which must be gone once
        // Finalize has succeeded.
        EXPECT_EQ(access((path + ".tmp").c_str(), F_OK), -1);
        EXPECT_EQ(written.blocks.size(), c.expectedBlocks);
        // The checksum covers the uncompressed file bytes in writing order, carried over block
        // borders, without header or tables.
        uint32_t crc = CRC32Begin();
        for (const BlockPlan& b : c.plan)
            for (const WrittenFile& f : b.files)
                crc = UpdateCRC32(crc, f.data.data(), f.data.size());
        EXPECT_EQ(checksum, c.staged ? CRC32End(crc) : 0u);

        OpenedArchive archive(path);
        ASSERT_EQ(archive.Result(), kArchiveReadOk);
        ArchiveStorageReader& reader = archive.Reader();
        EXPECT_EQ(reader.GetHeader().signature, "TarvoFS");
        // Staged archives have the block info ahead of the data, unstaged ones behind it.
        EXPECT_EQ((reader.GetHeader().flags & kArchiveFlagBlocksInfoAtEnd) != 0, !c.staged);
        EXPECT_EQ(reader.GetHeader().archiveSize, ReadFileBytes(path.c_str()).size());
        ASSERT_EQ(reader.GetBlocksInfo().blocks.size(), written.blocks.size());
        for (size_t i = 0; i < written.blocks.size(); ++i)
        {
            EXPECT_EQ(reader.GetBlocksInfo().blocks[i].flags, written.blocks[i].flags);
            EXPECT_EQ(reader.GetBlocksInfo().blocks[i].compressedSize, written.blocks[i].compressedSize);
        }
        for (const BlockPlan& b : c.plan)
            for (const WrittenFile& f : b.files)
            {
                const ArchiveNode* node = FindNode(reader, f.path);
                ASSERT_NE(node, nullptr) << f.path;
                EXPECT_EQ(node->flags, f.flags);
                EXPECT_EQ(archive.Read(node->offset, node->size), f.data) << f.path;
            }
    }
    // The noise chunk of the first layout was stored raw, the text chunks (also the one after it)
    // compressed.
    ArchiveBlocksInfo blocks;
    // With chunks of 100 KiB, 0 to 2 are the text, 3 is exactly the noise and 4 is "again". The
    // sizes of these files have to stay multiples of the chunk size for the indexes to hold.
    ASSERT_TRUE(WriteArchive(Path("mixed"), false, cases[0].plan, nullptr, &blocks));
    EXPECT_EQ(blocks.blocks[0].flags, kCompressionLz4);
    EXPECT_EQ(blocks.blocks[3].flags, kCompressionNone);
    EXPECT_EQ(blocks.blocks[3].compressedSize, blocks.blocks[3].uncompressedSize);
    EXPECT_EQ(blocks.blocks[4].flags, kCompressionLz4);
    EXPECT_LT(blocks.blocks[4].compressedSize, blocks.blocks[4].uncompressedSize);
    // LZMA the same way: text chunks shrink, the noise chunk is kept raw.
    ASSERT_TRUE(WriteArchive(Path("lzma"), false, cases[3].plan, nullptr, &blocks));
    ASSERT_EQ(blocks.blocks.size(), 4u);
    EXPECT_EQ(blocks.blocks[0].flags, kCompressionLzma);
    EXPECT_LT(blocks.blocks[0].compressedSize, blocks.blocks[0].uncompressedSize / 2);
    EXPECT_EQ(blocks.blocks[3].flags, kCompressionNone);
}

TEST_F(ArchiveStorage, WriterRefusals)
{
    ConsoleCapture console;
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Open(Path("w").c_str(), false));
    const Bytes data = Pattern(100, 1, true);
    EXPECT_FALSE(writer.AddData(data.data(), data.size()));
    EXPECT_NE(console.Text().find("BeginBlock must be called before adding any data to the archive"),
              std::string::npos);
    // LZ4 and LZMA compress chunks only; LZ4HC not at all.
    EXPECT_FALSE(writer.BeginBlock(true, kCompressionLz4, 1, 0));
    EXPECT_FALSE(writer.BeginBlock(true, kCompressionLzma, 1, 0));
    EXPECT_FALSE(writer.BeginBlock(false, kCompressionLz4HC, 1, 4096));
    EXPECT_NE(console.Text().find("Compressing this format (3) is not supported on this platform."), std::string::npos);
    // A compressed chunk past what readers take whole: refused before any data, raw ones are not.
    EXPECT_FALSE(writer.BeginBlock(false, kCompressionLz4, 1, 1u << 31));
    EXPECT_NE(console.Text().find("Block size 2147483648 is larger than the 134217728 bytes a compressed block may "
                                  "hold in the archive"),
              std::string::npos)
        << console.Text();
    // The limit itself is still accepted; only a larger compressed chunk is refused.
    EXPECT_TRUE(writer.BeginBlock(false, kCompressionLz4, 1, kMaxWholeBlockSize));
    EXPECT_TRUE(writer.BeginBlock(false, kCompressionNone, 1, 1u << 31));

    // Ranges exclude their end: "a" takes 0 to 9, so "b" at 5 collides, while the empty "c" at 10
    // only touches it. No data has been added yet, so AddNode does not hold ranges against the
    // data written.
    EXPECT_TRUE(writer.AddNode("a", 0, 0, 10));
    EXPECT_FALSE(writer.AddNode("b", 0, 5, 10));
    EXPECT_NE(console.Text().find("Node 'b' overlaps with existing node 'a' in the archive"), std::string::npos);
    EXPECT_TRUE(writer.AddNode("c", 0, 10, 0));
    // The range is free but the name is taken: paths have to be unique whatever their ranges.
    EXPECT_FALSE(writer.AddNode("a", 0, 100, 1));
    EXPECT_NE(console.Text().find("Node 'a' already exists in the archive"), std::string::npos);
    // Succeeds only because the refused "b" was not recorded; otherwise its name would be a
    // duplicate. It also shares offset 10 with "c", whose size of 0 occupies nothing.
    EXPECT_TRUE(writer.AddNode("b", 0, 10, 5));

    ArchiveStorageWriter unwritable;
    // The folder is missing, so creating the staged ".tmp" file already fails, and the message
    // names that file and not the target.
    EXPECT_FALSE(unwritable.Open("/nonexistent-folder/x.tarvo3d", true));
    EXPECT_NE(console.Text().find("Unable to open archive file for writing: '/nonexistent-folder/x.tarvo3d.tmp'"),
              std::string::npos);
}

TEST(ArchiveReader, BlockAndStreamLayoutsRead)
{
    const Bytes a = Pattern(100000, 1, true), b = Pattern(70000, 2, false), c = Pattern(300000, 3, true);
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    all.insert(all.end(), c.begin(), c.end());
    // The blocks hold 100000, 70000 and 300000 bytes, 470000 in all. "edge" runs from 99990 to
    // 100009 and takes ten bytes from each side of the first border.
    const std::vector<NodeRecipe> nodes = {{0, all.size(), 0, "all"}, {99990, 20, 0, "edge"}};
    BlockRecipe lzmaRaw = RawBlock(b);
    lzmaRaw.flags = kCompressionLzma; // a type-1 block stored raw (both sizes equal)
    struct Case
    {
        const char* name;
        std::vector<BlockRecipe> blocks;
        TarvoFSOptions options;
    };
    TarvoFSOptions lz4Info, lzmaInfo, atEnd;
    lz4Info.infoCompression = kCompressionLz4;
    lzmaInfo.infoCompression = kCompressionLzma;
    atEnd.atEnd = true;
    const Case cases[] = {
        {"LZMA whole blocks", {LzmaBlock(a, false), LzmaBlock(b, false), LzmaBlock(c, false)}, {}},
        {"LZMA streamed blocks, LZ4 block info", {LzmaBlock(a, true), RawBlock(b, true), LzmaBlock(c, true)}, lz4Info},
        {"mixed, LZMA block info", {Lz4Block(a), lzmaRaw, LzmaBlock(c, true)}, lzmaInfo},
        {"mixed, info at end", {LzmaBlock(a, false), RawBlock(b), Lz4Block(c)}, atEnd},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        const Bytes bytes = MakeTarvoFS(k.blocks, nodes, k.options);
        MemoryArchive archive(bytes);
        ASSERT_EQ(archive.Result(), kArchiveReadOk);
        ArchiveStorageReader& reader = archive.Reader();
        EXPECT_EQ(archive.ReadNode(reader.GetNodes()[0], 33333), all);
        // Crossing a block boundary, and a read running past the end.
        EXPECT_EQ(archive.ReadNode(reader.GetNodes()[1]), Bytes(all.begin() + 99990, all.begin() + 100010));
        Bytes tail(100);
        uint64_t got = 0;
        // From 469990 only ten bytes are left, so the read succeeds and reports 10. From 470000,
        // with nothing left, it fails instead of succeeding with 0.
        ASSERT_TRUE(reader.Read(all.size() - 10, 100, tail.data(), &got));
        EXPECT_EQ(got, 10u);
        EXPECT_FALSE(reader.Read(all.size(), 1, tail.data(), &got));
        // Backwards inside a streamed block restarts its stream.
        ASSERT_TRUE(reader.Read(all.size() - 1000, 10, tail.data(), &got));
        ASSERT_TRUE(reader.Read(all.size() - 250000, 10, tail.data(), &got));
        EXPECT_TRUE(std::equal(tail.begin(), tail.begin() + 10, all.end() - 250000));
    }
    // An archive with no blocks and no nodes is still valid; it opens, but even a one-byte read at
    // 0 fails.
    MemoryArchive empty(MakeTarvoFS({}, {}));
    ASSERT_EQ(empty.Result(), kArchiveReadOk);
    uint8_t byte;
    uint64_t got;
    EXPECT_FALSE(empty.Reader().Read(0, 1, &byte, &got));
    EXPECT_EQ(empty.Reader().GetLargestBlockEstimate(), 0u);
}

TEST(ArchiveReader, UnsupportedOrCorruptBlocksFailTheirReads)
{
    const Bytes a = Pattern(50000, 1, true);
    BlockRecipe unknown = Lz4Block(a);
    unknown.flags = 9;
    // Stored bytes as long as the data: still not to be read without a decompressor for type 9.
    BlockRecipe unknownSameSizes = RawBlock(a);
    unknownSameSizes.flags = 9;
    // The stored bytes are good LZ4; only the streamed flag does not go with them, since LZ4
    // blocks are read whole.
    BlockRecipe streamedLz4 = Lz4Block(a);
    streamedLz4.flags |= kBlockFlagStreamed;
    BlockRecipe corrupt = Lz4Block(a);
    corrupt.stored[corrupt.stored.size() / 2] ^= 0x55;
    corrupt.stored.back() ^= 0xFF;
    BlockRecipe corruptStream = LzmaBlock(a, true);
    // Leaves the first 20 bytes as they are, so that decoding meets the damage further into the
    // stream.
    for (size_t i = 20; i < corruptStream.stored.size(); i += 50)
        corruptStream.stored[i] ^= 0xA5;
    ConsoleCapture console;
    for (const BlockRecipe& block : {unknown, unknownSameSizes, streamedLz4, corrupt, corruptStream})
    {
        console.Clear();
        const Bytes bytes = MakeTarvoFS({block, RawBlock(a)}, {{0, 100000, 0, "x"}});
        MemoryArchive archive(bytes);
        // Opening succeeds for all of these blocks: the trouble shows only when the block is read.
        ASSERT_EQ(archive.Result(), kArchiveReadOk);
        Bytes out(a.size());
        uint64_t got = 0;
        const bool ok = archive.Reader().Read(0, out.size(), out.data(), &got);
        // The LZ4 block format carries no checksum, so damaged data may decode without an error.
        // Failure, a short count and wrong bytes therefore all pass; only a complete and correct
        // result does not.
        EXPECT_TRUE(!ok || got < a.size() || out != a);
        // The raw block after it still reads.
        const bool unknownType = (block.flags & kBlockFlagCompressionMask) == 9;
        EXPECT_EQ(console.Text().find("Decompressing this format (9) is not supported on this platform.") !=
                      std::string::npos,
                  unknownType)
            << console.Text();
        // 50000 is where the second block starts. The same reader has to serve it after the failed
        // read, so one bad block must not affect the others.
        ASSERT_TRUE(archive.Reader().Read(50000, out.size(), out.data(), &got));
        EXPECT_EQ(out, a);
    }
}

TEST_F(ArchiveStorage, CacheLivesWhileTheFileIsAcquiredAndBlocksDecompressOnce)
{
    // 1 MiB in chunks of 256 KiB makes four blocks. The threads below read bytes 0 to 7999, all in
    // the first one.
    std::vector<BlockPlan> plan = {{false, kCompressionLz4, 256 * 1024, {{"big", Pattern(1024 * 1024, 5, true), 0}}}};
    ASSERT_TRUE(WriteArchive(Path("c"), false, plan, nullptr));
    // Held by plain pointer and not by OpenedArchive, because this test calls ReleaseFile and
    // AcquireFile itself and has to keep them balanced.
    ArchiveStorageReader* reader = TARVO_NEW(ArchiveStorageReader, kMemFile)();
    ASSERT_EQ(reader->OpenArchive(Path("c").c_str(), 0), kArchiveReadOk);
    {
        // Eight threads read the same block at once: it is decompressed by one of them.
        std::vector<std::thread> threads;
        std::atomic<int> failures{0};
        for (int t = 0; t < 8; ++t)
            threads.emplace_back(
                [&, t]
                {
                    Bytes out(1000);
                    uint64_t got = 0;
                    if (!reader->Read(t * 1000, out.size(), out.data(), &got) || got != out.size())
                        failures++;
                });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(failures.load(), 0);
        // A thread that finds the block already being decompressed has to wait for that result;
        // doing the work again would raise the count.
        EXPECT_EQ(reader->GetDecompressionCount(), 1u);
    }
    EXPECT_EQ(reader->GetCachedBlockCount(), 1u);
    reader->ReleaseFile();
    EXPECT_EQ(reader->GetCachedBlockCount(), 0u);
    // Closed: reads fail until the file is acquired again, which refills the cache.
    uint8_t byte;
    uint64_t got;
    EXPECT_FALSE(reader->Read(0, 1, &byte, &got));
    // Takes the place of the acquisition made by OpenArchive and is paired with the ReleaseFile
    // below.
    ASSERT_TRUE(reader->AcquireFile());
    EXPECT_TRUE(reader->Read(0, 1, &byte, &got));
    EXPECT_EQ(reader->GetCachedBlockCount(), 1u);
    reader->ReleaseFile();
    reader->Release(kMemFile);
}

// Large blocks that compress well, read one after the other: the cache reuses its least recently
// used free entry rather than keeping a decompressed copy of every block.
TEST_F(ArchiveStorage, LargeBlocksReuseTheLeastRecentlyUsedEntry)
{
    // The data fills three blocks of 4 MiB; in pieces of 1 MiB that makes twelve reads, four to a
    // block.
    constexpr uint32_t kBlock = 4 * 1024 * 1024;
    const Bytes data = Pattern(3 * kBlock, 11, true);
    ASSERT_TRUE(WriteArchive(Path("large"), false, {{false, kCompressionLz4, kBlock, {{"big", data, 0}}}}, nullptr));
    OpenedArchive archive(Path("large"));
    ASSERT_EQ(archive.Result(), kArchiveReadOk);
    ArchiveStorageReader& reader = archive.Reader();
    const ArchiveNode* node = FindNode(reader, "big");
    ASSERT_NE(node, nullptr);
    Bytes out(1024 * 1024);
    for (uint64_t at = 0; at < data.size(); at += out.size())
    {
        uint64_t got = 0;
        ASSERT_TRUE(reader.Read(node->offset + at, out.size(), out.data(), &got));
        ASSERT_TRUE(std::equal(out.begin(), out.end(), data.begin() + at)) << at;
    }
    // Three decompressions mean that a block stays cached over its four reads. One entry left
    // means that each following block took over the entry of the one before.
    EXPECT_EQ(reader.GetDecompressionCount(), 3u);
    EXPECT_EQ(reader.GetCachedBlockCount(), 1u);
    // Leaves room for a buffer larger than the 4 MiB block, up to 8 MiB, but copies of all three
    // blocks, 12 MiB, would fail.
    EXPECT_LE(reader.GetCachedBytes(), 2u * kBlock);
}

// Many threads read every node of a written archive at random places; every byte must match.
TEST_F(ArchiveStorage, StressConcurrentReadsAreByteExact)
{
    std::vector<WrittenFile> chunked, streamedFiles;
    // Sizes grow from 20000 in steps of 3001, so file borders fall inside the 32 KiB chunks. Every
    // fifth file is noise, which does not compress.
    for (int i = 0; i < 24; ++i)
        chunked.push_back({"chunked/" + std::to_string(i), Pattern(20000 + i * 3001, 100 + i, i % 5 != 0), 0});
    for (int i = 0; i < 4; ++i)
        streamedFiles.push_back({"streamed/" + std::to_string(i), Pattern(50000 + i * 7, 200 + i, true), 0});
    std::vector<BlockPlan> plan = {{false, kCompressionLz4, 32 * 1024, chunked},
                                   {true, kCompressionNone, 0, streamedFiles}};
    ASSERT_TRUE(WriteArchive(Path("stress"), true, plan, nullptr));

    // A second archive in memory with streamed LZMA blocks: windows are owned by one thread.
    Bytes lzmaData = Pattern(400000, 9, true);
    const Bytes lzmaBytes = MakeTarvoFS({LzmaBlock(Bytes(lzmaData.begin(), lzmaData.begin() + 200000), true),
                                         LzmaBlock(Bytes(lzmaData.begin() + 200000, lzmaData.end()), true)},
                                        {{0, lzmaData.size(), 0, "lzma"}});
    MemoryArchive lzma(lzmaBytes);
    ASSERT_EQ(lzma.Result(), kArchiveReadOk);

    OpenedArchive archive(Path("stress"));
    ASSERT_EQ(archive.Result(), kArchiveReadOk);
    std::vector<WrittenFile> all = chunked;
    all.insert(all.end(), streamedFiles.begin(), streamedFiles.end());
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [&, t]
            {
                // Each thread has its own seed and state, so it asks for the same ranges on every
                // run and only the interleaving varies.
                uint32_t x = 77 + t;
                auto next = [&x] { return x = x * 1664525u + 1013904223u; };
                Bytes out;
                for (int iteration = 0; iteration < 150; ++iteration)
                {
                    const bool useLzma = next() % 8 == 0;
                    const WrittenFile* file = useLzma ? nullptr : &all[next() % all.size()];
                    const Bytes& expected = useLzma ? lzmaData : file->data;
                    ArchiveStorageReader& reader = useLzma ? lzma.Reader() : archive.Reader();
                    const ArchiveNode* node = useLzma ? &reader.GetNodes()[0] : FindNode(reader, file->path);
                    // start is below the size, so at least one byte is left to read. The length is
                    // 1 to 70000, cut at the end of the file: from 19990 in a file of 20000 it is
                    // at most 10. The longest reads can touch four chunks of 32 KiB.
                    const uint64_t start = next() % expected.size();
                    const uint64_t size = std::min<uint64_t>(1 + next() % 70000, expected.size() - start);
                    out.resize(size);
                    uint64_t got = 0;
                    if (!reader.Read(node->offset + start, size, out.data(), &got) || got != size ||
                        !std::equal(out.begin(), out.end(), expected.begin() + start))
                        mismatches++;
                }
            });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
    // The cache keeps entries up to its byte bound, then one more per block in use at once.
    EXPECT_LE(archive.Reader().GetCachedBytes(), ArchiveStorageReader::kCacheBytesBeforeReuse + 8u * 2 * 32 * 1024);
}

// Eight threads read their shares of an archive in pieces smaller than its blocks: a block is
// not evicted between the pieces one thread reads.
TEST_F(ArchiveStorage, StressEightReadersDecompressEachBlockOnce)
{
    std::vector<WrittenFile> files;
    // 64 files of 64 KiB fill exactly 128 blocks of 32 KiB, two per file, so no block holds bytes
    // of two files.
    for (int i = 0; i < 64; ++i)
        files.push_back({"n" + std::to_string(i), Pattern(64 * 1024, 300 + i, true), 0});
    ASSERT_TRUE(WriteArchive(Path("once"), false, {{false, kCompressionLz4, 32 * 1024, files}}, nullptr));
    OpenedArchive archive(Path("once"));
    ASSERT_EQ(archive.Result(), kArchiveReadOk);
    ArchiveStorageReader& reader = archive.Reader();
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [&, t]
            {
                Bytes out(8 * 1024);
                // Thread 1 takes files 8 to 15, and so on. No block is shared between threads, so
                // decompressing one again can only follow from its eviction.
                for (size_t i = t * 8; i < size_t(t * 8 + 8); ++i)
                {
                    const ArchiveNode* node = FindNode(reader, files[i].path);
                    // Pieces of 8 KiB divide the file evenly, so each read must come back full,
                    // and four in a row fall into the same block.
                    for (uint64_t at = 0; at < node->size; at += out.size())
                    {
                        uint64_t got = 0;
                        if (!reader.Read(node->offset + at, out.size(), out.data(), &got) || got != out.size() ||
                            !std::equal(out.begin(), out.end(), files[i].data.begin() + at))
                            mismatches++;
                    }
                }
            });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
    // Once per block, but for the rare block whose reader was preempted long enough for the
    // others to cycle through the cache; evicting between pieces would give four per block.
    const size_t blocks = reader.GetBlocksInfo().blocks.size();
    // With 128 blocks the count has to lie between 128 and 128 + 16 = 144; four per block would be
    // 512.
    EXPECT_GE(reader.GetDecompressionCount(), blocks);
    EXPECT_LE(reader.GetDecompressionCount(), blocks + blocks / 8);
}
