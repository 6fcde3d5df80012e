/*
 * Replaces the process-wide command line with hand-made argument arrays and checks how switches
 * are found, how their values are gathered and which runs count as normal. The fixture notes the
 * arguments in force when it is constructed and TearDown puts them back, so a test body can set up
 * new ones as often as it likes.
 */
#include "Runtime/Core/Utilities/CommandLine.h"

#include <gtest/gtest.h>

namespace
{
// The command line is process-wide: each test puts the test main's back.
class CommandLineTest : public ::testing::Test
{
  protected:
    void TearDown() override { SetupCommandLine(m_Argc, m_Argv); }
    int m_Argc = GetCommandLineArgumentCount();
    const char* const* m_Argv = GetCommandLineArguments();
};

TEST_F(CommandLineTest, SwitchesMatchWithoutCaseAndValuesRunToTheNextSwitch)
{
    // The values of -x run from index 2 up to -y at index 5, giving three. -BATCHMODE comes last,
    // so it is found but has no values.
    const char* argv[] = {"player", "-x", "a", "-", "b", "-y", "c", "-BATCHMODE"};
    SetupCommandLine(8, argv);
    EXPECT_TRUE(HasCommandLineArgument("batchmode"));
    EXPECT_TRUE(HasCommandLineArgument("X"));
    EXPECT_FALSE(HasCommandLineArgument("z"));
    const char* values[4] = {};
    ASSERT_EQ(GetCommandLineValues("x", values, 4), 3);
    EXPECT_STREQ(values[0], "a");
    EXPECT_STREQ(values[1], "-") << "a lone dash is a value";
    EXPECT_STREQ(values[2], "b");
    EXPECT_EQ(GetCommandLineValues("x", values, 2), 2) << "never more than asked for";
    EXPECT_EQ(GetCommandLineValues("batchmode", values, 4), 0);
    EXPECT_EQ(GetCommandLineValues("z", values, 4), 0);
    EXPECT_STREQ(GetFirstCommandLineValue("y"), "c");
    EXPECT_TRUE(IsNormalPlayerRun());
}

TEST_F(CommandLineTest, TestAndAutomationRunsAreNotNormalRuns)
{
    for (const char* flag : {"-runTests", "-RUNEDITORTESTS", "-automated"})
    {
        const char* argv[] = {"player", flag};
        SetupCommandLine(2, argv);
        EXPECT_FALSE(IsNormalPlayerRun()) << flag;
    }
}
} // namespace
