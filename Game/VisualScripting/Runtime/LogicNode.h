#pragma once
// The base types of the logic graphs: nodes and graph logic classes (LogicNode), the event
// components the graphs subscribe to (EventNode) and the generated per-graph components
// (GraphComponent), with the raise rule every node and event component follows.
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Object.h"
#include "Platform/ClassLibrary/System/EventArgs.h"
#include "Platform/Qorvex/Delegate.h"

#include <atomic>

namespace Game
{
// A node, or a graph logic class. Graph logic classes override SetParent: they keep the parent and
// hand it to every node and nested graph they own.
class LogicNode : public System::Object
{
    QV_CLASS(LogicNode, System::Object)
  public:
    LogicNode() = default;
    virtual void SetParent(qv::Ref<TarvoEngine::GameObject> parent);
};

// A scene component whose managed events start work in the graphs.
class EventNode : public TarvoEngine::GameBehaviour
{
    QV_CLASS(EventNode, TarvoEngine::GameBehaviour)
  public:
    EventNode() = default;
};

// Marks the generated per-graph components.
class GraphComponent : public TarvoEngine::GameBehaviour
{
    QV_CLASS(GraphComponent, TarvoEngine::GameBehaviour)
  public:
    GraphComponent() = default;
};

// The args class of a handler delegate taking (sender, args): what a generated handler receives.
template <class A> struct HandlerArgsTag
{
    using type = A;
};
template <class A> HandlerArgsTag<A> HandlerArgsProbe(qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<A>)>*);
template <class D> using HandlerArgsOf = typename decltype(HandlerArgsProbe(static_cast<D*>(nullptr)))::type;
// The handler delegate class an event's add operation takes (generated graphs subscribe through it).
template <class C, class D> HandlerArgsTag<D> AddedHandlerProbe(void (C::*)(qv::Ref<D>));
template <auto Add> using AddedHandlerOf = typename decltype(AddedHandlerProbe(Add))::type;

// Raises an event: the list is read once; without subscribers nothing is built, otherwise one args
// object (from makeArgs) goes to every handler in subscription order. A subscription changed by a
// handler takes effect from the next raise; a handler that throws ends the raise.
template <class D, class MakeArgs>
void RaiseEvent(qv::Ref<D>& list, qv::Ref<System::Object> sender, MakeArgs&& makeArgs)
{
    qv::Ref<D> handlers = std::atomic_ref<qv::Ref<D>>(list).load(std::memory_order_acquire);
    if (handlers.IsNull())
        return;
    handlers->Invoke(sender, makeArgs());
}
// An event without data: a new EventArgs per raise.
template <class D> void RaiseEvent(qv::Ref<D>& list, qv::Ref<System::Object> sender)
{
    RaiseEvent(list, sender, [] { return qv::New<System::EventArgs>(); });
}
} // namespace Game
