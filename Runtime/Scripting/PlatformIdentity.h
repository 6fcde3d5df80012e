#pragma once
// The answers the player gives about the platform it runs on, and the module registry through
// which the statically linked engine modules plug their start-up and shut-down in.
#include "Runtime/Core/Callbacks/ModuleRegistry.h"

#include <cstdint>

int32_t GetRuntimePlatform(); // always 8 on this player
bool IsRuntimePlatformInRange3To5(int32_t value);
int32_t GetOperatingSystemFamily(); // always 0
bool SupportsAccelerometer();
bool SupportsLocationService();
// Two-letter code of the system language index; "" outside the table.
const char* GetSystemLanguageCode(int32_t languageIndex);

// Once per process: the generated module list, the static initialisers, then the
// modules-registered callbacks.
void RegisterStaticModules(ModuleRegistry& registry);
