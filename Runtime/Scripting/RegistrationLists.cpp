#include "Runtime/Scripting/RegistrationLists.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <atomic>
#include <cstring>
#include <string>

namespace
{
std::atomic<const EngineRegistrationLists*> g_Lists{nullptr};
}

void SetEngineRegistrationLists(const EngineRegistrationLists* lists)
{
    NoteSeamInstalled("SetEngineRegistrationLists", lists != nullptr);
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

void RegisterAllInternalCalls()
{
    const EngineRegistrationLists* lists = GetEngineRegistrationLists();
    if (lists == nullptr)
        return;
    for (size_t t = 0; t < lists->internalCallTableCount; ++t)
    {
        size_t count = 0;
        const InternalCallEntry* entries = lists->internalCallTables[t].entries(&count);
        for (size_t i = 0; i < count; ++i)
            RegisterInternalCall(entries[i].name, entries[i].function);
    }
}

bool RegisterAllManagedAssemblies()
{
    const EngineRegistrationLists* lists = GetEngineRegistrationLists();
    if (lists == nullptr)
        return true;
    bool ok = true;
    for (size_t i = 0; i < lists->assemblyCount; ++i)
    {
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
    for (size_t end = problems.find('\n'); end != std::string::npos; end = problems.find('\n', start))
    {
        ErrorFormat("internal call: %s", problems.substr(start, end - start).c_str());
        bad++;
        start = end + 1;
    }
    return bad;
}
