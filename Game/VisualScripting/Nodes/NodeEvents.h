#pragma once
// The event plumbing of the library's nodes: a node with events nests one Handler type
// (sender, EventArgs) and declares each event's list as a field with its add_ and remove_ pair.
#include "Game/VisualScripting/Runtime/LogicNode.h"

// Inside a node class body: its Handler delegate type.
#define GAME_NODE_HANDLER                                                                                              \
  public:                                                                                                              \
    struct Handler final : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)>                   \
    {                                                                                                                  \
        QV_DELEGATE(Handler, void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>))                                \
    };

// Inside a node class body: the add_ and remove_ pair of the event whose list is the field Name.
#define GAME_NODE_EVENT(Name)                                                                                          \
  public:                                                                                                              \
    QV_EVENT_ACCESSORS(Name, Handler)

namespace Game
{
// Whether an event list has subscribers now (for nodes that note a raise in their own state).
template <class D> bool HasSubscribers(qv::Ref<D>& list)
{
    return !std::atomic_ref<qv::Ref<D>>(list).load(std::memory_order_acquire).IsNull();
}
} // namespace Game
