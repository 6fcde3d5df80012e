#pragma once
// The failure a node call raised, by its class name: what the node tests compare.
#include "Platform/Qorvex/Exception.h"

#include <string>

namespace GameTest
{
// The class name of what act raised, "" when nothing.
template <class Act> std::string FailureOf(Act act)
{
    qv::Ref<System::Exception> e = qv::Catch(act);
    return e.IsNull() ? "" : e->GetClass()->name;
}
} // namespace GameTest
