/*
 * Answers each query by scanning the stored argument vector from the front, with no index built
 * beforehand. SetupCommandLine has to come first; until then the count is 0 and no switch is
 * found. The vector must stay alive, because results point into it.
 */
#include "Runtime/Core/Utilities/CommandLine.h"

#include <strings.h>

namespace
{
int g_Argc = 0;
const char* const* g_Argv = nullptr;

bool IsSwitch(const char* argument, const char* name)
{
    return argument != nullptr && argument[0] == '-' && strcasecmp(argument + 1, name) == 0;
}

// A value ends at the next argument that starts with "-" and has at least one more character.
bool IsAnySwitch(const char* argument)
{
    return argument[0] == '-' && argument[1] != '\0';
}
} // namespace

void SetupCommandLine(int argc, const char* const* argv)
{
    g_Argc = argv ? argc : 0;
    g_Argv = argv;
}

bool HasCommandLineArgument(const char* name)
{
    for (int i = 0; i < g_Argc; ++i)
    {
        if (IsSwitch(g_Argv[i], name))
            return true;
    }
    return false;
}

// Only the first occurrence counts: for "-log -log out.txt" the result is empty, because the
// argument after the first match is itself a switch.
const char* GetFirstCommandLineValue(const char* name)
{
    for (int i = 0; i < g_Argc; ++i)
    {
        if (IsSwitch(g_Argv[i], name))
        {
            if (i + 1 < g_Argc && g_Argv[i + 1] != nullptr && !IsAnySwitch(g_Argv[i + 1]))
                return g_Argv[i + 1];
            return "";
        }
    }
    return "";
}

int GetCommandLineValues(const char* name, const char** out, int max)
{
    int written = 0;
    for (int i = 0; i < g_Argc; ++i)
    {
        if (!IsSwitch(g_Argv[i], name))
            continue;
        for (int k = i + 1; k < g_Argc && g_Argv[k] != nullptr && !IsAnySwitch(g_Argv[k]) && written < max; ++k)
            out[written++] = g_Argv[k];
        break;
    }
    return written;
}

bool IsNormalPlayerRun()
{
    return !HasCommandLineArgument("runTests") && !HasCommandLineArgument("runEditorTests") &&
           !HasCommandLineArgument("automated");
}

int GetCommandLineArgumentCount()
{
    return g_Argc;
}

const char* const* GetCommandLineArguments()
{
    return g_Argv;
}
