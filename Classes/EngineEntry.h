#pragma once
// The engine entry API: the flat functions through which the shell starts the engine, runs frames,
// pauses, resumes and quits (in the order of a normal run: InitStartupTime, InitRuntime,
// InitApplicationNoGraphics, SelectRenderingAPIs, InitApplicationGraphics, LoadApplication, then
// per frame UpdateInput and PlayerLoop, finally Cleanup). Main thread only. Start-up failures are
// fatal: the message is printed as "   %s\n" and the process exits with status 1.
#include <cstdarg>
#include <cstdint>

extern "C"
{
    // Fixes the monotonic clock base of the process (the first call of the engine clock).
    void TarvoInitStartupTime();
    // Seconds since TarvoInitStartupTime, from CLOCK_MONOTONIC: never goes backwards.
    double TarvoTimeSinceStartup();

    // Command line, batch mode and the engine's static start-up.
    void TarvoInitRuntime(int argc, const char* const* argv);
    // The managed runtime and the engine without graphics over bundlePath/"Data".
    void TarvoInitApplicationNoGraphics(const char* bundlePath);
    // The build's graphics APIs as the shell's numbers (2 ES2, 3 ES3, 4 Metal), at most `max`; when none
    // maps, the single value 2. Returns the count written.
    int TarvoSelectRenderingAPIs(int max, int* out);
    // The API the shell's probe settled on (2 ES2, 3 ES3, 4 Metal; 0, the default, the null device).
    void TarvoSetSelectedRenderingAPI(int api);
    int TarvoSelectedRenderingAPI();
    // Creates the graphics device for the selected API ("gfx device intialization failed" and exit 1
    // when it cannot be made), then the engine's graphics half.
    void TarvoInitApplicationGraphics(bool resetGraphicsThreading);
    void TarvoLoadApplication();
    // Whether TarvoLoadApplication read the first scene's file (a missing or damaged "level0" leaves
    // an empty world).
    bool TarvoFirstSceneLoaded();
    void TarvoSetApplicationFocus(bool focused);
    void TarvoUpdateInput();
    void TarvoPlayerLoop();
    // One frame; batch mode runs it without rendering. Handles the input manager's quit flags: clean-up,
    // then the quit handler.
    void TarvoPlayerLoopImpl(bool batchMode);
    void TarvoPause(bool pause);
    bool TarvoIsPaused();
    // The pause hand-shake: resigning queues OnApplicationPause(true) for the next frame, so the shell
    // runs one more frame before TarvoPause(true) (which then sends no second message); becoming
    // active queues OnApplicationPause(false) for the frame after TarvoPause(false).
    void TarvoWillResignActive();
    void TarvoDidBecomeActive();
    void TarvoLowMemory();
    // Engine clean-up; runs once however often quit is requested.
    void TarvoCleanup();
    bool TarvoIsCleanedUp();
    void TarvoRepaint();

    // The shell's environment, first thing at start-up: the uncaught-exception handler (an exception
    // that escapes anywhere is logged before the process ends), then the console redirection.
    void InitShellEnvironment();
    // The hook console output goes through first (Runtime/Core/Logging/Log.h ConsoleHook; null: none).
    void TarvoSetConsoleHook(int (*hook)(int consoleType, const char* format, va_list args));
    // Standard output closed at launch: console output goes to the system log instead.
    void TarvoRedirectConsoleWhenStdoutIsClosed();

    // What ends the application after a quit from the player loop (null: exit with status 0).
    void TarvoSetQuitHandler(void (*handler)());
}

// The start-up's orientation rules: the auto-rotation mask of the four player settings (bit values
// 1 portrait, 2 portrait upside down, 8 landscape right, 4 landscape left) and the orientation to
// request for `defaultScreenOrientation` (0 -> 1, 1 -> 2, 2 -> 4, 3 -> 3, 4 -> 5; 0 = none).
int TarvoAutorotationMask(bool portrait, bool portraitUpsideDown, bool landscapeRight, bool landscapeLeft);
int TarvoStartupOrientationRequest(int defaultScreenOrientation);

// Prints "   <text>\n" and exits with status 1.
[[noreturn]] void TarvoFatalStartupError(const char* text);
