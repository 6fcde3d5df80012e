// Program entry of the headless Linux player.
#include <cstdio>
#include <cstring>

#include "Runtime/Core/Logging/Log.h"

namespace
{
void PrintUsage()
{
    PrintToConsole(
        "Usage: tarvo-player [options] [engine switches]\n"
        "  --data DIR         folder holding \"Data\" (default: the bundled demo data)\n"
        "  --frames N         run N frames, then quit cleanly\n"
        "  --screenshot FILE  write the last presented frame as PNG\n"
        "  --touches FILE     replay touches and control events\n"
        "  --help             show this text\n"
        "Engine switches: -batchmode, -force-gfx-direct, -force-gfx-mt, -force-gfx-st,\n"
        "  -stackTraceLogType None|ScriptOnly|Full, -debugallocator [0|1|2]\n");
}
}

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
    // The engine start-up lands with the player lifecycle; until then the player only reports
    // that it has nothing to run.
    PrintToConsole("tarvo-player: the engine core is built; the player loop is not available yet.\n");
    return 0;
}
