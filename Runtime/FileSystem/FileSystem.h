#pragma once
// The one registry of file-system handlers: mounted handlers first (newest wins), then the root
// handler (the local handler, or a chain with the player data archive in front of it).
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/ReadWriteLock.h"
#include "Runtime/FileSystem/FileEntry.h"

#include <cstdint>

class ArchiveFileSystem;
class LocalFileSystemHandler;
class MemoryFileSystem;

// Asks an ordered list of handlers, newest first. Does not own them.
class HandlerChain : public FileSystemHandler
{
  public:
    HandlerChain() : m_Handlers(kMemFile) {}
    void AddHandler(FileSystemHandler* handler) { m_Handlers.push_back(handler); }

    bool Open(FileEntry& entry, FileOpenMode mode, uint32_t flags) override;
    bool ReadAt(FileEntry&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FileEntry&, uint64_t, void*, uint64_t*) override { return false; }
    bool WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileEntry&) override { return true; }
    bool Seek(FileEntry&, int64_t, FileSeekOrigin) override { return false; }
    uint64_t GetPosition(FileEntry&) override { return 0; }
    bool SetLength(FileEntry&, uint64_t) override { return false; }
    uint64_t GetSize(FileEntry& entry) override;

    bool HandlesPath(const char* path) override;
    core::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    void Attach(FileEntry& entry) override { entry.SetHandlers(this, this); }
    const char* GetName() const override { return "Chain"; }
    bool GetParentPath(const char* path, core::string& parent) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool IsSymbolicLink(FileEntry& entry) override;
    FileTime GetModificationTime(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool SetAttributes(FileEntry& entry, uint32_t mask, uint32_t values) override;
    bool CreateFile(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool DeleteRecursive(FileEntry& entry) override { return Delete(entry, true); }
    bool GetRealPath(FileEntry& entry, FileEntry& out) override;
    bool Lock(FileEntry& entry, FileLockMode mode) override;
    bool Copy(FileEntry& from, FileEntry& to) override;
    bool Move(FileEntry& from, FileEntry& to) override;
    bool Enumerate(FileEntry& entry, FileListing& list, bool recursive, void* userData, uint32_t filter) override;
    bool Touch(FileEntry&) override { return false; }
    bool Exists(FileEntry& entry) override;

  private:
    FileSystemHandler* FirstExisting(FileEntry& entry);
    dynamic_array<FileSystemHandler*> m_Handlers;
};

class FileSystem
{
  public:
    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    FileSystemHandler* FindHandler(const char* path);
    // True when a mounted handler ("mem:", "res:", archives) claims the path.
    bool IsMountedPath(const char* path);
    bool Mount(FileSystemHandler* handler);
    bool Unmount(FileSystemHandler* handler);
    core::string ResolvePath(const char* path);
    bool IsAbsolutePath(const char* path);

    // Puts an archive handler (rooted at mountRoot) in front of the local handler and mounts the
    // archive in it, so its nodes shadow loose files of the same path. A missing archive leaves
    // the local handler as the root.
    bool InstallPlayerDataArchive(const char* mountRoot, const char* archivePath);

    MemoryFileSystem* AcquireMemoryFileSystem();
    void ReleaseMemoryFileSystem();

    bool DeletePath(const char* path, bool recursive);
    bool Enumerate(const FileEntry& entry, FileListing& list, bool recursive, uint32_t filter);

    core::string SetCurrentDirectory(const char* path);
    core::string GetCurrentDirectory() const;

    LocalFileSystemHandler* GetLocalFileSystem() const { return m_LocalHandler; }
    core::string GetApplicationFolder();
    core::string GetLastErrorText();
    bool GetAvailableDiskSpace(const char* path, uint64_t& bytes);

  private:
    FileSystemHandler* m_RootHandler;
    LocalFileSystemHandler* m_LocalHandler;
    MemoryFileSystem* m_MemoryFileSystem;
    HandlerChain* m_Chain;
    ArchiveFileSystem* m_PlayerArchive;
    dynamic_array<FileSystemHandler*> m_Mounted;
    ReadWriteLock m_Lock;
    Mutex m_MemoryMutex;
    int32_t m_MemoryAcquisitions;
};

// The registry, created on first use (from any thread).
FileSystem& GetFileSystem();
// True once CreateFileSystem ran (and DestroyFileSystem did not).
bool HasFileSystem();
// Creates the registry unless it exists; safe to call from several threads at once.
void CreateFileSystem();
// Not to be called while another thread still uses the registry or an entry bound to it.
void DestroyFileSystem();
