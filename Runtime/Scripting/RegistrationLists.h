#pragma once
// The engine's registration lists: which static modules and internal-call tables exist. This layer
// only runs them; the registration unit at the top (Runtime/Registration/) names every entry by
// strong reference and installs the lists at start-up. The native class list (RegisterAllNativeClasses)
// lives with the class registry in Runtime/Objects/NativeClassRegistration.h.
#include "Platform/Qorvex/InternalCalls.h"

namespace qv
{
struct Assembly;
}

#include <cstddef>

// One internal call: its signature text ("TarvoEngine.Class::method(Types)", nested classes with
// "/") and its native function; the tables are generated from the API classes' member lists.
using InternalCallEntry = qv::InternalCallEntry;

// A statically linked module: its registration function fills its callbacks into the module
// registry.
struct StaticModuleEntry
{
    const char* name;
    void (*registerModule)();
};

// A table of internal calls (one per binding list).
struct InternalCallTable
{
    const char* name;
    qv::InternalCallTableFn entries;
};

// A managed assembly: its registration list (registers its classes, returns the assembly, null when
// it could not). The class library comes first.
struct ManagedAssemblyEntry
{
    const char* name;
    qv::Assembly* (*registerAssembly)();
};

struct EngineRegistrationLists
{
    const StaticModuleEntry* modules;
    size_t moduleCount;
    const InternalCallTable* internalCallTables;
    size_t internalCallTableCount;
    const ManagedAssemblyEntry* assemblies = nullptr;
    size_t assemblyCount = 0;
};

// Installs the lists (they must outlive their installation); null uninstalls. Without lists no
// module or internal call is registered.
void SetEngineRegistrationLists(const EngineRegistrationLists* lists);
const EngineRegistrationLists* GetEngineRegistrationLists();

// The installed modules, in their fixed order.
void RegisterAllStaticModules();
// Registers every internal call of every installed table; called first thing by the runtime start-up.
// A text that two entries register is logged with both tables' names, and the answer is false
// (start-up fails).
bool RegisterAllInternalCalls();
// Registers every installed managed assembly, in order; false (logged) when one fails.
bool RegisterAllManagedAssemblies();
// Checks a list (qv::ValidateInternalCallTable): distinct, well-formed names with functions.
// Returns the number of problems and logs each.
size_t ValidateInternalCallList(const InternalCallEntry* entries, size_t count);
