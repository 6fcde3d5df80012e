#pragma once
// Tells the Temple graphs when a path slider of the slider puzzle (the puzzle item on its own object)
// has settled on a new point: hooked to the item's SlidOverPoint at Start, it raises Moved with itself
// as the sender and empty arguments, only when a graph listens. Without the item: one assertion and a
// warning naming the object, and it never fires.
#include "Game/VisualScripting/Nodes/NodeEvents.h"
#include "Game/VisualScripting/Runtime/LogicNode.h"

namespace Game
{
#define GAME_TEMPLE_SLIDER_MOVED_EVENT_FIELDS(F) F(private_nonserialized, qv::Ref<Handler>, Moved, )
class TempleSliderMovedEvent final : public EventNode
{
    QV_CLASS(TempleSliderMovedEvent, EventNode)
    GAME_NODE_HANDLER
    QV_FIELDS(TempleSliderMovedEvent, GAME_TEMPLE_SLIDER_MOVED_EVENT_FIELDS)
    GAME_NODE_EVENT(Moved)
  public:
    void Start();
    void OnSliderMoved(qv::Ref<TarvoEngine::GameObject> point);
};
#undef GAME_TEMPLE_SLIDER_MOVED_EVENT_FIELDS
} // namespace Game
