// One log line through the engine log (entry, settings, callbacks, console text, hook) against
// formatting the same text with snprintf alone. The console hook formats into a buffer and
// consumes the output, so no terminal time is measured.
#include "Runtime/Core/Logging/Log.h"

#include <benchmark/benchmark.h>
#include <cstdarg>
#include <cstdio>

namespace
{
char g_Buffer[2048];

int FormatIntoBuffer(int, const char* format, va_list args)
{
    vsnprintf(g_Buffer, sizeof g_Buffer, format, args);
    return 0;
}

const char kMessage[] = "The referenced script on this Behaviour is missing!";

void BM_LogMessage_Error(benchmark::State& state)
{
    ConsoleHook previous = GetConsoleHook();
    SetConsoleHook(FormatIntoBuffer);
    for (auto _ : state)
    {
        LogMessage(kMessage, 0, "", 120, kLogModeError, 0);
        benchmark::DoNotOptimize(g_Buffer);
    }
    SetConsoleHook(previous);
}
BENCHMARK(BM_LogMessage_Error);

void BM_Snprintf_SameLine(benchmark::State& state)
{
    for (auto _ : state)
    {
        snprintf(g_Buffer, sizeof g_Buffer, "%s %s(%sFilename: %s Line: %i)%s", kMessage, "\n", "", "", 120, "\n\n");
        benchmark::DoNotOptimize(g_Buffer);
    }
}
BENCHMARK(BM_Snprintf_SameLine);
} // namespace
