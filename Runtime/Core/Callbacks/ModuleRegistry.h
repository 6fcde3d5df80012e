#pragma once
// The module registry: the statically linked engine modules plug their start-up and shut-down in
// here while they register. It sits in the core so that every module layer can reach it; running
// the generated module list (RegisterStaticModules) belongs to the scripting layer above.
#include "Runtime/Core/Callbacks/CallbackArray.h"

class alignas(16) ModuleRegistry
{
  public:
    typedef CallbackArray<ModuleRegistry&> ModuleCallbacks;
    ModuleCallbacks moduleStartup;
    ModuleCallbacks moduleSecondary; // filled by the modules; run by nothing in the player
    ModuleCallbacks moduleShutdown;
    ModuleCallbacks modulesRegistered;
    bool staticModulesRegistered = false;
};

// Created on the first call; freed by the static clean-up.
ModuleRegistry& GetModuleRegistry();
// Frees the registry (static clean-up).
void CleanupModuleRegistry();
