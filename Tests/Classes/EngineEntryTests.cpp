#include "Classes/EngineEntry.h"
#include "Classes/PlayerStartup.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Startup/EngineStaticInit.h"
#include "Tests/Common/ChildCheck.h"

#include <gtest/gtest.h>

namespace
{
int g_LowMemoryCalls = 0;
int g_QuitCalls = 0;

TEST(EngineEntry, TimeSinceStartupNeverGoesBack)
{
    TarvoInitStartupTime();
    double previous = TarvoTimeSinceStartup();
    EXPECT_GE(previous, 0.0);
    for (int i = 0; i < 10000; ++i)
    {
        const double now = TarvoTimeSinceStartup();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(EngineEntry, OrientationRulesOfTheStartUp)
{
    EXPECT_EQ(TarvoAutorotationMask(true, true, true, true), 15);
    EXPECT_EQ(TarvoAutorotationMask(false, false, true, false), 8);
    EXPECT_EQ(TarvoAutorotationMask(false, false, false, true), 4);
    EXPECT_EQ(TarvoAutorotationMask(false, true, false, false), 2);
    const std::pair<int, int> requests[] = {{0, 1}, {1, 2}, {2, 4}, {3, 3}, {4, 5}, {5, 0}, {-1, 0}, {99, 0}};
    for (auto [setting, request] : requests)
        EXPECT_EQ(TarvoStartupOrientationRequest(setting), request) << setting;
}

TEST(EngineEntry, LowMemoryReachesItsCallbacks)
{
    g_LowMemoryCalls = 0;
    auto count = [] { ++g_LowMemoryCalls; };
    GetGlobalCallbacks().lowMemory.Register(count);
    TarvoLowMemory();
    TarvoLowMemory();
    GetGlobalCallbacks().lowMemory.Unregister(count);
    EXPECT_EQ(g_LowMemoryCalls, 2);
}

TEST(EngineEntry, TheTestMainRanTheSharedStaticStartUp)
{
    EXPECT_TRUE(IsEngineStaticInitialized());
    const char* argv[] = {"again"};
    EngineStaticInitialize(1, argv); // a second call changes nothing
    EXPECT_TRUE(IsEngineStaticInitialized());
}

TEST(EngineEntryDeathTest, CleanUpRunsOnceWhenQuitIsRequestedTwice)
{
    // The clean-up ends the memory manager: it runs in a child.
    EXPECT_EXIT(
        {
            g_QuitCalls = 0;
            GetGlobalCallbacks().playerQuit.Register([] { ++g_QuitCalls; });
            CHILD_CHECK(!TarvoIsCleanedUp());
            TarvoCleanup();
            CHILD_CHECK(TarvoIsCleanedUp());
            CHILD_CHECK(!IsEngineStaticInitialized());
            TarvoCleanup();
            TarvoPlayerLoopImpl(true); // a frame after the clean-up does nothing
            CHILD_CHECK(g_QuitCalls == 1);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(EngineEntryDeathTest, StartUpFailuresPrintTheirTextAndExitWithOne)
{
    EXPECT_EXIT(TarvoFatalStartupError("engine intialization failed"), ::testing::ExitedWithCode(1), "");
}
} // namespace
