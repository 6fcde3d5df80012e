#pragma once
// GraphEventCheck, on any object of a room: at its start it listens to every graph event (a
// delegate field of the logic class) of the logic objects of the graph components on the object named
// `host`, and logs each raise ("GraphEventCheck: HOST raised NAME at frame N"), so that a
// replay through the player shows the events a graph running without its master raised. It sees
// graphs only through the managed runtime's reflection; a host that is missing is an error.
#include "Managed/TarvoEngine/Object.h"
#include "Platform/ClassLibrary/System/EventArgs.h"

namespace PlayerCheck
{
#define TARVO_GRAPH_EVENT_CHECK_FIELDS(F) F(public, qv::Ref<System::String>, host, )
class GraphEventCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(GraphEventCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(GraphEventCheck, TARVO_GRAPH_EVENT_CHECK_FIELDS)
  public:
    void Start();
};
#undef TARVO_GRAPH_EVENT_CHECK_FIELDS

// One event's listener: the delegate's target, which knows the event's name.
#define TARVO_GRAPH_EVENT_LISTENER_FIELDS(F)                                                                           \
    F(public, qv::Ref<System::String>, host, )                                                                         \
    F(public, qv::Ref<System::String>, name, )
class GraphEventListener : public System::Object
{
    QV_CLASS(GraphEventListener, System::Object)
    QV_FIELDS(GraphEventListener, TARVO_GRAPH_EVENT_LISTENER_FIELDS)
  public:
    void OnRaised(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
};
#undef TARVO_GRAPH_EVENT_LISTENER_FIELDS
} // namespace PlayerCheck
