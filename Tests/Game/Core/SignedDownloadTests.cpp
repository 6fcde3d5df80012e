// Signed downloads against a loopback https server the test starts, with a key pair the test makes:
// a verified download calls back once with its request (text, bytes and texture readable) and
// removes its host; failed signature and content requests, a tampered file and a missing or empty
// key call back null (a failed signature request makes no content request, a missing key none at
// all); StartOn keeps the host and removes only the component; a host destroyed mid-flight ends the
// download with no callback and its requests disposed.
#include "Game/Core/SignedDownload.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Platform/URLLoading/WebConnection.h"
#include "Runtime/Core/Utilities/PngEncoder.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Web/WebRequestBase.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/Core/SigningKeys.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/ScopedResourceManager.h"
#include "Tests/Game/UI/UiTestSupport.h"
#include "Tests/Game/VisualScripting/FrameClock.h"
#include "Tests/Platform/URLLoading/LoopbackTls.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace GameTest
{
namespace
{
using Game::SignedDownload;
constexpr char kLink[] = "https://offers.example/today";
using TarvoEngine::WWW;

std::string Png4x4()
{
    std::vector<uint8_t> pixels(4 * 4 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = 200;
        pixels[i + 1] = 40;
        pixels[i + 2] = 10;
        pixels[i + 3] = 255;
    }
    dynamic_array<uint8_t> png;
    EncodePNGToMemory(pixels.data(), 4, 4, 16, kPngRGBA32, png);
    return std::string(png.begin(), png.end());
}

// What one download's callback heard.
struct Heard
{
    int calls = 0;
    bool gotRequest = false;
    std::string text, bytes;
    int textureWidth = 0;
};

class SignedDownloadTest : public UiFixture
{
  protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        m_Resources.emplace();
        ASSERT_TRUE(m_Tls.Ready());
        SetWebConnectionCertificateAuthorities(m_Tls.CertificateFile().c_str());
        SetWebConnectionStallLimits(2, 2);
        m_Server.emplace([this](const LoopbackRequest& r) { return Answer(r); }, m_Tls.Streams());
        const std::string png = Png4x4();
        Serve("/banner.png", png);
        Serve("/banner.png.sig", Signature(png));
        Serve("/tampered.png", png.substr(0, png.size() - 1) + "x");
        Serve("/tampered.png.sig", Signature(png));
        Serve("/empty.sig", "");
        Serve("/link.txt", kLink);
        Serve("/link.txt.sig", Signature(kLink));
        SetKey(m_Key.Xml());
    }
    void TearDown() override
    {
        // A download a failed check left running must not call into a finished test.
        for (const qv::Ref<SignedDownload>& left : *TarvoEngine::Object::FindObjectsOfType<SignedDownload>())
            TarvoEngine::Object::DestroyImmediate(left->get_gameObject());
        m_Server.reset();
        SetWebConnectionCertificateAuthorities(nullptr);
        SetWebConnectionStallLimits(30, 60);
        m_Resources.reset();
        UiFixture::TearDown();
        EXPECT_EQ(GetLiveWWWCount(), 0) << "every request released";
    }
    std::string Answer(const LoopbackRequest& r)
    {
        if (r.path == "/slow")
        {
            while (!m_Release && !m_Server->Stopping())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return HttpResponse(200, "OK", "late");
        }
        std::lock_guard<std::mutex> lock(m_Mutex);
        const auto found = m_Files.find(r.path);
        return found == m_Files.end() ? HttpResponse(404, "Not Found", "") : HttpResponse(200, "OK", found->second);
    }
    void Serve(const std::string& path, const std::string& body)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Files[path] = body;
    }
    std::string Signature(const std::string& content)
    {
        const std::vector<uint8_t> s = m_Key.Sign(Game::SignatureCheck::DigestText(Bytes(content))->ToUtf8());
        return std::string(s.begin(), s.end());
    }
    // The key resource as the game finds it; null text: no asset at all.
    void SetKey(const std::optional<std::string>& xml)
    {
        ResourceManager* manager = m_Resources->Manager();
        manager->GetContainer().clear();
        if (!xml)
            return;
        const char* name = Game::Names::kDownloadKeyResource;
        qv::Ref<TarvoEngine::TextAsset> asset = Asset(name, *xml);
        manager->GetContainer().insert(
            std::make_pair(ToLower(core::string(name)), PPtr<Object>(asset->GetInstanceID())));
    }
    qv::Ref<System::String> Url(const char* path) { return Text(m_Server->URL(path, "https").c_str()); }
    qv::Ref<SignedDownload::Callback> Listen(Heard& heard)
    {
        return qv::MakeDelegateFromLambda<SignedDownload::Callback>(
            [&heard](qv::Ref<WWW> request)
            {
                ++heard.calls;
                heard.gotRequest = !request.IsNull();
                if (request.IsNull())
                    return;
                heard.text = System::Utf8OrEmpty(request->get_text());
                qv::Ref<qv::Array<uint8_t>> bytes = request->get_bytes();
                heard.bytes.assign(bytes->Data(), bytes->Data() + bytes->Length());
                if (qv::Ref<TarvoEngine::Texture2D> texture = request->get_texture(); !texture.IsNull())
                    heard.textureWidth = texture->get_width();
            });
    }
    void Frame()
    {
        m_Clock.Step(1.0 / 60.0);
        GetDelayedCallManager().Update(0x7fffffff);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    bool FramesUntil(const std::function<bool()>& done, int limit = 3000)
    {
        for (int i = 0; i < limit && !done(); ++i)
            Frame();
        return done();
    }
    // The paths the server was asked for, in order.
    std::vector<std::string> Asked()
    {
        std::vector<std::string> paths;
        for (const LoopbackRequest& r : m_Server->Requests())
            paths.push_back(r.path);
        return paths;
    }
    size_t Warnings() const { return WarningLines().size(); }

    // Textures are made on a device.
    GfxDeviceNull m_Device;
    ScopedGlobal<GfxDevice*> m_DeviceScope{&SetGfxDevice, &m_Device, GetGfxDevicePtr()};
    ScopedGlobal<GfxDevice*> m_RealDeviceScope{&SetRealGfxDevice, &m_Device, nullptr};
    static inline SigningKey m_Key{1024, 65537, 11};
    LoopbackTls m_Tls{"/tmp/tarvo-signed-download-" + std::to_string(getpid()) + ".pem"};
    std::optional<ScopedResourceManager> m_Resources;
    std::optional<LoopbackServer> m_Server;
    std::mutex m_Mutex;
    std::map<std::string, std::string> m_Files;
    std::atomic<bool> m_Release{false};
    FrameClock m_Clock;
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
        std::vector<std::string> asked;
        size_t warnings;
    };
    const Case cases[] = {
        {"an image served and signed", "/banner.png", "/banner.png.sig", true, {"/banner.png.sig", "/banner.png"}, 0},
        {"a text served and signed", "/link.txt", "/link.txt.sig", true, {"/link.txt.sig", "/link.txt"}, 0},
        {"no signature file", "/banner.png", "/missing.sig", false, {"/missing.sig"}, 0},
        {"no content file", "/missing.png", "/banner.png.sig", false, {"/banner.png.sig", "/missing.png"}, 0},
        {"a tampered file", "/tampered.png", "/tampered.png.sig", false, {"/tampered.png.sig", "/tampered.png"}, 1},
        {"a signature of 0 bytes", "/banner.png", "/empty.sig", false, {"/empty.sig", "/banner.png"}, 1},
    };
    for (const Case& c : cases)
    {
        const size_t before = m_Server->Requests().size();
        LogLines().clear();
        Heard heard;
        SignedDownload::Start(Url(c.content), Url(c.signature), Listen(heard));
        qv::Ref<SignedDownload> download = TarvoEngine::Object::FindObjectOfType<SignedDownload>();
        ASSERT_TRUE(qv::IsLive(download.get())) << c.name;
        qv::Ref<TarvoEngine::GameObject> host = download->get_gameObject();
        EXPECT_EQ(host->get_name()->ToUtf8(), Game::Names::kDownloadHostPrefix + m_Server->URL(c.content, "https"))
            << c.name << ": the host is named after the content";
        EXPECT_TRUE(download->get_DestroyHost()) << c.name;
        ASSERT_TRUE(FramesUntil([&] { return heard.calls > 0 && !qv::IsLive(host.get()); })) << c.name;
        for (int i = 0; i < 5; ++i)
            Frame();
        EXPECT_EQ(heard.calls, 1) << c.name;
        EXPECT_EQ(heard.gotRequest, c.verified) << c.name;
        std::vector<std::string> asked = Asked();
        asked.erase(asked.begin(), asked.begin() + std::ptrdiff_t(before));
        EXPECT_EQ(asked, c.asked) << c.name << ": the signature first, the content only after it";
        EXPECT_EQ(Warnings(), c.warnings) << c.name;
        if (c.verified && c.content == std::string("/link.txt"))
        {
            EXPECT_EQ(heard.text, kLink);
            EXPECT_EQ(heard.bytes, kLink);
        }
        else if (c.verified)
        {
            EXPECT_EQ(heard.bytes, png);
            EXPECT_EQ(heard.textureWidth, 4);
        }
    }
}

TEST_F(SignedDownloadTest, AMissingOrEmptyKeyGivesNullAndAnEmptyOneIsAnAssertion)
{
    for (const bool present : {false, true})
    {
        SetKey(present ? std::optional<std::string>("") : std::nullopt);
        FailedAsserts asserts;
        const size_t before = m_Server->Requests().size();
        Heard heard;
        SignedDownload::Start(Url("/banner.png"), Url("/banner.png.sig"), Listen(heard));
        FramesUntil([&] { return heard.calls > 0; });
        EXPECT_EQ(heard.calls, 1) << present;
        EXPECT_FALSE(heard.gotRequest) << present;
        EXPECT_EQ(asserts.size(), present ? 1u : 0u) << present;
        EXPECT_EQ(m_Server->Requests().size(), before) << present << ": nothing is fetched without a key";
    }
    // A malformed key: one error, null.
    SetKey("<RSAKeyValue><Modulus>AQAB</Modulus></RSAKeyValue>");
    LogLines().clear();
    Heard heard;
    SignedDownload::Start(Url("/banner.png"), Url("/banner.png.sig"), Listen(heard));
    ASSERT_TRUE(FramesUntil([&] { return heard.calls > 0; }));
    EXPECT_FALSE(heard.gotRequest);
    EXPECT_EQ(std::count_if(LogLines().begin(), LogLines().end(), [](const std::string& l) { return l[0] == '0'; }), 1);
}

TEST_F(SignedDownloadTest, StartOnKeepsTheHostAndRemovesOnlyItsComponent)
{
    qv::Ref<TarvoEngine::GameObject> host = Make("Banner");
    Heard heard;
    SignedDownload::StartOn(Url("/banner.png"), Url("/banner.png.sig"), Listen(heard), host);
    ASSERT_FALSE(host->GetComponent<SignedDownload>().IsNull());
    EXPECT_FALSE(host->GetComponent<SignedDownload>()->get_DestroyHost());
    ASSERT_TRUE(FramesUntil([&] { return heard.calls > 0 && host->GetComponent<SignedDownload>().IsNull(); }));
    EXPECT_TRUE(heard.gotRequest);
    EXPECT_TRUE(qv::IsLive(host.get()));
    EXPECT_EQ(heard.calls, 1);
}

TEST_F(SignedDownloadTest, AHostDestroyedMidFlightEndsTheDownloadWithoutACallback)
{
    Serve("/slow.sig", Signature("late"));
    for (const bool waitingForContent : {false, true})
    {
        m_Release = false;
        qv::Ref<TarvoEngine::GameObject> host = Make("Short-lived");
        Heard heard;
        const size_t before = m_Server->Requests().size();
        if (waitingForContent)
            SignedDownload::StartOn(Url("/slow"), Url("/slow.sig"), Listen(heard), host);
        else
            SignedDownload::StartOn(Url("/banner.png"), Url("/slow"), Listen(heard), host);
        ASSERT_TRUE(FramesUntil([&] { return m_Server->Requests().size() == before + (waitingForContent ? 2 : 1); }));
        TarvoEngine::Object::Destroy(host);
        for (int i = 0; i < 10; ++i)
            Frame();
        m_Release = true;
        for (int i = 0; i < 30; ++i)
            Frame();
        EXPECT_EQ(heard.calls, 0) << waitingForContent;
        EXPECT_EQ(m_Server->Requests().size(), before + (waitingForContent ? 2 : 1))
            << waitingForContent << ": no content request after the host went";
    }
    EXPECT_TRUE(FramesUntil([] { return GetLiveWWWCount() == 0; })) << "the requests were disposed";
}
} // namespace
} // namespace GameTest
