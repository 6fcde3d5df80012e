#pragma once
// The engine's static start-up, shared by the player's main, the tools that start the engine and
// the test main: the command line, the main thread, the memory manager, the static initialisers
// and the stack-trace switch. Class registration and the rest of the engine come after it
// (the player's InitializeEngineNoGraphics); a suite registers its own classes on top.

// Runs once per process; later calls do nothing until EngineStaticCleanup.
void EngineStaticInitialize(int argc, const char* const* argv);
// Runs the static clean-ups and, unless told not to, shuts the memory manager down (nothing made
// before may be freed after that: the player ends its process right after). Does nothing unless
// initialised.
void EngineStaticCleanup(bool shutDownMemoryManager = true);
bool IsEngineStaticInitialized();
