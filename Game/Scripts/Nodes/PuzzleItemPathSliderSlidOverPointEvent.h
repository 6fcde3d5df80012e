#pragma once
// Tells the logic graphs each point the path slider of the puzzle item on its own object slides
// over: hooked to the item's SlidOverPoint at Start, it raises SlidOverPoint with itself as the sender
// and the point's object, only when a graph listens.
#include "Game/Scripts/PuzzleItems/PuzzleItemPathSlider.h"

namespace Game
{
#define GAME_SLID_OVER_POINT_EVENT_ARGS_FIELDS(F) F(public, qv::Ref<TarvoEngine::GameObject>, Point, )
class SlidOverPointEventArgs final : public System::EventArgs
{
    QV_CLASS(SlidOverPointEventArgs, System::EventArgs)
    QV_FIELDS(SlidOverPointEventArgs, GAME_SLID_OVER_POINT_EVENT_ARGS_FIELDS)
  public:
    qv::Ref<TarvoEngine::GameObject> get_Point() const { return Point; }
};
#undef GAME_SLID_OVER_POINT_EVENT_ARGS_FIELDS

struct SlidOverPointHandler final : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<SlidOverPointEventArgs>)>
{
    QV_DELEGATE(SlidOverPointHandler, void(qv::Ref<System::Object>, qv::Ref<SlidOverPointEventArgs>))
};

#define GAME_SLID_OVER_POINT_EVENT_FIELDS(F) F(private_nonserialized, qv::Ref<SlidOverPointHandler>, SlidOverPoint, )
class PuzzleItemPathSliderSlidOverPointEvent final : public EventNode
{
    QV_CLASS(PuzzleItemPathSliderSlidOverPointEvent, EventNode)
    QV_FIELDS(PuzzleItemPathSliderSlidOverPointEvent, GAME_SLID_OVER_POINT_EVENT_FIELDS)
  public:
    using Handler = SlidOverPointHandler;
    // Without the item on the object: an assertion and a warning naming it; nothing is hooked.
    void Start();
    void OnSlidOverPoint(qv::Ref<TarvoEngine::GameObject> point);
    QV_EVENT_ACCESSORS(SlidOverPoint, Handler)
};
#undef GAME_SLID_OVER_POINT_EVENT_FIELDS
} // namespace Game
