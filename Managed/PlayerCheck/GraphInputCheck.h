#pragma once
// GraphInputCheck, on a room graph's host: runs an exposed input of the host's graphs as the graph
// that drives them would, from a replay's line "message HOST CallInput NAME". NAME is the input's
// friendly name or its method's; the input runs on the logic object (the public field `logic`) of
// every component on the object whose graph has it. An input no graph there has is logged as an
// error naming it and the host. It sees graphs only through the managed runtime's reflection.
#include "Managed/TarvoEngine/Object.h"

#include <cstdint>

namespace PlayerCheck
{
class GraphInputCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(GraphInputCheck, TarvoEngine::GameBehaviour)
  public:
    void CallInput(qv::Ref<System::String> input);
};

// The logic object of a generated graph component (its public field `logic`), or null.
qv::Ref<System::Object> GraphLogicOf(const qv::Ref<TarvoEngine::Component>& component);
} // namespace PlayerCheck
