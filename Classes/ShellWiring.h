#pragma once
// Connects the shell services (Classes/Shell/) to the player lifecycle's seam (ShellServices.h).

// Installs the Linux shell services as the player's ShellServiceHooks; call before the engine
// starts without graphics.
void InstallLinuxShellServices();
