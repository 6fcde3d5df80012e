#pragma once
// Handler interfaces of the virtual file system, the path record bound to a handler, and the
// open-file handle callers read and write through.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/FileSystem/FileIdentity.h"

#include <cstddef>
#include <cstdint>

enum FileErrorCode : int32_t
{
    kFileErrorNone = 0,
    kFileErrorNotFound = 1,
    kFileErrorAccessDenied = 9,
    kFileErrorCrossDevice = 10,
    kFileErrorFailed = 14,
    kFileErrorNotSupported = 15,
};

enum FileOpenMode : int32_t
{
    kFileOpenRead = 0,
    kFileOpenWrite = 1,
    kFileOpenReadWrite = 2,
    kFileOpenAppend = 3,
};

enum FileSeekOrigin : int32_t
{
    kSeekBegin = 1,
    kSeekCurrent = 2,
    kSeekEnd = 3,
};

enum FileLockMode : int32_t
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileLockRelease = 8,
};

enum ListFilter : uint32_t
{
    kListAll = 0,
    kListSkipHiddenFiles = 0x02,
    kListSkipHiddenDirectories = 0x04,
    kListSkipFiles = 0x08,
    kListSkipDirectories = 0x10,
    kListSkipSpecialNames = 0x20,
    kListSkipTemporaryFiles = 0x40,
};

// Entries keep their path inline: the engine's longest path (1039 characters) plus the terminator.
constexpr size_t kFileEntryPathCapacity = kMaxPathLength;

typedef uint64_t FileTime;
// Engine time value from seconds since 1970: low 32 bits of the seconds in bits 32-63,
// seconds bits 32-47 in bits 0-15.
FileTime FileTimeFromSeconds(int64_t seconds);

struct FileListingEntry
{
    char path[kFileEntryPathCapacity];
    FileTime modificationTime;
    bool isDirectory;
    bool isSymbolicLink;
    bool isHidden;
};
typedef dynamic_array<FileListingEntry> FileListing;

// Applies the enumeration filter to one listed item; true when it is kept.
bool ListFilterAccepts(const char* name, bool isDirectory, bool isHidden, uint32_t filter);
// Appends a listing record (path cut to the entry size) unless the filter skips it.
void AppendListingEntry(FileListing& list, const char* path, FileTime time, bool isDirectory, bool isHidden,
                        uint32_t filter);

class FileEntry;

class FileAccessorHandler
{
  public:
    FileAccessorHandler() = default;
    FileAccessorHandler(const FileAccessorHandler&) = delete;
    FileAccessorHandler& operator=(const FileAccessorHandler&) = delete;
    virtual ~FileAccessorHandler() = default;

    virtual bool Open(FileEntry& entry, FileOpenMode mode, uint32_t flags) = 0;
    virtual bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data,
                         uint64_t* bytesWritten) = 0;
    virtual bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Close(FileEntry& entry) = 0;
    virtual bool Seek(FileEntry& entry, int64_t offset, FileSeekOrigin origin) = 0;
    virtual uint64_t GetPosition(FileEntry& entry) = 0;
    virtual bool SetLength(FileEntry& entry, uint64_t size) = 0;
    virtual uint64_t GetSize(FileEntry& entry) = 0;
    // The identity of the file open in the entry; false (and an unknown identity) when the
    // handler has none.
    virtual bool GetIdentity(FileEntry& entry, FileIdentity& out)
    {
        (void)entry;
        out = FileIdentity();
        return false;
    }
};

// Path operations. The defaults answer "not supported" so read-only or partial handlers only
// implement what they serve.
class FileSystemHandler : public FileAccessorHandler
{
  public:
    virtual bool HandlesPath(const char* path) = 0;
    virtual core::string ToAbsolutePath(const char* path) = 0;
    virtual bool IsAbsolutePath(const char* path) = 0;
    virtual void Attach(FileEntry& entry);
    virtual void Detach(FileEntry&) {}
    virtual const char* GetName() const = 0;
    virtual bool GetParentPath(const char* path, core::string& parent);
    virtual const char* GetFileName(const char* path);
    virtual bool IsDirectory(FileEntry& entry);
    virtual bool IsSymbolicLink(FileEntry& entry);
    virtual FileTime GetModificationTime(FileEntry& entry);
    virtual bool IsLocked(FileEntry& entry);
    virtual bool SetAttributes(FileEntry& entry, uint32_t mask, uint32_t values);
    virtual bool CreateFile(FileEntry& entry);
    virtual bool CreateDirectory(FileEntry& entry);
    virtual bool Delete(FileEntry& entry, bool recursive);
    // Answers the real outcome of the recursive delete.
    virtual bool DeleteRecursive(FileEntry& entry);
    virtual bool GetRealPath(FileEntry& entry, FileEntry& out);
    virtual bool Lock(FileEntry& entry, FileLockMode mode);
    virtual bool Copy(FileEntry& from, FileEntry& to);
    virtual bool Move(FileEntry& from, FileEntry& to);
    virtual bool Enumerate(FileEntry& entry, FileListing& list, bool recursive, void* userData, uint32_t filter);
    virtual bool Touch(FileEntry& entry);
    virtual bool Exists(FileEntry& entry) = 0;
};

// Open file object of handlers that have no platform stream (memory and archive files).
class IFile
{
  public:
    IFile() = default;
    IFile(const IFile&) = delete;
    IFile& operator=(const IFile&) = delete;
    virtual ~IFile() = default;

    virtual bool IsOpen() const = 0;
    virtual bool Close() = 0;
    virtual bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Write(uint64_t size, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Seek(int64_t offset, FileSeekOrigin origin) = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual bool SetLength(uint64_t size) = 0;
    virtual uint64_t GetSize() const = 0;
};

// One named path bound to the handler that serves it. A path that does not fit the entry is
// refused: the entry stays unbound with kFileErrorFailed, so no operation can act on a shortened,
// different path.
class FileEntry
{
  public:
    FileEntry();
    explicit FileEntry(const char* path);
    explicit FileEntry(const core::string& path) : FileEntry(path.c_str()) {}
    FileEntry(const FileEntry& other);
    FileEntry& operator=(const FileEntry& other);
    ~FileEntry();

    void SetPath(const char* path);
    // Names the entry and binds it to the given handler without asking the registry (entries
    // over files that live outside every mounted handler).
    void BindToHandler(const char* path, FileSystemHandler* handler);
    const char* GetPath() const { return m_Path; }

    FileSystemHandler* GetHandler() const { return m_Handler; }
    FileAccessorHandler* GetAccessorHandler() const { return m_AccessorHandler; }
    void SetHandlers(FileSystemHandler* handler, FileAccessorHandler* accessorHandler)
    {
        m_Handler = handler;
        m_AccessorHandler = accessorHandler;
    }
    void* GetOpenFile() const { return m_OpenFile; }
    void SetOpenFile(void* file) { m_OpenFile = file; }
    FileErrorCode GetError() const { return m_Error; }
    void SetError(FileErrorCode error) { m_Error = error; }

    // Handler operations on this entry; false (0) without a handler.
    bool IsDirectory() { return m_Handler && m_Handler->IsDirectory(*this); }
    bool IsSymbolicLink() { return m_Handler && m_Handler->IsSymbolicLink(*this); }
    FileTime GetModificationTime() { return m_Handler ? m_Handler->GetModificationTime(*this) : 0; }
    bool IsLocked() { return m_Handler && m_Handler->IsLocked(*this); }
    bool SetAttributes(uint32_t mask, uint32_t values)
    {
        return m_Handler && m_Handler->SetAttributes(*this, mask, values);
    }
    bool CreateFile() { return m_Handler && m_Handler->CreateFile(*this); }
    bool CreateDirectory() { return m_Handler && m_Handler->CreateDirectory(*this); }
    bool Delete(bool recursive) { return m_Handler && m_Handler->Delete(*this, recursive); }
    bool DeleteRecursive() { return m_Handler && m_Handler->DeleteRecursive(*this); }
    bool GetRealPath(FileEntry& out) { return m_Handler && m_Handler->GetRealPath(*this, out); }
    bool Lock(FileLockMode mode) { return m_Handler && m_Handler->Lock(*this, mode); }
    bool Touch() { return m_Handler && m_Handler->Touch(*this); }
    bool Exists() { return m_Handler && m_Handler->Exists(*this); }
    bool Enumerate(FileListing& list, bool recursive, uint32_t filter)
    {
        return m_Handler && m_Handler->Enumerate(*this, list, recursive, nullptr, filter);
    }
    uint64_t GetSize() { return m_AccessorHandler ? m_AccessorHandler->GetSize(*this) : 0; }

  private:
    void DetachFromHandler();
    void CopyPath(const char* path);

    char m_Path[kFileEntryPathCapacity];
    FileSystemHandler* m_Handler;
    FileAccessorHandler* m_AccessorHandler;
    void* m_OpenFile;
    FileErrorCode m_Error;
};

class FileAccessor
{
  public:
    FileAccessor() : m_Opened(false) {}
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;
    virtual ~FileAccessor();

    bool Open(const char* path, FileOpenMode mode, uint32_t flags = 0);
    bool Open(const FileEntry& entry, FileOpenMode mode, uint32_t flags = 0);
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead);
    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead);
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten);
    bool Write(uint64_t size, const void* data, uint64_t* bytesWritten);
    bool Close();
    bool Seek(int64_t offset, FileSeekOrigin origin);
    uint64_t GetPosition();
    bool SetLength(uint64_t size);
    uint64_t GetSize();
    bool GetIdentity(FileIdentity& out);

    FileEntry& GetEntry() { return m_Entry; }
    bool IsOpen() const { return m_Entry.GetOpenFile() != nullptr; }

  private:
    FileEntry m_Entry;
    bool m_Opened;
};
