/*
 * Sends reports through the logging functions and checks the exact text, console type and stream
 * they end up with. In most tests a hook formats each console write and stores it in g_Writes, and
 * the value it returns, g_HookResult, decides whether standard output gets a copy. Stack-trace
 * settings, the trace provider and the history of once-only messages outlive a single test, so the
 * LogTest fixture puts them back to known values. Callbacks, hooks and providers that log
 * themselves are tested for recursion, and the tests without the fixture set up and restore what
 * they need on their own.
 */
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
struct ConsoleWrite
{
    int type;
    // The unexpanded pattern is kept beside the text, so a test can tell a bare line from a report
    // with a location.
    std::string format;
    std::string text;
};

std::vector<ConsoleWrite> g_Writes;
// 0 keeps the text off standard output and 1 lets the copy through, as
// HookResultDecidesStandardOutputCopy shows.
int g_HookResult = 0;

int RecordingHook(int consoleType, const char* format, va_list args)
{
    va_list copy;
    // The first vsnprintf only measures, but it uses up the list it reads. It gets a copy so that
    // args is still unread for the second call.
    va_copy(copy, args);
    const int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(static_cast<size_t>(n), '\0');
    // The size includes the terminating null, which lands on the string's own terminator at
    // data()[n]; passing size() alone would lose the last character.
    vsnprintf(text.data(), text.size() + 1, format, args);
    g_Writes.push_back({consoleType, format, text});
    return g_HookResult;
}

class LogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_Writes.clear();
        g_HookResult = 0;
        // All types go to 1, the value of "ScriptOnly", and plain logs then to 0, "None". The
        // order matters, since the first call would overwrite the second.
        SetAllStackTraceLogTypes(1);
        SetStackTraceLogType(kLogTypeLog, 0);
    }
    void TearDown() override
    {
        // The settings belong to the process, so a provider or level left here would change the
        // text that later tests see.
        SetStackTraceProvider(nullptr);
        SetAllStackTraceLogTypes(1);
        SetStackTraceLogType(kLogTypeLog, 0);
        ClearLogMessageOnceHistory();
    }
    // As a fixture member it is in place before SetUp runs and lasts until after TearDown.
    const ScopedConsoleHook m_Hook{RecordingHook};
};

TEST_F(LogTest, ConsoleFormatOfEngineReports)
{
    LogMessage("X", 0, "", 100, kLogModeError, 0);
    ASSERT_EQ(1u, g_Writes.size());
    EXPECT_EQ("%s %s(%sFilename: %s Line: %i)%s", g_Writes[0].format);
    // The pattern is filled with "X\n", "\n", an empty error part, an empty file name, 100 and
    // "\n\n". The empty file name leaves two spaces after "Filename:". In the next report the
    // error number 7 fills the third place with "Error: 7 ".
    EXPECT_EQ("X\n \n(Filename:  Line: 100)\n\n", g_Writes[0].text);
    EXPECT_EQ(0, g_Writes[0].type);

    LogMessage("X", 7, "", 100, kLogModeError, 0);
    EXPECT_EQ("X\n \n(Error: 7 Filename:  Line: 100)\n\n", g_Writes[1].text);

    LogMessage("plain", 0, "", 5, kLogModeLog, 0);
    EXPECT_EQ("%s\n", g_Writes[2].format);
    EXPECT_EQ("plain\n", g_Writes[2].text);
    EXPECT_EQ(3, g_Writes[2].type);

    LogMessage("careful", 0, "", 9, kLogModeWarning, 0);
    EXPECT_EQ("careful\n \n(Filename:  Line: 9)\n\n", g_Writes[3].text);
    EXPECT_EQ(2, g_Writes[3].type);
}

TEST_F(LogTest, StackTraceSettings)
{
    SetStackTraceLogType(kLogTypeWarning, 0);
    // Both modes count as kLogTypeWarning, yet with traces off only 0x1000 is reduced to the bare
    // message. Mode 0x200, which has console type 2, keeps its location.
    LogMessage("w", 0, "", 1, 0x1000, 0);
    LogMessage("w", 0, "", 1, 0x200, 0);
    ASSERT_EQ(2u, g_Writes.size());
    EXPECT_EQ("w\n", g_Writes[0].text);
    EXPECT_EQ("w\n \n(Filename:  Line: 1)\n\n", g_Writes[1].text);

    SetStackTraceLogType(kLogTypeError, 2);
    LogMessage("e", 0, "", 2, kLogModeError, 0);
    EXPECT_EQ("e\nStacktrace is not supported on this platform. \n(Filename:  Line: 2)\n\n", g_Writes[2].text);
    // Errors are still set to 2, but with bit 0x40000 in the mode the trace is left out and only
    // the location remains.
    LogMessage("e", 0, "", 3, 0x40001, 0);
    EXPECT_EQ("e\n \n(Filename:  Line: 3)\n\n", g_Writes[3].text);
}

TEST_F(LogTest, StackTraceLogTypeArgument)
{
    EXPECT_FALSE(ApplyStackTraceLogTypeArgument("full"));
    // The rejected word changed nothing: errors still have the 1 from SetUp. The names are
    // case-sensitive, so "full" is not "Full".
    EXPECT_EQ(1, GetStackTraceLogType(kLogTypeError));
    EXPECT_TRUE(ApplyStackTraceLogTypeArgument("Full"));
    for (int i = 0; i < kStackTraceLogTypeCount; ++i)
        EXPECT_EQ(2, GetStackTraceLogType(i));
    EXPECT_TRUE(ApplyStackTraceLogTypeArgument("None"));
    EXPECT_EQ(0, GetStackTraceLogType(kLogTypeException));
    LogMessage("quiet", 0, "", 1, kLogModeError, 0);
    EXPECT_EQ("quiet\n", g_Writes.back().text);
    EXPECT_TRUE(ApplyStackTraceLogTypeArgument("ScriptOnly"));
    EXPECT_EQ(1, GetStackTraceLogType(kLogTypeLog));
    EXPECT_EQ(-1, ParseStackTraceLogType("Bogus"));
}

TEST_F(LogTest, StackTraceLogTypeFromCommandLine)
{
    static const char* const full[] = {"player", "-batchmode", "-stackTraceLogType", "Full"};
    SetupCommandLine(4, full);
    ApplyStackTraceLogTypeCommandLine();
    EXPECT_EQ(2, GetStackTraceLogType(kLogTypeLog));
    static const char* const lower[] = {"player", "-stackTraceLogType", "none"};
    SetupCommandLine(3, lower);
    ApplyStackTraceLogTypeCommandLine(); // case-sensitive value: nothing changes
    EXPECT_EQ(2, GetStackTraceLogType(kLogTypeLog));
    static const char* const none[] = {"player", "-STACKTRACELOGTYPE", "None"};
    SetupCommandLine(3, none);
    ApplyStackTraceLogTypeCommandLine(); // case-insensitive switch
    EXPECT_EQ(0, GetStackTraceLogType(kLogTypeError));
    static const char* const empty[] = {"player"}; // the store keeps the pointer
    // The fixture does not reset the command line, so the test ends with one that has no switch
    // for later tests to pick up.
    SetupCommandLine(1, empty);
}

TEST(LogModes, TypeAndConsoleTypeFromMode)
{
    struct Case
    {
        uint32_t mode;
        LogType type;
        int console;
    };
    // Log type and console type are worked out separately and can disagree. Mode 0x4 alone is a
    // plain log on console 3; 0x804 adds a bit that makes it an error but leaves it on console 3.
    // Mode 0 is a plain log, yet its console type is 0.
    const Case cases[] = {
        {0x1, kLogTypeError, 0},      {0x11, kLogTypeError, 0},        {0x8011, kLogTypeError, 0},
        {0x2, kLogTypeAssert, 1},     {0x4, kLogTypeLog, 3},           {0x804, kLogTypeError, 3},
        {0x200, kLogTypeWarning, 2},  {0x20001, kLogTypeException, 0}, {0x1000, kLogTypeWarning, 0},
        {0x100000, kLogTypeError, 0}, {0x200000, kLogTypeAssert, 1},   {0, kLogTypeLog, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.type, LogTypeFromMode(c.mode)) << std::hex << c.mode;
        EXPECT_EQ(c.console, ConsoleTypeFromMode(c.mode)) << std::hex << c.mode;
    }
}

int g_CallbackCalls = 0;
std::string g_CallbackMessage;
void LoggingCallback(const char* message, const char*, int logType, bool onMainThread)
{
    ++g_CallbackCalls;
    g_CallbackMessage = message;
    EXPECT_EQ(kLogTypeError, logType);
    EXPECT_TRUE(onMainThread);
    // Logs while a report is still being delivered. If this reached the callbacks again, the
    // function would call itself without end.
    LogMessage("from inside the callback", 0, "", 1, kLogModeError, 0);
}

TEST_F(LogTest, CallbackThatLogsProducesNoSecondEntry)
{
    g_CallbackCalls = 0;
    GetGlobalCallbacks().logMessage.Register(LoggingCallback);
    LogMessage("outer", 0, "", 1, kLogModeError, 0);
    // Unregistered before the checks, because a failing ASSERT_EQ leaves the test at once and the
    // callback would stay registered for later ones.
    GetGlobalCallbacks().logMessage.Unregister(LoggingCallback);
    EXPECT_EQ(1, g_CallbackCalls);
    EXPECT_EQ("outer", g_CallbackMessage);
    // Only "outer" was written: the report made inside the callback reached neither the callback
    // nor the console.
    ASSERT_EQ(1u, g_Writes.size());
    // The guard is released afterwards.
    LogMessage("next", 0, "", 1, kLogModeLog, 0);
    EXPECT_EQ(2u, g_Writes.size());
}

int HookThatLogs(int consoleType, const char* format, va_list args)
{
    // Records first, so g_Writes shows how often the hook ran even though the report below is
    // dropped.
    RecordingHook(consoleType, format, args);
    LogMessage("again", 0, "", 1, kLogModeError, 0);
    return 0;
}

TEST_F(LogTest, HookThatLogsDoesNotRecurse)
{
    const ScopedConsoleHook logging(HookThatLogs);
    LogMessage("once", 0, "", 1, kLogModeError, 0);
    EXPECT_EQ(1u, g_Writes.size());
}

TEST_F(LogTest, HookResultDecidesStandardOutputCopy)
{
    StdoutCapture out;
    g_HookResult = 0;
    PrintToConsole("hidden %d\n", 1);
    g_HookResult = 1;
    PrintToConsole("shown %d\n", 2);
    // The hook saw both prints, as the two entries in g_Writes show, but only the one it answered
    // with 1 was copied to standard output.
    EXPECT_EQ("shown 2\n", out.Text());
    ASSERT_EQ(2u, g_Writes.size());
    EXPECT_EQ(kConsoleTypePrint, g_Writes[0].type);
}

void Provider(const core::string& message, core::string& processed, core::string& trace, int, core::string& file,
              int32_t* line, uint32_t, int32_t)
{
    // This text does not reach the console line checked below, which still starts with the message
    // "boom".
    processed = "processed";
    trace = core::string("at ") + message;
    file = "Script.cs";
    *line = 77;
}

TEST_F(LogTest, ScriptOnlyUsesTheProvider)
{
    SetStackTraceProvider(Provider);
    LogMessage("boom", 0, "", 1, kLogModeError, 0);
    // The provider's file and line replace the empty name and the 1 passed to LogMessage, and its
    // trace stands between message and location.
    EXPECT_EQ("boom\nat boom \n(Filename: Script.cs Line: 77)\n\n", g_Writes[0].text);
}

int g_ProviderCalls = 0;
void LoggingProvider(const core::string&, core::string&, core::string& trace, int, core::string&, int32_t*, uint32_t,
                     int32_t)
{
    ++g_ProviderCalls;
    LogMessage("provider trouble", 0, "", 2, kLogModeWarning, 0);
    trace = "trace";
}

TEST_F(LogTest, ProviderThatLogsDoesNotRecurse)
{
    g_ProviderCalls = 0;
    SetStackTraceProvider(LoggingProvider);
    LogMessage("outer", 0, "", 1, kLogModeError, 0);
    EXPECT_EQ(1, g_ProviderCalls);
    // The provider runs before the outer report is written, so its own warning comes first. That
    // warning has no trace, because the provider is not entered a second time while it is running.
    ASSERT_EQ(2u, g_Writes.size());
    EXPECT_EQ("provider trouble\n \n(Filename:  Line: 2)\n\n", g_Writes[0].text);
    EXPECT_EQ("outer\ntrace \n(Filename:  Line: 1)\n\n", g_Writes[1].text);
}

TEST_F(LogTest, PrintLinesToConsole)
{
    PrintLinesToConsole("\r\nab\r\n\r\ncd", -1);
    // Line ends of the form \r\n are stripped and empty lines give no write, so the leading and
    // the doubled break leave just two entries.
    ASSERT_EQ(2u, g_Writes.size());
    EXPECT_EQ("ab\n", g_Writes[0].text);
    EXPECT_EQ("cd\n", g_Writes[1].text);

    g_Writes.clear();
    std::string longLine(2500, 'q');
    PrintLinesToConsole(longLine.c_str(), -1);
    // Each write holds at most 1024 characters including its newline. The 2500 letters have no
    // space to break at and split into 1023, 1023 and 454, giving sizes of 1024, 1024 and 455.
    ASSERT_EQ(3u, g_Writes.size());
    EXPECT_EQ(1024u, g_Writes[0].text.size());
    EXPECT_EQ(1024u, g_Writes[1].text.size());
    EXPECT_EQ(455u, g_Writes[2].text.size());

    // Words are never cut: a line breaks at its last space that fits, and the space goes.
    g_Writes.clear();
    std::string words;
    // 300 words of 12 characters with single spaces between them make 3899 characters. A line
    // takes 78 words, 78 * 13 - 1 = 1013 characters, as one more would pass 1023; that gives four
    // lines.
    for (int i = 0; i < 300; ++i)
        words += "GL_EXT_word" + std::to_string(i % 10) + " ";
    words.pop_back();
    PrintLinesToConsole(words.c_str(), -1);
    ASSERT_GE(g_Writes.size(), 4u);
    std::string joined;
    for (const ConsoleWrite& w : g_Writes)
    {
        EXPECT_LE(w.text.size(), 1024u);
        EXPECT_EQ(0u, w.text.find("GL_EXT_word")) << w.text.substr(0, 20);
        // Puts the space lost at each break back in place of the newline, so the joined text must
        // equal the input exactly.
        joined += w.text.substr(0, w.text.size() - 1) + " ";
    }
    joined.pop_back();
    EXPECT_EQ(words, joined);
}

TEST(LogStreams, FailuresGoToStandardErrorAndTheRestToStandardOutput)
{
    // With no hook set, the reports go to the real output streams, which is what this test
    // compares.
    const ScopedConsoleHook noHook(nullptr);
    // There is no fixture here to reset the levels, so they are saved by hand and put back before
    // the checks.
    const int saved[kStackTraceLogTypeCount] = {GetStackTraceLogType(0), GetStackTraceLogType(1),
                                                GetStackTraceLogType(2), GetStackTraceLogType(3),
                                                GetStackTraceLogType(4), GetStackTraceLogType(5)};
    SetAllStackTraceLogTypes(0);
    // Text still sitting in the buffers would otherwise be written after the capture starts and be
    // counted as part of it.
    fflush(stdout);
    fflush(stderr);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    LogMessage("an error", 0, "", 1, kLogModeError, 0);
    LogMessage("a console-3 error", 0, "", 1, kLogModeErrorConsole3, 0);
    LogMessage("a warning", 0, "", 1, kLogModeWarning, 0);
    LogMessage("an assert", 0, "", 1, kLogModeAssert, 0);
    LogMessage("a log line", 0, "", 1, kLogModeLog, 0);
    PrintToConsole("a print\n");
    PrintErrorToConsole("a failed print\n");
    const std::string errors = ::testing::internal::GetCapturedStderr();
    const std::string output = ::testing::internal::GetCapturedStdout();
    for (int i = 0; i < kStackTraceLogTypeCount; ++i)
        SetStackTraceLogType(i, saved[i]);
    // A warning keeps its location line whatever the stack-trace setting says.
    EXPECT_EQ("an error\na console-3 error\na warning\n \n(Filename:  Line: 1)\n\nan assert\na failed print\n", errors);
    EXPECT_EQ("a log line\na print\n", output);
}

TEST(LogLocation, CallSitesNameTheirFileWithoutFolders)
{
    // This test runs without the fixture, so it clears the shared record and hook result itself.
    g_Writes.clear();
    g_HookResult = 0;
    const ScopedConsoleHook hook(RecordingHook);
    WarningString("w");
    ErrorFormat("e%d", 1);
    ASSERT_EQ(2u, g_Writes.size());
    // The line number is left open, so edits further up do not break the test; the match also
    // fails if a folder stands before the name.
    EXPECT_NE(std::string::npos, g_Writes[0].text.find("(Filename: LogTests.cpp Line: ")) << g_Writes[0].text;
    EXPECT_NE(std::string::npos, g_Writes[1].text.find("(Filename: LogTests.cpp Line: ")) << g_Writes[1].text;
    g_Writes.clear();
}

TEST_F(LogTest, LogOnce)
{
    LogMessageOnce("only once", kLogModeError, 0);
    LogMessageOnce("only once", kLogModeError, 0);
    EXPECT_EQ(1u, g_Writes.size());
    EXPECT_EQ("only once\n \n(Filename:  Line: 0)\n\n", g_Writes[0].text);
    // The message text alone does not decide what is a repeat: another third argument or another
    // mode counts as new, so these two calls bring the total from 1 to 3.
    LogMessageOnce("only once", kLogModeError, 5);
    LogMessageOnce("only once", kLogModeWarning, 0);
    EXPECT_EQ(3u, g_Writes.size());
    // Forgetting the history makes the very first message new again, which gives the fourth write.
    ClearLogMessageOnceHistory();
    LogMessageOnce("only once", kLogModeError, 0);
    EXPECT_EQ(4u, g_Writes.size());
}

TEST_F(LogTest, LongMessagesAreNotCut)
{
    std::string big(5000, 'm');
    LogMessage(big.c_str(), 0, "", 1, kLogModeLog, 0);
    LogMessage(big.c_str(), 0, "", 1, kLogModeError, 0);
    ASSERT_EQ(2u, g_Writes.size());
    EXPECT_EQ(big + "\n", g_Writes[0].text);
    EXPECT_EQ(big + "\n \n(Filename:  Line: 1)\n\n", g_Writes[1].text);
}
} // namespace

namespace
{
TEST_F(LogTest, FormattedReportsKeepModeLineAndInstance)
{
    ErrorFormat("cannot open '%s' (%d)", "a.assets", 7);
    // Names the line of the ErrorFormat call directly above, so nothing may be put between the two
    // statements.
    const int line = __LINE__ - 1;
    WarningFormatObject(42, "%s", "careful");
    ASSERT_EQ(2u, g_Writes.size());
    EXPECT_EQ("cannot open 'a.assets' (7)\n \n(Filename: LogTests.cpp Line: " + std::to_string(line) + ")\n\n",
              g_Writes[0].text);
    EXPECT_EQ(0, g_Writes[0].type);
    EXPECT_EQ(2, g_Writes[1].type);

    const std::string longText(20000, 'x');
    LogFormat("%s", longText.c_str());
    ASSERT_EQ(3u, g_Writes.size());
    EXPECT_EQ(10239u + 1u, g_Writes[2].text.size()) << "cut at the buffer, plus the newline";
}

#ifndef NDEBUG
TEST(AssertDeathTest, FailedInvariantAbortsWithItsCondition)
{
    int value = 3;
    // EXPECT_DEATH runs the statement in a child process and matches the pattern against its
    // standard error, so the abort does not end the test run. The assertion below holds and simply
    // continues in this process.
    EXPECT_DEATH(TARVO_ASSERT_MSG(value == 4, "value must be four"), "value == 4: value must be four");
    TARVO_ASSERT(value == 3);
}
#endif
} // namespace
