#pragma once
// Tells the Temple graphs when the crossbow on its own object fires: hooked to the crossbow's Fired
// at Start, it re-raises Fired with itself as the sender and the crossbow's own arguments (so the
// graphs read the target), only when a graph listens. Without a crossbow: one assertion and a
// warning naming the object, and it never fires.
#include "Game/Scripts/Nodes/TempleCrossbowFiredEventArgs.h"
#include "Game/VisualScripting/Runtime/LogicNode.h"

namespace Game
{
#define GAME_TEMPLE_CROSSBOW_FIRED_EVENT_FIELDS(F)                                                                     \
    F(private_nonserialized, qv::Ref<TempleCrossbowFiredEventHandler>, Fired, )
class TempleCrossbowFiredEvent final : public EventNode
{
    QV_CLASS(TempleCrossbowFiredEvent, EventNode)
    QV_FIELDS(TempleCrossbowFiredEvent, GAME_TEMPLE_CROSSBOW_FIRED_EVENT_FIELDS)
  public:
    using Handler = TempleCrossbowFiredEventHandler;
    void Start();
    void OnCrossbowFired(qv::Ref<System::Object> sender, qv::Ref<TempleCrossbowFiredEventArgs> args);
    QV_EVENT_ACCESSORS(Fired, Handler)
};
#undef GAME_TEMPLE_CROSSBOW_FIRED_EVENT_FIELDS
} // namespace Game
