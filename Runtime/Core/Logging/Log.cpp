// Minimal console routing; the full log (handlers, stack-trace settings, console hook, re-entry
// guard) replaces this.
#include "Runtime/Core/Logging/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void LogMessage(const char* message, int errorNumber, const char* file, int line, uint32_t, int32_t)
{
    char errorText[32] = "";
    if (errorNumber != 0)
        snprintf(errorText, sizeof errorText, "Error: %i ", errorNumber);
    // An empty stack trace always gives the line-break form.
    fprintf(stdout, "%s %s(%sFilename: %s Line: %i)%s", message ? message : "", "\n", errorText, file ? file : "", line, "\n\n");
    fflush(stdout);
}

void PrintToConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vfprintf(stdout, format, args);
    va_end(args);
    fflush(stdout);
}
