// Reading every node of a large LZ4 archive made by the archive writer: one thread in order,
// eight threads in order over their share, eight threads over the nodes in random order. Each
// iteration starts from a fresh reader (cold block cache); the counter decompressions_per_block
// shows that every block is decompressed once. BM_Lz4DecompressBlocks is the back end alone over
// the same blocks in memory (compare its bytes_per_second with `lz4 -d` by hand).
// The archive holds TARVO_ARCHIVE_BENCH_MB megabytes (default 16 for CI; 256 by hand).
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageWriter.h"
#include "Runtime/FileSystem/Compression/Compression.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr uint32_t kBlockSize = 128 * 1024;
constexpr uint64_t kNodeSize = 4 * kBlockSize; // nodes hold whole blocks
// Half a block, so the in-order runs ask for every block in two separate reads, and the second has
// to be served without decompressing again.
constexpr size_t kPiece = 64 * 1024;

// Text that does not parse gives 0, which the max raises to 1 MiB. The default of 16 becomes 16 <<
// 20 = 16777216 bytes, or 32 nodes.
uint64_t ArchiveBytes()
{
    const char* mb = getenv("TARVO_ARCHIVE_BENCH_MB");
    const uint64_t n = mb ? strtoull(mb, nullptr, 10) : 16;
    return std::max<uint64_t>(1, n) << 20;
}

// Game-like data: runs of repeated words with some noise between them.
void FillChunk(std::vector<uint8_t>& chunk, uint32_t seed)
{
    static const char* words[] = {"transform ", "position ", "m_Name ", "texture ", "0.0 ", "1.0 ", "mesh "};
    // The content depends on the seed alone. Nodes differ from each other, yet the same node
    // number gives the same bytes in the archive, in the LZ4 run and in the dump.
    uint32_t x = seed * 2654435761u + 1;
    size_t i = 0;
    while (i < chunk.size())
    {
        x = x * 1664525u + 1013904223u;
        // Looks at the top four bits: 3 of their 16 values emit one noise byte, the other 13 a
        // whole word. A word is cut off where the chunk ends.
        if ((x >> 28) < 3)
            chunk[i++] = uint8_t(x >> 16);
        else
            for (const char* w = words[(x >> 20) % 7]; *w && i < chunk.size(); ++w)
                chunk[i++] = uint8_t(*w);
    }
}

// Writes the archive in the constructor and removes it in the destructor. Any failed step returns
// early and leaves m_Ok false, so users must check Ok() before they open the path.
class BenchmarkArchive
{
  public:
    BenchmarkArchive()
    {
        char pattern[] = "/tmp/tarvo-archive-bench-XXXXXX";
        // mkstemp creates the file and writes the unique name into pattern. The descriptor is
        // closed at once because the writer opens the file by path.
        const int fd = mkstemp(pattern);
        if (fd < 0)
            return;
        close(fd);
        // Set before the writer can fail, so the destructor also deletes a half-written file.
        m_Path = pattern;
        ArchiveStorageWriter writer;
        if (!writer.Open(m_Path.c_str(), false) || !writer.BeginBlock(false, kCompressionLz4, 1, kBlockSize))
            return;
        std::vector<uint8_t> chunk(kNodeSize);
        const uint64_t nodes = ArchiveBytes() / kNodeSize;
        for (uint64_t n = 0; n < nodes; ++n)
        {
            FillChunk(chunk, uint32_t(n));
            const std::string name = "node" + std::to_string(n);
            // AddData appends exactly kNodeSize bytes each time, so node n starts at n * kNodeSize
            // in the uncompressed data. The two calls must stay in step.
            if (!writer.AddData(chunk.data(), chunk.size()) ||
                !writer.AddNode(name.c_str(), 0, n * kNodeSize, kNodeSize))
                return;
        }
        if (!writer.Finalize(nullptr))
            return;
        m_Ok = true;
    }
    ~BenchmarkArchive()
    {
        if (!m_Path.empty())
            unlink(m_Path.c_str());
    }
    bool Ok() const { return m_Ok; }
    const std::string& Path() const { return m_Path; }

  private:
    std::string m_Path;
    bool m_Ok = false;
};

// Built on first use and shared by all archive benchmarks, so the file is written once per process
// and deleted at normal exit.
BenchmarkArchive& Archive()
{
    static BenchmarkArchive archive;
    return archive;
}

// Returns a reader that the caller must release with kMemFile, or null after the state has been
// marked as skipped, in which case the caller has to leave its loop.
ArchiveStorageReader* OpenReader(benchmark::State& state)
{
    if (!Archive().Ok())
    {
        state.SkipWithError("could not write the benchmark archive");
        return nullptr;
    }
    ArchiveStorageReader* reader = TARVO_NEW(ArchiveStorageReader, kMemFile)();
    if (reader->OpenArchive(Archive().Path().c_str(), 0) != 0)
    {
        reader->Release(kMemFile);
        state.SkipWithError("could not open the benchmark archive");
        return nullptr;
    }
    return reader;
}

// Reads the node piece by piece into the same buffer, which must hold at least piece bytes. A
// short read counts as a failure; that also guarantees that done moves forward on each pass.
bool ReadNode(ArchiveStorageReader& reader, const ArchiveNode& node, std::vector<uint8_t>& buffer, size_t piece)
{
    for (uint64_t done = 0; done < node.size;)
    {
        uint64_t got = 0;
        const uint64_t want = std::min<uint64_t>(piece, node.size - done);
        if (!reader.Read(node.offset + done, want, buffer.data(), &got) || got != want)
            return false;
        benchmark::DoNotOptimize(buffer.data());
        done += got;
    }
    return true;
}

enum ReadOrder
{
    kInOrder,
    kRandomOrder,
};

void RunRead(benchmark::State& state, int threads, ReadOrder order)
{
    uint64_t bytes = 0, decompressions = 0, blocks = 0;
    for (auto _ : state)
    {
        // Opening the archive and preparing the order stay out of the measured time.
        state.PauseTiming();
        ArchiveStorageReader* reader = OpenReader(state);
        if (reader == nullptr)
            return;
        const dynamic_array<ArchiveNode>& nodes = reader->GetNodes();
        std::vector<size_t> orderOfNodes(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i)
            orderOfNodes[i] = i;
        if (order == kRandomOrder)
        {
            // A Fisher-Yates shuffle from the back, with a fixed seed so that each iteration uses
            // the same order. With 32 nodes the first step swaps slot 31 with one of slots 0 to
            // 31.
            uint32_t x = 12345;
            for (size_t i = orderOfNodes.size(); i > 1; --i)
            {
                x = x * 1664525u + 1013904223u;
                std::swap(orderOfNodes[i - 1], orderOfNodes[x % i]);
            }
        }
        state.ResumeTiming();
        std::atomic<bool> failed{false};
        // Shared ticket counter of the random runs: each next++ hands an index to exactly one
        // thread, and a thread stops when its ticket is past the last node.
        std::atomic<size_t> next{0};
        auto work = [&](int t)
        {
            // Each thread has its own buffer, as large as the biggest piece it will ask for.
            std::vector<uint8_t> buffer(order == kRandomOrder ? kNodeSize : kPiece);
            if (order == kRandomOrder)
            {
                // Threads take whole nodes in random order, each read in one call.
                for (size_t i = next++; i < orderOfNodes.size(); i = next++)
                    if (!ReadNode(*reader, nodes[orderOfNodes[i]], buffer, kNodeSize))
                        failed = true;
                return;
            }
            // Neighbouring shares meet without gap or overlap, even when the division is uneven.
            // With 32 nodes and 8 threads, t = 3 reads nodes 12 to 15; with 2 nodes it reads node
            // 0, and t = 2 gets an empty range.
            const size_t begin = nodes.size() * t / threads, end = nodes.size() * (t + 1) / threads;
            for (size_t i = begin; i < end; ++i)
                if (!ReadNode(*reader, nodes[i], buffer, kPiece))
                    failed = true;
        };
        // The single-threaded run stays on the calling thread, so it pays no thread start.
        if (threads == 1)
            work(0);
        else
        {
            std::vector<std::thread> pool;
            for (int t = 0; t < threads; ++t)
                pool.emplace_back(work, t);
            for (std::thread& t : pool)
                t.join();
        }
        // All workers have been joined by now, so the counters below are final and the reader can
        // be taken down outside the timing.
        state.PauseTiming();
        if (failed)
            state.SkipWithError("a read failed");
        bytes += reader->GetUncompressedSize();
        decompressions += reader->GetDecompressionCount();
        blocks += reader->GetBlocksInfo().blocks.size();
        reader->ReleaseFile();
        reader->Release(kMemFile);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(bytes));
    // The test avoids dividing zero by zero when no blocks were counted.
    state.counters["decompressions_per_block"] = blocks ? double(decompressions) / double(blocks) : 0.0;
}

void BM_ArchiveReadAllNodes_InOrder(benchmark::State& state)
{
    RunRead(state, 1, kInOrder);
}
void BM_ArchiveReadAllNodes_InOrder8Threads(benchmark::State& state)
{
    RunRead(state, 8, kInOrder);
}
void BM_ArchiveReadAllNodes_RandomOrder8Threads(benchmark::State& state)
{
    RunRead(state, 8, kRandomOrder);
}
BENCHMARK(BM_ArchiveReadAllNodes_InOrder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArchiveReadAllNodes_InOrder8Threads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArchiveReadAllNodes_RandomOrder8Threads)->Unit(benchmark::kMillisecond)->UseRealTime();

// The LZ4 back end alone: every block of the same data, compressed in memory, decompressed once.
void BM_Lz4DecompressBlocks(benchmark::State& state)
{
    ICompressor* compressor = CreateCompressor(kCompressionLz4, kMemFile);
    IDecompressor* decompressor = CreateDecompressor(kCompressionLz4, kMemFile);
    std::vector<std::vector<uint8_t>> blocks;
    // packed has room for the worst case of one block, so even data that does not shrink fits.
    std::vector<uint8_t> chunk(kNodeSize), packed(compressor->GetMaxCompressedSize(kBlockSize));
    for (uint64_t n = 0; n < ArchiveBytes() / kNodeSize; ++n)
    {
        FillChunk(chunk, uint32_t(n));
        for (uint64_t at = 0; at < kNodeSize; at += kBlockSize)
        {
            // Passed by pointer: it goes in as the capacity of packed and comes back as the
            // compressed length, so it has to be reset for each block.
            uint64_t size = packed.size();
            compressor->Compress(chunk.data() + at, kBlockSize, packed.data(), &size, 1);
            blocks.emplace_back(packed.begin(), packed.begin() + size);
        }
    }
    if (getenv("TARVO_ARCHIVE_BENCH_DUMP"))
    {
        // The uncompressed data for the comparison with the command-line tool.
        if (FILE* f = fopen(getenv("TARVO_ARCHIVE_BENCH_DUMP"), "wb"))
        {
            for (uint64_t n = 0; n < ArchiveBytes() / kNodeSize; ++n)
            {
                FillChunk(chunk, uint32_t(n));
                fwrite(chunk.data(), 1, chunk.size(), f);
            }
            fclose(f);
        }
    }
    std::vector<uint8_t> out(kBlockSize);
    for (auto _ : state)
        for (const std::vector<uint8_t>& block : blocks)
        {
            // Both are passed by pointer as well, so they are set afresh per block instead of
            // carrying over what the previous call left in them.
            uint64_t in = block.size(), produced = out.size();
            if (!decompressor->Decompress(block.data(), &in, out.data(), &produced))
                state.SkipWithError("decompression failed");
            benchmark::DoNotOptimize(out.data());
        }
    // Counts uncompressed bytes, as RunRead does. At the default size that is 128 blocks * 131072
    // = 16777216 bytes per iteration.
    state.SetBytesProcessed(int64_t(state.iterations() * blocks.size() * kBlockSize));
    DestroyCompressor(compressor, kMemFile);
    DestroyDecompressor(decompressor, kMemFile);
}
BENCHMARK(BM_Lz4DecompressBlocks)->Unit(benchmark::kMillisecond);
} // namespace
