#pragma once
// The Ship table's spring slider: a pull rod whose drag a graph gates (`set_CanSlide`, kept in the
// item's record) and sends home (`ReturnToStart`: a forced return that holds one input block and
// starts the slide loop at volume 0; at rest the block is given back, then Returned is raised). A
// rod that cannot move is at rest: ReturnToStart raises Returned at once without a block.
#include "Game/Scripts/PuzzleItems/PuzzleItemMultiSlider.h"

namespace Game
{
#define GAME_SPRING_SLIDER_STATE_FIELDS(F) F(public, bool, canSlide, )
// Written as "SpringSliderPuzzleItem.State".
class SpringSliderPuzzleItemState final : public PuzzleItemMultiSliderState
{
    QV_CLASS(SpringSliderPuzzleItemState, PuzzleItemMultiSliderState)
    QV_FIELDS(SpringSliderPuzzleItemState, GAME_SPRING_SLIDER_STATE_FIELDS)
};
#undef GAME_SPRING_SLIDER_STATE_FIELDS

#define GAME_SPRING_SLIDER_FIELDS(F)                                                                                   \
    F(private_nonserialized, qv::Ref<Handler>, Returned, )                                                             \
    F(private_nonserialized, bool, canSlide, )                                                                         \
    F(private_nonserialized, bool, returningToStart, )                                                                 \
    F(private_nonserialized, bool, inputBlocked, )
class SpringSliderPuzzleItem final : public PuzzleItemMultiSlider
{
    QV_CLASS(SpringSliderPuzzleItem, PuzzleItemMultiSlider)
    QV_FIELDS(SpringSliderPuzzleItem, GAME_SPRING_SLIDER_FIELDS)
    GAME_NODE_EVENT(Returned)
  public:
    using State = SpringSliderPuzzleItemState;
    void set_CanSlide(bool value) { canSlide = value; }
    bool get_CanSlide() const { return canSlide; }
    // A second call while returning takes no second block.
    void ReturnToStart();
    bool get_ReturningToStart() const { return returningToStart; }
    // While it may not slide, a drag leaves it where it is.
    void OnTouchUpdate(qv::Ref<TouchInfo> touch);
    void Update() override;
    void OnStateChanged(int32_t newState) override;
    // Destroyed while returning, it gives its block back.
    void OnDestroy();

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};
#undef GAME_SPRING_SLIDER_FIELDS
} // namespace Game
