// The screen-space presentation helpers on a stand-in view (viewport x = world x / 10 + 0.5, y the
// same, depth = z): the screen-position scale ramps between its offsets and mirrors about the
// middle, tinting its widget; the staggered reveal gives only active elements a delay slot and
// restarts them while its panel is transparent; the line glow keeps its minimum screen and world
// lengths, starts disabled in play mode and skips frames it cannot measure, warning once.
#include "Game/Scripts/Scene/ScreenPresentation.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/PanelReveal.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Rendering/LineRenderer.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/ScopedRealTime.h"

#include <cmath>
#include <limits>
#include <optional>

namespace GameTest::ScreenPresentationSuite
{
using TarvoEngine::Vector3;

bool g_Playing = true;
bool Playing()
{
    return g_Playing;
}
qv::Ref<TarvoEngine::Camera> g_Main;
qv::Ref<TarvoEngine::Camera> MainCamera()
{
    return g_Main;
}
// The camera argument is ignored, so where the view object stands or faces has no effect on a
// result. World x 2.5 gives viewport 0.75, and x 0 is the middle at 0.5.
void ToViewport(qv::Ref<TarvoEngine::Camera>, Vector3& p, Vector3& out)
{
    out = Vector3{p.x / 10.0f + 0.5f, p.y / 10.0f + 0.5f, p.z};
}
// The exact inverse of ToViewport at the same depth, so a point sent there and back returns
// unchanged. Only differences scale: 0.02 of the viewport is 0.2 in the world.
void FromViewport(qv::Ref<TarvoEngine::Camera>, Vector3& p, Vector3& out)
{
    out = Vector3{(p.x - 0.5f) * 10.0f, (p.y - 0.5f) * 10.0f, p.z};
}

class ScreenPresentationTest : public GameFixture
{
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        g_Playing = true;
        playing.emplace(TarvoEngine::icall::Application_get_isPlaying, &Playing);
        main.emplace(TarvoEngine::icall::Camera_get_main, &MainCamera);
        toViewport.emplace(TarvoEngine::icall::Camera_INTERNAL_CALL_WorldToViewportPoint, &ToViewport);
        fromViewport.emplace(TarvoEngine::icall::Camera_INTERNAL_CALL_ViewportToWorldPoint, &FromViewport);
        eye = Make("View");
        g_Main = Add<TarvoEngine::Camera>(eye);
        realTime.emplace(5.0f);
        // Cleared last, so the warnings a test counts come from its own body and not from building
        // the world.
        LogLines().clear();
    }
    void TearDown() override
    {
        // The global would otherwise keep its reference to this test's camera after the world is
        // torn down.
        g_Main = nullptr;
        realTime.reset();
        fromViewport.reset();
        toViewport.reset();
        main.reset();
        playing.reset();
        GameFixture::TearDown();
    }
    static void Place(const qv::Ref<TarvoEngine::GameObject>& go, Vector3 at) { go->get_transform()->set_position(at); }

    qv::Ref<TarvoEngine::GameObject> eye;
    // Optional, because these scopes must start after the base SetUp and end before the base
    // TearDown, which plain members could not do.
    std::optional<ScopedRealTime> realTime;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Application_get_isPlaying)>> playing;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Camera_get_main)>> main;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Camera_INTERNAL_CALL_WorldToViewportPoint)>>
        toViewport;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Camera_INTERNAL_CALL_ViewportToWorldPoint)>>
        fromViewport;
};

TEST_F(ScreenPresentationTest, TheScaleRampsBetweenItsOffsetsAndMirrorsAboutTheMiddle)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Scaled");
    // An authored scale other than 1 tells a factor from an absolute value: with 1 both would give
    // the same numbers.
    go->get_transform()->set_localScale(Vector3{2.0f, 2.0f, 2.0f});
    qv::Ref<Game::ScaleByScreenPosition> scaler = Add<Game::ScaleByScreenPosition>(go);
    qv::Ref<Game::LabelWidget> widget = Add<Game::LabelWidget>(go);
    scaler->nearScale = Vector3{1.0f, 1.0f, 1.0f};
    scaler->farScale = Vector3{3.0f, 2.0f, 1.0f};
    scaler->innerOffset = 0.1f;
    scaler->outerOffset = 0.4f;
    scaler->viewCamera = eye;
    scaler->tint = TarvoEngine::Color{0.0f, 0.0f, 1.0f, 1.0f};
    scaler->Start();
    // (viewport offset from the middle, expected blend): the middle band keeps the near scale.
    const struct
    {
        // The blend is (|offset| - inner) / (outer - inner), held to 0..1: 0.25 gives (0.25 - 0.1)
        // / 0.3 = 0.5, and 0.5 lies past the outer offset, so it stays at 1.
        float offset, t;
    } cases[] = {{0.0f, 0.0f}, {0.1f, 0.0f},  {-0.1f, 0.0f}, {0.25f, 0.5f}, {-0.25f, 0.5f},
                 {0.4f, 1.0f}, {-0.4f, 1.0f}, {0.5f, 1.0f},  {-0.5f, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.offset);
        Place(go, Vector3{c.offset * 10.0f, 0.0f, 5.0f});
        scaler->Update();
        const Vector3 scale = go->get_transform()->get_localScale();
        // Half-way the factor is 2, so x is 2 * 2 = 4. Every case counts from the authored 2
        // although the previous Update overwrote the local scale, so the component may not take
        // its own last result as the base.
        EXPECT_NEAR(scale.x, 2.0f + 4.0f * c.t, 1e-4f) << "near and far are factors of the authored scale";
        EXPECT_NEAR(scale.y, 2.0f + 2.0f * c.t, 1e-4f);
        EXPECT_NEAR(scale.z, 2.0f, 1e-4f);
        EXPECT_NEAR(widget->get_Colour().r, 1.0f - c.t, 1e-4f) << "white towards the tint";
        EXPECT_NEAR(widget->get_Colour().b, 1.0f, 1e-4f);
    }
    // Measured from the left edge: viewport 0.25 is half-way between 0.1 and 0.4.
    scaler->centred = false;
    // World x -2.5 is viewport 0.25, and (0.25 - 0.1) / 0.3 = 0.5 gives 2 + 4 * 0.5 = 4. The last
    // case of the loop left x at 6, so 4 is a new result.
    Place(go, Vector3{-2.5f, 0.0f, 5.0f});
    scaler->Update();
    EXPECT_NEAR(go->get_transform()->get_localScale().x, 4.0f, 1e-4f);
}

TEST_F(ScreenPresentationTest, AScaleThatCannotMeasureKeepsItsScaleAndWarnsOnce)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Scaled");
    qv::Ref<Game::ScaleByScreenPosition> scaler = Add<Game::ScaleByScreenPosition>(go);
    scaler->nearScale = Vector3{1.0f, 1.0f, 1.0f};
    scaler->farScale = Vector3{3.0f, 3.0f, 3.0f};
    scaler->outerOffset = 0.4f;
    scaler->Start();
    EXPECT_EQ(go->get_transform()->get_localScale().x, 1.0f) << "no view object: nothing to measure";
    // The updates fail for two different reasons: first the view object has no camera component,
    // then, with a real camera, the position is not a number. The single warning expected below
    // covers both, so it is counted per component and not per cause.
    scaler->viewCamera = Make("No Camera");
    Place(go, Vector3{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f});
    for (int i = 0; i < 3; ++i)
        scaler->Update();
    scaler->viewCamera = eye;
    for (int i = 0; i < 3; ++i)
        scaler->Update();
    EXPECT_EQ(go->get_transform()->get_localScale().x, 1.0f);
    EXPECT_EQ(WarningLines().size(), 1u) << "one warning for the component, naming it";
    // EXPECT_EQ lets the test run on, so this stops it before the first line of an empty list is
    // read.
    ASSERT_FALSE(WarningLines().empty());
    EXPECT_NE(WarningLines()[0].find("Scaled"), std::string::npos) << WarningLines()[0];
}

TEST_F(ScreenPresentationTest, OnlyActiveElementsTakeADelaySlotAndATransparentPanelRestartsThem)
{
    qv::Ref<TarvoEngine::GameObject> root = Make("Menu");
    qv::Ref<Game::StaggeredReveal> stagger = Add<Game::StaggeredReveal>(root);
    stagger->elements = qv::Array<qv::Ref<Game::PanelReveal>>::New(4);
    for (int i = 0; i < 4; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> item = Make(("Item " + std::to_string(i)).c_str());
        // The four entries are active, inactive, active and null, so Layout has to pass over a
        // missing element as well as a hidden one.
        stagger->elements->Data()[i] = i == 3 ? nullptr : Add<Game::PanelReveal>(item);
        if (i == 1)
            item->SetActive(false);
    }
    stagger->Layout();
    const qv::Ref<Game::PanelReveal>* e = stagger->elements->Data();
    EXPECT_FLOAT_EQ(e[0]->delay, 0.4f);
    // The delays start at 0.4 and grow by 0.15 per slot taken. Had the inactive element used one,
    // this would be 0.4 + 2 * 0.15 = 0.7.
    EXPECT_FLOAT_EQ(e[2]->delay, 0.55f) << "the inactive second takes no slot";
    EXPECT_FLOAT_EQ(e[1]->delay, 0.0f) << "an inactive element is left as it was";
    for (int i : {0, 2})
    {
        EXPECT_FLOAT_EQ(e[i]->duration, 0.4f);
        EXPECT_FLOAT_EQ(e[i]->edge, 50.0f);
    }
    // A restart makes the element's animated widgets transparent again: only while the menu's
    // panel is fully transparent.
    qv::Ref<TarvoEngine::GameObject> shown = Make("Shown");
    qv::Ref<Game::LabelWidget> widget = Add<Game::LabelWidget>(shown);
    e[0]->animatedObjects = TarvoEngine::GameObjectArray::New(1);
    e[0]->animatedObjects->Data()[0] = shown;
    // The panel goes on the same object as the stagger, which is given no other link to it.
    qv::Ref<Game::WidgetPanel> panel = Add<Game::WidgetPanel>(root);
    // 0.001 is the near miss: a panel that is almost gone must not restart its elements, only one
    // at exactly 0.
    for (float alpha : {1.0f, 0.001f, 0.0f})
    {
        SCOPED_TRACE(alpha);
        // Put back to opaque each round, so that an alpha of 0 afterwards can only come from a
        // restart in this round.
        widget->set_Alpha(1.0f);
        panel->SetAlpha(alpha);
        stagger->Update();
        EXPECT_EQ(widget->get_Alpha(), alpha == 0.0f ? 0.0f : 1.0f);
    }
}

TEST_F(ScreenPresentationTest, TheLineKeepsItsLeastScreenAndWorldLengths)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Glow");
    qv::Ref<TarvoEngine::LineRenderer> managedLine = Add<TarvoEngine::LineRenderer>(go);
    qv::Ref<Game::ScreenSpaceLineGlow> glow = Add<Game::ScreenSpaceLineGlow>(go);
    glow->Awake();
    EXPECT_FALSE(glow->get_enabled()) << "starts hidden in play mode";
    glow->SetVisible(true);
    EXPECT_TRUE(glow->get_enabled());
    glow->Start();
    // The ends are read from the native renderer behind the managed one, since that is where the
    // drawn positions are kept.
    auto* native = reinterpret_cast<LineRenderer*>(managedLine->GetCachedPtr());
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(native->GetUseWorldSpace());
    // Stops the test here if there are not two points, because the loop below reads positions 0
    // and 1.
    ASSERT_EQ(native->GetPositionCount(), 2);
    // Away from the origin on every axis, so a line built around the world's origin instead of the
    // object fails the centre checks.
    Place(go, Vector3{1.0f, 2.0f, 3.0f});
    // (length, keep screen, keep world, object turned to face the view, expected |top - bottom| in
    // the world, expected top): the view's stand-in maps 0.02 viewport units to 0.2 world units.
    const struct
    {
        // For the third case, 0.05 in the world is 0.005 of the viewport, below the least 0.02, so
        // it is stretched to 0.02, which is 0.2 in the world.
        float length;
        bool screen, world, endOn;
        float drawn;
    } cases[] = {
        {0.2f, false, true, false, 1.0f},   // the least world length, centred
        {2.0f, false, true, false, 2.0f},   // long enough already
        {0.05f, true, false, false, 0.2f},  // the least screen length
        {1.0f, true, false, true, 0.2f},    // seen end-on: drawn upright at the least screen length
        {0.05f, false, false, false, 0.05f} // no rule: as long as it is
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        glow->length = c.length;
        glow->keepScreenLength = c.screen;
        glow->keepWorldLength = c.world;
        // A quarter turn about x lays the object's up along z, the depth. Both ends then share one
        // viewport point and the screen length is 0. The rotation is set in every case, as the one
        // after the end-on case needs it upright again.
        go->get_transform()->set_rotation(c.endOn ? TarvoEngine::Quaternion::Euler(90.0f, 0.0f, 0.0f)
                                                  : TarvoEngine::Quaternion{0, 0, 0, 1});
        glow->Update();
        const Vector3f top = native->GetPosition(0), bottom = native->GetPosition(1);
        EXPECT_NEAR(Magnitude(top - bottom), c.drawn, 1e-4f);
        EXPECT_NEAR((top.x + bottom.x) * 0.5f, 1.0f, 1e-4f) << "centred on the object";
        EXPECT_NEAR((top.y + bottom.y) * 0.5f, 2.0f, 1e-4f);
        if (c.endOn)
        {
            EXPECT_NEAR(top.z, bottom.z, 1e-4f) << "both ends at the middle depth, facing the view";
        }
    }
    EXPECT_TRUE(WarningLines().empty());
}

TEST_F(ScreenPresentationTest, ALineThatCannotBeMeasuredKeepsItsEndsAndWarnsOnce)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Glow");
    qv::Ref<TarvoEngine::LineRenderer> managedLine = Add<TarvoEngine::LineRenderer>(go);
    qv::Ref<Game::ScreenSpaceLineGlow> glow = Add<Game::ScreenSpaceLineGlow>(go);
    glow->Start();
    glow->Update();
    auto* native = reinterpret_cast<LineRenderer*>(managedLine->GetCachedPtr());
    // Taken after one measured frame, so there are real ends to compare with once the camera is
    // gone.
    const Vector3f before = native->GetPosition(0);
    g_Main = nullptr;
    // Moved so that a frame which was not skipped would show up as changed ends.
    Place(go, Vector3{5.0f, 0.0f, 0.0f});
    glow->Update();
    glow->Update();
    EXPECT_EQ(native->GetPosition(0), before) << "no main camera: the frame is skipped";
    EXPECT_EQ(WarningLines().size(), 1u);
    // Outside play mode only the world rule applies, with no camera needed.
    g_Playing = false;
    glow->Update();
    EXPECT_NEAR(native->GetPosition(0).x, 5.0f, 1e-4f);
    // The object is now at y 0, and half of the least world length of 1 puts the top at 0.5. The
    // main camera is still null here.
    EXPECT_NEAR(native->GetPosition(0).y, 0.5f, 1e-4f);
}
} // namespace GameTest::ScreenPresentationSuite
