// Loading every object of a 100 MB serialized file of 100,000 small objects, plain and
// version-tolerant reader, against the raw read time of the same file.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/FileEntry.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Writes a temporary file of many small objects on first use, then times a raw read of it and a
// full load with each of two readers. LoadAll opens the file anew on every iteration, passes all
// its entries through one BenchTarget and checks that the expected reader was chosen. It reports
// its mean time as a multiple of the best raw read. BenchFile and RawReadSeconds keep their
// results in statics, so the benchmarks may run in any order.
constexpr int kObjectCount = 100000;
// 240 floats are 960 bytes, so the samples alone make 96 MB over 100,000 objects.
constexpr int kFloatsPerObject = 240;

struct BenchObject
{
    int32_t id = 0;
    uint32_t flags = 0;
    float weight = 0;
    int64_t stamp = 0;
    std::string name;
    std::vector<float> samples;
    static const char* GetTypeString() { return "BenchObject"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(id, "m_ID");
        t.Transfer(flags, "m_Flags");
        t.Transfer(weight, "m_Weight");
        t.Transfer(stamp, "m_Stamp");
        t.Transfer(name, "m_Name");
        t.Transfer(samples, "m_Samples");
    }
};

// Has one Read overload for each kind of reader, all filling the same object. className goes into
// both the generated type tree and the root transfer, so changing it alters the two together.
class BenchTarget : public SerializedObjectTarget
{
  public:
    BenchObject object;
    const char* className = "BenchObject";
    const char* GetClassName() const override { return className; }
    void GenerateTypeTree(TypeTree& tree, uint32_t flags) override
    {
        ::GenerateTypeTree(object, className, tree, flags);
    }
    void Read(BinaryStreamReader& r) override { r.TransferRoot(object, className); }
    void Read(SwappedBinaryStreamReader& r) override { r.TransferRoot(object, className); }
    void Read(VersionTolerantReader& r) override { r.TransferRoot(object, className); }
};

// An empty path means that the file has not been written yet. The process ID in the name keeps
// benchmark processes running side by side from sharing a file.
const std::string& BenchFile()
{
    static std::string path;
    if (path.empty())
    {
        path = "/tmp/tarvo-serialization-bench-" + std::to_string(getpid()) + ".assets";
        SerializedFileWriter writer;
        BenchObject o;
        o.samples.resize(kFloatsPerObject);
        for (int i = 0; i < kObjectCount; ++i)
        {
            o.id = i;
            o.flags = static_cast<uint32_t>(i * 7);
            o.weight = static_cast<float>(i) * 0.5f;
            o.stamp = int64_t(i) << 20;
            o.name = "object_" + std::to_string(i);
            // Earlier slots are not reset, so the samples fill up as the loop goes on: object 240
            // overwrites slot 0, which object 0 had set.
            o.samples[static_cast<size_t>(i % kFloatsPerObject)] = static_cast<float>(i);
            // Path IDs start at 1, so no object gets ID 0.
            writer.AddObject(i + 1, 1001, o, "BenchObject", 0);
        }
        writer.WriteToFile(path.c_str());
        // The lambda can use path without a capture because path is static, and atexit accepts
        // only a plain function. It is registered after path was constructed, so it runs before
        // path is destroyed.
        atexit([] { unlink(path.c_str()); });
    }
    return path;
}

// The raw read: the whole file in 256 KB reads, nothing parsed.
void ReadWholeFile(std::vector<uint8_t>& buffer)
{
    FileAccessor file;
    file.Open(BenchFile().c_str(), kFileOpenRead);
    const uint64_t length = file.GetSize();
    // Advances by the buffer size, so the buffer must not be empty. The last read is cut to the
    // bytes that remain.
    for (uint64_t p = 0; p < length; p += buffer.size())
    {
        uint64_t read = 0;
        file.ReadAt(p, std::min<uint64_t>(buffer.size(), length - p), buffer.data(), &read);
        benchmark::DoNotOptimize(buffer.data());
    }
    file.Close();
}

// Keeps the fastest of three passes, which filters out disturbances. Zero stands for not measured
// yet.
double RawReadSeconds()
{
    static double best = 0;
    if (best == 0)
    {
        std::vector<uint8_t> buffer(256 * 1024);
        for (int k = 0; k < 3; ++k)
        {
            const auto t0 = std::chrono::steady_clock::now();
            ReadWholeFile(buffer);
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (best == 0 || s < best)
                best = s;
        }
    }
    return best;
}

void LoadAll(benchmark::State& state, bool tolerant)
{
    // Fetched before the raw measurement, so that writing the file does not fall into its first
    // pass.
    const std::string& path = BenchFile();
    const double raw = RawReadSeconds();
    double total = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        SerializedFile* file = TARVO_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
        if (file->OpenForReading(path.c_str(), 0) != 0)
        {
            state.SkipWithError("open failed");
            file->Release();
            return;
        }
        BenchTarget target;
        // Another root type name makes the stored tree differ, which selects the tolerant reader.
        if (tolerant)
            target.className = "BenchObjectRenamed";
        bool ok = true;
        for (const SerializedObjectEntry& e : file->GetObjects())
        {
            bool wasTolerant = false;
            file->ReadObject(e.pathID, target, 0, nullptr, &wasTolerant);
            // One object that went through the other reader is enough to clear ok. The error is
            // raised after the clock has been read.
            ok &= wasTolerant == tolerant;
        }
        benchmark::DoNotOptimize(target.object.samples.data());
        // Released before the clock is read, so teardown counts as part of the load.
        file->Release();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!ok)
            state.SkipWithError("wrong reader chosen");
    }
    state.counters["raw_read_ms"] = raw * 1000.0;
    // Mean load time over raw time: 0.6 s in 3 iterations against a raw read of 0.1 s gives 2.0.
    state.counters["share_of_raw_read"] = (total / static_cast<double>(state.iterations())) / raw;
}
} // namespace

static void BM_RawRead(benchmark::State& state)
{
    // Creates the file ahead of the timed loop.
    BenchFile();
    for (auto _ : state)
    {
        std::vector<uint8_t> buffer(256 * 1024);
        ReadWholeFile(buffer);
    }
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_LoadAllPlain(benchmark::State& state)
{
    LoadAll(state, false);
}
BENCHMARK(BM_LoadAllPlain)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_LoadAllVersionTolerant(benchmark::State& state)
{
    LoadAll(state, true);
}
BENCHMARK(BM_LoadAllVersionTolerant)->Unit(benchmark::kMillisecond)->Iterations(3);
