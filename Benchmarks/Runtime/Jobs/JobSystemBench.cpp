// Job system overhead and scaling. Figures: release preset, `tarvo_jobs_bench`.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Jobs/Jobs.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace
{
// Ties the job system's lifetime to one benchmark run: a benchmark that schedules jobs declares
// this first, so the system exists before any fence is used and is destroyed after the last wait.
// The one-thread baseline goes without it and runs the same SmallItem over the same data as the
// jobs do.
struct JobSystemScope
{
    JobSystemScope() { CreateJobSystem(); }
    ~JobSystemScope() { DestroyJobSystem(); }
};

void EmptyJob(void*) {}

// Schedule + complete of one empty job, in microseconds per job.
void BM_EmptyJobScheduleAndComplete(benchmark::State& state)
{
    JobSystemScope jobs;
    JobFence fence;
    for (auto _ : state)
    {
        ScheduleJob(fence, &EmptyJob, nullptr);
        WaitForJobFence(fence);
    }
    state.SetItemsProcessed(state.iterations());
}
// Wall-clock time is used because the main thread's CPU time would miss work done on the workers.
BENCHMARK(BM_EmptyJobScheduleAndComplete)->Unit(benchmark::kMicrosecond)->UseRealTime();

const unsigned kItems = 1000000;

struct ParallelForData
{
    std::vector<float> input;
    std::vector<float> output;
    // One entry per job index, filled by ConfigureBlockRanges before scheduling and only read
    // while jobs run.
    BlockRange ranges[kMaxJobsForBlocks];
};

// Reads and writes element i alone, so jobs on separate ranges need no locking.
inline void SmallItem(ParallelForData* data, size_t i)
{
    const float x = data->input[i];
    data->output[i] = std::sqrt(x * x + 1.0f) * 0.5f + x;
}

void RangeJob(void* userData, unsigned index)
{
    ParallelForData* data = static_cast<ParallelForData*>(userData);
    const BlockRange& range = data->ranges[index];
    for (size_t i = range.start; i < range.start + range.count; ++i)
        SmallItem(data, i);
}

ParallelForData* MakeData()
{
    ParallelForData* data = new ParallelForData();
    data->input.resize(kItems);
    data->output.resize(kItems);
    // Inputs cycle through 0 to 9.99; item 1234 gets 234 * 0.01 = 2.34.
    for (unsigned i = 0; i < kItems; ++i)
        data->input[i] = static_cast<float>(i % 1000) * 0.01f;
    return data;
}

// One million small items on one thread: the baseline of the speed-up.
void BM_ParallelFor1M_OneThread(benchmark::State& state)
{
    ParallelForData* data = MakeData();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kItems; ++i)
            SmallItem(data, i);
        benchmark::DoNotOptimize(data->output.data());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
    delete data;
}
BENCHMARK(BM_ParallelFor1M_OneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same items as a for-each over block ranges on every worker plus the waiting main thread.
void BM_ParallelFor1M_Jobs(benchmark::State& state)
{
    JobSystemScope jobs;
    ParallelForData* data = MakeData();
    // The returned count must also be the for-each count, since RangeJob uses its index to pick a
    // range.
    const int jobCount = ConfigureBlockRanges(data->ranges, static_cast<int>(kItems), 1024);
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEach(fence, &RangeJob, data, static_cast<unsigned>(jobCount), nullptr);
        // Every iteration waits here, so no job still uses the data when it is deleted after the
        // loop.
        WaitForJobFence(fence);
        benchmark::DoNotOptimize(data->output.data());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
    state.counters["workers"] = GetJobWorkerCount();
    state.counters["jobs"] = jobCount;
    delete data;
}
BENCHMARK(BM_ParallelFor1M_Jobs)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
