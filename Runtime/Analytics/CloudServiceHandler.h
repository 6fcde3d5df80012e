#pragma once
// One handler per cloud service kind, made on demand by the process-wide CloudWebServicesManager
// and shared by reference count (the first reference is the manager's map entry). An initialised
// handler owns its folders under the persistent data path (Tarvo/<project>/<kind>, the archive of
// unsent event data "ArchivedEvents" inside), a worker thread (CloudJobScheduler) and a queue of
// file downloads that the main-thread update polls. Nothing runs before Initialize.
#include "Runtime/Analytics/CloudJobScheduler.h"
#include "Runtime/Analytics/DataDispatcher.h"
#include "Runtime/Analytics/DataProducer.h"
#include "Runtime/Analytics/RestClient.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <vector>

namespace TarvoEngine
{
namespace CloudWebService
{
enum CloudServiceKind : int32_t
{
    kCloudServiceUnknown = 0,
    kCloudServiceAnalytics = 1,
    kCloudServiceEditor = 2,
};

enum CloudServiceFolderFlags : int32_t
{
    kCloudFolderDeleteArchive = 1,
    kCloudFolderDeleteService = 2,
};

class ICloudServiceHandlerListener
{
  public:
    // After a queued download ended well: the file name and the answer's entity tag ("" without).
    virtual void OnDownloadComplete(const core::string& fileName, const core::string& entityTag) = 0;
    // On the worker thread.
    virtual void OnFileRead(const core::string& fileName, const core::string& contents, bool success) = 0;
    virtual ~ICloudServiceHandlerListener() = default;
};

// Accepted project ids only name one folder: [A-Za-z0-9._-], not empty, no "..".
bool IsSafeCloudProjectId(const core::string& projectId);

typedef WebFileDownloader<WWWRestClient, WWWRestHeaderMap> CloudFileDownload;

class CloudServiceHandler
{
  public:
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // At zero: shut down, destroyed.
    void Release();
    int32_t GetReferenceCount() const { return m_RefCount.load(); }
    void SetListener(ICloudServiceHandlerListener* listener) { m_Listener = listener; }

    // False when already initialised or for a project id that is not safe (nothing touched then).
    bool Initialize(const core::string& projectId, int32_t folderFlags);
    bool Shutdown();
    bool IsInitialized() const { return m_Initialized; }

    // The event session of the batcher (main thread); false while not initialised.
    bool StartEventSession(const core::string& sessionHeader, int32_t eventsPerBlock, int32_t blockTimeout);
    bool PauseEventSession(bool closeNow);
    bool StopEventSession();
    bool QueueEvent(EventRecord* record);
    // Asks the dispatcher to scan, then closes the current block (on the worker).
    bool FlushAll();
    // Main thread. Copies `config` (while the dispatch is not running) and adds `headers` to every
    // request, then starts the dispatch.
    bool StartDispatch(const DispatchConfig& config, const WWWRestHeaderMap* headers);
    bool StopDispatch();
    void ResetRetryDelay();
    // Main thread, before the session and dispatch stop: lets the worker take what is queued and
    // sends every closed block (running the update's share here) until the dispatcher is idle,
    // a request waits out a delay, or `seconds` have passed. True when nothing is left to send.
    bool SendClosedBlocks(double seconds);

    // Main thread. Later downloads wait in the queue; one asked for on another thread starts at
    // the next update.
    bool DownloadToFile(const core::string& fileName, const core::string& url, const WWWRestHeaderMap* headers,
                        const core::string& body);
    bool WriteFile(const core::string& fileName, const core::string& data);
    // False for a missing or empty file, or one longer than `maxBytes` (`out` unchanged).
    bool ReadFile(const core::string& fileName, core::string& out, uint64_t maxBytes = UINT64_MAX);
    // A file longer than `maxBytes` reads as failed.
    bool ReadFileAsync(const core::string& fileName, uint64_t maxBytes = UINT64_MAX);

    // Main thread (the analytics step): the dispatcher's request, then the first download (the
    // next one started).
    void Update();

    CloudServiceKind GetKind() const { return m_Kind; }
    const core::string& GetKindName() const { return m_KindName; }
    const core::string& GetProjectId() const { return m_ProjectId; }
    const core::string& GetServiceFolder() const { return m_ServiceFolder; }
    const core::string& GetArchiveFolder() const { return m_ArchiveFolder; }
    ICloudJobScheduler& GetScheduler() { return m_Scheduler; }
    DataProducer& GetDataProducer() { return m_Producer; }
    DataDispatcher& GetDataDispatcher() { return m_Dispatcher; }
    WWWRestClient& GetRestClient() { return m_RestClient; }
    uint8_t* GetReadBuffer() const { return m_ReadBuffer; }
    size_t GetQueuedDownloadCount();
    // Whether the download at `index` of the queue has been started.
    bool IsDownloadStarted(size_t index);

    static const size_t kReadBufferSize = 2048;

    // Made by the manager, destroyed by the last Release.
    CloudServiceHandler(CloudServiceKind kind, const char* kindName);
    ~CloudServiceHandler();
    CloudServiceHandler(const CloudServiceHandler&) = delete;
    CloudServiceHandler& operator=(const CloudServiceHandler&) = delete;

  private:
    struct QueuedDownload
    {
        CloudFileDownload* download;
        core::string fileName; // as asked for (the download keeps its path)
        bool started;
    };
    void BuildFolders(int32_t folderFlags);
    core::string FilePath(const core::string& fileName) const;
    void StartDownload(QueuedDownload& queued);
    void ClearDownloads();
    static void ReadFileJob(void* data);
    static void WorkerMarkJob(void* data);

    CloudServiceKind m_Kind;
    core::string m_ProjectId;
    core::string m_KindName;
    core::string m_ServiceFolder;
    core::string m_ArchiveFolder;
    CloudJobScheduler m_Scheduler;
    DataProducer m_Producer;
    WWWRestClient m_RestClient;
    DispatchConfig m_DispatchConfig;
    DataDispatcher m_Dispatcher;
    uint8_t* m_ReadBuffer = nullptr;
    std::atomic<bool> m_Initialized{false};
    std::atomic<int32_t> m_RefCount{1};
    // The download queue: DownloadToFile and the main-thread update share it.
    Mutex m_DownloadsMutex;
    std::vector<QueuedDownload> m_Downloads;
    ICloudServiceHandlerListener* m_Listener = nullptr;
    // Marks SendClosedBlocks asked the worker for, and the last one it reached.
    uint64_t m_WorkerMarksAsked = 0;
    std::atomic<uint64_t> m_WorkerMarkReached{0};
    bool m_DownloadFailureWarned = false;
    // References the manager's update holds for the call (under the manager's lock): not owners,
    // so ReleaseHandler does not count them.
    int32_t m_UpdateHolds = 0;
    friend class CloudWebServicesManager;
};

// Process-wide; its map and update list change only under its lock. While a handler exists the
// player loop's analytics step updates it.
class CloudWebServicesManager
{
  public:
    static CloudWebServicesManager& Get();
    // Null for kinds without handlers (0, 3 and beyond). Main thread.
    CloudServiceHandler* GetOrCreateHandler(int32_t kind);
    // Drops a reference taken on a handler got above; when only the map's own one is left (beside
    // what an update in progress holds), that goes too, so the handler is shut down once free and a
    // later start gets a fresh one.
    void ReleaseHandler(CloudServiceHandler* handler);
    // Updates every initialised handler (the analytics step), then the tick listener.
    void Update();
    size_t GetHandlerCount();
    // The connect client's tick (whole seconds since start-up), run by the analytics step.
    void SetTickListener(void (*tick)(uint32_t secondsSinceStartup)) { m_TickListener = tick; }

  private:
    friend class CloudServiceHandler;
    void AddToUpdateList(CloudServiceHandler* handler);
    void RemoveFromUpdateList(CloudServiceHandler* handler);
    void RemoveHandler(CloudServiceHandler* handler);

    Mutex m_Mutex;
    std::map<int32_t, CloudServiceHandler*> m_Handlers;
    std::list<CloudServiceHandler*> m_UpdateList;
    void (*m_TickListener)(uint32_t) = nullptr;
};

// The user id an older analytics client kept in "values" (Tarvo/<cloud project id>/Analytics, then
// .../Cloud/Analytics under the persistent data path): the text after "userid":" up to the next
// quote; empty when missing, unterminated or the project id is not safe.
core::string ReadLegacyAnalyticsUserId();
core::string ReadLegacyAnalyticsUserId(const core::string& basePath, const core::string& projectId);
} // namespace CloudWebService
} // namespace TarvoEngine
