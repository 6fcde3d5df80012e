#pragma once
// The one log routine of the engine. Every error, warning and log line goes through LogMessage;
// plain console output that is no log entry goes through PrintToConsole.
#include <cstdint>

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
    kLogModeException = 0x20000,
    kLogModeNoStackTrace = 0x40000,
};

void LogMessage(const char* message, int errorNumber, const char* file, int line, uint32_t mode, int32_t instanceID);
void PrintToConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Engine call sites pass an empty file name and their own line number.
#define ErrorString(message) LogMessage((message), 0, "", __LINE__, kLogModeError, 0)
#define ErrorStringObject(message, instanceID) LogMessage((message), 0, "", __LINE__, kLogModeError, (instanceID))
#define WarningString(message) LogMessage((message), 0, "", __LINE__, kLogModeWarning, 0)
#define WarningStringObject(message, instanceID) LogMessage((message), 0, "", __LINE__, kLogModeWarning, (instanceID))
#define LogString(message) LogMessage((message), 0, "", __LINE__, kLogModeLog, 0)
#define AssertString(message) LogMessage((message), 0, "", __LINE__, kLogModeAssert, 0)
