#pragma once
// The registration unit: the one place that names every static module, class list and
// internal-call table linked into the engine, by strong reference. A module or binding list that
// lands adds its line to EngineRegistration.cpp; nothing registers itself through a weak default.
#include <cstddef>
#include <cstdint>

struct EngineRegistrationLists;
class GfxDevice;

struct ClassListEntry
{
    const char* name;
    void (*registerClasses)();
};

// The module and internal-call lists, as installed by InstallEngineRegistrations.
const EngineRegistrationLists& GetEngineRegistrations();
// The class lists (native classes first), in registration order.
const ClassListEntry* GetEngineClassLists(size_t* count);

// Installs the module and internal-call lists for the scripting layer; the engine's start-up calls
// this before the modules or the managed runtime start.
void InstallEngineRegistrations();
struct GfxBackendEntry
{
    int renderer;
    GfxDevice* (*factory)(int renderer, uint32_t flags);
};
// The device back ends by renderer, and their installation into the device factory together with
// the hook that sends device events to native plug-ins and the physics module's managed-collision
// factory (start-up).
const GfxBackendEntry* GetEngineGfxBackends(size_t* count);
void InstallGfxBackends();

// Runs every class list in order.
void RegisterEngineClassLists();
