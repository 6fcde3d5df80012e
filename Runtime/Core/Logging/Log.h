#pragma once
// The one log routine of the engine. Every error, warning and log line goes through LogMessage;
// plain console output that is no log entry goes through PrintToConsole.
#include <cstdarg>
#include <cstdint>

namespace core
{
class basic_string;
}

// Mode flags used by engine callers (the log type follows from the mode bits).
enum LogModeFlags : uint32_t
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeErrorConsole3 = 0x804,
    kLogModeErrorNoReport = 0x11,
    kLogModeFatalError = 0x8011,
    kLogModeWarning = 0x200,
    kLogModeNoLocationLine = 0x4000,
    kLogModeException = 0x20000,
    kLogModeNoStackTrace = 0x40000,
};

enum LogType
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
};

enum StackTraceLogType
{
    kStackTraceLogNone = 0,
    kStackTraceLogScriptOnly = 1,
    kStackTraceLogFull = 2,
};

enum
{
    kStackTraceLogTypeCount = 6
};

// Console types passed to WriteToConsole and the console hook.
enum
{
    kConsoleTypePrint = 5
};

struct LogEntry
{
    const char* message;
    const char* processedStackTrace; // handed to the log-message callbacks; null or empty when none
    const char* stackTrace;          // printed on the console; null when absent
    int32_t errorNumber;
    const char* file;
    int32_t line;
    uint32_t mode;
    int32_t instanceID;
};

// Returns with bit 0 set to let the console copy go ahead, clear when the hook consumed it.
typedef int (*ConsoleHook)(int consoleType, const char* format, va_list args);
typedef void (*StackTraceProvider)(const core::basic_string& message, core::basic_string& processedStackTrace,
                                   core::basic_string& stackTrace, int errorNumber, core::basic_string& file,
                                   int32_t* line, uint32_t mode, int32_t instanceID);

void LogMessage(const char* message, int errorNumber, const char* file, int line, uint32_t mode, int32_t instanceID);
// LogMessage with a printf-style message (cut at 10240 bytes).
void LogMessageFormat(const char* file, int line, uint32_t mode, int32_t instanceID, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void DefaultLogHandler(const LogEntry& entry);
void WriteToConsole(int consoleType, const char* format, va_list args);
void PrintToConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Console output that reports a failure: standard error instead of standard output.
void PrintErrorToConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Wall-clock timings in the log ("UnloadTime: ..."): on by default; runs on a fixed frame clock turn
// them off so that the same replay gives the same log.
void SetLogTimings(bool show);
bool LogTimings();
// Prints a long text line by line; a line longer than maxLineLength (-1: 1023) is cut at its last
// space that fits.
void PrintLinesToConsole(const char* text, int maxLineLength);

LogType LogTypeFromMode(uint32_t mode);
int ConsoleTypeFromMode(uint32_t mode);

void SetConsoleHook(ConsoleHook hook);
ConsoleHook GetConsoleHook();
void SetStackTraceProvider(StackTraceProvider provider);
StackTraceProvider GetStackTraceProvider();
void SetAllStackTraceLogTypes(int value);
void SetStackTraceLogType(int logType, int value);
int GetStackTraceLogType(int logType);
// The "-stackTraceLogType" value: "None" 0, "ScriptOnly" 1, "Full" 2 (exact, case-sensitive).
// Any other value answers -1 and changes nothing.
int ParseStackTraceLogType(const char* value);
// Applies a "-stackTraceLogType" value to all six settings; false (nothing changed) when unknown.
bool ApplyStackTraceLogTypeArgument(const char* value);
// Start-up: applies "-stackTraceLogType <value>" from the stored command line, when present.
void ApplyStackTraceLogTypeCommandLine();

// Logs each (message, mode, instance ID) once, with an empty file and line 0.
void LogMessageOnce(const char* message, uint32_t mode, int32_t instanceID);
void ClearLogMessageOnceHistory();

// Engine call sites pass their own file name (no folders: the same on every machine) and line.
#define ErrorString(message) LogMessage((message), 0, __FILE_NAME__, __LINE__, kLogModeError, 0)
#define ErrorStringObject(message, instanceID)                                                                         \
    LogMessage((message), 0, __FILE_NAME__, __LINE__, kLogModeError, (instanceID))
#define WarningString(message) LogMessage((message), 0, __FILE_NAME__, __LINE__, kLogModeWarning, 0)
#define WarningStringObject(message, instanceID)                                                                       \
    LogMessage((message), 0, __FILE_NAME__, __LINE__, kLogModeWarning, (instanceID))
#define LogString(message) LogMessage((message), 0, __FILE_NAME__, __LINE__, kLogModeLog, 0)
#define LogStringObject(message, instanceID)                                                                           \
    LogMessage((message), 0, __FILE_NAME__, __LINE__, kLogModeLog, (instanceID))
#define AssertString(message) LogMessage((message), 0, __FILE_NAME__, __LINE__, kLogModeAssert, 0)
#define ErrorStringOnce(message) LogMessageOnce((message), kLogModeError, 0)
// printf-style forms: ErrorFormat("Cannot open '%s'", path).
#define ErrorFormat(...) LogMessageFormat(__FILE_NAME__, __LINE__, kLogModeError, 0, __VA_ARGS__)
#define ErrorFormatObject(instanceID, ...)                                                                             \
    LogMessageFormat(__FILE_NAME__, __LINE__, kLogModeError, (instanceID), __VA_ARGS__)
#define WarningFormat(...) LogMessageFormat(__FILE_NAME__, __LINE__, kLogModeWarning, 0, __VA_ARGS__)
#define WarningFormatObject(instanceID, ...)                                                                           \
    LogMessageFormat(__FILE_NAME__, __LINE__, kLogModeWarning, (instanceID), __VA_ARGS__)
#define LogFormat(...) LogMessageFormat(__FILE_NAME__, __LINE__, kLogModeLog, 0, __VA_ARGS__)
#define WarningStringOnce(message) LogMessageOnce((message), kLogModeWarning, 0)
