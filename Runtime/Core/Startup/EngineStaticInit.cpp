/*
 * Brings the engine's static modules up and down in a fixed order, guarded by one flag. Start-up
 * readies the memory manager before the initialisers, which may allocate under labels. Clean-up
 * goes the other way, so static objects are freed before the manager shuts down.
 */
#include "Runtime/Core/Startup/EngineStaticInit.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StaticInitializer.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/CommandLine.h"

namespace
{
bool g_EngineStaticInitialized = false;
}

void EngineStaticInitialize(int argc, const char* const* argv)
{
    if (g_EngineStaticInitialized)
        return;
    SetupCommandLine(argc, argv);
    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().InitializeMainThread();
    RunStaticInitializers();
    ApplyStackTraceLogTypeCommandLine();
    g_EngineStaticInitialized = true;
}

void EngineStaticCleanup(bool shutDownMemoryManager)
{
    if (!g_EngineStaticInitialized)
        return;
    g_EngineStaticInitialized = false;
    // The flag is already false here, so a nested EngineStaticCleanup call returns at once.
    RunStaticCleanups();
    if (!shutDownMemoryManager)
        return;
    GetMemoryManager().EndFrame(true);
    GetMemoryManager().Shutdown();
}

bool IsEngineStaticInitialized()
{
    return g_EngineStaticInitialized;
}
