#pragma once
// The Video module's registration function: the only entry point of the library for the engine's
// module list. The module has no classes; its start-up sets the buffer pool's trim timer on the
// global queue, its shut-down frees the pool.
class ModuleRegistry;

void RegisterVideoModule();
// The callbacks alone, into a given registry (for tests).
void RegisterVideoModuleCallbacks(ModuleRegistry& registry);
