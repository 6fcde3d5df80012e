#pragma once
// The download cache: entry folders below "<Library>/TarvoCache/<cache name>", indexed by size
// and last-used time on a background thread ("ReadCacheIndex"), the least recently used evicted
// when room is needed, entries in use protected, new entries staged in "<root>/Temp" and moved
// into place when complete.
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

struct CachedEntry
{
    core::string path;
    int64_t size = 0;
    int32_t version = 0; // the number after the last '@' of the folder name
    int64_t time = 0;    // last used, seconds since 1970
};

class DownloadCache
{
  public:
    static constexpr int64_t kDefaultExpiration = 2147483647;
    static constexpr int32_t kExpirationDelay = 12960000; // 150 days

    DownloadCache();
    // Stops the index thread first.
    ~DownloadCache();
    DownloadCache(const DownloadCache&) = delete;
    DownloadCache& operator=(const DownloadCache&) = delete;

    void Setup(const char* name, bool readIndex);
    void SetBudget(int64_t bytes);
    int64_t GetBudget();
    const core::string& GetName() const { return m_Name; }
    int64_t GetExpiration();

    // "<root>/<name>/<relative>"; with create the folder is made (empty answer when it cannot be).
    core::string GetFullPath(const char* relative, bool create) const;

    void AddIndexEntry(const char* entryFolder, uint64_t size);
    void UpdateEntryTime(const char* entryFolder, int64_t time);
    void LockEntry(const char* path);
    void UnlockEntry(const char* path);
    bool IsEntryLocked(const char* path);

    uint64_t GetAvailableSpace();
    // Evicts the least recently used deletable entries until `bytes` fit (budget and disk).
    bool FreeSpaceFor(uint64_t bytes);
    // The same against the budget alone.
    bool FreeSpaceToFit(uint64_t bytes);

    void WriteCacheInfo(bool updateExpiration);
    bool ReadCacheInfo(int64_t& expiration);

    bool IsIndexReady() const { return m_IndexReady.load(std::memory_order_acquire); }
    // Blocks until the index thread has finished (tests, and writers that need the index).
    void WaitForIndex();
    int64_t GetBytesUsed();
    std::vector<CachedEntry> GetIndexSnapshot();

  private:
    static void* IndexThreadMain(void* self);
    void ReadIndex();
    // Deletes an unlocked entry's folder; true when the folder is gone (its record may go).
    bool Evict(const CachedEntry& entry);
    void WriteCacheInfoTo(const core::string& folder);

    struct TimeLess
    {
        bool operator()(const CachedEntry& a, const CachedEntry& b) const { return a.time < b.time; }
    };

    core::string m_Name;
    int64_t m_Expiration;
    int64_t m_BytesUsed;
    int64_t m_Budget;
    int32_t m_ExpirationDelay;
    Thread m_IndexThread;
    Mutex m_Mutex;
    std::atomic<bool> m_IndexReady;
    std::multiset<CachedEntry, TimeLess> m_Index;
    std::set<core::string> m_LockedEntries;
};

class CachingManager
{
  public:
    CachingManager();
    ~CachingManager();
    CachingManager(const CachingManager&) = delete;
    CachingManager& operator=(const CachingManager&) = delete;

    void Initialize();
    void ClearCaches();
    void SetCurrentCache(const char* name, int64_t budget, bool flag);
    DownloadCache& GetCurrentCache() { return *m_Current; }
    void UnlockEntry(const char* path);
    bool GetCompressCachedData() const { return m_Compress; }
    void SetCompressCachedData(bool compress) { m_Compress = compress; }

  private:
    DownloadCache* m_Current;
    std::vector<DownloadCache*> m_Older;
    bool m_Initialized;
    bool m_Compress;
};

// Made and initialised on first use.
CachingManager& GetCachingManager();
bool HasCachingManager();
// Deletes the manager (shut-down, tests); the next GetCachingManager makes a new one.
void ReleaseCachingManager();

// "<Library>/TarvoCache" joined with `relative` (the root itself for an empty text without create).
core::string GetCachePath(const char* relative, bool create);
// A fresh staging folder below "<root>/Temp/"; empty (and logged) when none can be made.
core::string GetCachingTempPath();
void CleanCachingTempFolder();

// The SHA-1 (40 lower-case hex digits) of the URL without its query and fragment, followed by the
// version hash's 32 hex digits when it is not zero. Scheme, host and path all take part, so files
// of the same name from different places never share an entry.
core::string GetCacheEntryFolderName(const char* url, const uint8_t versionHash[16]);

// Entry "__info": "-1", the last-used time, the file count, the file names; one per line. Answers
// the characters written (0 on failure). Times are 64-bit both ways.
uint32_t WriteEntryInfo(const char* entryFolder, const std::vector<core::string>& fileNames, int64_t time);
uint32_t WriteEntryInfo(const char* entryFolder, const std::vector<core::string>& fileNames);
bool ReadEntryInfo(const char* entryFolder, int64_t& time, std::vector<core::string>* fileNames);

// Refuses an existing destination.
bool MoveCacheFolder(const char* from, const char* to);
uint64_t GetDirectorySize(const char* folder);
