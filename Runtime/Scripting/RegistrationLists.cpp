#include "Runtime/Scripting/RegistrationLists.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <atomic>
#include <cstring>
#include <set>
#include <string>

namespace
{
std::atomic<const EngineRegistrationLists*> g_Lists{nullptr};
}

void SetEngineRegistrationLists(const EngineRegistrationLists* lists)
{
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

size_t ValidateInternalCallList(const InternalCallEntry* entries, size_t count)
{
    std::set<std::string> seen;
    size_t bad = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const char* name = entries[i].name;
        std::string problem;
        if (name == nullptr || std::strncmp(name, "TarvoEngine.", 12) != 0 || std::strstr(name, "::") == nullptr)
            problem = "malformed internal call name";
        else if (entries[i].function == nullptr)
            problem = "internal call without a function";
        else if (!seen.insert(name).second)
            problem = "internal call registered twice";
        if (!problem.empty())
        {
            problem += ": ";
            problem += name ? name : "(null)";
            ErrorString(problem.c_str());
            bad++;
        }
    }
    return bad;
}
