#pragma once
// Read-only "res:" handler over the application's data-asset catalog. On Linux the catalog is
// a folder in the bundle ("<bundle>/AssetCatalog/<asset name>").
#include "Runtime/Core/Strings/String.h"
#include "Runtime/FileSystem/FileEntry.h"

class AssetCatalogFileSystemHandler : public FileSystemHandler
{
  public:
    explicit AssetCatalogFileSystemHandler(const char* root);

    bool Open(FileEntry& entry, FileOpenMode mode, uint32_t flags) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, FileSeekOrigin origin) override;
    uint64_t GetPosition(FileEntry& entry) override;
    bool SetLength(FileEntry&, uint64_t) override { return false; }
    uint64_t GetSize(FileEntry& entry) override;

    bool HandlesPath(const char* path) override;
    core::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override { return HandlesPath(path); }
    const char* GetName() const override { return "AssetCatalog"; }
    bool IsDirectory(FileEntry&) override { return false; }
    bool CreateDirectory(FileEntry&) override { return false; }
    bool Delete(FileEntry&, bool) override { return false; }
    bool DeleteRecursive(FileEntry& entry) override
    {
        Delete(entry, true);
        return true;
    }
    bool Lock(FileEntry&, FileLockMode) override { return true; }
    bool Enumerate(FileEntry&, FileListing&, bool, void*, uint32_t) override { return false; }
    bool Exists(FileEntry& entry) override;

    // The asset named by a path: the path after its common start with the root, without "/"s.
    core::string AssetNameOf(const char* path) const;

    // Catalog folder override for tests and host options; empty restores the bundle's folder.
    static void SetCatalogFolder(const char* folder);

  private:
    core::string m_Root;
};
