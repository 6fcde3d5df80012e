/*
 * Moves a camera against the pointer so that the content seems to follow it. HandleDrag moves the
 * camera directly and feeds momentum, HandleScroll feeds wheelDelta, and Update turns what is left
 * of both into coasting. ConstrainToBounds corrects the view against contentBounds, which is
 * measured on a press and again while coasting. DragCamera settles its target in Awake and relays
 * pointer messages to it.
 */
#include "Game/UI/Widgets/DraggableCamera.h"

#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/SpringPosition.h"
#include "Game/UI/SceneUtil.h"
#include "Game/UI/WidgetMath.h"
#include "Game/UI/Widgets/ButtonActions.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::DraggableCamera, "", "DraggableCamera")
{
    t.Method<&DraggableCamera::get_Momentum>("get_Momentum");
    t.Method<&DraggableCamera::set_Momentum>("set_Momentum");
    t.Method<&DraggableCamera::CalculateConstrainOffset>("CalculateConstrainOffset");
    t.Method<&DraggableCamera::ConstrainToBounds>("ConstrainToBounds");
    t.Method<&DraggableCamera::HandlePress>("HandlePress");
    t.Method<&DraggableCamera::HandleDrag>("HandleDrag");
    t.Method<&DraggableCamera::HandleScroll>("HandleScroll");
    t.Method<&DraggableCamera::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&DraggableCamera::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&DraggableCamera::Update>("Update", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::DragCamera, "", "DragCamera")
{
    t.Method<&DragCamera::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&DragCamera::OnPress>("OnPress", qv::kMethodAttrPrivate);
    t.Method<&DragCamera::OnDrag>("OnDrag", qv::kMethodAttrPrivate);
    t.Method<&DragCamera::OnScroll>("OnScroll", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
namespace L = GraphRuntimeLiterals;

void DraggableCamera::Awake()
{
    ownCamera = get_gameObject()->GetComponent<TarvoEngine::Camera>();
    ownTransform = get_transform();
    if (qv::IsLive(contentRoot.get()))
        return;
    GameDebug::Warn(
        System::String::Concat(SceneUtil::GetHierarchyName(get_gameObject()), L::DraggableCameraNoContent()), this);
    // Update measures contentRoot without testing it, so the component must not stay enabled
    // without one.
    set_enabled(false);
}

void DraggableCamera::Start()
{
    root = SceneUtil::FindInParents<WidgetRoot>(get_gameObject());
}

// Projects two opposite corners of the camera's viewport into the world and compares them with
// contentBounds on x and y. The bounds are used as last measured, so refresh them first if the
// content may have moved. ConstrainToBounds subtracts the result from the camera's position.
Vector3 DraggableCamera::CalculateConstrainOffset()
{
    if (!qv::IsLive(contentRoot.get()) || contentRoot->get_childCount() == 0 || !qv::IsLive(ownCamera.get()))
        return Vector3{0, 0, 0};
    const TarvoEngine::Rect rect = ownCamera->get_rect();
    const float width = float(TarvoEngine::Screen::get_width()), height = float(TarvoEngine::Screen::get_height());
    // The rectangle is in fractions of the screen: with a width of 1000, an xMin of 0.25 becomes
    // pixel 250.
    const Vector3 low = ownCamera->ScreenToWorldPoint(Vector3{rect.get_xMin() * width, rect.get_yMin() * height, 0});
    const Vector3 high = ownCamera->ScreenToWorldPoint(Vector3{rect.get_xMax() * width, rect.get_yMax() * height, 0});
    const Vector3 cmin = contentBounds.get_min(), cmax = contentBounds.get_max();
    const Vector2 offset = WidgetMath::ConstrainOffset(Vector2{cmin.x, cmin.y}, Vector2{cmax.x, cmax.y},
                                                       Vector2{low.x, low.y}, Vector2{high.x, high.y});
    // A degenerate view (a camera of zero size) gives no usable offset.
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y))
        return Vector3{0, 0, 0};
    return Vector3{offset.x, offset.y, 0};
}

bool DraggableCamera::ConstrainToBounds(bool immediate)
{
    if (!qv::IsLive(ownTransform.get()) || !qv::IsLive(contentRoot.get()))
        return false;
    const Vector3 offset = CalculateConstrainOffset();
    // Zero means the view is already inside, or that there was nothing to measure; both report
    // that no correction was made.
    if (offset.get_magnitude() == 0.0f)
        return false;
    if (immediate)
    {
        ownTransform->set_position(ownTransform->get_position() - offset);
        return true;
    }
    qv::Ref<SpringPosition> spring =
        SpringPosition::Begin(get_gameObject(), ownTransform->get_position() - offset, kSpringStrength);
    // The target was computed from get_position, which is in world space, so the spring must work
    // there too.
    spring->worldSpace = true;
    spring->ignoreTimeScale = true;
    return true;
}

void DraggableCamera::StopSpring()
{
    qv::Ref<SpringPosition> spring = get_gameObject()->GetComponent<SpringPosition>();
    if (qv::IsLive(spring.get()))
        spring->set_enabled(false);
}

void DraggableCamera::HandlePress(bool pressed)
{
    // Each press arms the skip in HandleDrag again.
    if (pressed)
        firstDragSkipped = false;
    if (!qv::IsLive(contentRoot.get()))
        return;
    isPressed = pressed;
    if (pressed)
    {
        // One measurement serves the whole press: the drag steps and the release constrain against
        // these bounds.
        contentBounds = WidgetMath::AbsoluteWidgetBounds(contentRoot);
        momentum = Vector2{0, 0};
        wheelDelta = 0.0f;
        StopSpring();
    }
    else if (reboundMode == ReboundMode::Spring)
        ConstrainToBounds(false);
}

void DraggableCamera::HandleDrag(Vector2 delta)
{
    if (!std::isfinite(delta.x) || !std::isfinite(delta.y))
        return;
    // The first delta after a press only sets the flag and moves nothing; panning begins with the
    // second.
    if (absorbDragThreshold && !firstDragSkipped)
    {
        firstDragSkipped = true;
        return;
    }
    if (qv::Ref<Pointer> pointer = WidgetEventCamera::S().activePointer; pointer)
        pointer->clickMode = ClickMode::IfNotMoved;
    // Without a root the delta stays in raw screen pixels.
    if (qv::IsLive(root.get()))
        delta = delta * root->PixelSizeAdjustmentFor(TarvoEngine::Screen::get_height());
    // With dragAxes of (1, 0), a delta of (10, 4) moves the camera by -10 on x and not at all on
    // y.
    const Vector2 offset = Vector2::Scale(delta, Vector2{-dragAxes.x, -dragAxes.y});
    ownTransform->set_localPosition(ownTransform->get_localPosition() + Vector3{offset.x, offset.y, 0});
    // The ends of the lerp differ by the scaled offset, so with a momentumGain of 35 each step
    // adds 0.67 * 0.35, about 0.23, of the offset to momentum.
    momentum = Vector2::Lerp(momentum, momentum + offset * (momentumGain * 0.01f), 0.67f);
    // Clearing the momentum after a correction keeps the camera from coasting back out over the
    // edge it was just moved from.
    if (reboundMode != ReboundMode::Spring && ConstrainToBounds(true))
    {
        momentum = Vector2{0, 0};
        wheelDelta = 0.0f;
    }
}

void DraggableCamera::HandleScroll(float delta)
{
    if (!get_enabled() || !get_gameObject()->get_activeInHierarchy() || !std::isfinite(delta))
        return;
    // A change of direction drops the rest of the old push. A delta of 0 counts as not negative,
    // so it clears a negative wheelDelta and keeps a positive one.
    if ((wheelDelta < 0.0f) != (delta < 0.0f))
        wheelDelta = 0.0f;
    wheelDelta += wheelSpeed * delta;
}

void DraggableCamera::Update()
{
    const float dt = UpdateRealTimeDelta();
    // HandleDrag has already moved the camera, so the step returned by the damping is dropped.
    // Damping during the press means that holding still before letting go leaves little or no
    // fling.
    if (isPressed)
    {
        StopSpring();
        wheelDelta = 0.0f;
        WidgetMath::DampVelocity(momentum, 9.0f, dt);
        return;
    }
    // The wheel does not move the camera itself but adds to momentum: a wheelDelta of 0.1 adds 2
    // along an axis of 1.
    momentum = momentum + dragAxes * (wheelDelta * 20.0f);
    wheelDelta = WidgetMath::SpringTowards(wheelDelta, 0.0f, 20.0f, dt);
    if (momentum.get_magnitude() > 0.01f)
    {
        const Vector2 step = WidgetMath::DampVelocity(momentum, 9.0f, dt);
        ownTransform->set_localPosition(ownTransform->get_localPosition() + Vector3{step.x, step.y, 0});
        contentBounds = WidgetMath::AbsoluteWidgetBounds(contentRoot);
        // Clamp corrects at once, the other modes through a spring. When no correction is needed,
        // a spring left from earlier is stopped so that it does not pull against the coasting.
        if (!ConstrainToBounds(reboundMode == ReboundMode::Clamp))
            StopSpring();
        return;
    }
    // Too slow to coast. The spring is left alone here, so one that is bringing the view back can
    // finish.
    wheelDelta = 0.0f;
    WidgetMath::DampVelocity(momentum, 9.0f, dt);
}

// ---- forwarder ----

void DragCamera::Awake()
{
    // A live draggableCamera wins over legacyTarget, which is cleared either way. The parents are
    // searched only when there was no legacyTarget.
    if (qv::IsLive(legacyTarget.get()))
    {
        if (!qv::IsLive(draggableCamera.get()))
        {
            qv::Ref<TarvoEngine::GameObject> go = legacyTarget->get_gameObject();
            draggableCamera = go->GetComponent<DraggableCamera>();
            if (!qv::IsLive(draggableCamera.get()))
                draggableCamera = go->AddComponent<DraggableCamera>();
        }
        legacyTarget = nullptr;
    }
    else if (!qv::IsLive(draggableCamera.get()))
        draggableCamera = SceneUtil::FindInParents<DraggableCamera>(get_gameObject());
}

bool DragCamera::Forwarding()
{
    return get_enabled() && get_gameObject()->get_activeInHierarchy() && qv::IsLive(draggableCamera.get()) &&
           draggableCamera->get_gameObject().get() != get_gameObject().get();
}

void DragCamera::OnPress(bool pressed)
{
    if (!Forwarding())
        return;
    ReentryGuard guard(forwarding, this);
    if (guard.Entered())
        draggableCamera->HandlePress(pressed);
}

void DragCamera::OnDrag(Vector2 delta)
{
    if (!Forwarding())
        return;
    ReentryGuard guard(forwarding, this);
    if (guard.Entered())
        draggableCamera->HandleDrag(delta);
}

void DragCamera::OnScroll(float delta)
{
    if (!Forwarding())
        return;
    ReentryGuard guard(forwarding, this);
    if (guard.Entered())
        draggableCamera->HandleScroll(delta);
}
} // namespace Game
