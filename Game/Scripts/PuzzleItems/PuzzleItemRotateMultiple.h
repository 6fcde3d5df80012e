#pragma once
// A gated handle turned from 0 to targetAngle, solved (every step) while its angle within the turn
// is within `tolerance` of it. Let go, it stays where it is when every prerequisite is solved (an
// empty list counts as all solved); otherwise it runs back at returnSpeed on the phone player's
// platform (code 8, this player's own) and stays put on any other. Missing entries are skipped.
#include "Game/Scripts/PuzzleItems/PuzzleItemCombo.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_ROTATE_MULTIPLE_FIELDS(F)                                                                     \
    F(public, qv::Ref<PuzzleItemList>, prerequisites, qv::New<PuzzleItemList>())                                       \
    F(public, float, targetAngle, 90.0f)                                                                               \
    F(public, float, tolerance, 2.0f)                                                                                  \
    F(public, float, returnSpeed, 70.0f)
class PuzzleItemRotateMultiple : public PuzzleItemRotate
{
    QV_CLASS(PuzzleItemRotateMultiple, PuzzleItemRotate)
    QV_FIELDS(PuzzleItemRotateMultiple, GAME_PUZZLE_ITEM_ROTATE_MULTIPLE_FIELDS)
  public:
    // The platform on which an unsolved gate runs back.
    static constexpr int32_t kRunBackPlatform = 8;

    void FixedUpdate() override;
    float GetConstraintVelocity() override;
    void UpdateUntouched() override;
    bool ArePrerequisitesSolved();
};
#undef GAME_PUZZLE_ITEM_ROTATE_MULTIPLE_FIELDS
} // namespace Game
