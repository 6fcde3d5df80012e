/*
 * Serves read-only files from a catalog folder through plain POSIX calls. Paths are cut down to
 * asset names, and OpenAsset turns a name into a descriptor for Open, GetSize and Exists alike. An
 * open entry carries an OpenAssetRecord from Open to Close, and reads and seeks work on that
 * record. The folder override is the only state shared between handlers, and a mutex guards it.
 */
#include "Runtime/FileSystem/AssetCatalogFileSystem.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/FileSystem/PlatformPaths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// State of one open asset, owned by its FileEntry and freed in Close. The length is taken once at
// open and bounds reads and seeks from then on.
struct OpenAssetRecord
{
    int fd;
    uint64_t length;
    uint64_t position;
};

Mutex& CatalogMutex()
{
    // Allocated on first use and never deleted, so it stays usable while other statics are being
    // destroyed.
    static Mutex* mutex = TARVO_NEW(Mutex, kMemFile)();
    return *mutex;
}
core::string* g_CatalogFolder = nullptr;

core::string CatalogFolder()
{
    {
        // The string is copied while the lock is held; the default path is built after it is
        // released.
        Mutex::AutoLock lock(CatalogMutex());
        if (g_CatalogFolder && !g_CatalogFolder->empty())
            return *g_CatalogFolder;
    }
    return AppendPathName(GetPlatformBundlePath(), "AssetCatalog");
}

// An asset name never leaves the catalog: no absolute names, no ".." components.
bool IsSafeAssetName(const core::string& name)
{
    if (name.empty() || name[0] == '/')
        return false;
    size_t start = 0;
    // Whole components are compared: "a/../b" is refused, "a..b" is accepted. The <= lets an empty
    // last part, as in "a/", pass through the loop once and end it.
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == core::string::npos)
            end = name.size();
        core::string part = name.substr(start, end - start);
        if (part == ".." || part == ".")
            return false;
        start = end + 1;
    }
    return true;
}

// Opens the asset's data; -1 when it has none. A missing catalog behaves as a platform without
// data assets: the message, and every asset missing.
int OpenAsset(const core::string& name, uint64_t& length)
{
    const core::string folder = CatalogFolder();
    struct stat st;
    // Checked on every call, so a catalog folder that appears later is picked up.
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    {
        PrintToConsole("Asset catalog file system is since iOS9 (path: \"%s\")", name.c_str());
        return -1;
    }
    if (!IsSafeAssetName(name))
        return -1;
    const core::string path = AppendPathName(folder, name);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // The check uses the descriptor, so it applies to the very file that will be read. It is
    // needed because opening a directory read-only succeeds.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        close(fd);
        return -1;
    }
    length = static_cast<uint64_t>(st.st_size);
    return fd;
}

OpenAssetRecord* RecordOf(FileEntry& entry)
{
    return static_cast<OpenAssetRecord*>(entry.GetOpenFile());
}
} // namespace

AssetCatalogFileSystemHandler::AssetCatalogFileSystemHandler(const char* root) : m_Root(root ? root : "") {}

void AssetCatalogFileSystemHandler::SetCatalogFolder(const char* folder)
{
    // Assets already open keep their descriptors; the new folder counts from the next lookup. Null
    // works like an empty string.
    Mutex::AutoLock lock(CatalogMutex());
    if (!g_CatalogFolder)
        g_CatalogFolder = TARVO_NEW(core::string, kMemFile)();
    *g_CatalogFolder = folder ? folder : "";
}

core::string AssetCatalogFileSystemHandler::AssetNameOf(const char* path) const
{
    // Skips the part shared with the root, then the slashes: with the root "res:", the path
    // "res:/icons/a.png" gives "icons/a.png".
    size_t i = 0;
    while (i < m_Root.size() && path[i] != 0 && path[i] == m_Root[i])
        ++i;
    const char* rest = path + i;
    while (*rest == '/')
        ++rest;
    return rest;
}

bool AssetCatalogFileSystemHandler::HandlesPath(const char* path)
{
    return strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

core::string AssetCatalogFileSystemHandler::ToAbsolutePath(const char* path)
{
    return AppendPathName(m_Root, path);
}

bool AssetCatalogFileSystemHandler::Open(FileEntry& entry, FileOpenMode mode, uint32_t)
{
    if (mode != kFileOpenRead)
        return false;
    uint64_t length = 0;
    int fd = OpenAsset(AssetNameOf(entry.GetPath()), length);
    if (fd < 0)
        return false;
    OpenAssetRecord* record = TARVO_NEW(OpenAssetRecord, kMemFile)();
    record->fd = fd;
    record->length = length;
    record->position = 0;
    // Later calls on this entry come to this handler and find the record through RecordOf.
    entry.SetHandlers(this, this);
    entry.SetOpenFile(record);
    return true;
}

bool AssetCatalogFileSystemHandler::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer,
                                           uint64_t* bytesRead)
{
    OpenAssetRecord* record = RecordOf(entry);
    if (!record)
        return false;
    uint64_t n = 0;
    if (position <= record->length)
    {
        // Reads are cut at the end: with a length of 100, asking for 50 bytes at 90 gives 10.
        // Subtracting instead of adding position and size avoids overflow. A position past the end
        // succeeds with 0 bytes.
        n = std::min(size, record->length - position);
        uint64_t done = 0;
        while (done < n)
        {
            ssize_t got =
                pread(record->fd, static_cast<uint8_t*>(buffer) + done, n - done, static_cast<off_t>(position + done));
            // A signal interrupted the call before it read anything, so it is tried again.
            if (got < 0 && errno == EINTR)
                continue;
            // An error or an early end leaves a short count and the method still returns true, so
            // callers must look at bytesRead.
            if (got <= 0)
                break;
            done += static_cast<uint64_t>(got);
        }
        n = done;
    }
    if (bytesRead)
        *bytesRead = n;
    // A positioned read moves the file position too; Read depends on this to advance.
    record->position = position + n;
    return true;
}

bool AssetCatalogFileSystemHandler::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    OpenAssetRecord* record = RecordOf(entry);
    return record && ReadAt(entry, record->position, size, buffer, bytesRead);
}

bool AssetCatalogFileSystemHandler::Close(FileEntry& entry)
{
    OpenAssetRecord* record = RecordOf(entry);
    if (!record)
        return false;
    // The descriptor and the record end together. Clearing the entry's pointer makes later calls
    // see it as closed.
    close(record->fd);
    TARVO_DELETE(record, kMemFile);
    entry.SetError(kFileErrorNone);
    entry.SetOpenFile(nullptr);
    return true;
}

bool AssetCatalogFileSystemHandler::Seek(FileEntry& entry, int64_t offset, FileSeekOrigin origin)
{
    OpenAssetRecord* record = RecordOf(entry);
    if (!record)
        return false;
    uint64_t target;
    if (origin == kSeekBegin)
        target = static_cast<uint64_t>(offset);
    else if (origin == kSeekCurrent)
        target = record->position + static_cast<uint64_t>(offset);
    else if (origin == kSeekEnd)
        target = record->length - static_cast<uint64_t>(offset);
    else
    {
        record->position = 0;
        return true;
    }
    // The unsigned arithmetic lets one test cover both ends: from position 30, an offset of -10
    // gives 20, but from 5 it wraps to a huge value and is refused. The end itself is a valid
    // target.
    if (target > record->length)
        return false;
    record->position = target;
    return true;
}

uint64_t AssetCatalogFileSystemHandler::GetPosition(FileEntry& entry)
{
    OpenAssetRecord* record = RecordOf(entry);
    return record ? record->position : 0;
}

uint64_t AssetCatalogFileSystemHandler::GetSize(FileEntry& entry)
{
    if (OpenAssetRecord* record = RecordOf(entry))
        return record->length;
    // An entry that is not open is opened briefly for its length. A missing asset gives 0, as an
    // empty one does; Exists tells them apart.
    uint64_t length = 0;
    int fd = OpenAsset(AssetNameOf(entry.GetPath()), length);
    if (fd < 0)
        return 0;
    close(fd);
    return length;
}

bool AssetCatalogFileSystemHandler::Exists(FileEntry& entry)
{
    uint64_t length = 0;
    // Uses the same lookup as Open, so a directory or a refused name counts as missing.
    int fd = OpenAsset(AssetNameOf(entry.GetPath()), length);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}
