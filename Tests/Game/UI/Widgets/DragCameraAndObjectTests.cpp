// The draggable camera (the first drag absorbed, drags scaled by the widget root, the view kept
// inside wide content by each rebound mode, a fling past the edge, deltas that are not finite, no
// content) with its forwarder, and the drag object (no coasting outside a panel, Clamp without
// momentum inside the clip, a ray parallel to the plane, the wheel while pressed).
#include "Game/Core/GameNames.h"
#include "Game/Scripts/SpringPosition.h"
#include "Game/UI/Widgets/DragObject.h"
#include "Game/UI/Widgets/DraggableCamera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/UI/Widgets/EventCameraTestSupport.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

namespace GameTest
{
namespace
{
using Game::DragCamera;
using Game::DraggableCamera;
using Game::DragObject;
using Game::ReboundMode;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

// The screen height call and the camera's conversion both read this value, so changing it keeps
// the two consistent.
int32_t& Height()
{
    static int32_t height = 500;
    return height;
}
int32_t DragScreenWidth()
{
    return int32_t(EventCameraFixture::kWidth);
}
int32_t DragScreenHeight()
{
    return Height();
}
// An orthographic pixel camera: the screen's centre is the camera's position.
void ScreenToWorld(qv::Ref<TarvoEngine::Camera> camera, Vector3& p, Vector3& out)
{
    // One pixel equals one world unit and depth is dropped. With a height of 500, a point at y =
    // 250 lands on the camera's own y, and y = 350 lands 100 above it.
    const Vector3 at = camera->get_transform()->get_position();
    out = Vector3{p.x - EventCameraFixture::kWidth * 0.5f + at.x, p.y - float(Height()) * 0.5f + at.y, 0};
}
void FullRect(qv::Ref<TarvoEngine::Camera>, TarvoEngine::Rect& out)
{
    out = TarvoEngine::Rect{0, 0, 1, 1};
}

class DragCameraTest : public EventCameraFixture
{
  protected:
    void SetUp() override
    {
        EventCameraFixture::SetUp();
        // One test leaves a different height behind, so it is set back before anything reads it.
        Height() = 500;
        m_Calls.emplace();
        material = MakeMaterial("A", Game::Names::kWidgetShader);
    }
    void TearDown() override
    {
        // The engine calls are restored before the base fixture is torn down, the reverse of the
        // order in SetUp.
        m_Calls.reset();
        EventCameraFixture::TearDown();
    }
    // A map 2000 x 500 centred at the origin seen by a panning camera (under `parent` when given).
    qv::Ref<DraggableCamera> MapCamera(ReboundMode mode, qv::Ref<TarvoEngine::GameObject> parent = nullptr)
    {
        qv::Ref<Game::WidgetPanel> map = MakePanel("Map");
        qv::Ref<QuadWidget> w = AddWidget(map, material, 0);
        w->get_transform()->set_localScale(Vector3{2000, 500, 1});
        qv::Ref<TarvoEngine::GameObject> go = Make("Map Camera");
        if (parent)
            go->get_transform()->SetParent(parent->get_transform(), false);
        Add<TarvoEngine::Camera>(go);
        // The object is inactive while the component is added, so waking is delayed until the
        // content root is set. A camera that wakes without content disables itself, as the blind
        // camera below shows.
        go->SetActive(false);
        qv::Ref<DraggableCamera> c = go->AddComponent<DraggableCamera>();
        c->contentRoot = map->GetCachedTransform();
        c->reboundMode = mode;
        go->SetActive(true);
        c->Start();
        return c;
    }
    static float X(const qv::Ref<DraggableCamera>& c) { return c->get_transform()->get_position().x; }
    // A spring that exists but is disabled counts as none, so callers can read the result as "is
    // it being pulled back now".
    static qv::Ref<Game::SpringPosition> Spring(const qv::Ref<DraggableCamera>& c)
    {
        qv::Ref<Game::SpringPosition> s = c->get_gameObject()->GetComponent<Game::SpringPosition>();
        return qv::IsLive(s.get()) && s->get_enabled() ? s : nullptr;
    }
    // Applies horizontal drags one after another, in pixels. No time passes between them.
    static void Drags(const qv::Ref<DraggableCamera>& c, std::initializer_list<float> dx)
    {
        for (float d : dx)
            c->HandleDrag(Vector2{d, 0});
    }

    // Grouping the replacements lets one emplace install the whole set and one reset remove it, so
    // a test cannot run with only some of them in place.
    struct Calls
    {
        ScopedInternalCall<decltype(TarvoEngine::icall::Screen_get_width)> width{TarvoEngine::icall::Screen_get_width,
                                                                                 &DragScreenWidth};
        ScopedInternalCall<decltype(TarvoEngine::icall::Screen_get_height)> height{
            TarvoEngine::icall::Screen_get_height, &DragScreenHeight};
        ScopedInternalCall<decltype(TarvoEngine::icall::Camera_INTERNAL_CALL_ScreenToWorldPoint)> toWorld{
            TarvoEngine::icall::Camera_INTERNAL_CALL_ScreenToWorldPoint, &ScreenToWorld};
        ScopedInternalCall<decltype(TarvoEngine::icall::Camera_INTERNAL_get_rect)> rect{
            TarvoEngine::icall::Camera_INTERNAL_get_rect, &FullRect};
    };
    std::optional<Calls> m_Calls;
    qv::Ref<TarvoEngine::Material> material;
};

TEST_F(DragCameraTest, TheFirstDragIsAbsorbedAndARootScalesDragsToUiUnits)
{
    qv::Ref<DraggableCamera> c = MapCamera(ReboundMode::Spring);
    // The press arms the absorbing, so the first drag of 40 pixels is spent and only the second
    // moves the view. The view moves right when the finger moves left, which makes the content
    // follow the finger.
    c->HandlePress(true);
    Drags(c, {-40});
    EXPECT_FLOAT_EQ(X(c), 0.0f) << "the first drag after a press";
    Drags(c, {-40});
    EXPECT_FLOAT_EQ(X(c), 40.0f) << "against the finger";
    c->HandlePress(false);

    // The same finger movement (an eighth of the screen's height) on two screens.
    for (int32_t height : {768, 1536})
    {
        // The height is set before the root and camera are built. The drag is 96 pixels on the
        // lower screen and 192 on the higher one; scaled by 720 / 768 and 720 / 1536 respectively,
        // both come to 90 units.
        Height() = height;
        qv::Ref<TarvoEngine::GameObject> rootObject = Make("Root");
        qv::Ref<Game::WidgetRoot> root = Add<Game::WidgetRoot>(rootObject);
        root->scalingStyle = 1;
        root->manualHeight = 720;
        qv::Ref<DraggableCamera> scaled = MapCamera(ReboundMode::Spring, rootObject);
        // With absorbing off, the single drag below counts in full.
        scaled->absorbDragThreshold = false;
        scaled->HandlePress(true);
        Drags(scaled, {-float(height) / 8.0f});
        EXPECT_NEAR(scaled->get_transform()->get_localPosition().x, 90.0f, 1e-3f) << height;
    }
}

TEST_F(DragCameraTest, WideContentPansToItsEdgeThenEachModeCorrects)
{
    // After drags of 300 and 400 the view would stand at 700, which is 200 past the edge. The
    // clamping modes hold it at 500 during the drag and have nothing left to correct at release;
    // Spring lets it go to 700 and pulls back afterwards.
    struct Case
    {
        ReboundMode mode;
        float whileDragging; // the view's half width is 500, the map's 1000: the edge is at 500
        bool springsOnRelease;
    };
    for (const Case& k : {Case{ReboundMode::Clamp, 500, false}, Case{ReboundMode::ClampMomentum, 500, false},
                          Case{ReboundMode::Spring, 700, true}})
    {
        qv::Ref<DraggableCamera> c = MapCamera(k.mode);
        c->absorbDragThreshold = false;
        c->HandlePress(true);
        Drags(c, {-300});
        EXPECT_FLOAT_EQ(X(c), 300.0f) << int(k.mode) << ": free inside";
        Drags(c, {-400});
        EXPECT_FLOAT_EQ(X(c), k.whileDragging) << int(k.mode);
        c->HandlePress(false);
        // An assertion, because the block below dereferences the spring, and Spring returns null
        // when none is active.
        ASSERT_EQ(bool(Spring(c)), k.springsOnRelease) << int(k.mode);
        if (k.springsOnRelease)
        {
            EXPECT_NEAR(Spring(c)->target.x, 500.0f, 1e-3f);
        }
    }

    // A fling past the edge: ClampMomentum springs back, Clamp stops at the edge at once.
    for (ReboundMode mode : {ReboundMode::ClampMomentum, ReboundMode::Clamp})
    {
        qv::Ref<DraggableCamera> c = MapCamera(mode);
        // Starts 20 units short of the edge at 500, so the momentum has only a short way to go to
        // cross it.
        c->get_transform()->set_position(Vector3{480, 0, 0});
        // Setting the momentum directly stands in for a real fling; no press is active, so Update
        // is free to apply it.
        c->set_Momentum(Vector2{400, 0});
        // The clock has to move before Update, since nothing else advances time in this test.
        Device().now += 1.0f / 60.0f;
        c->Update();
        Device().now += 1.0f / 60.0f;
        c->Update();
        if (mode == ReboundMode::Clamp)
        {
            EXPECT_FLOAT_EQ(X(c), 500.0f);
            EXPECT_FALSE(Spring(c));
        }
        else
        {
            EXPECT_GT(X(c), 500.0f) << "coasted past the edge";
            // Checked before the target is read, because a missing spring would be a null
            // dereference.
            ASSERT_TRUE(Spring(c));
            EXPECT_NEAR(Spring(c)->target.x, 500.0f, 1e-3f);
        }
    }
}

TEST_F(DragCameraTest, BadDeltasAndMissingContentLeaveThePoseAlone)
{
    // One value is tried in x and the other in y, so a check that looked at one axis or only at
    // NaN would be caught.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    qv::Ref<DraggableCamera> c = MapCamera(ReboundMode::Spring);
    c->absorbDragThreshold = false;
    // A non-zero speed brings the wheel into play for the bad scroll further down.
    c->wheelSpeed = 1.0f;
    c->HandlePress(true);
    c->HandleDrag(Vector2{nan, 0});
    c->HandleDrag(Vector2{0, inf});
    c->HandlePress(false);
    c->HandleScroll(nan);
    // A bad value kept as momentum would not show at once; it would reach the position during
    // later updates. The frames after the release give it the chance to do so.
    for (int i = 0; i < 10; ++i)
    {
        Device().now += 1.0f / 60.0f;
        c->Update();
    }
    EXPECT_TRUE(TarvoEngine::IsFinite(c->get_transform()->get_position()));
    EXPECT_FLOAT_EQ(X(c), 0.0f);

    qv::Ref<TarvoEngine::GameObject> go = Make("Blind Camera");
    Add<TarvoEngine::Camera>(go);
    // The component wakes as it is added, with no content root set, so it warns and disables
    // itself. The handlers can still be called on a disabled component, and they must leave the
    // position alone too.
    qv::Ref<DraggableCamera> blind = Add<DraggableCamera>(go);
    EXPECT_FALSE(blind->get_enabled());
    EXPECT_EQ(Warnings(Game::Names::kDraggableCameraNoContent), 1u);
    blind->HandlePress(true);
    blind->HandleDrag(Vector2{10, 10});
    EXPECT_FLOAT_EQ(go->get_transform()->get_position().x, 0.0f);

    // The forwarder on a collider below the camera; one on the camera's own object forwards nothing.
    qv::Ref<TarvoEngine::GameObject> handle = Make("Handle");
    // The parent is set before the forwarder is added, because the forwarder looks for its camera
    // above itself as it wakes.
    handle->get_transform()->SetParent(c->get_transform(), false);
    qv::Ref<DragCamera> relay = Add<DragCamera>(handle);
    EXPECT_EQ(relay->draggableCamera.get(), c.get());
    relay->OnPress(true);
    // Absorbing is still off on this camera, so the first forwarded drag already moves it, from 0
    // to 25.
    relay->OnDrag(Vector2{-25, 0});
    EXPECT_FLOAT_EQ(X(c), 25.0f);
    qv::Ref<DragCamera> own = Add<DragCamera>(c->get_gameObject());
    // The position stays at 25. Had this component forwarded too, the view would stand at 50.
    own->OnDrag(Vector2{-25, 0});
    EXPECT_FLOAT_EQ(X(c), 25.0f);
}

class DragObjectTest : public DragCameraTest
{
  protected:
    void SetUp() override
    {
        DragCameraTest::SetUp();
        camera = MakeEventCamera("UI Camera", -1, 0);
    }
    // A handle dragging `target`; the pointer pressed at the screen point.
    qv::Ref<DragObject> Handle(qv::Ref<TarvoEngine::Transform> target, ReboundMode mode)
    {
        qv::Ref<DragObject> d = Add<DragObject>(Make("Handle"));
        d->target = target;
        d->reboundMode = mode;
        return d;
    }
    void Press(const qv::Ref<DragObject>& d, Vector2 at)
    {
        // The drag object reads the pointer, the camera and the hit from class-wide state, so
        // these are filled in by hand before OnPress. The hit uses the screen coordinates as its
        // world point.
        auto& s = Game::WidgetEventCamera::S();
        pointer = qv::New<Game::Pointer>();
        pointer->position = at;
        s.activePointer = pointer;
        s.activePointerId = 1;
        s.activeCamera = camera->get_OwnCamera();
        s.latestHit.m_Point = Vector3{at.x, at.y, 10};
        d->OnPress(true);
    }
    void DragTo(const qv::Ref<DragObject>& d, Vector2 to)
    {
        // The delta is taken from the old position, and the pointer is moved before OnDrag so that
        // the handler sees the new one. From (100, 100) to (130, 100) the delta is (30, 0).
        const Vector2 delta{to.x - pointer->position.x, to.y - pointer->position.y};
        pointer->position = to;
        d->OnDrag(delta);
    }
    // Moves the clock by a sixtieth of a second before each LateUpdate, so a release effect has
    // time in which to act.
    void Late(const qv::Ref<DragObject>& d, int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            Device().now += 1.0f / 60.0f;
            d->LateUpdate();
        }
    }
    qv::Ref<Game::WidgetEventCamera> camera;
    qv::Ref<Game::Pointer> pointer;
};

TEST_F(DragObjectTest, OutsideEveryPanelItStopsAtRelease)
{
    qv::Ref<TarvoEngine::GameObject> window = Make("Window");
    qv::Ref<DragObject> d = Handle(window->get_transform(), ReboundMode::Spring);
    Press(d, Vector2{100, 100});
    DragTo(d, Vector2{130, 100});
    DragTo(d, Vector2{180, 120});
    // The target follows the pointer one to one: 30 and then 50 units in x make 80, and y gains
    // 20. No part of the first drag is absorbed.
    EXPECT_FLOAT_EQ(window->get_transform()->get_position().x, 80.0f);
    EXPECT_FLOAT_EQ(window->get_transform()->get_position().y, 20.0f);
    d->OnPress(false);
    // Half a second of frames is ample for leftover momentum to show as movement.
    Late(d, 30);
    EXPECT_FLOAT_EQ(window->get_transform()->get_position().x, 80.0f) << "no coasting";
}

TEST_F(DragObjectTest, ClampHasNoMomentumAndKeepsTheTargetInsideTheClip)
{
    qv::Ref<Game::WidgetPanel> clip = MakePanel("Clip");
    clip->SetClipMode(int32_t(Game::PanelClipMode::Hard));
    // The region is 200 wide around 0, so its right edge is at 100. The widget is 20 wide and
    // centred on its position, so it may go no further than 100 - 10 = 90.
    clip->SetClipRegion(Vector4{0, 0, 200, 100});
    qv::Ref<QuadWidget> w = AddWidget(clip, material, 0);
    w->get_transform()->set_localScale(Vector3{20, 20, 1});
    qv::Ref<DragObject> d = Handle(w->get_transform(), ReboundMode::Clamp);
    d->keepInsidePanel = true;
    Press(d, Vector2{500, 250});
    // Pressed at 500, the pointer asks for offsets of 50, 150 and 400. The first fits inside the
    // clip; the other two must be held at 90.
    for (float x : {550.0f, 650.0f, 900.0f})
    {
        DragTo(d, Vector2{x, 250});
        EXPECT_LE(w->get_transform()->get_localPosition().x, 90.0f + 1e-3f) << x;
        // Read after every step, since momentum gathered during the drag would carry the target on
        // after the release.
        EXPECT_EQ(d->get_Momentum().get_magnitude(), 0.0f) << x;
    }
    d->OnPress(false);
    // Running frames after the release shows that nothing pushes the target out of the clip later.
    Late(d, 10);
    EXPECT_LE(w->get_transform()->get_localPosition().x, 90.0f + 1e-3f);
}

TEST_F(DragObjectTest, AParallelRayAndTheWheelWhilePressedMoveNothing)
{
    // The box lies inside a panel this time. Outside one there is no coasting, and the wheel check
    // at the end would have nothing to observe.
    qv::Ref<Game::WidgetPanel> holder = MakePanel("Holder");
    qv::Ref<TarvoEngine::GameObject> box = Make("Box");
    box->get_transform()->SetParent(holder->GetCachedTransform(), false);
    qv::Ref<DragObject> d = Handle(box->get_transform(), ReboundMode::Spring);
    d->wheelSpeed = 1.0f;

    // The plane faces the camera; turned a quarter, the straight rays run along it.
    camera->get_transform()->set_rotation(TarvoEngine::Quaternion::Euler(0, 90, 0));
    // With no crossing point between ray and plane there is no position to follow, so the drag of
    // 60 pixels has to be ignored.
    Press(d, Vector2{100, 100});
    DragTo(d, Vector2{160, 100});
    EXPECT_FLOAT_EQ(box->get_transform()->get_position().x, 0.0f);
    // The camera is turned back so that the wheel part runs with rays that do meet the plane.
    camera->get_transform()->set_rotation(TarvoEngine::Quaternion::Euler(0, 0, 0));

    // Scrolled while pressed: spent before the release.
    Press(d, Vector2{100, 100});
    d->OnScroll(5.0f);
    // One frame while still pressed uses up the scroll. The frames after the release then find
    // nothing left, and the box stays at 0.
    Late(d, 1);
    d->OnPress(false);
    Late(d, 20);
    EXPECT_FLOAT_EQ(box->get_transform()->get_position().y, 0.0f);
    // The same scroll without a press does move the box, downwards for a positive value. This is
    // the counterpart that shows the earlier stillness came from the press and not from a wheel
    // without effect.
    d->OnScroll(5.0f);
    Late(d, 20);
    EXPECT_LT(box->get_transform()->get_position().y, -0.1f) << "the wheel pushes once released";
}
} // namespace
} // namespace GameTest
