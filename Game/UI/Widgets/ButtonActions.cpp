/*
 * Turns the UI events that reach a component into its action. ButtonMessage and ButtonSound
 * compare the event with their trigger directly, while the two play classes pass it through
 * Answer, which asks PlayForEvent whether and which way to play and then calls Play. The field
 * highlighted keeps the last hover state handled while enabled, and started keeps the first
 * OnEnable from acting on it. Actions that can lead back to their own handler hold a ReentryGuard
 * on a flag of the component. ButtonTween goes on working after the call: Play leaves its
 * collected tweens in a field, and Update watches them until they stop.
 */
#include "Game/UI/Widgets/ButtonActions.h"

#include "Game/Objects/GameDebug.h"
#include "Game/UI/SceneUtil.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Platform/Qorvex/Reflection.h"

// The numbers and names repeat the C++ enums in the header by hand, so a value added or renumbered
// there must be changed here as well.
QV_DEFINE_ENUM(Game::ButtonTrigger, "", "ButtonTrigger", qv::g_Int32Type,
               {{0, "Click"}, {1, "HoverOn"}, {2, "HoverOff"}, {3, "Press"}, {4, "Release"}, {5, "DoubleClick"}})
QV_DEFINE_ENUM(Game::PlayTrigger, "", "PlayTrigger", qv::g_Int32Type,
               {{0, "Click"},
                {1, "Hover"},
                {2, "Press"},
                {3, "HoverTrue"},
                {4, "HoverFalse"},
                {5, "PressTrue"},
                {6, "PressFalse"},
                {7, "Activate"},
                {8, "ActivateTrue"},
                {9, "ActivateFalse"},
                {10, "DoubleClick"},
                {11, "Select"},
                {12, "SelectTrue"},
                {13, "SelectFalse"}})
QV_DEFINE_TYPE(Game::ButtonActivate, "", "ButtonActivate")
{
    t.Method<&ButtonActivate::OnClick>("OnClick", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::ButtonMessage, "", "ButtonMessage")
{
    t.Method<&ButtonMessage::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&ButtonMessage::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&ButtonMessage::OnHover>("OnHover", qv::kMethodAttrPrivate);
    t.Method<&ButtonMessage::OnPress>("OnPress", qv::kMethodAttrPrivate);
    t.Method<&ButtonMessage::OnClick>("OnClick", qv::kMethodAttrPrivate);
    t.Method<&ButtonMessage::OnDoubleClick>("OnDoubleClick", qv::kMethodAttrPrivate);
    t.Method<&ButtonMessage::Send>("Send");
}
QV_DEFINE_TYPE(Game::ButtonSound, "", "ButtonSound")
{
    t.Method<&ButtonSound::OnHover>("OnHover", qv::kMethodAttrPrivate);
    t.Method<&ButtonSound::OnPress>("OnPress", qv::kMethodAttrPrivate);
    t.Method<&ButtonSound::OnClick>("OnClick", qv::kMethodAttrPrivate);
}
// Both play classes have these same nine methods, so one list registers them and a handler added
// here must exist in both. The handlers are registered as private although C++ declares them
// public.
#define GAME_BUTTON_PLAY_METHODS(Class)                                                                                \
    t.Method<&Class::Start>("Start", qv::kMethodAttrPrivate);                                                          \
    t.Method<&Class::OnEnable>("OnEnable", qv::kMethodAttrPrivate);                                                    \
    t.Method<&Class::OnHover>("OnHover", qv::kMethodAttrPrivate);                                                      \
    t.Method<&Class::OnPress>("OnPress", qv::kMethodAttrPrivate);                                                      \
    t.Method<&Class::OnClick>("OnClick", qv::kMethodAttrPrivate);                                                      \
    t.Method<&Class::OnDoubleClick>("OnDoubleClick", qv::kMethodAttrPrivate);                                          \
    t.Method<&Class::OnSelect>("OnSelect", qv::kMethodAttrPrivate);                                                    \
    t.Method<&Class::OnActivate>("OnActivate", qv::kMethodAttrPrivate);                                                \
    t.Method<&Class::Play>("Play")
QV_DEFINE_TYPE(Game::ButtonPlayAnimation, "", "ButtonPlayAnimation")
{
    GAME_BUTTON_PLAY_METHODS(ButtonPlayAnimation);
}
QV_DEFINE_TYPE(Game::ButtonTween, "", "ButtonTween")
{
    GAME_BUTTON_PLAY_METHODS(ButtonTween);
    t.Method<&ButtonTween::Update>("Update", qv::kMethodAttrPrivate);
}
#undef GAME_BUTTON_PLAY_METHODS

namespace Game
{
using TarvoEngine::GameObject;

int32_t PlayForEvent(PlayTrigger trigger, PlayEvent event, bool state)
{
    using T = PlayTrigger;
    // Events with an on and an off side hand their state on as the direction: on plays forward,
    // off plays in reverse.
    const int32_t asState = state ? 1 : 0;
    switch (event)
    {
    case PlayEvent::Click:
        return trigger == T::Click ? 1 : -1;
    case PlayEvent::DoubleClick:
        return trigger == T::DoubleClick ? 1 : -1;
    case PlayEvent::Hover:
        // Hover answers both sides, HoverTrue and HoverFalse one each. HoverFalse with state false
        // gives 0, a reverse play; HoverFalse with state true gives -1, no play.
        return trigger == T::Hover || (trigger == T::HoverTrue && state) || (trigger == T::HoverFalse && !state)
                   ? asState
                   : -1;
    case PlayEvent::Press:
        return trigger == T::Press || (trigger == T::PressTrue && state) || (trigger == T::PressFalse && !state)
                   ? asState
                   : -1;
    case PlayEvent::Select: // always forward, also on deselection
        return trigger == T::Select || (trigger == T::SelectTrue && state) || (trigger == T::SelectFalse && !state)
                   ? 1
                   : -1;
    case PlayEvent::Activate:
        return trigger == T::Activate || (trigger == T::ActivateTrue && state) ||
                       (trigger == T::ActivateFalse && !state)
                   ? asState
                   : -1;
    }
    // Reached only for an event value outside the enumerators.
    return -1;
}

ReentryGuard::ReentryGuard(bool& flag, const qv::Ref<TarvoEngine::Component>& owner)
{
    // Only the call that finds the flag clear takes it and stores its address; a nested guard
    // leaves m_Flag null, which is what Entered reports.
    if (!flag)
    {
        flag = true;
        m_Flag = &flag;
        return;
    }
    GameDebug::Warn(System::String::Concat(GraphRuntimeLiterals::UiHandlerReentered(),
                                           SceneUtil::GetHierarchyName(owner->get_gameObject())),
                    owner);
}

ReentryGuard::~ReentryGuard()
{
    // A nested guard must leave the flag alone: if it cleared it, the next nested call would get
    // in while the outer one is still running. As a destructor this also covers each early return
    // of the caller.
    if (m_Flag != nullptr)
        *m_Flag = false;
}

// ---- activate ----

void ButtonActivate::OnClick()
{
    // The target is checked on each click, since it may have been destroyed after it was assigned.
    if (get_enabled() && qv::IsLive(target.get()))
        SceneUtil::SetActiveRecursively(target, state);
}

// ---- message ----

void ButtonMessage::OnEnable()
{
    // The pointer may have moved away while the component was disabled, so the hover state is
    // asked for anew. If it is gone, OnHover(false) runs and a HoverOff trigger sends its message
    // now.
    if (started && highlighted)
        OnHover(WidgetEventCamera::HasHighlight(get_gameObject()));
}

void ButtonMessage::OnHover(bool on)
{
    // Returning before highlighted is written keeps the last state from before the disabling,
    // which OnEnable needs to know that there is something to refresh.
    if (!get_enabled())
        return;
    if ((on && trigger == ButtonTrigger::HoverOn) || (!on && trigger == ButtonTrigger::HoverOff))
        Send();
    highlighted = on;
}

void ButtonMessage::OnPress(bool down)
{
    if (get_enabled() && ((down && trigger == ButtonTrigger::Press) || (!down && trigger == ButtonTrigger::Release)))
        Send();
}

void ButtonMessage::OnClick()
{
    if (get_enabled() && trigger == ButtonTrigger::Click)
        Send();
}

void ButtonMessage::OnDoubleClick()
{
    if (get_enabled() && trigger == ButtonTrigger::DoubleClick)
        Send();
}

void ButtonMessage::Send()
{
    // Tested before the guard, so a component without a message name stays silent and gives no
    // warning when it is nested.
    if (System::String::IsNullOrEmpty(messageName))
        return;
    // Each trigger has one handler, so a nested send is the same handler called inside itself.
    ReentryGuard guard(sending, qv::Ref<TarvoEngine::Component>(this));
    if (!guard.Entered())
        return;
    // The fallback is stored in the field, so later sends go to the own object as well.
    if (!qv::IsLive(target.get()))
        target = get_gameObject();
    qv::Ref<GameObject> own = get_gameObject();
    constexpr auto kNoReceiverNeeded = TarvoEngine::SendMessageOptions::DontRequireReceiver;
    if (!includeChildren)
    {
        target->SendMessage(messageName, own, kNoReceiverNeeded);
        return;
    }
    // Collected first: a receiver may destroy objects further down the list.
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Transform>>> all = target->GetComponentsInChildren<TarvoEngine::Transform>();
    qv::Ref<qv::Array<qv::Ref<GameObject>>> receivers = qv::Array<qv::Ref<GameObject>>::New(all->Length());
    for (int32_t i = 0; i < all->Length(); ++i)
        receivers->Data()[i] = all->Data()[i]->get_gameObject();
    // The game objects were all read before the first message went out, so this loop touches no
    // transform that a receiver may have destroyed; each object is checked again just before its
    // turn.
    for (int32_t i = 0; i < receivers->Length(); ++i)
        if (qv::Ref<GameObject> receiver = receivers->Data()[i]; qv::IsLive(receiver.get()))
            receiver->SendMessage(messageName, own, kNoReceiverNeeded);
}

// ---- sound ----

void ButtonSound::PlayIf(bool fires)
{
    // The handlers pass in only whether their trigger matches; the enabled test for all of them
    // sits here.
    if (fires && get_enabled())
        SceneUtil::PlayUiSound(clip, volume, pitch);
}

void ButtonSound::OnHover(bool on)
{
    PlayIf((on && trigger == ButtonTrigger::HoverOn) || (!on && trigger == ButtonTrigger::HoverOff));
}

void ButtonSound::OnPress(bool down)
{
    PlayIf((down && trigger == ButtonTrigger::Press) || (!down && trigger == ButtonTrigger::Release));
}

void ButtonSound::OnClick()
{
    PlayIf(trigger == ButtonTrigger::Click);
}

// ---- animation ----

void ButtonPlayAnimation::OnEnable()
{
    // With trigger Hover and the highlight gone, this leads through OnHover(false) and
    // PlayForEvent's 0 to Play(false), so an animation left in its hover state is played back.
    if (started && highlighted)
        OnHover(WidgetEventCamera::HasHighlight(get_gameObject()));
}

void ButtonPlayAnimation::Answer(PlayEvent event, bool state)
{
    if (!get_enabled())
        return;
    // The result has three values, so it must be tested against -1 before it becomes a bool: -1
    // taken as a bool would be true.
    const int32_t forward = PlayForEvent(trigger, event, state);
    if (forward >= 0)
        Play(forward == 1);
}

void ButtonPlayAnimation::OnHover(bool on)
{
    // Answer tests this too, but highlighted must also stay unchanged while the component is
    // disabled.
    if (!get_enabled())
        return;
    Answer(PlayEvent::Hover, on);
    highlighted = on;
}

void ButtonPlayAnimation::OnPress(bool down)
{
    Answer(PlayEvent::Press, down);
}

void ButtonPlayAnimation::OnClick()
{
    // PlayForEvent ignores the state for clicks and double clicks and returns 1 on a match, so
    // these play forward.
    Answer(PlayEvent::Click, true);
}

void ButtonPlayAnimation::OnDoubleClick()
{
    Answer(PlayEvent::DoubleClick, true);
}

void ButtonPlayAnimation::OnSelect(bool selected)
{
    Answer(PlayEvent::Select, selected);
}

void ButtonPlayAnimation::OnActivate(bool active)
{
    Answer(PlayEvent::Activate, active);
}

void ButtonPlayAnimation::Play(bool forward)
{
    ReentryGuard guard(playing, qv::Ref<TarvoEngine::Component>(this));
    if (!guard.Entered())
        return;
    // Looked up at play time and kept, so a target destroyed since the last play is replaced by
    // another animation below this object, if there is one.
    if (!qv::IsLive(target.get()))
        target = get_gameObject()->GetComponentInChildren<TarvoEngine::Animation>();
    if (!qv::IsLive(target.get()))
        return;
    if (clearSelection)
        WidgetEventCamera::SetSelection(this, false); // only when this object is the selected one
    // Reversing by negation needs opposite directions to have opposite numbers; a direction
    // numbered 0 would stay the same both ways.
    const auto direction = PlayDirection(forward ? int32_t(playDirection) : -int32_t(playDirection));
    qv::Ref<AnimationPlayer> player =
        AnimationPlayer::PlayOn(target, clipName, direction, ifDisabledOnPlay, disableWhenFinished);
    // Without a player there is nothing to reset or to attach the finish callbacks to.
    if (player.IsNull())
        return;
    if (resetOnPlay)
        player->Reset();
    // Assigned even when null, so a handler set on this player earlier does not survive into this
    // play.
    player->OnFinished = onFinished;
    if (qv::IsLive(finishReceiver.get()) && !System::String::IsNullOrEmpty(finishMessage))
    {
        player->FinishedReceiver = finishReceiver;
        player->FinishedMessage = finishMessage;
    }
    else
        player->FinishedReceiver = nullptr;
}

// ---- tweens ----

void ButtonTween::Start()
{
    started = true;
    // Update deactivates tweenTarget and nothing else, so storing the own object here is what lets
    // an empty target be switched off after its tweens.
    if (!qv::IsLive(tweenTarget.get()))
        tweenTarget = get_gameObject();
}

void ButtonTween::OnEnable()
{
    if (started && highlighted)
        OnHover(WidgetEventCamera::HasHighlight(get_gameObject()));
}

void ButtonTween::Answer(PlayEvent event, bool state)
{
    if (!get_enabled())
        return;
    const int32_t forward = PlayForEvent(trigger, event, state);
    if (forward >= 0)
        Play(forward == 1);
}

void ButtonTween::OnHover(bool on)
{
    // As in the other classes, a hover that arrives while disabled must not overwrite highlighted.
    if (!get_enabled())
        return;
    Answer(PlayEvent::Hover, on);
    highlighted = on;
}

void ButtonTween::OnPress(bool down)
{
    Answer(PlayEvent::Press, down);
}

void ButtonTween::OnClick()
{
    Answer(PlayEvent::Click, true);
}

void ButtonTween::OnDoubleClick()
{
    Answer(PlayEvent::DoubleClick, true);
}

void ButtonTween::OnSelect(bool selected)
{
    Answer(PlayEvent::Select, selected);
}

void ButtonTween::OnActivate(bool active)
{
    Answer(PlayEvent::Activate, active);
}

void ButtonTween::Play(bool forward)
{
    ReentryGuard guard(playing, qv::Ref<TarvoEngine::Component>(this));
    if (!guard.Entered())
        return;
    // The fallback here is local to this play and does not change tweenTarget.
    qv::Ref<GameObject> go = qv::IsLive(tweenTarget.get()) ? tweenTarget : get_gameObject();
    if (!SceneUtil::GetActive(go))
    {
        // Any rule but ActivateThenPlay leaves an inactive target untouched, and the tweens of the
        // last play stay in the field.
        if (ifDisabledOnPlay != InactiveTargetRule::ActivateThenPlay)
            return;
        SceneUtil::SetActiveRecursively(go, true);
    }
    tweens = includeChildren ? go->GetComponentsInChildren<WidgetTween>() : go->GetComponents<WidgetTween>();
    // Tweens of every group count here. With none at all there will be no finish to wait for, so a
    // deactivation rule is applied at once, whichever direction it names.
    if (tweens->Length() == 0)
    {
        if (disableWhenFinished != DeactivateRule::Never)
            SceneUtil::SetActiveRecursively(go, false);
        return;
    }
    // Backward swaps the direction the event asked for: a hover that starts plays in reverse and
    // one that ends plays forward. Toggle leaves the flag as it is and ignores it below.
    if (playDirection == PlayDirection::Backward)
        forward = !forward;
    bool activated = false;
    // A receiver of a tween's finish message may destroy later tweens: those are skipped.
    qv::Ref<WidgetTweenArray> collected = tweens;
    for (int32_t i = 0; i < collected->Length(); ++i)
    {
        qv::Ref<WidgetTween> tween = collected->Data()[i];
        if (!qv::IsLive(tween.get()) || tween->group != tweenGroup)
            continue;
        // The target is switched on again at most once per play, and only when a live tween of the
        // group is about to run.
        if (!activated && !SceneUtil::GetActive(go))
        {
            SceneUtil::SetActiveRecursively(go, true);
            activated = true;
        }
        if (playDirection == PlayDirection::Toggle)
            tween->Toggle();
        else
            tween->Play(forward);
        if (resetOnPlay)
            tween->ResetFactor();
        tween->onFinished = onFinished;
        // Without a live receiver and a message the tween keeps the receiver and message it
        // already had, while onFinished above is replaced even by null.
        if (qv::IsLive(finishReceiver.get()) && !System::String::IsNullOrEmpty(finishMessage))
        {
            tween->eventReceiver = finishReceiver;
            tween->callWhenFinished = finishMessage;
        }
    }
}

void ButtonTween::Update()
{
    // A null array means no watch is running: nothing was played yet, or the last play was already
    // settled.
    if (disableWhenFinished == DeactivateRule::Never || tweens.IsNull())
        return;
    bool allInDirection = true;
    for (int32_t i = 0; i < tweens->Length(); ++i)
    {
        qv::Ref<WidgetTween> tween = tweens->Data()[i];
        if (!qv::IsLive(tween.get()) || tween->group != tweenGroup)
            continue;
        // One tween of the group still running ends the check for this frame; the array stays and
        // the next Update looks again.
        if (tween->get_enabled())
            return;
        // The comparison needs DeactivateRule to use the same numbers as the tween directions. One
        // tween that stopped the other way is enough to keep the target active.
        if (tween->get_Direction() != int32_t(disableWhenFinished))
            allInDirection = false;
    }
    if (allInDirection && qv::IsLive(tweenTarget.get()))
        SceneUtil::SetActiveRecursively(tweenTarget, false);
    // Ends the watch whether or not the target was switched off, so a target activated again later
    // stays on until the next Play.
    tweens = nullptr;
}
} // namespace Game
