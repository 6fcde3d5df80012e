#pragma once
// Path-based front end of the file system: resolve, make an entry, apply one handler operation.
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/FileSystem/FileEntry.h"

#include <cstdint>
#include <set>
#include <string_view>

typedef std::set<core::string> StringSet;

core::string ResolvePathThroughFileSystem(const char* path);
bool IsAbsoluteFileSystemPath(const char* path);
// A name component of exactly ".." ("/" or "\\" separated).
bool HasParentPathComponent(const char* path);
// A name that stays below the folder it is read from, lexically: not empty, not absolute ("/",
// "~", a drive or a mounted root), no ".." component.
bool IsPlainRelativePath(const char* path);
// `path` exists and, links followed, lies inside `folder` (itself resolved the same way).
bool IsPathInsideFolder(const char* path, const char* folder);
bool PathExists(const char* path);
bool FileExists(const char* path);
bool IsDirectoryCreated(const char* path);
bool CreateSingleDirectory(const char* path);
bool CreateDirectoryRecursive(const char* path);
bool EnsureDirectory(const char* path, bool createParents);
bool EnsureFile(const char* path);
bool DeleteExistingPath(const char* path, bool recursive);
bool DeletePathRecursive(const char* path);
uint64_t GetFileLength(const char* path);
bool SetFileAttributes(const char* path, uint32_t mask, uint32_t values);
bool IsPathLocked(const char* path);
// Name forms: 0 relative to the current directory, 1 relative to base, 2 full paths.
// False when the folder could not be listed.
bool ListDirectory(const char* path, uint32_t filter, StringSet& out, int nameForm, const char* base = nullptr);
bool ReadFileToString(core::string& out, const char* path);
// Replaces the whole file in one step: the bytes go to a temporary file in the same folder that is
// then renamed over the path (local files: through links to the file they name, keeping its mode,
// flushed to disk before and after the rename). Any path an entry accepts can be written. True
// only when every byte was written and the file closed cleanly; on failure the old file is left as
// it was.
bool WriteBufferToFile(const void* data, uint64_t size, const char* path);
// True only when the whole range was read.
bool ReadFileRange(const char* path, void* buffer, uint64_t position, uint64_t size);
core::string CreateTemporaryCacheDirectory(const char* base, int attempts);
core::string GetApplicationFolderPath();
core::string ParentPath(const core::string& path);
void SetCurrentDirectoryPath(const char* path);
core::string ToEngineString(std::string_view text, MemLabel label);
void ResetCurrentDirectory();

bool IsDirectoryEntry(FileEntry& entry);
bool LockEntry(FileEntry& entry, FileLockMode mode, FileAccessor* accessor);

enum CopyEntryFlags : uint32_t
{
    kCopyDeleteTarget = 0x1,
    kMoveKeepBackup = 0x2,
    kCopySkipWhenSourceExists = 0x4,
};
bool CopyEntry(FileEntry& from, FileEntry& to, uint32_t flags);
bool MoveEntry(FileEntry& from, FileEntry& to, uint32_t flags);

// Streams the rest of one open accessor into another (64 KiB at a time) and closes the target;
// true only when every byte arrived and the close succeeded.
bool CopyAccessorContents(FileAccessor& source, FileAccessor& target);

// Small open-file handle with a retrying open and a running position.
class File
{
  public:
    File() : m_Entry(nullptr), m_Accessor(nullptr), m_Position(0) {}
    ~File() { Close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Flag 0x2: retry the open up to five times, 0.2 s apart.
    bool Open(const char* path, FileOpenMode mode, uint32_t flags = 0);
    bool Open(const FileEntry& entry, FileOpenMode mode, uint32_t flags = 0);
    bool Close();
    uint64_t ReadAt(uint64_t position, void* buffer, uint64_t size);
    uint64_t Read(void* buffer, uint64_t size);
    bool Write(const void* data, uint64_t size);
    bool Lock(FileLockMode mode);
    uint64_t GetSize();
    bool IsOpen() const { return m_Entry != nullptr && m_Accessor != nullptr; }
    uint64_t GetPosition() const { return m_Position; }

  private:
    FileEntry* m_Entry;
    FileAccessor* m_Accessor;
    uint64_t m_Position;
};
