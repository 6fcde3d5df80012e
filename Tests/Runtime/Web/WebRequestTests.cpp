#include "Platform/URLLoading/WebConnection.h"
#include "Runtime/Web/ConnectionWWW.h"
#include "Tests/Platform/URLLoading/LoopbackServer.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

// Polls as a script would, up to a limit.
bool WaitDone(WWW* www, double seconds = 10.0)
{
    const Clock::time_point end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (!www->IsDone())
    {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string Text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

WWW* Get(const std::string& url, const WWWHeaders& headers = WWWHeaders())
{
    return WWW::Create(url.c_str(), nullptr, -1, headers, false, 0, 0, 0);
}

// A port nothing listens on.
int ClosedPort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

class WebRequestTest : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        SetWebConnectionStallLimits(30, 60);
        EXPECT_EQ(GetLiveWWWCount(), 0) << "every request released once";
    }
};

TEST_F(WebRequestTest, GetsAWholeBodyWithTheVersionHeaderAndTheScriptsOwnSpellingBesideIt)
{
    std::string body(1 << 20, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 131 + (i >> 9));
    LoopbackServer server([&](const LoopbackRequest&) { return HttpResponse(200, "OK", body); });
    WWWHeaders headers;
    headers["x-tarvo-version"] = "mine";
    headers["X-Tarvo-Version"] = "replaced";
    WWW* www = Get(server.URL("/big"), headers);
    ASSERT_TRUE(WaitDone(www));
    EXPECT_EQ(www->GetError(), nullptr);
    EXPECT_TRUE(www->IsContentComplete());
    EXPECT_EQ(Text(www->CopyData()) == body, true);
    EXPECT_EQ(www->GetProgress(), 1.0f);
    EXPECT_EQ(www->GetETA(), 0.0);
    const std::string head = server.Requests().at(0).head + "\r\n";
    EXPECT_NE(head.find("X-Tarvo-Version: 10.0.0f1\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("x-tarvo-version: mine\r\n"), std::string::npos) << head;
    EXPECT_EQ(head.find("replaced"), std::string::npos);
    www->Release();

    struct Case
    {
        const char* url;
        bool versioned;
    };
    const Case cases[] = {{"http://host/", true},   {"https://host/", true}, {"HTTP://host/", false},
                          {"file:///tmp/x", false}, {"htt", false},          {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(WWW::RequestHeadersFor(c.url, WWWHeaders()).count("X-Tarvo-Version"), c.versioned ? 1u : 0u) << c.url;
}

TEST_F(WebRequestTest, AnErrorStatusKeepsItsBodyAndReportsTheReasonWithCode2)
{
    LoopbackServer server([](const LoopbackRequest&) { return HttpResponse(404, "Not Found", "no such page"); });
    WWW* www = Get(server.URL("/missing"));
    ASSERT_TRUE(WaitDone(www));
    ASSERT_NE(www->GetError(), nullptr);
    EXPECT_STREQ(www->GetError(), "not found");
    ConnectionWWW* connection = static_cast<ConnectionWWW*>(www);
    EXPECT_EQ(connection->GetErrorCode(), 2);
    EXPECT_EQ(connection->GetStatusCode(), 404);
    EXPECT_EQ(Text(www->CopyData()), "no such page");
    www->Release();
}

TEST_F(WebRequestTest, RepeatedResponseHeadersJoinInFoldedOrderAndARedirectBodyIsDropped)
{
    LoopbackServer server(
        [](const LoopbackRequest& request)
        {
            if (request.path == "/moved")
                return HttpResponse(302, "Found", "redirect body");
            return HttpResponse(200, "OK", "hi", "Content-Type: text/plain\r\ncontent-type: a\r\n");
        });
    WWW* www = Get(server.URL("/headers"));
    ASSERT_TRUE(WaitDone(www));
    const std::string headers = www->GetResponseHeaders().c_str();
    EXPECT_NE(headers.find("Content-Type: text/plain,a\r\n"), std::string::npos) << headers;
    EXPECT_EQ(headers.find("content-type"), std::string::npos) << "one entry for both spellings";
    // Folded order: "connection" < "content-length" < "content-type" < "status".
    EXPECT_LT(headers.find("Connection:"), headers.find("Content-Length:"));
    EXPECT_LT(headers.find("Content-Type:"), headers.find("Status: HTTP/1.1 200"));
    for (size_t at = headers.find('\n'); at != std::string::npos; at = headers.find('\n', at + 1))
        EXPECT_EQ(headers[at - 1], '\r');
    www->Release();

    WWW* moved = Get(server.URL("/moved"));
    ASSERT_TRUE(WaitDone(moved));
    EXPECT_EQ(static_cast<ConnectionWWW*>(moved)->GetStatusCode(), 302);
    EXPECT_EQ(moved->GetSize(), 0) << "a redirect's body never reaches the buffer";
    moved->Release();
}

TEST_F(WebRequestTest, AStalledServerFailsWithinTheIdleLimitAndAClosedPortAtOnce)
{
    SetWebConnectionStallLimits(30, 1);
    LoopbackServer server(
        [&](const LoopbackRequest&, const std::function<bool(const std::string&)>&)
        {
            while (!server.Stopping())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
    const Clock::time_point start = Clock::now();
    WWW* stalled = Get(server.URL("/never"));
    ASSERT_TRUE(WaitDone(stalled, 10.0));
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 5.0);
    EXPECT_NE(stalled->GetError(), nullptr);
    EXPECT_EQ(static_cast<ConnectionWWW*>(stalled)->GetErrorCode(), 14);
    stalled->Release();

    const Clock::time_point refused = Clock::now();
    WWW* closed = Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/");
    ASSERT_TRUE(WaitDone(closed, 1.0));
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - refused).count(), 1.0);
    EXPECT_EQ(static_cast<ConnectionWWW*>(closed)->GetErrorCode(), 8);
    EXPECT_NE(closed->GetError(), nullptr);
    closed->Release();
}

TEST_F(WebRequestTest, PostsABodyWithItsLengthAndAnEmptyBodyGoesAsGet)
{
    LoopbackServer server([](const LoopbackRequest& r) { return HttpResponse(200, "OK", r.method); });
    const std::string body(1 << 20, 'p');
    WWW* post = WWW::Create(server.URL("/up").c_str(), body.data(), static_cast<int32_t>(body.size()), WWWHeaders(),
                            false, 0, 0, 0);
    ASSERT_TRUE(WaitDone(post));
    EXPECT_EQ(post->GetError(), nullptr);
    EXPECT_EQ(Text(post->CopyData()), "POST");
    EXPECT_EQ(post->GetUploadProgress(), 1.0f);
    post->Release();
    const LoopbackRequest seen = server.Requests().at(0);
    EXPECT_NE(seen.head.find("Content-Length: 1048576\r\n"), std::string::npos);
    EXPECT_EQ(seen.body == body, true);

    for (const char* empty : {static_cast<const char*>(nullptr), ""})
    {
        WWW* get = WWW::Create(server.URL("/get").c_str(), empty, 0, WWWHeaders(), false, 0, 0, 0);
        ASSERT_TRUE(WaitDone(get));
        EXPECT_EQ(Text(get->CopyData()), "GET");
        get->Release();
    }
}

TEST_F(WebRequestTest, AHugeAnnouncedLengthReservesAtMostTheCapAndEndsWithWhatCame)
{
    LoopbackServer server(
        [](const LoopbackRequest&, const std::function<bool(const std::string&)>& send)
        { send("HTTP/1.1 200 OK\r\nContent-Length: 1000000000000\r\nConnection: close\r\n\r\n0123456789"); });
    WWW* www = Get(server.URL("/liar"));
    ASSERT_TRUE(WaitDone(www));
    EXPECT_EQ(www->GetSize(), 10);
    EXPECT_EQ(Text(www->CopyData()), "0123456789");
    EXPECT_EQ(static_cast<ConnectionWWW*>(www)->GetExpectedLength(), 1000000000000ull);
    EXPECT_LE(static_cast<ConnectionWWW*>(www)->GetReservedBytes(), kMaxDownloadReserve);
    EXPECT_NE(www->GetError(), nullptr) << "the body ended short";
    www->Release();
}

TEST_F(WebRequestTest, AnInjectingHeaderFailsTheRequestAtOnceAndSendsNothing)
{
    std::atomic<int> served{0};
    LoopbackServer server(
        [&](const LoopbackRequest&)
        {
            ++served;
            return HttpResponse(200, "OK", "x");
        });
    const std::pair<const char*, const char*> headers[] = {
        {"X-Value", "a\r\nInjected: 1"}, {"X-Name\r\nInjected", "1"}, {"X Name", "1"}, {"X:Name", "1"}};
    for (const auto& h : headers)
    {
        WWWHeaders map;
        map[h.first] = h.second;
        WWW* www = Get(server.URL("/x"), map);
        EXPECT_TRUE(www->IsDone()) << h.first << "done at once";
        ASSERT_NE(www->GetError(), nullptr);
        EXPECT_EQ(static_cast<ConnectionWWW*>(www)->GetErrorCode(), 2);
        www->Release();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(served.load(), 0);
}

TEST_F(WebRequestTest, ACancellingDestroyOfARunningRequestEndsItWithoutWaiting)
{
    LoopbackServer server(
        [&](const LoopbackRequest&, const std::function<bool(const std::string&)>& send)
        {
            send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nstart");
            while (!server.Stopping())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
    for (bool cancel : {true, false})
    {
        WWW* www = Get(server.URL("/slow"));
        const Clock::time_point start = Clock::now();
        while (www->GetSize() == 0 && Clock::now() - start < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_FALSE(www->IsDone());
        if (cancel)
        {
            www->Cancel();
            EXPECT_TRUE(www->IsDone()) << "a cancelled request is done at once";
        }
        WWW::Destroy(www, cancel);
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 5.0);
        EXPECT_EQ(GetLiveWWWCount(), 0);
    }
}

// Reads of the body while it grows on the connection's worker (run under the thread sanitizer).
TEST_F(WebRequestTest, StressReadingTheBodyWhileASlowAnswerArrives)
{
    const std::string piece(4096, 'z');
    const int pieces = 200;
    LoopbackServer server(
        [&](const LoopbackRequest&, const std::function<bool(const std::string&)>& send)
        {
            send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(piece.size() * pieces) +
                 "\r\nConnection: close\r\n\r\n");
            for (int i = 0; i < pieces && send(piece); ++i)
                if (i % 20 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    WWW* www = Get(server.URL("/slow"));
    size_t last = 0;
    while (!www->IsDone())
    {
        const std::vector<uint8_t> copy = www->CopyData();
        EXPECT_GE(copy.size(), last);
        last = copy.size();
        EXPECT_LE(www->GetProgress(), 1.0f);
        (void)www->GetETA();
        (void)www->GetUploadProgress();
        (void)www->GetError();
        (void)www->GetResponseHeaders();
    }
    EXPECT_EQ(www->CopyData().size(), piece.size() * pieces);
    www->Release();
}
} // namespace
