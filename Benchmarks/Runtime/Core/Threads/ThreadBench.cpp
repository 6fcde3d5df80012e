// Threaded stream buffer throughput between two threads, against memcpy of the same bytes on
// one thread (the bandwidth baseline): compare bytes_per_second of BM_ThreadedStreamBuffer with
// BM_ThreadedStreamBufferBaselineMemcpy.
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
constexpr size_t kRingSize = 1024 * 1024;
// 64 times the ring size, so the data cannot fit at once and both threads have to go round the
// ring many times.
constexpr size_t kTotalBytes = 64 * 1024 * 1024;

void BM_ThreadedStreamBuffer(benchmark::State& state)
{
    // Must divide kTotalBytes exactly so that the loops move the stated number of bytes: 256 gives
    // 262144 chunks, 4096 gives 16384.
    const uint32_t chunk = static_cast<uint32_t>(state.range(0));
    std::vector<char> source(chunk, 7), destination(chunk);
    for (auto _ : state)
    {
        // A new stream and a new reader thread per iteration, so their start-up is part of the
        // time, spread over 64 MiB.
        ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, kRingSize);
        std::thread reader(
            [&]
            {
                for (size_t done = 0; done < kTotalBytes; done += chunk)
                {
                    // Size and last argument match the WriteValue call, and both loops run the
                    // same number of times, so each write has its read.
                    stream.ReadValue(destination.data(), chunk, 16);
                    stream.ReleaseReadData();
                }
            });
        for (size_t done = 0; done < kTotalBytes; done += chunk)
        {
            stream.WriteValue(source.data(), chunk, 16);
            // Signalled after every chunk rather than in batches, so the small chunk size shows
            // the signalling cost most.
            stream.SendWriteSignal();
        }
        // The lambda captures stream and destination by reference, so the reader must finish
        // before either is touched or destroyed.
        reader.join();
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kTotalBytes));
}
BENCHMARK(BM_ThreadedStreamBuffer)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes copied into a ring and out again on one thread.
void BM_ThreadedStreamBufferBaselineMemcpy(benchmark::State& state)
{
    const size_t chunk = static_cast<size_t>(state.range(0));
    std::vector<char> source(chunk, 7), destination(chunk), ring(kRingSize);
    for (auto _ : state)
    {
        size_t offset = 0;
        for (size_t done = 0; done < kTotalBytes; done += chunk)
        {
            // Starts over when the next chunk would cross the end. With 4096-byte chunks, 256 of
            // them fill the ring exactly and the next one goes to offset 0.
            if (offset + chunk > kRingSize)
                offset = 0;
            memcpy(ring.data() + offset, source.data(), chunk);
            memcpy(destination.data(), ring.data() + offset, chunk);
            offset += chunk;
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kTotalBytes));
}
BENCHMARK(BM_ThreadedStreamBufferBaselineMemcpy)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
