#pragma once
// What the generated graphs use: the base types, the runtime's services and get-or-add.
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/GenericHelpers.h"
#include "Platform/Qorvex/Delegate.h"
