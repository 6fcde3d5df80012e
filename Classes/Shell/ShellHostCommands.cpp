#include "Classes/Shell/ShellHostCommands.h"

#include "Classes/Shell/Keyboard.h"
#include "Classes/Shell/PlatformServices.h"
#include "Classes/Shell/Preferences.h"
#include "Classes/Shell/ScreenManagerShell.h"
#include "Classes/Shell/Sensors.h"
#include "Classes/Shell/TouchInput.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Strings/String.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
void SkipCommandBlanks(const char*& p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
}

// A finite number followed by a blank or the end; false otherwise.
bool ReadCommandNumber(const char*& p, double* out)
{
    SkipCommandBlanks(p);
    if (*p == '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(p, &end);
    if (end == p || errno == ERANGE || !std::isfinite(v) || (*end != '\0' && *end != ' ' && *end != '\t'))
        return false;
    p = end;
    *out = v;
    return true;
}

bool ReadTouchPhase(const char*& p, int32_t* phase)
{
    SkipCommandBlanks(p);
    static const char* const kPhaseNames[] = {"began", "moved", "stationary", "ended", "cancelled"};
    for (int32_t i = 0; i < 5; ++i)
    {
        const size_t n = std::strlen(kPhaseNames[i]);
        if (std::strncmp(p, kPhaseNames[i], n) == 0 && (p[n] == '\0' || p[n] == ' ' || p[n] == '\t'))
        {
            p += n;
            *phase = i;
            return true;
        }
    }
    double v = 0.0;
    if (!ReadCommandNumber(p, &v) || v != std::floor(v) || v < 0.0 || v > 4.0)
        return false;
    *phase = int32_t(v);
    return true;
}

bool AtCommandEnd(const char*& p)
{
    SkipCommandBlanks(p);
    return *p == '\0';
}

// The optional last argument: a time stamp of at least 0, or now when the line ends here.
bool ReadOptionalTimestamp(const char*& p, double* t)
{
    if (AtCommandEnd(p))
    {
        *t = GetTimeSinceStartup();
        return true;
    }
    return ReadCommandNumber(p, t) && *t >= 0.0 && AtCommandEnd(p);
}

bool RunTouchCommand(const char* arguments)
{
    const char* p = arguments;
    double id = 0.0, x = 0.0, y = 0.0, t = 0.0;
    int32_t phase = 0;
    if (!ReadCommandNumber(p, &id) || id != std::floor(id) || std::fabs(id) > 9.0e15 || !ReadTouchPhase(p, &phase) ||
        !ReadCommandNumber(p, &x) || !ReadCommandNumber(p, &y))
        return false;
    if (!ReadOptionalTimestamp(p, &t))
        return false;
    TarvoTouchEvent(int64_t(id), phase, float(x), float(y), t);
    return true;
}

bool RunAccelerometerCommand(const char* arguments)
{
    const char* p = arguments;
    double x = 0.0, y = 0.0, z = 0.0, t = 0.0;
    if (!ReadCommandNumber(p, &x) || !ReadCommandNumber(p, &y) || !ReadCommandNumber(p, &z))
        return false;
    if (!ReadOptionalTimestamp(p, &t))
        return false;
    TarvoAccelerometerSample(float(x), float(y), float(z), t);
    return true;
}

// "\n" is Return and "\\" a backslash; any other backslash stays as it is.
core::string UnescapeTypedText(const char* text)
{
    core::string out(kMemString);
    for (const char* p = text; *p != '\0'; ++p)
    {
        if (p[0] == '\\' && (p[1] == 'n' || p[1] == '\\'))
        {
            out.push_back(p[1] == 'n' ? '\n' : '\\');
            ++p;
        }
        else
            out.push_back(*p);
    }
    return out;
}
} // namespace

bool HandleShellControlCommand(const char* command, const char* arguments)
{
    if (command == nullptr)
        return false;
    if (arguments == nullptr)
        arguments = "";
    if (std::strcmp(command, "touch") == 0)
    {
        if (!RunTouchCommand(arguments))
            WarningString("Control command 'touch' refused: expected \"touch ID PHASE X Y [SECONDS]\".");
        return true;
    }
    if (std::strcmp(command, "accel") == 0)
    {
        if (!RunAccelerometerCommand(arguments))
            WarningString("Control command 'accel' refused: expected \"accel X Y Z [SECONDS]\".");
        return true;
    }
    if (std::strcmp(command, "text") == 0)
    {
        TarvoKeyboardHostText(UnescapeTypedText(arguments).c_str());
        return true;
    }
    if (std::strcmp(command, "done") == 0)
    {
        TarvoKeyboardHostDone();
        return true;
    }
    if (std::strcmp(command, "cancel") == 0)
    {
        TarvoKeyboardHostCancel();
        return true;
    }
    return false;
}

void QueueApplicationPauseMessage(bool paused)
{
    if (paused)
        GetShellScreen().QueuePauseMessage();
    else
        GetShellScreen().QueueUnpauseMessage();
}

bool IsApplicationPauseMessagePending(bool paused)
{
    return paused ? GetShellScreen().IsPauseMessageQueued() : GetShellScreen().IsUnpauseMessageQueued();
}

void RunShellScreenEventsStep()
{
    GetShellScreen().ScreenEventsStep();
}

void SetShellAutorotationMask(int mask)
{
    ShellScreen& s = GetShellScreen();
    s.SetOrientationEnabled(0xFu, false);
    s.SetOrientationEnabled(uint32_t(mask) & 0xFu, true);
}

void RequestShellOrientation(int orientation)
{
    GetShellScreen().RequestOrientation(orientation);
}

void RunShellQueuedKeyboardUpdate()
{
    GetShellScreen().RunQueuedKeyboardUpdate();
}

void SyncShellPreferences()
{
    PlayerPrefs::Sync();
}

void ProcessShellTouchFrame()
{
    GetTouchInput().ProcessTouchFrame();
}
