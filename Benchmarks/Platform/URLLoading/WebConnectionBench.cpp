// 64 MB from a loopback server through a web connection against a bare libcurl easy transfer.
#include "Platform/URLLoading/WebConnection.h"
#include "Tests/Platform/URLLoading/LoopbackServer.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <curl/curl.h>

namespace
{
constexpr size_t kBodyBytes = 64u << 20;

// Both statics are built on the first call and shared by the two benchmarks. The response is
// declared first so that it is destroyed after the server whose handler returns it.
LoopbackServer& Server()
{
    static const std::string s_Response = HttpResponse(200, "OK", std::string(kBodyBytes, 'b'));
    static LoopbackServer s_Server([](const LoopbackRequest&) { return s_Response; });
    return s_Server;
}

struct Counter
{
    std::atomic<uint64_t> bytes{0};
};

// The first argument is the counter given to TarvoWebConnectionCreate. Relaxed order is enough for
// a plain sum that is read after the wait.
void CountData(void* udata, const void*, int32_t length, int32_t)
{
    static_cast<Counter*>(udata)->bytes.fetch_add(static_cast<uint64_t>(length), std::memory_order_relaxed);
}

void BM_WebConnection64MB(benchmark::State& state)
{
    // Asking for the URL here also builds the server and its 64 MB response before timing starts.
    const std::string url = Server().URL("/big");
    SetWebConnectionCallbacks({nullptr, &CountData, nullptr, nullptr, nullptr});
    for (auto _ : state)
    {
        // A fresh counter per transfer keeps the size check exact, and its scope outlasts the
        // connection that points to it.
        Counter counter;
        WebConnection* c = TarvoWebConnectionCreate(&counter, "GET", nullptr, url.c_str());
        TarvoWebConnectionStart(c, nullptr, 0, false, ~0ull);
        // The wait must come before the destroy and before the count is read, or the transfer
        // could still be running.
        TarvoWebConnectionWait(c);
        TarvoWebConnectionDestroy(c);
        if (counter.bytes.load() != kBodyBytes)
            state.SkipWithError("short transfer");
    }
    SetWebConnectionCallbacks({});
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodyBytes));
}
// Wall time is used because CPU time of the benchmark thread would miss work done on other threads
// and time spent waiting.
BENCHMARK(BM_WebConnection64MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// libcurl treats any return value other than the number of bytes offered as a write error and ends
// the transfer. A plain integer suffices, as curl_easy_perform calls this on its own thread.
size_t CountCurlData(char*, size_t size, size_t count, void* user)
{
    *static_cast<uint64_t*>(user) += size * count;
    return size * count;
}

void BM_WebBaselineCurlEasy64MB(benchmark::State& state)
{
    const std::string url = Server().URL("/big");
    curl_global_init(CURL_GLOBAL_DEFAULT);
    for (auto _ : state)
    {
        uint64_t bytes = 0;
        // A new handle per pass starts with an empty connection cache, so connecting is part of
        // each measured transfer.
        CURL* handle = curl_easy_init();
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CountCurlData);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &bytes);
        curl_easy_perform(handle);
        curl_easy_cleanup(handle);
        if (bytes != kBodyBytes)
            state.SkipWithError("short transfer");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodyBytes));
}
BENCHMARK(BM_WebBaselineCurlEasy64MB)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
