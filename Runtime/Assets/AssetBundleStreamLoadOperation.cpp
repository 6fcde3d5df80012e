// The streamed bundle load: a download converted into a data folder while it arrives.
#include "Runtime/Assets/AssetBundleLoadOperation.h"
#include "Runtime/Assets/DownloadCache.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/FileSystem/PlatformPaths.h"

#include <algorithm>
#include <ctime>
#include <vector>

namespace
{
constexpr uint32_t kStreamedBundleBlockSize = 0x20000;
constexpr uint32_t kStreamedBundleCompression = 2; // LZ4

core::string DataFile(const core::string& folder, const char* name)
{
    return AppendPathName(folder, name);
}
} // namespace

AssetBundleLoadFromStreamAsyncOperation::AssetBundleLoadFromStreamAsyncOperation(const char* url)
    : AssetBundleLoadFromAsyncOperation(url), m_Converter(nullptr), m_ConversionProgress(0.0f), m_Threaded(true),
      m_Committed(false), m_FromCache(false)
{
}

// The converter goes first, because its output file lies in the folder removed below; the lock
// file lies there too and is closed before the removal. A committed or reused cache entry has
// m_Committed set and is kept. Clearing the path leaves the base destructor, which runs next, no
// folder name.
AssetBundleLoadFromStreamAsyncOperation::~AssetBundleLoadFromStreamAsyncOperation()
{
    if (m_Converter != nullptr)
        TARVO_DELETE(m_Converter, kMemFile);
    m_LockFile.Close();
    // A staging folder that never reached the cache is not the cache's to keep.
    if (m_DataPathCached && !m_Committed && !m_DataPath.empty())
    {
        DeletePathRecursive(m_DataPath.c_str());
        m_DataPath.clear();
        m_DataPathCached = false;
    }
}

float AssetBundleLoadFromStreamAsyncOperation::GetProgress()
{
    if (GetAssetBundleInstanceID() != 0)
        return 1.0f;
    // Conversion counts for nine tenths: with the base progress at 0 and the conversion half done,
    // this gives 0.45.
    return 0.1f * PreloadManagerOperation::GetProgress() + 0.9f * m_ConversionProgress.load();
}

void AssetBundleLoadFromStreamAsyncOperation::SetPriority(int priority)
{
    PreloadManagerOperation::SetPriority(priority);
    if (m_Converter != nullptr)
        m_Converter->SetThreadPriority(GetPriority());
}

uint64_t AssetBundleLoadFromStreamAsyncOperation::GetArchiveSize() const
{
    return m_Converter != nullptr ? m_Converter->GetArchiveSize() : 0;
}

bool AssetBundleLoadFromStreamAsyncOperation::FeedData(const void* data, uint64_t size)
{
    if (GetResultCode() != kAssetBundleLoadOk || HasArchive())
        return false;
    // The cache is asked while there is no converter yet, so a miss is not looked up again for
    // later pieces. After a hit the pieces are accepted and dropped.
    if (m_FromCache || (m_Converter == nullptr && UseCachedFolder()))
        return true;
    if (m_Converter == nullptr)
    {
        m_Converter = TARVO_NEW(ArchiveStorageConverter, kMemFile)(this, m_Threaded);
        m_Converter->SetThreadPriority(GetPriority());
    }
    // An empty piece still creates the converter but feeds nothing. The code set on failure is a
    // fallback: SetResult keeps the first one, so a code recorded by OnHeaderRead or
    // OnDirectoryRead stands.
    if (data != nullptr && size != 0 && m_Converter->Feed(data, size) == -1)
    {
        SetResult(kAssetBundleLoadDecompressFailed);
        return false;
    }
    m_ConversionProgress.store(m_Converter->GetProgress());
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::FinishData()
{
    if (GetResultCode() != kAssetBundleLoadOk || HasArchive())
        return false;
    // A download that was never fed has neither a cache folder nor a converter, so
    // FinishConversion refuses it and it ends as failed.
    if (m_FromCache ? !OpenCachedFolder() : !FinishConversion())
    {
        SetResult(kAssetBundleLoadDecompressFailed);
        return false;
    }
    m_ConversionProgress.store(1.0f);
    // Nothing else would integrate a finished download: it goes to the preload queue like a load
    // from a file, and its main-thread step makes the bundle.
    GetPreloadManager().AddToQueue(this);
    return true;
}

core::string AssetBundleLoadFromStreamAsyncOperation::FindCommittedCacheFolder(const core::string& key)
{
    if (key.empty())
        return core::string();
    const core::string folder = GetCachingManager().GetCurrentCache().GetFullPath(key.c_str(), false);
    int64_t written = 0;
    std::vector<core::string> files;
    // The mere existence of a lock file rejects the folder, whether or not anyone holds it;
    // CommitCacheFolder deletes the file before moving a folder into the cache.
    if (folder.empty() || !ReadEntryInfo(folder.c_str(), written, &files) ||
        std::find(files.begin(), files.end(), core::string("__data")) == files.end() ||
        !PathExists(DataFile(folder, "__data").c_str()) || PathExists(DataFile(folder, "__lock").c_str()))
        return core::string();
    return folder;
}

bool AssetBundleLoadFromStreamAsyncOperation::UseCachedFolder()
{
    const core::string folder = FindCommittedCacheFolder(m_CacheKey);
    if (folder.empty())
        return false;
    LogFormat("AssetBundle '%s' is loaded from the cache '%s' without converting the download", m_DisplayName.c_str(),
              folder.c_str());
    m_DataPath = folder;
    m_DataPathCached = true;
    // Marked as committed so that the destructor doesn't delete an entry that belongs to the
    // cache.
    m_Committed = true;
    m_FromCache = true;
    m_ConversionProgress.store(0.0f);
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::OpenCachedFolder()
{
    // The archive checks the expected CRC itself.
    const core::string dataFile = DataFile(m_DataPath, "__data");
    // Both 1 (needs conversion) and -1 count as failure here. A file that has vanished gets its
    // own code before FinishData sets the general one.
    if (OpenArchive(dataFile.c_str(), 0) != 0)
    {
        if (!PathExists(dataFile.c_str()))
            SetResult(kAssetBundleLoadCacheEntryGone);
        return false;
    }
    DownloadCache& cache = GetCachingManager().GetCurrentCache();
    cache.LockEntry(m_DataPath.c_str());
    cache.UpdateEntryTime(m_DataPath.c_str(), static_cast<int64_t>(time(nullptr)));
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::FinishConversion()
{
    if (m_Converter == nullptr)
        return false;
    uint32_t checksum = 0;
    const bool finished = m_Converter->Finish(&checksum);
    // Deleted before the written file is opened or moved. The null pointer also tells SetPriority,
    // GetArchiveSize and the destructor that the converter is gone.
    TARVO_DELETE(m_Converter, kMemFile);
    m_Converter = nullptr;
    if (!finished || GetResultCode() != kAssetBundleLoadOk || m_DataPath.empty())
        return false;
    const core::string dataFile = DataFile(m_DataPath, "__data");
    if (m_ExpectedCRC != 0)
    {
        // A checksum of 0 is not compared: the written archive is opened instead, which checks the
        // CRC, and closed again before the folder is moved. This comes ahead of the commit, so
        // data that fails the check doesn't enter the cache.
        if (checksum == 0)
        {
            if (OpenArchive(dataFile.c_str(), 0) != 0)
                return false;
            DestroyArchive();
        }
        else if (checksum != m_ExpectedCRC)
        {
            SetResult(kAssetBundleLoadInvalidCRC,
                      Format("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'",
                             m_ExpectedCRC, checksum, m_DisplayName.c_str())
                          .c_str());
            return false;
        }
        // Already checked, so the final open below has no CRC left to compare.
        m_ExpectedCRC = 0;
    }
    if (!CommitCacheFolder())
        return false;
    return OpenArchive(DataFile(m_DataPath, "__data").c_str(), 0) == 0;
}

bool AssetBundleLoadFromStreamAsyncOperation::OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader&)
{
    int32_t code = kAssetBundleLoadCacheFailed;
    // Memory is the fallback when no cache folder can be prepared, but not for failures after
    // that. A missing folder or lock file is reported as a cache failure, an output that can't be
    // opened as a decompression failure.
    if (PrepareCacheFolder(converter) || PrepareMemoryFolder(converter))
    {
        SetFileAttributes(m_DataPath.c_str(), 3, 3);
        if (m_LockFile.Open(DataFile(m_DataPath, "__lock").c_str(), kFileOpenWrite, 1))
        {
            m_LockFile.Lock(kFileLockExclusive);
            const uint32_t compression = GetCachingManager().GetCompressCachedData() ? kStreamedBundleCompression : 0;
            if (converter.OpenOutput(DataFile(m_DataPath, "__data").c_str(), compression, kStreamedBundleBlockSize))
                return true;
            code = kAssetBundleLoadDecompressFailed;
        }
    }
    SetResult(code);
    return false;
}

bool AssetBundleLoadFromStreamAsyncOperation::OnDirectoryRead(ArchiveStorageConverter& converter, ArchiveStorageReader&)
{
    const dynamic_array<ArchiveNode>* nodes = converter.GetNodes();
    // One node flagged as a serialized file is enough; having no node list counts the same as
    // having none flagged.
    if (nodes != nullptr)
        for (const ArchiveNode& node : *nodes)
            if (node.flags & kNodeFlagSerializedFile)
                return true;
    SetResult(kAssetBundleLoadNotAValidBundle);
    return false;
}

bool AssetBundleLoadFromStreamAsyncOperation::PrepareCacheFolder(ArchiveStorageConverter& converter)
{
    if (m_CacheKey.empty())
        return false;
    DownloadCache& cache = GetCachingManager().GetCurrentCache();
    const core::string existing = cache.GetFullPath(m_CacheKey.c_str(), false);
    // The old folder has to go because CommitCacheFolder moves the new one to this same path. If
    // it can't be removed, OnHeaderRead turns to memory.
    if (!existing.empty() && PathExists(existing.c_str()) && !DeletePathRecursive(existing.c_str()))
    {
        WarningFormat("Couldn't remove existing cached file '%s'.", existing.c_str());
        return false;
    }
    const uint64_t needed = converter.GetExpectedOutputSize();
    // FreeSpaceFor is asked for the full size, not the shortfall: with 40 available and 100
    // needed, it is passed 100.
    if (cache.GetAvailableSpace() < needed && !cache.FreeSpaceFor(needed))
    {
        WarningString("Not enough space in cache to write file.");
        return false;
    }
    const core::string staging = GetCachingTempPath();
    if (staging.empty() || !IsDirectoryCreated(staging.c_str()))
    {
        WarningFormat("Couldn't create temporary cache directory '%s'!", staging.c_str());
        return false;
    }
    m_DataPath = staging;
    m_DataPathCached = true;
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::PrepareMemoryFolder(ArchiveStorageConverter& converter)
{
    // With the key cleared, CommitCacheFolder has nothing to move and the folder stays in place.
    // The memory file system acquired next is released here if no folder can be made, and stays
    // acquired on success.
    m_CacheKey.clear();
    GetFileSystem().AcquireMemoryFileSystem();
    const dynamic_array<ArchiveNode>* nodes = converter.GetNodes();
    const core::string name = nodes != nullptr && !nodes->empty() ? (*nodes)[0].path : core::string("TarvoAssetBundle");
    const core::string path = CreateTemporaryCacheDirectory(AppendPathName("mem:/", name).c_str(), 100);
    if (path.empty())
    {
        GetFileSystem().ReleaseMemoryFileSystem();
        return false;
    }
    m_DataPath = path;
    m_DataPathCached = false;
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::CommitCacheFolder()
{
    if (m_CacheKey.empty())
        return true;
    const char* name = m_DisplayName.c_str();
    const std::vector<core::string> files = {core::string("__data")};
    // The info is written while the folder is still in staging, so the move brings a complete
    // entry into the cache.
    const uint32_t infoSize = WriteEntryInfo(m_DataPath.c_str(), files, static_cast<int64_t>(time(nullptr)));
    if (infoSize == 0)
    {
        SetResult(kAssetBundleLoadCacheFailed,
                  Format("Couldn't write cache header file when caching AssetBundle '%s'.", name).c_str());
        return false;
    }
    const uint64_t dataSize = GetFileLength(DataFile(m_DataPath, "__data").c_str());
    // The lock file goes before the move, as FindCommittedCacheFolder would reject an entry that
    // still contained it.
    m_LockFile.Lock(kFileLockRelease);
    m_LockFile.Close();
    DeletePathRecursive(DataFile(m_DataPath, "__lock").c_str());

    DownloadCache& cache = GetCachingManager().GetCurrentCache();
    if (cache.GetFullPath("", true).empty())
    {
        SetResult(kAssetBundleLoadCacheFailed,
                  Format("Couldn't create cache folder '%s' when caching AssetBundle '%s'.", m_DataPath.c_str(), name)
                      .c_str());
        return false;
    }
    const core::string final = cache.GetFullPath(m_CacheKey.c_str(), false);
    // On failure m_DataPath still names the staging folder and m_Committed is false, so the
    // destructor removes what was written.
    if (!MoveCacheFolder(m_DataPath.c_str(), final.c_str()))
    {
        SetResult(kAssetBundleLoadCacheFailed,
                  Format("Couldn't move cache data '%s' into place '%s' when caching AssetBundle '%s'.",
                         m_DataPath.c_str(), final.c_str(), name)
                      .c_str());
        return false;
    }
    SetNoBackupFlag(DataFile(final, "__data").c_str(), true);
    cache.LockEntry(final.c_str());
    // The size covers both files: 60 bytes of info and 1000000 of data are entered as 1000060.
    cache.AddIndexEntry(final.c_str(), infoSize + dataSize);
    m_DataPath = final;
    m_DataPathCached = true;
    m_Committed = true;
    return true;
}
