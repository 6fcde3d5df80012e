#pragma once
// Small services the engine and its scripting bindings ask of the platform: the system language,
// time since start-up, screen sleep, file flags, opening URLs, the preferred frame rate, the
// player-settings answers for the views and the motion start, and fixed answers. On Linux the
// time base is the monotonic clock, and a URL opens through xdg-open (http and https only, never
// through a shell).
#include "Runtime/Core/Strings/String.h"

#include <cstdint>

// 0-42 language value of a language code ("pt-BR" → 28, "zh-Hant" → 41; unknown or empty → 42).
int32_t SystemLanguageFromCode(const char* code);
// The preferred language's value, computed once.
int32_t GetSystemLanguage();

// Seconds on the monotonic clock (never the wall clock: setting the clock must not move time).
double GetSecondsSinceBoot();
// 0 on the first call (the program entry makes it), then the seconds since that call.
double GetTimeSinceStartup();

// The inverse of the platform's idle-timer-disabled flag (no idle timer on Linux: a flag).
bool IsScreenSleepAllowed();
void SetScreenSleepAllowed(bool allowed);

// True when the device model is a phone.
bool SupportsVibration();

// File-system flags 1 and 8 both mean "no backup"; see the no-backup attribute of the file layer.
bool SetFileFlags(const char* path, uint32_t mask, uint32_t flags);

// Opens http and https URLs with the desktop's handler (xdg-open, started directly, no shell);
// anything else is refused with a logged line. False when nothing was started.
bool OpenURL(const char* url);
// Tests: replaces the starter of the handler (receives the program and the URL; answers whether it
// started). Null restores the real one.
void SetOpenURLLauncher(bool (*launcher)(const char* program, const char* url));
// Whether a URL may be handed to the desktop: http or https, printable ASCII without spaces.
bool IsOpenableURL(const char* url);

// The display link's rate: the target frame rate when above 0, at most 60; otherwise 30.
int32_t PreferredFramesPerSecond(int32_t targetFrameRate);
int32_t GetPreferredFramesPerSecond();

// Answers from the player settings (their defaults before they are loaded).
bool UseOSAutorotation();
int32_t GetAccelerometerFrequency();
int32_t GetAppInBackgroundBehavior();
// Edge bits: 1 top, 2 left, 4 bottom, 8 right.
bool DeferSystemGesturesOnEdge(uint32_t edgeBit);
bool HideHomeButton();

// No launch storyboard or provisioning profile on Linux.
const char* GetLaunchStoryboardName();

// Fixed answers.
inline bool IsMousePresent()
{
    return false;
}
inline int32_t MainGyroIndex()
{
    return 0;
}
