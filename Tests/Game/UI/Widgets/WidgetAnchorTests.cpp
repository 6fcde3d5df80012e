// The screen anchor on each of its rectangles: the camera's pixel rectangle (the nine sides, the
// relative offset, whole pixels on an orthographic camera, the half-pixel shift and the platforms
// that need it, a screen-size change), a clipping panel's region (rounded, then the panel's
// transform; a region of size 0; a region that is not finite), a panel's virtual screen under a
// root, and a widget's rectangle; a playing animation and run-once; a side outside the nine.
#include "Game/Core/GameNames.h"
#include "Game/UI/Widgets/WidgetAnchor.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/ScopedPlatform.h"
#include "Tests/Game/UI/WidgetTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace GameTest::WidgetAnchorSuite
{
using Game::AnchorSide;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

// The stand-ins' state: the screen, the camera's pixel rectangle, the shader level,
// and the last point handed to the screen-to-world step (which divides x and y by 100).
struct AnchorDevice
{
    // Only the panel case without clipping measures the screen by these two. On the camera the
    // anchor works from the pixel rectangle below, so a test that wants a new camera size changes
    // that instead.
    int32_t width = 1280, height = 720;
    TarvoEngine::Rect pixels{0, 0, 1280, 720};
    // Level 40 and above needs no half-pixel shift and 39 still does, as the table of platforms
    // further down shows, so 50 keeps the shift out of tests that do not ask for it.
    int32_t shaderLevel = 50;
    bool playing = true;
    // No side of the test rectangles gives a negative point, so a value still at -1 shows that the
    // screen-to-world step never ran.
    Vector3 screenPoint{-1, -1, -1};
    static AnchorDevice& Get()
    {
        static AnchorDevice d;
        return d;
    }
};
int32_t AnchorScreenWidth()
{
    return AnchorDevice::Get().width;
}
int32_t AnchorScreenHeight()
{
    return AnchorDevice::Get().height;
}
// The camera argument is ignored: every camera in a test has the same rectangle, and changing it
// moves the target of all anchors at once.
void AnchorPixelRect(qv::Ref<TarvoEngine::Camera>, TarvoEngine::Rect& r)
{
    r = AnchorDevice::Get().pixels;
}
int32_t AnchorShaderLevel()
{
    return AnchorDevice::Get().shaderLevel;
}
bool AnchorPlaying()
{
    return AnchorDevice::Get().playing;
}
// Depth: 10 in front of the camera, plus the object's own z.
void AnchorWorldToScreen(qv::Ref<TarvoEngine::Camera>, Vector3& p, Vector3& out)
{
    // Exact inverse of the step below: an object at z 2 gets screen depth 12 and comes back to z
    // 2, so a test can tell that the anchor carried the depth through unchanged.
    out = Vector3{p.x * 100, p.y * 100, p.z + 10};
}
void AnchorScreenToWorld(qv::Ref<TarvoEngine::Camera>, Vector3& p, Vector3& out)
{
    // Recorded before the division, because rounding and the half-pixel shift are done in screen
    // pixels. A world position alone would show them only as hundredths.
    AnchorDevice::Get().screenPoint = p;
    out = Vector3{p.x / 100, p.y / 100, p.z - 10};
}

class WidgetAnchorTest : public WidgetFixture
{
  protected:
    // Optional, so that each replacement begins in SetUp and ends at a chosen point in TearDown
    // and not with the fixture's own construction and destruction.
    template <class S> using Scope = std::optional<ScopedInternalCall<S>>;
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // Must come before any anchor is made: the last test may have left another rectangle,
        // shader level or play state in the shared instance.
        AnchorDevice::Get() = AnchorDevice{};
        namespace ic = TarvoEngine::icall;
        m_Width.emplace(ic::Screen_get_width, &AnchorScreenWidth);
        m_Height.emplace(ic::Screen_get_height, &AnchorScreenHeight);
        m_Rect.emplace(ic::Camera_INTERNAL_get_pixelRect, &AnchorPixelRect);
        m_Platform.emplace(8);
        m_Level.emplace(ic::SystemInfo_get_graphicsShaderLevel, &AnchorShaderLevel);
        m_Playing.emplace(ic::Application_get_isPlaying, &AnchorPlaying);
        m_ToScreen.emplace(ic::Camera_INTERNAL_CALL_WorldToScreenPoint, &AnchorWorldToScreen);
        m_ToWorld.emplace(ic::Camera_INTERNAL_CALL_ScreenToWorldPoint, &AnchorScreenToWorld);
        LogLines().clear();
    }
    void TearDown() override
    {
        WidgetFixture::TearDown();
        m_ToWorld.reset();
        m_ToScreen.reset();
        m_Playing.reset();
        m_Level.reset();
        m_Platform.reset();
        m_Rect.reset();
        m_Height.reset();
        m_Width.reset();
    }
    static int WarningsWith(const char* text)
    {
        int n = 0;
        // A warning line starts with "2 ". Searching backwards from position 0 matches only at the
        // start of the line, so the same characters further in do not count.
        for (const std::string& line : LogLines())
            n += line.rfind("2 ", 0) == 0 && line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    qv::Ref<TarvoEngine::Camera> OrthoCamera()
    {
        qv::Ref<TarvoEngine::Camera> camera = Add<TarvoEngine::Camera>(Make("UI Camera"));
        camera->set_orthographic(true);
        return camera;
    }
    // An anchor on a fresh object at z 2, woken and started.
    qv::Ref<Game::WidgetAnchor> Anchor(AnchorSide side, qv::Ref<TarvoEngine::Camera> camera,
                                       qv::Ref<Game::WidgetPanel> panel = nullptr, Vector2 offset = Vector2{0, 0})
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Anchored");
        // No expected placement in these tests ends at (0.5, 0.5), so finding the object there
        // later means that the anchor left it alone. The z of 2 should survive every placement.
        go->get_transform()->set_position(Vector3{0.5f, 0.5f, 2});
        qv::Ref<Game::WidgetAnchor> anchor = Add<Game::WidgetAnchor>(go);
        anchor->side = side;
        anchor->uiCamera = camera;
        anchor->panelContainer = panel;
        anchor->relativeOffset = offset;
        // The fields are filled in first, since the anchor has already been placed once when this
        // helper returns. A field a test sets afterwards, such as runOnlyOnce, takes effect only
        // from the next Update or Refresh.
        anchor->Awake();
        anchor->Start();
        return anchor;
    }
    static void SetClipRegionField(const qv::Ref<Game::WidgetPanel>& panel, TarvoEngine::Vector4 region)
    {
        // The type has to be described before its field table can be searched by name.
        qv::EnsureDescribed(&Game::WidgetPanel::s_Type);
        const qv::FieldInfo* f = Game::WidgetPanel::s_Type.FindField("clipRegion");
        // A failed ASSERT returns from this helper only, and the test that called it carries on.
        // It also requires the helper to return void.
        ASSERT_NE(f, nullptr);
        // Copies the raw bytes to the field's offset from the start of the object, so no setter
        // sees the value and NaN or infinity gets in.
        std::memcpy(reinterpret_cast<char*>(panel.get()) + f->offset, &region, sizeof region);
    }
    static Vector3 Position(const qv::Ref<Game::WidgetAnchor>& a) { return a->get_transform()->get_position(); }
    static Vector3 ScreenPoint() { return AnchorDevice::Get().screenPoint; }

    Scope<decltype(TarvoEngine::icall::Screen_get_width)> m_Width;
    Scope<decltype(TarvoEngine::icall::Screen_get_height)> m_Height;
    Scope<decltype(TarvoEngine::icall::Camera_INTERNAL_get_pixelRect)> m_Rect;
    std::optional<ScopedPlatform> m_Platform;
    Scope<decltype(TarvoEngine::icall::SystemInfo_get_graphicsShaderLevel)> m_Level;
    Scope<decltype(TarvoEngine::icall::Application_get_isPlaying)> m_Playing;
    Scope<decltype(TarvoEngine::icall::Camera_INTERNAL_CALL_WorldToScreenPoint)> m_ToScreen;
    Scope<decltype(TarvoEngine::icall::Camera_INTERNAL_CALL_ScreenToWorldPoint)> m_ToWorld;
};

TEST_F(WidgetAnchorTest, WithoutContainerOrCameraTheObjectNeverMoves)
{
    // No camera in the scene renders its layer either.
    qv::Ref<Game::WidgetAnchor> lonely = Anchor(AnchorSide::TopRight, nullptr);
    // Start has already had one chance to move the object and this is the second. Both the
    // position and the recorded screen point must be untouched.
    lonely->Update();
    EXPECT_TRUE(Position(lonely) == (Vector3{0.5f, 0.5f, 2}));
    EXPECT_TRUE(ScreenPoint() == (Vector3{-1, -1, -1}));
}

// Camera mode, a 1280 x 720 orthographic camera: the point before the screen-to-world step.
TEST_F(WidgetAnchorTest, OnTheCameraEachSideLandsOnItsPixelAndTheScreenToWorldStepPlacesIt)
{
    // The side is a plain integer so that 12 and -1 can stand in the table. Offsets count in
    // rectangle sizes: Right with -0.1 gives 1280 - 128 = 1152, and Center with (0.25, -0.5) gives
    // 640 + 320 = 960 and 360 - 360 = 0. Depth is the object's z of 2 plus 10.
    struct Case
    {
        int32_t side;
        Vector2 offset;
        Vector3 screen;
    } const cases[] = {
        {int32_t(AnchorSide::BottomLeft), {0, 0}, {0, 0, 12}},
        {int32_t(AnchorSide::Left), {0, 0}, {0, 360, 12}},
        {int32_t(AnchorSide::TopLeft), {0, 0}, {0, 720, 12}},
        {int32_t(AnchorSide::Top), {0, 0}, {640, 720, 12}},
        {int32_t(AnchorSide::TopRight), {0, 0}, {1280, 720, 12}},
        {int32_t(AnchorSide::Right), {0, 0}, {1280, 360, 12}},
        {int32_t(AnchorSide::BottomRight), {0, 0}, {1280, 0, 12}},
        {int32_t(AnchorSide::Bottom), {0, 0}, {640, 0, 12}},
        {int32_t(AnchorSide::Center), {0, 0}, {640, 360, 12}},
        {int32_t(AnchorSide::Right), {-0.1f, 0}, {1152, 360, 12}},
        {int32_t(AnchorSide::Center), {0.25f, -0.5f}, {960, 0, 12}},
        {12, {0, 0}, {640, 360, 12}},
        {-1, {0, 0}, {640, 360, 12}},
    };
    qv::Ref<TarvoEngine::Camera> camera = OrthoCamera();
    for (const Case& c : cases)
    {
        // Cleared for each case, as the warning count below is per anchor and the row before may
        // have logged one.
        LogLines().clear();
        qv::Ref<Game::WidgetAnchor> anchor = Anchor(AnchorSide(c.side), camera, nullptr, c.offset);
        EXPECT_TRUE(ScreenPoint() == c.screen)
            << c.side << ": " << ScreenPoint().x << ", " << ScreenPoint().y << ", " << ScreenPoint().z;
        EXPECT_TRUE(Position(anchor) == (Vector3{c.screen.x / 100, c.screen.y / 100, 2})) << c.side;
        // The nine sides run from 0 to 8. Anything outside is placed like Center, with exactly one
        // warning, and is not refused.
        EXPECT_EQ(WarningsWith(Game::Names::kWidgetAnchorBadSide), c.side < 0 || c.side > 8 ? 1 : 0) << c.side;
        EXPECT_FALSE(anchor->needsHalfPixelOffset) << "platform 8 never shifts";
    }
}

TEST_F(WidgetAnchorTest, OrthographicPointsRoundToWholePixelsAndShiftByHalfAPixelOnlyWhereNeeded)
{
    struct Case
    {
        const char* name;
        bool orthographic;
        int32_t platform, shaderLevel;
        bool halfPixelOffset;
        // Moves the right edge onto a half pixel: 0.5 gives 1280.5, which rounds down to 1280, and
        // 1.5 gives 1281.5, which rounds up to 1282. Rounding halves away from zero would give
        // 1281 in the first case.
        float rectX;
        // What the anchor decides from platform and shader level alone. The shift itself also
        // needs halfPixelOffset and an orthographic camera, so the last two rows expect true here
        // with an unshifted point. Where it applies, x loses 0.5 and y gains 0.5.
        bool needs;
        Vector2 screen; // TopRight of a 1280 x 720 rectangle starting at rectX
    } const cases[] = {
        {"ortho, platform 8", true, 8, 30, true, 0.5f, false, {1280, 720}},
        {"halves round to even", true, 8, 30, true, 1.5f, false, {1282, 720}},
        {"perspective keeps fractions", false, 8, 30, true, 0.5f, false, {1280.5f, 720}},
        {"platform 2, old shaders", true, 2, 30, true, 0, true, {1279.5f, 720.5f}},
        {"platform 5, old shaders", true, 5, 39, true, 0, true, {1279.5f, 720.5f}},
        {"platform 7, old shaders", true, 7, 20, true, 0, true, {1279.5f, 720.5f}},
        {"platform 10, old shaders", true, 10, 20, true, 0, true, {1279.5f, 720.5f}},
        {"platform 2, shader level 40", true, 2, 40, true, 0, false, {1280, 720}},
        {"platform 2, shift switched off", true, 2, 30, false, 0, true, {1280, 720}},
        {"platform 2, perspective", false, 2, 30, true, 0, true, {1280, 720}},
    };
    for (const Case& c : cases)
    {
        // Platform, shader level and rectangle are set before the anchor wakes, because it has
        // made its decision and placed the object by the time Start returns.
        m_Platform->Set(c.platform);
        AnchorDevice::Get().shaderLevel = c.shaderLevel;
        AnchorDevice::Get().pixels = TarvoEngine::Rect{c.rectX, 0, 1280, 720};
        qv::Ref<TarvoEngine::Camera> camera = Add<TarvoEngine::Camera>(Make("UI Camera"));
        camera->set_orthographic(c.orthographic);
        qv::Ref<TarvoEngine::GameObject> go = Make(c.name);
        qv::Ref<Game::WidgetAnchor> anchor = Add<Game::WidgetAnchor>(go);
        anchor->side = AnchorSide::TopRight;
        anchor->uiCamera = camera;
        // Set before Awake and Start, like the other fields; the Anchor helper cannot be used here
        // because it offers no way to pass this one.
        anchor->halfPixelOffset = c.halfPixelOffset;
        anchor->Awake();
        anchor->Start();
        EXPECT_EQ(anchor->needsHalfPixelOffset, c.needs) << c.name;
        EXPECT_EQ(ScreenPoint().x, c.screen.x) << c.name;
        EXPECT_EQ(ScreenPoint().y, c.screen.y) << c.name;
    }
}

TEST_F(WidgetAnchorTest, AnAnchoredElementKeepsItsCornerWhenTheScreenChangesAndRunOnceOnlyPlacesOnce)
{
    qv::Ref<TarvoEngine::Camera> camera = OrthoCamera();
    qv::Ref<Game::WidgetAnchor> corner = Anchor(AnchorSide::TopRight, camera);
    EXPECT_TRUE(ScreenPoint() == (Vector3{1280, 720, 12}));
    // The anchor keeps no stale corner: the next Update reads the rectangle again, so the top
    // right goes from (1280, 720) to (800, 600), which is (8, 6) in the world.
    AnchorDevice::Get().pixels = TarvoEngine::Rect{0, 0, 800, 600};
    corner->Update();
    EXPECT_TRUE(ScreenPoint() == (Vector3{800, 600, 12}));
    EXPECT_TRUE(Position(corner) == (Vector3{8, 6, 2}));

    // Outside play, run-once keeps the component.
    AnchorDevice::Get().playing = false;
    qv::Ref<Game::WidgetAnchor> editing = Anchor(AnchorSide::BottomLeft, camera);
    // The helper has already run Start with the flag untouched, so this Update is the first
    // placement that could remove the component.
    editing->runOnlyOnce = true;
    editing->Update();
    EndOfFrame();
    EXPECT_TRUE(qv::IsLive(editing.get()));
    AnchorDevice::Get().playing = true;
    qv::Ref<Game::WidgetAnchor> once = Anchor(AnchorSide::BottomLeft, camera);
    once->runOnlyOnce = true;
    once->Refresh();
    // Fetched while the component is still live, since the removal takes effect at the end of the
    // frame and the object has to be checked after that. Only the component goes; its object keeps
    // the position.
    qv::Ref<TarvoEngine::GameObject> go = once->get_gameObject();
    EXPECT_TRUE(go->get_transform()->get_position() == (Vector3{0, 0, 2}));
    EndOfFrame();
    EXPECT_FALSE(qv::IsLive(once.get())) << "placed once, then removed";
    AnchorDevice::Get().pixels = TarvoEngine::Rect{0, 0, 1280, 720};
    EXPECT_TRUE(go->get_transform()->get_position() == (Vector3{0, 0, 2}));
}

TEST_F(WidgetAnchorTest, WhileItsAnimationPlaysTheAnchorLeavesTheObjectAlone)
{
    qv::Ref<TarvoEngine::Camera> camera = OrthoCamera();
    ::AnimationClip* slideIn = MakeLegacyClip("Slide In", 2.0f);
    qv::Ref<TarvoEngine::GameObject> animated = Make("Animated");
    qv::Ref<TarvoEngine::Animation> animation = Add<TarvoEngine::Animation>(animated);
    auto* native = static_cast<::Animation*>(GetCachedNativePointer(animation.get()));
    dynamic_array<PPtr<::AnimationClip>> clips(kMemAnimation);
    clips.push_back(PPtr<::AnimationClip>(slideIn));
    native->SetClips(clips);
    qv::Ref<Game::WidgetAnchor> held = Add<Game::WidgetAnchor>(animated);
    held->side = AnchorSide::Top;
    held->uiCamera = camera;
    // Start is left out, so that the clip is already playing and the object already at (3, 3, 3)
    // when the anchor gets its first Update.
    held->Awake();
    animation->Play(Text("Slide In"));
    animated->get_transform()->set_position(Vector3{3, 3, 3});
    held->Update();
    EXPECT_TRUE(animated->get_transform()->get_position() == (Vector3{3, 3, 3}));
    // The pause lasts only as long as the playback: the next Update puts the object at the top
    // middle, (640, 720) / 100 = (6.4, 7.2), and keeps the z of 3 it was given by hand.
    animation->Stop();
    held->Update();
    EXPECT_TRUE(animated->get_transform()->get_position() == (Vector3{6.4f, 7.2f, 3}));
    TarvoEngine::Object::DestroyImmediate(animated); // its states before their clip
    DestroySingleObject(slideIn);
}

// Panel mode: the clip region (centre, size) to a point rounded half to even, then the panel's
// transform (moved to (10, 20, 0) and scaled 2); the object's own z stays.
TEST_F(WidgetAnchorTest, OnAClippingPanelThePointComesFromItsRegionThroughThePanelsTransform)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        TarvoEngine::Vector4 region;
        AnchorSide side;
        Vector2 offset;
        // The point in the panel's own space, centre plus half the size plus offset times size,
        // then rounded. Top right off centre is 30 + 100 = 130 and 40 + 50 = 90; the odd size
        // turns -100.5 and -50.5 into -100 and -50. With size 0 the offset multiplies to nothing
        // and the centre remains.
        Vector2 local;
        // False where the region or the offset makes the point not finite. Such a point must never
        // reach the transform.
        bool placed;
    } const cases[] = {
        {"bottom left", {0, 0, 200, 100}, AnchorSide::BottomLeft, {0, 0}, {-100, -50}, true},
        {"top right off centre", {30, 40, 200, 100}, AnchorSide::TopRight, {0, 0}, {130, 90}, true},
        {"odd size rounds to even", {0, 0, 201, 101}, AnchorSide::BottomLeft, {0, 0}, {-100, -50}, true},
        {"offset in region sizes", {0, 0, 200, 100}, AnchorSide::Center, {0.5f, -0.25f}, {100, -25}, true},
        {"size 0 is the centre", {7, 8, 0, 0}, AnchorSide::TopRight, {0.5f, 0.5f}, {7, 8}, true},
        {"a region of NaN", {std::nanf(""), 0, 200, 100}, AnchorSide::Left, {0, 0}, {}, false},
        {"an infinite size", {0, 0, inf, 100}, AnchorSide::Right, {0, 0}, {}, false},
        {"an offset of NaN", {0, 0, 200, 100}, AnchorSide::Center, {std::nanf(""), 0}, {}, false},
    };
    qv::Ref<TarvoEngine::Camera> camera = OrthoCamera();
    for (const Case& c : cases)
    {
        LogLines().clear();
        qv::Ref<Game::WidgetPanel> panel = MakePanel(c.name);
        panel->get_transform()->set_position(Vector3{10, 20, 0});
        panel->get_transform()->set_localScale(Vector3{2, 2, 2});
        // The clip mode is what makes the anchor use the region; a panel without clipping is
        // measured by the screen, as the next test shows.
        panel->SetClipMode(int32_t(Game::PanelClipMode::Hard));
        // As scene data may hold it: the setter refuses values that are not finite.
        SetClipRegionField(panel, c.region);
        qv::Ref<Game::WidgetAnchor> anchor = Anchor(c.side, camera, panel, c.offset);
        // The second placement after the one in Start. A point that is not finite comes up both
        // times, yet the warning may be logged only once.
        anchor->Update();
        const Vector3 p = Position(anchor);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.name;
        if (c.placed)
        {
            // The panel's transform applies to x and y only: bottom left ends at 10 - 200 = -190
            // and 20 - 100 = -80, while z stays 2 and is neither scaled nor taken from the panel.
            EXPECT_TRUE(p == (Vector3{10 + 2 * c.local.x, 20 + 2 * c.local.y, 2}))
                << c.name << ": " << p.x << ", " << p.y;
            EXPECT_EQ(WarningsWith(Game::Names::kWidgetAnchorNotFinite), 0) << c.name;
        }
        else
        {
            EXPECT_TRUE(p == (Vector3{0.5f, 0.5f, 2})) << c.name << ": left where it was";
            EXPECT_EQ(WarningsWith(Game::Names::kWidgetAnchorNotFinite), 1) << c.name << ": one warning, two frames";
        }
    }
}

TEST_F(WidgetAnchorTest, OnAPanelWithoutClippingTheRectangleIsTheScreenInTheRootsPixels)
{
    // A root of active height 720 on a 2048 x 1536 screen: half width = 2048 * 720 / 1536 / 2.
    AnchorDevice::Get().width = 2048;
    AnchorDevice::Get().height = 1536;
    qv::Ref<TarvoEngine::Camera> camera = OrthoCamera();
    qv::Ref<Game::WidgetRoot> root = Add<Game::WidgetRoot>(Make("Root"));
    root->scalingStyle = 1;
    // The height that the 1536 screen rows are scaled to, a factor of 720 / 1536 = 0.46875. Width
    // uses the same factor, 2048 * 0.46875 = 960, so the top right corner is at (480, 360) from
    // the centre.
    root->manualHeight = 720;
    qv::Ref<Game::WidgetPanel> open = Add<Game::WidgetPanel>(Make("Open Panel"));
    // False keeps the local transform, so the panel sits at the root's origin and the expected
    // local position needs no correction. The anchored object below is attached in the same way.
    open->get_transform()->SetParent(root->get_transform(), false);
    qv::Ref<Game::WidgetAnchor> rooted = Add<Game::WidgetAnchor>(Make("Rooted"));
    rooted->get_transform()->SetParent(open->get_transform(), false);
    rooted->side = AnchorSide::TopRight;
    rooted->panelContainer = open;
    rooted->Awake();
    rooted->Start();
    EXPECT_TRUE(rooted->get_transform()->get_localPosition() == (Vector3{480, 360, 0}));
    // Without a root: the screen's own pixels about the panel's origin.
    qv::Ref<Game::WidgetPanel> bare = Add<Game::WidgetPanel>(Make("Bare Panel"));
    // No root means a factor of 1: half of 2048 x 1536 to the left and down gives (-1024, -768).
    qv::Ref<Game::WidgetAnchor> screen = Anchor(AnchorSide::BottomLeft, camera, bare);
    EXPECT_TRUE(Position(screen) == (Vector3{-1024, -768, 2}));
}

TEST_F(WidgetAnchorTest, OnAWidgetTheRectangleFollowsItsPivotSizeAndScaleInItsParentsSpace)
{
    qv::Ref<TarvoEngine::Camera> camera = OrthoCamera();
    qv::Ref<Game::WidgetPanel> panel = MakePanel("Panel");
    qv::Ref<QuadWidget> box = AddWidget(panel, MakeMaterial("Box", Game::Names::kWidgetShader), 1);
    box->set_Pivot(Game::WidgetPivot::BottomLeft);
    box->get_transform()->set_localPosition(Vector3{40, 30, 0});
    // The scale is the widget's size. With the pivot at the bottom left, the rectangle runs from
    // (40, 30) to (40 + 200, 30 + 100) = (240, 130), with its centre at (140, 80).
    box->get_transform()->set_localScale(Vector3{200, 100, 1});
    qv::Ref<TarvoEngine::Transform> parent = box->get_transform()->get_parent();
    // Moves the parent off the origin, so that a result left in the parent's space and not
    // converted to world space would fail.
    parent->set_position(Vector3{5, 6, 0});
    struct Case
    {
        AnchorSide side;
        Vector2 local;
    } const cases[] = {{AnchorSide::BottomLeft, {40, 30}},
                       {AnchorSide::TopRight, {240, 130}},
                       {AnchorSide::Center, {140, 80}},
                       {AnchorSide::Top, {140, 130}}};
    for (const Case& c : cases)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Pinned");
        go->get_transform()->set_position(Vector3{0, 0, 4});
        qv::Ref<Game::WidgetAnchor> anchor = Add<Game::WidgetAnchor>(go);
        anchor->side = c.side;
        // A camera is set as well, and the widget has to win: from the camera, BottomLeft would
        // land at (0, 0).
        anchor->widgetContainer = box;
        anchor->uiCamera = camera;
        anchor->Awake();
        anchor->Start();
        // The expected point goes through the same parent transform as the box. Only its x and y
        // are used, since the object keeps its own z of 4.
        const Vector3 world = parent->TransformPoint(Vector3{c.local.x, c.local.y, 0});
        EXPECT_TRUE(Position(anchor) == (Vector3{world.x, world.y, 4}))
            << int32_t(c.side) << ": " << Position(anchor).x << ", " << Position(anchor).y;
    }
}
} // namespace GameTest::WidgetAnchorSuite
