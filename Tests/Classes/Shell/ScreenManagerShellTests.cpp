#include "Classes/Shell/DeviceInfo.h"
#include "Classes/Shell/PlatformServices.h"
#include "Classes/Shell/ScreenManagerShell.h"
#include "Tests/Classes/Shell/ShellTestSupport.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
TEST(ShellScreenState, ReportedSizesCorrectTheOrientationToTheirShape)
{
    struct Case
    {
        int32_t width, height, orientation, expected;
    };
    const Case cases[] = {
        {1024, 768, 1, 3}, {1024, 768, 2, 4}, {768, 1024, 3, 2}, {768, 1024, 4, 1},
        {768, 1024, 1, 1}, {1024, 768, 4, 4}, {1024, 768, 9, 9}, // outside 1-5: stored unchanged
    };
    for (const Case& c : cases)
    {
        ShellScreen s;
        EXPECT_EQ(s.SetScreenSizeAndOrientation(c.width, c.height, c.orientation), c.expected);
        EXPECT_EQ(s.GetScreenOrientation(), c.expected);
        EXPECT_EQ(s.GetWidth(), c.width);
        EXPECT_EQ(s.GetHeight(), c.height);
    }
    // Orientation 0: the size is recorded as physical only.
    ShellScreen s;
    s.SetScreenSizeAndOrientation(640, 480, 3);
    EXPECT_EQ(s.SetScreenSizeAndOrientation(100, 200, 0), 0);
    EXPECT_EQ(s.physicalWidth, 100);
    EXPECT_EQ(s.GetWidth(), 640);
}

TEST(ShellScreenState, RequestedResolutionFitsTheOrientation)
{
    ShellScreen s;
    s.SetScreenSizeAndOrientation(640, 960, 1);
    s.RequestResolution(1024, 768);
    EXPECT_EQ(s.requestedWidth, 768);
    EXPECT_EQ(s.requestedHeight, 1024);
    int32_t w = 0, h = 0;
    s.GetRenderSurfaceSize(&w, &h);
    EXPECT_EQ(w, 768);
    EXPECT_EQ(h, 1024);

    // A pending orientation request wins over the current orientation.
    s.RequestOrientation(3);
    EXPECT_EQ(s.requestedWidth, 1024);
    s.RequestResolution(300, 400);
    EXPECT_EQ(s.requestedWidth, 400);
    EXPECT_EQ(s.GetOrientationForShell(), 3);
    EXPECT_TRUE(s.orientationRequestPending);
    s.ClearOrientationRequest();
    EXPECT_EQ(s.GetOrientationForShell(), 1);

    // The effective size follows the request when the shell reports the screen again.
    EXPECT_EQ(s.SetScreenSizeAndOrientation(960, 640, 3), 3);
    EXPECT_EQ(s.GetWidth(), 400);
    EXPECT_EQ(s.GetHeight(), 300);
    const ShellResolution r = s.GetCurrentResolution();
    EXPECT_EQ(r.refreshRate, 60);
    EXPECT_TRUE(s.SetResolutionImmediate());

    // The surface size overrides it after a rebuild, and the cameras are told.
    static int refreshes;
    refreshes = 0;
    s.refreshCameraSetups = [] { ++refreshes; };
    s.SetScreenSizeFromSurface(800, 600);
    EXPECT_EQ(s.GetWidth(), 800);
    EXPECT_EQ(refreshes, 1);
}

TEST(ShellScreenState, AutorotationAndTheAllowedMask)
{
    ShellScreen s;
    s.RequestOrientation(5);
    EXPECT_TRUE(s.autorotationRequested);
    s.RequestOrientation(2);
    EXPECT_FALSE(s.autorotationRequested);
    s.SetOrientationEnabled(1u | 8u, true);
    EXPECT_TRUE(s.IsOrientationEnabled(1));
    EXPECT_TRUE(s.IsOrientationEnabled(4));
    EXPECT_FALSE(s.IsOrientationEnabled(2));
    EXPECT_FALSE(s.IsOrientationEnabled(5));
    s.SetOrientationEnabled(1u, false);
    EXPECT_FALSE(s.IsOrientationEnabled(1));

    ConsoleCapture console;
    s.SetScreenOrientation(2);
    EXPECT_EQ(console.Text(), "DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
    EXPECT_EQ(s.GetScreenOrientation(), 0);
}

TEST(ShellScreenState, SleepTimeoutKeepsTheDeviceAwakeOnlyForMinusOne)
{
    ShellScreen s;
    const bool saved = IsScreenSleepAllowed();
    s.SetSleepTimeout(-1);
    EXPECT_FALSE(IsScreenSleepAllowed());
    EXPECT_EQ(s.GetSleepTimeout(), -1);
    for (int32_t value : {0, 15, 30})
    {
        s.SetSleepTimeout(-1);
        s.SetSleepTimeout(value);
        EXPECT_EQ(s.GetSleepTimeout(), 15) << value;
    }
    SetScreenSleepAllowed(saved);
}

TEST(ShellScreenState, TheEventsStepDeliversDisplayChangesThenPauseThenUnpauseOnce)
{
    static std::string events;
    events.clear();
    ShellScreen s;
    s.displayListChanged = [] { events += "displays "; };
    s.sendApplicationPause = [](bool paused) { events += paused ? "pause " : "unpause "; };
    s.QueueUnpauseMessage();
    s.QueuePauseMessage();
    s.MarkDisplayListChanged();
    EXPECT_TRUE(s.IsPauseMessageQueued());
    s.ScreenEventsStep();
    EXPECT_EQ(events, "displays pause unpause ");
    EXPECT_FALSE(s.IsPauseMessageQueued());
    EXPECT_FALSE(s.IsUnpauseMessageQueued());
    s.ScreenEventsStep();
    EXPECT_EQ(events, "displays pause unpause ");
}

TEST(ShellScreenState, DensityComesFromTheDeviceModel)
{
    ShellScreen s;
    SetDeviceModel("iPhone9,3");
    EXPECT_FLOAT_EQ(s.GetDPI(), 326.0f);
    SetDeviceModel(nullptr);
    EXPECT_FLOAT_EQ(s.GetDPI(), 0.0f);
    const ScopedGlobal<float> dpi(&SetScreenDPIOverride, 96.0f, 0.0f);
    EXPECT_FLOAT_EQ(s.GetDPI(), 96.0f);
}
} // namespace
