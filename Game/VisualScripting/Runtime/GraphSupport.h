#pragma once
// What the generated graphs use: the base types, the runtime's services and get-or-add.
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/GenericHelpers.h"
#include "Platform/Qorvex/Delegate.h"

namespace Game
{
// A graph's OnDestroy hands it on to each node that has one (nodes that hold an input block give it
// back there).
template <class N> void ForwardOnDestroy(const qv::Ref<N>& node)
{
    if constexpr (requires { node->OnDestroy(); })
        node->OnDestroy();
}
} // namespace Game
