/*
 * Shifts the target with the pointer while pressed and lets it coast afterwards. OnPress fixes the
 * plane, the grab point and the panel bounds that OnDrag works with, so a press must come before a
 * drag. OnDrag also feeds momentum and OnScroll stores a push; LateUpdate spends both once the
 * press is over.
 */
#include "Game/UI/Widgets/DragObject.h"

#include "Game/Scripts/SpringPosition.h"
#include "Game/UI/WidgetMath.h"
#include "Game/UI/Widgets/ButtonActions.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::DragObject, "", "DragObject")
{
    t.Method<&DragObject::FindPanel>("FindPanel");
    t.Method<&DragObject::OnPress>("OnPress", qv::kMethodAttrPrivate);
    t.Method<&DragObject::OnDrag>("OnDrag", qv::kMethodAttrPrivate);
    t.Method<&DragObject::OnScroll>("OnScroll", qv::kMethodAttrPrivate);
    t.Method<&DragObject::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

void DragObject::FindPanel()
{
    panel = WidgetPanel::FindForTransform(target, false);
    if (!qv::IsLive(panel.get()))
        keepInsidePanel = false;
}

bool DragObject::Usable()
{
    return get_enabled() && get_gameObject()->get_activeInHierarchy() && qv::IsLive(target.get());
}

bool DragObject::Clips() const
{
    return qv::IsLive(panel.get()) && panel->GetClipMode() != int32_t(PanelClipMode::None);
}

void DragObject::StopSpring()
{
    qv::Ref<SpringPosition> spring = target->get_gameObject()->GetComponent<SpringPosition>();
    if (qv::IsLive(spring.get()))
        spring->set_enabled(false);
}

void DragObject::OnPress(bool pressed)
{
    if (!Usable())
        return;
    ReentryGuard guard(handling, this);
    if (!guard.Entered())
        return;
    isPressed = pressed;
    if (!pressed)
    {
        if (keepInsidePanel && Clips() && reboundMode == ReboundMode::Spring)
            panel->KeepInside(target, targetBounds, false);
        return;
    }
    if (keepInsidePanel && !qv::IsLive(panel.get()))
        FindPanel();
    // Tested again because FindPanel clears the flag when the target has no panel, and there is
    // then nothing to measure against.
    if (keepInsidePanel)
        targetBounds = WidgetMath::RelativeWidgetBounds(panel->GetCachedTransform(), target);
    momentum = Vector3{0, 0, 0};
    wheelDelta = 0.0f;
    StopSpring();
    WidgetEventCamera::Statics& camera = WidgetEventCamera::S();
    lastDragPoint = camera.latestHit.get_point();
    // The plane passes through the point that was hit and faces back along the z axis of the
    // panel, else of the camera, else of the target.
    qv::Ref<TarvoEngine::Transform> facing = qv::IsLive(panel.get()) ? panel->GetCachedTransform()
                                             : qv::IsLive(camera.activeCamera.get())
                                                 ? camera.activeCamera->get_transform()
                                                 : target;
    dragPlane = TarvoEngine::Plane::Make(facing->get_rotation() * Vector3{0, 0, -1}, lastDragPoint);
}

void DragObject::OnDrag(Vector2)
{
    if (!Usable())
        return;
    ReentryGuard guard(handling, this);
    WidgetEventCamera::Statics& camera = WidgetEventCamera::S();
    qv::Ref<Pointer> pointer = camera.activePointer;
    if (!guard.Entered() || !pointer || !qv::IsLive(camera.activeCamera.get()))
        return;
    pointer->clickMode = ClickMode::IfNotMoved;
    const TarvoEngine::Ray ray =
        camera.activeCamera->ScreenPointToRay(Vector3{pointer->position.x, pointer->position.y, 0.0f});
    // A ray (nearly) along the plane meets it nowhere useful: a turned camera's rounding would
    // otherwise throw the target millions of units away.
    float enter = 0.0f;
    if (std::fabs(Vector3::Dot(ray.m_Direction, dragPlane.m_Normal)) < kParallelDot || !dragPlane.Raycast(ray, enter))
        return;
    const Vector3 hit = ray.GetPoint(enter);
    if (!TarvoEngine::IsFinite(hit))
        return;
    Vector3 offset = hit - lastDragPoint;
    lastDragPoint = hit;
    // The offset is a world vector, so it is turned into the target's own axes for scaling and
    // back: for an unrotated target with dragAxes (1, 0, 0), an offset of (3, 2, 0) becomes (3, 0,
    // 0).
    if (offset.x != 0.0f || offset.y != 0.0f)
        offset = target->TransformDirection(Vector3::Scale(target->InverseTransformDirection(offset), dragAxes));
    // With the default gain of 35 an offset of 10 aims at 3.5 more momentum, and the blend of 0.67
    // adds about 2.35 of it.
    if (reboundMode != ReboundMode::Clamp)
        momentum = Vector3::Lerp(momentum, momentum + offset * (momentumGain * 0.01f), 0.67f);
    if (!keepInsidePanel)
    {
        target->set_position(target->get_position() + offset);
        return;
    }
    const Vector3 before = target->get_localPosition();
    target->set_position(target->get_position() + offset);
    targetBounds.set_center(targetBounds.get_center() + (target->get_localPosition() - before));
    // After a correction the stored push is dropped, so the target does not coast on against the
    // edge once released.
    if (reboundMode != ReboundMode::Spring && Clips() && panel->KeepInside(target, targetBounds, true))
    {
        momentum = Vector3{0, 0, 0};
        wheelDelta = 0.0f;
    }
}

void DragObject::OnScroll(float delta)
{
    if (!get_enabled() || !get_gameObject()->get_activeInHierarchy() || !std::isfinite(delta))
        return;
    // A change of direction discards the push still stored: with wheelSpeed 1, a stored 2 followed
    // by -1 gives -1, not 1. A delta of 0 counts as positive.
    if ((wheelDelta < 0.0f) != (delta < 0.0f))
        wheelDelta = 0.0f;
    wheelDelta += wheelSpeed * delta;
}

void DragObject::LateUpdate()
{
    const float dt = UpdateRealTimeDelta();
    if (!qv::IsLive(target.get()))
        return;
    if (isPressed)
    {
        StopSpring();
        wheelDelta = 0.0f;
        // The returned step is ignored, as OnDrag moves the target; momentum only decays here, so
        // holding still before the release weakens the fling.
        WidgetMath::DampVelocity(momentum, 9.0f, dt);
        return;
    }
    // A stored push of 2 adds -0.1 on an axis of weight 1 in this frame, while the store itself
    // runs down towards 0.
    momentum = momentum + dragAxes * (wheelDelta * -0.05f);
    wheelDelta = WidgetMath::SpringTowards(wheelDelta, 0.0f, 20.0f, dt);
    if (momentum.get_magnitude() <= 0.0001f)
    {
        wheelDelta = 0.0f;
        WidgetMath::DampVelocity(momentum, 9.0f, dt);
        return;
    }
    if (!qv::IsLive(panel.get()))
        FindPanel();
    if (!qv::IsLive(panel.get()))
    {
        // Outside every panel the target stops where it was released.
        WidgetMath::DampVelocity(momentum, 9.0f, dt);
        return;
    }
    target->set_position(target->get_position() + WidgetMath::DampVelocity(momentum, 9.0f, dt));
    if (keepInsidePanel && Clips())
    {
        targetBounds = WidgetMath::RelativeWidgetBounds(panel->GetCachedTransform(), target);
        // With nothing to correct, a spring left from an earlier correction would only pull
        // against the coasting.
        if (!panel->KeepInside(target, targetBounds, reboundMode == ReboundMode::Clamp))
            StopSpring();
    }
}
} // namespace Game
