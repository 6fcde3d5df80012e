/*
 * Starts clips on other Animations from named events, and carries one clip's time across a disable
 * and enable. Trigger finds the entry for the event, applies the direction filter, records the
 * play on the target's saver if there is one, and then starts the clip. The time keeper writes
 * savedTime in OnDisable and applies it in OnEnable, both through KeptState.
 */
#include "Game/Objects/AnimationTriggers.h"

#include "Game/Objects/AnimationEventSounds.h"
#include "Game/Objects/AnimationSaver.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Platform/Qorvex/Reflection.h"

// Scene data: the editor's trigger list.
QV_DEFINE_TYPE_FULL(Game::AnimationTriggerEntry, "", "AnimationTriggerEntry", &Game::AnimEventTriggerAnim::s_Type, 0u,
                    qv::kTypeAttrNestedPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}
QV_DEFINE_TYPE(Game::AnimEventTriggerAnim, "", "AnimEventTriggerAnim")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Common/Animation/AnimEventTriggerAnim");
    t.Method<&AnimEventTriggerAnim::Trigger>(AnimEventTriggerAnim::kTriggerMethod);
}
QV_DEFINE_TYPE(Game::AnimationTimeKeeper, "", "AnimationTimeKeeper")
{
    t.Method<&AnimationTimeKeeper::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
    t.Method<&AnimationTimeKeeper::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
}

namespace Game
{
void AnimEventTriggerAnim::Trigger(qv::Ref<System::String> eventName)
{
    qv::Ref<AnimationTriggerEntry> entry;
    // Stops at the first match, so of two entries with the same name the earlier one wins. A null
    // list simply finds nothing and ends in the error below.
    for (int32_t i = 0; !Triggers.IsNull() && i < Triggers->get_Count() && entry.IsNull(); ++i)
    {
        qv::Ref<AnimationTriggerEntry> e = Triggers->get_Item(i);
        if (!e.IsNull() && System::String::Equals(e->EventName, eventName))
            entry = e;
    }
    if (entry.IsNull())
    {
        TarvoEngine::Debug::LogError(System::String::Concat(QV_STR(u"AnimEventTriggerAnim: no trigger named "),
                                                            eventName, QV_STR(u" on "), get_gameObject()->get_name()));
        return;
    }
    if (!DirectionAllows(entry))
        return;
    qv::Ref<TarvoEngine::Animation> target = entry->Target;
    // A target that is gone or lacks the clip is skipped without a message, and before anything is
    // recorded.
    if (!qv::IsLive(target.get()) || !qv::IsLive(target->GetClip(entry->ClipName).get()))
        return;
    qv::Ref<TarvoEngine::AnimationState> state = target->get_Item(entry->ClipName);
    if (!qv::IsLive(state.get()))
        return;
    // Wrap mode 0 means the entry is never marked as looping. Speed 0.5 is recorded as forward
    // with end time 1; speed -1, and also 0, as backward with end time 0.
    AnimationSaver::RecordPlay(target->get_gameObject(), entry->ClipName, entry->Speed > 0.0f, 0);
    state->set_speed(entry->Speed);
    if (entry->StopOthers)
        target->Play(TarvoEngine::PlayMode::StopAll);
    // A backward play has to begin at the end, or it would have nothing to run through: length 2
    // at speed -1 runs from 2 to 0. This is set after the StopAll call, so that call cannot undo
    // it. Other speeds keep the state's current time.
    if (entry->Speed < 0.0f)
        state->set_time(state->get_length());
    target->Play(entry->ClipName);
}

bool AnimEventTriggerAnim::DirectionAllows(const qv::Ref<AnimationTriggerEntry>& entry)
{
    // The filter reads the Animation on this component's own object, the one raising the event,
    // not the entry's Target.
    return AnimationDirectionAllows(get_gameObject(), entry->OnlyWhenBackward);
}

// Null when the Animation, the clip name or the state is missing; both callers then do nothing, so
// savedTime keeps its last value.
qv::Ref<TarvoEngine::AnimationState> AnimationTimeKeeper::KeptState()
{
    qv::Ref<TarvoEngine::Animation> anim = get_gameObject()->GetComponent<TarvoEngine::Animation>();
    if (!qv::IsLive(anim.get()) || ClipName.IsNull())
        return nullptr;
    qv::Ref<TarvoEngine::AnimationState> state = anim->get_Item(ClipName);
    return qv::IsLive(state.get()) ? state : nullptr;
}

void AnimationTimeKeeper::OnDisable()
{
    if (qv::Ref<TarvoEngine::AnimationState> state = KeptState(); !state.IsNull())
        savedTime = state->get_time();
}

void AnimationTimeKeeper::OnEnable()
{
    // Restores the time only; speed and playing are not touched. A clip disabled at 1.2 is put
    // back to 1.2.
    if (qv::Ref<TarvoEngine::AnimationState> state = KeptState(); !state.IsNull())
        state->set_time(savedTime);
}
} // namespace Game
