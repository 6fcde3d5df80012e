/*
 * Keeps one heap-allocated table of engine classes and methods behind a file-level pointer. The
 * first request builds it, then registers the build and release functions as callbacks so the
 * table can be replaced or dropped later. Each build fills a new record by expanding the header's
 * list into lookups. References handed out point into the current record, so they must not be kept
 * across a rebuild or a release.
 */
#include "Runtime/Scripting/CoreScriptingClasses.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScriptingManager.h"

namespace
{
CoreScriptingClasses* g_CoreClasses = nullptr;
constexpr const char* kEngineAssembly = "TarvoEngine.dll";

// Only the optional path tests for a script manager; without one it gives null.
ScriptingClassPtr LookUpCoreClass(const char* ns, const char* name, bool required)
{
    if (required)
        return ScriptingClassNotFoundError(kEngineAssembly, ns, name);
    ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    return manager ? manager->GetScriptingClass(kEngineAssembly, ns, name) : nullptr;
}

ScriptingMethodPtr LookUpCoreMethod(const char* ns, const char* klass, const char* name, bool required)
{
    if (required)
        return ScriptingMethodNotFoundError(kEngineAssembly, ns, klass, name);
    ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    return manager ? manager->GetScriptingMethod(kEngineAssembly, ns, klass, name) : ScriptingMethodPtr();
}
} // namespace

void BuildCoreScriptingClasses()
{
    CoreScriptingClasses* record = TARVO_NEW(CoreScriptingClasses, kMemScriptManager)();
    CoreScriptingClasses* previous = g_CoreClasses;
    // A lookup that comes back into GetCoreScriptingClasses finds this partly filled record
    // instead of starting a second build.
    g_CoreClasses = record; // current before the first lookup
    if (previous != nullptr)
        TARVO_DELETE(previous, kMemScriptManager);
#define CORE_SCRIPTING_CLASS_LOOKUP_(member, ns, name, required) record->member = LookUpCoreClass(ns, name, required);
#define CORE_SCRIPTING_METHOD_LOOKUP_(member, ns, klass, name, required)                                               \
    record->member = LookUpCoreMethod(ns, klass, name, required);
    CORE_SCRIPTING_CLASSES(CORE_SCRIPTING_CLASS_LOOKUP_, CORE_SCRIPTING_METHOD_LOOKUP_)
#undef CORE_SCRIPTING_CLASS_LOOKUP_
#undef CORE_SCRIPTING_METHOD_LOOKUP_
}

void ReleaseCoreScriptingClasses()
{
    if (g_CoreClasses != nullptr)
        TARVO_DELETE(g_CoreClasses, kMemScriptManager);
    // Null is what makes the next request build again.
    g_CoreClasses = nullptr;
}

const CoreScriptingClasses& GetCoreScriptingClasses()
{
    if (g_CoreClasses == nullptr)
    {
        BuildCoreScriptingClasses();
        RegisterScriptingClassCallbacks(&BuildCoreScriptingClasses, &ReleaseCoreScriptingClasses);
    }
    return *g_CoreClasses;
}

CoreScriptingClasses& GetCoreScriptingClassesForTests()
{
    // Called for its side effect: the table must exist before the pointer is dereferenced.
    GetCoreScriptingClasses();
    return *g_CoreClasses;
}
