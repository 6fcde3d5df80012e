#pragma once
// The module's registration function: the only entry point of the text-rendering library. It
// completes the font class (its class callbacks start and stop FreeType) and plugs the module's
// start-up (the interface, the generator expiry step, the clearing and rebuild callbacks) and
// shut-down into the module registry.
class ModuleRegistry;

void RegisterTextRenderingModule();
// The module's class list (tests add it to their suite).
void RegisterTextRenderingClasses();
// The module's three registry callbacks (tests run them on a registry of their own).
void RegisterTextRenderingModuleCallbacks(ModuleRegistry& registry);
