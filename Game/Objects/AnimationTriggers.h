#pragma once
// Two helpers of legacy animations. AnimEventTriggerAnim: the object's own animation events call
// Trigger by name to start clips on other objects, only in the direction the own animation runs
// (an entry marked OnlyWhenBackward fires only while it runs backwards, the others only while it
// runs forwards; with no enabled state every entry fires); a saver on the target records the play.
// AnimationTimeKeeper keeps one named clip's time while its component is disabled: recorded in
// OnDisable, written back in OnEnable.
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
#define GAME_ANIMATION_TRIGGER_ENTRY_FIELDS(F)                                                                         \
    F(public, qv::Ref<System::String>, EventName, )                                                                    \
    F(public, qv::Ref<TarvoEngine::Animation>, Target, )                                                               \
    F(public, qv::Ref<System::String>, ClipName, )                                                                     \
    F(public, float, Speed, 1.0f)                                                                                      \
    F(public, bool, OnlyWhenBackward, )                                                                                \
    F(public, bool, StopOthers, )
class AnimationTriggerEntry final : public System::Object
{
    QV_CLASS(AnimationTriggerEntry, System::Object)
    QV_FIELDS(AnimationTriggerEntry, GAME_ANIMATION_TRIGGER_ENTRY_FIELDS)
};
#undef GAME_ANIMATION_TRIGGER_ENTRY_FIELDS

using AnimationTriggerEntryList = System::Collections::Generic::List<qv::Ref<AnimationTriggerEntry>>;

#define GAME_ANIM_EVENT_TRIGGER_ANIM_FIELDS(F)                                                                         \
    F(public, qv::Ref<AnimationTriggerEntryList>, Triggers, qv::New<AnimationTriggerEntryList>())
class AnimEventTriggerAnim final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(AnimEventTriggerAnim, TarvoEngine::GameBehaviour)
    QV_FIELDS(AnimEventTriggerAnim, GAME_ANIM_EVENT_TRIGGER_ANIM_FIELDS)
  public:
    using Entry = AnimationTriggerEntry;
    // The method name the animation events call (tools/datagen writes it into the clips).
    static constexpr char kTriggerMethod[] = "Trigger";
    // The first entry of the name (none: an error logged, nothing played).
    void Trigger(qv::Ref<System::String> eventName);

  private:
    bool DirectionAllows(const qv::Ref<AnimationTriggerEntry>& entry);
};
#undef GAME_ANIM_EVENT_TRIGGER_ANIM_FIELDS

#define GAME_ANIMATION_TIME_KEEPER_FIELDS(F)                                                                           \
    F(public, qv::Ref<System::String>, ClipName, )                                                                     \
    F(public, float, savedTime, )
class AnimationTimeKeeper final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(AnimationTimeKeeper, TarvoEngine::GameBehaviour)
    QV_FIELDS(AnimationTimeKeeper, GAME_ANIMATION_TIME_KEEPER_FIELDS)
  public:
    // Without an Animation or a state of the clip's name both do nothing.
    void OnDisable();
    void OnEnable();

  private:
    qv::Ref<TarvoEngine::AnimationState> KeptState();
};
#undef GAME_ANIMATION_TIME_KEEPER_FIELDS
} // namespace Game
