// WWW through its internal calls, against the loopback server: the body, the error and the headers
// of a finished request, the empty body of a running one, the header pairs, and the disposed error.
#include "Managed/TarvoEngine/WWW.h"
#include "Runtime/Web/WebRequestBase.h"
#include "Tests/Platform/URLLoading/LoopbackServer.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>

using namespace QueryTest;

namespace
{
qv::Ref<System::String> Text(const std::string& s)
{
    return System::String::FromUtf8(s);
}

template <class F> std::string Raised(F&& f)
{
    qv::Ref<System::Exception> e = qv::Catch(f);
    return e.IsNull() ? std::string("<none>") : std::string(e->GetClass()->name) + ": " + e->get_Message()->ToUtf8();
}

std::string BytesText(const qv::Ref<qv::Array<uint8_t>>& bytes)
{
    return bytes.IsNull() ? "<null>" : std::string(bytes->Data(), bytes->Data() + bytes->Length());
}

bool WaitDone(const qv::Ref<TarvoEngine::WWW>& www)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!www->get_isDone())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class ManagedWWW : public QueryFixture
{
  protected:
    void TearDown() override
    {
        // Cancelling destroys release on a job (at once here: no job system).
        EXPECT_EQ(GetLiveWWWCount(), 0);
        QueryFixture::TearDown();
    }
};

TEST_F(ManagedWWW, AFinishedRequestGivesItsBodyHeadersAndErrorAndADisposedOneRaises)
{
    LoopbackServer server(
        [](const LoopbackRequest& r)
        {
            if (r.path == "/missing")
                return HttpResponse(404, "Not Found", "gone");
            return HttpResponse(200, "OK", std::string(1 << 20, 'w'), "Content-Type: text/plain\r\n");
        });
    qv::Ref<TarvoEngine::WWW> www = qv::New<TarvoEngine::WWW>(Text(server.URL("/big")));
    ASSERT_TRUE(WaitDone(www));
    EXPECT_TRUE(www->get_error().IsNull()) << "no error is null, not an empty string";
    EXPECT_EQ(BytesText(www->get_bytes()), std::string(1 << 20, 'w'));
    const std::string headers = www->get_responseHeadersString()->ToUtf8();
    EXPECT_NE(headers.find("Content-Type: text/plain\r\n"), std::string::npos) << headers;
    EXPECT_NE(headers.find("Status: HTTP/1.1 200"), std::string::npos) << headers;

    www->Dispose();
    const std::string disposed = "NullReferenceException: WWW class has already been disposed.";
    EXPECT_EQ(Raised([&] { www->get_isDone(); }), disposed);
    EXPECT_EQ(Raised([&] { www->get_error(); }), disposed);
    EXPECT_EQ(Raised([&] { www->get_bytes(); }), disposed);
    EXPECT_EQ(Raised([&] { www->get_responseHeadersString(); }), disposed);
    EXPECT_EQ(Raised([&] { www->GetTexture(false); }), disposed);
    EXPECT_EQ(Raised([&] { www->Dispose(); }), "<none>") << "a second dispose does nothing";

    qv::Ref<TarvoEngine::WWW> missing = qv::New<TarvoEngine::WWW>(Text(server.URL("/missing")));
    ASSERT_TRUE(WaitDone(missing));
    EXPECT_EQ(missing->get_error()->ToUtf8(), "not found");
    EXPECT_EQ(BytesText(missing->get_bytes()), "gone");
    missing->Dispose();
}

TEST_F(ManagedWWW, HeadersGoInPairsAndARunningRequestGivesAnEmptyBody)
{
    LoopbackServer server(
        [&](const LoopbackRequest& request, const std::function<bool(const std::string&)>& send)
        {
            if (request.path == "/slow")
            {
                send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nfirst");
                while (!server.Stopping())
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return;
            }
            send(HttpResponse(200, "OK", request.method));
        });
    auto headers = qv::Array<qv::Ref<System::String>>::New(5);
    const char* texts[] = {"X-A", "1", "X-A", "2", "X-Unpaired"};
    for (int i = 0; i < 5; ++i)
        (*headers)[i] = Text(texts[i]);
    auto body = qv::Array<uint8_t>::New(3);
    std::memcpy(body->Data(), "a=1", 3);
    qv::Ref<TarvoEngine::WWW> post = qv::New<TarvoEngine::WWW>(Text(server.URL("/form")), body, headers);
    ASSERT_TRUE(WaitDone(post));
    EXPECT_EQ(BytesText(post->get_bytes()), "POST");
    const std::string head = server.Requests().at(0).head + "\r\n";
    EXPECT_NE(head.find("X-A: 2\r\n"), std::string::npos) << head;
    EXPECT_EQ(head.find("X-A: 1"), std::string::npos) << "a later pair of the same name replaces the earlier";
    EXPECT_EQ(head.find("X-Unpaired"), std::string::npos) << "an unpaired last element is ignored";
    post->Dispose();

    qv::Ref<TarvoEngine::WWW> slow = qv::New<TarvoEngine::WWW>(Text(server.URL("/slow")));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (server.Requests().size() < 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(slow->get_isDone());
    qv::Ref<qv::Array<uint8_t>> partial = slow->get_bytes();
    ASSERT_FALSE(partial.IsNull()) << "a running request's body is empty, not null";
    EXPECT_EQ(partial->Length(), 0);
    slow->Dispose();
}
} // namespace
