#pragma once
// The process's command line, stored once by the program entry (not copied). Switches are "-"
// followed by a name, compared ASCII case-insensitively; a switch's values are the arguments that
// follow it up to the next switch.

void SetupCommandLine(int argc, const char* const* argv);
bool HasCommandLineArgument(const char* name);
// First value of the switch, or an empty text; the result points into the argument vector.
const char* GetFirstCommandLineValue(const char* name);
// Every value of the switch (the arguments after its first occurrence up to the next switch; a
// lone "-" is a value), in order; returns how many were written to `out` (at most `max`).
int GetCommandLineValues(const char* name, const char** out, int max);
// True unless the process runs tests ("-runTests", "-runEditorTests") or under automation ("-automated").
bool IsNormalPlayerRun();
int GetCommandLineArgumentCount();
const char* const* GetCommandLineArguments();
