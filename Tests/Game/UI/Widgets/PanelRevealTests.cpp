// The panel reveal on real time: with no delay the listed objects' animations start in the first
// update and the clip region opens over the duration (also at time scale 0), its heights and centres
// following the opening; a delay holds it; a restart closes it to a band again and hides the listed
// widgets; without panel or content only the widgets are hidden; bad data (a duration that is not a
// number above 0, content of no height) opens at once or leaves the region, with one warning.
#include "Game/Core/GameNames.h"
#include "Game/UI/Widgets/PanelReveal.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Device.h"
#include "Runtime/Animation/Animation.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/ScopedRealTime.h"
#include "Tests/Game/UI/Widgets/RealTimeRevealFixture.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace GameTest::PanelRevealSuite
{
using Game::PanelReveal;
using TarvoEngine::Vector4;

class PanelRevealTest : public RealTimeRevealFixture
{
  protected:
    PanelRevealTest() : RealTimeRevealFixture(5.0f) {}
    void SetUp() override
    {
        RealTimeRevealFixture::SetUp();
        material = MakeMaterial("Reveal", "Unlit/Transparent Colored");
    }
    void TearDown() override { RealTimeRevealFixture::TearDown(); }
    // A panel with a content widget 200 high (scale 200) and the reveal beside them, started.
    qv::Ref<PanelReveal> Reveal(float duration, float delay, float contentSize = 200.0f)
    {
        panel = MakePanel("Message");
        panel->SetClipRegion(Vector4{12.0f, 0.0f, 300.0f, 400.0f});
        content = AddWidget(panel, material, 1, contentSize);
        qv::Ref<PanelReveal> r = Add<PanelReveal>(panel->get_gameObject());
        r->content = content;
        r->SetDuration(duration);
        r->SetDelay(delay);
        r->SetEdge(20.0f);
        r->Awake();
        r->Start();
        return r;
    }
    // An object with a widget child (alpha 1) and an Animation with one clip, listed by the reveal.
    qv::Ref<TarvoEngine::GameObject> Listed(const qv::Ref<PanelReveal>& reveal)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Listed");
        AddAnimationOfOneClip(go, "appear");
        qv::Ref<QuadWidget> w = AddWidget(panel, material, 2);
        w->get_transform()->SetParent(go->get_transform(), false);
        w->get_gameObject()->SetActive(false); // inactive widgets are hidden too
        listedWidget = w;
        auto list = TarvoEngine::GameObjectArray::New(1);
        list->Data()[0] = go;
        reveal->animatedObjects = list;
        return go;
    }
    // One frame of `dt` seconds of real time.
    static void Frame(const qv::Ref<PanelReveal>& r, float dt)
    {
        ScopedRealTime::Now() += dt;
        r->Update();
    }
    static int32_t Warnings(const char* text)
    {
        int32_t n = 0;
        for (const std::string& line : LogLines())
            n += line.rfind("2 ", 0) == 0 && line.find(text) != std::string::npos;
        return n;
    }

    qv::Ref<TarvoEngine::Material> material;
    qv::Ref<Game::WidgetPanel> panel;
    qv::Ref<QuadWidget> content;
    qv::Ref<QuadWidget> listedWidget;
};

TEST_F(PanelRevealTest, WithoutADelayItOpensOverTheDurationOfRealTimeEvenAtTimeScaleZero)
{
    TarvoEngine::Time::set_timeScale(0.0f);
    qv::Ref<PanelReveal> r = Reveal(0.5f, 0.0f);
    const float H = r->get_ContentRect().m_Height;
    ASSERT_EQ(H, 200.0f);
    // Closed to a band of the edge's height above the content, x and width kept.
    EXPECT_EQ(panel->GetClipMode(), PanelReveal::kSoftClipping);
    EXPECT_TRUE(panel->GetClipRegion().Equals(Vector4{12.0f, 120.0f, 300.0f, 20.0f}));
    EXPECT_TRUE(panel->GetClipSoftness().Equals(TarvoEngine::Vector2{1.0f, 20.0f}));
    qv::Ref<TarvoEngine::GameObject> listed = Listed(r);
    r->Restart();
    EXPECT_EQ(listedWidget->get_Alpha(), 0.0f);

    const struct
    {
        float progress;
    } steps[] = {{0.2f}, {0.4f}, {0.6f}, {0.8f}};
    for (const auto& s : steps)
    {
        Frame(r, 0.1f);
        EXPECT_NEAR(r->get_Progress(), s.progress, 1e-5f);
        EXPECT_TRUE(listed->GetComponent<TarvoEngine::Animation>()->get_isPlaying()) << "started in the first update";
        {
            const float height = 20.0f + (H + 20.0f) * s.progress;
            const Vector4 region = panel->GetClipRegion();
            EXPECT_NEAR(region.w, height, 1e-3f) << s.progress;
            EXPECT_NEAR(region.y, H * 0.5f - height * 0.5f + 20.0f, 1e-3f) << s.progress;
            EXPECT_EQ(region.x, 12.0f);
            EXPECT_EQ(region.z, 300.0f);
            EXPECT_EQ(panel->GetClipMode(), PanelReveal::kSoftClipping);
        }
    }
    // The duration's last frame (within the real clock's rounding) opens it and switches clipping off.
    Frame(r, 0.1f + 1e-6f);
    EXPECT_EQ(r->get_Progress(), 1.0f);
    EXPECT_EQ(panel->GetClipMode(), PanelReveal::kNoClipping) << "open: clipping off";
}

TEST_F(PanelRevealTest, ADelayHoldsTheOpeningAndARestartClosesItAgain)
{
    qv::Ref<PanelReveal> r = Reveal(1.0f, 0.3f);
    qv::Ref<TarvoEngine::GameObject> listed = Listed(r);
    for (int i = 0; i < 3; ++i)
        Frame(r, 0.1f);
    EXPECT_EQ(r->get_Progress(), 0.0f);
    EXPECT_FALSE(listed->GetComponent<TarvoEngine::Animation>()->get_isPlaying());
    Frame(r, 0.1f); // the delay turns negative: the animations start, the opening begins
    EXPECT_TRUE(listed->GetComponent<TarvoEngine::Animation>()->get_isPlaying());
    EXPECT_GT(r->get_Progress(), 0.0f);
    for (int i = 0; i < 12; ++i)
        Frame(r, 0.1f);
    EXPECT_EQ(r->get_Progress(), 1.0f);
    EXPECT_EQ(panel->GetClipMode(), PanelReveal::kNoClipping);

    listedWidget->set_Alpha(1.0f);
    r->Restart();
    EXPECT_EQ(r->get_Progress(), 0.0f);
    EXPECT_EQ(listedWidget->get_Alpha(), 0.0f);
    EXPECT_EQ(panel->GetClipMode(), PanelReveal::kSoftClipping);
    EXPECT_EQ(panel->GetClipRegion().w, 20.0f);
}

TEST_F(PanelRevealTest, WithoutPanelOrContentARestartOnlyHidesTheListedWidgets)
{
    qv::Ref<PanelReveal> r = Reveal(0.5f, 0.0f);
    Listed(r);
    panel->SetClipMode(0);
    const Vector4 before = panel->GetClipRegion();
    r->content = nullptr;
    r->panel = nullptr;
    listedWidget->set_Alpha(1.0f);
    r->Restart();
    EXPECT_EQ(listedWidget->get_Alpha(), 0.0f);
    EXPECT_EQ(panel->GetClipMode(), 0);
    for (int i = 0; i < 10; ++i)
        Frame(r, 0.1f);
    EXPECT_TRUE(panel->GetClipRegion().Equals(before));
    EXPECT_EQ(r->get_Progress(), 1.0f);
}

TEST_F(PanelRevealTest, BadDurationsOpenAtOnceAndContentOfNoHeightLeavesTheRegion)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float duration : {nan, 0.0f, -1.0f, std::numeric_limits<float>::infinity()})
    {
        SCOPED_TRACE(duration);
        LogLines().clear();
        qv::Ref<PanelReveal> r = Reveal(duration, 0.0f);
        Frame(r, 0.1f);
        Frame(r, 0.1f);
        EXPECT_EQ(r->get_Progress(), 1.0f);
        EXPECT_EQ(panel->GetClipMode(), PanelReveal::kNoClipping);
        const Vector4 region = panel->GetClipRegion();
        EXPECT_TRUE(std::isfinite(region.y) && std::isfinite(region.w));
        EXPECT_EQ(Warnings(Game::Names::kPanelRevealBadDuration), 1);
    }
    qv::Ref<PanelReveal> flat = Reveal(0.5f, 0.0f, 0.0f);
    const Vector4 closed = panel->GetClipRegion();
    Frame(flat, 0.1f);
    EXPECT_TRUE(panel->GetClipRegion().Equals(closed));
    for (int i = 0; i < 5; ++i)
        Frame(flat, 0.1f);
    EXPECT_EQ(flat->get_Progress(), 1.0f);
}
} // namespace GameTest::PanelRevealSuite
