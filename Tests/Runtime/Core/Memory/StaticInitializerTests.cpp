/*
 * Tests the table of static initialisers, the object holders registered in it and the command-line
 * lookup. The table tests go through EXPECT_EXIT: a child function fills the table, runs it,
 * checks the outcome and ends in _exit, so the parent sees only an exit status and stderr.
 * Callbacks append to g_Trace, whose text shows order as well as number of calls, while Counted
 * tracks how many objects are alive. The command-line test runs in the test process itself and
 * therefore saves and restores the arguments.
 */
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StaticInitializer.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Tests/Common/ChildCheck.h"
#include "Tests/Common/ConsoleCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

// The registry is process-wide, so its tests run in forked children and leave the test
// process's own table alone.
namespace
{
std::string g_Trace;

void Init(void* data)
{
    g_Trace += std::string("i") + static_cast<const char*>(data);
}
void Cleanup(void* data)
{
    g_Trace += std::string("c") + static_cast<const char*>(data);
}
void LateInit(void* data)
{
    g_Trace += std::string("i") + static_cast<const char*>(data);
}
// Adds an entry while the pass is still running, so the table grows under the loop that walks it.
// Order -100 would sort before the entries already run, yet in this pass it can only come after
// them.
void RegisteringInit(void* data)
{
    Init(data);
    RegisterStaticInitCleanup(&LateInit, &Cleanup, -100, const_cast<char*>("L"));
}

struct Counted
{
    static int s_Live;
    int value = 42;
    Counted() { ++s_Live; }
    ~Counted() { --s_Live; }
};
int Counted::s_Live = 0;

void OrderedRunsChild()
{
    // Start-up code may have registered entries already, so growth is measured from here: four
    // registrations below plus the one made by RegisteringInit give base + 5.
    const int base = GetStaticInitEntryCount();
    RegisterStaticInitCleanup(&Init, &Cleanup, 5, const_cast<char*>("5"));
    RegisterStaticInitCleanup(&RegisteringInit, &Cleanup, -1, const_cast<char*>("-1"));
    RegisterStaticInitCleanup(&Init, &Cleanup, 0, const_cast<char*>("0"));
    RegisterStaticInitCleanup(nullptr, &Cleanup, 3, const_cast<char*>("x"));
    g_Trace.clear();
    RunStaticInitializers();
    // Sorted, and the entry added by an initialiser runs in the same pass.
    CHILD_CHECK(g_Trace == "i-1i0i5iL");
    CHILD_CHECK(GetStaticInitEntryCount() == base + 5);
    g_Trace.clear();
    // Entries that have been initialised are skipped, so a repeated run adds nothing to the trace.
    RunStaticInitializers();
    CHILD_CHECK(g_Trace.empty());
    RunStaticCleanups();
    // Reverse of the final order; the entry without initialiser has its clean-up too.
    const std::string expected = "c5cxc0c-1cL"; // the second run sorted L (-100) to the front
    if (g_Trace != expected)
        fprintf(stderr, "trace: %s\n", g_Trace.c_str());
    CHILD_CHECK(g_Trace == expected);
    _exit(0);
}

void HolderChild()
{
    static StaticObjectHolder<Counted> later(kMemUtility, 16);
    static StaticObjectHolder<Counted> now(kMemDefault, 64);
    later.Register("LogMessages", nullptr, kCreateObjectOnInitialize, 0);
    now.Register("a name that is longer than thirty-one characters", "group", kCreateObjectNow, 0);
    CHILD_CHECK(!later.HasObject());
    CHILD_CHECK(now.HasObject() && now.Get()->value == 42);
    CHILD_CHECK(reinterpret_cast<uintptr_t>(now.Get()) % 64 == 0);
    // Names are cut to 31 characters, and a null group reads back as an empty string.
    CHILD_CHECK(std::string(now.GetName()) == "a name that is longer than thir");
    CHILD_CHECK(std::string(later.GetGroup()).empty());
    RunStaticInitializers();
    // Two and not three: the object created at registration is not built again by the run.
    CHILD_CHECK(later.HasObject() && Counted::s_Live == 2);
    RunStaticCleanups();
    CHILD_CHECK(!later.HasObject() && !now.HasObject() && Counted::s_Live == 0);
    _exit(0);
}

void OverfullChild()
{
    for (int i = GetStaticInitEntryCount(); i < kMaxStaticInitEntries; ++i)
        RegisterStaticInitCleanup(nullptr, nullptr, 0, nullptr);
    // Printed before the one registration too many, so the expected output proves that the earlier
    // ones all fitted.
    fprintf(stderr, "table full\n");
    RegisterStaticInitCleanup(nullptr, nullptr, 0, nullptr);
    _exit(0);
}
} // namespace

TEST(StaticInitializer, RunsInOrderAndCleansUpInReverse)
{
    EXPECT_EXIT(OrderedRunsChild(), ::testing::ExitedWithCode(0), "");
}

TEST(StaticInitializer, HoldersCreateAndDestroyTheirObjects)
{
    EXPECT_EXIT(HolderChild(), ::testing::ExitedWithCode(0), "");
}

TEST(StaticInitializer, The401stEntryEndsTheProcessWithAMessage)
{
    EXPECT_EXIT(OverfullChild(), ::testing::ExitedWithCode(255),
                "table full\nToo many static initialisers: the limit is 400 entries.");
}

TEST(CommandLine, SwitchesAreCaseInsensitiveAndValuesRunToTheNextSwitch)
{
    const int savedCount = GetCommandLineArgumentCount();
    const char* const* savedArguments = GetCommandLineArguments();
    const char* argv[] = {"/path/player", "-batchMode", "-debugallocator",    "1",    "x",
                          "-logFile",     "-",          "-stackTraceLogType", "-Full"};
    SetupCommandLine(9, argv);
    EXPECT_TRUE(HasCommandLineArgument("batchmode"));
    EXPECT_TRUE(HasCommandLineArgument("DEBUGALLOCATOR"));
    // Names match whole: "debug" is only a prefix of -debugallocator.
    EXPECT_FALSE(HasCommandLineArgument("debug"));
    EXPECT_FALSE(HasCommandLineArgument("path/player"));
    EXPECT_STREQ(GetFirstCommandLineValue("debugallocator"), "1");
    EXPECT_STREQ(GetFirstCommandLineValue("batchmode"), "");
    EXPECT_STREQ(GetFirstCommandLineValue("logfile"), "-"); // a lone dash is a value
    // -Full has text after its dash, so it is the next switch and not a value.
    EXPECT_STREQ(GetFirstCommandLineValue("stackTraceLogType"), "");
    EXPECT_STREQ(GetFirstCommandLineValue("missing"), "");
    // The earlier arguments go back before argv leaves scope, so later tests see them again.
    SetupCommandLine(savedCount, savedArguments);
}
