#pragma once
// The answers the player gives about the platform it runs on, and the module registry through
// which the statically linked engine modules plug their start-up and shut-down in.
#include "Runtime/Core/Callbacks/CallbackArray.h"

#include <cstdint>

int32_t GetRuntimePlatform(); // always 8 on this player
bool IsRuntimePlatformInRange3To5(int32_t value);
int32_t GetOperatingSystemFamily(); // always 0
bool SupportsAccelerometer();
bool SupportsLocationService();
// Two-letter code of the system language index; "" outside the table.
const char* GetSystemLanguageCode(int32_t languageIndex);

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
// Once per process: the generated module list, the static initialisers, then the
// modules-registered callbacks.
void RegisterStaticModules(ModuleRegistry& registry);
// Frees the registry (static clean-up).
void CleanupModuleRegistry();
