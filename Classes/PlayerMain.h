#pragma once
// The player's program entry, shared by tarvo-player and the test players built from it: the
// host's options, the engine's static start-up, then the host loop that drives the entry API in
// place of the platform's application loop. Returns the process's exit status.
#include <string>

int RunPlayerMain(int argc, char** argv, const char* programName, void (*afterRuntimeInit)() = nullptr);

// The engine's static start-up as the player makes it, after TarvoInitStartupTime and
// InitShellEnvironment: TarvoInitRuntime with the engine's switches, `afterRuntimeInit`, the Linux
// shell services, and the bundle (the folder holding Data; a relative path taken from the current
// folder) unless `dataFolder` is empty. Once a process, before a PlayerSession starts.
void StartPlayerRuntime(int argc, const char* const* argv, const std::string& dataFolder,
                        void (*afterRuntimeInit)() = nullptr);
