#pragma once
// A puzzle item made of other puzzle items: solved when every sub-item is (tested when one of them
// raises Solved), unsolved as soon as one raises Unsolved, and, with propagateState, passing each
// of its own state changes on to all of them. The sub-items are the puzzle items of its own object
// and its active children (itself left out) and the explicit `items`, gathered once at Start.
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_COMBO_FIELDS(F)                                                                               \
    F(public, bool, includeChildren, true)                                                                             \
    F(public, qv::Ref<PuzzleItemList>, items, qv::New<PuzzleItemList>())                                               \
    F(public, bool, propagateState, true)                                                                              \
    F(protected_nonserialized, qv::Ref<PuzzleItemList>, subItems, qv::New<PuzzleItemList>())
class PuzzleItemCombo : public PuzzleItem
{
    QV_CLASS(PuzzleItemCombo, PuzzleItem)
    QV_FIELDS(PuzzleItemCombo, GAME_PUZZLE_ITEM_COMBO_FIELDS)
  public:
    // An empty entry of `items` is asserted and warned about (naming the object) and left out.
    void Start();
    void OnStateChanged(int32_t newState) override;
    void OnSubItemSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnSubItemUnsolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    qv::Ref<PuzzleItemList> get_SubItems() const { return subItems; }

  private:
    void Watch(const qv::Ref<PuzzleItem>& item);
};
#undef GAME_PUZZLE_ITEM_COMBO_FIELDS
} // namespace Game
