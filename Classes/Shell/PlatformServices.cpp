/*
 * Answers the shell's questions about the host (language, clocks, screen sleep, vibration, frame
 * rate, player settings) and opens web links in the desktop's handler. Most answers are computed
 * on each call, but the language and the start time are fixed by the first call that needs them.
 * Opening a link runs in steps: the URL is checked, then handed to a replaceable launcher, which
 * by default starts a child process and records it for later reaping.
 */
#include "Classes/Shell/PlatformServices.h"

#include "Classes/Shell/DeviceInfo.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/FileSystem/PlatformPaths.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Settings/PlayerSettings.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program; it is passed on so that the handler inherits our
// environment.
extern char** environ;

namespace
{
struct LanguageRow
{
    char code[3];
    int32_t value;
};
// Several codes may share a value, such as "he" and "iw" with 17. The first matching row wins.
constexpr LanguageRow kLanguageRows[] = {
    {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31}, {"cs", 7},
    {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15}, {"el", 16},
    {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21}, {"ja", 22}, {"ko", 23},
    {"lv", 24}, {"lt", 25}, {"no", 26}, {"nb", 26}, {"pl", 27}, {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31},
    {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39},
};
constexpr int32_t kLanguageUnknown = 42;

// Relaxed access is enough because the flag stands alone and no other data is published through
// it.
std::atomic<bool> g_ScreenSleepAllowed{true};

// Handlers started and not yet reaped (only our own children are waited for).
struct SpawnedHandlers
{
    std::mutex mutex;
    pid_t pids[16] = {};
};
SpawnedHandlers& Spawned()
{
    static SpawnedHandlers spawned;
    return spawned;
}

bool SpawnDesktopHandler(const char* program, const char* url)
{
    SpawnedHandlers& spawned = Spawned();
    std::lock_guard<std::mutex> lock(spawned.mutex);
    pid_t* slot = nullptr;
    for (pid_t& pid : spawned.pids)
    {
        // WNOHANG keeps this from blocking: 0 means the child still runs, while its pid or an
        // error frees the slot. Finished children are collected only here, at the next launch.
        if (pid != 0 && waitpid(pid, nullptr, WNOHANG) != 0)
            pid = 0;
        if (pid == 0 && slot == nullptr)
            slot = &pid;
    }
    if (slot == nullptr)
    {
        WarningString("OpenURL: too many handlers still running; the URL is not opened.");
        return false;
    }
    // The URL is passed as one argument with no shell between, so characters such as & or ; keep
    // no special meaning.
    char* const argv[] = {const_cast<char*>(program), const_cast<char*>(url), nullptr};
    // On success the child's pid is written straight into the slot. The error comes back as the
    // result, not through errno, and the slot is then cleared because its content is unspecified.
    const int result = posix_spawnp(slot, program, nullptr, nullptr, argv, environ);
    if (result != 0)
    {
        *slot = 0;
        WarningFormat("OpenURL: cannot start %s: %s", program, std::strerror(result));
        return false;
    }
    return true;
}

bool (*g_OpenURLLauncher)(const char*, const char*) = &SpawnDesktopHandler;

bool StartsWithNoCase(const char* text, const char* prefix)
{
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}
} // namespace

int32_t SystemLanguageFromCode(const char* code)
{
    if (code == nullptr || code[0] == '\0')
        return kLanguageUnknown;
    // The script and region forms must be tested before the table, which looks at two letters
    // only: "zh-Hant-HK" gives 41 here but would give 6 there, as plain "zh" does. Matching is
    // case-sensitive.
    if (std::strncmp(code, "zh-Hans", 7) == 0)
        return 40;
    for (const char* traditional : {"zh-Hant", "zh-HK", "zh-TW"})
        if (std::strncmp(code, traditional, std::strlen(traditional)) == 0)
            return 41;
    if (code[1] == '\0')
        return kLanguageUnknown;
    for (const LanguageRow& row : kLanguageRows)
        if (code[0] == row.code[0] && code[1] == row.code[1])
            return row.value;
    return kLanguageUnknown;
}

int32_t GetSystemLanguage()
{
    static const int32_t language = SystemLanguageFromCode(TarvoPreferredLanguage());
    return language;
}

double GetSecondsSinceBoot()
{
    timespec ts;
    // The monotonic clock does not jump when the wall clock is set.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Time counts from the first call, which returns exactly 0, not from the start of the process.
// With a base of 100.0, a call at 102.5 returns 2.5. Concurrent first callers wait until the base
// is set.
double GetTimeSinceStartup()
{
    static std::once_flag once;
    static double base = 0.0;
    bool first = false;
    std::call_once(once,
                   [&]
                   {
                       base = GetSecondsSinceBoot();
                       first = true;
                   });
    return first ? 0.0 : GetSecondsSinceBoot() - base;
}

bool IsScreenSleepAllowed()
{
    return g_ScreenSleepAllowed.load(std::memory_order_relaxed);
}

void SetScreenSleepAllowed(bool allowed)
{
    g_ScreenSleepAllowed.store(allowed, std::memory_order_relaxed);
}

bool SupportsVibration()
{
    return std::strncmp(TarvoDeviceModel(), "iPhone", 6) == 0;
}

bool SetFileFlags(const char* path, uint32_t mask, uint32_t flags)
{
    const uint32_t noBackup = 1u | 8u;
    // Setting works through either bit, but clearing needs bit 8 in the mask: mask 8 with flags 0
    // clears the mark, while mask 1 with flags 0 changes nothing and returns true.
    if ((mask & noBackup) != 0 && ((flags & noBackup) != 0 || (mask & 8u) != 0))
        return SetNoBackupFlag(path, (flags & noBackup) != 0);
    return true;
}

bool IsOpenableURL(const char* url)
{
    if (url == nullptr || !(StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://")))
        return false;
    // Bytes are read as unsigned so that those from 0x80 up fail the upper test instead of turning
    // negative. Non-ASCII text must therefore arrive percent-encoded.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(url); *p != 0; ++p)
        if (*p <= 0x20 || *p >= 0x7F)
            return false;
    return true;
}

// True means the launcher reported success, not that a page was shown.
bool OpenURL(const char* url)
{
    if (!IsOpenableURL(url))
    {
        // Only the scheme is named: the rest may hold anything.
        LogString("OpenURL: only http and https URLs without spaces or control characters are opened; the URL is "
                  "ignored.");
        return false;
    }
    return g_OpenURLLauncher("xdg-open", url);
}

void SetOpenURLLauncher(bool (*launcher)(const char* program, const char* url))
{
    g_OpenURLLauncher = launcher != nullptr ? launcher : &SpawnDesktopHandler;
}

int32_t PreferredFramesPerSecond(int32_t targetFrameRate)
{
    // For example, 45 stays 45, 120 is capped to 60, and 0 or -1 gives 30.
    if (targetFrameRate > 0)
        return targetFrameRate < 60 ? targetFrameRate : 60;
    return 30;
}

int32_t GetPreferredFramesPerSecond()
{
    return PreferredFramesPerSecond(GetTargetFrameRate());
}

// Before the settings are loaded, the answers are the settings' field defaults.
bool UseOSAutorotation()
{
    const PlayerSettings* s = GetPlayerSettings();
    return s != nullptr ? s->useOSAutorotation : true;
}
int32_t GetAccelerometerFrequency()
{
    const PlayerSettings* s = GetPlayerSettings();
    return s != nullptr ? s->accelerometerFrequency : 60;
}
int32_t GetAppInBackgroundBehavior()
{
    const PlayerSettings* s = GetPlayerSettings();
    return s != nullptr ? s->iosAppInBackgroundBehavior : 0;
}
bool DeferSystemGesturesOnEdge(uint32_t edgeBit)
{
    const PlayerSettings* s = GetPlayerSettings();
    // The argument is a mask, not an edge index: with mode 5, edgeBit 4 gives true and 2 gives
    // false.
    return s != nullptr && (uint32_t(s->deferSystemGesturesMode) & edgeBit) != 0;
}
bool HideHomeButton()
{
    const PlayerSettings* s = GetPlayerSettings();
    return s != nullptr && s->hideHomeButton;
}

// Callers must accept null, the only answer given here.
const char* GetLaunchStoryboardName()
{
    return nullptr;
}
