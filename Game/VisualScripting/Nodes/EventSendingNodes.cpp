/*
 * Delivers custom events by a numeric scope and signals to a single receiver component, with the
 * owner standing in for a missing sender or target.
 */
#include "Game/VisualScripting/Nodes/EventSendingNodes.h"

#include "Game/VisualScripting/Events/ReceiveSignalEvent.h"
#include "Game/VisualScripting/Runtime/CustomEvents.h"
#include "Platform/Qorvex/Reflection.h"

#define GAME_DEFINE_EVENT_SENDING_NODE_(Name)                                                                          \
    QV_DEFINE_TYPE(Game::Name, "", #Name) {}
GAME_EVENT_SENDING_NODE_CLASSES(GAME_DEFINE_EVENT_SENDING_NODE_)
#undef GAME_DEFINE_EVENT_SENDING_NODE_

namespace Game
{
void SendCustomEventByScope(qv::Ref<System::String> name, qv::Ref<System::Object> value, int32_t sendTo,
                            qv::Ref<TarvoEngine::GameObject> sender, qv::Ref<TarvoEngine::GameObject> owner)
{
    qv::Ref<TarvoEngine::GameObject> from = sender ? sender : owner;
    // Just 1 and 2 are matched, so 0, 3 or a negative value goes to SendUpwards.
    if (sendTo == 1)
        CustomEventRecord::Broadcast(name, value, from);
    else if (sendTo == 2)
        CustomEventRecord::BroadcastCustomEvent(name, value, from);
    else
        CustomEventRecord::SendUpwards(name, value, from);
}

void SendSignalNode::In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> signalName)
{
    // Without a target the signal goes to the owner, so one of the two must be non-null here.
    qv::Ref<TarvoEngine::GameObject> to = target ? target : owner;
    qv::Ref<ReceiveSignalEvent> receiver = to->GetComponent<ReceiveSignalEvent>();
    // An object without the component gets no signal and no error is raised.
    if (receiver)
        receiver->HandleSignal(to, signalName);
}
} // namespace Game
