#pragma once
// The "Receive Signal" event component: the target of the Send Signal node. It relays nothing yet.
#include "Game/VisualScripting/Runtime/LogicNode.h"

namespace Game
{
class ReceiveSignalEvent final : public EventNode
{
    QV_CLASS(ReceiveSignalEvent, EventNode)
  public:
    ReceiveSignalEvent() = default;
    // A signal sent to `target` (the object the sender asked for this component).
    void HandleSignal(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> signalName);
};
} // namespace Game
