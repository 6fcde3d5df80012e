#pragma once
// Actions a designer attaches to a UI event of their object without code, each acting only while
// enabled: ButtonActivate switches an object on or off on a click; ButtonMessage sends a named
// message; ButtonSound plays a clip; ButtonPlayAnimation plays a legacy animation through the
// animation player; ButtonTween plays, reverses or toggles a target's tweens of one group and can
// deactivate the target once they all stop in a chosen direction.
//
// A message that comes back to the object that sent it ("OnClick" sent on a click) would call the
// same handler inside itself without end: ButtonMessage, ButtonPlayAnimation and ButtonTween drop
// such a nested call with one warning. Receivers may destroy what a handler walks: collected
// targets and tweens are checked before each use.
#include "Game/Objects/AnimationPlayer.h"
#include "Game/UI/Widgets/WidgetTween.h"
#include "Managed/TarvoEngine/Audio.h"

namespace Game
{
enum class ButtonTrigger : int32_t
{
    Click = 0,
    HoverOn = 1,
    HoverOff = 2,
    Press = 3,
    Release = 4,
    DoubleClick = 5,
};
enum class PlayTrigger : int32_t
{
    Click = 0,
    Hover = 1,
    Press = 2,
    HoverTrue = 3,
    HoverFalse = 4,
    PressTrue = 5,
    PressFalse = 6,
    Activate = 7,
    ActivateTrue = 8,
    ActivateFalse = 9,
    DoubleClick = 10,
    Select = 11,
    SelectTrue = 12,
    SelectFalse = 13,
};
} // namespace Game
QV_ENUM(Game::ButtonTrigger, "", "ButtonTrigger")
QV_ENUM(Game::PlayTrigger, "", "PlayTrigger")

namespace Game
{
// The UI events a PlayTrigger answers.
enum class PlayEvent
{
    Click,
    DoubleClick,
    Hover,
    Press,
    Select,
    Activate,
};
// -1: the trigger does not fire on the event; otherwise the forward argument of the play (0 or 1).
int32_t PlayForEvent(PlayTrigger trigger, PlayEvent event, bool state);

// Drops a nested call of a handler with one warning naming the component; the flag is cleared when
// the outer call ends.
class ReentryGuard
{
  public:
    ReentryGuard(bool& flag, const qv::Ref<TarvoEngine::Component>& owner);
    ~ReentryGuard();
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;
    bool Entered() const { return m_Flag != nullptr; }

  private:
    bool* m_Flag = nullptr;
};

#define GAME_BUTTON_ACTIVATE_FIELDS(F)                                                                                 \
    F(public, qv::Ref<TarvoEngine::GameObject>, target, ) F(public, bool, state, true)
class ButtonActivate final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ButtonActivate, TarvoEngine::GameBehaviour)
    QV_FIELDS(ButtonActivate, GAME_BUTTON_ACTIVATE_FIELDS)
  public:
    void OnClick();
};
#undef GAME_BUTTON_ACTIVATE_FIELDS

#define GAME_BUTTON_MESSAGE_FIELDS(F)                                                                                  \
    F(public, qv::Ref<TarvoEngine::GameObject>, target, )                                                              \
    F(public, qv::Ref<System::String>, messageName, )                                                                  \
    F(public, ButtonTrigger, trigger, ButtonTrigger::Click)                                                            \
    F(public, bool, includeChildren, false)                                                                            \
    F(private_nonserialized, bool, started, )                                                                          \
    F(private_nonserialized, bool, highlighted, )                                                                      \
    F(private_nonserialized, bool, sending, )
class ButtonMessage final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ButtonMessage, TarvoEngine::GameBehaviour)
    QV_FIELDS(ButtonMessage, GAME_BUTTON_MESSAGE_FIELDS)
  public:
    void Start() { started = true; }
    void OnEnable();
    void OnHover(bool on);
    void OnPress(bool down);
    void OnClick();
    void OnDoubleClick();
    // To the target (own object when empty) or, with includeChildren, to it and every active
    // object below it, the target first; the own object as argument, no receiver required.
    void Send();
};
#undef GAME_BUTTON_MESSAGE_FIELDS

#define GAME_BUTTON_SOUND_FIELDS(F)                                                                                    \
    F(public, qv::Ref<TarvoEngine::AudioClip>, clip, )                                                                 \
    F(public, ButtonTrigger, trigger, ButtonTrigger::Click)                                                            \
    F(public, float, volume, 1.0f)                                                                                     \
    F(public, float, pitch, 1.0f)
// Through SceneUtil::PlayUiSound, which scales by the sound volume and skips 0.01 or less. It has no
// double-click handler.
class ButtonSound final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ButtonSound, TarvoEngine::GameBehaviour)
    QV_FIELDS(ButtonSound, GAME_BUTTON_SOUND_FIELDS)
  public:
    void OnHover(bool on);
    void OnPress(bool down);
    void OnClick();

  private:
    void PlayIf(bool fires);
};
#undef GAME_BUTTON_SOUND_FIELDS

#define GAME_BUTTON_PLAY_ANIMATION_FIELDS(F)                                                                           \
    F(public, qv::Ref<TarvoEngine::Animation>, target, )                                                               \
    F(public, qv::Ref<System::String>, clipName, )                                                                     \
    F(public, PlayTrigger, trigger, PlayTrigger::Click)                                                                \
    F(public, PlayDirection, playDirection, PlayDirection::Forward)                                                    \
    F(public, bool, resetOnPlay, false)                                                                                \
    F(public, bool, clearSelection, false)                                                                             \
    F(public, InactiveTargetRule, ifDisabledOnPlay, InactiveTargetRule::SkipIfInactive)                                \
    F(public, DeactivateRule, disableWhenFinished, DeactivateRule::Never)                                              \
    F(public, qv::Ref<TarvoEngine::GameObject>, finishReceiver, )                                                      \
    F(public, qv::Ref<System::String>, finishMessage, )                                                                \
    F(public_nonserialized, qv::Ref<AnimationPlayer::FinishedHandler>, onFinished, )                                   \
    F(private_nonserialized, bool, started, )                                                                          \
    F(private_nonserialized, bool, highlighted, )                                                                      \
    F(private_nonserialized, bool, playing, )
class ButtonPlayAnimation final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ButtonPlayAnimation, TarvoEngine::GameBehaviour)
    QV_FIELDS(ButtonPlayAnimation, GAME_BUTTON_PLAY_ANIMATION_FIELDS)
  public:
    void Start() { started = true; }
    void OnEnable();
    void OnHover(bool on);
    void OnPress(bool down);
    void OnClick();
    void OnDoubleClick();
    void OnSelect(bool selected);
    void OnActivate(bool active);
    // Reverse inverts the direction; the first animation on the object or below stands in for an
    // empty target.
    void Play(bool forward);

  private:
    void Answer(PlayEvent event, bool state);
};
#undef GAME_BUTTON_PLAY_ANIMATION_FIELDS

using WidgetTweenArray = qv::Array<qv::Ref<WidgetTween>>;
#define GAME_BUTTON_TWEEN_FIELDS(F)                                                                                    \
    F(public, qv::Ref<TarvoEngine::GameObject>, tweenTarget, )                                                         \
    F(public, int32_t, tweenGroup, 0)                                                                                  \
    F(public, PlayTrigger, trigger, PlayTrigger::Click)                                                                \
    F(public, PlayDirection, playDirection, PlayDirection::Forward)                                                    \
    F(public, bool, resetOnPlay, false)                                                                                \
    F(public, InactiveTargetRule, ifDisabledOnPlay, InactiveTargetRule::SkipIfInactive)                                \
    F(public, DeactivateRule, disableWhenFinished, DeactivateRule::Never)                                              \
    F(public, bool, includeChildren, false)                                                                            \
    F(public, qv::Ref<TarvoEngine::GameObject>, finishReceiver, )                                                      \
    F(public, qv::Ref<System::String>, finishMessage, )                                                                \
    F(public_nonserialized, qv::Ref<WidgetTweenFinished>, onFinished, )                                                \
    F(private_nonserialized, qv::Ref<WidgetTweenArray>, tweens, )                                                      \
    F(private_nonserialized, bool, started, )                                                                          \
    F(private_nonserialized, bool, highlighted, )                                                                      \
    F(private_nonserialized, bool, playing, )
class ButtonTween final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ButtonTween, TarvoEngine::GameBehaviour)
    QV_FIELDS(ButtonTween, GAME_BUTTON_TWEEN_FIELDS)
  public:
    void Start();
    void OnEnable();
    // The disable-when-finished watch over the tweens collected by the last play: destroyed ones
    // count as stopped.
    void Update();
    void OnHover(bool on);
    void OnPress(bool down);
    void OnClick();
    void OnDoubleClick();
    void OnSelect(bool selected);
    void OnActivate(bool active);
    void Play(bool forward);

  private:
    void Answer(PlayEvent event, bool state);
};
#undef GAME_BUTTON_TWEEN_FIELDS
} // namespace Game
