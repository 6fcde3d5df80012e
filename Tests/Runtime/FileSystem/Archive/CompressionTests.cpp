/*
 * Checks the compressor and decompressor factories, then LZ4 and LZMA on repeatable pattern data.
 * Sizes are passed by pointer: they go in as the bytes available and come back as the bytes used
 * or written, so they are set again before a variable is reused. LZ4 is driven in single calls,
 * while LZMA is also driven as a stream, where a context runs from BeginStream through
 * DecompressStream calls to EndStream.
 */
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/Compression/Compression.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/FileSystem/Archive/ArchiveTestSupport.h"

#include <gtest/gtest.h>

using namespace archivetest;

TEST(CompressionFactories, GiveWhatThisBuildSupportsAndReportTheRest)
{
    struct Case
    {
        uint32_t type;
        bool compressor;
        bool decompressor;
        CompressionType decompressorType;
    } cases[] = {
        {0, false, false, kCompressionNone}, {1, true, true, kCompressionLzma},   {2, true, true, kCompressionLz4},
        {3, false, true, kCompressionLz4},   {4, false, false, kCompressionNone}, {63, false, false, kCompressionNone},
    };
    for (const Case& c : cases)
    {
        // A new capture per case keeps one type's messages out of the next type's checks.
        ConsoleCapture console;
        ICompressor* comp = CreateCompressor(c.type, kMemFile);
        IDecompressor* dec = CreateDecompressor(c.type, kMemFile);
        EXPECT_EQ(comp != nullptr, c.compressor) << c.type;
        EXPECT_EQ(dec != nullptr, c.decompressor) << c.type;
        if (dec)
        {
            EXPECT_EQ(dec->GetCompressionType(), c.decompressorType);
        }
        const std::string text = console.Text();
        const std::string compressMessage =
            "Compressing this format (" + std::to_string(c.type) + ") is not supported on this platform.";
        const std::string decompressMessage =
            "Decompressing this format (" + std::to_string(c.type) + ") is not supported on this platform.";
        // A message is due exactly when a nonzero type lacks that direction, so type 3 must log
        // the compress message and not the other.
        EXPECT_EQ(text.find(compressMessage) != std::string::npos, c.type != 0 && !c.compressor) << text;
        EXPECT_EQ(text.find(decompressMessage) != std::string::npos, c.type != 0 && !c.decompressor) << text;
        // Unsupported types pass null here, so the test relies on both destroy functions accepting
        // it.
        DestroyCompressor(comp, kMemFile);
        DestroyDecompressor(dec, kMemFile);
    }
}

TEST(Lz4Compression, BoundRoundTripAndRefusals)
{
    ICompressor* c = CreateCompressor(kCompressionLz4, kMemFile);
    IDecompressor* d = CreateDecompressor(kCompressionLz4, kMemFile);
    // The bound is n + n / 255 + 16, so 255 + 1 + 16 = 272. 0x7E000000 is the largest input LZ4
    // takes, and one byte more gives 0.
    EXPECT_EQ(c->GetMaxCompressedSize(255), 272u);
    EXPECT_EQ(c->GetMaxCompressedSize(0x7E000000), 0x7E000000u + 0x7E000000u / 255 + 16);
    EXPECT_EQ(c->GetMaxCompressedSize(0x7E000001), 0u);

    const Bytes text = Pattern(100000, 1, true);
    Bytes packed(c->GetMaxCompressedSize(uint32_t(text.size())));
    uint64_t packedSize = packed.size();
    ASSERT_TRUE(c->Compress(text.data(), text.size(), packed.data(), &packedSize, 9));
    EXPECT_LT(packedSize, text.size() / 2);
    Bytes back(text.size());
    uint64_t in = packedSize, out = back.size();
    ASSERT_TRUE(d->Decompress(packed.data(), &in, back.data(), &out));
    EXPECT_EQ(out, text.size());
    // The decompressor must report the whole packed input as used, not just the right output size.
    EXPECT_EQ(in, packedSize);
    EXPECT_EQ(back, text);

    // Noise does not fit a destination as large as itself; corrupt input fails.
    const Bytes noise = Pattern(4096, 2, false);
    // Stored purely as literals, 4096 bytes need a token and 17 length bytes on top, 4114 in all,
    // so a 4096-byte destination is too small.
    Bytes small(noise.size());
    uint64_t smallSize = small.size();
    EXPECT_FALSE(c->Compress(noise.data(), noise.size(), small.data(), &smallSize, 1));
    Bytes garbage = Pattern(64, 3, false);
    in = garbage.size();
    out = back.size();
    EXPECT_FALSE(d->Decompress(garbage.data(), &in, back.data(), &out));

    // LZ4 has no streaming here, so both objects must refuse to begin a stream.
    void* context = nullptr;
    EXPECT_FALSE(c->BeginStream(&context, 1));
    EXPECT_FALSE(d->BeginStream(&context, 0));
    DestroyCompressor(c, kMemFile);
    DestroyDecompressor(d, kMemFile);
}

TEST(LzmaDecompression, OneShotAndStreamedInPiecesGiveTheSameBytes)
{
    IDecompressor* d = CreateDecompressor(kCompressionLzma, kMemFile);
    const Bytes text = Pattern(300000, 4, true);
    // With the end mark the stream says itself where it stops; without it the decoder depends on
    // the expected size.
    for (bool endMark : {false, true})
    {
        const Bytes packed = LzmaCompress(text, endMark);
        Bytes oneShot(text.size());
        uint64_t in = packed.size(), out = oneShot.size();
        ASSERT_TRUE(d->Decompress(packed.data(), &in, oneShot.data(), &out));
        EXPECT_EQ(out, text.size());
        EXPECT_EQ(oneShot, text);

        for (size_t piece : {size_t(1), size_t(7), size_t(4096)})
        {
            void* context = nullptr;
            ASSERT_TRUE(d->BeginStream(&context, text.size()));
            Bytes streamed(text.size());
            size_t fed = 0, produced = 0;
            while (produced < text.size())
            {
                // The first call must hold the 5 property bytes.
                const size_t end = std::min(packed.size(), fed + piece + (fed == 0 ? 5 : 0));
                uint64_t inSize = end - fed, outSize = streamed.size() - produced;
                const bool final = end == packed.size();
                ASSERT_TRUE(d->DecompressStream(context, packed.data() + fed, &inSize, streamed.data() + produced,
                                                &outSize, final));
                // Advance by what was used, not by what was offered, so that leftover input is
                // offered again.
                fed += inSize;
                produced += outSize;
                // A call that neither reads nor writes would repeat forever. Leaving the loop lets
                // the size check below report the shortfall.
                if (inSize == 0 && outSize == 0)
                    break;
            }
            d->EndStream(context);
            EXPECT_EQ(produced, text.size()) << piece;
            EXPECT_EQ(streamed, oneShot) << piece;
        }
    }
    DestroyDecompressor(d, kMemFile);
}

TEST(LzmaDecompression, StreamNeedsThePropertiesAndBoundsItsDictionary)
{
    IDecompressor* d = CreateDecompressor(kCompressionLzma, kMemFile);
    const Bytes text = Pattern(5000, 5, true);
    Bytes packed = LzmaCompress(text, true);
    Bytes out(text.size());

    void* context = nullptr;
    ASSERT_TRUE(d->BeginStream(&context, text.size()));
    // One byte short of the 5 property bytes. The call must fail without spoiling the context,
    // which is used again right after.
    uint64_t in = 4, produced = out.size();
    EXPECT_FALSE(d->DecompressStream(context, packed.data(), &in, out.data(), &produced, false));
    // Still not started: the whole stream decodes from the start.
    in = packed.size();
    produced = out.size();
    ASSERT_TRUE(d->DecompressStream(context, packed.data(), &in, out.data(), &produced, true));
    EXPECT_EQ(out, text);

    // A header claiming a 4 GiB dictionary: the decoder allocates only what the stream can use,
    // and refuses (rather than allocating) when it does not know how much that is.
    packed[1] = packed[2] = packed[3] = packed[4] = 0xFF;
    ASSERT_TRUE(d->BeginStream(&context, text.size()));
    in = packed.size();
    produced = out.size();
    EXPECT_TRUE(d->DecompressStream(context, packed.data(), &in, out.data(), &produced, true));
    EXPECT_EQ(out, text);
    {
        ConsoleCapture console;
        // An expected size of 0 gives the decoder no output length to limit the dictionary by,
        // unlike the 5000 bytes passed above. The capture has to be in place before the refusal is
        // logged.
        ASSERT_TRUE(d->BeginStream(&context, 0));
        in = packed.size();
        produced = out.size();
        EXPECT_FALSE(d->DecompressStream(context, packed.data(), &in, out.data(), &produced, true));
        EXPECT_NE(console.Text().find("dictionary"), std::string::npos);
    }
    d->EndStream(context);

    // Corrupt streams fail without reading past their input.
    Bytes corrupt = Pattern(200, 6, false);
    // 0x5D is a valid first property byte, the one for the usual LZMA settings, so the noise is
    // not turned down on that byte alone.
    corrupt[0] = 0x5D;
    // The earlier context has been ended, so the next stream starts from null like the first one.
    context = nullptr;
    ASSERT_TRUE(d->BeginStream(&context, text.size()));
    in = corrupt.size();
    produced = out.size();
    d->DecompressStream(context, corrupt.data(), &in, out.data(), &produced, true);
    // The size comes back as bytes used, so a value above 200 would mean the decoder went past the
    // input.
    EXPECT_LE(in, corrupt.size());
    d->EndStream(context);
    DestroyDecompressor(d, kMemFile);
}
