// libFuzzer target: mutated archives go through the header and table readers, every node is read
// through the block cache, and the bytes are fed to the converter; raw mutated bytes also go
// straight to the LZ4 and LZMA decoders. Any crash, hang or huge allocation is a failure.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageConverter.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageWriter.h"
#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/FileSystem/FileAdapter.h"
#include "Runtime/FileSystem/FileSystem.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
struct FuzzListener : IArchiveStorageConverterListener
{
    // Returning the result of OpenOutput hands a failed opening back to the converter.
    bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
    {
        // Into memory, recompressed or copied as the input asks.
        return converter.OpenOutput("mem:/fuzz-out", kCompressionLz4, 0x20000);
    }
    bool OnDirectoryRead(ArchiveStorageConverter&, ArchiveStorageReader&) override { return true; }
};

// Opens the bytes as an in-memory archive, then reads from its start and from its nodes. Read
// results are discarded; what counts is that the calls return.
void ReadArchive(const uint8_t* data, size_t size)
{
    ArchiveStorageReader* reader = TARVO_NEW(ArchiveStorageReader, kMemFile)();
    FileEntry entry = MakeMemoryFileEntry(kMemFile, kFileOpenRead, const_cast<uint8_t*>(data), size, false);
    // Zero means success here; otherwise the reads and ReleaseFile are skipped and just the reader
    // is released.
    if (reader->Initialize(entry, 0) == 0)
    {
        std::vector<uint8_t> buffer(256 * 1024);
        uint64_t got = 0;
        // The first bytes feed a legacy node table that arrives with the stream.
        reader->Read(0, 4096, buffer.data(), &got);
        const dynamic_array<ArchiveNode>& nodes = reader->GetNodes();
        // Node counts and sizes come from the input and may be enormous, so at most 16 nodes are
        // visited and no read starts beyond 1 MiB (4 x 256 KiB) into a node. A read that yields
        // nothing must end the node, since done would no longer advance.
        for (size_t i = 0; i < nodes.size() && i < 16; ++i)
            for (uint64_t done = 0; done < nodes[i].size && done < 4 * buffer.size(); done += got)
                if (!reader->Read(nodes[i].offset + done, buffer.size(), buffer.data(), &got) || got == 0)
                    break;
        reader->ReleaseFile();
    }
    reader->Release(kMemFile);
}

void Convert(const uint8_t* data, size_t size)
{
    FuzzListener listener;
    ArchiveStorageConverter converter(&listener, false);
    // The added 1 keeps the step above zero and the pieces to three at most: 10 bytes arrive as 4,
    // 4 and 2. Splitting makes the converter resume in the middle of its input.
    const size_t piece = size / 3 + 1;
    for (size_t at = 0; at < size; at += piece)
        if (converter.Feed(data + at, std::min(piece, size - at)) < 0)
            return;
    converter.Finish(nullptr);
}

// Runs the same bytes through the one-shot call and then the streaming call of one decoder,
// ignoring the decoded output.
void Decode(uint32_t type, const uint8_t* data, size_t size)
{
    IDecompressor* decoder = CreateDecompressor(type, kMemFile);
    std::vector<uint8_t> out(64 * 1024);
    // Both counts are passed by pointer: capacity going in, amount used coming out. Hence the loop
    // below sets them again before each call.
    uint64_t in = size, produced = out.size();
    decoder->Decompress(data, &in, out.data(), &produced);
    void* context = nullptr;
    if (decoder->BeginStream(&context, out.size()))
    {
        for (size_t at = 0; at < size;)
        {
            in = std::min<size_t>(size - at, 1000);
            produced = out.size();
            // The last argument marks the final piece: for 2500 bytes fully consumed in turn, it
            // is true at 2000 + 500. A round that neither consumes nor produces ends the loop,
            // which would otherwise repeat forever.
            if (!decoder->DecompressStream(context, data + at, &in, out.data(), &produced, at + in >= size) ||
                (in == 0 && produced == 0))
                break;
            at += in;
        }
        decoder->EndStream(context);
    }
    DestroyDecompressor(decoder, kMemFile);
}
} // namespace

// Seeds: archives made by the writer (LZ4 chunks, a raw stream, info after the header), each
// prefixed for the reader and the converter.
void WriteSeeds(const char* dir)
{
    // One scratch file serves every layout in turn and is removed at the end.
    const std::string temporary = std::string(dir) + "/archive.tmp-seed";
    int k = 0;
    for (int layout = 0; layout < 3; ++layout)
    {
        ArchiveStorageWriter writer;
        if (!writer.Open(temporary.c_str(), layout == 2) ||
            !writer.BeginBlock(layout == 1, layout == 1 ? kCompressionNone : kCompressionLz4, 1, 4096))
            continue;
        // The text comes to 7445 bytes, so the two nodes below cover it without a gap: 3000 and
        // 4445. It must stay longer than 3000, or the unsigned subtraction wraps.
        std::string text;
        for (int i = 0; i < 600; ++i)
            text += "node data " + std::to_string(i % 17) + " ";
        writer.AddData(text.data(), text.size());
        writer.AddNode("a.assets", 4, 0, 3000);
        writer.AddNode("b/c", 0, 3000, text.size() - 3000);
        if (!writer.Finalize(nullptr))
            continue;
        std::vector<uint8_t> bytes;
        if (FILE* f = fopen(temporary.c_str(), "rb"))
        {
            // An int, so that the byte 0xFF stays distinct from EOF.
            int c;
            while ((c = fgetc(f)) != EOF)
                bytes.push_back(uint8_t(c));
            fclose(f);
        }
        // The prefix is the selector byte of LLVMFuzzerTestOneInput: 0 leads to ReadArchive and 1
        // to Convert.
        for (uint8_t mode : {uint8_t(0), uint8_t(1)})
            if (FILE* f = fopen((std::string(dir) + "/archive-seed" + std::to_string(k++)).c_str(), "wb"))
            {
                fputc(mode, f);
                fwrite(bytes.data(), 1, bytes.size(), f);
                fclose(f);
            }
    }
    remove(temporary.c_str());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Runs on the first input only. The memory file system has to be acquired before Convert,
    // whose listener opens its output under mem:/.
    static bool once = []
    {
        GetFileSystem().AcquireMemoryFileSystem();
        if (const char* dir = getenv("TARVO_FUZZ_WRITE_SEEDS"))
            WriteSeeds(dir);
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    const uint8_t* body = data + 1;
    const size_t n = size - 1;
    // The first byte picks the target and is not passed on; the remainder makes every value valid,
    // so 6 selects LZMA like 2.
    switch (data[0] % 4)
    {
    case 0:
        ReadArchive(body, n);
        break;
    case 1:
        Convert(body, n);
        break;
    case 2:
        Decode(kCompressionLzma, body, n);
        break;
    default:
        Decode(kCompressionLz4, body, n);
        break;
    }
    return 0;
}
