#pragma once
// The process's command line, stored once by the program entry (not copied). Switches are "-"
// followed by a name, compared ASCII case-insensitively; a switch's values are the arguments that
// follow it up to the next switch.

void SetupCommandLine(int argc, const char* const* argv);
bool HasCommandLineArgument(const char* name);
// First value of the switch, or an empty text; the result points into the argument vector.
const char* GetFirstCommandLineValue(const char* name);
int GetCommandLineArgumentCount();
const char* const* GetCommandLineArguments();
