/*
 * Holds one pointer to the engine's registration lists and registers modules, internal calls and
 * managed assemblies from it. The lists have to be set before the registration functions run:
 * without them those functions register nothing, and the ones that return a result report success.
 * Failures are logged and the loops go on, so one run reports them all.
 */
#include "Runtime/Scripting/RegistrationLists.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <atomic>
#include <cstring>
#include <map>
#include <string>

namespace
{
std::atomic<const EngineRegistrationLists*> g_Lists{nullptr};
}

void SetEngineRegistrationLists(const EngineRegistrationLists* lists)
{
    NoteSeamInstalled("SetEngineRegistrationLists", lists != nullptr);
    // The release store pairs with the acquire load in the getter, so a thread that sees the
    // pointer also sees the list contents written before it was set.
    g_Lists.store(lists, std::memory_order_release);
}

const EngineRegistrationLists* GetEngineRegistrationLists()
{
    return g_Lists.load(std::memory_order_acquire);
}

void RegisterAllStaticModules()
{
    const EngineRegistrationLists* lists = GetEngineRegistrationLists();
    if (lists == nullptr)
        return;
    for (size_t i = 0; i < lists->moduleCount; ++i)
        lists->modules[i].registerModule();
}

bool RegisterAllInternalCalls()
{
    const EngineRegistrationLists* lists = GetEngineRegistrationLists();
    if (lists == nullptr)
        return true;
    // Which table registered each text: one text twice would leave one of the two natives
    // unreachable, whichever registered last.
    std::map<std::string, const char*> owners;
    bool ok = true;
    for (size_t t = 0; t < lists->internalCallTableCount; ++t)
    {
        const char* table = lists->internalCallTables[t].name;
        size_t count = 0;
        const InternalCallEntry* entries = lists->internalCallTables[t].entries(&count);
        for (size_t i = 0; i < count; ++i)
        {
            // For a repeated name emplace keeps the first owner, so the error can name both tables
            // and the later function is not registered.
            auto [it, added] = owners.emplace(entries[i].name != nullptr ? entries[i].name : "", table);
            if (!added)
            {
                ErrorFormat("The internal call %s is registered by both %s and %s", it->first.c_str(), it->second,
                            table);
                ok = false;
                continue;
            }
            RegisterInternalCall(entries[i].name, entries[i].function);
        }
    }
    return ok;
}

bool RegisterAllManagedAssemblies()
{
    const EngineRegistrationLists* lists = GetEngineRegistrationLists();
    if (lists == nullptr)
        return true;
    bool ok = true;
    for (size_t i = 0; i < lists->assemblyCount; ++i)
    {
        // A null result marks the failure; the remaining assemblies are still registered.
        if (lists->assemblies[i].registerAssembly() == nullptr)
        {
            ErrorFormat("The managed assembly %s could not be registered", lists->assemblies[i].name);
            ok = false;
        }
    }
    return ok;
}

size_t ValidateInternalCallList(const InternalCallEntry* entries, size_t count)
{
    std::string problems;
    if (qv::ValidateInternalCallTable(entries, count, &problems))
        return 0;
    size_t bad = 0;
    size_t start = 0;
    // Each problem is expected to end in a newline: "a\nb\n" is cut at 1 and 3, logs "a" and "b",
    // and returns 2.
    for (size_t end = problems.find('\n'); end != std::string::npos; end = problems.find('\n', start))
    {
        ErrorFormat("internal call: %s", problems.substr(start, end - start).c_str());
        bad++;
        start = end + 1;
    }
    return bad;
}
