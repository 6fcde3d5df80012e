#pragma once
// GraphInputCheck, on a room graph's host: drives the host's graphs as the graph that nests them
// would, from a replay. "message HOST CallInput NAME" runs an exposed input: NAME is the input's
// friendly name or its method's ("NAME true" or "NAME false" runs one taking a bool, given it), and
// it runs on the logic object (the public field `logic`) of every component on the object whose
// graph has it; an input no graph there has is logged as an error naming it and the host. From
// Start on, each exposed event those graphs raise is reported ("GraphInputCheck: HOST raised EVENT
// at frame N"), and so is each of a master's nested graphs' under its field path ("HOST/FIELD raised
// EVENT"), which shows the master's connections. It sees graphs only through the managed runtime's
// reflection.
#include "Managed/TarvoEngine/Object.h"
#include "Platform/ClassLibrary/System/EventArgs.h"

namespace PlayerCheck
{
class GraphInputCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(GraphInputCheck, TarvoEngine::GameBehaviour)
  public:
    void Start();
    void CallInput(qv::Ref<System::String> input);
};

// One subscription to a graph's event: reports each raise with the host's and the event's names.
#define PLAYER_CHECK_GRAPH_EVENT_REPORT_FIELDS(F)                                                                      \
    F(public, qv::Ref<System::String>, host, )                                                                         \
    F(public, qv::Ref<System::String>, eventName, )
class GraphEventReport final : public System::Object
{
    QV_CLASS(GraphEventReport, System::Object)
    QV_FIELDS(GraphEventReport, PLAYER_CHECK_GRAPH_EVENT_REPORT_FIELDS)
  public:
    void Raised(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
};
#undef PLAYER_CHECK_GRAPH_EVENT_REPORT_FIELDS
} // namespace PlayerCheck
