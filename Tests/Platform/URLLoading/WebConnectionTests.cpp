#include "Platform/Settings/PlatformSettings.h"
#include "Platform/URLLoading/WebConnection.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Platform/URLLoading/LoopbackServer.h"
#include "Tests/Platform/URLLoading/LoopbackTls.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>

namespace
{
struct Event
{
    std::string kind;
    int64_t status;
    uint64_t estimated;
    std::string text;
};

// What the transport heard, per transfer (the udata is a Recorder).
struct Recorder
{
    std::mutex mutex;
    std::vector<Event> events;
    std::string body;
    std::vector<int32_t> pieces;
    void Add(Event e)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(std::move(e));
    }
    std::vector<std::string> Kinds()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> kinds;
        for (const Event& e : events)
            if (e.kind != "data" && e.kind != "sent")
                kinds.push_back(e.kind);
        return kinds;
    }
    Event Find(const std::string& kind)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const Event& e : events)
            if (e.kind == kind)
                return e;
        return Event{"none", 0, 0, ""};
    }
};

void OnResponse(void* u, int64_t status, uint64_t estimated, const char* text)
{
    static_cast<Recorder*>(u)->Add({"response", status, estimated, text != nullptr ? text : ""});
}
void OnData(void* u, const void* bytes, int32_t length, int32_t)
{
    Recorder& r = *static_cast<Recorder*>(u);
    std::lock_guard<std::mutex> lock(r.mutex);
    r.body.append(static_cast<const char*>(bytes), static_cast<size_t>(length));
    r.pieces.push_back(length);
}
void OnSent(void* u, int64_t written, int64_t expected)
{
    static_cast<Recorder*>(u)->Add({"sent", written, static_cast<uint64_t>(expected), ""});
}
void OnFailed(void* u, int64_t code, const char* message)
{
    static_cast<Recorder*>(u)->Add({"failed", code, 0, message});
}
void OnFinished(void* u)
{
    static_cast<Recorder*>(u)->Add({"finished", 0, 0, ""});
}

class WebConnectionTest : public ::testing::Test
{
  protected:
    void SetUp() override { SetWebConnectionCallbacks({&OnResponse, &OnData, &OnSent, &OnFailed, &OnFinished}); }
    void TearDown() override
    {
        SetWebConnectionCallbacks({});
        SetWebConnectionCertificateAuthorities(nullptr);
        SetWebConnectionDelegateClassName(nullptr);
        SetWebRequestProviderClassName(nullptr);
    }
    // One transfer to its end.
    void Run(Recorder& r, const std::string& url, bool manualRedirect = false, const char* method = "GET",
             const std::string& body = "")
    {
        WebConnection* c = TarvoWebConnectionCreate(&r, method, nullptr, url.c_str());
        TarvoWebConnectionStart(c, body.data(), body.size(), manualRedirect, ~0ull);
        TarvoWebConnectionWait(c);
        EXPECT_TRUE(TarvoWebConnectionIsDone(c));
        TarvoWebConnectionDestroy(c);
    }
    // A TLS identity for loopback servers, trusted by the connections of this test.
    bool TrustLoopbackAuthority()
    {
        m_Tls = std::make_unique<LoopbackTls>(m_TlsFolder.Path() + "/authority.pem");
        SetWebConnectionCertificateAuthorities(m_Tls->CertificateFile().c_str());
        return m_Tls->Ready();
    }
    ConsoleCapture m_Console;
    TemporaryFolder m_TlsFolder;
    std::unique_ptr<LoopbackTls> m_Tls;
};

std::string Routes(const LoopbackRequest& request)
{
    if (request.path == "/redirect")
        return HttpResponse(302, "Found", "", "Location: /target\r\n");
    if (request.path == "/moved")
        return HttpResponse(301, "Moved Permanently", "gone elsewhere", "Location: /target\r\n");
    if (request.path == "/target")
        return HttpResponse(200, "OK", "arrived");
    if (request.path == "/missing")
        return HttpResponse(404, "Not Found", "no such page");
    if (request.path == "/auth")
        return request.head.find("Authorization:") != std::string::npos
                   ? HttpResponse(200, "OK", "welcome")
                   : HttpResponse(401, "Unauthorized", "", "WWW-Authenticate: Basic realm=\"r\"\r\n");
    if (request.path == "/echo")
        return HttpResponse(200, "OK", request.method + ":" + request.body);
    if (request.path == "/slow")
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return HttpResponse(200, "OK", "late");
    }
    return HttpResponse(200, "OK", "hello");
}

TEST_F(WebConnectionTest, AManualRedirectIsReportedWithItsLocationAndStartReturns)
{
    LoopbackServer server(&Routes);
    Recorder manual;
    WebConnection* c = TarvoWebConnectionCreate(&manual, "GET", nullptr, server.URL("/redirect").c_str());
    TarvoWebConnectionStart(c, nullptr, 0, true, ~0ull);
    EXPECT_TRUE(TarvoWebConnectionIsDone(c)) << "start returns once the transfer has ended";
    TarvoWebConnectionDestroy(c);
    EXPECT_EQ(manual.Kinds(), (std::vector<std::string>{"response"}));
    const Event response = manual.Find("response");
    EXPECT_EQ(response.status, 302);
    EXPECT_NE(response.text.find("Status: HTTP/1.1 302 found\n"), std::string::npos) << response.text;
    EXPECT_NE(response.text.find("Location: " + server.URL("/target") + "\n"), std::string::npos) << response.text;

    Recorder followed;
    Run(followed, server.URL("/redirect"));
    EXPECT_EQ(followed.Kinds(), (std::vector<std::string>{"response", "finished"}));
    EXPECT_EQ(followed.Find("response").status, 200);
    EXPECT_EQ(followed.body, "arrived");
}

TEST_F(WebConnectionTest, StatusesAndLengthsAreReportedAsTheTransportExpects)
{
    LoopbackServer server(&Routes);
    Recorder missing;
    Run(missing, server.URL("/missing"));
    EXPECT_EQ(missing.Kinds(), (std::vector<std::string>{"failed", "response", "finished"}))
        << "Failed comes before Response";
    EXPECT_EQ(missing.Find("failed").status, 404);
    EXPECT_EQ(missing.Find("failed").text, "not found");
    EXPECT_EQ(missing.body, "no such page") << "the body still arrives";

    Recorder moved;
    Run(moved, server.URL("/moved"), true);
    EXPECT_EQ(moved.Find("response").status, 301);
    EXPECT_EQ(moved.Find("response").estimated, 0u) << "a redirect's length is not an estimate";

    Recorder ok;
    Run(ok, server.URL("/x?y=1"));
    EXPECT_EQ(ok.Find("response").estimated, 5u);
    EXPECT_EQ(ok.body, "hello");

    Recorder posted;
    Run(posted, server.URL("/echo"), false, "PUT", "payload");
    EXPECT_EQ(posted.body, "PUT:payload");
    const Event sent = posted.Find("sent");
    EXPECT_EQ(sent.status, 7) << "the body's progress: bytes written";
    EXPECT_EQ(sent.estimated, 7u) << "of the body's length";
    EXPECT_EQ(server.Requests().back().head.find("Content-Length: 7") != std::string::npos, true);
    Recorder empty;
    Run(empty, server.URL("/echo"), false, "GET", "");
    EXPECT_EQ(server.Requests().back().head.find("Content-Length"), std::string::npos)
        << "an empty body sends no length";
}

TEST_F(WebConnectionTest, URLCredentialsAreNeverSentOverHttpNorLogged)
{
    LoopbackServer server(&Routes);
    Recorder r;
    const std::string url = "http://someone:secret@127.0.0.1:" + std::to_string(server.Port()) + "/auth";
    Run(r, url);
    ASSERT_FALSE(server.Requests().empty());
    EXPECT_EQ(server.Requests()[0].head.find("Authorization"), std::string::npos);
    EXPECT_EQ(r.Find("failed").status, 401);
    EXPECT_EQ(m_Console.Text().find("secret"), std::string::npos) << m_Console.Text();
    EXPECT_NE(m_Console.Text().find("not sent over http"), std::string::npos) << m_Console.Text();
}

// Basic authentication for "someone:secret".
std::string AuthRoutes(const LoopbackRequest& request)
{
    if (request.head.find("Authorization: Basic c29tZW9uZTpzZWNyZXQ=\r\n") != std::string::npos)
        return HttpResponse(200, "OK", "welcome");
    return HttpResponse(401, "Unauthorized", "denied", "WWW-Authenticate: Basic realm=\"r\"\r\n");
}

size_t CountAuthorizations(const std::vector<LoopbackRequest>& requests)
{
    size_t count = 0;
    for (const LoopbackRequest& r : requests)
        count += r.head.find("Authorization:") != std::string::npos ? 1 : 0;
    return count;
}

TEST_F(WebConnectionTest, OverHttpsURLCredentialsAnswerOneChallengeOnly)
{
    ASSERT_TRUE(TrustLoopbackAuthority());
    const LoopbackTls& tls = *m_Tls;
    struct Case
    {
        const char* what;
        const char* userInfo;
        int64_t status;
        const char* body;
        size_t requests;
        size_t authorizations;
    };
    const Case cases[] = {
        {"right credentials", "someone:secret@", 200, "welcome", 2, 1},
        {"wrong credentials", "someone:wrong@", 401, "denied", 2, 1},
        {"no credentials", "", 401, "denied", 1, 0},
    };
    for (const Case& c : cases)
    {
        LoopbackServer server(&AuthRoutes, tls.Streams());
        Recorder r;
        Run(r, "https://" + std::string(c.userInfo) + "127.0.0.1:" + std::to_string(server.Port()) + "/auth?k=v");
        EXPECT_EQ(r.Find("response").status, c.status) << c.what;
        EXPECT_EQ(r.body, c.body) << c.what << ": only the answered response's body";
        EXPECT_EQ(r.Kinds().back(), "finished") << c.what;
        const std::vector<LoopbackRequest> requests = server.Requests();
        EXPECT_EQ(requests.size(), c.requests) << c.what;
        EXPECT_EQ(CountAuthorizations(requests), c.authorizations) << c.what;
        for (const LoopbackRequest& request : requests)
            EXPECT_EQ(request.path, "/auth?k=v") << c.what << ": the query stays";
    }
    EXPECT_EQ(m_Console.Text().find("secret"), std::string::npos) << m_Console.Text();

    // The same server without its authority trusted: refused before any request.
    SetWebConnectionCertificateAuthorities(nullptr);
    LoopbackServer server(&AuthRoutes, tls.Streams());
    Recorder untrusted;
    Run(untrusted, server.URL("/auth", "https"));
    EXPECT_EQ(untrusted.Kinds(), (std::vector<std::string>{"failed", "finished"}));
    EXPECT_TRUE(server.Requests().empty());

    // The platform setting's authorities stand in when the code names none (the player's
    // --web-ca-file); the code's own file still wins.
    PlatformSettings withFile = GetPlatformSettings();
    withFile.webCaFile = tls.CertificateFile();
    {
        ScopedGlobal<PlatformSettings> setting(&SetPlatformSettings, withFile, GetPlatformSettings());
        Recorder trusted;
        Run(trusted, server.URL("/auth", "https"));
        EXPECT_EQ(server.Requests().size(), 1u) << "trusted through the setting";
    }
    withFile.webCaFile = m_TlsFolder.Path() + "/missing.pem";
    ScopedGlobal<PlatformSettings> missing(&SetPlatformSettings, withFile, GetPlatformSettings());
    SetWebConnectionCertificateAuthorities(tls.CertificateFile().c_str());
    Recorder own;
    Run(own, server.URL("/auth", "https"));
    EXPECT_EQ(server.Requests().size(), 2u) << "the code's file first";
}

TEST_F(WebConnectionTest, AnAbortBeforeTheFirstResponseWakesTheWaiter)
{
    LoopbackServer server(&Routes);
    Recorder r;
    WebConnection* c = TarvoWebConnectionCreate(&r, "GET", nullptr, server.URL("/slow").c_str());
    TarvoWebConnectionStart(c, nullptr, 0, false, ~0ull);
    std::thread waiter([c] { TarvoWebConnectionWait(c); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto before = std::chrono::steady_clock::now();
    TarvoWebConnectionAbort(c);
    waiter.join();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1000));
    EXPECT_TRUE(TarvoWebConnectionIsDone(c));
    TarvoWebConnectionDestroy(c);
    EXPECT_TRUE(r.Kinds().empty()) << "a cancelled transfer calls nothing";

    // Aborted before its start: never started, done, and a later start does nothing.
    Recorder early;
    c = TarvoWebConnectionCreate(&early, "GET", nullptr, server.URL("/early").c_str());
    TarvoWebConnectionAbort(c);
    EXPECT_TRUE(TarvoWebConnectionIsDone(c));
    TarvoWebConnectionStart(c, nullptr, 0, true, ~0ull); // a manual-redirect start would wait: it returns
    TarvoWebConnectionWait(c);
    TarvoWebConnectionDestroy(c);
    EXPECT_TRUE(early.Kinds().empty());
    for (const LoopbackRequest& request : server.Requests())
        EXPECT_NE(request.path, "/early");
}

TEST_F(WebConnectionTest, ATransferPastItsTimeOutFailsAsTimedOut)
{
    LoopbackServer server(&Routes);
    Recorder r;
    WebConnection* c = TarvoWebConnectionCreate(&r, "GET", nullptr, server.URL("/slow").c_str());
    TarvoWebConnectionStart(c, nullptr, 0, false, 1);
    TarvoWebConnectionWait(c);
    TarvoWebConnectionDestroy(c);
    EXPECT_EQ(r.Kinds(), (std::vector<std::string>{"failed", "finished"}));
    EXPECT_EQ(r.Find("failed").status, kWebErrorTimedOut);
}

TEST_F(WebConnectionTest, OtherSchemesAndUntrustedCertificatesFailAtOnce)
{
    Recorder ftp;
    Run(ftp, "ftp://127.0.0.1/file");
    EXPECT_EQ(ftp.Kinds(), (std::vector<std::string>{"failed", "finished"}));
    EXPECT_EQ(ftp.Find("failed").status, kWebErrorUnsupportedURL);

    // A self-signed server on loopback whose certificate nobody was told to trust.
    TemporaryFolder folder;
    LoopbackTls selfSigned(folder.Path() + "/self-signed.pem");
    ASSERT_TRUE(selfSigned.Ready());
    LoopbackServer server(&Routes, selfSigned.Streams());
    // The self-signed-certificate delegate class checks certificates just as the default one does.
    for (const char* delegateClass : {kDefaultWebConnectionDelegateClass, kSelfSignedCertWebConnectionDelegateClass})
    {
        SetWebConnectionDelegateClassName(delegateClass);
        Recorder tls;
        const auto before = std::chrono::steady_clock::now();
        Run(tls, server.URL("/", "https"));
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
        EXPECT_TRUE(server.Requests().empty()) << "no request reaches it";
        EXPECT_EQ(tls.Kinds(), (std::vector<std::string>{"failed", "finished"})) << delegateClass;
        const int64_t code = tls.Find("failed").status;
        EXPECT_TRUE(code == kWebErrorServerCertificateUntrusted || code == kWebErrorSecureConnectionFailed) << code;
    }
}

TEST_F(WebConnectionTest, AnHttpsRequestNeverFollowsARedirectToPlainHttp)
{
    ASSERT_TRUE(TrustLoopbackAuthority());
    LoopbackServer plain(&Routes);
    const std::string elsewhere = plain.URL("/target");
    LoopbackServer secure(
        [&elsewhere](const LoopbackRequest& request)
        {
            if (request.path == "/down")
                return HttpResponse(302, "Found", "", "Location: " + elsewhere + "\r\n");
            return Routes(request);
        },
        m_Tls->Streams());
    Recorder down;
    Run(down, secure.URL("/down", "https"));
    EXPECT_EQ(down.Kinds(), (std::vector<std::string>{"failed", "finished"}));
    EXPECT_TRUE(plain.Requests().empty()) << "nothing reaches the plain server";
    EXPECT_EQ(down.body, "");

    // Redirects within https are still followed.
    Recorder within;
    Run(within, secure.URL("/redirect", "https"));
    EXPECT_EQ(within.Kinds(), (std::vector<std::string>{"response", "finished"}));
    EXPECT_EQ(within.body, "arrived");
}

// An application's delegate class: records the challenges it hears of, refuses them when told to.
std::mutex g_ChallengeMutex;
std::vector<WebAuthenticationChallenge> g_Challenges;
bool g_RefuseChallenges = false;

class RecordingDelegate : public WebConnectionDelegate
{
  public:
    bool HandleAuthenticationChallenge(const WebAuthenticationChallenge& challenge) override
    {
        std::lock_guard<std::mutex> lock(g_ChallengeMutex);
        g_Challenges.push_back(challenge);
        return g_RefuseChallenges;
    }
};

// An application's provider: marks the URL and adds a header field.
void MarkingProvider(const char* method, const char* url, const WebHeaders* headers, WebRequestFields& out)
{
    out.method = method;
    out.url = std::string(url) + "&provided=1";
    if (headers != nullptr)
        out.headers = headers->fields;
    out.headers.emplace_back("X-Provider", "app");
}

TEST_F(WebConnectionTest, TheClassNameSettingsPickTheDelegateAndTheRequestProvider)
{
    EXPECT_EQ(GetWebConnectionDelegateClassName(), "TarvoWWWConnectionDelegate");
    EXPECT_EQ(GetWebRequestProviderClassName(), "TarvoWWWRequestDefaultProvider");
    RegisterWebConnectionDelegateClass("AppDelegate",
                                       []() -> WebConnectionDelegate* { return new RecordingDelegate(); });
    RegisterWebRequestProvider("AppProvider", &MarkingProvider);
    SetWebConnectionDelegateClassName("AppDelegate");
    SetWebRequestProviderClassName("AppProvider");
    ASSERT_TRUE(TrustLoopbackAuthority());
    const LoopbackTls& tls = *m_Tls;
    const std::string userInfo = "someone:secret@";

    for (const bool refuse : {false, true})
    {
        LoopbackServer server(&AuthRoutes, tls.Streams());
        g_Challenges.clear();
        g_RefuseChallenges = refuse;
        WebHeaders* headers = TarvoWebHeadersCreate(1);
        TarvoWebHeadersSet(headers, "X-Transport", "yes");
        Recorder r;
        WebConnection* c = TarvoWebConnectionCreate(
            &r, "GET", headers,
            ("https://" + userInfo + "127.0.0.1:" + std::to_string(server.Port()) + "/auth?k=v").c_str());
        TarvoWebHeadersDestroy(headers);
        TarvoWebConnectionStart(c, nullptr, 0, false, ~0ull);
        TarvoWebConnectionWait(c);
        TarvoWebConnectionDestroy(c);

        const std::vector<LoopbackRequest> requests = server.Requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests[0].path, "/auth?k=v&provided=1") << "the provider made the request";
        EXPECT_NE(requests[0].head.find("\r\nX-Transport: yes"), std::string::npos);
        EXPECT_NE(requests[0].head.find("\r\nX-Provider: app"), std::string::npos);
        ASSERT_EQ(g_Challenges.size(), 1u) << "asked first, for the first challenge";
        EXPECT_EQ(g_Challenges[0].scheme, "Basic");
        EXPECT_EQ(g_Challenges[0].url, server.URL("/auth?k=v&provided=1", "https")) << "never the user information";
        EXPECT_EQ(g_Challenges[0].previousFailureCount, 0);
        if (!refuse)
        {
            EXPECT_EQ(r.Find("response").status, 200) << "left to the base: the URL's credentials";
            EXPECT_EQ(CountAuthorizations(requests), 1u);
            continue;
        }
        EXPECT_EQ(r.Kinds(), (std::vector<std::string>{"failed", "finished"}));
        EXPECT_EQ(r.Find("failed").status, kWebErrorUserCancelledAuthentication);
        EXPECT_EQ(CountAuthorizations(requests), 0u) << "a refused challenge sends nothing";
        EXPECT_EQ(requests.size(), 1u);
    }
}

TEST_F(WebConnectionTest, AClassNameOfTheWrongKindIsReportedAndTheTransferFailsAtOnce)
{
    LoopbackServer server(&Routes);
    struct Case
    {
        const char* delegateClass;
        const char* providerClass;
        const char* report;
    };
    const Case cases[] = {
        {kDefaultWebRequestProviderClass, nullptr, "You MUST subclass TarvoWWWConnectionDelegate"},
        {"NoSuchClass", nullptr, "You MUST subclass TarvoWWWConnectionDelegate"},
        {nullptr, kDefaultWebConnectionDelegateClass, "You MUST implement TarvoWWWRequestProvider protocol"},
    };
    for (const Case& c : cases)
    {
        SetWebConnectionDelegateClassName(c.delegateClass);
        SetWebRequestProviderClassName(c.providerClass);
        ConsoleCapture console;
        Recorder r;
        Run(r, server.URL("/"));
        EXPECT_NE(console.Text().find(c.report), std::string::npos) << console.Text();
        EXPECT_EQ(r.Kinds(), (std::vector<std::string>{"failed", "finished"})) << c.report;
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(WebConnectionTest, FileURLsAreReadAndMissingFilesFail)
{
    TemporaryFolder folder;
    const std::string path = folder.Path() + "/data.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::string content(200000, 'x');
    content[123] = 'y';
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    Recorder r;
    Run(r, "file://" + path);
    EXPECT_EQ(r.Kinds(), (std::vector<std::string>{"response", "finished"}));
    EXPECT_EQ(r.body, content);
    EXPECT_EQ(r.pieces, (std::vector<int32_t>{65536, 65536, 65536, 200000 - 3 * 65536})) << "the default pieces";
    // In pieces of the stand-in setting's size.
    PlatformSettings small = GetPlatformSettings();
    small.fileURLChunk = 7168;
    Recorder pieces;
    {
        const ScopedGlobal<PlatformSettings> scoped(&SetPlatformSettings, small, GetPlatformSettings());
        Run(pieces, "file://" + path);
    }
    EXPECT_EQ(pieces.body, content);
    ASSERT_EQ(pieces.pieces.size(), 28u);
    for (size_t i = 0; i + 1 < pieces.pieces.size(); ++i)
        EXPECT_EQ(pieces.pieces[i], 7168) << i;
    EXPECT_EQ(pieces.pieces.back(), 200000 - 27 * 7168);
    Recorder missing;
    Run(missing, "file://" + folder.Path() + "/nothing");
    EXPECT_EQ(missing.Find("failed").status, kWebErrorFileDoesNotExist);
}

TEST(WebURL, UserInformationGoesAndEverythingElseStays)
{
    struct Case
    {
        const char* url;
        bool ok;
        const char* scheme;
        const char* user;
        const char* password;
        const char* without;
    };
    const Case cases[] = {
        {"https://me:pw@host.test:8443/a/b?q=1&r=2#frag", true, "https", "me", "pw",
         "https://host.test:8443/a/b?q=1&r=2#frag"},
        {"HTTP://host/p?x", true, "http", "", "", "HTTP://host/p?x"},
        {"http://a%40b:p%3Aw@h/", true, "http", "a@b", "p:w", "http://h/"},
        {"http://user@h?q", true, "http", "user", "", "http://h?q"},
        {"host/path", false, "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        WebURLParts parts;
        ASSERT_EQ(SplitWebURL(c.url, parts), c.ok) << c.url;
        EXPECT_EQ(parts.scheme, c.scheme) << c.url;
        EXPECT_EQ(parts.user, c.user) << c.url;
        EXPECT_EQ(parts.password, c.password) << c.url;
        EXPECT_EQ(parts.withoutUserInfo, c.without) << c.url;
    }
}

TEST_F(WebConnectionTest, StressManyTransfersAtOnce)
{
    LoopbackServer server(&Routes);
    // Every fifth goes over https with credentials, its challenges heard by an application delegate.
    ASSERT_TRUE(TrustLoopbackAuthority());
    const LoopbackTls& tls = *m_Tls;
    LoopbackServer secure(&AuthRoutes, tls.Streams());
    RegisterWebConnectionDelegateClass("AppDelegate",
                                       []() -> WebConnectionDelegate* { return new RecordingDelegate(); });
    SetWebConnectionDelegateClassName("AppDelegate");
    g_RefuseChallenges = false;
    const std::string secureURL = "https://someone:secret@127.0.0.1:" + std::to_string(secure.Port()) + "/auth";
    constexpr int kCount = 40;
    std::vector<std::unique_ptr<Recorder>> recorders;
    std::vector<WebConnection*> connections;
    for (int i = 0; i < kCount; ++i)
    {
        recorders.push_back(std::make_unique<Recorder>());
        const std::string path = i % 4 == 0 ? "/missing" : i % 4 == 1 ? "/redirect" : "/x" + std::to_string(i);
        const std::string url = i % 5 == 2 ? secureURL : server.URL(path);
        connections.push_back(TarvoWebConnectionCreate(recorders.back().get(), "GET", nullptr, url.c_str()));
        TarvoWebConnectionStart(connections.back(), nullptr, 0, false, 30);
    }
    for (int i = 0; i < kCount; ++i)
    {
        if (i % 7 == 3)
            TarvoWebConnectionAbort(connections[i]);
        TarvoWebConnectionWait(connections[i]);
        TarvoWebConnectionDestroy(connections[i]);
        if (i % 7 == 3)
            continue;
        const std::vector<std::string> kinds = recorders[i]->Kinds();
        ASSERT_FALSE(kinds.empty()) << i;
        EXPECT_EQ(kinds.back(), "finished") << i;
        if (i % 5 == 2)
        {
            EXPECT_EQ(recorders[i]->body, "welcome") << i;
        }
    }
}
} // namespace
