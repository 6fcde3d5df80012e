#pragma once
// The puzzle item hosting a path slider: touches on the item go to the slider when they land on
// the slider's collider and back to camera navigation otherwise; it is solved when the slider
// slides over its solution point (the slider's touches then let go), and it relays every point the
// slider slides over through SlidOverPoint. Locking it (state 0) lets go of the slider's touches.
// Without a slider (asserted at Start) it hears no points, forwards no touches and is never picked.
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
    F(public, qv::Ref<TarvoEngine::Component>, solutionPoint, )                                                        \
    F(private_nonserialized, qv::Ref<PuzzleItemPathSliderHandler>, SlidOverPoint, )                                    \
    F(protected_nonserialized, qv::Ref<TouchReceiver>, touchReceiver, )
class PuzzleItemPathSlider : public PuzzleItem
{
    QV_CLASS(PuzzleItemPathSlider, PuzzleItem)
    QV_FIELDS(PuzzleItemPathSlider, GAME_PUZZLE_ITEM_PATH_SLIDER_FIELDS)
  public:
    using Handler = PuzzleItemPathSliderHandler;
    // Subscribes OnSlidOverPoint to the slider's ReachedPoint; without a slider: asserted.
    void Start();
    // The touch leaves this item: to the slider when its ray hits the slider's collider, else to
    // the camera's receiver.
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    // The solution point solves (and lets go of the slider's touches) first; then SlidOverPoint
    // with the point's object, for every point.
    virtual void OnSlidOverPoint(qv::Ref<PathPoint> point);
    void OnStateChanged(int32_t newState) override;
    // Only where the ray also hits the slider's collider.
    bool CanTouch(TarvoEngine::Ray ray, int32_t queryKind) override;
    QV_EVENT_ACCESSORS(SlidOverPoint, Handler)

  protected:
    bool HitsSlider(const TarvoEngine::Ray& ray);
};
#undef GAME_PUZZLE_ITEM_PATH_SLIDER_FIELDS
} // namespace Game
