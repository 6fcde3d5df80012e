// The promotional banner against the loopback https server: complete, it fades in over a second,
// takes taps and sits and scales by its larger image; with a download missing or refused it stays
// hidden and ignores taps; a language change hides it at once and fades it in after the new
// downloads; the screen factors by flag, diagonal and model; only plain http and https links open.
#include "Game/Scripts/Screens/PromoBanner.h"
#include "Game/UI/TextManager.h"
#include "Game/UI/Widgets/TextureWidget.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/Core/SignedServerFixture.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace GameTest
{
namespace
{
using Game::PromoBanner;
using TarvoEngine::Vector3;
namespace icall = TarvoEngine::icall;

// Values the stubbed engine calls report, plus the links they were asked to open. The stubs read
// it at each call, so a test can change the screen or the model halfway through.
struct ScreenFacts
{
    int32_t width = 640, height = 360;
    float dpi = 150.0f; // a diagonal of 4.9 inches
    std::string model = "Tablet";
    std::vector<std::string> opened;
};
// One instance shared by the tests and the stubs, which are plain functions and can't hold state
// of their own. It lives for the whole run, so SetUp has to assign a fresh ScreenFacts or a test
// would see the links opened by the one before.
ScreenFacts& Facts()
{
    static ScreenFacts facts;
    return facts;
}
int32_t StubWidth()
{
    return Facts().width;
}
int32_t StubHeight()
{
    return Facts().height;
}
float StubDpi()
{
    return Facts().dpi;
}
qv::Ref<System::String> StubModel()
{
    return System::String::FromUtf8(Facts().model);
}
// Records the link instead of opening it. Tests compare the whole list, so a link opened twice
// fails as surely as a wrong one.
void StubOpenURL(qv::Ref<System::String> url)
{
    Facts().opened.push_back(System::Utf8OrEmpty(url));
}

class PromoBannerTest : public SignedServerFixture
{
  protected:
    void SetUp() override
    {
        Facts() = ScreenFacts{};
        SignedServerFixture::SetUp();
        m_Stubs.emplace();
        ServeDefaults();
        qv::Ref<TarvoEngine::GameObject> texts = Make("Texts");
        // The object stays inactive while the component gets its language array, so the array is
        // already in place when the object is activated.
        texts->SetActive(false);
        m_Texts = texts->AddComponent<Game::TextManager>();
        m_Texts->languages = Game::TextAssetArray::New(2);
        (*m_Texts->languages)[0] = Asset("English", "");
        (*m_Texts->languages)[1] = Asset("French", "");
        texts->SetActive(true);
        m_Texts->set_CurrentLanguage(Text("English"));

        // Comes last, so the served files, the stubs and the current language exist before the
        // banner runs its first frame.
        MakeBanner();
        // The flag sits on a shared instance and takes precedence over the diagonal, so the sizes
        // expected below, at a factor of 0.85, need it off.
        Game::DeviceSettings::get_Instance()->SmallScreen = false;
    }
    void TearDown() override
    {
        // Goes before the base fixture is torn down, the reverse of the order in SetUp.
        m_Stubs.reset();
        SignedServerFixture::TearDown();
    }
    void ServeDefaults()
    {
        for (const char* language : {"English", "French"})
        {
            // English gets 100 x 40 and French 90 x 40. Both are narrower and taller than the
            // second image's 120 x 30, so in either language the width comes from the second image
            // and the height from the first.
            const std::string first = PngOf(language[0] == 'E' ? 100 : 90, 40);
            Serve(std::string("/b/first_") + language + ".png", first);
            Serve(std::string("/b/first_") + language + ".png.sig", Signature(first));
        }
        const std::string second = PngOf(120, 30);
        Serve("/b/second_tarvo.png", second);
        Serve("/b/second_tarvo.png.sig", Signature(second));
        Serve("/b/link.txt", kLink);
        Serve("/b/link.txt.sig", Signature(kLink));
    }
    void MakeBanner()
    {
        m_Banner = Add<PromoBanner>(Make("Banner"));
        // The image addresses are only beginnings: the first is completed with the language, as in
        // first_French.png, the second as second_tarvo.png. The link and its signature are given
        // as full addresses.
        m_Banner->firstImageUrl = Url("/b/first_");
        m_Banner->secondImageUrl = Url("/b/second_");
        m_Banner->linkUrl = Url("/b/link.txt");
        m_Banner->linkSignatureUrl = Url("/b/link.txt.sig");
        m_Banner->firstWidget = Add<Game::TextureWidget>(Make("First"));
        m_Banner->secondWidget = Add<Game::TextureWidget>(Make("Second"));
        m_Banner->clickReceiver = Add<LocalizeProbe>(Make("Receiver"));
        m_Offset = Make("Offset")->get_transform();
        // x and z are not zero, so a test can tell that the banner moves this object in y alone.
        m_Offset->set_localPosition(Vector3{7.0f, 0.0f, 3.0f});
        m_Banner->offsetTarget = m_Offset;
    }
    // A fresh banner with one file served otherwise.
    void SetUpAgain(const char* path, const std::string& body, bool signedAgain)
    {
        // Puts the good files back first, so that a case differs from a complete banner by its own
        // file and not by the one before it.
        ServeDefaults();
        Serve(path, body);
        // Without this the old signature stays beside the new body, and the signature check has to
        // refuse it. With it the signature matches, so a refusal must come from the content
        // itself.
        if (signedAgain)
            Serve(std::string(path) + ".sig", Signature(body));
        TarvoEngine::Object::Destroy(m_Banner->get_gameObject());
        MakeBanner();
    }
    // One frame: the coroutines, then the banner's update.
    void Tick()
    {
        Frame();
        m_Banner->Update();
    }
    // Checks before each tick, so a condition that already holds costs no frame, and once more at
    // the end, so the last tick counts. The bound of 3000 ticks turns a download that never
    // completes into a failed test instead of a hang.
    bool TicksUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 3000 && !done(); ++i)
            Tick();
        return done();
    }
    // Reads the first widget only; the first test checks that the second one fades with it.
    float Alpha() const { return m_Banner->firstWidget->get_Alpha(); }
    bool Takes() const { return m_Banner->clickReceiver->get_enabled(); }

    struct Stubs
    {
        ScopedInternalCall<decltype(icall::Screen_get_width)> width{icall::Screen_get_width, &StubWidth};
        ScopedInternalCall<decltype(icall::Screen_get_height)> height{icall::Screen_get_height, &StubHeight};
        ScopedInternalCall<decltype(icall::Screen_get_dpi)> dpi{icall::Screen_get_dpi, &StubDpi};
        ScopedInternalCall<decltype(icall::SystemInfo_get_deviceModel)> model{icall::SystemInfo_get_deviceModel,
                                                                              &StubModel};
        ScopedInternalCall<decltype(icall::Application_OpenURL)> open{icall::Application_OpenURL, &StubOpenURL};
    };
    // An optional, so that SetUp and TearDown decide when the replacements begin and end, not the
    // fixture's construction.
    std::optional<Stubs> m_Stubs;
    qv::Ref<Game::TextManager> m_Texts;
    qv::Ref<PromoBanner> m_Banner;
    qv::Ref<TarvoEngine::Transform> m_Offset;
};

TEST_F(PromoBannerTest, CompleteItFadesInTakesTapsAndSizesByTheLargerImage)
{
    m_Banner->OnClick();
    EXPECT_TRUE(Facts().opened.empty()) << "a tap with no link does nothing";
    Tick(); // the engine's Start, then the first update
    EXPECT_EQ(m_Banner->get_LoadedLanguage()->ToUtf8(), "English");
    ASSERT_TRUE(TicksUntil([&] { return m_Banner->get_Complete(); }));
    // The tick that ended the wait already ran one update of the fade and this is the second,
    // hence 2/60 at 60 frames a second.
    m_Banner->Update();
    EXPECT_NEAR(Alpha(), 2.0f / 60.0f, 1e-4f) << "a second's fade from the frame it completed";
    EXPECT_NEAR(m_Banner->secondWidget->get_Alpha(), Alpha(), 1e-6f);
    EXPECT_TRUE(Takes());
    EXPECT_TRUE(m_Banner->firstWidget->get_enabled());
    // Sixty more steps on top of 2/60 would pass 1, so the exact comparison below also shows that
    // the fade stops there.
    for (int i = 0; i < 60; ++i)
        Tick();
    EXPECT_EQ(Alpha(), 1.0f);
    // 120 x 40 (the second image is wider, the first taller) at 0.85 for a 4.9-inch screen.
    const float w = 120.0f * 0.85f, h = 40.0f * 0.85f;
    // With w = 102 and h = 34 the banner sits at (-51, 17), half its width to the left and half
    // its height up, and the offset object goes to y = 34 + 45 = 79.
    const Vector3 position = m_Banner->get_transform()->get_localPosition();
    const Vector3 scale = m_Banner->get_transform()->get_localScale();
    EXPECT_NEAR(position.x, -w / 2.0f, 1e-3f);
    EXPECT_NEAR(position.y, h / 2.0f, 1e-3f);
    EXPECT_NEAR(scale.x, w, 1e-3f);
    EXPECT_NEAR(scale.y, h, 1e-3f);
    EXPECT_EQ(scale.z, 1.0f);
    const Vector3 offset = m_Offset->get_localPosition();
    EXPECT_NEAR(offset.y, h + 45.0f, 1e-3f);
    EXPECT_EQ(offset.x, 7.0f);
    EXPECT_EQ(offset.z, 3.0f);
    m_Banner->OnClick();
    EXPECT_EQ(Facts().opened, std::vector<std::string>{kLink});
}

TEST_F(PromoBannerTest, WithADownloadMissingOrRefusedItStaysHiddenAndIgnoresTaps)
{
    const std::string png = PngOf(100, 40);
    struct Case
    {
        const char* name;
        const char* path;
        std::string body;
        bool signedAgain;
    };
    // In the signed cases a valid signature is not enough: the content must be a readable image or
    // a single, short web address. The two-line link begins with a good address, so checking only
    // its start would let it through.
    const Case cases[] = {
        {"an empty link", "/b/link.txt", "", true},
        {"a tampered second image", "/b/second_tarvo.png", PngOf(121, 30), false},
        {"a first image that is no image", "/b/first_English.png", "not an image", true},
        {"a link of 100 KB", "/b/link.txt", std::string(100 << 10, 'h'), true},
        {"a link that is no web address", "/b/link.txt", "javascript:alert(1)", true},
        {"a link of two lines", "/b/link.txt", "https://offers.example/a\nhttps://elsewhere.example", true},
    };
    for (const Case& c : cases)
    {
        SetUpAgain(c.path, c.body, c.signedAgain);
        // Drops the earlier cases' lines, so the warning count below belongs to this case alone.
        LogLines().clear();
        // A fixed number of frames, since there is no event to wait for when the banner must stay
        // hidden.
        for (int i = 0; i < 200; ++i)
            Tick();
        EXPECT_FALSE(m_Banner->get_Complete()) << c.name;
        EXPECT_EQ(Alpha(), 0.0f) << c.name;
        EXPECT_FALSE(Takes()) << c.name;
        // The scale is still the untouched 1, so an incomplete banner isn't laid out either.
        EXPECT_EQ(m_Banner->get_transform()->get_localScale().x, 1.0f) << c.name;
        m_Banner->OnClick();
        EXPECT_TRUE(Facts().opened.empty()) << c.name << ": a tap that reaches it opens nothing";
        // An empty link is passed over silently. The others warn exactly once in 200 ticks, so a
        // refusal isn't reported again each frame.
        EXPECT_EQ(WarningLines().size(), c.body.empty() ? 0u : 1u)
            << c.name << ": " << ::testing::PrintToString(WarningLines());
    }
}

TEST_F(PromoBannerTest, ALanguageChangeHidesItAtOnceAndFadesItInAfterTheNewDownloads)
{
    ASSERT_TRUE(TicksUntil([&] { return Alpha() == 1.0f; }));
    m_Texts->set_CurrentLanguage(Text("French"));
    // Calls the update without a frame before it, so the hiding has to happen in the update itself
    // and can't wait for a download coroutine.
    m_Banner->Update();
    EXPECT_EQ(m_Banner->get_LoadedLanguage()->ToUtf8(), "French");
    EXPECT_EQ(Alpha(), 0.0f);
    EXPECT_FALSE(Takes());
    ASSERT_TRUE(TicksUntil([&] { return Alpha() == 1.0f; }));
    EXPECT_NEAR(m_Banner->get_transform()->get_localScale().x, 120.0f * 0.85f, 1e-3f);
    bool askedFrench = false;
    // The size can't show which first image was used, as 90 and 100 are both below 120, so the
    // server's list of requests has to prove that the French one was fetched.
    for (const std::string& path : Asked())
        askedFrench |= path == "/b/first_French.png";
    EXPECT_TRUE(askedFrench);
}

TEST_F(PromoBannerTest, TheScreenFactorFollowsTheFlagTheDiagonalAndTheModel)
{
    struct Case
    {
        bool small;
        float dpi;
        const char* model;
        float scale;
    };
    // 640 x 360 pixels: 100 dpi is 7.3 inches, 150 dpi 4.9, 200 dpi 3.7.
    for (const Case& c : {Case{true, 100.0f, "Tablet", 0.6f}, Case{false, 100.0f, "Tablet", 0.595f},
                          Case{false, 150.0f, "Tablet", 0.85f}, Case{false, 200.0f, "Tablet", 1.0f},
                          Case{false, 200.0f, "PhoneT 2", 0.595f}, Case{false, 0.0f, "Tablet", 1.0f}})
    {
        // The flag wins over the diagonal: 7.3 inches gives 0.6 with it and 0.595 without. "PhoneT
        // 2" gets 0.595 where another model of the same 3.7 inches gets 1. A dpi of 0 gives no
        // diagonal, and the factor is then 1.
        Game::DeviceSettings::get_Instance()->SmallScreen = c.small;
        Facts().dpi = c.dpi;
        Facts().model = c.model;
        EXPECT_NEAR(PromoBanner::ScreenScale(), c.scale, 1e-5f) << c.small << " " << c.dpi << " " << c.model;
    }
}

TEST_F(PromoBannerTest, OnlyAPlainHttpOrHttpsLinkIsOpened)
{
    // The scheme must match in lower case, and the rest of the text counts too: a space or a line
    // break after a good beginning is enough to refuse the link.
    for (const auto& [text, openable] :
         std::vector<std::pair<std::string, bool>>{{"https://offers.example/today", true},
                                                   {"http://offers.example/a?b=c", true},
                                                   {"file:///etc/passwd", false},
                                                   {"javascript:alert(1)", false},
                                                   {"https://offers.example/a b", false},
                                                   {"https://offers.example/\n; rm -rf /", false},
                                                   {"HTTPS://offers.example", false},
                                                   {"", false}})
        EXPECT_EQ(PromoBanner::IsOpenableLink(Text(text.c_str())), openable) << text;
}
} // namespace
} // namespace GameTest
