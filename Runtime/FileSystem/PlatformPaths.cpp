/*
 * Works out the bundle, Documents, Library and Caches folders and decides whether a path lies
 * inside them. Overrides kept in one mutex-guarded state win; otherwise the environment and then
 * the user's home supply the base. An empty string means "not known" and is tested before anything
 * is appended, since "" plus "/Documents" would name a folder at the root.
 */
#include "Runtime/FileSystem/PlatformPaths.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
const char* const kAppFolderName = "tarvo3d";

struct PlatformPathState
{
    Mutex mutex;
    core::string bundleOverride;
    core::string homeOverride;
};

// Built on the first call and not freed, so it stays usable while other static objects are being
// destroyed.
PlatformPathState& State()
{
    static PlatformPathState* state = TARVO_NEW(PlatformPathState, kMemFile)();
    return *state;
}

core::string UserHome()
{
    const char* home = getenv("HOME");
    if (home && *home)
        return home;
    struct passwd pw;
    struct passwd* result = nullptr;
    // getpwuid_r puts the text behind pw_dir in this buffer, so it has to become a string before
    // the function returns.
    char buffer[4096];
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return core::string();
}

// With HOME=/home/u, XDG_DATA_HOME=data is skipped as relative and the result is
// /home/u/.local/share.
core::string XdgFolder(const char* variable, const char* fallbackBelowHome)
{
    const char* value = getenv(variable);
    // The XDG rules ignore relative values.
    if (value && value[0] == '/')
        return value;
    core::string home = UserHome();
    if (home.empty())
        return core::string();
    return home + "/" + fallbackBelowHome;
}

// mkdir -p; true when the folder exists afterwards.
bool MakeFolders(const core::string& path)
{
    if (path.empty())
        return false;
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    size_t slash = path.find_last_of('/');
    // The result can be ignored: if the parent is still missing, the mkdir below fails too.
    if (slash != core::string::npos && slash > 0)
        MakeFolders(path.substr(0, slash));
    // EEXIST covers a folder made by someone else since the first stat, and a trailing slash: for
    // "/a/b/" the recursion makes "/a/b", then this mkdir finds it present.
    return mkdir(path.c_str(), 0755) == 0 || (errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

// Hands out the override read under the same lock as the result, so a caller can tell an override
// from the default. An override is used as it stands, without the application folder name.
core::string ApplicationHome(core::string& overrideOut)
{
    PlatformPathState& s = State();
    Mutex::AutoLock lock(s.mutex);
    overrideOut = s.homeOverride;
    if (!s.homeOverride.empty())
        return s.homeOverride;
    core::string base = XdgFolder("XDG_DATA_HOME", ".local/share");
    return base.empty() ? base : base + "/" + kAppFolderName;
}

core::string Below(const char* sub)
{
    core::string unused;
    core::string home = ApplicationHome(unused);
    if (home.empty())
        return home;
    core::string path = home + "/" + sub;
    // A failure is not reported here; the path is returned either way.
    MakeFolders(path);
    return path;
}
} // namespace

core::string GetPlatformBundlePath()
{
    {
        PlatformPathState& s = State();
        Mutex::AutoLock lock(s.mutex);
        if (!s.bundleOverride.empty())
            return s.bundleOverride;
    }
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return core::string();
    // readlink writes no terminator, so the length has to come from n.
    core::string exe(buffer, static_cast<size_t>(n));
    size_t slash = exe.find_last_of('/');
    // "/opt/game/run" gives "/opt/game", and "/run" gives "/".
    return slash == core::string::npos || slash == 0 ? core::string("/") : exe.substr(0, slash);
}

core::string GetPlatformDocumentsPath()
{
    return Below("Documents");
}
core::string GetPlatformLibraryPath()
{
    return Below("Library");
}

core::string GetPlatformCachesPath()
{
    core::string overridden;
    ApplicationHome(overridden);
    if (!overridden.empty())
        return Below("Caches");
    core::string base = XdgFolder("XDG_CACHE_HOME", ".cache");
    if (base.empty())
        return base;
    core::string path = base + "/" + kAppFolderName;
    MakeFolders(path);
    return path;
}

void SetPlatformBundlePath(const char* path)
{
    PlatformPathState& s = State();
    Mutex::AutoLock lock(s.mutex);
    s.bundleOverride = path ? path : "";
}

void SetPlatformApplicationHome(const char* path)
{
    PlatformPathState& s = State();
    Mutex::AutoLock lock(s.mutex);
    s.homeOverride = path ? path : "";
}

bool IsPathInsideFolder(const char* path, const core::string& folder)
{
    if (folder.empty())
        return false;
    size_t length = folder.size();
    while (length > 1 && folder[length - 1] == '/')
        --length;
    // Equal prefixes prove that path has at least length characters, so path[length] can be read.
    // For folder "/a/b", "/a/b/c" passes and "/a/bc" fails on the "c"; the root accepts whatever
    // follows its slash.
    return strncmp(path, folder.c_str(), length) == 0 &&
           (path[length] == '\0' || path[length] == '/' || (length == 1 && folder[0] == '/'));
}

// Moves trailing components from head to tail until realpath accepts the head. If "/t/link" leads
// to "/data" and "new" is missing, "/t/link/new" becomes "/data" plus "/new".
core::string ResolveSymbolicLinks(const core::string& path)
{
    core::string head = path;
    core::string tail;
    for (;;)
    {
        if (char* real = realpath(head.empty() ? "." : head.c_str(), nullptr))
        {
            core::string resolved(real);
            free(real);
            // A head that resolves to "/" would otherwise give a double slash before the tail.
            if (!tail.empty() && !resolved.empty() && resolved.back() == '/')
                resolved.pop_back();
            return resolved + tail;
        }
        if (head.empty())
            return path;
        const size_t slash = head.find_last_of('/');
        if (slash == core::string::npos)
        {
            // A relative path has run out of slashes: the empty head makes the next round resolve
            // ".".
            tail = "/" + head + tail;
            head.clear();
            continue;
        }
        tail = core::string(head.c_str() + slash) + tail;
        head.resize(slash == 0 ? 1 : slash);
    }
}

namespace
{
// Both sides with their links resolved.
bool IsInsideFolder(const core::string& resolvedPath, const core::string& folder)
{
    return !folder.empty() && IsPathInsideFolder(resolvedPath.c_str(), ResolveSymbolicLinks(folder));
}
} // namespace

bool IsInsidePlatformFolders(const char* path)
{
    if (path == nullptr || path[0] != '/')
        return false;
    const core::string resolved = ResolveSymbolicLinks(path);
    if (IsInsideFolder(resolved, GetPlatformBundlePath()))
        return true;
    core::string overridden;
    const core::string home = ApplicationHome(overridden);
    if (!home.empty() && (IsInsideFolder(resolved, home + "/Documents") || IsInsideFolder(resolved, home + "/Library")))
        return true;
    // Follows the same choice as GetPlatformCachesPath: below the home when overridden, else under
    // the cache base.
    if (!overridden.empty())
        return IsInsideFolder(resolved, home + "/Caches");
    const core::string caches = XdgFolder("XDG_CACHE_HOME", ".cache");
    return !caches.empty() && IsInsideFolder(resolved, caches + "/" + kAppFolderName);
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
