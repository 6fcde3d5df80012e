#pragma once
// The 2D physics module's registration function: the only entry point of the library. Registers
// the module's callbacks with the module registry (the start-up installs the Physics2DManager as
// the engine's 2D physics interface) and completes the classes PhysicsMaterial2D (62),
// Physics2DSettings (19) and Rigidbody2D (50).
void RegisterPhysics2DModule();
// The class completions alone (for suites that start the classes themselves).
void RegisterPhysics2DClasses();
// The module registry's start-up and shut-down of the manager.
void Physics2DModuleStartup();
void Physics2DModuleShutdown();
