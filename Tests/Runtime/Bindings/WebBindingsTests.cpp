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

// Keeps a null array apart from an empty one: null gives "<null>", a length of 0 gives "". Bytes
// are copied by length, so a zero byte does not end the text.
std::string BytesText(const qv::Ref<qv::Array<uint8_t>>& bytes)
{
    return bytes.IsNull() ? "<null>" : std::string(bytes->Data(), bytes->Data() + bytes->Length());
}

// Polls every 2 ms and gives up after 10 seconds, so a stuck request fails its test instead of
// hanging the run. The flag is read before the deadline, which lets a request that finished late
// still count as done.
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
    // Each test has to dispose the requests it makes before its body ends, because the live count
    // is compared with zero here, before the base fixture is taken down.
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
            // The two paths cover a failed status with a body and a success whose body is 1 << 20
            // = 1048576 bytes, compared byte for byte below.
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
    // The response's status line is listed among the headers under the name "Status".
    EXPECT_NE(headers.find("Status: HTTP/1.1 200"), std::string::npos) << headers;

    www->Dispose();
    // Class and message together, as Raised joins them. Each getter and GetTexture must give
    // exactly this text once the request is disposed.
    const std::string disposed = "NullReferenceException: WWW class has already been disposed.";
    EXPECT_EQ(Raised([&] { www->get_isDone(); }), disposed);
    EXPECT_EQ(Raised([&] { www->get_error(); }), disposed);
    EXPECT_EQ(Raised([&] { www->get_bytes(); }), disposed);
    EXPECT_EQ(Raised([&] { www->get_responseHeadersString(); }), disposed);
    EXPECT_EQ(Raised([&] { www->GetTexture(false); }), disposed);
    EXPECT_EQ(Raised([&] { www->Dispose(); }), "<none>") << "a second dispose does nothing";

    qv::Ref<TarvoEngine::WWW> missing = qv::New<TarvoEngine::WWW>(Text(server.URL("/missing")));
    ASSERT_TRUE(WaitDone(missing));
    // A 404 counts as finished with an error, given in lower case although the server's reason
    // phrase is "Not Found". The body sent with it stays readable.
    EXPECT_EQ(missing->get_error()->ToUtf8(), "not found");
    EXPECT_EQ(BytesText(missing->get_bytes()), "gone");
    missing->Dispose();
}

TEST_F(ManagedWWW, HeadersGoInPairsAndARunningRequestGivesAnEmptyBody)
{
    // The handler captures the server it is passed to. That works because the reference is used
    // only when a request arrives, and by then the constructor has run.
    LoopbackServer server(
        [&](const LoopbackRequest& request, const std::function<bool(const std::string&)>& send)
        {
            if (request.path == "/slow")
            {
                // Announces 100 bytes but sends only the 5 of "first", so the client has to keep
                // waiting for the other 95 and the request stays unfinished.
                send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nfirst");
                // Keeps the connection open until the server shuts down. The Stopping() test is
                // the loop's only way out.
                while (!server.Stopping())
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return;
            }
            // The method comes back as the body, so the body read by the test tells which verb was
            // sent.
            send(HttpResponse(200, "OK", request.method));
        });
    // Five elements make two pairs, both named X-A, and one name left over without a value.
    auto headers = qv::Array<qv::Ref<System::String>>::New(5);
    const char* texts[] = {"X-A", "1", "X-A", "2", "X-Unpaired"};
    for (int i = 0; i < 5; ++i)
        (*headers)[i] = Text(texts[i]);
    auto body = qv::Array<uint8_t>::New(3);
    std::memcpy(body->Data(), "a=1", 3);
    qv::Ref<TarvoEngine::WWW> post = qv::New<TarvoEngine::WWW>(Text(server.URL("/form")), body, headers);
    ASSERT_TRUE(WaitDone(post));
    EXPECT_EQ(BytesText(post->get_bytes()), "POST");
    // The appended line end lets a search for "name: value\r\n" match the last header line too,
    // should the head end without one.
    const std::string head = server.Requests().at(0).head + "\r\n";
    EXPECT_NE(head.find("X-A: 2\r\n"), std::string::npos) << head;
    EXPECT_EQ(head.find("X-A: 1"), std::string::npos) << "a later pair of the same name replaces the earlier";
    EXPECT_EQ(head.find("X-Unpaired"), std::string::npos) << "an unpaired last element is ignored";
    post->Dispose();

    qv::Ref<TarvoEngine::WWW> slow = qv::New<TarvoEngine::WWW>(Text(server.URL("/slow")));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // "/form" was the first request, so a count of 2 means "/slow" has reached the server. The
    // loop stops after 5 seconds even if it has not.
    while (server.Requests().size() < 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Gives the five bytes already sent time to reach the client, so that the empty body below is
    // that of a request with data under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(slow->get_isDone());
    qv::Ref<qv::Array<uint8_t>> partial = slow->get_bytes();
    ASSERT_FALSE(partial.IsNull()) << "a running request's body is empty, not null";
    EXPECT_EQ(partial->Length(), 0);
    // Disposed while still running; the fixture's live count must drop to zero for this case as
    // well.
    slow->Dispose();
}
} // namespace

namespace
{
using TarvoEngine::WWWTextCodec;

std::string Utf8(const qv::Ref<System::String>& s)
{
    return s.IsNull() ? "<null>" : s->ToUtf8();
}

TEST_F(ManagedWWW, TheCodecEscapesAndUnescapesByteByByte)
{
    qv::Ref<System::Text::Encoding> utf8 = System::Text::Encoding::get_UTF8();
    struct Case
    {
        const char* text;
        const char* url;
        const char* qp;
    };
    // The accented letter is two bytes in UTF-8, c3 and a9, and each is escaped by itself. The URL
    // form uses lower-case hex and '+' for a space, the QP form upper-case hex and '_'.
    const Case cases[] = {
        {"\xc3\xa9", "%c3%a9", "=C3=A9"}, {"a b", "a+b", "a_b"}, {"a=1&b", "a%3d1%26b", "a=3D1=26b"},
        {"plain", "plain", "plain"},      {"", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Utf8(WWWTextCodec::URLEncode(Text(c.text), utf8)), c.url);
        EXPECT_EQ(Utf8(WWWTextCodec::QPEncode(Text(c.text), utf8)), c.qp);
        EXPECT_EQ(Utf8(WWWTextCodec::URLDecode(Text(c.url), utf8)), c.text);
    }
    // Malformed escapes: one cut short by the end of the text is kept as it is, while "%zz" has
    // its full length but no hex digits and becomes a single '?', so "%zz!" gives "?!".
    const std::pair<const char*, const char*> decodes[] = {
        {"%4", "%4"}, {"ab%", "ab%"}, {"%zz!", "?!"}, {"%41%42", "AB"}, {"x+y", "x y"}};
    for (const auto& d : decodes)
        EXPECT_EQ(Utf8(WWWTextCodec::URLDecode(Text(d.first), utf8)), d.second) << d.first;

    qv::Ref<System::String> untouched = Text("no escapes here");
    // Compares the object pointers, not the texts: with nothing to unescape the argument itself is
    // returned.
    EXPECT_EQ(TarvoEngine::WWW::UnEscapeURL(untouched).get(), untouched.get()) << "the same object";
    EXPECT_EQ(Utf8(TarvoEngine::WWW::UnEscapeURL(Text("a%20b+c"))), "a b c");
    EXPECT_EQ(Utf8(TarvoEngine::WWW::EscapeURL(Text("a b/c"))), "a+b%2fc");
    EXPECT_TRUE(TarvoEngine::WWW::EscapeURL(nullptr).IsNull());
}

TEST_F(ManagedWWW, AFormJoinsItsFieldsAndPostsWithItsContentType)
{
    qv::Ref<TarvoEngine::WWWForm> empty = qv::New<TarvoEngine::WWWForm>();
    EXPECT_EQ(empty->get_data()->Length(), 0);
    qv::Ref<TarvoEngine::WWWForm> form = qv::New<TarvoEngine::WWWForm>();
    form->AddField(Text("a"), Text("1"));
    form->AddField(Text("b"), Text("x y"));
    EXPECT_EQ(BytesText(form->get_data()), "a=1&b=x+y");
    for (const auto& f : {empty, form})
    {
        // The boundary is 40 ASCII letters and digits whether or not the form has fields.
        qv::Ref<qv::Array<uint8_t>> boundary = f->GetBoundary();
        ASSERT_EQ(boundary->Length(), 40);
        for (uint8_t c : *boundary)
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) << int(c);
    }

    // Echoes the request's body, so the response text shows what the form really sent.
    LoopbackServer server([](const LoopbackRequest& r) { return HttpResponse(200, "OK", r.body); });
    qv::Ref<TarvoEngine::WWW> post = qv::New<TarvoEngine::WWW>(Text(server.URL("/form")), form);
    ASSERT_TRUE(WaitDone(post));
    EXPECT_EQ(Utf8(post->get_text()), "a=1&b=x+y");
    const std::string head = server.Requests().at(0).head + "\r\n";
    EXPECT_NE(head.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos) << head;
    post->Dispose();
    // A null form must raise before any request goes out. rfind with position 0 matches only at
    // the start, so the message after the class name is left open.
    EXPECT_EQ(Raised([&] { qv::New<TarvoEngine::WWW>(Text(server.URL("/x")), qv::Ref<TarvoEngine::WWWForm>()); })
                  .rfind("NullReferenceException", 0),
              0u);
    EXPECT_EQ(server.Requests().size(), 1u) << "nothing starts without a form";
}

TEST_F(ManagedWWW, HeadersParseIgnoringCaseAndTextDecodesByItsCharset)
{
    // Of the four lines, the first is stored as "status", the two cookie lines merge into one
    // entry joined by ", ", and the line without a colon is dropped. That leaves a count of 2.
    qv::Ref<TarvoEngine::WWW::HeaderMapType> parsed = TarvoEngine::WWW::ParseHeaderString(
        Text("HTTP/1.1 200 OK\r\nSet-Cookie: a\r\nset-cookie: b\r\nno separator\r\n"));
    qv::Ref<System::String> value;
    ASSERT_TRUE(parsed->TryGetValue(Text("SET-COOKIE"), value));
    EXPECT_EQ(Utf8(value), "a, b");
    ASSERT_TRUE(parsed->TryGetValue(Text("status"), value)) << "keys compare ignoring case";
    EXPECT_EQ(Utf8(value), "HTTP/1.1 200 OK");
    EXPECT_EQ(parsed->get_Count(), 2);

    LoopbackServer server(
        [](const LoopbackRequest& r)
        {
            // The first charset is quoted and in upper case, the second is a name no decoder
            // knows.
            const char* type = r.path == "/ascii" ? "text/plain; charset=\"US-ASCII\"" : "text/plain; charset=klingon";
            if (r.path == "/ascii")
                std::this_thread::sleep_for(std::chrono::milliseconds(300)); // still running when first read
            return HttpResponse(200, "OK", "caf\xc3\xa9", std::string("Content-Type: ") + type + "\r\n");
        });
    qv::Ref<TarvoEngine::WWW> ascii = qv::New<TarvoEngine::WWW>(Text(server.URL("/ascii")));
    qv::Ref<TarvoEngine::WWW> unknown = qv::New<TarvoEngine::WWW>(Text(server.URL("/unknown")));
    // Has to come before the wait: reading the text of an unfinished request raises, and the
    // handler's delay keeps this one unfinished.
    EXPECT_EQ(Raised([&] { ascii->get_text(); }).find("TarvoException"), 0u) << "not done yet";
    ASSERT_TRUE(WaitDone(ascii));
    ASSERT_TRUE(WaitDone(unknown));
    // The last letter arrives as the bytes c3 and a9. Neither is ASCII, so each becomes its own
    // '?', giving two for one letter.
    EXPECT_EQ(Utf8(ascii->get_text()), "caf??");
    EXPECT_EQ(Utf8(unknown->get_text()), "caf\xc3\xa9") << "an unknown charset decodes as UTF-8";
    ascii->Dispose();
    unknown->Dispose();
}
} // namespace
