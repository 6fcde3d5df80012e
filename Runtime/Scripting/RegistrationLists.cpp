#include "Runtime/Scripting/RegistrationLists.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <cstring>
#include <set>
#include <string>

// Modules that are not linked in yet: their own definitions replace these.
#define TARVO_ABSENT_MODULE(Name)                                                                                      \
    __attribute__((weak)) void Name() {}
TARVO_ABSENT_MODULE(RegisterAnimationModule)
TARVO_ABSENT_MODULE(RegisterAudioModule)
TARVO_ABSENT_MODULE(RegisterParticleSystemModule)
TARVO_ABSENT_MODULE(RegisterLegacyParticlesModule)
TARVO_ABSENT_MODULE(RegisterPhysicsModule)
TARVO_ABSENT_MODULE(RegisterPhysics2DModule)
TARVO_ABSENT_MODULE(RegisterTextRenderingModule)
TARVO_ABSENT_MODULE(RegisterUIModule)
TARVO_ABSENT_MODULE(RegisterIMGUIModule)
#undef TARVO_ABSENT_MODULE

void RegisterAllStaticModules()
{
    RegisterAnimationModule();
    RegisterAudioModule();
    RegisterParticleSystemModule();
    RegisterLegacyParticlesModule();
    RegisterPhysicsModule();
    RegisterPhysics2DModule();
    RegisterTextRenderingModule();
    RegisterUIModule();
    RegisterIMGUIModule();
}

__attribute__((weak)) const InternalCallEntry* GetGeneratedInternalCalls(size_t* count)
{
    *count = 0;
    return nullptr;
}

void RegisterAllInternalCalls()
{
    size_t count = 0;
    const InternalCallEntry* entries = GetGeneratedInternalCalls(&count);
    for (size_t i = 0; i < count; ++i)
        RegisterInternalCall(entries[i].name, entries[i].function);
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
