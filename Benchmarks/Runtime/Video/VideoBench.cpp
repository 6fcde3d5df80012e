// A tapped track's writes: `AudioSampleRing::Write` of 1,024 stereo frames per call into a ring of
// 128 KiB (the reader keeps pace, so every call writes all, some across the ring's end) against a
// plain memcpy of the same bytes into a ring of the same capacity.
// Serving a 20 MiB region through the "tarvovideo" resource loader (data requests of 8 MiB and
// their pool buffers, the pool warm) against pread of the same 128 KiB chunks into one buffer.
// Figures: release preset, `tarvo_video_bench`.
#include "Platform/AVFoundation/AVFoundation.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Video/AudioSampleRing.h"
#include "Runtime/Video/VideoBufferPool.h"
#include "Runtime/Video/VideoDataProvider.h"
#include "Runtime/Video/VideoResourceLoader.h"

#include <algorithm>
#include <atomic>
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
constexpr uint32_t kRingBytes = 131072;
constexpr uint32_t kFrames = 1024;

void BM_AudioSampleRingWrite(benchmark::State& state)
{
    std::vector<float> storage(kRingBytes / sizeof(float));
    AudioVideoOutput ring;
    ring.ring = storage.data();
    ring.capacityBytes = kRingBytes;
    std::vector<float> samples(kFrames * 2, 0.25f);
    for (auto _ : state)
    {
        const uint32_t written = AudioSampleRing::Write(ring, samples.data(), kFrames * 2, 2);
        benchmark::DoNotOptimize(written);
        ring.readPosition.store(ring.writePosition.load(std::memory_order_relaxed), std::memory_order_relaxed);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AudioSampleRingWrite);

void BM_AudioSampleRingWrite_PlainMemcpy(benchmark::State& state)
{
    std::vector<uint8_t> ring(kRingBytes);
    std::vector<float> samples(kFrames * 2, 0.25f);
    uint32_t write = 0;
    const uint32_t bytes = kFrames * 2 * sizeof(float);
    for (auto _ : state)
    {
        const uint32_t offset = write & (kRingBytes - 1);
        const uint32_t first = std::min(bytes, kRingBytes - offset);
        std::memcpy(ring.data() + offset, samples.data(), first);
        std::memcpy(ring.data(), reinterpret_cast<const uint8_t*>(samples.data()) + first, bytes - first);
        write += bytes;
        benchmark::DoNotOptimize(ring.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AudioSampleRingWrite_PlainMemcpy);

constexpr uint64_t kRegionBytes = uint64_t(20) << 20;

// A 20 MiB file under the temporary folder, removed at exit. Its name lives in a plain array: a
// string would be destroyed before the exit handler that reads it runs (it was registered first).
const char* RegionFile()
{
    static char path[] = "/tmp/tarvo-video-bench-XXXXXX";
    [[maybe_unused]] static const bool made = []
    {
        const int fd = mkstemp(path);
        if (fd < 0)
            return false;
        std::vector<uint8_t> bytes(1 << 20, 0x3C);
        for (uint64_t done = 0; done < kRegionBytes; done += bytes.size())
            if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                break;
        close(fd);
        std::atexit([] { std::remove(path); });
        return true;
    }();
    return path;
}

void BM_VideoResourceLoaderServe20MiB(benchmark::State& state)
{
    VideoDataFileProvider provider;
    if (!provider.Init(RegionFile(), 0, 0))
    {
        state.SkipWithError("no region file");
        return;
    }
    std::atomic<bool> tracksReady{false};
    VideoResourceLoader loader(provider, tracksReady);
    const std::string url = std::string(kVideoCustomScheme) + "://" + RegionFile();
    for (auto _ : state)
    {
        uint64_t offset = 0;
        while (offset < kRegionBytes)
        {
            AVAssetResourceLoadingRequest request(url, false, offset, kRegionBytes - offset);
            loader.ShouldWaitForLoadingOfRequestedResource(request);
            if (request.Received().empty())
                break;
            offset += request.Received().size();
        }
        benchmark::DoNotOptimize(offset);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRegionBytes));
}
BENCHMARK(BM_VideoResourceLoaderServe20MiB)->Unit(benchmark::kMillisecond);

void BM_VideoResourceLoaderServe20MiB_Pread(benchmark::State& state)
{
    const int fd = open(RegionFile(), O_RDONLY | O_CLOEXEC);
    std::vector<uint8_t> chunk(VideoBufferPool::kBufferSize);
    std::vector<uint8_t> answer(size_t(8) << 20);
    for (auto _ : state)
    {
        uint64_t offset = 0;
        while (offset < kRegionBytes)
        {
            const ssize_t n = pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(offset));
            if (n <= 0)
                break;
            // The answer's copy, as the platform takes the served bytes.
            std::memcpy(answer.data() + (offset % answer.size()), chunk.data(), static_cast<size_t>(n));
            offset += static_cast<uint64_t>(n);
        }
        benchmark::DoNotOptimize(offset);
        benchmark::ClobberMemory();
    }
    close(fd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRegionBytes));
}
BENCHMARK(BM_VideoResourceLoaderServe20MiB_Pread)->Unit(benchmark::kMillisecond);
} // namespace
