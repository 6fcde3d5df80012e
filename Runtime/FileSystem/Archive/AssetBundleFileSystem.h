#pragma once
// The one handler for "archive:/": while bundles are mounted it is mounted in the file system and
// hands every entry it is asked to attach to the archive file system that serves the bundles.
#include "Runtime/Core/Strings/String.h"
#include "Runtime/FileSystem/FileEntry.h"

#include <map>

class ArchiveFileSystem;
class ArchiveStorageReader;

class AssetBundleFileSystem : public FileSystemHandler
{
  public:
    explicit AssetBundleFileSystem(const char* prefix);
    ~AssetBundleFileSystem() override;

    // Mounting and unmounting must not run at the same time (the bundle loader's steps).
    bool MountBundle(ArchiveStorageReader* reader);
    void UnmountBundle(ArchiveStorageReader* reader);
    // Serves "archive:/<path>" from `target` (any path another handler serves) until removed; the
    // handler stays mounted while any redirect or bundle is left. Same threading rule as above.
    bool AddRedirect(const char* path, const char* target);
    void RemoveRedirect(const char* path);
    bool IsRegistered() const { return m_Registered; }

    bool Open(FileEntry&, FileOpenMode, uint32_t) override { return false; }
    bool ReadAt(FileEntry&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FileEntry&, uint64_t, void*, uint64_t*) override { return false; }
    bool WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileEntry&) override { return false; }
    bool Seek(FileEntry&, int64_t, FileSeekOrigin) override { return false; }
    uint64_t GetPosition(FileEntry&) override { return 0; }
    bool SetLength(FileEntry&, uint64_t) override { return false; }
    uint64_t GetSize(FileEntry&) override { return 0; }

    bool HandlesPath(const char* path) override;
    core::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override { return HandlesPath(path); }
    void Attach(FileEntry& entry) override;
    const char* GetName() const override { return "ArchiveRedirect"; }
    bool Exists(FileEntry&) override { return false; }
    bool DeleteRecursive(FileEntry& entry) override;

  private:
    void TryUnregister();
    void EnsureRegistered();

    // Paths (prefix removed) that another path serves.
    std::map<core::string, core::string> m_Redirects;
    ArchiveFileSystem* m_Archives;
    core::string m_Prefix;
    bool m_Registered;
};

// The process's instance (prefix "archive:/"), made on first use, destroyed by static clean-up.
AssetBundleFileSystem& GetAssetBundleFileSystem();
