// The platform's screen manager over the shell's screen record: pending resolutions applied once by
// the display step, the shell's answers (no resolution list, refresh 60, idle timer, orientation),
// focus and cursor state, start-up orientation, and the lower-resolution blit texture.
#include "Classes/PlatformScreenManager.h"
#include "Runtime/Graphics/GraphicsClassRegistration.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Textures/Texture.h"
#include "Tests/Classes/Shell/ShellTestSupport.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// The constant exists for its initialiser, which runs before main and adds the class lists to the
// suite. The && keeps the order, textures before graphics.
const bool s_GraphicsClasses =
    AddSuiteClassList(&RegisterTextureClasses) && AddSuiteClassList(&RegisterGraphicsClasses);

// The arguments of one immediate resolution change. The equality operator lets a test compare a
// whole call with a single EXPECT_EQ.
struct AppliedResolution
{
    int width, height;
    bool fullscreen;
    int refreshRate;
    bool operator==(const AppliedResolution& o) const
    {
        return width == o.width && height == o.height && fullscreen == o.fullscreen && refreshRate == o.refreshRate;
    }
};

// Keeps what reaches the platform's immediate resolution change.
class RecordingScreenManager : public PlatformScreenManager
{
  public:
    // Holds a reference to the fixture's vector, because tests reach the manager only as a
    // ScreenManager and could not ask it for its records. The vector must outlive the manager.
    explicit RecordingScreenManager(std::vector<AppliedResolution>& applied) : m_Applied(applied) {}
    // Records first and then forwards to the real implementation, so the tests see the call and
    // its normal effects on the screen state.
    bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) override
    {
        m_Applied.push_back({width, height, fullscreen, refreshRate});
        return PlatformScreenManager::SetResolutionImmediate(width, height, fullscreen, refreshRate);
    }

  private:
    std::vector<AppliedResolution>& m_Applied;
};

// Members are built before the constructor body runs, so the 1024 x 768 shell screen and the
// record exist when the manager is installed. The destructor body removes the manager before
// either of them goes.
class PlatformScreenManagerTest : public ::testing::Test
{
  protected:
    PlatformScreenManagerTest() { InitScreenManager(new RecordingScreenManager(m_Applied)); }
    ~PlatformScreenManagerTest() override { CleanupScreenManager(); }
    ScreenManager& Screen() { return GetScreenManager(); }

    ScopedShellScreen m_ShellScreen{1024, 768};
    std::vector<AppliedResolution> m_Applied;
};
} // namespace

TEST_F(PlatformScreenManagerTest, ARequestIsAppliedOnceByTheDisplayStep)
{
    Screen().RequestResolution(800, 600, false, 30);
    // Replaces the pending 800 x 600 request, so only this one may reach the immediate change.
    Screen().RequestResolution(640, 480, true, 0);
    EXPECT_TRUE(m_Applied.empty());
    // The shell records the size, fitted to the landscape screen.
    EXPECT_EQ(GetShellScreen().requestedWidth, 640);
    // The display step applies the pending request and clears it, which is why the second step
    // below adds no entry.
    ScreenFrameUpdateStep();
    ASSERT_EQ(m_Applied.size(), 1u);
    EXPECT_EQ(m_Applied[0], (AppliedResolution{640, 480, true, 0}));
    EXPECT_FALSE(Screen().HasPendingResolution());
    ScreenFrameUpdateStep();
    EXPECT_EQ(m_Applied.size(), 1u);
}

TEST_F(PlatformScreenManagerTest, ARefreshOnlyRequestAppliesWithTheCurrentSize)
{
    // A width and height of -1 keep the current size: the change goes out as 1024 x 768 with the
    // new refresh rate of 30.
    Screen().RequestResolution(-1, -1, Screen().GetIsFullscreen(), 30);
    EXPECT_TRUE(Screen().ApplyRequestedResolution());
    ASSERT_EQ(m_Applied.size(), 1u);
    EXPECT_EQ(m_Applied[0], (AppliedResolution{1024, 768, false, 30}));
    // The first call consumed the request, so there is nothing left to apply and the answer is
    // false.
    EXPECT_FALSE(Screen().ApplyRequestedResolution());
}

TEST_F(PlatformScreenManagerTest, TheShellAnswersSizeRefreshAndSleep)
{
    EXPECT_TRUE(Screen().GetResolutions().empty());
    const ScreenResolution current = Screen().GetCurrentResolution();
    EXPECT_EQ(current.width, 1024);
    EXPECT_EQ(current.height, 768);
    EXPECT_EQ(current.refreshRate, 60);
    EXPECT_EQ(Screen().GetWidth(), 1024);
    EXPECT_EQ(Screen().GetHeight(), 768);
    EXPECT_FLOAT_EQ(Screen().GetDPI(), GetShellScreen().GetDPI());
    // The timeout is read first and put back at the end, so the values tried here do not carry
    // over into other tests.
    const int before = Screen().GetSleepTimeout();
    Screen().SetSleepTimeout(-1);
    EXPECT_EQ(Screen().GetSleepTimeout(), -1);
    Screen().SetSleepTimeout(15);
    EXPECT_EQ(Screen().GetSleepTimeout(), 15);
    Screen().SetSleepTimeout(before);
}

TEST_F(PlatformScreenManagerTest, OrientationBelongsToTheShell)
{
    const int orientation = Screen().GetScreenOrientation();
    // Capturing has to begin before the call, because the printed line is the call's only visible
    // result: the orientation stays as it was.
    ConsoleCapture out;
    Screen().SetScreenOrientation(1);
    EXPECT_EQ(out.Text(), "DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
    EXPECT_EQ(Screen().GetScreenOrientation(), orientation);

    // Default orientations 0-3 request 1, 2, 4 and 3; others nothing.
    for (const auto& c : {std::pair{2, 4}, std::pair{3, 3}, std::pair{0, 1}})
    {
        Screen().RequestDefaultOrientation(c.first);
        EXPECT_EQ(GetShellScreen().requestedOrientation, c.second) << c.first;
    }
    // Clears what the loop left pending, so the flag checked below can only have been set by the
    // out-of-range value 7.
    GetShellScreen().ClearOrientationRequest();
    Screen().RequestDefaultOrientation(7);
    EXPECT_FALSE(GetShellScreen().orientationRequestPending);

    const bool allowed[4] = {true, false, true, false};
    Screen().SetAllowedOrientationsFromPlayerSettings(allowed);
    // The bits follow the shell's orientation numbers, not the array index. Index 0 is orientation
    // 1, bit value 1; index 2 is orientation 4, bit value 8, where counting by index would give 4.
    EXPECT_EQ(Screen().GetAllowedOrientations(), 1u | 8u);
    EXPECT_EQ(GetShellScreen().allowedOrientations, 1u | 8u);
}

TEST_F(PlatformScreenManagerTest, LosingFocusKeepsTheCursorFlag)
{
    // Focus is gained first, so the next call is a real loss of focus and not a repeat of the
    // starting state.
    Screen().SetIsFocused(true);
    Screen().SetIsFocused(false);
    EXPECT_FALSE(Screen().GetIsFocused());
    EXPECT_TRUE(Screen().GetCursorVisibleFlag());
    Screen().SetAllowCursorLock(false);
    EXPECT_FALSE(Screen().GetAllowCursorLock());
    EXPECT_EQ(Screen().GetLockCursor(), 0);
}

TEST_F(PlatformScreenManagerTest, TheBlitTextureIsMadeOnFirstUse)
{
    LowerResBlitTexture* texture = Screen().GetLowerResBlitTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetHideFlags(), 61u);
    EXPECT_EQ(texture->GetDimension(), kTexDim2D);
    // The texture object exists at this point but has no size yet.
    EXPECT_EQ(texture->GetDataWidth(), 0);
    EXPECT_EQ(Screen().GetLowerResBlitTexture(), texture);
    // Destroying the texture from outside must not leave the manager with a stale pointer: the
    // next request has to make a new one. The two addresses are not compared, since memory may be
    // reused.
    DestroySingleObject(texture);
    LowerResBlitTexture* again = Screen().GetLowerResBlitTexture();
    ASSERT_NE(again, nullptr);
    DestroySingleObject(again);
}
