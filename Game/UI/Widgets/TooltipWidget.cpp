/*
 * Shows a short text beside the pointer and, separately, fits a camera's picture to a marked
 * screen rectangle. ShowText passes a text to the tooltip that woke last; SetText fixes the goal,
 * meaning label, box size, resting position and target alpha, and Update then eases the visible
 * alpha, offset and scale towards it frame by frame. Start has to gather the widgets before any
 * alpha can reach them. ViewportCamera shares no state with the tooltip: late in the frame it
 * turns two marker positions into its camera's rectangle and orthographic size.
 */
#include "Game/UI/Widgets/TooltipWidget.h"

#include "Game/UI/SceneUtil.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Input.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_TYPE(Game::TooltipWidget, "", "TooltipWidget")
{
    t.Method<&TooltipWidget::ShowText>("ShowText");
    t.Method<&TooltipWidget::SetText>("SetText");
    t.Method<&TooltipWidget::SetAlpha>("SetAlpha");
    t.Method<&TooltipWidget::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&TooltipWidget::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&TooltipWidget::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&TooltipWidget::Update>("Update", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::ViewportCamera, "", "ViewportCamera")
{
    t.Method<&ViewportCamera::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&ViewportCamera::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Mathf;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

void TooltipWidget::ShowText(qv::Ref<System::String> s)
{
    if (qv::Ref<TooltipWidget> tooltip = S().instance; qv::IsLive(tooltip.get()))
        tooltip->SetText(s);
}

void TooltipWidget::OnDestroy()
{
    // A tooltip that woke later has already replaced this one in the static, and destroying the
    // older one must not unregister it.
    if (S().instance.get() == this)
        S().instance = nullptr;
}

void TooltipWidget::Start()
{
    cachedTransform = get_transform();
    // Gathered once, so widgets added below the object afterwards do not fade with the tooltip.
    widgets = get_gameObject()->GetComponentsInChildren<Widget>();
    position = cachedTransform->get_localPosition();
    size = cachedTransform->get_localScale();
    if (!qv::IsLive(uiCamera.get()))
        uiCamera = SceneUtil::FindCameraForLayer(get_gameObject()->get_layer());
    // Hides the widgets directly, because both alphas start at 0 and Update returns early while
    // they are equal.
    SetAlpha(0.0f);
}

void TooltipWidget::SetAlpha(float a)
{
    for (int32_t i = 0; widgets && i < int32_t(widgets->Length()); ++i)
    {
        qv::Ref<Widget> w = widgets->Data()[i];
        if (!qv::IsLive(w.get()))
            continue;
        TarvoEngine::Color c = w->get_Colour();
        c.a = a;
        w->SetColor(c);
    }
}

void TooltipWidget::SetText(qv::Ref<System::String> s)
{
    if (!qv::IsLive(text.get()))
        return;
    if (System::String::IsNullOrEmpty(s))
    {
        // Label, size and position stay as they were, so the old text fades out where it stood.
        targetAlpha = 0.0f;
        return;
    }
    targetAlpha = 1.0f;
    text->SetText(s);
    position = TarvoEngine::Input::get_mousePosition();
    if (qv::IsLive(background.get()))
    {
        qv::Ref<TarvoEngine::Transform> labelTransform = text->get_transform();
        const Vector3 o = labelTransform->get_localPosition();
        const Vector3 k = labelTransform->get_localScale();
        const Vector2 r = text->get_RelativeSize();
        const Vector4 b = background->get_Border();
        // Scaled text size plus borders plus twice the label's inset beyond the left and top
        // borders. With text 100 wide, borders of 4 and a label at x = 10 the width is 100 + 8 +
        // 12 = 120, which leaves 10 on both sides. The label's y is negated because it lies below
        // the origin.
        size = Vector3{k.x * r.x + b.x + b.z + (o.x - b.x) * 2.0f, k.y * r.y + b.y + b.w + (-o.y - b.y) * 2.0f, 1.0f};
        background->get_transform()->set_localScale(size);
    }
    const float screenWidth = float(TarvoEngine::Screen::get_width());
    const float screenHeight = float(TarvoEngine::Screen::get_height());
    // The viewport placement needs a height of the camera's view in the parent's units.
    float h = 0.0f;
    if (qv::IsLive(uiCamera.get()))
    {
        qv::Ref<TarvoEngine::Transform> parent = get_transform()->get_parent();
        const float parentScale = qv::IsLive(parent.get()) ? parent->get_lossyScale().y : 1.0f;
        h = uiCamera->get_orthographicSize() / parentScale;
    }
    if (!(std::isfinite(h) && h > 0.0f) || !(screenWidth > 0.0f) || !(screenHeight > 0.0f))
    {
        // The box extends right and down from its position, so x is limited by the right edge and
        // y by the bottom. The subtraction of half the screen then moves the origin to the centre.
        if (position.x + size.x > screenWidth)
            position.x = screenWidth - size.x;
        if (position.y - size.y < 0.0f)
            position.y = size.y;
        position.x -= screenWidth * 0.5f;
        position.y -= screenHeight * 0.5f;
        return;
    }
    position.x = Mathf::Clamp01(position.x / screenWidth);
    position.y = Mathf::Clamp01(position.y / screenHeight);
    // Screen pixels per parent unit. With a screen 2000 by 1000 and h = 500 the ratio is 1, so a
    // box 400 wide takes 0.2 of the width and x is held to at most 0.8.
    const float ratio = screenHeight * 0.5f / h;
    const Vector2 m{ratio * size.x / screenWidth, ratio * size.y / screenHeight};
    position.x = std::min(position.x, 1.0f - m.x);
    position.y = std::max(position.y, m.y);
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    t->set_position(uiCamera->ViewportToWorldPoint(position));
    // Read back in the parent's space, then rounded to whole units; this is the resting place
    // Update slides to.
    position = t->get_localPosition();
    position.x = std::nearbyint(position.x);
    position.y = std::nearbyint(position.y);
    t->set_localPosition(position);
}

void TooltipWidget::Update()
{
    if (currentAlpha == targetAlpha)
        return;
    currentAlpha = Mathf::Lerp(currentAlpha, targetAlpha, TarvoEngine::Time::get_deltaTime() * appearSpeed);
    // An ease by a fraction of the remaining distance may not land exactly on the target, so the
    // last step snaps and lets the early return take effect.
    if (std::fabs(currentAlpha - targetAlpha) < 0.001f)
        currentAlpha = targetAlpha;
    SetAlpha(currentAlpha * currentAlpha);
    if (scalingTransitions)
    {
        // Together with the scale below this keeps the box centred: at alpha 0 it is 1.5 times as
        // large and starts a quarter of its size further left and up, at alpha 1 it rests at scale
        // 1.
        const Vector3 offset{size.x * 0.25f, -size.y * 0.25f, size.z * 0.25f};
        qv::Ref<TarvoEngine::Transform> t = get_transform();
        t->set_localPosition(Vector3::Lerp(position - offset, position, currentAlpha));
        const float s = 1.5f - currentAlpha * 0.5f;
        t->set_localScale(Vector3{s, s, s});
    }
}

void ViewportCamera::Start()
{
    ownCamera = get_gameObject()->GetComponent<TarvoEngine::Camera>();
    if (!qv::IsLive(sourceCamera.get()))
        sourceCamera = TarvoEngine::Camera::get_main();
}

void ViewportCamera::LateUpdate()
{
    if (!qv::IsLive(topLeft.get()) || !qv::IsLive(bottomRight.get()) || !qv::IsLive(sourceCamera.get()) ||
        !qv::IsLive(ownCamera.get()))
        return;
    const Vector3 a = sourceCamera->WorldToScreenPoint(topLeft->get_position());
    const Vector3 b = sourceCamera->WorldToScreenPoint(bottomRight->get_position());
    const float w = float(TarvoEngine::Screen::get_width()), h = float(TarvoEngine::Screen::get_height());
    // Screen y grows upwards, so the lower right marker gives the bottom edge. On a 1000 by 500
    // screen, markers at (100, 400) and (600, 100) give x 0.1, y 0.2, width 0.5, height 0.6.
    const TarvoEngine::Rect rect{a.x / w, b.y / h, (b.x - a.x) / w, (a.y - b.y) / h};
    if (!(rect == ownCamera->get_rect()))
        ownCamera->set_rect(rect);
    // Shrinking the view with the rectangle keeps objects at the same size on screen; a height of
    // 0.6 shows 0.6 of fullSize.
    const float s = fullSize * rect.get_height();
    if (s != ownCamera->get_orthographicSize())
        ownCamera->set_orthographicSize(s);
}
} // namespace Game
