// 64 MiB from the loopback server through a web request (start, poll until done, copy the body as
// WWW.bytes does) against a bare libcurl easy transfer of the same body into a growing buffer:
// what the connection layer, the handlers and the locked buffer cost over the library itself.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Runtime/Web/WebRequestBase.h"
#include "Tests/Platform/URLLoading/LoopbackServer.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <curl/curl.h>
#include <thread>
#include <vector>

namespace
{
constexpr size_t kBodyBytes = 64u << 20;

LoopbackServer& Server()
{
    static const std::string s_Response = HttpResponse(200, "OK", std::string(kBodyBytes, 'b'));
    static LoopbackServer s_Server([](const LoopbackRequest&) { return s_Response; });
    return s_Server;
}

void BM_WWWBytes64MiB(benchmark::State& state)
{
    const std::string url = Server().URL("/big");
    for (auto _ : state)
    {
        WWW* www = WWW::Create(url.c_str(), nullptr, -1, WWWHeaders(), false, 0, 0, 0);
        while (!www->IsDone())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::vector<uint8_t> bytes = www->CopyData();
        if (bytes.size() != kBodyBytes || www->GetError() != nullptr)
            state.SkipWithError("the body did not arrive whole");
        benchmark::DoNotOptimize(bytes.data());
        www->Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodyBytes));
}
BENCHMARK(BM_WWWBytes64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::FixedIterations(5));

size_t AppendBody(char* data, size_t size, size_t count, void* user)
{
    std::vector<uint8_t>& body = *static_cast<std::vector<uint8_t>*>(user);
    body.insert(body.end(), data, data + size * count);
    return size * count;
}

void BM_CurlEasy64MiB(benchmark::State& state)
{
    const std::string url = Server().URL("/big");
    curl_global_init(CURL_GLOBAL_DEFAULT);
    for (auto _ : state)
    {
        std::vector<uint8_t> body;
        CURL* handle = curl_easy_init();
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
        const CURLcode result = curl_easy_perform(handle);
        curl_easy_cleanup(handle);
        if (result != CURLE_OK || body.size() != kBodyBytes)
            state.SkipWithError("the body did not arrive whole");
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodyBytes));
}
BENCHMARK(BM_CurlEasy64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::FixedIterations(5));
} // namespace
