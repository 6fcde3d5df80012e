#pragma once
// Two components between scene objects and the logic graphs: ValueEventRelay turns a call by name
// (an animation event, a message) into a graph event carrying its value, and AnimationCycleButton
// plays the next of its animations on each press of a puzzle button, with one of its sounds.
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
#define GAME_VALUE_EVENT_ARGS_FIELDS(F) F(private_nonserialized, qv::Ref<System::Object>, value, )
class ValueEventArgs final : public System::EventArgs
{
    QV_CLASS(ValueEventArgs, System::EventArgs)
    QV_FIELDS(ValueEventArgs, GAME_VALUE_EVENT_ARGS_FIELDS)
  public:
    explicit ValueEventArgs(qv::Ref<System::Object> v) : ValueEventArgs() { value = v; }
    qv::Ref<System::Object> get_Value() const { return value; }
};
#undef GAME_VALUE_EVENT_ARGS_FIELDS

struct ValueEventRelayHandler final : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<ValueEventArgs>)>
{
    QV_DELEGATE(ValueEventRelayHandler, void(qv::Ref<System::Object>, qv::Ref<ValueEventArgs>))
};

#define GAME_VALUE_EVENT_RELAY_FIELDS(F) F(private_nonserialized, qv::Ref<ValueEventRelayHandler>, Raised, )
class ValueEventRelay final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ValueEventRelay, TarvoEngine::GameBehaviour)
    QV_FIELDS(ValueEventRelay, GAME_VALUE_EVENT_RELAY_FIELDS)
  public:
    using Handler = ValueEventRelayHandler;
    QV_EVENT_ACCESSORS(Raised, Handler)
    // Nothing is made without subscribers; the value passes through unchanged.
    void Raise(qv::Ref<System::Object> value);
};
#undef GAME_VALUE_EVENT_RELAY_FIELDS

using AudioClipList = System::Collections::Generic::List<qv::Ref<TarvoEngine::AudioClip>>;
#define GAME_ANIMATION_CYCLE_BUTTON_FIELDS(F)                                                                          \
    F(public, qv::Ref<PuzzleItemButton>, button, )                                                                     \
    F(public, qv::Ref<qv::Array<qv::Ref<System::String>>>, animationNames, )                                           \
    F(private_nonserialized, int32_t, nextIndex, )                                                                     \
    F(public, qv::Ref<AudioClipList>, sounds, )                                                                        \
    F(private_nonserialized, bool, reportedNothingToPlay, )
class AnimationCycleButton final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(AnimationCycleButton, TarvoEngine::GameBehaviour)
    QV_FIELDS(AnimationCycleButton, GAME_ANIMATION_CYCLE_BUTTON_FIELDS)
  public:
    // A missing button is asserted and warned about; nothing is hooked.
    void Start();
    // Ignored while the object's animation plays. Without an Animation or without names the press
    // is ignored and warned about once (the index would be taken modulo zero).
    void OnPressed(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    int32_t get_NextIndex() const { return nextIndex; }
};
#undef GAME_ANIMATION_CYCLE_BUTTON_FIELDS
} // namespace Game
