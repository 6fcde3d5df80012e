#pragma once
// The handler of the machine's own file system: buffered streams and POSIX calls, one to one.
#include "Runtime/FileSystem/FileEntry.h"

class LocalFileSystemHandler : public FileSystemHandler
{
  public:
    virtual core::string GetApplicationContentsPath() = 0;
    virtual core::string GetApplicationFolder() = 0;
    virtual core::string GetManagedFolder() = 0;
    virtual core::string GetDataFolder() = 0;
    virtual core::string GetCachesFolder() = 0;
    virtual core::string GetLibraryFolder() = 0;
    virtual core::string GetUserConfigFolder() = 0;
    virtual core::string GetLastErrorText() = 0;
    virtual bool GetAvailableDiskSpace(const char* path, uint64_t& bytes) = 0;
};

class LocalFileSystemPosix : public LocalFileSystemHandler
{
  public:
    bool Open(FileEntry& entry, FileOpenMode mode, uint32_t flags) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, FileSeekOrigin origin) override;
    uint64_t GetPosition(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, uint64_t size) override;
    uint64_t GetSize(FileEntry& entry) override;
    bool GetIdentity(FileEntry& entry, FileIdentity& out) override;

    bool HandlesPath(const char*) override { return true; }
    core::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override { return path && path[0] == '/'; }
    const char* GetName() const override { return "Local"; }
    bool GetParentPath(const char* path, core::string& parent) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool IsSymbolicLink(FileEntry& entry) override;
    FileTime GetModificationTime(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool SetAttributes(FileEntry&, uint32_t, uint32_t) override { return true; }
    bool CreateFile(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool GetRealPath(FileEntry& entry, FileEntry& out) override;
    bool Lock(FileEntry& entry, FileLockMode mode) override;
    bool Copy(FileEntry& from, FileEntry& to) override;
    bool Move(FileEntry& from, FileEntry& to) override;
    bool Enumerate(FileEntry& entry, FileListing& list, bool recursive, void* userData, uint32_t filter) override;
    bool Touch(FileEntry& entry) override;
    bool Exists(FileEntry& entry) override;

    core::string GetApplicationContentsPath() override { return core::string(); }
    core::string GetApplicationFolder() override;
    core::string GetManagedFolder() override;
    core::string GetDataFolder() override;
    core::string GetCachesFolder() override;
    core::string GetLibraryFolder() override { return GetUserConfigFolder(); }
    core::string GetUserConfigFolder() override;
    core::string GetLastErrorText() override { return core::string(); }
    bool GetAvailableDiskSpace(const char* path, uint64_t& bytes) override;

  protected:
    core::string GetHomeFolder();

  private:
    bool EnumerateFolder(const char* folder, FileListing& list, bool recursive, void* userData, uint32_t filter,
                         int depth);
    core::string m_HomeFolder;
};

// The platform flavour: standard folders and the no-backup attribute come from the platform
// layer (XDG folders on Linux).
class LocalFileSystemiPhone : public LocalFileSystemPosix
{
  public:
    bool SetAttributes(FileEntry& entry, uint32_t mask, uint32_t values) override;
    core::string GetApplicationContentsPath() override;
    core::string GetApplicationFolder() override;
    core::string GetCachesFolder() override;
    core::string GetLibraryFolder() override;
};

// Maps a platform error number to the file error code recorded in entries.
FileErrorCode FileErrorFromErrno(int error);

// Replaces the contents of a local file in one step, for whole-file writes. A link (or chain of
// links) is followed: the file at its end is the one replaced, in its own folder, and keeps its
// mode. The bytes go to a temporary file with a short name next to it, which is flushed to disk
// before it is renamed over the file; the folder is flushed after the rename. False when anything
// before the rename failed (the old file is then untouched and the temporary file removed), or
// when the folder could not be flushed afterwards.
bool ReplaceLocalFileContents(const char* path, const void* data, uint64_t size);
