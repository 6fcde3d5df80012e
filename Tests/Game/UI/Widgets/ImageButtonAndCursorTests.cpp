// The image button (state sprites, the collider as its switch, a press on a collider switched off
// that frame, enabling while hovered) and the cursor sprite (one instance, Set and Clear without
// one, the mouse clamped to the viewport, depth 100 after start).
#include "Game/UI/Widgets/ImageButtonWidget.h"
#include "Game/UI/Widgets/WidgetCursor.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/UI/Widgets/EventCameraTestSupport.h"
#include "Tests/Game/UI/Widgets/SpriteTestSupport.h"

#include <optional>
#include <string>

namespace GameTest
{
namespace
{
using Game::ImageButtonWidget;
using Game::WidgetCursor;
using TarvoEngine::Vector3;

// Takes its size from the event camera fixture's constants, as the viewport conversion below does,
// so the pixel and world ranges agree.
int32_t CursorScreenWidth()
{
    return int32_t(EventCameraFixture::kWidth);
}
int32_t CursorScreenHeight()
{
    return int32_t(EventCameraFixture::kHeight);
}
// The shared mouse position: a test writes it here and the replaced input call reads it. It
// outlives a test, so set it before each update that depends on it.
Vector3& Mouse()
{
    static Vector3 mouse;
    return mouse;
}
void MousePosition(Vector3& out)
{
    out = Mouse();
}
// The viewport spread over the screen's pixels at z = 0.
void ViewportToWorld(qv::Ref<TarvoEngine::Camera>, Vector3& p, Vector3& out)
{
    // Viewport coordinates run from 0 to 1, so (0.25, 0.2) becomes (250, 100). A mouse inside the
    // screen thus gets its own pixel position back as a world position.
    out = Vector3{p.x * EventCameraFixture::kWidth, p.y * EventCameraFixture::kHeight, 0};
}

class ImageButtonTest : public EventCameraFixture
{
  protected:
    // Builds the button by hand; without a collider it has nothing to hold its interactive state.
    qv::Ref<ImageButtonWidget> Button(bool withCollider)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Button");
        if (withCollider)
            Add<TarvoEngine::BoxCollider>(go);
        Add<Game::SpriteWidget>(go);
        qv::Ref<ImageButtonWidget> b = Add<ImageButtonWidget>(go);
        b->idleSpriteName = Text("idle");
        b->hoverSpriteName = Text("hover");
        b->pressedSpriteName = Text("pressed");
        b->disabledSpriteName = Text("disabled");
        // Called last, once the collider, the sprite and the four state names are in place.
        b->Awake();
        return b;
    }
    static std::string Shown(const qv::Ref<ImageButtonWidget>& b)
    {
        qv::Ref<System::String> name = b->sprite->get_SpriteName();
        // A sprite with no name reads as an empty string, so the checks can compare without a null
        // test.
        return name.IsNull() ? "" : name->ToUtf8();
    }
};

TEST_F(ImageButtonTest, StatesFollowTheColliderAndThePointer)
{
    qv::Ref<ImageButtonWidget> bare = Button(false);
    bare->sprite->set_SpriteName(Text("authored"));
    // Taken as a baseline, so that only errors logged by the two switches below count.
    const size_t errors = LinesOfType('E');
    bare->SetInteractive(false);
    bare->SetInteractive(true);
    // Still false after being switched on, since the state lives in the collider and there is
    // none.
    EXPECT_FALSE(bare->IsInteractive());
    EXPECT_EQ(Shown(bare), "authored") << "no collider: nothing changes";
    EXPECT_EQ(LinesOfType('E'), errors);

    qv::Ref<ImageButtonWidget> b = Button(true);
    b->OnEnable();
    EXPECT_EQ(Shown(b), "idle");
    b->OnHover(true);
    EXPECT_EQ(Shown(b), "hover");
    // Switched off in the frame of the press: the press still shows, the release shows the state.
    b->SetInteractive(false);
    // Switching off replaces the hover sprite at once, with no pointer message needed.
    EXPECT_EQ(Shown(b), "disabled");
    b->OnPress(true);
    EXPECT_EQ(Shown(b), "pressed");
    b->OnPress(false);
    // The release works out the state afresh instead of going back to the sprite shown before the
    // press.
    EXPECT_EQ(Shown(b), "disabled");
    b->OnHover(true);
    EXPECT_EQ(Shown(b), "disabled") << "hover is ignored while not interactive";

    // Enabled again while the pointer rests on it.
    Game::WidgetEventCamera::SetHighlight(b->get_gameObject(), true);
    b->SetInteractive(true);
    // The highlight set above counts as the pointer resting here, so the button goes straight to
    // hover and not to idle.
    EXPECT_EQ(Shown(b), "hover");
    b->set_enabled(false);
    b->set_enabled(true);
    b->OnEnable();
    // The highlight is still set, so enabling gives hover, where the first OnEnable, without one,
    // gave idle.
    EXPECT_EQ(Shown(b), "hover");
}

class CursorTest : public SpriteFixture
{
  protected:
    // Set up after the world registered the engine's calls, so the ones before come back after.
    void SetUp() override
    {
        SpriteFixture::SetUp();
        m_Calls.emplace();
    }
    void TearDown() override
    {
        // The instance is static and would outlast the world, and the test without a cursor needs
        // it to be null.
        WidgetCursor::S().instance = nullptr;
        m_Calls.reset();
        SpriteFixture::TearDown();
    }
    // Groups the four replacements so that one optional installs them together and takes them out
    // together, in reverse order.
    struct Calls
    {
        ScopedInternalCall<decltype(TarvoEngine::icall::Screen_get_width)> width{TarvoEngine::icall::Screen_get_width,
                                                                                 &CursorScreenWidth};
        ScopedInternalCall<decltype(TarvoEngine::icall::Screen_get_height)> height{
            TarvoEngine::icall::Screen_get_height, &CursorScreenHeight};
        ScopedInternalCall<decltype(TarvoEngine::icall::Camera_INTERNAL_CALL_ViewportToWorldPoint)> viewport{
            TarvoEngine::icall::Camera_INTERNAL_CALL_ViewportToWorldPoint, &ViewportToWorld};
        ScopedInternalCall<decltype(TarvoEngine::icall::Input_INTERNAL_get_mousePosition)> mouse{
            TarvoEngine::icall::Input_INTERNAL_get_mousePosition, &MousePosition};
    };
    std::optional<Calls> m_Calls;
};

TEST_F(CursorTest, SetAndClearWithoutACursorDoNothing)
{
    qv::Ref<Game::WidgetAtlas> atlas = FrameAtlas();
    // Counted after the atlas is built, so that lines logged while building it do not matter.
    const size_t lines = LogLines().size();
    WidgetCursor::Set(atlas, Text("dot"));
    WidgetCursor::Clear();
    EXPECT_EQ(LogLines().size(), lines);
    EXPECT_TRUE(WidgetCursor::get_Instance().IsNull());
}

TEST_F(CursorTest, FollowsTheMouseInsideTheViewportAndRestoresItsSprite)
{
    qv::Ref<Game::WidgetAtlas> atlas = FrameAtlas();
    qv::Ref<TarvoEngine::GameObject> cameraObject = Make("UiCamera");
    qv::Ref<TarvoEngine::Camera> camera = cameraObject->AddComponent<TarvoEngine::Camera>();
    qv::Ref<Game::SpriteWidget> sprite = UnderPanel<Game::SpriteWidget>("Cursor");
    sprite->set_Atlas(atlas);
    sprite->set_SpriteName(Text("frame"));
    // A depth other than the cursor's own, so the change made by Start can be seen.
    sprite->set_Depth(3);
    qv::Ref<WidgetCursor> cursor = sprite->get_gameObject()->AddComponent<WidgetCursor>();
    cursor->uiCamera = camera;
    // Checked before Start: adding the component is enough to register it as the instance.
    ASSERT_EQ(WidgetCursor::get_Instance().get(), cursor.get());
    cursor->Start();
    EXPECT_EQ(sprite->get_Depth(), WidgetCursor::kDepth);

    struct Case
    {
        Vector3 mouse, expected;
    };
    // Each axis is clamped by itself. For (-40, 900) the viewport fractions are -0.04 and 1.8,
    // which become 0 and 1, hence (0, 500); (1400, -3) gives (1000, 0) the same way.
    for (const Case& c :
         {Case{{250, 100, 0}, {250, 100, 0}}, Case{{-40, 900, 0}, {0, 500, 0}}, Case{{1400, -3, 0}, {1000, 0, 0}}})
    {
        Mouse() = c.mouse;
        cursor->Update();
        const Vector3 at = cursor->get_transform()->get_position();
        EXPECT_NEAR(at.x, c.expected.x, 1e-3f) << c.mouse.x;
        EXPECT_NEAR(at.y, c.expected.y, 1e-3f) << c.mouse.y;
    }

    WidgetCursor::Set(atlas, Text("dot"));
    EXPECT_EQ(sprite->get_SpriteName()->ToUtf8(), "dot");
    EXPECT_FLOAT_EQ(sprite->get_transform()->get_localScale().x, 15.0f) << "the sprite's pixel size";
    WidgetCursor::Clear();
    // Clear brings back the name the sprite had when the cursor started, not an empty one.
    EXPECT_EQ(sprite->get_SpriteName()->ToUtf8(), "frame");
    // Destroyed at once rather than at the end of the frame, so the instance has to be null on the
    // next line.
    TarvoEngine::Object::DestroyImmediate(cursor);
    EXPECT_TRUE(WidgetCursor::get_Instance().IsNull());
}
} // namespace
} // namespace GameTest
