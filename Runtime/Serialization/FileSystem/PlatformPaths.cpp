/*
 * Finds the folder the program runs from and its documents, library and cache folders, and sets or
 * clears an extended attribute that marks a path as not to be backed up. Each getter looks first
 * for an override held in one mutex-guarded state, then asks the system: the executable's link, or
 * the XDG variables with the home folder behind them. An empty string means no location was found.
 * A folder that can't be created is not reported, so a returned path need not exist.
 */
#include "Runtime/Serialization/FileSystem/PlatformPaths.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
const char* const kAppFolderName = "tarvo3d";

struct PlatformPathState
{
    std::mutex mutex;
    std::string bundleOverride;
    std::string homeOverride;
};

PlatformPathState& State()
{
    // Allocated once and never deleted, so paths can still be asked for while static objects are
    // destroyed at exit.
    static PlatformPathState* state = TARVO_NEW(PlatformPathState, kMemFile)();
    return *state;
}

std::string UserHome()
{
    const char* home = getenv("HOME");
    if (home && *home)
        return home;
    struct passwd pw;
    struct passwd* result = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return std::string();
}

std::string XdgFolder(const char* variable, const char* fallbackBelowHome)
{
    const char* value = getenv(variable);
    // The XDG rules ignore relative values.
    if (value && value[0] == '/')
        return value;
    std::string home = UserHome();
    if (home.empty())
        return std::string();
    return home + "/" + fallbackBelowHome;
}

// mkdir -p; true when the folder exists afterwards.
bool MakeFolders(const std::string& path)
{
    if (path.empty())
        return false;
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    size_t slash = path.find_last_of('/');
    // The test for slash > 0 ends the recursion at the root: "/a/b" makes "/a" first, and "/a" has
    // no parent to make. The parent's result can be ignored because the mkdir below fails without
    // it.
    if (slash != std::string::npos && slash > 0)
        MakeFolders(path.substr(0, slash));
    // EEXIST covers another thread or process making the folder after the first stat; a plain file
    // of that name still gives false.
    return mkdir(path.c_str(), 0755) == 0 || (errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

std::string ApplicationHome(std::string& overrideOut)
{
    PlatformPathState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    overrideOut = s.homeOverride;
    if (!s.homeOverride.empty())
        return s.homeOverride;
    std::string base = XdgFolder("XDG_DATA_HOME", ".local/share");
    return base.empty() ? base : base + "/" + kAppFolderName;
}

std::string Below(const char* sub)
{
    std::string unused;
    std::string home = ApplicationHome(unused);
    if (home.empty())
        return home;
    std::string path = home + "/" + sub;
    MakeFolders(path);
    return path;
}
}

std::string GetPlatformBundlePath()
{
    {
        PlatformPathState& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.bundleOverride.empty())
            return s.bundleOverride;
    }
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return std::string();
    // readlink writes no terminator, so the length comes from n. "/opt/game/run" ends up as
    // "/opt/game", and "/run" as "/".
    std::string exe(buffer, static_cast<size_t>(n));
    size_t slash = exe.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : exe.substr(0, slash);
}

std::string GetPlatformDocumentsPath() { return Below("Documents"); }
std::string GetPlatformLibraryPath() { return Below("Library"); }

std::string GetPlatformCachesPath()
{
    std::string overridden;
    // Called only to learn whether an override is set. Its lock is released on return, so Below
    // can take the same mutex again.
    ApplicationHome(overridden);
    if (!overridden.empty())
        return Below("Caches");
    std::string base = XdgFolder("XDG_CACHE_HOME", ".cache");
    if (base.empty())
        return base;
    std::string path = base + "/" + kAppFolderName;
    MakeFolders(path);
    return path;
}

void SetPlatformBundlePath(const char* path)
{
    PlatformPathState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.bundleOverride = path ? path : "";
}

void SetPlatformApplicationHome(const char* path)
{
    PlatformPathState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.homeOverride = path ? path : "";
}

bool SetNoBackupFlag(const char* path, bool on)
{
    const char* name = "user.tarvo.no-backup";
    int result = on ? setxattr(path, name, "\1", 1, 0) : removexattr(path, name);
    if (result == 0)
        return true;
    // No such attribute to remove, or a file system without user attributes: nothing to exclude.
    return errno == ENODATA || errno == ENOTSUP;
}
