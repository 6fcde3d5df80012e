#pragma once
// A key turned until it has gone targetAngle from its rest, either way: stops at +-|targetAngle|,
// no inertia (it stops the moment it is let go), solved inside the strict window of `tolerance`
// around |targetAngle| of the total angle's magnitude, then releases the finger. With
// waitForRelease it stops turning in the window and is solved in the first step without a touch.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_TURN_KEY_FIELDS(F)                                                                            \
    F(public, float, targetAngle, 180.0f)                                                                              \
    F(public, float, tolerance, 2.0f)                                                                                  \
    F(public, bool, waitForRelease, )                                                                                  \
    F(protected_nonserialized, bool, reachedTarget, )
class PuzzleItemTurnKey : public PuzzleItemRotate
{
    QV_CLASS(PuzzleItemTurnKey, PuzzleItemRotate)
    QV_FIELDS(PuzzleItemTurnKey, GAME_PUZZLE_ITEM_TURN_KEY_FIELDS)
  public:
    void FixedUpdate() override;
    float GetConstraintVelocity() override;
    void UpdateUntouched() override;
    bool get_ReachedTarget() const { return reachedTarget; }
};
#undef GAME_PUZZLE_ITEM_TURN_KEY_FIELDS
} // namespace Game
