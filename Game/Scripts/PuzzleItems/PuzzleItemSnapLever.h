#pragma once
// Three small rotating items. PuzzleItemGravityTurner turns between 0 and upperStop, pulled while
// untouched by a weight's horizontal offset, and is solved for good once past 90 degrees.
// PuzzleItemSnapLever turns between lowerStop and 0; let go it accelerates into the nearer stop and
// rests there, clicks its halfway clip passing lowerStop / 2 downwards, and is solved for good
// resting untouched within solveTolerance of lowerStop. PuzzleItemAnimatedSnapLever drives two
// ping-pong animation states besides: their time follows the angle, their weights the finger's place
// between pointA (state A) and pointB (state B), and a restored lever samples its pose even asleep.
// A turner without weight skips the pull (asserted once); a saved lowerStop of 0 or not a number
// keeps the current one (asserted and warned, naming the object); coinciding points keep the blend.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"
#include "Managed/TarvoEngine/Animation.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_GRAVITY_TURNER_FIELDS(F)                                                                      \
    F(public, float, upperStop, 340.0f)                                                                                \
    F(public, float, damping, 0.99f)                                                                                   \
    F(public, float, gravity, 1.0f)                                                                                    \
    F(public, qv::Ref<TarvoEngine::Transform>, weight, )
class PuzzleItemGravityTurner final : public PuzzleItemRotate
{
    QV_CLASS(PuzzleItemGravityTurner, PuzzleItemRotate)
    QV_FIELDS(PuzzleItemGravityTurner, GAME_PUZZLE_ITEM_GRAVITY_TURNER_FIELDS)
  public:
    void Start();
    float GetConstraintVelocity() override;
    void UpdateUntouched() override;
    void FixedUpdate() override;
};
#undef GAME_PUZZLE_ITEM_GRAVITY_TURNER_FIELDS

#define GAME_PUZZLE_ITEM_SNAP_LEVER_FIELDS(F)                                                                          \
    F(public, float, lowerStop, -90.0f)                                                                                \
    F(public, float, solveTolerance, 2.0f)                                                                             \
    F(public, float, returnAcceleration, 90.0f)                                                                        \
    F(public, qv::Ref<TarvoEngine::AudioClip>, halfwayClip, )
class PuzzleItemSnapLever : public PuzzleItemRotate
{
    QV_CLASS(PuzzleItemSnapLever, PuzzleItemRotate)
    QV_FIELDS(PuzzleItemSnapLever, GAME_PUZZLE_ITEM_SNAP_LEVER_FIELDS)
  public:
    float GetConstraintVelocity() override;
    void UpdateUntouched() override;
    void FixedUpdate() override;
};
#undef GAME_PUZZLE_ITEM_SNAP_LEVER_FIELDS

#define GAME_PUZZLE_ITEM_ANIMATED_SNAP_LEVER_STATE_FIELDS(F) F(public, float, lowerStop, )
class PuzzleItemAnimatedSnapLeverState final : public PuzzleItemRotateState
{
    QV_CLASS(PuzzleItemAnimatedSnapLeverState, PuzzleItemRotateState)
    QV_FIELDS(PuzzleItemAnimatedSnapLeverState, GAME_PUZZLE_ITEM_ANIMATED_SNAP_LEVER_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_ANIMATED_SNAP_LEVER_STATE_FIELDS

#define GAME_PUZZLE_ITEM_ANIMATED_SNAP_LEVER_FIELDS(F)                                                                 \
    F(public, qv::Ref<TarvoEngine::GameObject>, animationObject, )                                                     \
    F(public, qv::Ref<System::String>, stateNameA, )                                                                   \
    F(public, qv::Ref<System::String>, stateNameB, )                                                                   \
    F(public, float, blend, )                                                                                          \
    F(public, qv::Ref<TarvoEngine::Transform>, pointA, )                                                               \
    F(public, qv::Ref<TarvoEngine::Transform>, pointB, )                                                               \
    F(public, qv::Ref<TarvoEngine::Animation>, animation, )                                                            \
    F(public, qv::Ref<TarvoEngine::AnimationState>, stateA, )                                                          \
    F(public, qv::Ref<TarvoEngine::AnimationState>, stateB, )
class PuzzleItemAnimatedSnapLever final : public PuzzleItemSnapLever
{
    QV_CLASS(PuzzleItemAnimatedSnapLever, PuzzleItemSnapLever)
    QV_FIELDS(PuzzleItemAnimatedSnapLever, GAME_PUZZLE_ITEM_ANIMATED_SNAP_LEVER_FIELDS)
  public:
    using State = PuzzleItemAnimatedSnapLeverState;
    void Start();
    void FixedUpdate() override;
    void OnSleep() override;
    void OnWake() override;

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    bool HasStates() const { return qv::IsLive(stateA.get()) && qv::IsLive(stateB.get()); }
    // Weights from blend, both times from the angle (0 at the upper stop, 1 at the lower).
    void PoseStates();
    void EnableStates(bool enabled);
};
#undef GAME_PUZZLE_ITEM_ANIMATED_SNAP_LEVER_FIELDS
} // namespace Game
