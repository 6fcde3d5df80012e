#include "Platform/Qorvex/InternalCalls.h"

#include "Platform/Qorvex/Exception.h"
#include "Runtime/Core/Containers/StlAllocator.h"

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
