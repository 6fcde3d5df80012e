/*
 * Feeds whole archives to a converter in pieces and examines the archive it writes. A listener
 * opens the output when the header has been read, and the converter then copies the input or
 * recompresses it, depending on the requested type. Feed may report trouble early, but Finish
 * gives the final verdict. The tests repeat conversions with and without a worker thread and with
 * different piece sizes, since neither may change the output. Damaged, cut or overlapping input
 * must end in failure.
 */
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageConverter.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageWriter.h"
#include "Runtime/FileSystem/Compression/Compression.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/FileSystem/Archive/ArchiveTestSupport.h"

#include <gtest/gtest.h>

using namespace archivetest;

namespace
{
// Supplies the output path and type, and counts the callbacks so that a test can tell how far the
// conversion came. The output path must be set before the first Feed, because OnHeaderRead uses
// it.
struct Listener : IArchiveStorageConverterListener
{
    core::string path;
    uint32_t type = kCompressionLz4;
    // When false, OnHeaderRead still answers true but opens nothing, so the converter goes on
    // without an output.
    bool openOutput = true;
    int headers = 0;
    int directories = 0;
    bool recompress = false;

    bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
    {
        ++headers;
        // Asked for the same type that is then passed to OpenOutput. The answer is kept because
        // Convert and the tests need to know whether the input was copied or rebuilt.
        recompress = converter.NeedsRecompression(type);
        return !openOutput || converter.OpenOutput(path.c_str(), type, 0x20000);
    }
    bool OnDirectoryRead(ArchiveStorageConverter&, ArchiveStorageReader&) override
    {
        ++directories;
        return true;
    }
};

// Feeds the bytes in pieces of the given size; answers Finish's result.
bool Convert(const Bytes& input, Listener& listener, bool threaded, size_t piece, uint32_t* checksum = nullptr)
{
    // The last piece is cut to what is left: 25000 bytes in pieces of 10000 go in as 10000, 10000
    // and 5000. A negative result from Feed ends the conversion without calling Finish; other
    // results let the feeding go on.
    ArchiveStorageConverter converter(&listener, threaded);
    for (size_t at = 0; at < input.size(); at += piece)
        if (converter.Feed(input.data() + at, std::min(piece, input.size() - at)) < 0)
            return false;
    const bool ok = converter.Finish(checksum);
    if (ok)
    {
        // The size is known beforehand only for a plain copy, where it must equal the input's. For
        // a recompressed archive the comparison is with itself, as its size depends on the
        // compressor.
        EXPECT_EQ(converter.GetArchiveSize(), listener.recompress ? converter.GetArchiveSize() : input.size());
        EXPECT_FLOAT_EQ(converter.GetProgress(), 1.0f);
    }
    return ok;
}

// Every node of the archive at the path, by name.
std::vector<std::pair<std::string, Bytes>> ReadNodes(const core::string& path)
{
    // An unreadable archive gives an empty list besides the failed expectation, so a caller
    // comparing it with real nodes fails as well.
    std::vector<std::pair<std::string, Bytes>> out;
    const Bytes bytes = ReadFileBytes(path.c_str());
    MemoryArchive archive(bytes);
    EXPECT_EQ(archive.Result(), kArchiveReadOk);
    if (archive.Result() != kArchiveReadOk)
        return out;
    for (const ArchiveNode& node : archive.Reader().GetNodes())
        out.emplace_back(node.path.c_str(), archive.ReadNode(node));
    return out;
}

class ArchiveConverter : public TemporaryFolderTest
{
};
} // namespace

TEST_F(ArchiveConverter, MatchingArchiveIsCopiedByteForByte)
{
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Open(Path("in").c_str(), false));
    // The type and the 0x20000 are those Listener passes to OpenOutput, which is why this input
    // can be copied instead of recompressed.
    ASSERT_TRUE(writer.BeginBlock(false, kCompressionLz4, 1, 0x20000));
    const Bytes data = Pattern(500000, 1, true);
    ASSERT_TRUE(writer.AddData(data.data(), data.size()));
    ASSERT_TRUE(writer.AddNode("data", 4, 0, data.size()));
    ASSERT_TRUE(writer.Finalize(nullptr));
    const Bytes input = ReadFileBytes(Path("in").c_str());

    for (bool threaded : {false, true})
    {
        Listener listener;
        listener.path = Path("out");
        ASSERT_TRUE(Convert(input, listener, threaded, 10000));
        EXPECT_FALSE(listener.recompress);
        EXPECT_EQ(listener.headers, 1);
        EXPECT_EQ(listener.directories, 1);
        // Each pass writes to the same path, and the result must match the input down to the last
        // byte, with or without the worker.
        EXPECT_EQ(ReadFileBytes(Path("out").c_str()), input);
    }
}

TEST_F(ArchiveConverter, StreamedAndLegacyInputIsRecompressedWhateverThePieces)
{
    const Bytes a = Pattern(300000, 2, true), b = Pattern(70000, 3, false);
    // The nodes lie back to back in the data: a starts at 0 and b at a.size().
    Bytes joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    std::vector<NodeRecipe> legacyNodes;
    const Bytes legacy = MakeLegacyWeb(LegacyStream({{"level0", a}, {"data.resource", b}}, &legacyNodes), false);
    // Chunked LZMA as the writer makes it, the block info at the end.
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Open(Path("lzma").c_str(), false));
    ASSERT_TRUE(writer.BeginBlock(false, kCompressionLzma, 5, 0x20000));
    ASSERT_TRUE(writer.AddData(joined.data(), joined.size()));
    ASSERT_TRUE(writer.AddNode("a", 4, 0, a.size()));
    ASSERT_TRUE(writer.AddNode("b", 0, a.size(), b.size()));
    ASSERT_TRUE(writer.Finalize(nullptr));
    // Different containers around the same two payloads, each with the names and bytes expected
    // after conversion.
    struct Case
    {
        const char* name;
        Bytes input;
        std::vector<std::pair<std::string, Bytes>> expected;
    } cases[] = {
        {"streamed LZMA",
         MakeTarvoFS({LzmaBlock(a, true), RawBlock(b, true)}, {{0, a.size(), 4, "a"}, {a.size(), b.size(), 0, "b"}}),
         {{"a", a}, {"b", b}}},
        {"legacy web", legacy, {{"level0", a}, {"data.resource", b}}},
        {"chunked LZMA", ReadFileBytes(Path("lzma").c_str()), {{"a", a}, {"b", b}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The first run, unthreaded and with the whole input in one piece, sets the reference. The
        // later runs must give the same bytes, so where one Feed ends and the next begins must
        // leave no trace in the output.
        Bytes reference;
        for (bool threaded : {false, true})
            for (size_t piece : {c.input.size(), size_t(1), size_t(4099)})
            {
                if (threaded && piece == 1)
                    continue; // slow under the sanitizers; the threaded path is fed in pieces below
                // A fresh listener for each run, so its flags and counts come from this conversion
                // alone.
                Listener listener;
                listener.path = Path("out");
                ASSERT_TRUE(Convert(c.input, listener, threaded, piece)) << piece;
                EXPECT_TRUE(listener.recompress);
                const Bytes output = ReadFileBytes(Path("out").c_str());
                if (reference.empty())
                    reference = output;
                EXPECT_EQ(output, reference) << "piece " << piece << " threaded " << threaded;
            }
        EXPECT_EQ(ReadNodes(Path("out")), c.expected);
        MemoryArchive archive(reference);
        ASSERT_EQ(archive.Result(), kArchiveReadOk);
        // Recompression to LZ4 has to turn streamed input into blocks without the streamed flag.
        for (const StorageBlock& block : archive.Reader().GetBlocksInfo().blocks)
            EXPECT_EQ(block.flags & kBlockFlagStreamed, 0);
    }

    // To an uncompressed output: one raw streamed block.
    Listener raw;
    raw.path = Path("raw");
    raw.type = kCompressionNone;
    ASSERT_TRUE(Convert(cases[0].input, raw, false, 65536));
    MemoryArchive archive(ReadFileBytes(Path("raw").c_str()));
    ASSERT_EQ(archive.Result(), kArchiveReadOk);
    ASSERT_EQ(archive.Reader().GetBlocksInfo().blocks.size(), 1u);
    // Compared for equality and not masked: the streamed flag must be the only bit set, so no
    // compression type is recorded either.
    EXPECT_EQ(archive.Reader().GetBlocksInfo().blocks[0].flags, kBlockFlagStreamed);
    EXPECT_EQ(ReadNodes(Path("raw")), cases[0].expected);
}

TEST_F(ArchiveConverter, FailuresAreReported)
{
    ConsoleCapture console;
    const Bytes a = Pattern(1000, 4, true);
    const Bytes good = MakeTarvoFS({LzmaBlock(a, true)}, {{0, 1000, 0, "a"}});
    {
        Listener noOutput;
        noOutput.openOutput = false;
        ArchiveStorageConverter converter(&noOutput, false);
        // Feed answers 1 here although nothing can be written. A result that is not negative is
        // thus no sign of success; Finish reports the failure.
        EXPECT_EQ(converter.Feed(good.data(), good.size()), 1);
        EXPECT_FALSE(converter.Finish(nullptr));
        EXPECT_EQ(noOutput.headers, 1);
    }
    {
        // Overlapping nodes cannot all be written: the conversion fails instead of dropping one.
        Listener listener;
        listener.path = Path("dropped");
        // a covers bytes 0 to 599 and b 500 to 999, so they share 500 to 599.
        const Bytes overlapping = MakeTarvoFS({LzmaBlock(a, true)}, {{0, 600, 0, "a"}, {500, 500, 0, "b"}});
        EXPECT_FALSE(Convert(overlapping, listener, false, 333));
        EXPECT_NE(console.Text().find("Node 'b' overlaps with existing node 'a' in the archive"), std::string::npos);
    }
    for (bool threaded : {false, true})
    {
        Listener listener;
        listener.path = Path("garbage");
        const Bytes garbage = Pattern(100000, 5, false);
        EXPECT_FALSE(Convert(garbage, listener, threaded, 7000));
        EXPECT_NE(console.Text().find("Unable to read header from archive file"), std::string::npos);
        // The callback must not run for input whose header was not recognised, with or without the
        // worker.
        EXPECT_EQ(listener.headers, 0);
    }
    for (bool threaded : {false, true})
    {
        // A block that will not decompress fails the conversion with the read error; it never
        // writes an archive whose node cannot be read. (A flipped literal still decompresses: LZ4
        // blocks carry no checksum, so only the decoder's verdict can be asked for.)
        Listener listener;
        listener.path = Path("corrupt");
        // The block is LZ4, so asking for LZMA forces the converter to decode it. With a matching
        // type it could be copied without the damage being noticed.
        listener.type = kCompressionLzma;
        const Bytes data = Pattern(200000, 6, true);
        BlockRecipe block = Lz4Block(data);
        IDecompressor* lz4 = CreateDecompressor(kCompressionLz4, kMemFile);
        int refused = 0;
        // Damage at the start, the middle and the end, each with several masks. None of the masks
        // is zero, so the byte changes each time.
        for (size_t at : {size_t(0), size_t(1), size_t(5), block.stored.size() / 2, block.stored.size() - 1})
            for (uint8_t x : {uint8_t(0x5A), uint8_t(0xFF), uint8_t(0x01)})
            {
                BlockRecipe bad = block;
                bad.stored[at] ^= x;
                Bytes out(data.size());
                // Both counts are passed by address: the sizes go in and the decoder's results
                // come out. They are therefore set anew for each damaged block, and a short output
                // counts as a refusal even if the call succeeds.
                uint64_t in = bad.stored.size(), produced = out.size();
                const bool decodes =
                    lz4->Decompress(bad.stored.data(), &in, out.data(), &produced) && produced == data.size();
                refused += decodes ? 0 : 1;
                // The converter must agree with the decoder asked directly, in both directions: it
                // fails where the decoder refuses and succeeds where the block still decodes.
                const bool ok = Convert(MakeTarvoFS({bad}, {{0, data.size(), 4, "a"}}), listener, threaded, 5000);
                EXPECT_EQ(ok, decodes) << threaded << " at " << at << " x " << int(x);
            }
        // Of the 15 damaged blocks at least three must be refused; otherwise the loop would hardly
        // have tried the failing side.
        EXPECT_GE(refused, 3);
        DestroyDecompressor(lz4, kMemFile);
    }
    {
        // Input that ends early never reports success.
        Listener listener;
        listener.path = Path("cut");
        // Ten bytes short, fed in small pieces: the shortage cannot show before the input is over.
        const Bytes cut(good.begin(), good.end() - 10);
        EXPECT_FALSE(Convert(cut, listener, false, 100));
    }
}

// The worker converts while the feeder fills a bounded buffer; the feeder blocks instead of
// buffering the whole input, and the result is whole.
TEST_F(ArchiveConverter, StressThreadedConversionOfALargeStream)
{
    const Bytes a = Pattern(3 * 1024 * 1024, 6, true), b = Pattern(300000, 7, true);
    Bytes joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    // A raw and an LZMA block in one archive, with each node filling one block, so the worker has
    // to change decoders midway.
    const Bytes input =
        MakeTarvoFS({RawBlock(a, true), LzmaBlock(b, true)}, {{0, a.size(), 0, "a"}, {a.size(), b.size(), 0, "b"}});
    Listener listener;
    listener.path = Path("big");
    // The raw block alone takes more than 300 calls of Feed. The odd piece size keeps the pieces
    // from lining up with powers of two.
    ASSERT_TRUE(Convert(input, listener, true, 10007));
    EXPECT_EQ(ReadNodes(Path("big")), (std::vector<std::pair<std::string, Bytes>>{{"a", a}, {"b", b}}));
}
