#include "Runtime/Core/Callbacks/ModuleRegistry.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StaticInitializer.h"

#include <new>

namespace
{
ModuleRegistry* s_ModuleRegistry = nullptr;

void CleanupModuleRegistryStatic(void*)
{
    CleanupModuleRegistry();
}
// The registry is made on first use and freed by the static clean-up.
StaticInitRegistrar s_ModuleRegistryCleanup(nullptr, &CleanupModuleRegistryStatic);
} // namespace

ModuleRegistry& GetModuleRegistry()
{
    if (s_ModuleRegistry == nullptr)
        s_ModuleRegistry = TARVO_NEW(ModuleRegistry, kMemManager)();
    return *s_ModuleRegistry;
}

void CleanupModuleRegistry()
{
    TARVO_DELETE(s_ModuleRegistry, kMemManager);
    s_ModuleRegistry = nullptr;
}
