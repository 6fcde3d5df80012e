#pragma once
// Plays the clips of a legacy Animation by hand on real time, forwards, backwards or as a toggle,
// whatever the time scale, and reports when the play has come to rest: a handler, a message to a
// receiver, then (by rule) the object's deactivation. While a play runs the driven Animation is
// disabled so the engine neither advances nor blends its states. Callers use the static PlayOn,
// which reuses the player on the object or adds one.
#include "Game/Objects/RealTimeBehaviour.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Platform/Qorvex/Delegate.h"

namespace Game
{
enum class PlayDirection : int32_t
{
    Backward = -1,
    Toggle = 0,
    Forward = 1,
};
// Any value other than ActivateThenPlay skips.
enum class InactiveTargetRule : int32_t
{
    SkipIfInactive = 0,
    ActivateThenPlay = 1,
};
// Compared with the direction of the finished play.
enum class DeactivateRule : int32_t
{
    AfterBackward = -1,
    Never = 0,
    AfterForward = 1,
};
} // namespace Game
QV_ENUM(Game::PlayDirection, "", "PlayDirection")
QV_ENUM(Game::InactiveTargetRule, "", "InactiveTargetRule")
QV_ENUM(Game::DeactivateRule, "", "DeactivateRule")

namespace Game
{
class AnimationPlayer;
#define GAME_ANIMATION_PLAYER_FIELDS(F)                                                                                \
    F(public, qv::Ref<FinishedHandler>, OnFinished, )                                                                  \
    F(public, qv::Ref<TarvoEngine::GameObject>, FinishedReceiver, )                                                    \
    F(public, qv::Ref<System::String>, FinishedMessage, )                                                              \
    F(private_nonserialized, qv::Ref<TarvoEngine::Animation>, targetAnimation, )                                       \
    F(private_nonserialized, PlayDirection, lastDirection, PlayDirection::Toggle)                                      \
    F(private_nonserialized, DeactivateRule, deactivateRule, DeactivateRule::Never)                                    \
    F(private_nonserialized, bool, notifyPending, )
class AnimationPlayer final : public RealTimeBehaviour
{
    QV_CLASS(AnimationPlayer, RealTimeBehaviour)
  public:
    struct FinishedHandler final : qv::DelegateOf<void(qv::Ref<AnimationPlayer>)>
    {
        QV_DELEGATE(FinishedHandler, void(qv::Ref<AnimationPlayer>))
    };
    QV_FIELDS(AnimationPlayer, GAME_ANIMATION_PLAYER_FIELDS)
  public:
    // Null (nothing played, nothing added) for an object not active in the hierarchy unless the rule
    // is ActivateThenPlay, which activates it and its children and refreshes their widget panels at
    // once. The previous caller's handler, receiver and message are dropped.
    static qv::Ref<AnimationPlayer> PlayOn(qv::Ref<TarvoEngine::Animation> target, qv::Ref<System::String> clipName,
                                           PlayDirection direction, InactiveTargetRule inactiveRule,
                                           DeactivateRule deactivateRule);
    static qv::Ref<AnimationPlayer> PlayOn(qv::Ref<TarvoEngine::Animation> target, qv::Ref<System::String> clipName,
                                           PlayDirection direction);
    // Whatever the component plays by default.
    static qv::Ref<AnimationPlayer> PlayOn(qv::Ref<TarvoEngine::Animation> target, PlayDirection direction);
    // The widget layer's name for the default-clip PlayOn.
    static qv::Ref<AnimationPlayer> Play(qv::Ref<TarvoEngine::Animation> target, PlayDirection direction)
    {
        return PlayOn(target, direction);
    }

    // A state at rest at its start in the play's direction starts from the other end; one part way
    // keeps its time, so a reversed play turns back from where it is.
    void Play(qv::Ref<System::String> clipName, PlayDirection direction);
    // Puts every state back at the start of the last direction (a toggle leaves them).
    void Reset();
    bool get_IsPlaying();
    // Real time is measured from here: a play never makes up for the time the player was off.
    void OnEnable() { ResetRealTime(); }
    void Update();

    qv::Ref<TarvoEngine::Animation> get_TargetAnimation() const { return targetAnimation; }
    PlayDirection get_LastDirection() const { return lastDirection; }
};
#undef GAME_ANIMATION_PLAYER_FIELDS
} // namespace Game
