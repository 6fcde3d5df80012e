/*
 * Runs signed downloads against a real local server while the test thread plays the part of the
 * game loop. SetUp puts the resources, certificate, server, files and key in place in that order,
 * and TearDown ends leftover downloads before it stops the server. Requests are answered on the
 * server's side from a map of paths to bodies guarded by a mutex, with /slow held until the test
 * raises a flag. A test starts a download with a listening delegate, steps frames until a
 * condition holds, then compares what was heard, asked for and logged.
 */
#pragma once
// A loopback https server for the signed-download suites, serving an image, a link and their
// signatures (and tampered and empty ones) made with a key pair of the test, whose public half is
// the game's key resource; frames of 1/60 s that run the coroutines; the callbacks heard.
#include "Game/Core/GameNames.h"
#include "Game/Core/SignedDownload.h"
#include "Game/Scripts/DeviceSettings.h"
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
inline constexpr char kLink[] = "https://offers.example/today";

// A PNG of one colour, (200, 40, 10).
inline std::string PngOf(int width, int height)
{
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = 200;
        pixels[i + 1] = 40;
        pixels[i + 2] = 10;
        pixels[i + 3] = 255;
    }
    dynamic_array<uint8_t> png;
    // The fourth argument is the length of a row in bytes: 16 for a width of 4.
    EncodePNGToMemory(pixels.data(), width, height, width * 4, kPngRGBA32, png);
    return std::string(png.begin(), png.end());
}
inline std::string Png4x4()
{
    return PngOf(4, 4);
}

// What one download's callback heard.
struct Heard
{
    // A count and not a flag, so that a second callback is noticed. The fields below keep their
    // defaults when the callback gets null.
    int calls = 0;
    bool gotRequest = false;
    std::string text, bytes;
    int textureWidth = 0;
};

class SignedServerFixture : public UiFixture
{
  protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // Has to exist before SetKey, which reaches the manager through it.
        m_Resources.emplace();
        // The device settings start their own download once a run: before the key is there.
        Game::DeviceSettings::get_Instance();
        ASSERT_TRUE(m_Tls.Ready());
        SetWebConnectionCertificateAuthorities(m_Tls.CertificateFile().c_str());
        // Tighter than the limits TearDown sets, so that a stalled connection does not hold up a
        // test for long.
        SetWebConnectionStallLimits(2, 2);
        m_Server.emplace([this](const LoopbackRequest& r) { return Answer(r); }, m_Tls.Streams());
        const std::string png = Png4x4();
        Serve("/banner.png", png);
        Serve("/banner.png.sig", Signature(png));
        // Same length as the signed image with only the last byte replaced. A PNG ends in the byte
        // 0x82, so the x is a real change.
        Serve("/tampered.png", png.substr(0, png.size() - 1) + "x");
        Serve("/tampered.png.sig", Signature(png));
        // Answered with 200 and no body, unlike an unknown path, which gets 404.
        Serve("/empty.sig", "");
        Serve("/link.txt", kLink);
        Serve("/link.txt.sig", Signature(kLink));
        SetKey(m_Key.Xml());
    }
    void TearDown() override
    {
        // A download a failed check left running must not call into a finished test.
        for (const qv::Ref<Game::SignedDownload>& left :
             *TarvoEngine::Object::FindObjectsOfType<Game::SignedDownload>())
            TarvoEngine::Object::DestroyImmediate(left->get_gameObject());
        // The handler uses this fixture, so the server goes while the fixture is whole. A request
        // still held on /slow leaves its loop through Stopping().
        m_Server.reset();
        // The certificate and the stall limits are set through global functions and would
        // otherwise carry over into later tests.
        SetWebConnectionCertificateAuthorities(nullptr);
        SetWebConnectionStallLimits(30, 60);
        m_Resources.reset();
        UiFixture::TearDown();
        EXPECT_EQ(GetLiveWWWCount(), 0) << "every request released";
    }
    std::string Answer(const LoopbackRequest& r)
    {
        // Handled before the lock is taken: a held request that owned the mutex would block Serve
        // and the other answers.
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
        // Tests add files while the server is already running, so the map is written under the
        // same lock that Answer reads it with.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Files[path] = body;
    }
    std::string Signature(const std::string& content)
    {
        // The signature covers the digest text of the content, not the content itself, as the
        // check expects.
        const std::vector<uint8_t> s = m_Key.Sign(Game::SignatureCheck::DigestText(Bytes(content))->ToUtf8());
        return std::string(s.begin(), s.end());
    }
    // The key resource as the game finds it; null text: no asset at all.
    void SetKey(const std::optional<std::string>& xml)
    {
        ResourceManager* manager = m_Resources->Manager();
        // Emptied first, so a second call replaces the key, and a call without text leaves no
        // asset to find.
        manager->GetContainer().clear();
        if (!xml)
            return;
        const char* name = Game::Names::kDownloadKeyResource;
        qv::Ref<TarvoEngine::TextAsset> asset = Asset(name, *xml);
        // The entry is filed under the lower-cased name.
        manager->GetContainer().insert(
            std::make_pair(ToLower(core::string(name)), PPtr<Object>(asset->GetInstanceID())));
    }
    qv::Ref<System::String> Url(const char* path) { return Text(m_Server->URL(path, "https").c_str()); }
    qv::Ref<Game::SignedDownload::Callback> Listen(Heard& heard)
    {
        // The delegate holds a reference to `heard`, which must therefore outlive any frame in
        // which the download can still call back.
        return qv::MakeDelegateFromLambda<Game::SignedDownload::Callback>(
            [&heard](qv::Ref<TarvoEngine::WWW> request)
            {
                // Counted before the null test, so that a failed download counts as a call as
                // well.
                ++heard.calls;
                heard.gotRequest = !request.IsNull();
                if (request.IsNull())
                    return;
                heard.text = System::Utf8OrEmpty(request->get_text());
                qv::Ref<qv::Array<uint8_t>> bytes = request->get_bytes();
                // Copied by length, since image data contains zero bytes.
                heard.bytes.assign(bytes->Data(), bytes->Data() + bytes->Length());
                if (qv::Ref<TarvoEngine::Texture2D> texture = request->get_texture(); !texture.IsNull())
                    heard.textureWidth = texture->get_width();
            });
    }
    void Frame()
    {
        m_Clock.Step(1.0 / 60.0);
        GetDelayedCallManager().Update(0x7fffffff);
        // The clock moves in simulated steps, so the network needs this real time to make progress
        // between frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    bool FramesUntil(const std::function<bool()>& done, int limit = 3000)
    {
        // The default limit amounts to 50 s of game time and at least 6 s of real time. A
        // condition that already holds runs no frame.
        for (int i = 0; i < limit && !done(); ++i)
            Frame();
        // Asked again so that the last frame counts. `done` can thus run twice in a row and should
        // have no side effects.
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
    // Both scopes are declared after m_Device and so end before it is destroyed.
    ScopedGlobal<GfxDevice*> m_DeviceScope{&SetGfxDevice, &m_Device, GetGfxDevicePtr()};
    ScopedGlobal<GfxDevice*> m_RealDeviceScope{&SetRealGfxDevice, &m_Device, nullptr};
    // Shared by all tests of the program, so the key pair is generated once.
    static inline SigningKey m_Key{1024, 65537, 11};
    // The process id keeps test processes running side by side from writing the same file.
    LoopbackTls m_Tls{"/tmp/tarvo-signed-download-" + std::to_string(getpid()) + ".pem"};
    std::optional<ScopedResourceManager> m_Resources;
    // Declared ahead of the mutex, map and flag its handler uses, which would be destroyed first;
    // the reset in TearDown ends it while they still exist.
    std::optional<LoopbackServer> m_Server;
    std::mutex m_Mutex;
    std::map<std::string, std::string> m_Files;
    // Atomic because the test sets it while a handler polls it without the mutex.
    std::atomic<bool> m_Release{false};
    FrameClock m_Clock;
};

} // namespace GameTest
