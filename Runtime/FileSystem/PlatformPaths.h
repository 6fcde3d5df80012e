#pragma once
// Standard folders of the platform layer. On Linux: the bundle is the folder holding "Data"
// (the executable's folder unless set), Documents and Library live under the application home
// ($XDG_DATA_HOME/tarvo3d, else ~/.local/share/tarvo3d), Caches under $XDG_CACHE_HOME/tarvo3d
// (else ~/.cache/tarvo3d). Folders are created when first asked for.
#include "Runtime/Core/Strings/String.h"

core::string GetPlatformBundlePath();
core::string GetPlatformDocumentsPath();
core::string GetPlatformLibraryPath();
core::string GetPlatformCachesPath();

// Overrides for the host options and tests. An empty text restores the default. Setting the
// application home puts Documents, Library and Caches all below it.
void SetPlatformBundlePath(const char* path);
void SetPlatformApplicationHome(const char* path);

// True when an absolute path lies in the bundle, Documents, Library or Caches folder (or is one of
// them), compared with the symbolic links of both sides resolved: a link inside a folder cannot
// lead out of it. Creates no folder.
bool IsInsidePlatformFolders(const char* path);

// `path` with the symbolic links of its existing part resolved (a relative path against the
// process's working folder); the part that does not exist is appended as written.
core::string ResolveSymbolicLinks(const core::string& path);
// True when `path` is `folder` or lies below it, both compared as written.
bool IsPathInsideFolder(const char* path, const core::string& folder);

// Excludes a file from backups. Linux has no backup exclusion: a "user." extended attribute is
// set where the file system supports it; without that support the call still succeeds.
bool SetNoBackupFlag(const char* path, bool on);
