#pragma once
// Free rotators: PuzzleItemFreeRotate coasts once let go (damping: the fraction of the speed lost
// per second) and can swing like a pendulum towards a weight point; ...BetweenPoints is confined
// between two total angles, stops dead at them or, arriving fast and untouched, rebounds, and is
// solved while it rests at the upper one; ...ToAngle is solved while its angle within the turn is
// near a target (no wrap at 360) and can be drawn towards it. useGravity without a weightPoint is
// warned about once at Start, naming the object, and the pull is skipped.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_FREE_ROTATE_FIELDS(F)                                                                         \
    F(public, float, damping, 0.99f)                                                                                   \
    F(public, bool, useGravity, )                                                                                      \
    F(public, qv::Ref<TarvoEngine::Transform>, weightPoint, )                                                          \
    F(public, float, gravity, 3.0f)
class PuzzleItemFreeRotate : public PuzzleItemRotate
{
    QV_CLASS(PuzzleItemFreeRotate, PuzzleItemRotate)
    QV_FIELDS(PuzzleItemFreeRotate, GAME_PUZZLE_ITEM_FREE_ROTATE_FIELDS)
  public:
    void Start();
    void UpdateUntouched() override;
};
#undef GAME_PUZZLE_ITEM_FREE_ROTATE_FIELDS

#define GAME_PUZZLE_ITEM_FREE_ROTATE_BETWEEN_POINTS_FIELDS(F)                                                          \
    F(public, float, lowerAngle, )                                                                                     \
    F(public, float, upperAngle, 90.0f)                                                                                \
    F(public, float, bounceDamping, 0.9f)                                                                              \
    F(public, float, maxSolveSpeed, 40.0f)                                                                             \
    F(public, bool, waitForRelease, )
class PuzzleItemFreeRotateBetweenPoints : public PuzzleItemFreeRotate
{
    QV_CLASS(PuzzleItemFreeRotateBetweenPoints, PuzzleItemFreeRotate)
    QV_FIELDS(PuzzleItemFreeRotateBetweenPoints, GAME_PUZZLE_ITEM_FREE_ROTATE_BETWEEN_POINTS_FIELDS)
  public:
    void FixedUpdate() override;
    float GetConstraintVelocity() override;
    float GetImpactVelocity() override;
    // After the hooks of the rotating base.
    virtual void UpdateSolved();
};
#undef GAME_PUZZLE_ITEM_FREE_ROTATE_BETWEEN_POINTS_FIELDS

#define GAME_PUZZLE_ITEM_FREE_ROTATE_TO_ANGLE_FIELDS(F)                                                                \
    F(public, float, targetAngle, )                                                                                    \
    F(public, float, tolerance, 1.0f)                                                                                  \
    F(public, bool, waitForRelease, true)                                                                              \
    F(public, float, pullStrength, )
class PuzzleItemFreeRotateToAngle : public PuzzleItemFreeRotate
{
    QV_CLASS(PuzzleItemFreeRotateToAngle, PuzzleItemFreeRotate)
    QV_FIELDS(PuzzleItemFreeRotateToAngle, GAME_PUZZLE_ITEM_FREE_ROTATE_TO_ANGLE_FIELDS)
  public:
    void FixedUpdate() override;
};
#undef GAME_PUZZLE_ITEM_FREE_ROTATE_TO_ANGLE_FIELDS
} // namespace Game
