/*
 * Drives a TarvoAppController through launch, activation, display ticks, resigning and termination
 * with the engine replaced by a recorder, and compares the recorded call order. FakeCalls fills
 * the controller's call table with lambdas that have no captures and reach the test's state
 * through g_Fake, which therefore has to point at a live FakeEngine whenever the controller runs.
 * Host keeps scheduled tasks in a list, so the engine's start happens when a test runs the task by
 * hand. Further tests check orientation changes, status bar answers and launch picture names, and
 * the last one runs the real clean-up in a child process.
 */
#include "Classes/App/AppController.h"
#include "Classes/App/Orientation.h"
#include "Classes/App/SplashScreen.h"
#include "Classes/EngineEntry.h"
#include "Platform/Metal/Metal.h"
#include "Platform/Settings/PlatformSettings.h"
#include "Platform/UIKit/LocalNotification.h"
#include "Platform/UIKit/UIKit.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Tests/Common/ChildCheck.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/TemporaryFolder.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// The engine as a recorder: every call the controller makes, in order.
struct FakeEngine
{
    std::vector<std::string> calls;
    // The APIs the build lists, in order of preference; `available` holds those whose probe
    // succeeds. The two are separate so that a listed API can fail its probe.
    std::vector<int> candidates;
    std::vector<int> available;
    // -1 shows that the controller has not reported a selection; a selection that found nothing
    // reports 0.
    int selected = -1;
    bool paused = false;
    int targetFrameRate = -1;
    int backgroundBehavior = 0;
    bool moviePlaying = false;
    // Counts playerLoop calls, so it also includes the extra frame run on resigning.
    int frames = 0;
    bool quitInNextFrame = false;
    UIView* view = nullptr;
    // 0 means no pending request; clearOrientationRequest puts it back to 0, which lets a test see
    // that a request was consumed.
    int request = 0;
    int surfaces = 0;
    bool surfaceOutdated = false; // what the main surface's comparison answers
    std::vector<std::string> screen;
    double mediaSeconds = 0.0;
};
// Set by the fixture for each test. A test that points it at an engine of its own has to point it
// back before that engine is gone for good.
FakeEngine* g_Fake = nullptr;

void Note(const char* what)
{
    g_Fake->calls.emplace_back(what);
}

AppControllerCalls FakeCalls()
{
    AppControllerCalls c;
    c.initApplicationNoGraphics = [](const char*) { Note("initNoGraphics"); };
    c.selectRenderingAPIs = [](int max, int* out)
    {
        // Fills at most `max` entries and returns how many were written, so a longer candidate
        // list is cut rather than overrunning `out`.
        int n = 0;
        for (int api : g_Fake->candidates)
            if (n < max)
                out[n++] = api;
        return n;
    };
    c.setSelectedRenderingAPI = [](int api) { g_Fake->selected = api; };
    c.probeRenderingAPI = [](int api)
    {
        // Noted before the lookup, so failed probes appear in the record as well and a test can
        // check the order of the attempts.
        g_Fake->calls.push_back("probe " + std::to_string(api));
        for (int a : g_Fake->available)
            if (a == api)
                return true;
        return false;
    };
    c.initApplicationGraphics = [](bool) { Note("initGraphics"); };
    c.loadApplication = [] { Note("load"); };
    c.setApplicationFocus = [](bool f) { Note(f ? "focus true" : "focus false"); };
    c.repaint = [] { Note("repaint"); };
    c.updateInput = [] { Note("input"); };
    c.playerLoop = []
    {
        Note("loop");
        // The frame is counted before the quit, and OnEngineQuit is called from inside the player
        // loop, so the controller has to cope with quitting in the middle of its own frame.
        ++g_Fake->frames;
        if (g_Fake->quitInNextFrame)
            TarvoAppController::Current()->OnEngineQuit();
    };
    c.pause = [](bool p)
    {
        Note(p ? "pause true" : "pause false");
        // The state is kept as well as noted, because isPaused answers from it when the controller
        // later resigns or becomes active.
        g_Fake->paused = p;
    };
    c.isPaused = [] { return g_Fake->paused; };
    c.willResignActive = [] { Note("willResign"); };
    c.didBecomeActive = [] { Note("didBecomeActive"); };
    c.lowMemory = [] { Note("lowMemory"); };
    c.cleanup = [] { Note("cleanup"); };
    c.targetFrameRate = [] { return g_Fake->targetFrameRate; };
    c.appInBackgroundBehavior = [] { return g_Fake->backgroundBehavior; };
    c.isFullScreenMoviePlaying = [] { return g_Fake->moviePlaying; };
    c.resumeFullScreenMovie = [] { Note("resumeMovie"); };
    c.stopMotionUpdates = [] { Note("stopMotion"); };
    c.advanceMediaClock = [](double seconds) { g_Fake->mediaSeconds += seconds; };
    c.mainView = [] { return g_Fake->view; };
    c.orientationRequest = [] { return g_Fake->request; };
    c.clearOrientationRequest = [] { g_Fake->request = 0; };
    c.setScreenSizeAndOrientation = [](int w, int h, int o)
    {
        // Recorded as "568x320 3": width, height, then orientation.
        g_Fake->screen.push_back(std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(o));
        return o;
    };
    c.recreateMainSurface = []
    {
        Note("recreateSurface");
        ++g_Fake->surfaces;
        // A rebuilt surface matches again. Without this reset mainSurfaceOutdated would go on
        // answering true and the surface would be rebuilt on later ticks too.
        g_Fake->surfaceOutdated = false;
    };
    c.mainSurfaceOutdated = [] { return g_Fake->surfaceOutdated; };
    c.finishRendering = [] { Note("finishRendering"); };
    c.startReorientation = [] { Note("startReorientation"); };
    c.finishReorientation = [] { Note("finishReorientation"); };
    return c;
}

// A task the controller handed to the host, kept until the test runs it.
struct Scheduled
{
    void (*task)(void*) = nullptr;
    void* argument = nullptr;
};

// Gives each test a fresh FakeEngine, console capture and task list. Controllers are locals of the
// test body, so they are destroyed before TearDown clears g_Fake.
class AppControllerTest : public ::testing::Test
{
  protected:
    void SetUp() override { g_Fake = &fake; }
    void TearDown() override { g_Fake = nullptr; }

    AppControllerHost Host()
    {
        AppControllerHost host;
        // The host refers back to the fixture, which the schedule callback needs for its list, so
        // the host must not be used after the fixture is gone.
        host.user = this;
        host.schedule = [](void* user, void (*task)(void*), void* argument)
        {
            auto* self = static_cast<AppControllerTest*>(user);
            Note("scheduled");
            // Only stored, not run: this lets a test look at the state between the activation and
            // the engine's start.
            self->scheduled.push_back({task, argument});
        };
        host.quit = [](void*) { Note("hostQuit"); };
        host.trace = [](void*, AppTraceStep step)
        {
            // Indexed by the step's value, so the order of the names has to follow the values of
            // AppTraceStep.
            static const char* kNames[] = {"trace repaint", "trace input", "trace loop"};
            Note(kNames[step]);
        };
        return host;
    }
    // A launched and started controller, with the record cleared.
    void Start(TarvoAppController& controller)
    {
        fake.candidates = {3};
        fake.available = {3};
        controller.DidFinishLaunching("/bundle");
        controller.DidBecomeActive();
        // Running the stored task is what starts the engine and creates the display link; without
        // it DisplayLink() is still null and Ticks would dereference it.
        for (const Scheduled& s : scheduled)
            s.task(s.argument);
        scheduled.clear();
        // Clears the call record alone; counters such as frames and surfaces keep their values.
        fake.calls.clear();
    }
    // Ticks of the display as the host's timer counts them, one call each.
    void Ticks(TarvoAppController& controller, int n)
    {
        for (int i = 0; i < n; ++i)
            controller.DisplayLink()->Tick(1);
    }

    ConsoleCapture console;
    FakeEngine fake;
    std::vector<Scheduled> scheduled;
};

using Calls = std::vector<std::string>;

// Each row gives the listed APIs, those whose probe succeeds, the expected selection and the
// expected probes. Probing stops at the first success, and an API that is available but not listed
// is not considered: {4} with {2, 3} available ends in 0.
TEST_F(AppControllerTest, TheFirstOfTheBuildsApisWhoseProbeSucceedsIsSelected)
{
    struct Case
    {
        std::vector<int> listed;
        std::vector<int> available;
        int selected;
        Calls probes;
    };
    const Case cases[] = {
        // Metal is listed first but its probe fails on this platform: OpenGL ES 3 follows.
        {{4, 3}, {2, 3}, 3, {"probe 4", "probe 3"}},
        {{2}, {2, 3}, 2, {"probe 2"}},
        {{3, 2}, {2}, 2, {"probe 3", "probe 2"}},
        {{4}, {2, 3}, 0, {"probe 4"}},
        // Values that name no API are skipped without a probe.
        {{7, 0, 3}, {3}, 3, {"probe 3"}},
        {{}, {2, 3}, 0, {}},
    };
    for (const Case& c : cases)
    {
        // A new engine and a new controller for each row: the record starts empty, and a second
        // selection on the same controller would be fatal.
        FakeEngine one;
        g_Fake = &one;
        one.candidates = c.listed;
        one.available = c.available;
        TarvoAppController controller(FakeCalls());
        controller.SelectRenderingAPI();
        EXPECT_EQ(one.selected, c.selected);
        // With nothing usable the controller answers 0 here, which differs from asking before any
        // selection, a fatal misuse.
        EXPECT_EQ(controller.RenderingAPI(), c.selected);
        EXPECT_EQ(one.calls, c.probes);
    }
    // The last row's engine ended with the loop body, so the pointer goes back to the fixture's
    // engine.
    g_Fake = &fake;
    EXPECT_FALSE(DefaultAppControllerCalls().probeRenderingAPI(4)) << "without the Metal setting there is no Metal";
}

TEST_F(AppControllerTest, TheMetalProbeFollowsThePlatformSetting)
{
    // The probe sets what the stand-in answers; the test's end restores it.
    ScopedGlobal<MetalStandInConfig> standIn(&SetMetalStandInConfig, GetMetalStandInConfig(), GetMetalStandInConfig());
    // Both values are tried in one process, so an answer remembered from the first probe would
    // fail the second pass.
    for (bool present : {true, false})
    {
        // Starts from a copy of the current settings so that only this one field changes; the
        // scope's end puts the previous settings back before the next pass.
        PlatformSettings settings = GetPlatformSettings();
        settings.metalFramework = present;
        ScopedGlobal<PlatformSettings> scoped(&SetPlatformSettings, settings, GetPlatformSettings());
        EXPECT_EQ(present, DefaultAppControllerCalls().probeRenderingAPI(4));
    }
}

TEST_F(AppControllerTest, TheComputeSettingReportsOpenGLES31ForAnOpenGLES3Context)
{
    struct Case
    {
        bool compute;
        std::vector<int> listed;
        int selected;
    };
    // With the setting on, a selected 3 is reported as 5 and 2 stays 2. In the last row 4 fails
    // its probe, as only 2 and 3 are available, so 3 is chosen and becomes 5.
    const Case cases[] = {{false, {3}, 3}, {true, {3}, 5}, {true, {2}, 2}, {true, {4, 3}, 5}};
    for (const Case& c : cases)
    {
        PlatformSettings settings = GetPlatformSettings();
        settings.computeShaders = c.compute;
        ScopedGlobal<PlatformSettings> scoped(&SetPlatformSettings, settings, GetPlatformSettings());
        FakeEngine one;
        g_Fake = &one;
        one.candidates = c.listed;
        one.available = {2, 3};
        TarvoAppController controller(FakeCalls());
        controller.SelectRenderingAPI();
        // The engine is told the same adjusted value that the controller returns, 5 rather than
        // the 3 that was probed.
        EXPECT_EQ(one.selected, c.selected) << c.compute;
        EXPECT_EQ(controller.RenderingAPI(), c.selected);
    }
    g_Fake = &fake;
}

// EXPECT_DEATH runs its block in a child process, so each block builds its own controller and
// nothing it does reaches the next one. The expected texts are regular expressions, hence the
// escaped brackets.
TEST_F(AppControllerTest, MisusedStartUpOrderIsFatal)
{
    fake.candidates = {3};
    fake.available = {3};
    EXPECT_DEATH(
        {
            TarvoAppController controller(FakeCalls());
            controller.SelectRenderingAPI();
            controller.SelectRenderingAPI();
        },
        "\\[TarvoAppController selectRenderingApi\\] called twice");
    EXPECT_DEATH(
        {
            TarvoAppController controller(FakeCalls());
            (void)controller.RenderingAPI();
        },
        "renderingAPI\\] called before \\[TarvoAppController selectRenderingApi\\]");
    // Neither a launch nor a selection precedes these calls: the first start has to go through,
    // since the expected message is about an engine that is already initialized.
    EXPECT_DEATH(
        {
            TarvoAppController controller(FakeCalls());
            controller.StartTarvo();
            controller.StartTarvo();
        },
        "\\[TarvoAppController startTarvo:\\] called after Tarvo has been initialized");
}

TEST_F(AppControllerTest, LaunchSelectsTheApiAndTheFirstActivationSchedulesTheStartOnce)
{
    TarvoAppController controller(FakeCalls(), Host());
    fake.candidates = {4, 3, 2};
    fake.available = {3, 2};
    controller.DidFinishLaunching("/bundle");
    // 4 is tried and fails, 3 succeeds, so 2 is not probed although it is available.
    EXPECT_EQ(fake.calls, (Calls{"initNoGraphics", "probe 4", "probe 3"}));
    EXPECT_EQ(fake.selected, 3);
    fake.calls.clear();

    // The application loses and regains focus before the scheduled task has run. The second
    // activation must not schedule another start, because starting twice is fatal.
    controller.DidBecomeActive();
    controller.WillResignActive();
    controller.DidBecomeActive();
    EXPECT_EQ(fake.calls, (Calls{"scheduled"})) << "nothing of the engine runs before its start";
    // An ASSERT, since the lines below index the list.
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(controller.DisplayLink(), nullptr);
    scheduled[0].task(scheduled[0].argument);
    // The graphics come up before the application loads, and the focus is reported last, once
    // there is a loaded application to receive it.
    EXPECT_EQ(fake.calls, (Calls{"scheduled", "initGraphics", "load", "focus true"}));
    EXPECT_TRUE(controller.IsEngineReady());
    ASSERT_NE(controller.DisplayLink(), nullptr);
    EXPECT_EQ(fake.frames, 0) << "the first frame waits for the first tick";
}

TEST_F(AppControllerTest, EachTickRunsRepaintInputAndPlayerLoopInOrderAtTheFrameInterval)
{
    TarvoAppController controller(FakeCalls(), Host());
    Start(controller);
    Ticks(controller, 2);
    const Calls frame = {"trace repaint", "repaint", "trace input", "input", "trace loop", "loop"};
    // Two ticks must record the six steps twice in the same order, with no step of one frame mixed
    // into the other.
    Calls two = frame;
    two.insert(two.end(), frame.begin(), frame.end());
    EXPECT_EQ(fake.calls, two);

    // Frame rate -> ticks between frames, over 60 ticks of a 60 Hz display.
    const std::pair<int, int> rates[] = {{60, 60}, {30, 30}, {25, 30}, {20, 20}, {0, 60}, {-1, 60}, {120, 60}};
    // The second number is the frames expected in 60 ticks: a rate of 25 gives interval 2 and so
    // 30 frames, 20 gives interval 3 and 20 frames. Rates of 0, -1 and 120 run on each tick.
    for (auto [rate, frames] : rates)
    {
        fake.targetFrameRate = rate;
        Ticks(controller, 6); // the link follows the new rate before its next frame
        // Frames run while the link was still changing its rate are dropped. The 60 ticks that
        // follow are a multiple of the intervals 1, 2 and 3, so the count does not depend on where
        // in an interval they begin.
        fake.frames = 0;
        Ticks(controller, 60);
        EXPECT_EQ(fake.frames, frames) << rate;
    }
    // The positive rates follow 60 / rate in whole numbers: 60 / 25 is 2, 60 / 15 is 4 and 60 / 61
    // is 0. Zero and negative rates give 1.
    const std::pair<int, int> intervals[] = {{25, 2}, {30, 2}, {60, 1}, {0, 1}, {-5, 1}, {61, 0}, {15, 4}};
    for (auto [rate, interval] : intervals)
        EXPECT_EQ(TarvoAppController::FrameIntervalForFramesPerSecond(rate), interval) << rate;
    // 120 is above the display's 60, so the computed interval is 0, and an interval of 0 would
    // leave the link without a usable spacing.
    controller.CallbackFramerateChange(120);
    EXPECT_EQ(controller.DisplayLink()->FrameInterval(), 1) << "the link makes interval 0 into 1";
}

TEST_F(AppControllerTest, ResignRunsOneMoreFrameThenPausesAndActivationResumes)
{
    TarvoAppController controller(FakeCalls(), Host());
    Start(controller);
    controller.WillResignActive();
    // The engine hears of the lost focus and the resign first, then gets one whole frame in which
    // to react, and only then is it paused.
    EXPECT_EQ(fake.calls, (Calls{"focus false", "willResign", "trace repaint", "repaint", "trace input", "input",
                                 "trace loop", "loop", "pause true"}));
    EXPECT_TRUE(controller.IsSkipPresent());
    fake.calls.clear();
    // Reset so that the check below measures just the ten ticks spent inactive.
    fake.mediaSeconds = 0.0;
    Ticks(controller, 10);
    EXPECT_TRUE(fake.calls.empty()) << "nothing is presented while inactive";
    EXPECT_EQ(fake.mediaSeconds, 0.0) << "movies stand still while inactive";

    controller.DidBecomeActive();
    // The pause is lifted before the focus returns, so the engine is running again when it learns
    // of the focus.
    EXPECT_EQ(fake.calls, (Calls{"didBecomeActive", "pause false", "focus true"}));
    EXPECT_FALSE(controller.IsSkipPresent());
    fake.calls.clear();
    Ticks(controller, 30);
    // 31 is the one frame run on resigning plus the 30 ticks after activation; the ten inactive
    // ticks add none.
    EXPECT_EQ(fake.frames, 31);
    // 30 ticks at 60 Hz are 30 / 60 = 0.5 seconds.
    EXPECT_DOUBLE_EQ(fake.mediaSeconds, 0.5) << "the media clock moves with the display's ticks";
}

// Covers the two cases in which resigning skips the extra frame and the pause: a player that is
// already paused, and one set to go on in the background.
TEST_F(AppControllerTest, ResignWhilePausedOrRunningInTheBackgroundNeitherQueuesNorPauses)
{
    TarvoAppController controller(FakeCalls(), Host());
    Start(controller);
    // Paused by a movie: no OnApplicationPause, no second pause; activation resumes the movie.
    fake.paused = true;
    fake.moviePlaying = true;
    controller.WillResignActive();
    controller.DidBecomeActive();
    // The record has no "willResign", no frame and no "pause true", and activation has no "pause
    // false": the movie paused the player, so resuming the movie takes the place of the
    // controller's own resume.
    EXPECT_EQ(fake.calls, (Calls{"focus false", "resumeMovie", "focus true"}));
    fake.calls.clear();

    // Behaviour 2: the player keeps running, yet no frame is presented while inactive.
    fake.paused = false;
    fake.moviePlaying = false;
    fake.backgroundBehavior = 2;
    controller.WillResignActive();
    EXPECT_EQ(fake.calls, (Calls{"focus false"}));
    Ticks(controller, 5);
    EXPECT_EQ(fake.calls, (Calls{"focus false"}));
    controller.DidBecomeActive();
    // The record was not cleared in between, so this also shows that the five ticks and the
    // activation added nothing but the focus.
    EXPECT_EQ(fake.calls, (Calls{"focus false", "focus true"}));
}

TEST_F(AppControllerTest, AQuitFromThePlayerLoopStopsPresentingAndTerminationCleansUp)
{
    TarvoAppController controller(FakeCalls(), Host());
    Start(controller);
    fake.quitInNextFrame = true;
    Ticks(controller, 1);
    // Being the last entry shows that nothing else of the frame runs once the quit has reached the
    // host.
    EXPECT_EQ(fake.calls.back(), "hostQuit");
    EXPECT_TRUE(controller.IsSkipPresent());
    fake.calls.clear();
    Ticks(controller, 3);
    EXPECT_TRUE(fake.calls.empty());
    controller.WillTerminate();
    // The engine is cleaned up before the motion updates stop, even though the quit came from the
    // engine earlier.
    EXPECT_EQ(fake.calls, (Calls{"cleanup", "stopMotion"}));
    // A memory warning is still passed to the engine after termination.
    controller.DidReceiveMemoryWarning();
    EXPECT_EQ(fake.calls.back(), "lowMemory");
    UILocalNotification received;
    received.alertBody = "hello";
    // The list is reached through a free function and may already hold entries, so the test checks
    // growth by one instead of a fixed size.
    const size_t before = ReceivedLocalNotifications().size();
    controller.DidReceiveLocalNotification(received);
    ASSERT_EQ(ReceivedLocalNotifications().size(), before + 1);
    EXPECT_EQ(ReceivedLocalNotifications().back().alertBody, "hello");
    EXPECT_NE(console.Text().find("-> applicationWillTerminate()"), std::string::npos);
}
TEST(Orientation, RotationsLeadToTheOrientationsOfTheTable)
{
    struct Case
    {
        int from;
        double degrees;
        int to;
    };
    // Quarter turns of 90 degrees go 1, 3, 2, 4 and back to 1, and -90 runs the other way; 180 and
    // -180 agree. A turn of 0.4 degrees counts as none, and starting values outside 1 to 4, here 0
    // and 7, come back unchanged.
    const Case cases[] = {
        {1, 90, 3},   {2, 90, 4},  {3, 90, 2},  {4, 90, 1},  {1, -90, 4}, {2, -90, 3},
        {3, -90, 1},  {4, -90, 2}, {1, 180, 2}, {2, 180, 1}, {3, 180, 4}, {4, 180, 3},
        {1, -180, 2}, {3, 0, 3},   {4, 0.4, 4}, {0, 90, 0},  {7, 180, 7},
    };
    ConsoleCapture console;
    for (const Case& c : cases)
        EXPECT_EQ(OrientationAfterTransform(c.from, CGAffineTransformMakeRotation(c.degrees * M_PI / 180.0)), c.to)
            << c.from << " by " << c.degrees;
    // This message comes from the row that starts at 0 with 90 degrees, as the other rows with 90
    // start from known orientations.
    EXPECT_TRUE(console.Contains("rotation unhandled: 90\n"));
    // The transition between two orientations' rotations turns the first into the second.
    for (int from = 1; from <= 4; ++from)
        for (int to = 1; to <= 4; ++to)
            EXPECT_EQ(OrientationAfterTransform(from, OrientationTransition(from, to)), to) << from << "->" << to;
    // 5 is the first value above the range and falls back to 1, while 4, the top of the range, is
    // kept.
    EXPECT_EQ(ClampOrientation(5), 1);
    EXPECT_EQ(ClampOrientation(4), 4);
    // 45 degrees is no multiple of a quarter turn, so no orientation fits and the check stops the
    // program.
    EXPECT_DEATH(OrientationAfterTransform(1, CGAffineTransformMakeRotation(M_PI / 4.0)), "rotDeg == 0");
}

TEST(Orientation, StatusBarAndGestureAnswersReportTheListAndTheSettings)
{
    // The function takes a pointer so that null can mean an absent key, which a plain bool could
    // not express; these two give it something to point at.
    const bool hidden = true, shown = false;
    EXPECT_TRUE(PrefersStatusBarHidden(nullptr)) << "an absent key hides the bar";
    EXPECT_TRUE(PrefersStatusBarHidden(&hidden));
    EXPECT_FALSE(PrefersStatusBarHidden(&shown));
    // The last row adds one letter to a known style name: names have to match in full, and an
    // unknown one gives the default style like an absent one.
    const struct
    {
        const char* style;
        int expected;
    } styles[] = {{nullptr, kStatusBarStyleDefault},
                  {"UIStatusBarStyleDefault", kStatusBarStyleDefault},
                  {"UIStatusBarStyleBlackOpaque", kStatusBarStyleLightContent},
                  {"UIStatusBarStyleBlackTranslucent", kStatusBarStyleLightContent},
                  {"UIStatusBarStyleBlackOpaqueX", kStatusBarStyleDefault}};
    for (const auto& row : styles)
        EXPECT_EQ(PreferredStatusBarStyle(row.style), row.expected) << (row.style ? row.style : "(absent)");
    EXPECT_EQ(PreferredScreenEdgesDeferringSystemGestures(0), 0);
    EXPECT_EQ(PreferredScreenEdgesDeferringSystemGestures(5), 5) << "top and bottom";
    // 0x1F is 31, binary 11111; dropping the fifth bit leaves 15.
    EXPECT_EQ(PreferredScreenEdgesDeferringSystemGestures(0x1F), 15) << "only the four edge bits";
    EXPECT_TRUE(PrefersHomeIndicatorAutoHidden(true));
    EXPECT_FALSE(PrefersHomeIndicatorAutoHidden(false));
}

// Follows one controller through a series of requests, each consumed by a single tick. The steps
// build on each other: the surface count and the root controller checked at one step are what the
// previous request left behind.
TEST_F(AppControllerTest, AnOrientationRequestTurnsTheViewAndRebuildsItsSurfaceAtTheNextRepaint)
{
    UIView view(320, 568); // a portrait screen
    fake.view = &view;
    TarvoAppController controller(FakeCalls(), Host());
    Start(controller);
    EXPECT_EQ(controller.InterfaceOrientation(), 1);
    EXPECT_EQ(fake.surfaces, 0) << "the device's start built the surface";

    // Together with the zero surfaces checked above, this separates an orientation that is already
    // current from a real turn, which rebuilds the surface.
    fake.request = 1; // the current orientation: nothing happens
    Ticks(controller, 1);
    EXPECT_EQ(fake.request, 0) << "the request is consumed";
    EXPECT_EQ(fake.surfaces, 0);
    EXPECT_EQ(view.boundsWidth, 320);

    fake.request = 3;
    fake.calls.clear();
    Ticks(controller, 1);
    // Turning to landscape swaps the sides, 320x568 becoming 568x320; this changed shape is what
    // makes the surface rebuild necessary.
    EXPECT_EQ(view.boundsWidth, 568);
    EXPECT_EQ(view.boundsHeight, 320);
    EXPECT_EQ(controller.InterfaceOrientation(), 3);
    EXPECT_EQ(controller.RootController(), 3);
    // Guards the range below, which takes the first five entries and would run past the end of a
    // shorter record.
    ASSERT_GE(fake.calls.size(), 5u);
    // Pending rendering ends and the keyboard hears of the turn; the surface is rebuilt before the
    // frame renders.
    EXPECT_EQ(
        (Calls{"finishRendering", "startReorientation", "finishReorientation", "recreateSurface", "trace repaint"}),
        Calls(fake.calls.begin(), fake.calls.begin() + 5));
    EXPECT_EQ(fake.screen.back(), "568x320 3");

    fake.request = 4; // the other landscape: same shape, no rebuild
    Ticks(controller, 1);
    EXPECT_EQ(controller.InterfaceOrientation(), 4);
    // Still the one rebuild from the turn to 3: going from 3 to 4 keeps 568x320.
    EXPECT_EQ(fake.surfaces, 1);

    fake.request = 5; // auto-rotation: the auto-rotating root, then a fixed request turns again
    Ticks(controller, 1);
    EXPECT_EQ(controller.RootController(), 0);
    // The interface orientation is 4 already, so it is the change of root controller from 0 to 4
    // that shows the request was carried out. Under a fixed root, a request for the current
    // orientation does nothing.
    fake.request = 4;
    Ticks(controller, 1);
    EXPECT_EQ(controller.RootController(), 4) << "under the auto-rotating root the same orientation still transitions";
}
TEST_F(AppControllerTest, ASurfaceThatDiffersFromWhatItShouldBeIsRebuiltAtTheNextRepaint)
{
    // A quality level with other anti-aliasing (or another depth, sRGB or rendering size) makes the
    // main surface differ while the view keeps its size.
    UIView view(320, 240);
    fake.view = &view;
    TarvoAppController controller(FakeCalls(), Host());
    Start(controller);
    // The false after a true checks that one difference leads to one rebuild and that the next
    // tick leaves a matching surface alone.
    for (const bool outdated : {false, true, false, true})
    {
        fake.calls.clear();
        fake.surfaceOutdated = outdated;
        // The count runs on through the loop, so each pass compares with its own starting value.
        const int before = fake.surfaces;
        Ticks(controller, 1);
        EXPECT_EQ(fake.surfaces, before + (outdated ? 1 : 0)) << outdated;
        if (outdated)
        {
            EXPECT_EQ(fake.calls[0], "recreateSurface") << "before the frame renders";
        }
    }
}

// Rows give the device idiom, the screen size in points and the scale, then the expected asset and
// file names. The scale does not always show in the file name as such: the 667-point phone at 3
// keeps "@2x", the 2436h picture has no suffix at 2 but "@3x" at 3, and the tablet at 3 uses
// "@2x".
TEST(SplashScreen, TheLaunchPictureFollowsThePlatformsNamingRules)
{
    struct Case
    {
        int idiom, width, height;
        float scale;
        const char* asset;
        const char* file;
    };
    const Case cases[] = {
        // A 667-point phone at scale 3 is not orientable; the file name keeps "@2x".
        {0, 375, 667, 3.0f, "LaunchImage~667h", "LaunchImage-800-667h@2x"},
        {0, 320, 568, 2.0f, "LaunchImage~568h", "LaunchImage-700-568h@2x"},
        {0, 414, 736, 3.0f, "LaunchImage~736h", "LaunchImage-800-Portrait-736h@3x"},
        {0, 375, 812, 2.0f, "LaunchImage~2436h", "LaunchImage-1100-Portrait-2436h"},
        {0, 375, 812, 3.0f, "LaunchImage~2436h", "LaunchImage-1100-Portrait-2436h@3x"},
        {0, 640, 360, 1.0f, "LaunchImage", "LaunchImage-700"},
        {1, 768, 1024, 3.0f, "LaunchImage~iPad", "LaunchImage-700-Portrait@2x~ipad"},
    };
    for (const Case& c : cases)
    {
        SplashScreenFacts f;
        f.idiom = c.idiom;
        f.screenWidth = c.width;
        f.screenHeight = c.height;
        f.scale = c.scale;
        EXPECT_EQ(LaunchImageAssetName(f), c.asset) << c.file;
        // Orientation 1, portrait, is asked for throughout, yet only some names contain
        // "-Portrait": 736h does, while 667h and 568h do not.
        EXPECT_EQ(LaunchImageName(f, 1), c.file);
    }
    // A tablet that lists only landscape orientations uses landscape names whatever it asks.
    SplashScreenFacts tablet;
    tablet.idiom = 1;
    // Only the two portrait flags are cleared. With no portrait left to choose, asking for 1 gives
    // the same landscape name as asking for 4.
    tablet.portrait = tablet.portraitUpsideDown = false;
    EXPECT_STREQ(SplashScreenOrientationName(tablet, 1), "-Landscape");
    EXPECT_STREQ(SplashScreenOrientationName(tablet, 4), "-Landscape");
}

// Launches step by step instead of through Start, which runs the scheduled task at once and would
// end the splash before it could be looked at.
TEST_F(AppControllerTest, TheSplashShowsFromLaunchUntilTheGameUI)
{
    TemporaryFolder bundle;
    // The stream is a temporary, so the file is written and closed before the launch looks for it.
    // Its content is no real picture; the test checks just the name and the path.
    std::ofstream(bundle.Path("LaunchImage-700.png")) << "png";
    TarvoAppController controller(FakeCalls(), Host());
    fake.candidates = {3};
    fake.available = {3};
    controller.DidFinishLaunching(bundle.Path().c_str());
    ASSERT_NE(GetSplashScreen(), nullptr);
    EXPECT_TRUE(GetSplashScreen()->IsVisible());
    EXPECT_FALSE(IsActivityIndicatorShown()) << "no indicator style is set";
    EXPECT_EQ(GetSplashScreen()->ImageName(), "LaunchImage-700") << "the default 640x360 screen";
    EXPECT_EQ(GetSplashScreen()->ImagePath(), bundle.Path("LaunchImage-700.png").c_str());
    controller.DidBecomeActive();
    ASSERT_EQ(scheduled.size(), 1u);
    scheduled[0].task(scheduled[0].argument);
    // The splash is gone as soon as the start task returns, before any tick of the display.
    EXPECT_EQ(GetSplashScreen(), nullptr);
}
// Globals, because the callbacks that count are lambdas without captures. The child process
// changes its own copies, so the parent's stay at 0.
int g_PlayerQuits = 0;
int g_HostQuits = 0;

// Uses the real engine calls with only the player loop replaced. The first tick runs without a
// quit and must leave both counters at 0; the second, after SetShouldQuit, must raise each to 1
// and leave the engine cleaned up. WillTerminate then has to notice the earlier clean-up, or
// playerQuit would be counted twice. The child leaves through _exit, which skips static
// destructors that would otherwise run after the memory manager has ended.
TEST(AppControllerDeathTest, AScriptQuitThenTerminationCleansUpOnce)
{
    // The clean-up ends the memory manager: it runs in a child.
    EXPECT_EXIT(
        {
            auto* input = static_cast<InputManager*>(
                Object::Produce(TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
            CHILD_CHECK(input != nullptr);
            SetManagerByIndex(kInputManager, input);
            GetGlobalCallbacks().playerQuit.Register([] { ++g_PlayerQuits; });
            AppControllerCalls calls = DefaultAppControllerCalls();
            calls.playerLoop = [] { TarvoPlayerLoopImpl(true); };
            AppControllerHost host;
            host.quit = [](void*) { ++g_HostQuits; };
            TarvoAppController controller(calls, host);
            controller.CreateDisplayLink();
            controller.DisplayLink()->Tick(1);
            CHILD_CHECK(g_HostQuits == 0 && g_PlayerQuits == 0);
            input->SetShouldQuit(true);
            controller.DisplayLink()->Tick(1);
            CHILD_CHECK(g_HostQuits == 1 && g_PlayerQuits == 1 && TarvoIsCleanedUp());
            CHILD_CHECK(controller.IsSkipPresent());
            // Then the platform terminates the application (SIGTERM in the host).
            controller.DestroyDisplayLink();
            controller.WillTerminate();
            CHILD_CHECK(g_PlayerQuits == 1);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
} // namespace
