#pragma once
// A pull rod that a graph lets go of: Release forces its return, holds one input block and starts
// its slide loop at volume 0 (the loop follows the speed from there). While it returns it keeps
// moving whatever its puzzle state, so a graph may lock it in the same step (the lock applies at
// rest). Back at rest it gives the block back, then raises Returned. A rod that cannot move (no usable length) is at
// rest: its Release raises Returned at once without a block.
#include "Game/Scripts/PuzzleItems/PuzzleItemMultiSlider.h"

namespace Game
{
#define GAME_RETURN_SLIDER_ITEM_FIELDS(F)                                                                              \
    F(private_nonserialized, qv::Ref<Handler>, Returned, )                                                             \
    F(private_nonserialized, bool, releasing, )                                                                        \
    F(private_nonserialized, bool, inputBlocked, )
class ReturnSliderItem : public PuzzleItemMultiSlider
{
    QV_CLASS(ReturnSliderItem, PuzzleItemMultiSlider)
    QV_FIELDS(ReturnSliderItem, GAME_RETURN_SLIDER_ITEM_FIELDS)
    GAME_NODE_EVENT(Returned)
  public:
    // A second Release while returning takes no second block.
    void Release();
    bool get_Releasing() const { return releasing; }
    void Update() override;
    void OnStateChanged(int32_t newState) override;
    // A rod destroyed while returning gives its block back.
    void OnDestroy();
};
#undef GAME_RETURN_SLIDER_ITEM_FIELDS
} // namespace Game
