#pragma once
// The Ship table's spring slider: a pull rod whose drag a graph gates (`set_CanSlide`, kept in the
// item's record) and sends home (`ReturnToStart`: the return slider's Release, its one input block
// and Returned at rest).
#include "Game/Scripts/PuzzleItems/PuzzleItemMultiSlider.h"
#include "Game/Scripts/PuzzleItems/ReturnSliderItem.h"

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

#define GAME_SPRING_SLIDER_FIELDS(F) F(private_nonserialized, bool, canSlide, )
class SpringSliderPuzzleItem final : public ReturnSliderItem
{
    QV_CLASS(SpringSliderPuzzleItem, ReturnSliderItem)
    QV_FIELDS(SpringSliderPuzzleItem, GAME_SPRING_SLIDER_FIELDS)
  public:
    using State = SpringSliderPuzzleItemState;
    void set_CanSlide(bool value) { canSlide = value; }
    bool get_CanSlide() const { return canSlide; }
    // A second call while returning takes no second block.
    void ReturnToStart() { Release(); }
    bool get_ReturningToStart() const { return get_Releasing(); }
    // While it may not slide, a drag leaves it where it is.
    void OnTouchUpdate(qv::Ref<TouchInfo> touch);

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};
#undef GAME_SPRING_SLIDER_FIELDS
} // namespace Game
