/*
 * Moves, turns or scales a target transform on hover and press, in three classes of the same shape
 * that differ in the value tweened and in how a goal is combined with the rest value. Hover and
 * press calls take the rest value first if Start has not, compute a goal from it and hand it to
 * the shared Begin helper. OnDisable goes through the Rest helper, which puts the rest value back
 * and stops the tween. highlighted records the last hover, so that OnEnable can bring it up to
 * date.
 */
#include "Game/UI/Widgets/ButtonMotion.h"

#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Platform/Qorvex/Reflection.h"

// The last entry has no semicolon because each use supplies it. The name t comes from the
// QV_DEFINE_TYPE body the macro is expanded in.
#define GAME_BUTTON_MOTION_METHODS(Class)                                                                              \
    t.Method<&Class::Start>("Start", qv::kMethodAttrPrivate);                                                          \
    t.Method<&Class::OnEnable>("OnEnable", qv::kMethodAttrPrivate);                                                    \
    t.Method<&Class::OnDisable>("OnDisable", qv::kMethodAttrPrivate);                                                  \
    t.Method<&Class::OnHover>("OnHover", qv::kMethodAttrPrivate);                                                      \
    t.Method<&Class::OnPress>("OnPress", qv::kMethodAttrPrivate)
QV_DEFINE_TYPE(Game::ButtonOffset, "", "ButtonOffset")
{
    GAME_BUTTON_MOTION_METHODS(ButtonOffset);
}
QV_DEFINE_TYPE(Game::ButtonRotation, "", "ButtonRotation")
{
    GAME_BUTTON_MOTION_METHODS(ButtonRotation);
}
QV_DEFINE_TYPE(Game::ButtonScale, "", "ButtonScale")
{
    GAME_BUTTON_MOTION_METHODS(ButtonScale);
}
#undef GAME_BUTTON_MOTION_METHODS

namespace Game
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

namespace ButtonMotionSteps
{
Vector3 Times(Vector3 a, Vector3 b)
{
    return Vector3{a.x * b.x, a.y * b.y, a.z * b.z};
}
// The tween of the motion, started from the value showing with ease-in-out.
template <class TweenT, class Value>
void Begin(const qv::Ref<TarvoEngine::Transform>& target, float duration, Value goal)
{
    qv::Ref<TweenT> tween = TweenT::Begin(target->get_gameObject(), duration, goal);
    tween->method = TweenMethod::EaseInOut;
}
// The target's tween of the kind back at the rest value and stopped.
template <class TweenT, class Value>
void Rest(const qv::Ref<TarvoEngine::Transform>& target, void (TweenT::*set)(Value), Value rest)
{
    // The target can be destroyed before the component that drives it is disabled.
    if (!qv::IsLive(target.get()))
        return;
    // Without a tween of this kind on the target there is no motion to undo, and the transform is
    // left as it is.
    if (qv::Ref<TweenT> tween = target->get_gameObject()->GetComponent<TweenT>(); qv::IsLive(tween.get()))
    {
        (tween.get()->*set)(rest);
        // Left enabled, an unfinished tween could carry the target away from rest again.
        tween->set_enabled(false);
    }
}
} // namespace ButtonMotionSteps

// ---- offset ----

void ButtonOffset::Init()
{
    // Init is reached only while started is false, so the rest position is read once and never
    // from a target already displaced by this component's own tween.
    started = true;
    if (!qv::IsLive(tweenTarget.get()))
        tweenTarget = get_transform();
    restPosition = tweenTarget->get_localPosition();
}

void ButtonOffset::Start()
{
    if (!started)
        Init();
}

void ButtonOffset::OnEnable()
{
    // Before the first Init there is no rest position to work from, and without an earlier hover
    // there is nothing to bring up to date.
    if (started && highlighted)
        OnHover(WidgetEventCamera::HasHighlight(get_gameObject()));
}

void ButtonOffset::OnDisable()
{
    // The setter passed in selects the tween: Rest deduces TweenPosition from it, and its
    // parameter type has to match that of restPosition.
    if (started)
        ButtonMotionSteps::Rest(tweenTarget, &TweenPosition::set_Position, restPosition);
}

void ButtonOffset::MoveTo(Vector3 goal)
{
    ButtonMotionSteps::Begin<TweenPosition>(tweenTarget, duration, goal);
}

void ButtonOffset::OnHover(bool over)
{
    if (!get_enabled())
        return;
    // A hover that comes before Start takes the rest position here; Start then finds started set
    // and does not read it again.
    if (!started)
        Init();
    MoveTo(over ? restPosition + hover : restPosition);
    highlighted = over;
}

void ButtonOffset::OnPress(bool isPressed)
{
    if (!get_enabled())
        return;
    if (!started)
        Init();
    // The press offset is added to rest, not to the hover offset. From rest (10, 20, 0) the
    // default pressed (2, -2, 0) gives (12, 18, 0), and a release without highlight returns to
    // (10, 20, 0).
    MoveTo(isPressed ? restPosition + pressed
                     : (WidgetEventCamera::HasHighlight(get_gameObject()) ? restPosition + hover : restPosition));
}

// ---- rotation ----

void ButtonRotation::Init()
{
    started = true;
    if (!qv::IsLive(tweenTarget.get()))
        tweenTarget = get_transform();
    // Local, like the goals built from it, so a turning parent does not disturb the rest value.
    restRotation = tweenTarget->get_localRotation();
}

void ButtonRotation::Start()
{
    if (!started)
        Init();
}

void ButtonRotation::OnEnable()
{
    if (started && highlighted)
        OnHover(WidgetEventCamera::HasHighlight(get_gameObject()));
}

void ButtonRotation::OnDisable()
{
    if (started)
        ButtonMotionSteps::Rest(tweenTarget, &TweenRotation::set_Rotation, restRotation);
}

void ButtonRotation::TurnTo(Quaternion goal)
{
    ButtonMotionSteps::Begin<TweenRotation>(tweenTarget, duration, goal);
}

void ButtonRotation::OnHover(bool over)
{
    if (!get_enabled())
        return;
    if (!started)
        Init();
    // The rest rotation stands on the left, so the extra turn is about the target's own resting
    // axes. Swapping the factors would turn it about the parent's axes.
    TurnTo(over ? restRotation * Quaternion::Euler(hover) : restRotation);
    highlighted = over;
}

void ButtonRotation::OnPress(bool isPressed)
{
    if (!get_enabled())
        return;
    if (!started)
        Init();
    // Pressed and hover angles each start from rest and are not combined; a release picks hover or
    // rest by the highlight held at that moment.
    if (isPressed)
        TurnTo(restRotation * Quaternion::Euler(pressed));
    else
        TurnTo(WidgetEventCamera::HasHighlight(get_gameObject()) ? restRotation * Quaternion::Euler(hover)
                                                                 : restRotation);
}

// ---- scale ----

void ButtonScale::Init()
{
    started = true;
    if (!qv::IsLive(tweenTarget.get()))
        tweenTarget = get_transform();
    restScale = tweenTarget->get_localScale();
}

void ButtonScale::Start()
{
    if (!started)
        Init();
}

void ButtonScale::OnEnable()
{
    if (started && highlighted)
        OnHover(WidgetEventCamera::HasHighlight(get_gameObject()));
}

void ButtonScale::OnDisable()
{
    if (started)
        ButtonMotionSteps::Rest(tweenTarget, &TweenScale::set_Scale, restScale);
}

void ButtonScale::ScaleTo(Vector3 goal)
{
    ButtonMotionSteps::Begin<TweenScale>(tweenTarget, duration, goal);
}

void ButtonScale::OnHover(bool over)
{
    if (!get_enabled())
        return;
    if (!started)
        Init();
    // These are factors, not sums: 1 keeps an axis at its rest size and 0 flattens it.
    ScaleTo(over ? ButtonMotionSteps::Times(restScale, hover) : restScale);
    highlighted = over;
}

void ButtonScale::OnPress(bool isPressed)
{
    if (!get_enabled())
        return;
    if (!started)
        Init();
    // With the default factors a press makes a hovered target slightly smaller: a rest scale of 2
    // shows 2.2 on hover and 2.1 while pressed.
    if (isPressed)
        ScaleTo(ButtonMotionSteps::Times(restScale, pressed));
    else
        ScaleTo(WidgetEventCamera::HasHighlight(get_gameObject()) ? ButtonMotionSteps::Times(restScale, hover)
                                                                  : restScale);
}
} // namespace Game
