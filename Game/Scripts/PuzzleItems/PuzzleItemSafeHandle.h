#pragma once
// A safe's handle: frozen until its lockItem is solved; then, let go, it swings by itself towards
// its upper stop (swingAcceleration degrees per second each step), and arriving there untouched it
// solves, locks itself and the lock item, and switches itself off. Without a lockItem it is
// reported at Start and stays frozen.
#include "Game/Scripts/PuzzleItems/PuzzleItemFreeRotate.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_SAFE_HANDLE_FIELDS(F)                                                                         \
    F(public, float, swingAcceleration, 1.0f)                                                                          \
    F(public, qv::Ref<PuzzleItem>, lockItem, )
class PuzzleItemSafeHandle : public PuzzleItemFreeRotateBetweenPoints
{
    QV_CLASS(PuzzleItemSafeHandle, PuzzleItemFreeRotateBetweenPoints)
    QV_FIELDS(PuzzleItemSafeHandle, GAME_PUZZLE_ITEM_SAFE_HANDLE_FIELDS)
  public:
    void Start();
    void FixedUpdate() override;
    void UpdateSolved() override;

  private:
    bool IsLockSolved() const { return qv::IsLive(lockItem.get()) && lockItem->get_IsSolved(); }
};
#undef GAME_PUZZLE_ITEM_SAFE_HANDLE_FIELDS
} // namespace Game
