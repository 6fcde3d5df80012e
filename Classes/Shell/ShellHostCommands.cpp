/*
 * Turns text commands from the host's control channel or replay file into calls on the touch, key,
 * accelerometer, on-screen keyboard and plug-in message services. A command name is looked up in
 * one table, and the reader found there parses the arguments and acts only when its run flag is
 * set, so checking a line and running it share the same parsing. The helpers pass one cursor along
 * the argument text, each leaving it where the next read starts. The remaining functions are thin
 * calls to the shell screen, the preferences and the touch input; no state is kept here.
 */
#include "Classes/Shell/ShellHostCommands.h"

#include "Classes/Shell/Keyboard.h"
#include "Classes/Shell/PlatformServices.h"
#include "Classes/Shell/PluginMessages.h"
#include "Classes/Shell/Preferences.h"
#include "Classes/Shell/ScreenManagerShell.h"
#include "Classes/Shell/Sensors.h"
#include "Classes/Shell/TouchInput.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Input/InputManager.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// Moves the caller's own pointer; the terminating zero is no blank, so the loop cannot run past
// the end.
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
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    const double v = std::strtod(p, &end);
    // end == p means no digits were found; inf and nan parse but fail isfinite. The last test
    // refuses a number glued to other text: "12px" fails, while "12 px" leaves the cursor on the
    // blank. Apart from skipped blanks, the cursor and the result change only when every test
    // passes.
    if (end == p || errno == ERANGE || !std::isfinite(v) || (*end != '\0' && *end != ' ' && *end != '\t'))
        return false;
    p = end;
    *out = v;
    return true;
}

// Accepts a phase by name or by its index in the table: "ended" and "3" both give 3.
bool ReadTouchPhase(const char*& p, int32_t* phase)
{
    SkipCommandBlanks(p);
    static const char* const kPhaseNames[] = {"began", "moved", "stationary", "ended", "cancelled"};
    for (int32_t i = 0; i < 5; ++i)
    {
        const size_t n = std::strlen(kPhaseNames[i]);
        // The character after the name must end the word, so "endedx" is not taken for "ended"; it
        // then fails as a number too.
        if (std::strncmp(p, kPhaseNames[i], n) == 0 && (p[n] == '\0' || p[n] == ' ' || p[n] == '\t'))
        {
            p += n;
            *phase = i;
            return true;
        }
    }
    double v = 0.0;
    // Only whole numbers from 0 to 4 pass: "1.0" gives 1, while "1.5" and "5" are refused.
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

// The optional last argument: a time stamp of at least 0, or now (when running) when the line
// ends here.
bool ReadOptionalTimestamp(const char*& p, double* t, bool run)
{
    if (AtCommandEnd(p))
    {
        *t = run ? GetTimeSinceStartup() : 0.0;
        return true;
    }
    // A negative time, or any text after the time, refuses the whole command.
    return ReadCommandNumber(p, t) && *t >= 0.0 && AtCommandEnd(p);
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
            // Steps over the second character so that an escaped backslash cannot start another
            // escape: two backslashes and an n give one backslash and the letter n, not Return.
            ++p;
        }
        else
            out.push_back(*p);
    }
    return out;
}

// One blank-separated word (at least one character); false at the end of the line.
bool ReadCommandWord(const char*& p, core::string& word)
{
    SkipCommandBlanks(p);
    const char* start = p;
    while (*p != '\0' && *p != ' ' && *p != '\t')
        ++p;
    word.assign(start, size_t(p - start));
    return p != start;
}

// Each command reads its arguments and runs only when `run`: the check of a replay file and the
// run of its lines read them alike.
bool TouchCommand(const char* arguments, bool run)
{
    const char* p = arguments;
    double id = 0.0, x = 0.0, y = 0.0, t = 0.0;
    int32_t phase = 0;
    // The ID is read as a double, which holds whole numbers exactly up to 2^53 (about 9.007e15);
    // the limit just below that keeps two different IDs from rounding to the same key. The
    // short-circuit order is also the order of the arguments on the line.
    if (!ReadCommandNumber(p, &id) || id != std::floor(id) || std::fabs(id) > 9.0e15 || !ReadTouchPhase(p, &phase) ||
        !ReadCommandNumber(p, &x) || !ReadCommandNumber(p, &y))
        return false;
    if (!ReadOptionalTimestamp(p, &t, run))
        return false;
    if (run)
        TarvoTouchEvent(int64_t(id), phase, float(x), float(y), t);
    return true;
}

// "key down|up NAME": a key (named as the input manager names them, "a", "left ctrl"...) held from
// this frame on, or let go.
bool KeyCommand(const char* arguments, bool run)
{
    const char* p = arguments;
    core::string phase(kMemString);
    if (!ReadCommandWord(p, phase) || (phase != "down" && phase != "up"))
        return false;
    // The name is the rest of the line, not one word, because key names may contain blanks: "down
    // left ctrl" gives "left ctrl". Trailing blanks are cut before the lookup.
    SkipCommandBlanks(p);
    core::string name(p, kMemString);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.resize(name.size() - 1);
    const int code = StringToKeyCode(name.c_str());
    if (code <= 0)
        return false;
    if (run)
        ReportHostKey(code, phase == "down");
    return true;
}

// All three axes must be present. The time is parsed before the sample is sent, so a bad one
// refuses the line without any effect.
bool AccelerometerCommand(const char* arguments, bool run)
{
    const char* p = arguments;
    double x = 0.0, y = 0.0, z = 0.0, t = 0.0;
    if (!ReadCommandNumber(p, &x) || !ReadCommandNumber(p, &y) || !ReadCommandNumber(p, &z))
        return false;
    if (!ReadOptionalTimestamp(p, &t, run))
        return false;
    if (run)
        TarvoAccelerometerSample(float(x), float(y), float(z), t);
    return true;
}

// Takes the text as it stands, leading and trailing blanks included. It cannot fail, which is why
// its table row has no refusal.
bool TextCommand(const char* arguments, bool run)
{
    if (run)
        TarvoKeyboardHostText(UnescapeTypedText(arguments).c_str());
    return true;
}

// Blanks alone count as no arguments; anything else is refused before the keyboard is reached.
bool DoneCommand(const char* arguments, bool run)
{
    const char* p = arguments;
    if (!AtCommandEnd(p))
        return false;
    if (run)
        TarvoKeyboardHostDone();
    return true;
}

bool CancelCommand(const char* arguments, bool run)
{
    const char* p = arguments;
    if (!AtCommandEnd(p))
        return false;
    if (run)
        TarvoKeyboardHostCancel();
    return true;
}

// "message OBJECT METHOD [ARGUMENT]": a plug-in message for the next delivery. The argument (the
// rest of the line) is an integer when it reads as one, a float when it reads as a number, else
// text; none without it.
bool MessageCommand(const char* arguments, bool run)
{
    const char* p = arguments;
    core::string object(kMemString), method(kMemString);
    if (!ReadCommandWord(p, object) || !ReadCommandWord(p, method))
        return false;
    SkipCommandBlanks(p);
    core::string text(p, kMemString);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.resize(text.size() - 1);
    // A check can stop here: once both names are read, any rest of the line is acceptable.
    if (!run)
        return true;
    PluginMessageArgument argument;
    if (!text.empty())
    {
        const char* q = text.c_str();
        double number = 0.0;
        // The number must fill the whole rest of the line: "12 apples" starts with one but stays
        // text.
        if (ReadCommandNumber(q, &number) && AtCommandEnd(q))
        {
            // "12" goes out as type 2. "12.0" and "1e3" are whole but written as floats, so they
            // become type 3, as does "3000000000", which does not fit 32 bits. The range test also
            // protects the cast below, which is undefined for values outside int32_t.
            const bool integral = text.find_first_of(".eE") == core::string::npos && number == std::floor(number) &&
                                  number >= -2147483648.0 && number <= 2147483647.0;
            argument.type = integral ? 2 : 3;
            argument.intValue = integral ? int32_t(number) : 0;
            argument.floatValue = float(number);
        }
        else
        {
            argument.type = 4;
            // Points into text, which therefore has to live until Queue returns.
            argument.string = const_cast<char*>(text.c_str());
            argument.stringLength = text.size();
        }
    }
    // The queue copies the argument.
    GetPluginMessageQueue().Queue(object.c_str(), method.c_str(), &argument);
    return true;
}

// A reader returns false when the arguments do not fit, and must have no effect in that case or
// when run is false.
struct ShellCommand
{
    const char* name;
    bool (*read)(const char* arguments, bool run);
    const char* refusal; // the warning of a run whose arguments do not fit
};

const ShellCommand kShellCommands[] = {
    {"touch", &TouchCommand, "Control command 'touch' refused: expected \"touch ID PHASE X Y [SECONDS]\"."},
    {"key", &KeyCommand, "Control command 'key' refused: expected \"key down|up NAME\" of a known key."},
    {"accel", &AccelerometerCommand, "Control command 'accel' refused: expected \"accel X Y Z [SECONDS]\"."},
    {"text", &TextCommand, nullptr},
    {"done", &DoneCommand, "Control command 'done' refused: it takes no arguments."},
    {"cancel", &CancelCommand, "Control command 'cancel' refused: it takes no arguments."},
    {"message", &MessageCommand, "Control command 'message' refused: expected \"message OBJECT METHOD [ARGUMENT]\"."},
};

// Exact, case-sensitive match; a null name is treated like an unknown one.
const ShellCommand* FindShellCommand(const char* command)
{
    if (command == nullptr)
        return nullptr;
    for (const ShellCommand& c : kShellCommands)
        if (std::strcmp(command, c.name) == 0)
            return &c;
    return nullptr;
}

} // namespace

bool HandleShellControlCommand(const char* command, const char* arguments)
{
    const ShellCommand* c = FindShellCommand(command);
    if (c == nullptr)
        return false;
    // Null arguments become an empty string because the readers dereference the pointer at once.
    if (!c->read(arguments != nullptr ? arguments : "", true) && c->refusal != nullptr)
        WarningString(c->refusal);
    return true;
}

bool CheckShellControlCommand(const char* command, const char* arguments, bool* known)
{
    const ShellCommand* c = FindShellCommand(command);
    if (known != nullptr)
        *known = c != nullptr;
    return c != nullptr && c->read(arguments != nullptr ? arguments : "", false);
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
    // All four orientations are cleared first so that the mask replaces the earlier choice instead
    // of adding to it: mask 5 enables only bits 1 and 4. Bits above the lowest four are dropped.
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
