#pragma once
// Scoped changes to the file system's process-wide settings; each is undone at the end of its
// scope, also when a failed assertion leaves the test early.
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/PlatformPaths.h"

// The registry's current directory (relative paths resolve against it).
class ScopedCurrentDirectory
{
  public:
    explicit ScopedCurrentDirectory(const char* path, FileSystem& fs = GetFileSystem())
        : m_FileSystem(fs), m_Previous(fs.SetCurrentDirectory(path))
    {
    }
    ~ScopedCurrentDirectory() { m_FileSystem.SetCurrentDirectory(m_Previous.c_str()); }
    ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
    ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

  private:
    FileSystem& m_FileSystem;
    core::string m_Previous;
};

// The application home (Documents, Library and Caches below it); the end of the scope restores
// the default.
class ScopedPlatformApplicationHome
{
  public:
    explicit ScopedPlatformApplicationHome(const char* path) { SetPlatformApplicationHome(path); }
    ~ScopedPlatformApplicationHome() { SetPlatformApplicationHome(""); }
    ScopedPlatformApplicationHome(const ScopedPlatformApplicationHome&) = delete;
    ScopedPlatformApplicationHome& operator=(const ScopedPlatformApplicationHome&) = delete;
};

// A handler mounted in the registry for one scope.
class ScopedMount
{
  public:
    explicit ScopedMount(FileSystemHandler& handler, FileSystem& fs = GetFileSystem())
        : m_FileSystem(fs), m_Handler(handler), m_Mounted(fs.Mount(&handler))
    {
    }
    ~ScopedMount()
    {
        if (m_Mounted)
            m_FileSystem.Unmount(&m_Handler);
    }
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;
    bool IsMounted() const { return m_Mounted; }

  private:
    FileSystem& m_FileSystem;
    FileSystemHandler& m_Handler;
    bool m_Mounted;
};

// The bundle (data) folder alone; the end of the scope restores the default.
// The file system's "mem:" files, mounted for one scope.
class ScopedMemoryFileSystem
{
  public:
    ScopedMemoryFileSystem() { GetFileSystem().AcquireMemoryFileSystem(); }
    ~ScopedMemoryFileSystem() { GetFileSystem().ReleaseMemoryFileSystem(); }
    ScopedMemoryFileSystem(const ScopedMemoryFileSystem&) = delete;
    ScopedMemoryFileSystem& operator=(const ScopedMemoryFileSystem&) = delete;
};

class ScopedPlatformBundlePath
{
  public:
    explicit ScopedPlatformBundlePath(const char* path) { SetPlatformBundlePath(path); }
    ~ScopedPlatformBundlePath() { SetPlatformBundlePath(""); }
    ScopedPlatformBundlePath(const ScopedPlatformBundlePath&) = delete;
    ScopedPlatformBundlePath& operator=(const ScopedPlatformBundlePath&) = delete;
};
