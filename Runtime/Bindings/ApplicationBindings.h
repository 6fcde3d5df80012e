#pragma once
// The application's script notices: the engine's low-memory callback (the shell's memory warning,
// the "lowmem" control line) calls Application.CallLowMemory through its generated caller
// (Application.raisers.h). Once per process; later calls do nothing.
void InstallApplicationScriptingHooks();
