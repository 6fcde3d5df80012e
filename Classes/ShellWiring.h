#pragma once
// Connects the shell services (Classes/Shell/) to the player lifecycle's seam (ShellServices.h)
// and to the scripting API's queries (Runtime/Bindings/DeviceBindings.h).

// Installs the Linux shell services as the player's ShellServiceHooks, then the scripting
// queries; call before the engine starts without graphics.
void InstallLinuxShellServices();
// The preference store, displays and device facts as the scripting API's queries, and the display
// list's publication to scripts when it changes.
void InstallShellScriptingQueries();
