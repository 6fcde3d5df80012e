#pragma once
// The puzzle item hosting a path slider, in the least form the slid-over-point relay needs (its own
// issue completes it): at Start it hears the slider's ReachedPoint and raises SlidOverPoint with the
// point's object.
#include "Game/Scripts/PuzzleItems/PathSlider.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"

namespace Game
{
struct PuzzleItemPathSliderHandler final : qv::DelegateOf<void(qv::Ref<TarvoEngine::GameObject>)>
{
    QV_DELEGATE(PuzzleItemPathSliderHandler, void(qv::Ref<TarvoEngine::GameObject>))
};

#define GAME_PUZZLE_ITEM_PATH_SLIDER_FIELDS(F)                                                                         \
    F(public, qv::Ref<PathSlider>, pathSlider, )                                                                       \
    F(private_nonserialized, qv::Ref<PuzzleItemPathSliderHandler>, SlidOverPoint, )
class PuzzleItemPathSlider : public PuzzleItem
{
    QV_CLASS(PuzzleItemPathSlider, PuzzleItem)
    QV_FIELDS(PuzzleItemPathSlider, GAME_PUZZLE_ITEM_PATH_SLIDER_FIELDS)
  public:
    using Handler = PuzzleItemPathSliderHandler;
    // Subscribes OnSlidOverPoint to the slider's ReachedPoint; without a slider: asserted.
    void Start();
    // Raises SlidOverPoint with the point's object.
    virtual void OnSlidOverPoint(qv::Ref<PathPoint> point);
    QV_EVENT_ACCESSORS(SlidOverPoint, Handler)
};
#undef GAME_PUZZLE_ITEM_PATH_SLIDER_FIELDS
} // namespace Game
