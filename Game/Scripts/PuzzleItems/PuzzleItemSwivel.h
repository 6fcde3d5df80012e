#pragma once
// Items that do not solve themselves. A swivel turns under the finger about the world's up axis
// (horizontal moves) and tilts about its own left axis (vertical moves), each within its range,
// coasting with damping and a rolling sound that follows the speed; the finger's move is read per
// frame, so the same path turns it faster at a lower frame rate. The do-nothing item takes touches
// and swallows them, so an object can carry a lock state, hints and the locked-touch event.
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/Scripts/TouchReceiver.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_SWIVEL_STATE_FIELDS(F) F(public, TarvoEngine::Vector2, angles, )
// The swivel's turn and tilt, so a load shows the side it was left at.
class PuzzleItemSwivelState final : public PuzzleItemState
{
    QV_CLASS(PuzzleItemSwivelState, PuzzleItemState)
    QV_FIELDS(PuzzleItemSwivelState, GAME_PUZZLE_ITEM_SWIVEL_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_SWIVEL_STATE_FIELDS

#define GAME_PUZZLE_ITEM_SWIVEL_FIELDS(F)                                                                              \
    F(public, float, dragSensitivity, 4.0f)                                                                            \
    F(public, float, maxSpeed, 200.0f)                                                                                 \
    F(public, float, damping, 0.98f)                                                                                   \
    F(public, TarvoEngine::Vector3, turnAxis, (TarvoEngine::Vector3{0.0f, 1.0f, 0.0f}))                                \
    F(public, TarvoEngine::Vector3, tiltAxis, (TarvoEngine::Vector3{-1.0f, 0.0f, 0.0f}))                               \
    F(public, TarvoEngine::Vector2, tiltRange, (TarvoEngine::Vector2{-45.0f, 45.0f}))                                  \
    F(public, TarvoEngine::Vector2, turnRange, (TarvoEngine::Vector2{-45.0f, 45.0f}))                                  \
    F(public, qv::Ref<TarvoEngine::AudioSource>, rollSource, )                                                         \
    F(public, float, rollSoundSpeed, 1.0f)                                                                             \
    F(public, TarvoEngine::Vector2, velocity, )                                                                        \
    F(public, TarvoEngine::Vector2, angles, )                                                                          \
    F(public, TarvoEngine::Quaternion, restRotation, (TarvoEngine::Quaternion::get_identity()))
class PuzzleItemSwivel final : public PuzzleItem
{
    QV_CLASS(PuzzleItemSwivel, PuzzleItem)
    QV_FIELDS(PuzzleItemSwivel, GAME_PUZZLE_ITEM_SWIVEL_FIELDS)
  public:
    void Start();
    void OnTouchAdded(qv::Ref<TouchInfo>) {}
    // The finger's pixel move this frame, scaled; a move that is not finite is ignored.
    void OnTouchUpdate(qv::Ref<TouchInfo> touch);
    void OnTouchRemoved(qv::Ref<TouchInfo>) {}
    // The pose from the rest rotation and both clamped angles, the rolling sound (never started
    // while the game is paused), then the damping.
    void Update();

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // The stored angles within the ranges (one not finite: the rest pose), at rest.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    void Pose();
};
#undef GAME_PUZZLE_ITEM_SWIVEL_FIELDS

class PuzzleItemDoNothing final : public PuzzleItem
{
    QV_CLASS(PuzzleItemDoNothing, PuzzleItem)
  public:
    // The base's initial values when the scene makes it (see PuzzleItemTouch).
    PuzzleItemDoNothing() = default;
    void OnTouchAdded(qv::Ref<TouchInfo>) {}
    void OnTouchUpdate(qv::Ref<TouchInfo>) {}
    void OnTouchRemoved(qv::Ref<TouchInfo>) {}
};
} // namespace Game
