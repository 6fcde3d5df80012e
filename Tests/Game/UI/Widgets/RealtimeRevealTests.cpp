// The real-time title reveal and its followers: the reveal and the followers' ease take duration x
// time scale seconds of real time, also with the game clock stopped, and the title's animation slows
// alike; a language change re-measures the label (a running reveal widens to the new width, a
// finished one at once); a follower re-enabled away from its target eases again from progress 0 and
// arrives exactly at the end; durations and scales that are no number above 0 finish at once.
#include "Game/UI/LanguageManager.h"
#include "Game/UI/Widgets/RealtimeReveal.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Device.h"
#include "Runtime/Animation/Animation.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/ScopedRealTime.h"
#include "Tests/Game/UI/UiTestSupport.h"
#include "Tests/Game/UI/Widgets/RealTimeRevealFixture.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace GameTest::RealtimeRevealSuite
{
namespace L = Game::GraphRuntimeLiterals;
using Game::ClipRevealTitle;
using Game::RealtimeFollower;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

class RealtimeRevealTest : public RealTimeRevealFixture
{
  protected:
    RealtimeRevealTest() : RealTimeRevealFixture(3.0f) {}
    void SetUp() override
    {
        RealTimeRevealFixture::SetUp();
        material = MakeMaterial("Title", "Unlit/Transparent Colored");
    }
    void TearDown() override
    {
        TarvoEngine::Time::set_timeScale(1.0f);
        RealTimeRevealFixture::TearDown();
    }
    // A panel (clip region centred at (5, 7), 300 x 40, softness 4 x 2) with a label 200 wide, an
    // Animation of one clip and a follower child aimed at a target 10 units along x; set up as the
    // engine starts it (OnEnable, then Start).
    qv::Ref<ClipRevealTitle> Title(float timeScale, float duration = 0.5f)
    {
        panel = MakePanel("Title");
        panel->SetClipRegion(Vector4{5.0f, 7.0f, 300.0f, 40.0f});
        panel->SetClipSoftness(TarvoEngine::Vector2{4.0f, 2.0f});
        label = AddWidget(panel, material, 1, 200.0f);
        qv::Ref<TarvoEngine::GameObject> go = panel->get_gameObject();
        AddAnimationOfOneClip(go, "open");

        qv::Ref<TarvoEngine::GameObject> marker = Make("Marker");
        marker->get_transform()->SetParent(go->get_transform(), false);
        marker->SetActive(false); // inactive followers get the scale too
        follower = Add<RealtimeFollower>(marker);
        targetObject = Make("Target");
        targetObject->get_transform()->set_position(Vector3{10.0f, 0.0f, 0.0f});
        follower->target = targetObject->get_transform();

        qv::Ref<ClipRevealTitle> t = Add<ClipRevealTitle>(go);
        t->label = label;
        t->panel = panel;
        t->timeScale = timeScale;
        t->duration = duration;
        t->OnEnable();
        t->Start();
        return t;
    }
    static void Frame(const qv::Ref<ClipRevealTitle>& t, float dt)
    {
        ScopedRealTime::Now() += dt;
        t->Update();
    }
    float FullWidth(const qv::Ref<ClipRevealTitle>& t) const { return t->labelRect.m_Width + 2.0f * 4.0f; }

    qv::Ref<TarvoEngine::Material> material;
    qv::Ref<Game::WidgetPanel> panel;
    qv::Ref<QuadWidget> label;
    qv::Ref<RealtimeFollower> follower;
    qv::Ref<TarvoEngine::GameObject> targetObject;
};

TEST_F(RealtimeRevealTest, TheRevealAndItsFollowersTakeDurationTimesTheScaleOfRealTimeWithTheGameClockStopped)
{
    TarvoEngine::Time::set_timeScale(0.0f);
    const struct
    {
        float timeScale;
        float realSeconds; // of the whole reveal at the default duration
    } cases[] = {{1.0f, 0.5f}, {2.0f, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.timeScale);
        qv::Ref<ClipRevealTitle> t = Title(c.timeScale);
        // Collapsed about the same centre and height; the label measured from its pivot.
        EXPECT_TRUE(panel->GetClipRegion().Equals(Vector4{5.0f, 7.0f, 1.0f, 40.0f}));
        EXPECT_EQ(t->labelRect.m_Width, 200.0f);
        EXPECT_EQ(t->labelRect.m_Height, 200.0f);
        // Handed down: the follower divides by the scale, the animation runs at its inverse.
        EXPECT_EQ(follower->timeScale, c.timeScale);
        qv::Ref<TarvoEngine::Animation> animation = panel->get_gameObject()->GetComponent<TarvoEngine::Animation>();
        ASSERT_EQ(animation->GetStateCount(), 1);
        EXPECT_FLOAT_EQ(animation->GetStateAtIndex(0)->get_speed(), 1.0f / c.timeScale);
        EXPECT_TRUE(animation->get_isPlaying());

        follower->get_gameObject()->SetActive(true);
        follower->OnEnable();
        follower->Start();
        for (float part : {0.25f, 0.5f, 0.75f})
        {
            Frame(t, c.realSeconds * 0.25f);
            follower->Update();
            EXPECT_NEAR(t->progress, part, 1e-5f);
            EXPECT_NEAR(follower->progress, part, 1e-5f);
            const Vector4 region = panel->GetClipRegion();
            EXPECT_NEAR(region.z, FullWidth(t) * part, 1e-3f);
            EXPECT_EQ(region.x, 5.0f);
            EXPECT_EQ(region.y, 7.0f);
            EXPECT_EQ(region.w, 40.0f);
        }
        Frame(t, c.realSeconds * 0.25f + 1e-6f);
        follower->Update();
        EXPECT_EQ(t->progress, 1.0f);
        EXPECT_NEAR(panel->GetClipRegion().z, FullWidth(t), 1e-3f);
        EXPECT_EQ(follower->progress, 1.0f);
        EXPECT_TRUE(follower->get_transform()->get_position() == targetObject->get_transform()->get_position())
            << "arrives exactly at the end";
        // Revealed for good: a later step changes nothing.
        panel->SetClipRegion(Vector4{5.0f, 7.0f, 50.0f, 40.0f});
        Frame(t, 0.2f);
        EXPECT_EQ(panel->GetClipRegion().z, 50.0f);
    }
}

TEST_F(RealtimeRevealTest, ALanguageChangeReMeasuresTheLabelARunningRevealWidensToItAndAFinishedOneAtOnce)
{
    qv::Ref<ClipRevealTitle> t = Title(1.0f);
    Frame(t, 0.25f); // half way
    const float halfWidth = panel->GetClipRegion().z;
    ASSERT_NEAR(halfWidth, 104.0f, 1e-3f);
    // The new language's text is longer: the label's size follows it.
    label->get_transform()->set_localScale(Vector3{300.0f, 200.0f, 1.0f});
    t->OnLanguageChanged();
    EXPECT_EQ(t->labelRect.m_Width, 300.0f);
    EXPECT_EQ(t->progress, 0.5f) << "mid-reveal only re-measures";
    EXPECT_EQ(panel->GetClipRegion().z, halfWidth);
    Frame(t, 0.125f);
    EXPECT_NEAR(panel->GetClipRegion().z, 308.0f * 0.75f, 1e-3f) << "the running reveal widens to the new width";
    Frame(t, 0.2f);
    EXPECT_NEAR(panel->GetClipRegion().z, 308.0f, 1e-3f);

    label->get_transform()->set_localScale(Vector3{120.0f, 200.0f, 1.0f});
    ScopedRealTime::Now() += 5.0f; // a long pause does not matter once finished
    t->OnLanguageChanged();
    EXPECT_NEAR(panel->GetClipRegion().z, 128.0f, 1e-3f) << "finished: the new width at once";
    EXPECT_FALSE(t->forceStep);
    EXPECT_EQ(t->progress, 1.0f);
}

TEST_F(RealtimeRevealTest, ALanguageChosenThroughTheLanguageManagerReMeasuresOnlyAnEnabledTitle)
{
    // The preferences the choice is stored in.
    UiPreferences().clear();
    ScopedGlobal<ScriptingShellQueries> queries(&SetScriptingShellQueries, UiShellQueries(),
                                                GetScriptingShellQueries());
    qv::Ref<ClipRevealTitle> t = Title(1.0f);
    Frame(t, 0.25f);
    label->get_transform()->set_localScale(Vector3{300.0f, 200.0f, 1.0f});
    Game::LanguageManager::SetLanguage(L::LanguageFrench());
    EXPECT_EQ(t->labelRect.m_Width, 300.0f) << "subscribed from OnEnable";
    EXPECT_EQ(t->progress, 0.5f);
    Frame(t, 0.25f);
    EXPECT_NEAR(panel->GetClipRegion().z, 308.0f, 1e-3f);

    t->set_enabled(false);
    label->get_transform()->set_localScale(Vector3{120.0f, 200.0f, 1.0f});
    Game::LanguageManager::SetLanguage(L::LanguageGerman());
    EXPECT_EQ(t->labelRect.m_Width, 300.0f) << "no longer subscribed once disabled";
    t->set_enabled(true);
    EXPECT_EQ(t->labelRect.m_Width, 120.0f) << "enabled again: measured afresh";
    Game::LanguageManager::SetLanguage(L::DefaultLanguage());
    EXPECT_EQ(t->labelRect.m_Width, 120.0f);
    EXPECT_EQ(UiPreferences().count(L::LanguagePreferenceKey()->ToUtf8()), 1u) << "the choice is stored";
}

TEST_F(RealtimeRevealTest, AFollowerReEnabledAwayFromItsTargetEasesOntoItAgainFromProgressZero)
{
    qv::Ref<TarvoEngine::GameObject> target = Make("Target");
    target->get_transform()->set_position(Vector3{4.0f, 0.0f, 0.0f});
    qv::Ref<TarvoEngine::GameObject> go = Make("Marker");
    qv::Ref<Game::WidgetAnchor> anchor = Add<Game::WidgetAnchor>(go);
    qv::Ref<RealtimeFollower> f = Add<RealtimeFollower>(go);
    f->target = target->get_transform();
    f->duration = 1.0f;
    f->OnEnable();
    f->Start();
    EXPECT_TRUE(f->anchor == anchor);
    EXPECT_FALSE(anchor->get_enabled()) << "run by hand from now on";
    const auto step = [&](float dt)
    {
        ScopedRealTime::Now() += dt;
        f->Update();
        return f->get_transform()->get_position().x;
    };
    for (int i = 0; i < 4; ++i)
        step(0.25f);
    ASSERT_EQ(f->progress, 1.0f);
    ASSERT_EQ(f->get_transform()->get_position().x, 4.0f);

    // Away again and re-enabled: from progress 0, a fraction of the remaining way per frame.
    f->set_enabled(false);
    f->get_transform()->set_position(Vector3{0.0f, 0.0f, 0.0f});
    ScopedRealTime::Now() += 7.0f; // the time it was off counts for nothing
    f->set_enabled(true);
    f->OnEnable();
    EXPECT_EQ(f->progress, 0.0f);
    EXPECT_NEAR(step(0.5f), 2.0f, 1e-5f);                 // half of 4
    EXPECT_NEAR(step(0.25f), 2.0f + 2.0f * 0.75f, 1e-5f); // three quarters of the remaining 2
    EXPECT_EQ(step(0.25f), 4.0f);
    target->get_transform()->set_position(Vector3{6.0f, 1.0f, 0.0f});
    step(0.01f);
    EXPECT_TRUE(f->get_transform()->get_position() == target->get_transform()->get_position())
        << "then it follows the target every frame";
}

TEST_F(RealtimeRevealTest, DurationsAndScalesThatAreNoNumberAboveZeroFinishAtOnceWithoutANaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float timeScale;
        float duration;
    } cases[] = {{1.0f, 0.0f}, {1.0f, nan}, {1.0f, -1.0f}, {0.0f, 0.5f}, {nan, 0.5f}, {-2.0f, 0.5f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.timeScale << " " << c.duration);
        qv::Ref<ClipRevealTitle> t = Title(c.timeScale, c.duration);
        Frame(t, 0.1f);
        EXPECT_EQ(t->progress, 1.0f);
        EXPECT_NEAR(panel->GetClipRegion().z, FullWidth(t), 1e-3f);
        follower->duration = c.duration;
        follower->get_gameObject()->SetActive(true);
        follower->OnEnable();
        ScopedRealTime::Now() += 0.1f;
        follower->Update();
        EXPECT_EQ(follower->progress, 1.0f);
        const Vector3 p = follower->get_transform()->get_position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        // The animation keeps a usable speed.
        const float speed =
            panel->get_gameObject()->GetComponent<TarvoEngine::Animation>()->GetStateAtIndex(0)->get_speed();
        EXPECT_TRUE(std::isfinite(speed) && speed > 0.0f);
    }
}
} // namespace GameTest::RealtimeRevealSuite
