#pragma once
// A lever that springs back towards its lower side when let go; held at its upper stop (0.1 s after
// the previous solve or start-up) it solves, lets the finger go, stays solved for three seconds and
// unsolves, so that it can be pulled again.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateBetweenPoints.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_SPRING_LEVER_FIELDS(F)                                                                        \
    F(public, float, returnAcceleration, )                                                                             \
    F(protected_nonserialized, float, settleTimer, )                                                                   \
    F(protected_nonserialized, float, solvedTimer, )
class PuzzleItemSpringLever : public PuzzleItemRotateBetweenPoints
{
    QV_CLASS(PuzzleItemSpringLever, PuzzleItemRotateBetweenPoints)
    QV_FIELDS(PuzzleItemSpringLever, GAME_PUZZLE_ITEM_SPRING_LEVER_FIELDS)
  public:
    static constexpr float kSettleTime = 0.1f;
    static constexpr float kSolvedTime = 3.0f;

    void FixedUpdate() override;
    void CheckSolution() override;
};
#undef GAME_PUZZLE_ITEM_SPRING_LEVER_FIELDS
} // namespace Game
