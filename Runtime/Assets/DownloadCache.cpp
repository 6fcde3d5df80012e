/*
 * Stores downloaded content in folders below a cache root and keeps the disk use within a budget.
 * DownloadCache lists its folders on a background thread into an index, adds up their sizes and
 * evicts records in index order when room is needed; m_Mutex guards the index, the byte total, the
 * budget, the expiration and the locked paths. Small "__info" text files hold the times that
 * outlive the process, one kind per entry and one per cache. CachingManager owns the current
 * cache, and GetCachingManager makes the manager on first use.
 */
#include "Runtime/Assets/DownloadCache.h"

#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StaticInitializer.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/FileSystem/LocalFileSystem.h"
#include "Runtime/FileSystem/PlatformPaths.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace
{
// Attributes 2 and 8: excluded from device backups.
constexpr uint32_t kCacheFileAttributes = 0x2 | 0x8;

int64_t NowSeconds()
{
    return static_cast<int64_t>(time(nullptr));
}

Mutex& CacheFolderMutex()
{
    // A function-local static is constructed on first use, so the lock works even when a path is
    // asked for during static initialisation.
    static Mutex mutex;
    return mutex;
}

// Splits text into its non-empty lines.
std::vector<core::string> SplitCacheLines(const core::string& text)
{
    // Blank lines vanish, so "5\n\n1\n" gives "5" and "1" and line positions count non-empty
    // lines. A last line without a newline is kept.
    std::vector<core::string> lines;
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end)
    {
        const char* nl = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* stop = nl != nullptr ? nl : end;
        if (stop > p)
            lines.push_back(core::string(p, static_cast<size_t>(stop - p)));
        p = stop + 1;
    }
    return lines;
}

// A whole line as a signed 64-bit decimal.
bool ParseCacheNumber(const core::string& line, int64_t& value)
{
    if (line.empty())
        return false;
    // strtoll reports overflow through errno and does not reset it on success, so an old error
    // would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long v = strtoll(line.c_str(), &end, 10);
    // The end pointer must reach the end of the line: "12" passes, "12x" is refused.
    if (errno != 0 || end != line.c_str() + line.size())
        return false;
    value = static_cast<int64_t>(v);
    return true;
}

bool WriteCacheTextFile(const core::string& path, const core::string& text)
{
    if (!WriteBufferToFile(text.c_str(), text.size(), path.c_str()))
        return false;
    SetFileAttributes(path.c_str(), kCacheFileAttributes, kCacheFileAttributes);
    return true;
}

int32_t VersionOfFolderName(const core::string& folder)
{
    // Takes the number after the last '@': "pack@12" gives 12, and a name without '@' or without
    // digits after it gives 0.
    const char* at = strrchr(folder.c_str(), '@');
    return at != nullptr ? static_cast<int32_t>(atoi(at + 1)) : 0;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Free functions

core::string GetCachePath(const char* relative, bool create)
{
    // An empty result means failure, either no library path or a folder that could not be created,
    // so callers test for it before use.
    const core::string library = GetPlatformLibraryPath();
    if (library.empty())
        return core::string();
    const core::string root = AppendPathName(library, "TarvoCache");
    if ((relative == nullptr || relative[0] == '\0') && !create)
        return root;
    const core::string path = relative != nullptr && relative[0] != '\0' ? AppendPathName(root, relative) : root;
    if (create)
    {
        // Keeps two threads of this process from checking for and creating the same folder at
        // once.
        Mutex::AutoLock lock(CacheFolderMutex());
        if (!IsDirectoryCreated(path.c_str()) && !CreateDirectoryRecursive(path.c_str()))
            return core::string();
    }
    return path;
}

core::string GetCachingTempPath()
{
    const core::string staging = GetCachePath("Temp", true);
    core::string folder;
    if (!staging.empty())
        folder = CreateTemporaryCacheDirectory((staging + "/").c_str(), 100);
    if (folder.empty())
        ErrorString("Failed to get Caching Temp directory!");
    return folder;
}

void CleanCachingTempFolder()
{
    // Asks without creating, so that cleaning up does not itself make a staging folder.
    const core::string staging = GetCachePath("Temp", false);
    if (staging.empty() || !IsDirectoryCreated(staging.c_str()))
        return;
    StringSet entries;
    ListDirectory(staging.c_str(), kListAll, entries, 2);
    for (const core::string& entry : entries)
    {
        // A folder still being written by another process keeps its locked "__lock".
        const core::string lock = AppendPathName(entry, "__lock");
        if (FileExists(lock.c_str()) && IsPathLocked(lock.c_str()))
            continue;
        DeletePathRecursive(entry.c_str());
    }
}

core::string GetCacheEntryFolderName(const char* url, const uint8_t versionHash[16])
{
    // The query and fragment are cut off, so "a.bin?x=1" and "a.bin#top" share the folder name of
    // "a.bin".
    const char* end = url + strcspn(url, "?#");
    core::string text(url, static_cast<size_t>(end - url));
    // A null hash skips the loop and leaves this true, so it gives the same name as a hash of
    // sixteen zero bytes: the one made from the URL alone.
    bool zero = true;
    for (int i = 0; i < 16 && versionHash != nullptr; ++i)
        zero = zero && versionHash[i] == 0;
    if (!zero)
    {
        // Each snprintf writes two digits and a terminator that the next one overwrites; the last
        // terminator lands in hex[32], hence 33 bytes.
        char hex[33];
        for (int i = 0; i < 16; ++i)
            snprintf(hex + 2 * i, 3, "%02x", versionHash[i]);
        text += hex;
    }
    return HashSHA1Hex(text.c_str(), text.size());
}

uint32_t WriteEntryInfo(const char* entryFolder, const std::vector<core::string>& fileNames, int64_t time)
{
    char header[96];
    // The layout is a -1 marker, the time, the name count and one name per line. Time 1700 with
    // names "a" and "b" gives "-1\n1700\n2\na\nb\n", and the function returns its 14 bytes; 0
    // means the write failed. Names must be non-empty and free of newlines, because ReadEntryInfo
    // splits the text by lines.
    snprintf(header, sizeof header, "-1\n%" PRId64 "\n%u\n", time, static_cast<unsigned>(fileNames.size()));
    core::string text(header);
    for (const core::string& name : fileNames)
    {
        text += name;
        text += "\n";
    }
    if (!WriteCacheTextFile(AppendPathName(entryFolder, "__info"), text))
        return 0;
    return static_cast<uint32_t>(text.size());
}

uint32_t WriteEntryInfo(const char* entryFolder, const std::vector<core::string>& fileNames)
{
    return WriteEntryInfo(entryFolder, fileNames, NowSeconds());
}

bool ReadEntryInfo(const char* entryFolder, int64_t& time, std::vector<core::string>* fileNames)
{
    core::string text;
    if (!ReadFileToString(text, AppendPathName(entryFolder, "__info").c_str()))
        return false;
    const std::vector<core::string> lines = SplitCacheLines(text);
    int64_t marker = 0;
    // The negative marker tells an entry's file from the cache's own "__info", which starts with
    // the expiration time.
    if (lines.size() < 2 || !ParseCacheNumber(lines[0], marker) || marker >= 0)
        return false;
    int64_t stored = 0;
    if (!ParseCacheNumber(lines[1], stored))
        return false;
    // Callers that pass no name list need no more than the time, so a damaged list does not matter
    // to them. With a list requested, time is already set even if the checks below return false.
    time = stored;
    if (fileNames == nullptr)
        return true;
    int64_t count = 0;
    // Four lines are the least possible: marker, time, count and one name.
    if (lines.size() < 4 || !ParseCacheNumber(lines[2], count) || count < 1)
        return false;
    const size_t names = lines.size() - 3;
    // Fewer names than the count means a truncated file. Lines beyond the count are ignored.
    if (names < static_cast<uint64_t>(count))
        return false;
    for (size_t i = 0; i < static_cast<size_t>(count); ++i)
        fileNames->push_back(lines[3 + i]);
    return true;
}

bool MoveCacheFolder(const char* from, const char* to)
{
    // An existing destination is refused up front, so a move does not merge into or replace
    // another entry's folder.
    if (PathExists(to))
    {
        ErrorFormat("Unable to move cache folder '%s' to '%s': destination exists", from, to);
        return false;
    }
    FileEntry source(from);
    FileEntry target(to);
    if (!MoveEntry(source, target, 0))
    {
        ErrorFormat("Unable to move cache folder '%s' to '%s': error code - %d", from, to,
                    static_cast<int>(source.GetError()));
        return false;
    }
    SetFileAttributes(to, 0x1, 0);
    return true;
}

uint64_t GetDirectorySize(const char* folder)
{
    if (!IsDirectoryCreated(folder))
        return 0;
    StringSet entries;
    ListDirectory(folder, kListAll, entries, 2);
    uint64_t total = 0;
    for (const core::string& entry : entries)
    {
        FileEntry e(entry);
        // Links are not followed: a link to a folder above would never end.
        if (e.IsSymbolicLink())
            continue;
        // Subfolders are summed by recursion. A path that is not a directory counts as 0 at the
        // top of this function, so files take the GetFileLength branch.
        total += IsDirectoryCreated(entry.c_str()) ? GetDirectorySize(entry.c_str()) : GetFileLength(entry.c_str());
    }
    return total;
}

// ---------------------------------------------------------------------------------------------
// DownloadCache

DownloadCache::DownloadCache()
    : m_Expiration(kDefaultExpiration), m_BytesUsed(0), m_Budget(INT64_MAX), m_ExpirationDelay(kExpirationDelay),
      m_IndexReady(true)
{
    m_IndexThread.SetName("ReadCacheIndex");
}

DownloadCache::~DownloadCache()
{
    // The index thread stops at its next entry once the index reads ready.
    m_IndexReady.store(true, std::memory_order_release);
    // The index thread works on this object's members, so it must have ended before they are
    // destroyed.
    m_IndexThread.WaitForExit(true);
}

void DownloadCache::Setup(const char* name, bool readIndex)
{
    // An earlier index thread must be finished first: it reads m_Name without the lock and adds to
    // the index that is cleared below.
    m_IndexThread.WaitForExit(true);
    m_Name = name;
    int64_t stored = 0;
    const bool haveInfo = ReadCacheInfo(stored);
    {
        Mutex::AutoLock lock(m_Mutex);
        // A cache without a readable "__info" counts as fresh and expires one full delay from now.
        m_Expiration = haveInfo ? stored : NowSeconds() + m_ExpirationDelay;
    }
    if (!readIndex)
    {
        m_IndexReady.store(true, std::memory_order_release);
        return;
    }
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Index.clear();
        m_BytesUsed = 0;
    }
    // Has to be false before the thread starts, because ReadIndex takes true as the signal to stop
    // and would leave at its first entry.
    m_IndexReady.store(false, std::memory_order_release);
    if (!m_IndexThread.Run(&DownloadCache::IndexThreadMain, this))
    {
        // No thread: index on the caller's thread instead.
        ReadIndex();
    }
}

core::string DownloadCache::GetFullPath(const char* relative, bool create) const
{
    const core::string path = relative != nullptr && relative[0] != '\0' ? AppendPathName(m_Name, relative) : m_Name;
    return GetCachePath(path.c_str(), create);
}

void* DownloadCache::IndexThreadMain(void* self)
{
    static_cast<DownloadCache*>(self)->ReadIndex();
    return nullptr;
}

void DownloadCache::ReadIndex()
{
    const core::string folder = GetFullPath("", false);
    StringSet entries;
    if (!folder.empty() && IsDirectoryCreated(folder.c_str()))
        ListDirectory(folder.c_str(), kListSkipFiles, entries, 2);
    for (const core::string& entry : entries)
    {
        // There are two ways to stop early: the thread's own quit signal, and the ready flag that
        // the destructor sets.
        if (m_IndexThread.IsQuitSignaled() || m_IndexReady.load(std::memory_order_acquire))
            break;
        // The folder may have been deleted since the listing was made.
        if (IsDirectoryCreated(entry.c_str()))
            AddIndexEntry(entry.c_str(), GetDirectorySize(entry.c_str()));
    }
    Mutex::AutoLock lock(m_Mutex);
    // WriteCacheInfo locks m_Mutex again, so the mutex must allow re-entry by the thread that
    // holds it. The ready flag is stored last, with release order, so a thread that reads it as
    // true with acquire order also sees the finished index.
    WriteCacheInfo(false);
    m_IndexReady.store(true, std::memory_order_release);
}

void DownloadCache::WaitForIndex()
{
    m_IndexThread.WaitForExit(false);
}

void DownloadCache::AddIndexEntry(const char* entryFolder, uint64_t size)
{
    int64_t time = 0;
    // With a delay of 100 and a current time of 1000, an entry stamped 899 is deleted and one
    // stamped 900 stays. If the "__info" cannot be read, time stays 0; the folder is then kept and
    // indexed with that time.
    if (ReadEntryInfo(entryFolder, time, nullptr) && time > 0 && time < NowSeconds() - m_ExpirationDelay)
    {
        DeletePathRecursive(entryFolder);
        return;
    }
    CachedEntry entry;
    entry.path = entryFolder;
    entry.size = static_cast<int64_t>(size);
    entry.version = VersionOfFolderName(entry.path);
    entry.time = time;
    Mutex::AutoLock lock(m_Mutex);
    // One record per folder: an entry downloaded again, or committed while the index thread
    // counted it, replaces its record.
    for (auto it = m_Index.begin(); it != m_Index.end();)
    {
        if (it->path != entry.path)
        {
            ++it;
            continue;
        }
        // Taking the old size off first keeps m_BytesUsed equal to the sum of the records: with
        // 100 used, replacing a 40-byte record by 60 gives 60, then 120.
        m_BytesUsed -= it->size;
        it = m_Index.erase(it);
    }
    m_BytesUsed += entry.size;
    m_Index.insert(entry);
}

void DownloadCache::UpdateEntryTime(const char* entryFolder, int64_t time)
{
    Mutex::AutoLock lock(m_Mutex);
    for (auto it = m_Index.begin(); it != m_Index.end(); ++it)
    {
        if (it->path == entryFolder)
        {
            // The record is copied, erased and inserted again so that the container places it by
            // its new time. The loop must end here because the erase invalidated the iterator.
            CachedEntry entry = *it;
            m_Index.erase(it);
            entry.time = time;
            m_Index.insert(entry);
            return;
        }
    }
}

void DownloadCache::LockEntry(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    // The lock is kept by path text, independent of the index: it protects an entry if the string
    // equals the record's path, and it may be set before the entry is indexed.
    m_LockedEntries.insert(core::string(path));
}

void DownloadCache::UnlockEntry(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    m_LockedEntries.erase(core::string(path));
}

bool DownloadCache::IsEntryLocked(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_LockedEntries.count(core::string(path)) != 0;
}

uint64_t DownloadCache::GetAvailableSpace()
{
    Mutex::AutoLock lock(m_Mutex);
    // The difference turns negative when the budget is set below what is already used, so it is
    // clamped to 0 before it becomes unsigned.
    const int64_t left = m_Budget - m_BytesUsed;
    uint64_t available = left > 0 ? static_cast<uint64_t>(left) : 0;
    const core::string root = GetCachePath("", true);
    uint64_t disk = 0;
    // The smaller limit wins: budget 100, 30 used and 50 free on disk gives 50. If the disk query
    // fails, the budget's figure stands.
    if (!root.empty() && GetFileSystem().GetLocalFileSystem()->GetAvailableDiskSpace(root.c_str(), disk) &&
        disk < available)
        available = disk;
    return available;
}

bool DownloadCache::Evict(const CachedEntry& entry)
{
    // A folder already gone (deleted behind the cache's back) holds nothing: only its record goes.
    if (!PathExists(entry.path.c_str()))
        return true;
    // Both callers hold m_Mutex, which this read of the locked set needs. An entry is spared if it
    // is locked in this cache or its path is locked on disk.
    if (m_LockedEntries.count(entry.path) != 0 || IsPathLocked(entry.path.c_str()))
        return false;
    return DeletePathRecursive(entry.path.c_str());
}

bool DownloadCache::FreeSpaceFor(uint64_t bytes)
{
    Mutex::AutoLock lock(m_Mutex);
    // Space is measured once and then raised by the size of each evicted record. With 10 available
    // and 50 wanted, evicting records of 30 and 20 gives 40, then 60, and the loop stops.
    uint64_t available = GetAvailableSpace();
    for (auto it = m_Index.begin(); available < bytes && it != m_Index.end();)
    {
        if (!Evict(*it))
        {
            // An entry that is locked or cannot be deleted keeps its record and its bytes, and the
            // search goes on with the next one.
            ++it;
            continue;
        }
        m_BytesUsed -= it->size;
        available += static_cast<uint64_t>(it->size);
        it = m_Index.erase(it);
    }
    return available >= bytes;
}

bool DownloadCache::FreeSpaceToFit(uint64_t bytes)
{
    Mutex::AutoLock lock(m_Mutex);
    // Looks at the budget alone, not at free disk space. With a budget of 100, 90 used and 30
    // wanted, evicting a 20-byte record leaves 70 used, and 100 - 70 = 30 fits.
    const auto fits = [&] { return m_Budget - m_BytesUsed >= static_cast<int64_t>(bytes); };
    for (auto it = m_Index.begin(); !fits() && it != m_Index.end();)
    {
        if (!Evict(*it))
        {
            ++it;
            continue;
        }
        m_BytesUsed -= it->size;
        it = m_Index.erase(it);
    }
    return fits();
}

void DownloadCache::WriteCacheInfoTo(const core::string& folder)
{
    Mutex::AutoLock lock(m_Mutex);
    // Stays 0 when the index is empty. The file holds three lines, the expiration, a 1 and this
    // time, in the order ReadCacheInfo expects.
    int64_t oldest = 0;
    if (!m_Index.empty())
        oldest = m_Index.begin()->time;
    char text[96];
    snprintf(text, sizeof text, "%" PRId64 "\n%d\n%" PRId64 "\n", m_Expiration, 1, oldest);
    WriteCacheTextFile(AppendPathName(folder, "__info"), core::string(text));
}

void DownloadCache::WriteCacheInfo(bool updateExpiration)
{
    const core::string folder = GetFullPath("", false);
    // The folder is not created here, so a cache that has stored nothing gets no "__info".
    if (folder.empty() || !IsDirectoryCreated(folder.c_str()))
        return;
    Mutex::AutoLock lock(m_Mutex);
    if (updateExpiration)
        m_Expiration = NowSeconds() + m_ExpirationDelay;
    WriteCacheInfoTo(folder);
}

bool DownloadCache::ReadCacheInfo(int64_t& expiration)
{
    const core::string folder = GetFullPath("", false);
    if (folder.empty())
        return false;
    core::string text;
    if (!ReadFileToString(text, AppendPathName(folder, "__info").c_str()))
        return false;
    const std::vector<core::string> lines = SplitCacheLines(text);
    int64_t value = 0;
    if (lines.empty() || !ParseCacheNumber(lines[0], value))
        return false;
    // A lone expiration line is accepted. Once a second line exists it must be a number of at
    // least 1 and a third line must follow: "50" passes, "50\n1" does not. The caller's expiration
    // is untouched on failure.
    if (lines.size() >= 2)
    {
        int64_t version = 0;
        if (!ParseCacheNumber(lines[1], version) || version < 1 || lines.size() < 3)
            return false;
    }
    expiration = value;
    return true;
}

void DownloadCache::SetBudget(int64_t bytes)
{
    Mutex::AutoLock lock(m_Mutex);
    // Evicts nothing by itself; a lower budget takes effect at the next request for space.
    m_Budget = bytes;
}

int64_t DownloadCache::GetBudget()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Budget;
}

int64_t DownloadCache::GetExpiration()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Expiration;
}

int64_t DownloadCache::GetBytesUsed()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_BytesUsed;
}

std::vector<CachedEntry> DownloadCache::GetIndexSnapshot()
{
    Mutex::AutoLock lock(m_Mutex);
    // Returns a copy, so the caller can go through it without the lock while the index thread adds
    // records.
    return std::vector<CachedEntry>(m_Index.begin(), m_Index.end());
}

// ---------------------------------------------------------------------------------------------
// CachingManager

CachingManager::CachingManager() : m_Current(nullptr), m_Initialized(false), m_Compress(true) {}

CachingManager::~CachingManager()
{
    ClearCaches();
}

void CachingManager::Initialize()
{
    ClearCaches();
    SetCurrentCache("Shared", INT64_MAX, false);
    CleanCachingTempFolder();
    m_Initialized = true;
}

void CachingManager::ClearCaches()
{
    // Deleting a cache waits for its index thread, so this can block for a while.
    for (DownloadCache* cache : m_Older)
        TARVO_DELETE(cache, kMemFile);
    m_Older.clear();
    if (m_Current != nullptr)
        TARVO_DELETE(m_Current, kMemFile);
    m_Current = nullptr;
}

void CachingManager::SetCurrentCache(const char* name, int64_t budget, bool flag)
{
    (void)flag;
    if (m_Current != nullptr)
        TARVO_DELETE(m_Current, kMemFile);
    m_Current = TARVO_NEW(DownloadCache, kMemFile)();
    const core::string folder = GetCachePath(name, false);
    // Before its name is set the cache's folder is the root: the root's own "__info" is refreshed.
    if (!folder.empty() && IsDirectoryCreated(folder.c_str()))
        m_Current->WriteCacheInfo(true);
    m_Current->SetBudget(budget);
    m_Current->Setup(name, true);
}

void CachingManager::UnlockEntry(const char* path)
{
    if (m_Current != nullptr)
        m_Current->UnlockEntry(path);
}

namespace
{
std::atomic<CachingManager*> g_CachingManager{nullptr};
Mutex g_CachingManagerMutex;

// The registrar takes a pair of functions. Nothing happens at start-up because the manager is made
// on first request.
void NoCachingManagerInit(void*) {}
void DestroyCachingManagerAtExit(void*)
{
    ReleaseCachingManager();
}
StaticInitRegistrar g_CachingManagerCleanup(NoCachingManagerInit, DestroyCachingManagerAtExit);
} // namespace

CachingManager& GetCachingManager()
{
    if (CachingManager* manager = g_CachingManager.load(std::memory_order_acquire))
        return *manager;
    Mutex::AutoLock lock(g_CachingManagerMutex);
    // Checked again under the lock, since another thread may have made the manager between the
    // first load and the lock.
    if (g_CachingManager.load() == nullptr)
    {
        CachingManager* manager = TARVO_NEW(CachingManager, kMemFile)();
        // Initialised before the pointer is published; otherwise a thread on the lock-free path
        // could get a manager without a current cache.
        manager->Initialize();
        g_CachingManager.store(manager, std::memory_order_release);
    }
    return *g_CachingManager.load();
}

bool HasCachingManager()
{
    // Lets a caller test for the manager without creating it, as GetCachingManager would.
    return g_CachingManager.load(std::memory_order_acquire) != nullptr;
}

void ReleaseCachingManager()
{
    Mutex::AutoLock lock(g_CachingManagerMutex);
    // The exchange clears the pointer before the delete, so a second release finds null and does
    // nothing. A later GetCachingManager makes a new manager.
    if (CachingManager* manager = g_CachingManager.exchange(nullptr))
        TARVO_DELETE(manager, kMemFile);
}
