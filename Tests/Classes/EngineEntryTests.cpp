#include "Classes/EngineEntry.h"
#include "Classes/PlayerStartup.h"
#include "Classes/ShellServices.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Startup/EngineStaticInit.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Tests/Common/ChildCheck.h"
#include "Tests/Common/ScopedGlobal.h"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <vector>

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

// A stand-in screen manager and preferences store behind the shell seam.
struct FakeShell
{
    static std::vector<int>& Queued()
    {
        static std::vector<int> queued;
        return queued;
    }
    static int& Syncs()
    {
        static int syncs = 0;
        return syncs;
    }
    static int& Steps()
    {
        static int steps = 0;
        return steps;
    }
    // The message waiting for the next screen step: -1 none, 0 resume, 1 pause.
    static int& Pending()
    {
        static int pending = -1;
        return pending;
    }
};

class ShellSeam : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        FakeShell::Queued().clear();
        FakeShell::Syncs() = 0;
        FakeShell::Steps() = 0;
        FakeShell::Pending() = -1;
        ShellServiceHooks hooks{};
        hooks.queuePauseMessage = [](bool paused)
        {
            FakeShell::Queued().push_back(paused ? 1 : 0);
            FakeShell::Pending() = paused ? 1 : 0;
        };
        hooks.isPauseMessagePending = [](bool paused) { return FakeShell::Pending() == (paused ? 1 : 0); };
        hooks.syncPreferences = [] { ++FakeShell::Syncs(); };
        hooks.screenEventsStep = []
        {
            ++FakeShell::Steps();
            FakeShell::Pending() = -1;
        };
        SetShellServiceHooks(hooks);
    }
    void TearDown() override
    {
        SetPlayerPauseState(kPlayerRunning);
        SetShellServiceHooks(ShellServiceHooks{});
    }
};

TEST_F(ShellSeam, PauseHandShakeQueuesThroughTheScreenManagerAndSyncsPreferences)
{
    // Resigning queues OnApplicationPause(true) for the next frame's screen step...
    TarvoWillResignActive();
    EXPECT_EQ(FakeShell::Queued(), std::vector<int>{1});
    DeferredPlatformEventsStep();
    EXPECT_EQ(FakeShell::Steps(), 1) << "the screen manager's step runs in the deferred-events position";
    // ...and the pause that follows sends no second message (nothing else is queued or sent) and
    // writes the preferences.
    TarvoPause(true);
    EXPECT_EQ(FakeShell::Queued(), std::vector<int>{1});
    EXPECT_EQ(FakeShell::Syncs(), 1);

    // Becoming active while paused by the application queues OnApplicationPause(false).
    {
        const ScopedGlobal<int32_t> paused(&SetPlayerPauseState, kPlayerPausedByApplication, kPlayerRunning);
        TarvoDidBecomeActive();
        EXPECT_EQ(FakeShell::Queued(), (std::vector<int>{1, 0}));
        TarvoPause(false);
        EXPECT_EQ(FakeShell::Syncs(), 2);
    }
    // Resigning while the resume message still waits queues nothing either.
    TarvoWillResignActive();
    EXPECT_EQ(FakeShell::Queued(), (std::vector<int>{1, 0}));
}

TEST_F(ShellSeam, ActivationWhileRunningOrWithAPauseWaitingQueuesNothing)
{
    TarvoDidBecomeActive();
    EXPECT_TRUE(FakeShell::Queued().empty());
    SetPlayerPauseState(kPlayerPausedByApplication);
    FakeShell::Pending() = 1;
    TarvoDidBecomeActive();
    EXPECT_TRUE(FakeShell::Queued().empty());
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

int g_QuitHandlerCalls = 0;

TEST(EngineEntryDeathTest, AScriptQuitCleansUpThenCallsTheQuitHandler)
{
    EXPECT_EXIT(
        {
            auto* input = static_cast<InputManager*>(
                Object::Produce(TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
            CHILD_CHECK(input != nullptr);
            SetManagerByIndex(kInputManager, input);
            TarvoSetQuitHandler([] { g_QuitHandlerCalls += TarvoIsCleanedUp() ? 1 : 100; });
            TarvoPlayerLoopImpl(true);
            CHILD_CHECK(g_QuitHandlerCalls == 0); // no quit asked for
            input->SetShouldQuit(true);
            TarvoPlayerLoopImpl(true);
            CHILD_CHECK(g_QuitHandlerCalls == 1); // after the clean-up, once
            TarvoPlayerLoopImpl(true);
            CHILD_CHECK(g_QuitHandlerCalls == 1);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(EngineEntryDeathTest, StartUpFailuresPrintTheirTextAndExitWithOne)
{
    EXPECT_EXIT(TarvoFatalStartupError("engine intialization failed"), ::testing::ExitedWithCode(1), "");
    // Metal without its framework (the default setting): the device cannot be made and the start-up
    // ends before the engine's graphics half runs.
    EXPECT_EXIT(
        {
            TarvoSetSelectedRenderingAPI(4);
            TarvoInitApplicationGraphics(false);
            _exit(0);
        },
        ::testing::ExitedWithCode(1), "");
}

// An exception nothing catches, on a thread of its own: the runtime ends the process through the
// terminate handler with the exception still current.
void ThrowOnAThreadAfterTheShellEnvironment()
{
    dup2(2, 1); // the console writes to stdout; death tests read stderr
    InitShellEnvironment();
    std::thread([] { throw std::runtime_error("the reason"); }).join();
}

TEST(EngineEntryDeathTest, TheStartUpEnvironmentLogsAnUncaughtExceptionBeforeTheProcessEnds)
{
    EXPECT_EXIT(ThrowOnAThreadAfterTheShellEnvironment(), ::testing::KilledBySignal(SIGABRT),
                "Uncaught exception: .*runtime_error.*: the reason");
    // A handler installed before start-up still runs, after the line is logged.
    EXPECT_EXIT(
        {
            std::set_terminate(
                []
                {
                    std::fputs("earlier handler\n", stderr);
                    _exit(3);
                });
            ThrowOnAThreadAfterTheShellEnvironment();
        },
        ::testing::ExitedWithCode(3), "Uncaught exception: .*: the reason.*earlier handler");
}
} // namespace
