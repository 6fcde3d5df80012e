#pragma once
// The player's program entry, shared by tarvo-player and the test players built from it: the
// host's options, the engine's static start-up, then the host loop that drives the entry API in
// place of the platform's application loop. Returns the process's exit status.
int RunPlayerMain(int argc, char** argv, const char* programName, void (*afterRuntimeInit)() = nullptr);
