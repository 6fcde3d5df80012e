/*
 * Drives an Animation's states by hand until each playing one rests at an end of its clip. PlayOn
 * prepares the player on the target's object, Play turns the direction into the sign of the state
 * speeds and picks the start times, and Update adds real time to the states. notifyPending, set by
 * Play and cleared before the callbacks, makes a play report at most once. PlayOn clears the
 * callbacks, so a caller attaches its own to the returned player; they are first called from a
 * later Update.
 */
#include "Game/Objects/AnimationPlayer.h"

#include "Game/UI/SceneUtil.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_ENUM(Game::PlayDirection, "", "PlayDirection", qv::g_Int32Type,
               {{-1, "Backward"}, {0, "Toggle"}, {1, "Forward"}})
QV_DEFINE_ENUM(Game::InactiveTargetRule, "", "InactiveTargetRule", qv::g_Int32Type,
               {{0, "SkipIfInactive"}, {1, "ActivateThenPlay"}})
QV_DEFINE_ENUM(Game::DeactivateRule, "", "DeactivateRule", qv::g_Int32Type,
               {{-1, "AfterBackward"}, {0, "Never"}, {1, "AfterForward"}})
QV_DEFINE_NESTED_DELEGATE(Game::AnimationPlayer::FinishedHandler, "", "FinishedHandler", Game::AnimationPlayer)
QV_DEFINE_TYPE(Game::AnimationPlayer, "", "AnimationPlayer")
{
    t.Method<static_cast<qv::Ref<AnimationPlayer> (*)(qv::Ref<TarvoEngine::Animation>, qv::Ref<System::String>,
                                                      PlayDirection, InactiveTargetRule, DeactivateRule)>(
        &AnimationPlayer::PlayOn)>("PlayOn");
    t.Method<static_cast<qv::Ref<AnimationPlayer> (*)(qv::Ref<TarvoEngine::Animation>, PlayDirection)>(
        &AnimationPlayer::Play)>("Play");
    t.Method<static_cast<void (AnimationPlayer::*)(qv::Ref<System::String>, PlayDirection)>(&AnimationPlayer::Play)>(
        "Play");
    t.Method<&AnimationPlayer::Reset>("Reset");
    t.Method<&AnimationPlayer::get_IsPlaying>("get_IsPlaying");
    t.Method<&AnimationPlayer::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&AnimationPlayer::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
using TarvoEngine::Animation;
using TarvoEngine::AnimationState;

bool IsEmpty(const qv::Ref<System::String>& s)
{
    return s.IsNull() || s->Length() == 0;
}
} // namespace

qv::Ref<AnimationPlayer> AnimationPlayer::PlayOn(qv::Ref<Animation> target, qv::Ref<System::String> clipName,
                                                 PlayDirection direction, InactiveTargetRule inactiveRule,
                                                 DeactivateRule rule)
{
    qv::Ref<TarvoEngine::GameObject> go = target->get_gameObject();
    if (!SceneUtil::GetActive(go))
    {
        if (inactiveRule != InactiveTargetRule::ActivateThenPlay)
            return nullptr;
        SceneUtil::SetActiveRecursively(go, true);
        // UI under the object is rebuilt before the first frame shows it.
        qv::Ref<qv::Array<qv::Ref<WidgetPanel>>> panels = go->GetComponentsInChildren<WidgetPanel>(true);
        for (int32_t i = 0; i < panels->Length(); ++i)
            if (qv::IsLive(panels->Data()[i].get()))
                panels->Data()[i]->ForceRebuild();
    }
    qv::Ref<AnimationPlayer> player = target->get_gameObject()->GetComponent<AnimationPlayer>();
    if (!qv::IsLive(player.get()))
        player = target->get_gameObject()->AddComponent<AnimationPlayer>();
    // Cleared before the new play starts, so a play cut short by another PlayOn never reports to
    // its old caller.
    player->FinishedMessage = nullptr;
    player->targetAnimation = target;
    player->deactivateRule = rule;
    player->OnFinished = nullptr;
    player->FinishedReceiver = nullptr;
    player->Play(clipName, direction);
    return player;
}

qv::Ref<AnimationPlayer> AnimationPlayer::PlayOn(qv::Ref<Animation> target, qv::Ref<System::String> clipName,
                                                 PlayDirection direction)
{
    return PlayOn(target, clipName, direction, InactiveTargetRule::SkipIfInactive, DeactivateRule::Never);
}

qv::Ref<AnimationPlayer> AnimationPlayer::PlayOn(qv::Ref<Animation> target, PlayDirection direction)
{
    return PlayOn(target, nullptr, direction, InactiveTargetRule::SkipIfInactive, DeactivateRule::Never);
}

void AnimationPlayer::Play(qv::Ref<System::String> clipName, PlayDirection direction)
{
    if (!qv::IsLive(targetAnimation.get()))
        return;
    set_enabled(true);
    targetAnimation->set_enabled(false);
    // The first toggle goes forward, because lastDirection still holds Toggle then; later ones
    // alternate. The resolved direction is what gets stored, so after a play lastDirection is
    // Forward or Backward.
    if (direction == PlayDirection::Toggle)
        direction = lastDirection == PlayDirection::Forward ? PlayDirection::Backward : PlayDirection::Forward;
    const bool all = IsEmpty(clipName);
    if (all)
    {
        // The default clip is started only when nothing is playing, so a reversed play keeps the
        // clips already running. The loop below then adjusts all states, though Update advances
        // just those that are playing.
        if (!targetAnimation->get_isPlaying())
            targetAnimation->Play();
    }
    else if (!targetAnimation->IsPlaying(clipName))
        targetAnimation->Play(clipName);
    const float sign = direction == PlayDirection::Backward ? -1.0f : 1.0f;
    const int32_t count = targetAnimation->GetStateCount();
    for (int32_t i = 0; i < count; ++i)
    {
        qv::Ref<AnimationState> state = targetAnimation->GetStateAtIndex(i);
        if (state.IsNull() || (!all && !System::String::Equals(state->get_name(), clipName)))
            continue;
        // The absolute value comes first so that the old sign does not matter: a state at -1.5
        // stays at -1.5 when played backward again and becomes 1.5 when played forward.
        state->set_speed(std::fabs(state->get_speed()) * sign);
        // The exact comparisons work because Update sets a finished state to precisely 0 or its
        // length. For a clip of length 2, a backward play from 0 starts at 2, while one from 0.8
        // runs down from 0.8.
        if (direction == PlayDirection::Backward && state->get_time() == 0)
            state->set_time(state->get_length());
        else if (direction == PlayDirection::Forward && state->get_time() == state->get_length())
            state->set_time(0);
    }
    lastDirection = direction;
    notifyPending = true;
    // Shows the starting pose at once instead of waiting for the first Update that measures time.
    targetAnimation->Sample();
}

void AnimationPlayer::Reset()
{
    if (!qv::IsLive(targetAnimation.get()))
        return;
    // Changes the stored times only; the pose is not sampled here, and speeds and the pending
    // notification stay as they are.
    const int32_t count = targetAnimation->GetStateCount();
    for (int32_t i = 0; i < count; ++i)
    {
        qv::Ref<AnimationState> state = targetAnimation->GetStateAtIndex(i);
        if (state.IsNull())
            continue;
        if (lastDirection == PlayDirection::Backward)
            state->set_time(state->get_length());
        else if (lastDirection == PlayDirection::Forward)
            state->set_time(0);
    }
}

bool AnimationPlayer::get_IsPlaying()
{
    if (!qv::IsLive(targetAnimation.get()))
        return false;
    const int32_t count = targetAnimation->GetStateCount();
    for (int32_t i = 0; i < count; ++i)
    {
        qv::Ref<AnimationState> state = targetAnimation->GetStateAtIndex(i);
        // Being listed as playing is not enough: a state counts only while it has time left in the
        // last direction, since Update parks a finished one at its end.
        if (state.IsNull() || !targetAnimation->IsPlaying(state->get_name()))
            continue;
        if (lastDirection == PlayDirection::Toggle)
            return true;
        if (lastDirection == PlayDirection::Forward && state->get_time() < state->get_length())
            return true;
        if (lastDirection == PlayDirection::Backward && state->get_time() > 0)
            return true;
    }
    return false;
}

void AnimationPlayer::Update()
{
    const float d = UpdateRealTimeDelta();
    // A frame without real time must not be judged: its move would not be negative, so a backward
    // state would fall into the forward test below.
    if (d == 0)
        return;
    if (!qv::IsLive(targetAnimation.get()))
    {
        // A target that is gone ends the play silently: neither the handler nor the message is
        // sent.
        set_enabled(false);
        return;
    }
    bool stillPlaying = false;
    const int32_t count = targetAnimation->GetStateCount();
    for (int32_t i = 0; i < count; ++i)
    {
        qv::Ref<AnimationState> state = targetAnimation->GetStateAtIndex(i);
        if (state.IsNull() || !targetAnimation->IsPlaying(state->get_name()))
            continue;
        // At speed -1, time 0.2 and a delta of 0.25 the time would be -0.05, so it is set to 0 and
        // the state is done. One unfinished state keeps the whole play going, so the last to
        // arrive decides. The wrap mode is not consulted: a looping clip also stops at its end.
        const float move = state->get_speed() * d;
        const float time = state->get_time() + move;
        state->set_time(time);
        if (move < 0)
        {
            if (time > 0)
                stillPlaying = true;
            else
                state->set_time(0);
        }
        else if (time < state->get_length())
            stillPlaying = true;
        else
            state->set_time(state->get_length());
    }
    // Sampled before the finish is handled, so the handler, the receiver and any deactivation find
    // the object in its final pose.
    targetAnimation->Sample();
    if (stillPlaying)
        return;
    // Disabling and clearing notifyPending come before the callbacks, so a handler that starts a
    // new play on this player leaves it enabled with its own notification pending.
    set_enabled(false);
    if (!notifyPending)
        return;
    notifyPending = false;
    if (!OnFinished.IsNull())
        OnFinished->Invoke(this);
    if (qv::IsLive(FinishedReceiver.get()) && !IsEmpty(FinishedMessage))
        FinishedReceiver->SendMessage(FinishedMessage, this, TarvoEngine::SendMessageOptions::DontRequireReceiver);
    // The two enums share their numbers, so AfterForward (1) matches a finished Forward (1). Never
    // is excluded by itself because its 0 would equal Toggle. Deactivation comes last, after the
    // handler and receiver have been called.
    if (deactivateRule != DeactivateRule::Never &&
        static_cast<int32_t>(deactivateRule) == static_cast<int32_t>(lastDirection))
        SceneUtil::SetActiveRecursively(get_gameObject(), false);
}
} // namespace Game
