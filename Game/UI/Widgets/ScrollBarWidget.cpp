/*
 * Lays out a track sprite and a bar sprite from two fractions, scrollValue and barSize, and turns
 * pointer input back into a scrollValue. Start hooks the handlers to the sprites that have
 * colliders; these pass a screen point to Reposition, which projects it onto the bar's plane, and
 * on to CenterOnPosition, which goes through set_ScrollValue. Setters mark the layout dirty and
 * ForceUpdate writes the transforms. Input is measured against the sprites as last laid out, so it
 * relies on an earlier layout.
 */
#include "Game/UI/Widgets/ScrollBarWidget.h"

#include "Game/UI/SceneUtil.h"
#include "Game/UI/WidgetMath.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/UI/Widgets/WidgetEventListener.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_NESTED_DELEGATE(Game::ScrollBarWidget::OnScrollBarChange, "", "OnScrollBarChange", Game::ScrollBarWidget)
QV_DEFINE_NESTED_DELEGATE(Game::ScrollBarWidget::OnDragFinished, "", "OnDragFinished", Game::ScrollBarWidget)
QV_DEFINE_TYPE(Game::ScrollBarWidget, "", "ScrollBarWidget")
{
    t.Method<&ScrollBarWidget::get_ScrollValue>("get_ScrollValue");
    t.Method<&ScrollBarWidget::set_ScrollValue>("set_ScrollValue");
    t.Method<&ScrollBarWidget::get_BarSize>("get_BarSize");
    t.Method<&ScrollBarWidget::set_BarSize>("set_BarSize");
    t.Method<&ScrollBarWidget::get_Alpha>("get_Alpha");
    t.Method<&ScrollBarWidget::set_Alpha>("set_Alpha");
    t.Method<&ScrollBarWidget::get_Direction>("get_Direction");
    t.Method<&ScrollBarWidget::set_Direction>("set_Direction");
    t.Method<&ScrollBarWidget::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&ScrollBarWidget::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&ScrollBarWidget::ForceUpdate>("ForceUpdate");
    t.Method<&ScrollBarWidget::OnPressBackground>("OnPressBackground", qv::kMethodAttrPrivate);
    t.Method<&ScrollBarWidget::OnDragBackground>("OnDragBackground", qv::kMethodAttrPrivate);
    t.Method<&ScrollBarWidget::OnPressForeground>("OnPressForeground", qv::kMethodAttrPrivate);
    t.Method<&ScrollBarWidget::OnDragForeground>("OnDragForeground", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

qv::Ref<TarvoEngine::Transform> ScrollBarWidget::get_CachedTransform()
{
    if (!qv::IsLive(cachedTransform.get()))
        cachedTransform = get_transform();
    return cachedTransform;
}

qv::Ref<TarvoEngine::Camera> ScrollBarWidget::get_CachedCamera()
{
    // The layer lookup runs only while no live camera is cached; the pointer handlers store the
    // event camera in the same field, and it is then used instead.
    if (!qv::IsLive(cachedCamera.get()))
        cachedCamera = SceneUtil::FindCameraForLayer(get_gameObject()->get_layer());
    return cachedCamera;
}

void ScrollBarWidget::set_Background(qv::Ref<SpriteWidget> value)
{
    if (!qv::CompareRefs(value.get(), background.get()))
    {
        background = value;
        dirty = true;
    }
}

void ScrollBarWidget::set_Foreground(qv::Ref<SpriteWidget> value)
{
    if (!qv::CompareRefs(value.get(), foreground.get()))
    {
        foreground = value;
        dirty = true;
    }
}

void ScrollBarWidget::set_Direction(int32_t value)
{
    if (value == direction)
        return;
    direction = value;
    dirty = true;
    if (!qv::IsLive(background.get()))
        return;
    qv::Ref<TarvoEngine::Transform> t = background->get_CachedTransform();
    const Vector3 s = t->get_localScale();
    // The sprite's scale serves as its size, so the longer side tells which way the track lies: a
    // 200 by 20 background switched to vertical becomes 20 by 200. A square one, or one already
    // lying along the new direction, is left alone.
    if ((direction == kVertical && s.x > s.y) || (direction == kHorizontal && s.x < s.y))
    {
        t->set_localScale(Vector3{s.y, s.x, s.z});
        // Laid out before the colliders are refitted, so that the boxes are fitted to the new
        // scales.
        ForceUpdate();
        for (qv::Ref<SpriteWidget> sprite : {background, foreground})
            if (qv::IsLive(sprite.get()) &&
                qv::IsLive(sprite->get_gameObject()->GetComponent<TarvoEngine::Collider>().get()))
                SceneUtil::AddBoxColliderForWidgets(sprite->get_gameObject());
    }
}

void ScrollBarWidget::set_Inverted(bool value)
{
    if (value != inverted)
    {
        inverted = value;
        dirty = true;
    }
}

void ScrollBarWidget::set_ScrollValue(float value)
{
    // std::clamp lets NaN through, and NaN never equals the stored value, so without this test it
    // would be stored and notified on every call.
    if (!std::isfinite(value))
        return;
    const float v = std::clamp(value, 0.0f, 1.0f);
    // Compared after clamping, so setting 1.2 while the value is 1 changes nothing and notifies
    // nobody.
    if (v == scrollValue)
        return;
    // Stored before the callback, so a handler reads the new value, and one that sets the same
    // value again stops at the test above instead of recursing. The sprites themselves move only
    // at the next layout.
    scrollValue = v;
    dirty = true;
    if (qv::Ref<OnScrollBarChange> callback = onChange; callback)
        callback->Invoke(this);
}

void ScrollBarWidget::set_BarSize(float value)
{
    if (!std::isfinite(value))
        return;
    const float v = std::clamp(value, 0.0f, 1.0f);
    if (v == barSize)
        return;
    barSize = v;
    dirty = true;
    // The same delegate reports value and size changes, so a handler that cares which one changed
    // has to compare for itself.
    if (qv::Ref<OnScrollBarChange> callback = onChange; callback)
        callback->Invoke(this);
}

float ScrollBarWidget::get_Alpha()
{
    // The foreground's alpha stands for the whole bar; the background is asked only without a
    // foreground, and with neither the result is 0.
    if (qv::IsLive(foreground.get()))
        return foreground->get_Alpha();
    if (qv::IsLive(background.get()))
        return background->get_Alpha();
    return 0.0f;
}

void ScrollBarWidget::set_Alpha(float value)
{
    for (qv::Ref<SpriteWidget> sprite : {foreground, background})
    {
        if (!qv::IsLive(sprite.get()))
            continue;
        // Only the alpha is replaced, so each sprite keeps its own tint.
        TarvoEngine::Color c = sprite->get_Colour();
        c.a = value;
        sprite->SetColor(c);
        sprite->get_gameObject()->SetActive(value > 0.001f);
    }
}

void ScrollBarWidget::Start()
{
    // A sprite without a collider gets no handlers, so a bar can serve as a plain indicator moved
    // only from code. The callbacks are assigned, not combined, and replace any the listener
    // already held.
    if (qv::IsLive(background.get()) &&
        qv::IsLive(background->get_gameObject()->GetComponent<TarvoEngine::Collider>().get()))
    {
        qv::Ref<WidgetEventListener> l = WidgetEventListener::ForObject(background->get_gameObject());
        l->pressCallback =
            qv::MakeDelegate<WidgetEventListener::FlagCallback, &ScrollBarWidget::OnPressBackground>(this);
        l->dragCallback =
            qv::MakeDelegate<WidgetEventListener::DeltaCallback, &ScrollBarWidget::OnDragBackground>(this);
    }
    if (qv::IsLive(foreground.get()) &&
        qv::IsLive(foreground->get_gameObject()->GetComponent<TarvoEngine::Collider>().get()))
    {
        qv::Ref<WidgetEventListener> l = WidgetEventListener::ForObject(foreground->get_gameObject());
        l->pressCallback =
            qv::MakeDelegate<WidgetEventListener::FlagCallback, &ScrollBarWidget::OnPressForeground>(this);
        l->dragCallback =
            qv::MakeDelegate<WidgetEventListener::DeltaCallback, &ScrollBarWidget::OnDragForeground>(this);
    }
    // The first layout does not wait for dirty, which starts out false.
    ForceUpdate();
}

void ScrollBarWidget::Update()
{
    if (dirty)
        ForceUpdate();
}

void ScrollBarWidget::ForceUpdate()
{
    // Cleared before the sprite check, so that a missing sprite does not make Update retry each
    // frame; the sprite setters mark the layout again.
    dirty = false;
    if (!qv::IsLive(background.get()) || !qv::IsLive(foreground.get()))
        return;
    // The fields are public and can be filled without the setters, so they are brought into range
    // here, without notifying.
    barSize = std::clamp(barSize, 0.0f, 1.0f);
    scrollValue = std::clamp(scrollValue, 0.0f, 1.0f);
    const Vector4 bg = background->get_Border();
    const Vector4 fg = foreground->get_Border();
    qv::Ref<TarvoEngine::Transform> bgT = background->get_CachedTransform();
    qv::Ref<TarvoEngine::Transform> fgT = foreground->get_CachedTransform();
    const Vector3 bgScale = bgT->get_localScale();
    // The free track is the background's size less its borders: 200 wide with borders of 10 leaves
    // 180. The lower limit of 0 covers borders larger than the sprite.
    const Vector2 track{std::max(0.0f, bgScale.x - bg.x - bg.z), std::max(0.0f, bgScale.y - bg.y - bg.w)};
    const float v = inverted ? 1.0f - scrollValue : scrollValue;
    Vector2 bar;
    if (direction == kHorizontal)
    {
        bar = Vector2{track.x * barSize, track.y};
        // With both pivots on the left, positions count from the left edge and a larger scale
        // grows the sprite to the right.
        background->set_Pivot(WidgetPivot::Left);
        foreground->set_Pivot(WidgetPivot::Left);
        // Any local offset given to the background is overwritten at each layout.
        bgT->set_localPosition(Vector3{0, 0, 0});
        // With track 180 and barSize 0.25 the bar is 45 long and has 135 to travel. At v 0.5, with
        // left borders of 10 on the track and 4 on the bar, x is 10 - 4 + 67.5 = 73.5; taking off
        // the bar's border lines its inner part up with the free track.
        fgT->set_localPosition(Vector3{bg.x - fg.x + v * (track.x - bar.x), 0, 0});
    }
    else
    {
        bar = Vector2{track.x, track.y * barSize};
        background->set_Pivot(WidgetPivot::Top);
        foreground->set_Pivot(WidgetPivot::Top);
        bgT->set_localPosition(Vector3{0, 0, 0});
        // Local y falls towards the bottom, so the signs are reversed: with the same numbers and v
        // 1, y is 4 - 10 - 135 = -141.
        fgT->set_localPosition(Vector3{0, fg.y - bg.y - v * (track.y - bar.y), 0});
    }
    // The bar's own borders are added around its inner size: 45 with two borders of 4 gives 53.
    fgT->set_localScale(Vector3{bar.x + fg.x + fg.z, bar.y + fg.y + fg.w, 1.0f});
    // Pixel snapping is skipped at both ends, which leaves the bar exactly at the computed end
    // positions.
    if (v > 0.001f && v < 0.999f)
        foreground->MakePixelPerfect();
}

void ScrollBarWidget::Reposition(Vector2 screenPoint)
{
    qv::Ref<TarvoEngine::Transform> t = get_CachedTransform();
    qv::Ref<TarvoEngine::Camera> camera = get_CachedCamera();
    if (!qv::IsLive(camera.get()))
        return;
    // The plane runs through the bar's origin and faces along its local negative z, so the hit
    // point is right for a rotated bar too.
    const TarvoEngine::Plane plane = TarvoEngine::Plane::Make(t->get_rotation() * Vector3{0, 0, -1}, t->get_position());
    const TarvoEngine::Ray ray = camera->ScreenPointToRay(Vector3{screenPoint.x, screenPoint.y, 0.0f});
    float distance = 0.0f;
    // A ray that misses the plane leaves the value as it is.
    if (!plane.Raycast(ray, distance))
        return;
    const Vector3 p = t->InverseTransformPoint(ray.GetPoint(distance));
    CenterOnPosition(p.x, p.y);
}

void ScrollBarWidget::CenterOnPosition(float x, float y)
{
    if (!qv::IsLive(background.get()) || !qv::IsLive(foreground.get()))
        return;
    qv::Ref<TarvoEngine::Transform> t = get_CachedTransform();
    // Both bounds are taken in this object's local space, the space x and y are given in.
    const TarvoEngine::Bounds b = WidgetMath::RelativeWidgetBounds(t, background->get_CachedTransform());
    const TarvoEngine::Bounds f = WidgetMath::RelativeWidgetBounds(t, foreground->get_CachedTransform());
    float value = 0.0f;
    if (direction == kHorizontal)
    {
        const float d = b.get_size().x - f.get_size().x;
        // d is how far the bar's centre can travel. For a track from 0 to 200 and a bar of 53, d
        // is 147 and the centre starts at 26.5, so x 100 gives 73.5 / 147 = 0.5. A bar as long as
        // the track has no travel, and the division is avoided.
        value = d > 0.0f ? (x - (b.get_center().x - d * 0.5f)) / d : 0.0f;
    }
    else
    {
        const float d = b.get_size().y - f.get_size().y;
        // Counted down from 1 because the top of the track is value 0 while y grows upwards.
        value = d > 0.0f ? 1.0f - (y - (b.get_center().y - d * 0.5f)) / d : 0.0f;
    }
    // Undoes the inversion ForceUpdate applies, so the bar ends up under the pointer. A point
    // beyond the ends gives a value outside 0 to 1, which the setter clamps.
    set_ScrollValue(inverted ? 1.0f - value : value);
}

void ScrollBarWidget::NotifyDragFinished()
{
    if (qv::Ref<OnDragFinished> callback = onDragFinished; callback)
        callback->Invoke();
}

void ScrollBarWidget::OnPressBackground(qv::Ref<TarvoEngine::GameObject>, bool pressed)
{
    cachedCamera = WidgetEventCamera::S().activeCamera;
    // Runs on press and on release, so the final value is set before the drag is reported as
    // finished.
    Reposition(WidgetEventCamera::S().lastPointerPosition);
    if (!pressed)
        NotifyDragFinished();
}

void ScrollBarWidget::OnDragBackground(qv::Ref<TarvoEngine::GameObject>, Vector2)
{
    cachedCamera = WidgetEventCamera::S().activeCamera;
    Reposition(WidgetEventCamera::S().lastPointerPosition);
}

void ScrollBarWidget::OnPressForeground(qv::Ref<TarvoEngine::GameObject>, bool pressed)
{
    // Letting go of the bar does not move it; the last drag has already set the value.
    if (!pressed)
    {
        NotifyDragFinished();
        return;
    }
    cachedCamera = WidgetEventCamera::S().activeCamera;
    if (!qv::IsLive(cachedCamera.get()) || !qv::IsLive(foreground.get()))
        return;
    const TarvoEngine::Bounds b = WidgetMath::AbsoluteWidgetBounds(foreground->get_CachedTransform());
    const Vector3 s = cachedCamera->WorldToScreenPoint(b.get_center());
    // The bar's screen centre at the press is the base for the whole drag, so grabbing the bar
    // away from its centre does not make it jump.
    screenPosition = Vector2{s.x, s.y};
}

void ScrollBarWidget::OnDragForeground(qv::Ref<TarvoEngine::GameObject>, Vector2)
{
    cachedCamera = WidgetEventCamera::S().activeCamera;
    qv::Ref<Pointer> pointer = WidgetEventCamera::S().activePointer;
    if (!pointer)
        return;
    // Adds the pointer's travel to the fixed base instead of summing deltas: a centre at 300 and a
    // travel of 25 aim at 325. Clamping at an end therefore leaves no lasting offset, and the bar
    // meets the pointer again when it comes back.
    Reposition(screenPosition + pointer->travel);
}
} // namespace Game
