/*
 * Declares a file system handler that keeps its nodes in a map keyed by text, and the open file it
 * works through. A path is turned into a key by NodeKey, the key leads to a Node, and an opened
 * FileEntry carries a MemoryFile that the entry-based calls get back through FileOf. The root
 * text, the node map and the mutex belong to the handler, while position and mode belong to each
 * open file.
 */
#pragma once
// Files and folders kept in memory under a root text ("mem:"). Keys ignore ASCII letter case;
// copies share their bytes until one side is opened for writing.
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/FileSystem/FileEntry.h"

#include <map>

class MemoryFileData;

// One open handle over a MemoryFileData that it points to. Two handles on the same data move
// independently, because the position is a field of the handle and not of the data.
class MemoryFile : public IFile
{
  public:
    MemoryFile(MemLabel label, MemoryFileData* data, FileOpenMode mode);
    ~MemoryFile() override;

    bool IsOpen() const override { return m_Data != nullptr; }
    bool Close() override;
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Write(uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Seek(int64_t offset, FileSeekOrigin origin) override;
    uint64_t GetPosition() const override { return m_Position; }
    bool SetLength(uint64_t size) override;
    uint64_t GetSize() const override;

    MemoryFileData* GetData() const { return m_Data; }

  private:
    // Doubles as the open flag: IsOpen is true exactly while this is not null.
    MemoryFileData* m_Data;
    FileOpenMode m_Mode;
    MemLabel m_Label;
    uint64_t m_Position;
};

class MemoryFileSystem : public FileSystemHandler
{
  public:
    explicit MemoryFileSystem(const char* root);
    ~MemoryFileSystem() override;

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

    bool HandlesPath(const char* path) override;
    core::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    const char* GetName() const override { return "Memory"; }
    bool GetParentPath(const char* path, core::string& parent) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool IsSymbolicLink(FileEntry&) override { return false; }
    FileTime GetModificationTime(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool SetAttributes(FileEntry& entry, uint32_t mask, uint32_t values) override;
    bool CreateFile(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    // Refuses every call; the recursive choice is a parameter of Delete instead.
    bool DeleteRecursive(FileEntry&) override { return false; }
    // Reports failure and leaves the second entry untouched, so a caller must not read a result
    // from it.
    bool GetRealPath(FileEntry&, FileEntry&) override { return false; }
    bool Lock(FileEntry&, FileLockMode) override;
    bool Copy(FileEntry& from, FileEntry& to) override;
    bool Move(FileEntry& from, FileEntry& to) override;
    bool Enumerate(FileEntry& entry, FileListing& list, bool recursive, void* userData, uint32_t filter) override;
    bool Touch(FileEntry&) override;
    bool Exists(FileEntry& entry) override;

    const core::string& GetRoot() const { return m_Root; }

  private:
    // Only declared here, so its layout can change without touching code that includes this
    // header.
    struct Node;
    core::string NodeKey(const char* path) const;
    Node* FindNode(const char* path);
    Node* GetOrCreateNode(const char* path, bool folder);
    // The cast is unchecked: the entry must hold a file that this handler opened, or null.
    static MemoryFile* FileOf(FileEntry& entry) { return static_cast<MemoryFile*>(entry.GetOpenFile()); }
    bool EnumerateLocked(const char* path, FileListing& list, bool recursive, uint32_t filter);

    core::string m_Root;
    // The map holds raw pointers, so erasing an entry does not free its node; the code that erases
    // must also delete.
    std::map<core::string, Node*> m_Nodes;
    Mutex m_Mutex;
};
