// Managed allocation against the collector's raw allocation, string conversion throughput, and the
// pause of a full collection over heaps of up to one million small objects.
#define GC_THREADS 1
#define GC_NO_THREAD_REDIRECTS 1
#include "Platform/Qorvex/Runtime.h"

#include <benchmark/benchmark.h>
#include <gc/gc.h>
#include <string>

namespace
{
class Small final : public System::Object
{
    QV_CLASS(Small, System::Object)
  public:
    Small() : a(0), b(nullptr) {}
    int64_t a;
    Small* b;
};
} // namespace
QV_DEFINE_TYPE(Small, "Bench", "Small") {}

namespace
{
void BM_RawGcMalloc(benchmark::State& state)
{
    qv::Start();
    for (auto _ : state)
    {
        void* p = GC_MALLOC(sizeof(Small));
        benchmark::DoNotOptimize(p);
    }
    state.SetLabel("baseline");
}
BENCHMARK(BM_RawGcMalloc);

void BM_ManagedNewSmall(benchmark::State& state)
{
    qv::Start();
    for (auto _ : state)
    {
        qv::Ref<Small> s = qv::New<Small>();
        benchmark::DoNotOptimize(s.get());
    }
    state.SetLabel("vs BM_RawGcMalloc");
}
BENCHMARK(BM_ManagedNewSmall);

std::string MakeText(size_t bytes)
{
    std::string text;
    const char* sample = "Managed text with accents \xC3\xA9\xC3\xA0 and an emoji \xF0\x9F\x98\x80. ";
    while (text.size() < bytes)
        text += sample;
    text.resize(bytes - bytes % 64);
    // Cut back to a whole sample boundary so no sequence is split.
    size_t cut = text.rfind('.');
    text.resize(cut + 1);
    return text;
}

void BM_StringFromUtf8PerMB(benchmark::State& state)
{
    qv::Start();
    std::string text = MakeText(1 << 20);
    for (auto _ : state)
    {
        qv::Ref<System::String> s = System::String::FromUtf8(text);
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_StringFromUtf8PerMB);

void BM_StringToUtf8PerMB(benchmark::State& state)
{
    qv::Start();
    std::string text = MakeText(1 << 20);
    qv::Ref<System::String> s = System::String::FromUtf8(text);
    for (auto _ : state)
    {
        std::string back = s->ToUtf8();
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_StringToUtf8PerMB);

// The pause over heaps from nearly empty to a quarter million live objects: where one marker thread
// beats waking them all.
void BM_FullCollectionLiveObjects(benchmark::State& state)
{
    qv::Start();
    const auto count = int32_t(state.range(0));
    qv::Ref<qv::Array<qv::Ref<Small>>> live = qv::Array<qv::Ref<Small>>::New(count);
    for (int32_t i = 0; i < count; ++i)
        live->Data()[i] = qv::New<Small>();
    qv::Heap::Collect(); // the marker choice follows the previous collection
    for (auto _ : state)
        qv::Heap::Collect();
    benchmark::DoNotOptimize(live.get());
    state.SetLabel("pause per full collection");
}
BENCHMARK(BM_FullCollectionLiveObjects)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(250000)
    ->Arg(500000)
    ->Unit(benchmark::kMicrosecond);

void BM_FullCollectionOneMillionObjects(benchmark::State& state)
{
    qv::Start();
    constexpr int32_t kCount = 1000000;
    qv::Ref<qv::Array<qv::Ref<Small>>> live = qv::Array<qv::Ref<Small>>::New(kCount);
    for (int32_t i = 0; i < kCount; ++i)
        live->Data()[i] = qv::New<Small>();
    for (auto _ : state)
        qv::Heap::Collect();
    benchmark::DoNotOptimize(live.get());
    state.SetLabel("pause per full collection");
}
BENCHMARK(BM_FullCollectionOneMillionObjects)->Unit(benchmark::kMillisecond);
} // namespace
