#pragma once
// A dial solved when let go within `tolerance` of targetAngle (wrapped into [0, 360) at Start) or of
// one of extraTargets (not wrapped), and, with pullToTarget, drawn gently into that angle; let go
// elsewhere it is unsolved and damped. Nothing is tested while a finger holds it.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"

namespace Game
{
using SpinTargetList = System::Collections::Generic::List<float>;

#define GAME_PUZZLE_ITEM_SPIN_TO_POINT_FIELDS(F)                                                                       \
    F(public, float, startAngle, )                                                                                     \
    F(public, float, targetAngle, 180.0f)                                                                              \
    F(public, qv::Ref<SpinTargetList>, extraTargets, qv::New<SpinTargetList>())                                        \
    F(public, float, damping, 0.99f)                                                                                   \
    F(public, float, tolerance, 10.0f)                                                                                 \
    F(public, bool, pullToTarget, true)
class PuzzleItemSpinToPoint : public PuzzleItemRotate
{
    QV_CLASS(PuzzleItemSpinToPoint, PuzzleItemRotate)
    QV_FIELDS(PuzzleItemSpinToPoint, GAME_PUZZLE_ITEM_SPIN_TO_POINT_FIELDS)
  public:
    void Start();
    void UpdateUntouched() override;

  private:
    // Solves and pulls when the angle is within the tolerance of g.
    bool Reach(float g, bool extra);
};
#undef GAME_PUZZLE_ITEM_SPIN_TO_POINT_FIELDS
} // namespace Game
