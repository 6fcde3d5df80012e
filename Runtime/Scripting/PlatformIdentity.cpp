/*
 * Answers platform questions with fixed values and a language table, and runs the start-up of the
 * statically linked modules once per registry.
 */
#include "Runtime/Scripting/PlatformIdentity.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StaticInitializer.h"
#include "Runtime/Scripting/RegistrationLists.h"

#include <new>

int32_t GetRuntimePlatform()
{
    return 8;
}

bool IsRuntimePlatformInRange3To5(int32_t value)
{
    return value >= 3 && value <= 5;
}

int32_t GetOperatingSystemFamily()
{
    return 0;
}

bool SupportsAccelerometer()
{
    return true;
}

bool SupportsLocationService()
{
    return true;
}

const char* GetSystemLanguageCode(int32_t languageIndex)
{
    static const char* const kCodes[40] = {
        "af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl", "en", "et", "fo", "fi",
        "fr", "de", "el", "he", "hu", "is", "id", "it", "ja", "ko", "lv", "lt", "no", "pl",
        "pt", "ro", "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi",
    };
    // The index is signed, so both ends are checked; 0 to 39 are valid, and 10 gives "en".
    if (languageIndex < 0 || languageIndex >= 40)
        return "";
    return kCodes[languageIndex];
}

void RegisterStaticModules(ModuleRegistry& registry)
{
    // The flag lives in the registry passed in, so a later call with the same registry does
    // nothing.
    if (registry.staticModulesRegistered)
        return;
    RegisterAllStaticModules();
    RunStaticInitializers();
    registry.modulesRegistered.Invoke(registry);
    registry.staticModulesRegistered = true;
}
