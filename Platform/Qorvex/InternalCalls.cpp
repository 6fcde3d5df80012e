#include "Platform/Qorvex/InternalCalls.h"

#include "Platform/Qorvex/Exception.h"
#include "Runtime/Core/Containers/StlAllocator.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace qv
{
namespace
{
std::mutex s_Lock;
typedef std::map<std::string, const void*, std::less<std::string>,
                 stl_allocator<std::pair<const std::string, const void*>, kMemScriptingNativeRuntime>>
    InternalCallMap;
InternalCallMap& Map()
{
    static InternalCallMap map;
    return map;
}
} // namespace

void RegisterInternalCall(const char* name, const void* fn)
{
    if (name == nullptr)
        return;
    std::lock_guard<std::mutex> lock(s_Lock);
    Map()[name] = fn;
}

const void* ResolveInternalCall(const char* signature)
{
    if (signature == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(s_Lock);
    auto it = Map().find(signature);
    if (it != Map().end())
        return it->second;
    std::string s(signature);
    size_t paren = s.find('(');
    if (paren == std::string::npos)
        return nullptr;
    it = Map().find(s.substr(0, paren));
    return it != Map().end() ? it->second : nullptr;
}

void RegisterInternalCalls(InternalCallTableFn table)
{
    if (table == nullptr)
        return;
    size_t count = 0;
    const InternalCallEntry* entries = table(&count);
    for (size_t i = 0; i < count; ++i)
        RegisterInternalCall(entries[i].name, entries[i].function);
}

bool ValidateInternalCallTable(const InternalCallEntry* entries, size_t count, std::string* problems)
{
    bool ok = true;
    auto report = [&](const char* name, const char* what)
    {
        ok = false;
        if (problems != nullptr)
            *problems += std::string(name ? name : "(null)") + ": " + what + "\n";
    };
    for (size_t i = 0; i < count; ++i)
    {
        const char* name = entries[i].name;
        if (name == nullptr || entries[i].function == nullptr)
        {
            report(name, "no name or no function");
            continue;
        }
        const char* sep = std::strstr(name, "::");
        if (sep == nullptr || sep == name || sep[2] == 0 || std::strchr(sep + 2, ':') != nullptr)
            report(name, "not of the form Namespace.Class::method");
        for (size_t j = 0; j < i; ++j)
            if (entries[j].name != nullptr && std::strcmp(entries[j].name, name) == 0)
                report(name, "listed twice");
    }
    return ok;
}

size_t InternalCallCount()
{
    std::lock_guard<std::mutex> lock(s_Lock);
    return Map().size();
}

void ThrowMissingInternalCall(const char* signature)
{
    Raise(New<System::MissingMethodException>(System::String::FromUtf8(signature ? signature : "")));
}
} // namespace qv
