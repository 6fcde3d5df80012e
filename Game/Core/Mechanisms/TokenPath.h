#pragma once
// The moving parts of a token path puzzle whose rules live in a mechanism of the game scripts: a
// token the player presses and the mechanism turns about an axis (TurnToken), a plate that moves
// in while held (PushPlate), an object that walks from target to target in the horizontal plane
// (PathMover) and a holder of one reference and a list that it checks at Start (LinkSet). Missing
// references are reported once and their step skipped: a token without renderer keeps no glow, one
// without neighbours has none, a null target is not queued.
#include "Game/Core/GameNames.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Renderer.h"

namespace Game
{
class TurnToken;

#define GAME_TURN_TOKEN_STATE_FIELDS(F)                                                                                \
    F(public, TarvoEngine::Vector3, restPosition, )                                                                    \
    F(public, TarvoEngine::Quaternion, baseRotation, (TarvoEngine::Quaternion{0.0f, 0.0f, 0.0f, 1.0f}))                \
    F(public, float, angle, )                                                                                          \
    F(public, bool, hold, )                                                                                            \
    F(public, bool, pushed, )                                                                                          \
    F(public, bool, turned, )                                                                                          \
    F(public, bool, pressEnabled, )
class TurnTokenState final : public PuzzleItemState
{
    QV_CLASS(TurnTokenState, PuzzleItemState)
    QV_FIELDS(TurnTokenState, GAME_TURN_TOKEN_STATE_FIELDS)
};
#undef GAME_TURN_TOKEN_STATE_FIELDS

// A finished turn, handed the token.
struct TurnTokenHandler final : qv::DelegateOf<void(qv::Ref<TurnToken>)>
{
    QV_DELEGATE(TurnTokenHandler, void(qv::Ref<TurnToken>))
};
// A press: the mechanism sets the flag to keep the token pushed after the finger lifts.
struct TurnTokenPressHandler final : qv::DelegateOf<void(qv::Ref<TurnToken>, bool&)>
{
    QV_DELEGATE(TurnTokenPressHandler, void(qv::Ref<TurnToken>, bool&))
};
// The plate's and the mover's argument-less notifications.
struct MechanismCallback final : qv::DelegateOf<void()>
{
    QV_DELEGATE(MechanismCallback, void())
};

using TarvoEngine::AudioClipArray;
using TarvoEngine::GameObjectArray;

#define GAME_TURN_TOKEN_FIELDS(F)                                                                                      \
    F(public, bool, pressEnabled, true)                                                                                \
    F(public, qv::Ref<GameObjectArray>, neighbours, )                                                                  \
    F(public, bool, startsTurned, )                                                                                    \
    F(public, TarvoEngine::Vector3, pushDirection, (TarvoEngine::Vector3{0.0f, 1.0f, 0.0f}))                           \
    F(public, float, pushDistance, 0.01f)                                                                              \
    F(public, int32_t, turnStep, )                                                                                     \
    F(public, bool, enabledAfterStep, true)                                                                            \
    F(public, float, glowNormal, 0.5f)                                                                                 \
    F(public, float, glowHighlighted, 0.75f)                                                                           \
    F(public, float, glowEaseSpeed, 2.0f)                                                                              \
    F(public, float, glowPulseSpeed, 4.0f)                                                                             \
    F(public, qv::Ref<AudioClipArray>, pressClips, )                                                                   \
    F(public, qv::Ref<AudioClipArray>, turnClips, )                                                                    \
    F(public, TarvoEngine::Vector3, turnAxis, (TarvoEngine::Vector3{1.0f, 0.0f, 0.0f}))                                \
    F(public, float, turnSpeed, 1000.0f)                                                                               \
    F(public, qv::Ref<System::String>, glowProperty, System::String::FromUtf8(Names::kTurnTokenGlowProperty))          \
    F(protected_nonserialized, float, glow, )                                                                          \
    F(protected_nonserialized, bool, pulsing, )                                                                        \
    F(protected_nonserialized, float, phase, )                                                                         \
    F(protected_nonserialized, float, angle, )                                                                         \
    F(protected_nonserialized, TarvoEngine::Quaternion, baseRotation,                                                  \
      (TarvoEngine::Quaternion{0.0f, 0.0f, 0.0f, 1.0f}))                                                               \
    F(protected_nonserialized, bool, turningForward, )                                                                 \
    F(protected_nonserialized, bool, turningHome, )                                                                    \
    F(protected_nonserialized, bool, turningBackward, )                                                                \
    F(protected_nonserialized, bool, stepping, )                                                                       \
    F(protected_nonserialized, qv::Ref<TurnTokenPressHandler>, pressHandler, )                                         \
    F(protected_nonserialized, qv::Ref<TurnTokenHandler>, forwardDone, )                                               \
    F(protected_nonserialized, qv::Ref<TurnTokenHandler>, homeDone, )                                                  \
    F(protected_nonserialized, qv::Ref<TurnTokenHandler>, backwardDone, )                                              \
    F(protected_nonserialized, qv::Ref<TurnTokenHandler>, stepDone, )                                                  \
    F(protected_nonserialized, TarvoEngine::Vector3, restPosition, )                                                   \
    F(protected_nonserialized, bool, hold, )                                                                           \
    F(protected_nonserialized, bool, pushed, )                                                                         \
    F(protected_nonserialized, bool, turned, )                                                                         \
    F(protected_nonserialized, qv::Ref<TarvoEngine::Renderer>, glowRenderer, )
class TurnToken : public PuzzleItem
{
    QV_CLASS(TurnToken, PuzzleItem)
    QV_FIELDS(TurnToken, GAME_TURN_TOKEN_FIELDS)
  public:
    using State = TurnTokenState;
    using Handler = TurnTokenHandler;
    using PressHandler = TurnTokenPressHandler;

    void Start();
    void Update();
    // A press (when it can be pressed) and its release.
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    void OnTouchRemoved(qv::Ref<TouchInfo> touch);

    // A second one logs an error naming the object and replaces the first.
    void SetPressHandler(qv::Ref<PressHandler> handler);
    void SetPressEnabled(bool enabled) { pressEnabled = enabled; }
    bool CanPress() const { return pressEnabled && !pushed && !turned; }
    void SetPulsing(bool on);
    void TurnForward(qv::Ref<Handler> done);
    // Ends at +S (the positive step limit), not -S.
    void TurnBackward(qv::Ref<Handler> done);
    void TurnHome(qv::Ref<Handler> done);
    void Step(qv::Ref<Handler> done);
    void ResetPosition();
    bool IsNeighbour(qv::Ref<TarvoEngine::GameObject> other);

    float get_Angle() const { return angle; }
    float get_Glow() const { return glow; }
    bool get_IsPulsing() const { return pulsing; }
    bool get_IsPushed() const { return pushed; }
    bool get_IsTurned() const { return turned; }
    bool get_Hold() const { return hold; }
    bool get_IsTurning() const { return turningForward || turningBackward || turningHome || stepping; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // A record with a value that is not finite is reported and the token kept as it is.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  protected:
    float StepLimit() const { return turnStep == 1 ? 120.0f : 180.0f; }
    void ApplyRotation();
    // A clip of the list drawn the way the game always drew it (never the last of two or more).
    void PlayOneOf(const qv::Ref<AudioClipArray>& clips);
    // The handler of a finished turn, after the rotation at its end.
    void Finish(qv::Ref<Handler>& done);
};
#undef GAME_TURN_TOKEN_FIELDS

#define GAME_PUSH_PLATE_FIELDS(F)                                                                                      \
    F(public, TarvoEngine::Vector3, pushDirection, )                                                                   \
    F(public, float, pushDistance, 0.5f)                                                                               \
    F(public, qv::Ref<TarvoEngine::AudioClip>, pressClip, )                                                            \
    F(public, qv::Ref<TarvoEngine::AudioClip>, releaseClip, )                                                          \
    F(public_nonserialized, qv::Ref<MechanismCallback>, pressed, )                                                     \
    F(protected_nonserialized, TarvoEngine::Vector3, restPosition, )                                                   \
    F(protected_nonserialized, bool, isPressed, )
// Moves in along its turned direction while held, back on release.
class PushPlate : public PuzzleItem
{
    QV_CLASS(PushPlate, PuzzleItem)
    QV_FIELDS(PushPlate, GAME_PUSH_PLATE_FIELDS)
  public:
    void Start();
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    void OnTouchRemoved(qv::Ref<TouchInfo> touch);
    bool get_IsPressed() const { return isPressed; }
};
#undef GAME_PUSH_PLATE_FIELDS

#define GAME_PATH_MOVER_STATE_FIELDS(F) F(public, TarvoEngine::Vector3, position, )
class PathMoverState final : public SavedState
{
    QV_CLASS(PathMoverState, SavedState)
    QV_FIELDS(PathMoverState, GAME_PATH_MOVER_STATE_FIELDS)
};
#undef GAME_PATH_MOVER_STATE_FIELDS

using ComponentList = System::Collections::Generic::List<qv::Ref<TarvoEngine::Component>>;

#define GAME_PATH_MOVER_FIELDS(F)                                                                                      \
    F(public_nonserialized, qv::Ref<MechanismCallback>, arrived, )                                                     \
    F(public, float, speed, 1.0f)                                                                                      \
    F(public, qv::Ref<TarvoEngine::AudioClip>, moveClip, )                                                             \
    F(public, qv::Ref<TarvoEngine::AudioClip>, arrivalClip, )                                                          \
    F(public, float, arrivalThreshold, 0.05f)                                                                          \
    F(protected_nonserialized, qv::Ref<ComponentList>, queue, )                                                        \
    F(protected_nonserialized, bool, moving, )                                                                         \
    F(protected_nonserialized, qv::Ref<TarvoEngine::Transform>, startParent, )                                         \
    F(protected_nonserialized, qv::Ref<TarvoEngine::AudioSource>, loop, )                                              \
    F(protected_nonserialized, bool, nullTargetReported, )
// Walks to each queued target in turn, height kept, and calls `arrived` at the last.
class PathMover : public SaveableBehaviour
{
    QV_CLASS(PathMover, SaveableBehaviour)
    QV_FIELDS(PathMover, GAME_PATH_MOVER_FIELDS)
  public:
    using State = PathMoverState;
    void Start();
    void Update();
    // A null or destroyed target is reported (once per mover) and not queued.
    void Enqueue(qv::Ref<TarvoEngine::Component> target);
    void Stop();
    static void SetParent(qv::Ref<TarvoEngine::Component> child, qv::Ref<TarvoEngine::Component> parent);
    void RestoreParent();
    bool get_IsMoving() const { return moving; }
    int32_t get_QueuedCount() const { return queue.IsNull() ? 0 : queue->get_Count(); }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // A position that is not finite is reported and the current one kept.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    void ReportNullTarget();
};
#undef GAME_PATH_MOVER_FIELDS

#define GAME_LINK_SET_FIELDS(F)                                                                                        \
    F(public, qv::Ref<TarvoEngine::GameObject>, anchor, )                                                              \
    F(public, qv::Ref<GameObjectArray>, links, )
class LinkSet : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LinkSet, TarvoEngine::GameBehaviour)
    QV_FIELDS(LinkSet, GAME_LINK_SET_FIELDS)
  public:
    // An unset anchor and an empty list are each reported, naming the object.
    void Start();
};
#undef GAME_LINK_SET_FIELDS
} // namespace Game
