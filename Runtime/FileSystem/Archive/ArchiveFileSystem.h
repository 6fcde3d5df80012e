#pragma once
// Read-only handler that serves the nodes of mounted archives as files, under a root text and/or
// the folder each archive file lies in. Later archives shadow earlier nodes of the same key.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/FileSystem/Archive/ArchiveFormat.h"
#include "Runtime/FileSystem/FileEntry.h"

#include <map>

class ArchiveStorageReader;

// An open node: a byte range of the archive's uncompressed stream.
class ArchiveReadFile : public IFile
{
  public:
    // Takes a reference and an acquisition of the reader.
    ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode& node);
    ~ArchiveReadFile() override;

    bool IsOpen() const override { return m_Reader != nullptr; }
    bool Close() override;
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(uint64_t, const void*, uint64_t*) override { return false; }
    bool Seek(int64_t offset, FileSeekOrigin origin) override;
    uint64_t GetPosition() const override { return m_Position; }
    bool SetLength(uint64_t) override { return false; }
    uint64_t GetSize() const override { return m_Node.size; }

  private:
    ArchiveStorageReader* m_Reader;
    ArchiveNode m_Node;
    uint64_t m_Position;
};

class ArchiveFileSystem : public FileSystemHandler
{
  public:
    explicit ArchiveFileSystem(const char* root);
    ~ArchiveFileSystem() override;

    // Opens the archive and enters its nodes (under the prefix); the file system keeps the reader.
    bool MountArchive(const char* archivePath, const char* mountPrefix);
    // Readers added here stay their adder's: remove them before releasing them.
    bool AddReader(ArchiveStorageReader* reader);
    bool RemoveReader(ArchiveStorageReader* reader);
    bool HasReaders();

    bool Open(FileEntry& entry, FileOpenMode mode, uint32_t flags) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* written) override;
    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* written) override;
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, FileSeekOrigin origin) override;
    uint64_t GetPosition(FileEntry& entry) override;
    bool SetLength(FileEntry&, uint64_t) override { return false; }
    uint64_t GetSize(FileEntry& entry) override;

    bool HandlesPath(const char* path) override;
    core::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    const char* GetName() const override { return "Archive"; }
    bool GetParentPath(const char* path, core::string& parent) override;
    const char* GetFileName(const char* path) override { return path; }
    bool IsDirectory(FileEntry& entry) override;
    FileTime GetModificationTime(FileEntry&) override { return 0; }
    bool IsSymbolicLink(FileEntry&) override { return false; }
    bool IsLocked(FileEntry&) override { return false; }
    bool GetRealPath(FileEntry&, FileEntry&) override { return false; }
    bool Lock(FileEntry&, FileLockMode) override { return false; }
    bool Copy(FileEntry&, FileEntry&) override { return false; }
    bool Touch(FileEntry&) override { return false; }
    bool Move(FileEntry& from, FileEntry& to) override;
    bool Enumerate(FileEntry& entry, FileListing& list, bool recursive, void* userData, uint32_t filter) override;
    bool Exists(FileEntry& entry) override;

  private:
    struct MountedNode
    {
        ArchiveStorageReader* reader;
        const ArchiveNode* node;
    };
    core::string RelativePath(const char* path);
    const MountedNode* FindNode(const char* path);

    core::string m_Root;
    dynamic_array<ArchiveStorageReader*> m_Readers;
    std::map<core::string, ArchiveStorageReader*> m_PathMap;
    std::map<core::string, MountedNode> m_Nodes;
    Mutex m_Mutex;
};
