#pragma once
// Loading a bundle: an opened archive is checked (CRC), mounted under "archive:/", its serialized
// files are loaded and checked against this runtime, and the AssetBundle object is found or made
// and registered. The streamed form converts a download piece by piece into a data folder (in the
// download cache, or in "mem:") first.
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageConverter.h"
#include "Runtime/FileSystem/FileUtilities.h"

#include <atomic>
#include <cstdint>

class ArchiveStorageReader;
class AssetBundle;

// Result codes of a bundle load.
enum AssetBundleLoadResult : int32_t
{
    kAssetBundleLoadOk = 0,
    kAssetBundleLoadCancelled = 1,
    kAssetBundleLoadInvalidCRC = 2,
    kAssetBundleLoadCacheFailed = 3,
    kAssetBundleLoadNotAValidBundle = 4,
    kAssetBundleLoadNoSerializedData = 5,
    kAssetBundleLoadIncompatible = 6,
    kAssetBundleLoadAlreadyLoaded = 7,
    kAssetBundleLoadReadFailed = 8,
    kAssetBundleLoadDecompressFailed = 9,
    // The download cache's copy went between the check that found it and its opening: a web
    // request downloads the bundle again.
    kAssetBundleLoadCacheEntryGone = 10,
};

class AssetBundleLoadFromAsyncOperation : public PreloadManagerOperation
{
  public:
    // The display name is used in every message (for a download, its URL).
    explicit AssetBundleLoadFromAsyncOperation(const char* displayName);
    ~AssetBundleLoadFromAsyncOperation() override;

    bool IsDone() override;
    void Perform() override {}
    void IntegrateMainThread() override;
    const char* GetDebugName() override { return "AssetBundleLoad"; }

    // 0 opened, 1 the archive must be converted before it can be read in place, -1 failed.
    int OpenArchive(const char* path, uint64_t startOffset);
    bool VerifyCRC();

    // The first failure wins; null message: the code's own text.
    void SetResult(int32_t code, const char* message = nullptr);
    int32_t GetResultCode() const { return m_Result.load(std::memory_order_seq_cst); }
    core::string GetErrorMessage();
    core::string GetResultMessage(int32_t code) const;

    void SetExpectedCRC(uint32_t crc) { m_ExpectedCRC = crc; }
    void DisableCompatibilityChecks() { m_CompatibilityChecks = false; }
    // The loaded bundle's instance ID, 0 until it exists.
    int32_t GetAssetBundleInstanceID() const { return m_BundleInstanceID.load(std::memory_order_seq_cst); }
    AssetBundle* GetAssetBundle() const;
    // Runs the preload queue until this operation is done (or the queue has nothing left to run,
    // as for an operation nobody queued); then its bundle. Main thread: scripts that read the
    // bundle of a load block here.
    AssetBundle* CompleteAndGetAssetBundle();
    uint64_t GetArchiveSize() const { return m_ArchiveSize; }
    const core::string& GetDisplayName() const { return m_DisplayName; }
    bool HasArchive() const { return m_Archive != nullptr; }

  protected:
    void DestroyArchive();
    // The integration proper; false on failure (the caller reports it).
    bool LoadBundle();
    bool MakeBundle(const core::string& firstPath);
    bool CheckTypes(const char* path);

    core::string m_DataPath;
    bool m_DataPathCached;
    ArchiveStorageReader* m_Archive;
    std::atomic<int32_t> m_BundleInstanceID;
    uint32_t m_ExpectedCRC;
    uint64_t m_ArchiveSize;
    std::atomic<int32_t> m_Result;
    core::string m_ErrorMessage;
    Mutex m_MessageMutex;
    core::string m_DisplayName;
    bool m_CompatibilityChecks;
};

// A downloaded bundle: FeedData for every piece as it arrives, FinishData at the end. A finished
// download queues itself on the preload manager, whose integration then makes the bundle.
class AssetBundleLoadFromStreamAsyncOperation : public AssetBundleLoadFromAsyncOperation,
                                                public IArchiveStorageConverterListener
{
  public:
    explicit AssetBundleLoadFromStreamAsyncOperation(const char* url);
    ~AssetBundleLoadFromStreamAsyncOperation() override;

    float GetProgress() override;
    void SetPriority(int priority) override;

    bool FeedData(const void* data, uint64_t size);
    // Converts the rest, checks the CRC, commits the cache folder, opens the written archive and
    // queues the operation on the preload manager. Run on the main thread.
    bool FinishData();
    uint64_t GetArchiveSize() const;

    // The download cache's key for this bundle (GetCacheEntryFolderName); empty: not cached.
    void SetCacheKey(const core::string& key) { m_CacheKey = key; }
    const core::string& GetCacheKey() const { return m_CacheKey; }
    // The cache's folder of a committed entry under the key (its info lists the data and no writer
    // holds its lock file); empty when there is none.
    static core::string FindCommittedCacheFolder(const core::string& key);
    void SetThreaded(bool threaded) { m_Threaded = threaded; }
    const core::string& GetDataPath() const { return m_DataPath; }
    bool IsDataPathCached() const { return m_DataPathCached; }

    bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) override;
    bool OnDirectoryRead(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) override;

  private:
    bool FinishConversion();
    // A committed entry of the cache under the key becomes the data folder, and the download is
    // not converted; false when there is none.
    bool UseCachedFolder();
    bool OpenCachedFolder();
    bool PrepareCacheFolder(ArchiveStorageConverter& converter);
    bool PrepareMemoryFolder(ArchiveStorageConverter& converter);
    bool CommitCacheFolder();

    ArchiveStorageConverter* m_Converter;
    std::atomic<float> m_ConversionProgress;
    File m_LockFile;
    core::string m_CacheKey;
    bool m_Threaded;
    bool m_Committed;
    // The data folder is the cache's entry found before the first piece (feeding thread, then
    // the finishing one, which the record orders after the last piece).
    bool m_FromCache;
};
