#pragma once
// A loosely hung plank: each tap raises Touched, and a script can kick it into a swing. Least form
// until its owner completes it: Kick sets the sway's axis and speed; the sway itself and the tap's
// tilt and creak are not built.
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/Scripts/TouchReceiver.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_PLANK_FIELDS(F)                                                                               \
    F(public, TarvoEngine::Vector3, kickAxis, (TarvoEngine::Vector3{1.0f, 0.0f, 0.0f}))                                \
    F(public, float, kickSpeed, 10.0f)                                                                                 \
    F(private_nonserialized, qv::Ref<Handler>, Touched, )                                                              \
    F(private_nonserialized, TarvoEngine::Vector3, swayAxis, (TarvoEngine::Vector3{1.0f, 0.0f, 0.0f}))                 \
    F(private_nonserialized, float, swayVelocity, )
// Least form until its owner completes it.
class PuzzleItemPlank final : public PuzzleItem
{
    QV_CLASS(PuzzleItemPlank, PuzzleItem)
    QV_FIELDS(PuzzleItemPlank, GAME_PUZZLE_ITEM_PLANK_FIELDS)
    GAME_NODE_EVENT(Touched)
  public:
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    // The sway's axis and speed at once (also while swinging).
    void Kick();
    TarvoEngine::Vector3 get_SwayAxis() const { return swayAxis; }
    float get_SwayVelocity() const { return swayVelocity; }
};
#undef GAME_PUZZLE_ITEM_PLANK_FIELDS
} // namespace Game
