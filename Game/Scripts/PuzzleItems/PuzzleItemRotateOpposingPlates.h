#pragma once
// A free-turning handle that drives two opposing plates: forward motion turns plateA, backward
// motion plateB, by plateSpeedFactor plate degrees per handle degree. Let go and slower than 1
// degree per second, both plates snap to their nearest steps once; standing at the same entry of
// their solution tables they solve the handle, which raises OpposingPlatesSolved with the index.
// After that the handle turns freely without the plates until the next touch. A missing plate is
// reported at Start and drives nothing (and never matches).
#include "Game/Scripts/PuzzleItems/OpposingPlate.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemFreeRotate.h"

namespace Game
{
#define GAME_OPPOSING_PLATES_SOLVED_ARGS_FIELDS(F) F(public, int32_t, solutionIndex, )
class PuzzleItemRotateOpposingPlatesSolvedArgs final : public System::EventArgs
{
    QV_CLASS(PuzzleItemRotateOpposingPlatesSolvedArgs, System::EventArgs)
    QV_FIELDS(PuzzleItemRotateOpposingPlatesSolvedArgs, GAME_OPPOSING_PLATES_SOLVED_ARGS_FIELDS)
  public:
    static qv::Ref<PuzzleItemRotateOpposingPlatesSolvedArgs> Make(int32_t index);
    int32_t get_SolutionIndex() const { return solutionIndex; }
};
#undef GAME_OPPOSING_PLATES_SOLVED_ARGS_FIELDS

struct PuzzleItemRotateOpposingPlatesHandler final
    : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<PuzzleItemRotateOpposingPlatesSolvedArgs>)>
{
    QV_DELEGATE(PuzzleItemRotateOpposingPlatesHandler,
                void(qv::Ref<System::Object>, qv::Ref<PuzzleItemRotateOpposingPlatesSolvedArgs>))
};

#define GAME_PUZZLE_ITEM_ROTATE_OPPOSING_PLATES_FIELDS(F)                                                              \
    F(public, qv::Ref<OpposingPlate>, plateA, )                                                                        \
    F(public, qv::Ref<OpposingPlate>, plateB, )                                                                        \
    F(public, float, plateSpeedFactor, 1.0f)                                                                           \
    F(private_nonserialized, qv::Ref<PuzzleItemRotateOpposingPlatesHandler>, OpposingPlatesSolved, )                   \
    F(protected_nonserialized, bool, driving, true)                                                                    \
    F(protected_nonserialized, bool, checkPending, )
class PuzzleItemRotateOpposingPlates : public PuzzleItemFreeRotate
{
    QV_CLASS(PuzzleItemRotateOpposingPlates, PuzzleItemFreeRotate)
    QV_FIELDS(PuzzleItemRotateOpposingPlates, GAME_PUZZLE_ITEM_ROTATE_OPPOSING_PLATES_FIELDS)
  public:
    using SolvedArgs = PuzzleItemRotateOpposingPlatesSolvedArgs;
    using Handler = PuzzleItemRotateOpposingPlatesHandler;
    QV_EVENT_ACCESSORS(OpposingPlatesSolved, Handler)

    void Start();
    void FixedUpdate() override;
    void OnTouchAdded(qv::Ref<TouchInfo> touch) override;
    void OnTouchRemoved(qv::Ref<TouchInfo> touch) override;
    bool get_Driving() const { return driving; }
    bool get_CheckPending() const { return checkPending; }
};
#undef GAME_PUZZLE_ITEM_ROTATE_OPPOSING_PLATES_FIELDS
} // namespace Game
