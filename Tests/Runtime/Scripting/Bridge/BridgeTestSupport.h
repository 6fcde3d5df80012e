#pragma once
// One scripting world per test process: the object model (from the shared object fixtures), the
// managed runtime with the class library, the engine assembly and a test assembly, and the script
// manager after its after-load step.
#include "Runtime/Scripting/ScriptingManager.h"

// Builds the world on first use; every test calls it first.
ScriptRuntimeManager& BridgeWorld();
// The log printed while the script manager ran its after-load step.
const std::string& BridgeAfterLoadLog();
