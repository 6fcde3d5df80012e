/*
 * Drives the engine's life for the shell: staged start-up, frames, the pause hand-shake and a
 * single teardown. The stages build on each other, from static start-up through the scripting
 * runtime and the graphics device to the first scene. With a splash screen, that scene's load is
 * started with its activation held, and later frames of the player loop release it. What must
 * survive between calls sits in one global state without a lock, and shell features are reached
 * through optional hooks that are tested for null before use.
 */
#include "Classes/EngineEntry.h"

#include "Classes/GameRegistration.h"
#include "Classes/PlayerStartup.h"
#include "Classes/Shell/DeviceInfo.h"
#include "Classes/Shell/PlatformServices.h"
#include "Classes/ShellServices.h"
#include "Runtime/Assets/LoadSceneOperation.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Startup/EngineStaticInit.h"
#include "Runtime/Core/Threads/FrameLockedWork.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Registration/EngineRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PlayerSettings.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

namespace
{
struct EntryState
{
    // Set when a pause or resume message has been queued; the next TarvoPause then sends none of
    // its own and clears it.
    bool pauseNotified = false;
    // Limits the input reset in TarvoUpdateInput to the first update that finds the player
    // running.
    bool inputResetDone = false;
    bool cleanedUp = false;
    bool firstSceneLoaded = false;
    // The first scene's load behind the splash screen until it is done (one reference).
    AsyncOperation* firstSceneOperation = nullptr;
    int selectedRenderingApi = 0;
    void (*quitHandler)() = nullptr;
};
EntryState g_Entry;

// Only warns: the calling function carries on even on the wrong thread.
void CheckPauseCallOnMainThread()
{
    if (!IsMainThread())
        PrintErrorToConsole("Warning: Calling TarvoPause functions should be done on the main thread!\n");
}

int SystemLogConsoleHook(int consoleType, const char* format, va_list args)
{
    (void)consoleType;
    vsyslog(LOG_NOTICE, format, args);
    return 0;
}

// An installed handler may return, and control then goes back to the player loop's caller with the
// engine already torn down.
void QuitApplication()
{
    if (g_Entry.quitHandler != nullptr)
        g_Entry.quitHandler();
    else
        std::exit(0);
}
} // namespace

void TarvoFatalStartupError(const char* text)
{
    PrintErrorToConsole("   %s\n", text);
    std::exit(1);
}

int TarvoAutorotationMask(bool portrait, bool portraitUpsideDown, bool landscapeRight, bool landscapeLeft)
{
    // Portrait with landscape left gives 1 | 4 = 5; all four give 15. Landscape right is the
    // higher bit although its parameter comes first.
    return (portrait ? 1 : 0) | (portraitUpsideDown ? 2 : 0) | (landscapeRight ? 8 : 0) | (landscapeLeft ? 4 : 0);
}

int TarvoStartupOrientationRequest(int defaultScreenOrientation)
{
    // Indexed by the setting, so 2 gives 4 and 3 gives 3. Values outside 0 to 4 give 0, which the
    // caller takes as "request nothing".
    static const int kRequests[] = {1, 2, 4, 3, 5};
    return defaultScreenOrientation >= 0 && defaultScreenOrientation < 5 ? kRequests[defaultScreenOrientation] : 0;
}

// The entry points keep the C linkage of their declarations in EngineEntry.h.
// One clock for the whole shell: the platform services own its base, this only fixes it early.
void TarvoInitStartupTime()
{
    GetTimeSinceStartup();
}

double TarvoTimeSinceStartup()
{
    return GetTimeSinceStartup();
}

void TarvoInitRuntime(int argc, const char* const* argv)
{
    EngineStaticInitialize(argc, argv);
    SetBatchMode(HasCommandLineArgument("batchmode"));
    ReadGfxThreadingSwitches();
    // Must precede TarvoInitApplicationNoGraphics, because the scripting runtime started there
    // needs the registration lists in place.
    InstallPlayerRegistrations();
    InstallGfxBackends();
}

void TarvoInitApplicationNoGraphics(const char* bundlePath)
{
    // A null bundle path becomes an empty string. For "/x/App" the data path is "/x/App/Data" and
    // the managed path "/x/App/Data/Managed".
    core::string dataPath(bundlePath != nullptr ? bundlePath : "");
    dataPath = AppendPathName(dataPath, "Data");
    core::string managedPath = dataPath;
    managedPath = AppendPathName(managedPath, "Managed");
    InitializeScriptingRuntimeOrExit(managedPath.c_str(), managedPath.c_str(), GetCommandLineArgumentCount(),
                                     GetCommandLineArguments());
    if (!PlayerInitEngineNoGraphics(dataPath, managedPath))
        TarvoFatalStartupError("engine intialization failed");
    // Without player settings neither hook is called, and the shell keeps whatever orientation it
    // has.
    if (const PlayerSettings* settings = GetPlayerSettings())
    {
        if (GetShellServiceHooks().setAutorotationMask != nullptr)
            GetShellServiceHooks().setAutorotationMask(TarvoAutorotationMask(
                settings->allowedAutorotateToPortrait, settings->allowedAutorotateToPortraitUpsideDown,
                settings->allowedAutorotateToLandscapeRight, settings->allowedAutorotateToLandscapeLeft));
        const int request = TarvoStartupOrientationRequest(settings->defaultScreenOrientation);
        if (request != 0 && GetShellServiceHooks().requestOrientation != nullptr)
            GetShellServiceHooks().requestOrientation(request);
    }
}

int TarvoSelectRenderingAPIs(int max, int* out)
{
    int written = 0;
    if (const BuildSettings* settings = GetBuildSettingsPtr())
    {
        // Capping the entries read also caps the entries written, since each yields at most one
        // number. A zero or negative `max` reads nothing and leaves `out` untouched.
        const size_t considered = std::min<size_t>(settings->m_GraphicsAPIs.size(), max > 0 ? size_t(max) : 0);
        for (size_t i = 0; i < considered; ++i)
        {
            const int32_t api = settings->m_GraphicsAPIs[i];
            // Values without a shell number map to 0 and are skipped, keeping the build's order:
            // {16, 7, 8} with room for three gives {4, 2}.
            const int mapped = api == 8 ? 2 : api == 11 ? 3 : api == 16 ? 4 : 0;
            if (mapped != 0)
                out[written++] = mapped;
        }
    }
    if (written == 0 && max > 0)
        out[written++] = 2;
    return written;
}

void TarvoSetSelectedRenderingAPI(int api)
{
    g_Entry.selectedRenderingApi = api;
}

int TarvoSelectedRenderingAPI()
{
    return g_Entry.selectedRenderingApi;
}

void TarvoInitApplicationGraphics(bool resetGraphicsThreading)
{
    // The threading mode has to be set before the device is created on the next step.
    if (resetGraphicsThreading)
        SetGfxThreadingMode(kGfxThreadingModeDirect);
    if (InitializeGfxDevice(0, g_Entry.selectedRenderingApi, IsBatchMode()) == nullptr)
        TarvoFatalStartupError("gfx device intialization failed");
    if (!PlayerInitEngineGraphics())
        TarvoFatalStartupError("gfx intialization failed");
    if (GetShellServiceHooks().startMotionUpdates != nullptr)
        GetShellServiceHooks().startMotionUpdates();
    if (GetShellServiceHooks().resetInputState != nullptr)
        GetShellServiceHooks().resetInputState();
}

// Starts the first scene, either directly or behind the splash screen. In the splash case the
// operation's reference is kept until TarvoPlayerLoopImpl or TarvoCleanup releases it. If no
// operation comes back, no splash begins and the loaded flag stays false.
void TarvoLoadApplication()
{
    if (!IsSplashScreenEnabled())
        PlayerLoadFirstScene(false, &g_Entry.firstSceneLoaded);
    else if (AsyncOperation* operation = PlayerLoadFirstScene(true))
    {
        // Holds the scene back while the logos show; the player loop lifts the hold once the
        // splash is fading or done.
        operation->SetAllowSceneActivation(false);
        g_Entry.firstSceneOperation = operation;
        // The splash reads the time manager's clock, which the load above starts again.
        BeginSplashScreen();
        // Frame-locked work reads the scene now, up to its held activation: whether the file loaded
        // is known at start-up, as without the splash. Otherwise it is checked once the load is done.
        if (IsFrameLockedWork())
            GetPreloadManager().UpdatePreloading();
        // The file result is asked for only when the load was pumped above. Otherwise the flag is
        // set to true provisionally, and a failure surfaces later as an error in the player loop.
        auto* load = dynamic_cast<LoadSceneOperation*>(operation);
        g_Entry.firstSceneLoaded = load == nullptr || !IsFrameLockedWork() || load->FileLoaded();
    }
    if (IsGfxDeviceCreated())
        GetGfxDevice().BeginFrameStatsTiming();
}

bool TarvoFirstSceneLoaded()
{
    return g_Entry.firstSceneLoaded;
}

void TarvoSetApplicationFocus(bool focused)
{
    SetPlayerFocus(focused);
}

void TarvoUpdateInput()
{
    // Hooks are not run while the player is paused, so the one-time reset below also waits for the
    // first running update.
    if (GetPlayerPause() != kPlayerRunning)
        return;
    if (!g_Entry.inputResetDone)
    {
        g_Entry.inputResetDone = true;
        if (GetShellServiceHooks().resetInputState != nullptr)
            GetShellServiceHooks().resetInputState();
    }
    if (GetShellServiceHooks().sampleGyroscope != nullptr)
        GetShellServiceHooks().sampleGyroscope();
    if (GetShellServiceHooks().processTouchFrame != nullptr)
        GetShellServiceHooks().processTouchFrame();
}

void TarvoPlayerLoop()
{
    TarvoPlayerLoopImpl(false);
}

void TarvoPlayerLoopImpl(bool batchMode)
{
    // A host may still tick after a quit; the managers used below are gone by then.
    if (g_Entry.cleanedUp)
        return;
    RunPlayerLoopFrame(batchMode);
    // The first scene activates once the splash's logos are done; the fade-out waits for it.
    if (AsyncOperation* first = g_Entry.firstSceneOperation; first != nullptr && IsSplashFadingOrDone())
    {
        // This takes at least two frames. The first lifts the hold, starts the fade-out and pauses
        // the splash; a later one finds the load done, drops the reference and lets the splash
        // continue. Clearing the pointer keeps the block from running again.
        if (first->IsDone())
        {
            if (auto* load = dynamic_cast<LoadSceneOperation*>(first); load != nullptr && !load->FileLoaded())
                ErrorString("The first scene could not be loaded");
            first->Release();
            g_Entry.firstSceneOperation = nullptr;
            SetSplashScreenPaused(false);
        }
        else if (!first->GetAllowSceneActivation())
        {
            first->SetAllowSceneActivation(true);
            BeginSplashFadeOut();
            SetSplashScreenPaused(true);
        }
    }
    auto* input = static_cast<InputManager*>(GetManagerByIndex(kInputManager));
    if (input != nullptr && input->GetShouldQuit())
    {
        // Clean-up goes first because QuitApplication may end the process.
        TarvoCleanup();
        QuitApplication();
    }
}

void TarvoPause(bool pause)
{
    CheckPauseCallOnMainThread();
    // After TarvoWillResignActive has queued the message and a frame has delivered it,
    // TarvoPause(true) finds the flag set and sends nothing. Without that hand-shake the message
    // goes out here, before the player state changes.
    if (!g_Entry.pauseNotified)
        SendApplicationPauseMessage(pause);
    g_Entry.pauseNotified = false;
    SetPlayerPause(pause ? kPlayerPausedByApplication : kPlayerRunning, true);
    // Runs on resume as well as on pause.
    if (GetShellServiceHooks().syncPreferences != nullptr)
        GetShellServiceHooks().syncPreferences();
}

bool TarvoIsPaused()
{
    return GetPlayerPause() == kPlayerPausedByApplication;
}

void TarvoWillResignActive()
{
    CheckPauseCallOnMainThread();
    if (GetPlayerPause() != kPlayerPausedByApplication && !IsShellPauseMessagePending(false))
    {
        g_Entry.pauseNotified = true;
        QueueShellPauseMessage(true);
    }
}

void TarvoDidBecomeActive()
{
    CheckPauseCallOnMainThread();
    // Must be called before TarvoPause(false): that call sets the player running, after which this
    // test fails and no resume message is queued.
    if (GetPlayerPause() == kPlayerPausedByApplication && !IsShellPauseMessagePending(true))
    {
        g_Entry.pauseNotified = true;
        QueueShellPauseMessage(false);
    }
}

void TarvoLowMemory()
{
    HandleLowMemory();
}

void TarvoCleanup()
{
    // A script's quit and the host's termination may both ask: the engine is torn down once.
    if (g_Entry.cleanedUp)
        return;
    // Set before the teardown starts, so a call made from within it returns at once.
    g_Entry.cleanedUp = true;
    if (g_Entry.firstSceneOperation != nullptr)
    {
        // Lifts the hold before the reference goes, so the load is not left waiting for an
        // activation that nobody would grant any more.
        g_Entry.firstSceneOperation->SetAllowSceneActivation(true);
        g_Entry.firstSceneOperation->Release();
        g_Entry.firstSceneOperation = nullptr;
    }
    ResetSplashScreen();
    PlayerCleanup(true);
    // Goes last, undoing the static start-up that TarvoInitRuntime made first.
    EngineStaticCleanup();
}

bool TarvoIsCleanedUp()
{
    return g_Entry.cleanedUp;
}

void TarvoRepaint()
{
    if (GetShellServiceHooks().runQueuedKeyboardUpdate != nullptr)
        GetShellServiceHooks().runQueuedKeyboardUpdate();
}

void TarvoSetConsoleHook(int (*hook)(int consoleType, const char* format, va_list args))
{
    SetConsoleHook(hook);
}

void InitShellEnvironment()
{
    InstallUncaughtExceptionHandler();
    TarvoRedirectConsoleWhenStdoutIsClosed();
}

void TarvoRedirectConsoleWhenStdoutIsClosed()
{
    // A pipe or a terminal is usable (ftell fails on pipes, so it is no test here); a closed
    // descriptor is not.
    if (fcntl(STDOUT_FILENO, F_GETFD) == -1 && errno == EBADF)
        TarvoSetConsoleHook(&SystemLogConsoleHook);
}

void TarvoSetQuitHandler(void (*handler)())
{
    g_Entry.quitHandler = handler;
}
