// Sequential reading of a 256 MB file through the block cache and the asynchronous reads, beside
// the raw read rate: an in-process read() loop over the same file into one reused buffer, with a
// warm page cache. Compare times (or bytes_per_second).
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/AsyncReadManager.h"
#include "Runtime/FileSystem/CachedBlockReader.h"
#include "Runtime/Serialization/TransferStream.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr uint64_t kFileSize = 256ull << 20;

// Made once on first use, removed when the program ends.
class BenchmarkFile
{
  public:
    BenchmarkFile()
    {
        char pattern[] = "/tmp/tarvo-read-bench-XXXXXX";
        int fd = mkstemp(pattern);
        if (fd < 0)
            return;
        m_Path = pattern;
        std::vector<char> chunk(1 << 20);
        for (size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = static_cast<char>(i * 131);
        for (uint64_t done = 0; done < kFileSize; done += chunk.size())
            if (write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size()))
                break;
        close(fd);
        // Warm the page cache.
        std::vector<char> buffer(1 << 20);
        if (ReadAll(buffer) != kFileSize)
            m_Path.clear();
    }
    ~BenchmarkFile()
    {
        if (!m_Path.empty())
            unlink(m_Path.c_str());
    }
    const std::string& Path() const { return m_Path; }

    // The raw read: the whole file through read() into one reused buffer; the bytes read. With
    // sum, every 8-byte value is added to it, as the value-by-value benchmarks do.
    uint64_t ReadAll(std::vector<char>& buffer, uint64_t* sum = nullptr) const
    {
        const int fd = open(m_Path.c_str(), O_RDONLY);
        if (fd < 0)
            return 0;
        uint64_t total = 0;
        for (;;)
        {
            const ssize_t n = read(fd, buffer.data(), buffer.size());
            if (n <= 0)
                break;
            benchmark::DoNotOptimize(buffer.data());
            if (sum != nullptr)
                for (ssize_t at = 0; at + 8 <= n; at += 8)
                {
                    uint64_t v;
                    memcpy(&v, buffer.data() + at, sizeof(v));
                    *sum += v;
                }
            total += static_cast<uint64_t>(n);
        }
        close(fd);
        return total;
    }

  private:
    std::string m_Path;
};

const BenchmarkFile& File()
{
    static BenchmarkFile file;
    return file;
}

const std::string& FilePath()
{
    return File().Path();
}

// Baseline of every benchmark below: reads of 1 MB, as the block cache's large reads use.
void BM_RawReadBaseline(benchmark::State& state)
{
    std::vector<char> buffer(1 << 20);
    for (auto _ : state)
        if (File().ReadAll(buffer) != kFileSize)
            state.SkipWithError("read failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_RawReadBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline of the value-by-value reads: the raw read plus the same sum of every 8-byte value, so
// the ratio shows what the block cache adds, not the cost of the loop that uses the values.
void BM_RawReadSumBaseline(benchmark::State& state)
{
    std::vector<char> buffer(1 << 20);
    for (auto _ : state)
    {
        uint64_t sum = 0;
        if (File().ReadAll(buffer, &sum) != kFileSize)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_RawReadSumBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

// Large reads (arrays, typeless data): whole blocks go straight from the file.
void BM_CachedBlockReaderLargeReads(benchmark::State& state)
{
    CreateAsyncReadManager();
    std::vector<uint8_t> buffer(1 << 20);
    for (auto _ : state)
    {
        FileCacherRead cacher(kMemFile, FilePath().c_str(), 7168, false);
        CachedBlockReader reader;
        reader.Begin(cacher, 0, kFileSize);
        for (uint64_t done = 0; done < kFileSize; done += buffer.size())
            reader.ReadLarge(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(reader.End());
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_CachedBlockReaderLargeReads)->Unit(benchmark::kMillisecond)->UseRealTime();

// The values of a serialized object's fixed-layout fields, one Transfer call each as an engine
// record (a vector, a colour, a bounding box) has: eight 8-byte values per record.
struct ValueRecord
{
    uint64_t a, b, c, d, e, f, g, h;
    static const char* GetTypeString() { return "ValueRecord"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(a, "a");
        t.Transfer(b, "b");
        t.Transfer(c, "c");
        t.Transfer(d, "d");
        t.Transfer(e, "e");
        t.Transfer(f, "f");
        t.Transfer(g, "g");
        t.Transfer(h, "h");
    }
    uint64_t Sum() const { return a + b + c + d + e + f + g + h; }
};

// Value by value as objects are read: every byte passes through the block slots, and the stream
// reader reads each record of fixed layout with one bounds check (a record across a block
// boundary takes the checked path). Arguments: block size, read-ahead of the next block on the
// read thread.
void BM_CachedBlockReaderValues(benchmark::State& state)
{
    CreateAsyncReadManager();
    const uint64_t blockSize = static_cast<uint64_t>(state.range(0));
    const bool readAhead = state.range(1) != 0;
    for (auto _ : state)
    {
        FileCacherRead cacher(kMemFile, FilePath().c_str(), blockSize, readAhead);
        BinaryStreamReader reader(0);
        reader.GetCursor().Begin(cacher, 0, kFileSize);
        uint64_t sum = 0;
        ValueRecord record;
        for (uint64_t done = 0; done < kFileSize; done += sizeof(record))
        {
            reader.Transfer(record, "record");
            sum += record.Sum();
        }
        benchmark::DoNotOptimize(sum);
        reader.GetCursor().End();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_CachedBlockReaderValues)
    ->Args({7168, 0})
    ->Args({7168, 1})
    ->Args({1 << 20, 0})
    ->Args({1 << 20, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The cursor alone, one checked 8-byte read at a time (scalars outside records).
void BM_CachedBlockReaderSingleValues(benchmark::State& state)
{
    CreateAsyncReadManager();
    for (auto _ : state)
    {
        FileCacherRead cacher(kMemFile, FilePath().c_str(), 7168, false);
        CachedBlockReader reader;
        reader.Begin(cacher, 0, kFileSize);
        uint64_t sum = 0;
        for (uint64_t done = 0; done < kFileSize; done += 8)
        {
            uint64_t v;
            reader.Read(v);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
        reader.End();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_CachedBlockReaderSingleValues)->Unit(benchmark::kMillisecond)->UseRealTime();

// Queued reads of 1 MB, two in flight.
void BM_AsyncReadsSequential(benchmark::State& state)
{
    CreateAsyncReadManager();
    AsyncReadManager& manager = *GetAsyncReadManager();
    const uint64_t chunk = 1 << 20;
    std::vector<uint8_t> buffers[2] = {std::vector<uint8_t>(chunk), std::vector<uint8_t>(chunk)};
    bool ok = true;
    for (auto _ : state)
    {
        AsyncReadRequest requests[2];
        uint64_t next = 0;
        for (int i = 0; i < 2; ++i, next += chunk)
        {
            requests[i].fileName = FilePath();
            requests[i].buffer = buffers[i].data();
            requests[i].size = chunk;
            requests[i].offset = next;
            manager.Request(requests[i]);
        }
        for (uint64_t done = 0; done < kFileSize; done += chunk)
        {
            AsyncReadRequest& r = requests[(done / chunk) % 2];
            manager.Wait(r);
            ok &= r.status.load() == ReadDone;
            benchmark::DoNotOptimize(static_cast<uint8_t*>(r.buffer)[0]);
            if (next < kFileSize)
            {
                r.offset = next;
                next += chunk;
                manager.Request(r);
            }
        }
    }
    if (!ok)
        state.SkipWithError("read failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_AsyncReadsSequential)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
