/*
 * Answers the engine's screen queries from the shell's screen record and keeps no state of its
 * own. Resolution and orientation requests go to the base class first and then to the shell; a
 * usable resolution also reaches the main display.
 */
#include "Classes/PlatformScreenManager.h"

#include "Classes/Display/DisplayManager.h"
#include "Classes/Shell/ScreenManagerShell.h"

void PlatformScreenManager::RequestResolution(int width, int height, bool fullscreen, int preferredRefreshRate)
{
    // The base class and the shell receive the request even when the size is unusable: 0 by 0
    // reaches both, and only the display is left out.
    ScreenManager::RequestResolution(width, height, fullscreen, preferredRefreshRate);
    GetShellScreen().RequestResolution(width, height);
    // A size the display cannot have (none given, or not positive) keeps the surface as it is.
    if (width <= 0 || height <= 0)
        return;
    DisplayManager* displays = DisplayManager::InstancePtr();
    // With no display manager or no main display, the request ends with what the base class and
    // the shell were told.
    if (DisplayConnection* main = displays != nullptr ? displays->MainDisplay() : nullptr)
        main->RequestRenderingResolution(width, height);
}

bool PlatformScreenManager::SetResolutionImmediate(int, int, bool, int)
{
    return GetShellScreen().SetResolutionImmediate();
}

ScreenResolution PlatformScreenManager::GetCurrentResolution() const
{
    const ShellResolution current = GetShellScreen().GetCurrentResolution();
    return ScreenResolution{current.width, current.height, current.refreshRate};
}

int PlatformScreenManager::GetSleepTimeout() const
{
    return GetShellScreen().GetSleepTimeout();
}

void PlatformScreenManager::SetSleepTimeout(int value)
{
    GetShellScreen().SetSleepTimeout(value);
}

int PlatformScreenManager::GetWidth() const
{
    return GetShellScreen().GetWidth();
}

int PlatformScreenManager::GetHeight() const
{
    return GetShellScreen().GetHeight();
}

float PlatformScreenManager::GetDPI() const
{
    return GetShellScreen().GetDPI();
}

void PlatformScreenManager::RequestOrientation(int orientation)
{
    ScreenManager::RequestOrientation(orientation);
    GetShellScreen().RequestOrientation(orientation);
}

int PlatformScreenManager::GetScreenOrientation() const
{
    return GetShellScreen().GetScreenOrientation();
}

void PlatformScreenManager::SetScreenOrientation(int orientation)
{
    GetShellScreen().SetScreenOrientation(orientation);
}

void PlatformScreenManager::OnAllowedOrientationsChanged()
{
    // The engine's bits (1 portrait, 2 upside down, 4 and 8 landscape) are the shell's.
    ShellScreen& screen = GetShellScreen();
    // Cleared first because enabling adds bits without removing old ones: going from 15 to 3 must
    // turn off 4 and 8.
    screen.SetOrientationEnabled(0xFu, false);
    screen.SetOrientationEnabled(GetAllowedOrientations() & 0xFu, true);
}

void CreatePlatformScreenManager()
{
    // The new object is handed over here and stays in use until CleanupScreenManager, so the two
    // calls belong in pairs.
    InitScreenManager(new PlatformScreenManager());
}

void DestroyPlatformScreenManager()
{
    CleanupScreenManager();
}
