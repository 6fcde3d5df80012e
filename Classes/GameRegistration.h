#pragma once
// The player's registration lists: the engine's (Runtime/Registration/EngineRegistration.h), then the
// game's internal-call tables (generated from Game/'s member lists) and the game's one assembly,
// "TarvoGame.dll": its hand-written classes, then its room graphs. The engine names nothing of the
// game; the player adds it here.
struct EngineRegistrationLists;

// The engine's modules, tables and assemblies followed by the game's, built once.
const EngineRegistrationLists& GetPlayerRegistrations();

// InstallEngineRegistrations (its lists and the bindings' hooks), then these lists in their place.
// The player's runtime start-up and the data generator call it before the managed runtime starts.
void InstallPlayerRegistrations();
