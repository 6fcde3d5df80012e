/*
 * Start finds the camera and the root and runs the first Update. Each Update derives a container
 * rectangle, turns it into a scale according to style, and writes position and scale back only
 * where they differ. The container is picked in a fixed order: panel, then widget, then camera.
 * Awake has to come first, because Update uses cachedTransform without a check.
 */
#include "Game/UI/Widgets/StretchComponent.h"

#include "Game/Objects/GameDebug.h"
#include "Game/UI/SceneUtil.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::StretchComponent, "", "StretchComponent")
{
    t.Method<&StretchComponent::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&StretchComponent::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&StretchComponent::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Rect;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

void StretchComponent::Awake()
{
    animation = get_gameObject()->GetComponent<TarvoEngine::Animation>();
    rect = Rect{0, 0, 0, 0};
    cachedTransform = get_transform();
}

void StretchComponent::Start()
{
    // A camera that is already assigned is kept; the search by layer only fills a gap.
    if (!qv::IsLive(uiCamera.get()))
        uiCamera = SceneUtil::FindCameraForLayer(get_gameObject()->get_layer());
    root = SceneUtil::FindInParents<WidgetRoot>(get_gameObject());
    Update();
}

void StretchComponent::Update()
{
    // Returning here also skips the self-removal at the end, so a run-once component waits until
    // the animation has stopped.
    if ((qv::IsLive(animation.get()) && animation->get_isPlaying()) || style == kNone)
        return;
    const Vector3 position = cachedTransform->get_localPosition();
    // The camera branch below reads this centre back, so a screen-sized rectangle stays around the
    // object and does not move it.
    rect.set_center(Vector2{position.x, position.y});
    float adjustment = 1.0f;
    if (qv::IsLive(panelContainer.get()))
    {
        if (panelContainer->GetClipMode() != int32_t(PanelClipMode::None))
        {
            // The clip region holds a centre and a size, while Rect wants its low corner: centre
            // (10, 0) with size 200 by 100 starts at (-90, -50).
            const TarvoEngine::Vector4 r = panelContainer->GetClipRegion();
            rect = Rect{r.x - r.z * 0.5f, r.y - r.w * 0.5f, r.z, r.w};
        }
        else
        {
            // Without clipping the panel stands for the whole screen around the origin: 1920 by
            // 1080 runs from (-960, -540) to (960, 540).
            const float xMin = -float(TarvoEngine::Screen::get_width()) * 0.5f;
            const float yMin = -float(TarvoEngine::Screen::get_height()) * 0.5f;
            rect = Rect::MinMaxRect(xMin, yMin, -xMin, -yMin);
        }
    }
    else if (qv::IsLive(widgetContainer.get()))
    {
        qv::Ref<TarvoEngine::Transform> t = widgetContainer->get_CachedTransform();
        const Vector3 s = t->get_localScale();
        const Vector3 p = t->get_localPosition();
        const Vector2 r = widgetContainer->get_RelativeSize();
        const Vector2 o = widgetContainer->get_PivotOffset();
        const float w = s.x * r.x, h = s.y * r.y;
        // The pivot offset tells where the widget lies around its position. An offset of (0, 0)
        // spans p.x to p.x + w and p.y - h to p.y; (-0.5, 0.5) centres it on p.
        rect = Rect{p.x + o.x * w, p.y + (o.y - 1.0f) * h, w, h};
    }
    else
    {
        if (!qv::IsLive(uiCamera.get()))
            return;
        const Rect pixels = uiCamera->get_pixelRect();
        const Vector2 centre = rect.get_center();
        rect = Rect{centre.x - pixels.get_width() * 0.5f, centre.y - pixels.get_height() * 0.5f, pixels.get_width(),
                    pixels.get_height()};
        if (qv::IsLive(root.get()))
            adjustment = root->GetPixelSizeAdjustment();
    }

    float w = rect.get_width(), h = rect.get_height();
    // Only the camera branch changes adjustment, and only with a live root, so root can be used
    // here. The height test keeps the division away from zero.
    if (adjustment != 1.0f && h > 1.0f)
    {
        // Converts pixels to the root's units and keeps the ratio: 1920 by 1080 with an active
        // height of 720 becomes 1280 by 720.
        const float k = float(root->GetActiveHeight()) / h;
        w *= k;
        h *= k;
    }

    const Vector3 scale = cachedTransform->get_localScale();
    float x = scale.x, y = scale.y;
    switch (style)
    {
    case kHorizontal:
        x = relativeSize.x * w;
        break;
    case kVertical:
        y = relativeSize.y * h;
        break;
    case kBoth:
        x = relativeSize.x * w;
        y = relativeSize.y * h;
        break;
    case kByHeight:
        x = relativeSize.x * h;
        y = relativeSize.y * h;
        break;
    case kCoverKeepingRatio:
    case kFitKeepingRatio:
    {
        const float iw = initialSize.x, ih = initialSize.y;
        // The ratio needs a positive initial size.
        if (!(iw > 0.0f) || !(ih > 0.0f))
        {
            if (!warnedInitialSize)
            {
                warnedInitialSize = true;
                GameDebug::Warn(
                    System::String::Concat(GraphRuntimeLiterals::StretchInitialSize(), get_gameObject()->get_name()),
                    this);
            }
            break;
        }
        // Cover takes the larger of the two possible factors and fit the smaller. For an initial
        // 100 by 100 in a 200 by 100 container, cover gives 200 by 200 and fit gives 100 by 100.
        const bool wider = style == kCoverKeepingRatio ? iw / ih < w / h : iw / ih > w / h;
        if (wider)
        {
            x = w;
            y = ih * (w / iw);
        }
        else
        {
            x = iw * (h / ih);
            y = h;
        }
        break;
    }
    default:
        break;
    }

    const Vector2 centre = rect.get_center();
    if (position.x != centre.x || position.y != centre.y)
        cachedTransform->set_localPosition(Vector3{centre.x, centre.y, position.z});
    const Vector3 next{x, y, scale.z};
    if (scale != next)
        cachedTransform->set_localScale(next);
    // Removes this component, not its object, and only in play mode.
    if (runOnlyOnce && TarvoEngine::Application::get_isPlaying())
        TarvoEngine::Object::Destroy(this);
}
} // namespace Game
