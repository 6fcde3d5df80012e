// Program entry of the headless Linux player.
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StaticInitializer.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Registration/EngineRegistration.h"

#include <cstdio>
#include <cstring>

namespace
{
void PrintUsage()
{
    PrintToConsole("Usage: tarvo-player [options] [engine switches]\n"
                   "  --data DIR         folder holding \"Data\" (default: the bundled demo data)\n"
                   "  --frames N         run N frames, then quit cleanly\n"
                   "  --screenshot FILE  write the last presented frame as PNG\n"
                   "  --touches FILE     replay touches and control events\n"
                   "  --help             show this text\n"
                   "Engine switches: -batchmode, -force-gfx-direct, -force-gfx-mt, -force-gfx-st,\n"
                   "  -stackTraceLogType None|ScriptOnly|Full, -debugallocator [0|1|2]\n");
}
} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
        {
            PrintUsage();
            return 0;
        }
    }
    // The core half of the engine's static start-up; the player lifecycle builds on it.
    SetupCommandLine(argc, argv);
    GetMemoryManager().InitializeMainThread();
    RunStaticInitializers();
    ApplyStackTraceLogTypeCommandLine();
    InstallEngineRegistrations();

    PrintToConsole("tarvo-player: the engine core is up; the player loop is not available yet.\n");

    RunStaticCleanups();
    GetMemoryManager().EndFrame(true);
    GetMemoryManager().Shutdown();
    return 0;
}
