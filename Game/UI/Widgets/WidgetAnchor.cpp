/*
 * Works out a point in a reference rectangle's own space, rounds it and turns it into a world
 * position for the object. Start and Refresh both run SetUp, which finds the root, the camera and
 * the half-pixel need, and then one Update. Update picks the rectangle, goes from its centre to
 * the chosen side, adds the offset and writes the transform. SetUp has to come first, because
 * Update reads the root and camera from the fields.
 */
#include "Game/UI/Widgets/WidgetAnchor.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/UI/SceneUtil.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_ENUM(Game::AnchorSide, "", "AnchorSide", qv::g_Int32Type,
               {{0, "BottomLeft"},
                {1, "Left"},
                {2, "TopLeft"},
                {3, "Top"},
                {4, "TopRight"},
                {5, "Right"},
                {6, "BottomRight"},
                {7, "Bottom"},
                {8, "Center"}})
QV_DEFINE_TYPE(Game::WidgetAnchor, "", Game::Names::kWidgetAnchorClass)
{
    t.Method<&WidgetAnchor::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&WidgetAnchor::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&WidgetAnchor::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&WidgetAnchor::Refresh>("Refresh");
}

namespace Game
{
namespace
{
using TarvoEngine::Rect;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

// The engine's platform codes whose older graphics sample texels half a pixel off.
bool AnchorPlatformNeedsHalfPixel(int32_t platform)
{
    return platform == 2 || platform == 5 || platform == 7 || platform == 10;
}

constexpr int32_t kAnchorHalfPixelShaderLevel = 40;

// The side is stored as an int32 and can hold a number outside the enum. The test relies on
// BottomLeft staying the lowest value and Center the highest.
bool AnchorSideKnown(AnchorSide side)
{
    return int32_t(side) >= int32_t(AnchorSide::BottomLeft) && int32_t(side) <= int32_t(AnchorSide::Center);
}

void AnchorWarn(const qv::Ref<TarvoEngine::Component>& anchor, const char* text)
{
    GameDebug::Warn(System::String::Concat(System::String::FromUtf8(text), anchor->get_gameObject()->get_name()),
                    anchor->get_gameObject());
}

bool AnchorFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

void WidgetAnchor::Awake()
{
    cachedTransform = get_transform();
    animation = get_gameObject()->GetComponent<TarvoEngine::Animation>();
}

void WidgetAnchor::Start()
{
    if (!AnchorSideKnown(side))
        AnchorWarn(this, Names::kWidgetAnchorBadSide);
    SetUp();
    Update();
}

void WidgetAnchor::Refresh()
{
    SetUp();
    Update();
}

void WidgetAnchor::SetUp()
{
    if (cachedTransform.IsNull())
        cachedTransform = get_transform();
    root = SceneUtil::FindInParents<WidgetRoot>(get_gameObject());
    needsHalfPixelOffset = AnchorPlatformNeedsHalfPixel(TarvoEngine::Application::get_platform()) &&
                           TarvoEngine::SystemInfo::get_graphicsShaderLevel() < kAnchorHalfPixelShaderLevel;
    if (!qv::IsLive(uiCamera.get()))
        uiCamera = SceneUtil::FindCameraForLayer(get_gameObject()->get_layer());
}

void WidgetAnchor::Update()
{
    if (qv::IsLive(animation.get()) && animation->get_enabled() && animation->get_isPlaying())
        return;
    enum class Mode
    {
        Panel,
        Widget,
        Camera
    } mode;
    if (qv::IsLive(panelContainer.get()))
    {
        mode = Mode::Panel;
        if (panelContainer->GetClipMode() != int32_t(PanelClipMode::None))
        {
            const TarvoEngine::Vector4 r = panelContainer->GetClipRegion();
            // The clip region holds centre and size, while Rect wants its lowest corner: (10, 20,
            // 200, 100) becomes x -90, y -30, 200 wide and 100 high.
            rect = Rect{r.x - r.z * 0.5f, r.y - r.w * 0.5f, r.z, r.w};
        }
        else
        {
            const float width = float(TarvoEngine::Screen::get_width());
            const float height = float(TarvoEngine::Screen::get_height());
            // With a root the rectangle is the screen in the root's virtual pixels.
            const float s = qv::IsLive(root.get()) ? float(root->GetActiveHeight()) / height * 0.5f : 0.5f;
            // Centred on the panel's origin. On a 1280 by 720 screen with an active height of
            // 1080, s is 0.75 and the rectangle runs from -960 to 960 and from -540 to 540.
            rect = Rect::MinMaxRect(-width * s, -height * s, width * s, height * s);
        }
    }
    else if (qv::IsLive(widgetContainer.get()))
    {
        mode = Mode::Widget;
        qv::Ref<TarvoEngine::Transform> t = widgetContainer->get_CachedTransform();
        const Vector3 p = t->get_localPosition();
        const Vector3 k = t->get_localScale();
        const Vector2 size = widgetContainer->get_RelativeSize();
        const Vector2 pivot = widgetContainer->get_PivotOffset();
        // y is the lower edge, one full height below the top that pivot.y gives, hence the - 1.
        // With a pivot offset of (-0.5, 0.5), a size of 1 by 1 and a scale of 100 by 40 at the
        // origin, the rectangle starts at (-50, -20). It lies in the space of the widget's parent.
        rect = Rect{p.x + pivot.x * size.x * k.x, p.y + (pivot.y - 1.0f) * size.y * k.y, size.x * k.x, size.y * k.y};
    }
    else if (qv::IsLive(uiCamera.get()))
    {
        mode = Mode::Camera;
        rect = uiCamera->get_pixelRect();
    }
    else
        return;

    const float xMin = rect.get_xMin(), xMax = rect.get_xMax(), yMin = rect.get_yMin(), yMax = rect.get_yMax();
    // The centre is the start value, so a case changes just the axis on which its side differs.
    Vector3 v{(xMin + xMax) * 0.5f, (yMin + yMax) * 0.5f, 0.0f};
    switch (side)
    {
    case AnchorSide::BottomLeft:
        v.x = xMin;
        v.y = yMin;
        break;
    case AnchorSide::Left:
        v.x = xMin;
        break;
    case AnchorSide::TopLeft:
        v.x = xMin;
        v.y = yMax;
        break;
    case AnchorSide::Top:
        v.y = yMax;
        break;
    case AnchorSide::TopRight:
        v.x = xMax;
        v.y = yMax;
        break;
    case AnchorSide::Right:
        v.x = xMax;
        break;
    case AnchorSide::BottomRight:
        v.x = xMax;
        v.y = yMin;
        break;
    case AnchorSide::Bottom:
        v.y = yMin;
        break;
    default: // the centre, also for a side outside the nine
        break;
    }
    v.x += relativeOffset.x * rect.get_width();
    v.y += relativeOffset.y * rect.get_height();
    // A bad clip region or offset would carry NaN into the transform.
    if (!AnchorFinite(v))
    {
        if (!warnedNotFinite)
        {
            warnedNotFinite = true;
            AnchorWarn(this, Names::kWidgetAnchorNotFinite);
        }
        // Leaving here skips the removal at the end, so a run-once anchor stays and tries again.
        // The returns for a playing animation and for a missing reference do the same.
        return;
    }

    const Vector3 current = cachedTransform->get_position();
    if (mode == Mode::Camera)
    {
        if (uiCamera->get_orthographic())
        {
            // Rounding comes before the shift, since afterwards it could undo it: 100.4 becomes
            // 100 and then 99.5.
            v = SceneUtil::RoundHalfEven(v);
            if (halfPixelOffset && needsHalfPixelOffset)
            {
                v.x -= 0.5f;
                v.y += 0.5f;
            }
        }
        // The current position's depth goes into the screen point, so the way back to world space
        // keeps the object's distance from the camera.
        v.z = uiCamera->WorldToScreenPoint(current).z;
        v = uiCamera->ScreenToWorldPoint(v);
    }
    else
    {
        v = SceneUtil::RoundHalfEven(v);
        if (mode == Mode::Panel)
            v = panelContainer->GetCachedTransform()->TransformPoint(v);
        else if (qv::Ref<TarvoEngine::Transform> parent = widgetContainer->get_CachedTransform()->get_parent();
                 qv::IsLive(parent.get()))
            v = parent->TransformPoint(v);
        // TransformPoint can change z as well; the old world z is put back, so the anchor moves
        // the object in x and y alone.
        v.z = current.z;
    }
    // The conversion can itself give a value that is not finite, hence the second test. An
    // unchanged position is not written.
    if (AnchorFinite(v) && current != v)
        cachedTransform->set_position(v);
    if (runOnlyOnce && TarvoEngine::Application::get_isPlaying())
        TarvoEngine::Object::Destroy(this);
}
} // namespace Game
