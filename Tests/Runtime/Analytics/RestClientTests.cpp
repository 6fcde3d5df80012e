/*
 * Checks the parsing of HTTP answers, the request cycle of WWWRestClient and the downloaders that
 * receive its data. A client gets a downloader and a URL, is started, and must then be polled on
 * the same thread; the poll passes the end on to the downloader and lets the request go. Requests
 * run against a loopback server inside the test process. After each fixture test no request may be
 * left alive, which also covers cancelled ones.
 */
#include "Runtime/Analytics/RestClient.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/Web/WebRequestBase.h"
#include "Tests/Platform/URLLoading/LoopbackServer.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

using namespace TarvoEngine::CloudWebService;

namespace
{
// Polls as the main-thread update does until the downloader hears the end (10 s at most).
bool PollUntilDone(IRestClient& client, RestDownloader& downloader)
{
    // The steady clock keeps the limit independent of changes to the system time; running out
    // returns false, so the caller's assertion fails instead of the test hanging.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!downloader.IsDone())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        client.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string Str(const core::string* text)
{
    return text != nullptr ? std::string(text->c_str(), text->size()) : std::string("(none)");
}

// A plain int is enough as long as the call comes from within Poll, on the test's own thread.
struct CountingListener : IRestDownloaderListener
{
    int calls = 0;
    void OnRestDownloaderDone(RestDownloader*) override { ++calls; }
};

class RestClientTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side apart. Leftovers of an earlier
        // process with the same id are removed, and the folder is not created here: tests that
        // write files do that themselves.
        m_Folder = std::filesystem::temp_directory_path() / ("rest-client-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_Folder);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_Folder);
        // Runs after the test body has returned, so clients that were local to it are already
        // destroyed.
        EXPECT_EQ(GetLiveWWWCount(), 0) << "every request released";
    }
    std::filesystem::path m_Folder;
};
} // namespace

// The status comes from a status line on the first line or from a "Status" header. Headers without
// either mean 200, even when they are empty. With null headers a number at the start of the error
// text counts, so "503 Service Unavailable" gives 503 and a timeout text 0. Numbers beyond 32 bits
// give 0: 4294967295 is kept, 4294967296 is not.
TEST(RestResponseParse, StatusAndHeadersByTheAnswersShape)
{
    struct Case
    {
        // Null and "" differ: null means there was no answer and leaves the status to the error
        // text, "" is an answer without headers.
        const char* headers;
        const char* error;
        uint32_t status;
        const char* name; // a header that must be there (upper case), and its value
        const char* value;
    } cases[] = {
        {"HTTP/1.1 404 Not Found\nContent-Length: 12\n", nullptr, 404, "CONTENT-LENGTH", "12"},
        {"Content-Type: text/plain\r\n", nullptr, 200, "CONTENT-TYPE", "text/plain"},
        {"", nullptr, 200, nullptr, nullptr},
        {nullptr, "503 Service Unavailable", 503, nullptr, nullptr},
        {nullptr, "The connection timed out.", 0, nullptr, nullptr},
        {"HTTP/1.1 200 OK\n", "The connection timed out.", 200, nullptr, nullptr},
        // The engine's own form: the status line kept as the header "Status", beside the error text.
        {"Content-Length: 3\r\nStatus: HTTP/1.1 404 Not Found\r\n", "not found", 404, "STATUS",
         "HTTP/1.1 404 Not Found"},
        // A status line after a header line is a header when it holds ": ", else skipped.
        {"A: 1\nHTTP/1.1 500 Oops: bad\nHTTP/1.1 503 x\n", nullptr, 200, "HTTP/1.1 500 OOPS", "bad"},
        // A line without ": " is skipped; a later name replaces an earlier one.
        {"HTTP/1.0 201 Created\nnocolon\nx:y\nA: 1\na: 2\n", nullptr, 201, "A", "2"},
        {"HTTP/1.1\n", nullptr, 0, nullptr, nullptr},
        {"HTTP/1.1 99999999999 Big\n", nullptr, 0, nullptr, nullptr},
        {"HTTP/1.1 4294967295 Max\n", nullptr, 4294967295u, nullptr, nullptr},
        {nullptr, "4294967296 too big", 0, nullptr, nullptr},
        {"\n\n  HTTP/1.1 301\n", nullptr, 200, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        // A fresh map per case, since the parser adds to the one it is given and the size is
        // checked below.
        WWWRestHeaderMap headers;
        // Every case has at least one of the two texts, so the message never streams a null
        // pointer.
        EXPECT_EQ(ParseRestResponse(c.headers, c.error, headers), c.status) << (c.headers ? c.headers : c.error);
        if (c.name != nullptr)
        {
            auto it = headers.find(core::string(c.name));
            ASSERT_NE(it, headers.end()) << c.name;
            EXPECT_EQ(std::string(it->second.c_str()), c.value);
        }
        if (c.headers != nullptr && std::string(c.headers).find("nocolon") != std::string::npos)
        {
            // "nocolon" and "x:y" are skipped, and "A" and "a" fall together under one upper-case
            // name, so four lines leave one header.
            EXPECT_EQ(headers.size(), 1u) << "only the lines with \": \"";
        }
    }
}

// One client and one downloader serve both requests, failure first, so the second also shows that
// no status or failed mark is carried over. An answered 404 counts as a failure although the
// transfer itself worked.
TEST_F(RestClientTest, AnswersGiveStatusResultAndHeadersThroughRealRequests)
{
    LoopbackServer server(
        [](const LoopbackRequest& r)
        {
            if (r.path == "/missing")
                return HttpResponse(404, "Not Found", "no such page");
            return HttpResponse(200, "OK", "fine", "ETag: \"v1\"\r\n");
        });
    struct Case
    {
        const char* path;
        uint32_t status;
        int32_t result;
        bool failed;
    } cases[] = {
        {"/missing", 404, WWWRestClient::kResultFailure, true},
        {"/ok", 200, WWWRestClient::kResultSuccess, false},
    };
    CountingListener listener;
    RestDownloader downloader(&listener);
    WWWRestClient client;
    client.SetDownloader(&downloader);
    for (const Case& c : cases)
    {
        // The listener lives through both cases, so each one is measured against the count before
        // it.
        const int before = listener.calls;
        client.SetUrl(core::string(server.URL(c.path).c_str()));
        ASSERT_TRUE(client.StartGet());
        ASSERT_TRUE(PollUntilDone(client, downloader)) << c.path;
        EXPECT_EQ(listener.calls, before + 1) << "told once";
        EXPECT_FALSE(client.HasRequest()) << "released by the poll";
        EXPECT_EQ(client.GetStatusCode(), c.status) << c.path;
        EXPECT_EQ(client.GetResult(), c.result) << c.path;
        EXPECT_EQ(downloader.IsFailed(), c.failed) << c.path;
        EXPECT_EQ(client.GetResponseHeaders().count(core::string("CONTENT-LENGTH")), 1u) << "stored upper case";
        EXPECT_NE(client.GetResponseHeader(core::string("Content-Length")), nullptr) << "found again";
        client.Poll();
        EXPECT_EQ(listener.calls, before + 1) << "a poll after the end tells nobody";
    }
    // The client still holds the answer of the last case, "/ok", the one sent with an ETag. The
    // value keeps its own quotes.
    EXPECT_EQ(Str(client.GetResponseHeader(core::string("etag"))), "\"v1\"");
}

TEST_F(RestClientTest, ATransportErrorIsStatusZeroAndFailure)
{
    int port = 0;
    {
        // The server exists just long enough to be given a port; once it is gone, the connection
        // to that port is refused.
        LoopbackServer gone([](const LoopbackRequest&) { return std::string(); });
        port = gone.Port();
    }
    RestDownloader downloader;
    WWWRestClient client;
    client.SetDownloader(&downloader);
    client.SetUrl(core::string(("http://127.0.0.1:" + std::to_string(port) + "/x").c_str()));
    ASSERT_TRUE(client.StartPost());
    ASSERT_TRUE(PollUntilDone(client, downloader));
    EXPECT_TRUE(downloader.IsFailed());
    EXPECT_EQ(client.GetStatusCode(), 0u);
}

TEST_F(RestClientTest, PostDataDecidesTheMethodAndArrivesExactly)
{
    LoopbackServer server([](const LoopbackRequest&) { return HttpResponse(200, "OK", ""); });
    RestDownloader downloader;
    WWWRestClient client;
    client.SetDownloader(&downloader);
    client.SetUrl(core::string(server.URL("/a").c_str()));
    client.SetHeader(core::string("data_retry_count"), core::string("2"));
    ASSERT_TRUE(client.StartPost());
    // The downloader is used again below, so each start has to clear its done mark, or the second
    // wait would end before the answer came.
    ASSERT_TRUE(PollUntilDone(client, downloader));
    // The explicit length is needed because the text has a null byte in the middle; the bytes
    // around it are not plain ASCII, so any conversion on the way would show.
    const std::string body("{\"k\":\"\xc3\xa9\"}\0\x01\xff end", 16);
    client.SetPostData(body.data(), body.size());
    ASSERT_TRUE(client.StartPost());
    ASSERT_TRUE(PollUntilDone(client, downloader));
    const std::vector<LoopbackRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].body, "");
    EXPECT_NE(requests[0].head.find("data_retry_count: 2"), std::string::npos) << requests[0].head;
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].body, body);
    // Request headers stay set on the client after its requests have ended.
    EXPECT_EQ(Str(client.GetRequestHeader(core::string("data_retry_count"))), "2");
}

TEST_F(RestClientTest, AFileDownloaderWritesTheWholeBodyAndReplacesAnOlderFile)
{
    std::string body(300000, '\0');
    // The cast keeps the low 8 bits: byte 1 is 7919 >> 3 = 989, stored as 221. The pattern repeats
    // every 2048 bytes, so pieces swapped or shifted by other distances show in the comparison.
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>((i * 7919) >> 3);
    LoopbackServer server([&](const LoopbackRequest&) { return HttpResponse(200, "OK", body); });
    const std::string path = (m_Folder / "deep" / "down" / "file").string();
    std::filesystem::create_directories(m_Folder / "deep" / "down");
    // The temporary stream closes at the end of the statement, so the old file is complete before
    // the download opens it.
    std::ofstream(path) << std::string(400000, 'x'); // longer than the body: nothing of it may stay
    // Client and file downloader come as one object that is already connected, so there is no
    // SetDownloader call.
    WebFileDownloader<WWWRestClient, WWWRestHeaderMap> download;
    ASSERT_TRUE(download.SetFilePath(core::string(path.c_str())));
    download.GetClient().SetUrl(core::string(server.URL("/f").c_str()));
    ASSERT_TRUE(download.Start());
    ASSERT_TRUE(PollUntilDone(download.GetClient(), download));
    EXPECT_FALSE(download.IsFailed());
    EXPECT_EQ(download.GetBytesWritten(), body.size());
    std::ifstream in(path, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    // Compared as a bool so that a failure prints the size instead of 300000 bytes.
    EXPECT_TRUE(read.str() == body) << "size " << read.str().size();
    EXPECT_EQ(std::string(download.GetFileName().c_str()), path);
}

TEST_F(RestClientTest, AFileDownloaderRefusesAFolderAndTakesNothingWhenItCannotOpen)
{
    std::filesystem::create_directories(m_Folder / "dir");
    RestFileDownloader downloader;
    EXPECT_FALSE(downloader.SetFilePath(core::string((m_Folder / "dir").string().c_str())));
    // The return value is the number of bytes taken; without an accepted path that is none.
    EXPECT_EQ(downloader.OnData("abc", 3), 0u);
    std::filesystem::create_directories(m_Folder / "blocked");
    std::ofstream(m_Folder / "blocked" / "f") << "old";
    ASSERT_TRUE(downloader.SetFilePath(core::string((m_Folder / "blocked" / "f").string().c_str())));
    // Root may write to a read-only file, so the open would succeed and the checks would not hold.
    if (geteuid() != 0)
    {
        // The path was accepted before the file became read-only, and the failure appears in
        // OnData: the file is opened with the first data, not by SetFilePath.
        std::filesystem::permissions(m_Folder / "blocked" / "f", std::filesystem::perms::owner_read);
        EXPECT_EQ(downloader.OnData("abc", 3), 0u);
        EXPECT_EQ(downloader.OnData("abc", 3), 0u) << "an earlier open failure takes nothing";
        downloader.OnComplete();
        EXPECT_TRUE(downloader.IsDone());
        // The failed open shows in the zero counts above; IsFailed does not report it.
        EXPECT_FALSE(downloader.IsFailed());
    }
}

TEST_F(RestClientTest, ResettingARunningRequestTwiceReleasesIt)
{
    LoopbackServer server(
        [](const LoopbackRequest&, const std::function<bool(const std::string&)>& send)
        {
            // Three of 100 promised bytes arrive and the connection then stays open for 300 ms, so
            // the request is still running when it is reset.
            send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        });
    RestFileDownloader downloader;
    WWWRestClient client;
    client.SetDownloader(&downloader);
    client.SetUrl(core::string(server.URL("/slow").c_str()));
    ASSERT_TRUE(client.StartGet());
    EXPECT_EQ(GetLiveWWWCount(), 1);
    client.Reset();
    // The second call finds no request and must not release the first one again.
    client.Reset();
    EXPECT_FALSE(client.HasRequest());
    client.Poll();
    EXPECT_FALSE(downloader.IsDone()) << "nothing left to finish";
    // The cancelled request's last reference goes on a job (or here without a job system).
    for (int i = 0; i < 500 && GetLiveWWWCount() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

#ifndef NDEBUG
TEST(RestClientDeathTest, IsUsedFromOneThreadOnly)
{
    // The threadsafe style runs the child process from the start of the program, so threads left
    // by earlier tests cannot disturb it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            WWWRestClient client;
            client.Reset();
            std::thread([&] { client.Poll(); }).join();
        },
        "one thread at a time");
}
#endif
