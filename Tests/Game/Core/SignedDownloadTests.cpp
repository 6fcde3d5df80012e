// Signed downloads against a loopback https server the test starts, with a key pair the test makes:
// a verified download calls back once with its request (text, bytes and texture readable) and
// removes its host; failed signature and content requests, a tampered file and a missing or empty
// key call back null (a failed signature request makes no content request, a missing key none at
// all); StartOn keeps the host and removes only the component; a host destroyed mid-flight ends the
// download with no callback and its requests disposed.
#include "Game/Core/GameNames.h"
#include "Tests/Game/Core/SignedServerFixture.h"

#include <gtest/gtest.h>

namespace GameTest
{
namespace
{
using Game::SignedDownload;
using TarvoEngine::WWW;

// Adds nothing to the fixture but gives these tests a suite name of their own.
class SignedDownloadTest : public SignedServerFixture
{
};

TEST_F(SignedDownloadTest, AVerifiedFileReachesTheCallbackOnceAndEveryFailureGivesNull)
{
    const std::string png = Png4x4();
    struct Case
    {
        const char* name;
        const char* content;
        const char* signature;
        bool verified;
        // The exact paths the server must see, in order. A path it answers with 404 counts too, so
        // the missing signature gives one entry and the missing content two.
        std::vector<std::string> asked;
        size_t warnings;
    };
    const Case cases[] = {
        {"an image served and signed", "/banner.png", "/banner.png.sig", true, {"/banner.png.sig", "/banner.png"}, 0},
        {"a text served and signed", "/link.txt", "/link.txt.sig", true, {"/link.txt.sig", "/link.txt"}, 0},
        {"no signature file", "/banner.png", "/missing.sig", false, {"/missing.sig"}, 1},
        {"no content file", "/missing.png", "/banner.png.sig", false, {"/banner.png.sig", "/missing.png"}, 1},
        {"a tampered file", "/tampered.png", "/tampered.png.sig", false, {"/tampered.png.sig", "/tampered.png"}, 1},
        {"a signature of 0 bytes", "/banner.png", "/empty.sig", false, {"/empty.sig", "/banner.png"}, 1},
    };
    for (const Case& c : cases)
    {
        // The server's request log grows over the whole test. The first case adds two entries, so
        // the second starts with `before` at 2 and compares only what follows.
        const size_t before = m_Server->Requests().size();
        LogLines().clear();
        Heard heard;
        SignedDownload::Start(Url(c.content), Url(c.signature), Listen(heard));
        // Start hands nothing back here, so the component is looked up by type. That finds the
        // right one because each case waits for its host to be gone before the next begins.
        qv::Ref<SignedDownload> download = TarvoEngine::Object::FindObjectOfType<SignedDownload>();
        ASSERT_TRUE(qv::IsLive(download.get())) << c.name;
        qv::Ref<TarvoEngine::GameObject> host = download->get_gameObject();
        EXPECT_EQ(host->get_name()->ToUtf8(), Game::Names::kDownloadHostPrefix + m_Server->URL(c.content, "https"))
            << c.name << ": the host is named after the content";
        EXPECT_TRUE(download->get_DestroyHost()) << c.name;
        // Waits for both events, as the callback and the removal of the host need not fall in the
        // same frame.
        ASSERT_TRUE(FramesUntil([&] { return heard.calls > 0 && !qv::IsLive(host.get()); })) << c.name;
        // Five more frames give a wrongly repeated callback the chance to show up in the count.
        for (int i = 0; i < 5; ++i)
            Frame();
        EXPECT_EQ(heard.calls, 1) << c.name;
        EXPECT_EQ(heard.gotRequest, c.verified) << c.name;
        std::vector<std::string> asked = Asked();
        // Drops the entries of earlier cases and leaves this case's own requests.
        asked.erase(asked.begin(), asked.begin() + std::ptrdiff_t(before));
        EXPECT_EQ(asked, c.asked) << c.name << ": the signature first, the content only after it";
        EXPECT_EQ(Warnings(), c.warnings) << c.name;
        // The std::string makes this a comparison of text; two const char pointers would compare
        // addresses.
        if (c.verified && c.content == std::string("/link.txt"))
        {
            EXPECT_EQ(heard.text, kLink);
            EXPECT_EQ(heard.bytes, kLink);
        }
        else if (c.verified)
        {
            // The exact bytes show that the body arrived unaltered, and the width of 4 that it
            // also decodes as an image.
            EXPECT_EQ(heard.bytes, png);
            EXPECT_EQ(heard.textureWidth, 4);
        }
    }
    // A server out of reach (the player offline): null, and no warning.
    LogLines().clear();
    Heard heard;
    // Port 1 of the loopback address stands for a server that cannot be reached, so the failure
    // comes from the connection and not from an HTTP status.
    SignedDownload::Start(Text("https://127.0.0.1:1/banner.png"), Text("https://127.0.0.1:1/banner.png.sig"),
                          Listen(heard));
    ASSERT_TRUE(FramesUntil([&] { return heard.calls > 0; }));
    EXPECT_FALSE(heard.gotRequest);
    EXPECT_EQ(Warnings(), 0u) << ::testing::PrintToString(WarningLines());
}

TEST_F(SignedDownloadTest, AMissingOrEmptyKeyGivesNullAndAnEmptyOneIsAnAssertion)
{
    // The first pass has no key asset at all, the second has one whose text is empty. Both give
    // null, but only the second is expected to raise an assertion.
    for (const bool present : {false, true})
    {
        SetKey(present ? std::optional<std::string>("") : std::nullopt);
        FailedAsserts asserts;
        const size_t before = m_Server->Requests().size();
        Heard heard;
        SignedDownload::Start(Url("/banner.png"), Url("/banner.png.sig"), Listen(heard));
        // The result is not checked here: if the wait runs out, the count of calls below is still
        // 0 and fails the test.
        FramesUntil([&] { return heard.calls > 0; });
        EXPECT_EQ(heard.calls, 1) << present;
        EXPECT_FALSE(heard.gotRequest) << present;
        EXPECT_EQ(asserts.size(), present ? 1u : 0u) << present;
        EXPECT_EQ(m_Server->Requests().size(), before) << present << ": nothing is fetched without a key";
    }
    // A malformed key: one error, null.
    SetKey("<RSAKeyValue><Modulus>AQAB</Modulus></RSAKeyValue>");
    // The log is emptied after the key is set, so the count below covers the download alone.
    LogLines().clear();
    Heard heard;
    SignedDownload::Start(Url("/banner.png"), Url("/banner.png.sig"), Listen(heard));
    ASSERT_TRUE(FramesUntil([&] { return heard.calls > 0; }));
    EXPECT_FALSE(heard.gotRequest);
    // An error line in the log starts with the character 0. Reading l[0] of an empty line is
    // allowed and gives the null character, which does not match.
    EXPECT_EQ(std::count_if(LogLines().begin(), LogLines().end(), [](const std::string& l) { return l[0] == '0'; }), 1);
}

TEST_F(SignedDownloadTest, StartOnKeepsTheHostAndRemovesOnlyItsComponent)
{
    qv::Ref<TarvoEngine::GameObject> host = Make("Banner");
    Heard heard;
    SignedDownload::StartOn(Url("/banner.png"), Url("/banner.png.sig"), Listen(heard), host);
    // No frame has run yet, so this also requires StartOn to add its component at once.
    ASSERT_FALSE(host->GetComponent<SignedDownload>().IsNull());
    EXPECT_FALSE(host->GetComponent<SignedDownload>()->get_DestroyHost());
    // The host outlives the download here, so the end is seen by the component's absence and not
    // by the host's.
    ASSERT_TRUE(FramesUntil([&] { return heard.calls > 0 && host->GetComponent<SignedDownload>().IsNull(); }));
    EXPECT_TRUE(heard.gotRequest);
    EXPECT_TRUE(qv::IsLive(host.get()));
    EXPECT_EQ(heard.calls, 1);
}

TEST_F(SignedDownloadTest, AHostDestroyedMidFlightEndsTheDownloadWithoutACallback)
{
    // Signs the very body that Answer gives for /slow. Once released, that content would pass the
    // check, so only the loss of the host can keep the callback silent.
    Serve("/slow.sig", Signature("late"));
    for (const bool waitingForContent : {false, true})
    {
        // The previous pass left the flag true, and /slow would then answer at once. It has to be
        // reset before the download starts.
        m_Release = false;
        qv::Ref<TarvoEngine::GameObject> host = Make("Short-lived");
        Heard heard;
        const size_t before = m_Server->Requests().size();
        if (waitingForContent)
            SignedDownload::StartOn(Url("/slow"), Url("/slow.sig"), Listen(heard), host);
        else
            SignedDownload::StartOn(Url("/banner.png"), Url("/slow"), Listen(heard), host);
        // Makes sure the download is really waiting on the held request. In the first pass that is
        // the signature, so one request; in the second /slow.sig has been answered and the content
        // is held, so two.
        ASSERT_TRUE(FramesUntil([&] { return m_Server->Requests().size() == before + (waitingForContent ? 2 : 1); }));
        TarvoEngine::Object::Destroy(host);
        // The destruction gets ten frames to take effect while the answer is still held back.
        for (int i = 0; i < 10; ++i)
            Frame();
        m_Release = true;
        // Thirty frames sleep at least 60 ms in all, well over the 5 ms at which the held handler
        // looks at the flag, so a late answer has time to arrive and do harm.
        for (int i = 0; i < 30; ++i)
            Frame();
        EXPECT_EQ(heard.calls, 0) << waitingForContent;
        EXPECT_EQ(m_Server->Requests().size(), before + (waitingForContent ? 2 : 1))
            << waitingForContent << ": no content request after the host went";
    }
    // Checked by polling, since a request may take some frames more to be let go.
    EXPECT_TRUE(FramesUntil([] { return GetLiveWWWCount() == 0; })) << "the requests were disposed";
}
} // namespace
} // namespace GameTest
