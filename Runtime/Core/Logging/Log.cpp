// The engine log: mode -> log type, stack-trace settings, the log-message callbacks, the console
// format and hook, the per-thread re-entry guard and log-once.
#include "Runtime/Core/Logging/Log.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Containers/StlAllocator.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/CommandLine.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <tuple>

namespace
{
// An array and not a pointer, so that sizeof gives the length that LogMessage lends out.
const char kNoStackTraceText[] = "Stacktrace is not supported on this platform.";

// Indexed by LogType. An entry picks the trace LogMessage attaches, and any non-zero value also
// makes DefaultLogHandler print the file and line.
int s_StackTraceLogTypes[kStackTraceLogTypeCount] = {1, 1, 1, 0, 1, 1};
ConsoleHook s_ConsoleHook = nullptr;
StackTraceProvider s_StackTraceProvider = nullptr;
bool s_LogTimings = true;
// Set while this thread is inside the handler: a report raised from a log callback, the console
// hook or anything below them is dropped instead of recursing.
__attribute__((tls_model("initial-exec"))) thread_local bool t_InsideLogHandler = false;
// Set while this thread runs the stack-trace provider: a report from inside it is logged without
// asking the provider again, so the provider cannot recurse either.
__attribute__((tls_model("initial-exec"))) thread_local bool t_InsideStackTraceProvider = false;

// Errors, asserts, warnings and exceptions go to standard error, everything else to standard output,
// so that a script can tell them apart; the hook sees both.
void WriteConsoleText(int consoleType, FILE* stream, const char* format, va_list args)
{
    if (s_ConsoleHook != nullptr)
    {
        // The hook may walk its arguments, which would leave args unusable for the vfprintf below,
        // so it gets a copy.
        va_list copy;
        va_copy(copy, args);
        const int keep = s_ConsoleHook(consoleType, format, copy);
        va_end(copy);
        // Bit 0 of the hook's answer decides: 1 or 3 still prints to the stream, 0 or 2 means the
        // hook has dealt with the text.
        if ((keep & 1) == 0)
            return;
    }
    vfprintf(stream, format, args);
    // Flushed at once so that the text is out of the process buffer even if a crash follows.
    fflush(stream);
}

void WriteLogText(int consoleType, FILE* stream, const char* format, ...) __attribute__((format(printf, 3, 4)));
void WriteLogText(int consoleType, FILE* stream, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteConsoleText(consoleType, stream, format, args);
    va_end(args);
}
} // namespace

// The order of the tests is the precedence when several bits are set: exception, error, assert,
// warning, then plain log. Mode 0x200 is a warning, but 0x300 is an error because bit 0x100 is
// tested first.
LogType LogTypeFromMode(uint32_t mode)
{
    if (mode & 0x20000)
        return kLogTypeException;
    if (mode & 0x102951)
        return kLogTypeError;
    if (mode & 0x200002)
        return kLogTypeAssert;
    if (mode & 0x1280)
        return kLogTypeWarning;
    return kLogTypeLog;
}

// A separate classification with its own masks and order, so it can differ from LogTypeFromMode:
// 0x300 is an error there but gives 2 here. Mode 0 is a plain log there and still gives 0 here.
int ConsoleTypeFromMode(uint32_t mode)
{
    if (mode & 0x404)
        return 3;
    if (mode & 0x280)
        return 2;
    if (mode & 0x200002)
        return 1;
    return 0;
}

void SetConsoleHook(ConsoleHook hook)
{
    s_ConsoleHook = hook;
}

ConsoleHook GetConsoleHook()
{
    return s_ConsoleHook;
}

// Null removes the provider; script-only messages then carry an empty trace.
void SetStackTraceProvider(StackTraceProvider provider)
{
    NoteSeamInstalled("SetStackTraceProvider", provider != nullptr);
    s_StackTraceProvider = provider;
}

StackTraceProvider GetStackTraceProvider()
{
    return s_StackTraceProvider;
}

void SetAllStackTraceLogTypes(int value)
{
    for (int& v : s_StackTraceLogTypes)
        v = value;
}

// A type outside the table is ignored, and the getter answers 0 for one.
void SetStackTraceLogType(int logType, int value)
{
    if (logType >= 0 && logType < kStackTraceLogTypeCount)
        s_StackTraceLogTypes[logType] = value;
}

int GetStackTraceLogType(int logType)
{
    return (logType >= 0 && logType < kStackTraceLogTypeCount) ? s_StackTraceLogTypes[logType] : 0;
}

// The match is exact, including case. Null and unknown words give -1, which callers use to tell
// failure from a setting.
int ParseStackTraceLogType(const char* value)
{
    if (value == nullptr)
        return -1;
    if (strcmp(value, "None") == 0)
        return kStackTraceLogNone;
    if (strcmp(value, "ScriptOnly") == 0)
        return kStackTraceLogScriptOnly;
    if (strcmp(value, "Full") == 0)
        return kStackTraceLogFull;
    return -1;
}

// An unknown value returns false before anything is stored, so the current settings stay.
bool ApplyStackTraceLogTypeArgument(const char* value)
{
    const int parsed = ParseStackTraceLogType(value);
    if (parsed < 0)
        return false;
    SetAllStackTraceLogTypes(parsed);
    return true;
}

// The result is dropped on purpose of keeping the settings: a missing switch or an unknown word
// leaves them as they were.
void ApplyStackTraceLogTypeCommandLine()
{
    if (HasCommandLineArgument("stackTraceLogType"))
        ApplyStackTraceLogTypeArgument(GetFirstCommandLineValue("stackTraceLogType"));
}

// The text is cut at 10239 characters plus the terminator. The stack buffer is enough because
// LogMessage finishes with it before returning.
void LogMessageFormat(const char* file, int line, uint32_t mode, int32_t instanceID, const char* format, ...)
{
    char message[10240];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    LogMessage(message, 0, file, line, mode, instanceID);
}

// Gathers the entry, chooses its stack trace from the setting for its type and passes it to
// DefaultLogHandler. The entry holds only pointers, and null message or file become empty strings.
void LogMessage(const char* message, int errorNumber, const char* file, int line, uint32_t mode, int32_t instanceID)
{
    LogEntry entry;
    entry.message = message ? message : "";
    entry.errorNumber = errorNumber;
    entry.file = file ? file : "";
    entry.line = line;
    entry.mode = mode;
    entry.instanceID = instanceID;

    // Declared out here because the entry points into these strings until DefaultLogHandler
    // returns.
    core::string stackTrace;
    core::string processedStackTrace;
    core::string fileString;
    if ((mode & kLogModeNoStackTrace) == 0)
    {
        const int setting = s_StackTraceLogTypes[LogTypeFromMode(mode)];
        // The full setting attaches a fixed text to both traces and does not ask the provider.
        if (setting == kStackTraceLogFull)
        {
            // Borrowed: no allocation, so the allocator can report through here safely.
            stackTrace.assign_external(kNoStackTraceText, sizeof(kNoStackTraceText) - 1);
            processedStackTrace.assign_external(kNoStackTraceText, sizeof(kNoStackTraceText) - 1);
        }
        else if (setting == kStackTraceLogScriptOnly && s_StackTraceProvider != nullptr && !t_InsideLogHandler &&
                 !t_InsideStackTraceProvider)
        {
            // The file and message are lent to the provider without a copy.
            fileString.assign_external(entry.file);
            core::string messageString;
            messageString.assign_external(entry.message);
            t_InsideStackTraceProvider = true;
            s_StackTraceProvider(messageString, processedStackTrace, stackTrace, errorNumber, fileString, &entry.line,
                                 mode, instanceID);
            t_InsideStackTraceProvider = false;
            // The provider may have put another file name in fileString, so the pointer is taken
            // again; the line is updated through its address.
            entry.file = fileString.c_str();
        }
    }
    entry.stackTrace = stackTrace.c_str();
    entry.processedStackTrace = processedStackTrace.c_str();
    DefaultLogHandler(entry);
}

// Runs the callbacks first and then writes the console text, all under the re-entry flag. A nested
// report on the same thread returns at the guard, while other threads have their own flag and
// carry on.
void DefaultLogHandler(const LogEntry& entry)
{
    const LogType logType = LogTypeFromMode(entry.mode);
    if (t_InsideLogHandler)
        return;
    t_InsideLogHandler = true;

    const char* message = entry.message ? entry.message : "";
    const char* processed = entry.processedStackTrace ? entry.processedStackTrace : "";
    // Callbacks get the processed trace; the console text below uses the raw one.
    GetGlobalCallbacks().logMessage.Invoke(message, processed, static_cast<int>(logType), IsMainThread());

    // Console text: the message, then a line break and the stack trace when one is present.
    char local[1024];
    core::string heapText(kMemLog);
    const char* consoleText = message;
    // An empty trace also enters here, and the text becomes the message plus a line break. Only a
    // null trace leaves the message as it is.
    if (entry.stackTrace != nullptr)
    {
        const size_t messageLength = strlen(message);
        const size_t traceLength = strlen(entry.stackTrace);
        // The 2 covers the line break and the terminator: 1000 + 22 + 2 just fits in 1024, and one
        // more character takes the heap path.
        if (messageLength + traceLength + 2 <= sizeof(local))
        {
            memcpy(local, message, messageLength);
            local[messageLength] = '\n';
            // The extra byte copies the trace's terminator, which ends the joined text.
            memcpy(local + messageLength + 1, entry.stackTrace, traceLength + 1);
            consoleText = local;
        }
        else
        {
            heapText.reserve(messageLength + traceLength + 1);
            heapText.assign(message, messageLength);
            heapText.push_back('\n');
            heapText.append(entry.stackTrace, traceLength);
            consoleText = heapText.c_str();
        }
    }

    const int consoleType = ConsoleTypeFromMode(entry.mode);
    // Chosen by log type and not by console type, so a mode 0 message goes to standard output
    // although its console type is 0.
    FILE* stream = logType == kLogTypeLog ? stdout : stderr;
    // Bits 0x300 force the file and line even when the setting for the type is 0. Otherwise the
    // bare message is printed, without any trace the entry holds.
    if (s_StackTraceLogTypes[logType] != 0 || (entry.mode & 0x300) != 0)
    {
        char errorText[32] = "";
        // The longest result, for the lowest int, is 19 characters, so 32 bytes hold it.
        if (entry.errorNumber != 0)
            snprintf(errorText, sizeof errorText, "Error: %i ", entry.errorNumber);
        // Text with a line break gets the location on its own line and a blank line after it;
        // single-line text keeps it on the same line.
        const bool lineBreak = strchr(consoleText, '\n') != nullptr;
        WriteLogText(consoleType, stream, "%s %s(%sFilename: %s Line: %i)%s", consoleText, lineBreak ? "\n" : "",
                     errorText, entry.file ? entry.file : "", entry.line, lineBreak ? "\n\n" : "\n");
    }
    else
    {
        WriteLogText(consoleType, stream, "%s\n", message);
    }
    // Cleared only after the write, so that reports from the console hook are covered too.
    t_InsideLogHandler = false;
}

void WriteToConsole(int consoleType, const char* format, va_list args)
{
    // Types 0-2 are errors, asserts and warnings.
    WriteConsoleText(consoleType, consoleType <= 2 ? stderr : stdout, format, args);
}

// Goes straight to the hook and the stream: no log callbacks, no stack trace and no re-entry
// guard.
void PrintToConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteConsoleText(kConsoleTypePrint, stdout, format, args);
    va_end(args);
}

// Passes the same console type as PrintToConsole, so the hook cannot tell the two apart; only the
// stream differs.
void PrintErrorToConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteConsoleText(kConsoleTypePrint, stderr, format, args);
    va_end(args);
}

void SetLogTimings(bool show)
{
    s_LogTimings = show;
}

bool LogTimings()
{
    return s_LogTimings;
}

// Prints the text line by line, cutting lines longer than maxLineLength. A negative limit means
// 1023, the most that fits the stack buffer; null text or a limit of 0 prints nothing.
void PrintLinesToConsole(const char* text, int maxLineLength)
{
    if (text == nullptr)
        return;
    const size_t maximum = maxLineLength < 0 ? 1023 : static_cast<size_t>(maxLineLength);
    // With a limit of 0 each piece would be empty and the loop would never advance.
    if (maximum == 0)
        return;
    while (*text == '\r' || *text == '\n')
        ++text;
    char piece[1024];
    core::string bigPiece(kMemLog);
    while (*text != 0)
    {
        const size_t lineLength = strcspn(text, "\r\n");
        size_t n = lineLength < maximum ? lineLength : maximum;
        size_t skip = 0;
        // A cut line breaks at its last space within the piece (the space is dropped), so no word is
        // split; a word longer than a piece is cut where it must be.
        if (n < lineLength)
        {
            // The search starts at the character just after the piece, so a word that ends exactly
            // at the limit stays whole: "hello world" with limit 5 gives "hello" and "world", and
            // so does limit 8.
            size_t space = n;
            while (space > 0 && text[space] != ' ')
                --space;
            // Zero means no usable space; one at the very start is not taken, as it would give an
            // empty piece.
            if (space > 0)
            {
                n = space;
                skip = 1;
            }
        }
        const char* out;
        // Leaves room for the terminator; longer pieces, possible only with a limit above 1023,
        // use the heap string.
        if (n < sizeof piece)
        {
            memcpy(piece, text, n);
            piece[n] = 0;
            out = piece;
        }
        else
        {
            bigPiece.assign(text, n);
            out = bigPiece.c_str();
        }
        PrintToConsole("%s\n", out);
        text += n + skip;
        // True only when the line was printed to its end. The whole run of breaks is then passed
        // over, which drops empty lines between others; after a cut the rest of the line comes
        // next.
        if (n == lineLength)
        {
            while (*text == '\r' || *text == '\n')
                ++text;
        }
    }
}

namespace
{
// The key owns a copy of the text, because the history outlives the caller's buffer. Integers are
// compared first, so texts are compared only when both are equal.
struct LogOnceKey
{
    core::string message;
    uint32_t mode;
    int32_t instanceID;

    bool operator<(const LogOnceKey& o) const
    {
        if (instanceID != o.instanceID)
            return instanceID < o.instanceID;
        if (mode != o.mode)
            return mode < o.mode;
        return message < o.message;
    }
};

typedef std::set<LogOnceKey, std::less<LogOnceKey>, stl_allocator<LogOnceKey, kMemUtility>> LogOnceHistory;

// Guarded by a lock: any thread may report once (the loading thread does).
Mutex& LogOnceMutex()
{
    // Never deleted, so a thread that still reports while the process shuts down finds a live
    // lock.
    static Mutex* s_Mutex = new Mutex();
    return *s_Mutex;
}

LogOnceHistory& GetLogOnceHistory()
{
    // Kept for the life of the process like its lock, which callers must hold while using the
    // returned set.
    static LogOnceHistory* s_History = new LogOnceHistory();
    return *s_History;
}
} // namespace

// The lock covers only the history and is released before LogMessage, so a log callback can call
// this again without meeting a lock its own thread holds.
void LogMessageOnce(const char* message, uint32_t mode, int32_t instanceID)
{
    {
        Mutex::AutoLock lock(LogOnceMutex());
        LogOnceKey key{core::string(message ? message : "", strlen(message ? message : ""), kMemUtility), mode,
                       instanceID};
        // Insertion fails when text, mode and instance all match an earlier report. The same text
        // for another instance is a new key and is logged.
        if (!GetLogOnceHistory().insert(std::move(key)).second)
            return;
    }
    LogMessage(message, 0, "", 0, mode, instanceID);
}

// After this, messages already reported can be logged once more.
void ClearLogMessageOnceHistory()
{
    Mutex::AutoLock lock(LogOnceMutex());
    GetLogOnceHistory().clear();
}
