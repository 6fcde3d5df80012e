/*
 * Joins one cloud service's folders, event producer, dispatcher, worker thread and file downloads
 * into a handler, and keeps the handlers in a process-wide manager. Events enter through the
 * producer, which has the dispatcher as its listener; both work on the archive folder and share
 * the scheduler, and the dispatcher sends through the rest client. The player loop calls the
 * manager's Update, which drives each handler's dispatcher and the download at the head of its
 * list. Initialize has to succeed before events, files or downloads are accepted, and Shutdown
 * undoes it in an order that lets queued jobs finish first.
 */
#include "Runtime/Analytics/CloudServiceHandler.h"

#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Settings/PlayerSettings.h"

#include <chrono>
#include <string_view>
#include <thread>

namespace TarvoEngine
{
namespace CloudWebService
{
// The id is joined into folder paths, so it may hold only ASCII letters, digits, ".", "_" and "-",
// with no two dots in a row: "my-game.1" passes, "a/b" and "a..b" do not.
bool IsSafeCloudProjectId(const core::string& projectId)
{
    if (projectId.empty())
        return false;
    // The view spans the stored size, so a NUL inside the id reaches the character check and is
    // refused instead of ending the text early.
    const std::string_view id(projectId.c_str(), projectId.size());
    if (id.find("..") != std::string_view::npos)
        return false;
    for (char c : id)
    {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                             c == '_' || c == '-';
        if (!allowed)
            return false;
    }
    return true;
}

namespace
{
// Reads a whole file; false when it cannot be opened, is empty, longer than `maxBytes` or reads
// short.
bool ReadWholeFile(const core::string& path, core::string& out, uint64_t maxBytes = UINT64_MAX)
{
    FileAccessor file;
    if (!file.Open(path.c_str(), kFileOpenRead))
        return false;
    const uint64_t size = file.GetSize();
    bool ok = false;
    // The size is checked before the buffer grows, so a file over the limit costs no memory.
    if (size > 0 && size <= maxBytes)
    {
        out.resize(size);
        uint64_t read = 0;
        ok = file.Read(size, out.data(), &read) && read == size;
        // After a short read the text keeps just the bytes that arrived, though the result is
        // still false.
        if (!ok)
            out.resize(read);
    }
    file.Close();
    return ok;
}

// What a queued read needs once ReadFileAsync has returned. The single reference belongs to the
// job, which deletes the record at its end. The handler pointer holds no reference; it stays valid
// because Shutdown stops the scheduler, and so drains the jobs, before the handler is deleted.
struct ReadFileJobRecord
{
    core::string fileName;
    uint64_t maxBytes = UINT64_MAX;
    CloudServiceHandler* handler;
    std::atomic<int32_t> refCount{1};
};

// Counts from the first call. Update and SendClosedBlocks both pass this time to the dispatcher,
// so its delays are measured on one clock.
double SecondsSinceStartup()
{
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void AnalyticsTickStep()
{
    CloudWebServicesManager::Get().Update();
}
} // namespace

CloudServiceHandler::CloudServiceHandler(CloudServiceKind kind, const char* kindName)
    : m_Kind(kind), m_ProjectId(kMemCloudService), m_KindName(kindName, kMemCloudService),
      m_ServiceFolder(kMemCloudService), m_ArchiveFolder(kMemCloudService)
{
}

CloudServiceHandler::~CloudServiceHandler()
{
    // This also unhooks the analytics step when no other handler is left. It takes the manager's
    // mutex, so a handler must not be destroyed while that is held.
    CloudWebServicesManager::Get().RemoveHandler(this);
    ClearDownloads();
}

void CloudServiceHandler::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last reference. Shutdown
    // then runs on a whole object, before the delete, because draining jobs still use the members.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    Shutdown();
    TARVO_DELETE(this, kMemCloudService);
}

void CloudServiceHandler::BuildFolders(int32_t folderFlags)
{
    core::string base = GetPersistentDataPath();
    if (base.empty())
        base = GetCachesFolderPath();
    // With base "/data", project "abc" and kind "Analytics" the service folder is
    // "/data/Tarvo/abc/Analytics", and the archive is "ArchivedEvents" inside it. Deleting the
    // service folder therefore removes the archive too, and both are created again below.
    m_ServiceFolder =
        Format("%s%c%s%c%s%c%s", base.c_str(), '/', "Tarvo", '/', m_ProjectId.c_str(), '/', m_KindName.c_str());
    if (folderFlags & kCloudFolderDeleteService)
        DeletePathRecursive(m_ServiceFolder.c_str());
    m_ArchiveFolder = AppendPathName(m_ServiceFolder, "ArchivedEvents");
    if (folderFlags & kCloudFolderDeleteArchive)
        DeletePathRecursive(m_ArchiveFolder.c_str());
    // A failure shows later, as each file operation fails.
    if (!IsDirectoryCreated(m_ArchiveFolder.c_str()))
        CreateDirectoryRecursive(m_ArchiveFolder.c_str());
}

// The folders and the scheduler come first because the producer and the dispatcher are given them.
// A second call returns false before it touches anything, so the running session keeps its folders
// and its buffer.
bool CloudServiceHandler::Initialize(const core::string& projectId, int32_t folderFlags)
{
    // The id becomes a folder that flag 2 deletes with everything in it.
    if (m_Initialized || !IsSafeCloudProjectId(projectId))
        return false;
    m_ProjectId = projectId;
    BuildFolders(folderFlags);
    m_Scheduler.Start();
    // The handler owns this buffer and lends it to the dispatcher, so it is freed after the
    // dispatcher's Shutdown.
    m_ReadBuffer = static_cast<uint8_t*>(TARVO_MALLOC_ALIGNED(kMemCloudService, kReadBufferSize, 16));
    m_Producer.Initialize(m_ArchiveFolder, &m_Scheduler);
    m_Dispatcher.Initialize(m_ArchiveFolder, m_ReadBuffer, kReadBufferSize, &m_Scheduler, &m_RestClient);
    m_Producer.SetListener(&m_Dispatcher);
    // The handler is listed before it counts as initialised; the manager's Update skips it until
    // the flag is set.
    CloudWebServicesManager::Get().AddToUpdateList(this);
    m_Initialized = true;
    return true;
}

bool CloudServiceHandler::Shutdown()
{
    if (!m_Initialized)
        return false;
    // Cleared first, so new calls are refused and a read job still in the queue drops its record
    // without reading or calling the listener.
    m_Initialized = false;
    CloudWebServicesManager::Get().RemoveFromUpdateList(this);
    // Jobs that still drain see the batcher shut down and the dispatch stopped.
    m_Producer.Shutdown();
    m_Dispatcher.Stop();
    // This waits for the worker to finish. The client, the dispatcher and the read buffer are
    // taken down after it, when no job can be using them.
    m_Scheduler.Stop();
    m_RestClient.Reset();
    m_Dispatcher.Shutdown();
    TARVO_FREE(kMemCloudService, m_ReadBuffer);
    m_ReadBuffer = nullptr;
    ClearDownloads();
    return true;
}

bool CloudServiceHandler::StartEventSession(const core::string& sessionHeader, int32_t eventsPerBlock,
                                            int32_t blockTimeout)
{
    return m_Initialized && m_Producer.Start(sessionHeader, eventsPerBlock, blockTimeout);
}

bool CloudServiceHandler::PauseEventSession(bool closeNow)
{
    return m_Initialized && m_Producer.Pause(closeNow);
}

bool CloudServiceHandler::StopEventSession()
{
    return m_Initialized && m_Producer.Stop();
}

bool CloudServiceHandler::QueueEvent(EventRecord* record)
{
    // Before Initialize and after Shutdown the record is not touched and the result is false.
    return m_Initialized && m_Producer.QueueEvent(record);
}

bool CloudServiceHandler::FlushAll()
{
    if (!m_Initialized)
        return false;
    m_Dispatcher.RequestDispatch();
    // The result tells only of the close request. Neither request is waited for; SendClosedBlocks
    // is the call that waits.
    return m_Producer.RequestClose();
}

bool CloudServiceHandler::StartDispatch(const DispatchConfig& config, const WWWRestHeaderMap* headers)
{
    if (!m_Initialized)
        return false;
    // The worker reads the configuration while the dispatch runs.
    if (m_Dispatcher.GetState() != kDispatcherStarted)
        m_DispatchConfig = config;
    // A caller may pass the client's own header map; copying it onto itself would write to the map
    // while it is being walked.
    if (headers != nullptr && headers != &m_RestClient.GetRequestHeaders())
        for (const auto& header : *headers)
            m_RestClient.SetHeader(header.first, header.second);
    // The dispatcher gets the address of the member, so the caller's config may go away after this
    // call. While a dispatch is running, the config passed in is ignored, but the headers are
    // still set.
    return m_Dispatcher.Start(&m_DispatchConfig);
}

bool CloudServiceHandler::StopDispatch()
{
    return m_Dispatcher.Stop();
}

void CloudServiceHandler::ResetRetryDelay()
{
    m_Dispatcher.ResetRetryDelay();
}

void CloudServiceHandler::WorkerMarkJob(void* data)
{
    CloudServiceHandler* handler = static_cast<CloudServiceHandler*>(data);
    // Runs on the worker. The release order pairs with the acquire load in SendClosedBlocks, so
    // what earlier jobs wrote is visible once the mark is seen.
    handler->m_WorkerMarkReached.fetch_add(1, std::memory_order_acq_rel);
}

// Blocks the caller and drives the dispatcher by hand until it is idle, which is the one case that
// gives true. It gives false when the dispatch is not started, the time runs out, or the
// dispatcher is waiting out a delay. It calls the dispatcher's Update itself, so it belongs on the
// thread that ticks the handler.
bool CloudServiceHandler::SendClosedBlocks(double seconds)
{
    if (!m_Initialized || m_Dispatcher.GetState() != kDispatcherStarted)
        return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;)
    {
        // Once the mark is reached every job queued before it (adds, closes, a request's end) has
        // run. The update runs only between marks, so no job it queues can run beside the check.
        const uint64_t mark = ++m_WorkerMarksAsked;
        m_Scheduler.Schedule(&CloudServiceHandler::WorkerMarkJob, this);
        // A call that timed out leaves its mark in the queue, where it still counts when it runs.
        // With 3 marks asked and 2 reached, the next mark is 4 and this loop waits for both.
        while (m_WorkerMarkReached.load(std::memory_order_acquire) < mark)
        {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Idleness is tested before the time, so work that ends right at the deadline still counts
        // as sent.
        if (m_Dispatcher.IsIdle())
            return true;
        // Waiting out a delay would only use up the caller's time, so the call gives up at once.
        if (m_Dispatcher.IsWaitingOutDelay() || std::chrono::steady_clock::now() >= end)
            return false;
        m_Dispatcher.Update(SecondsSinceStartup());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Drops the running download and those waiting behind it; the listener hears of none of them. Each
// is cancelled before it is deleted.
void CloudServiceHandler::ClearDownloads()
{
    Mutex::AutoLock lock(m_DownloadsMutex);
    for (QueuedDownload& queued : m_Downloads)
    {
        queued.download->GetClient().Cancel();
        TARVO_DELETE(queued.download, kMemCloudService);
    }
    m_Downloads.clear();
}

core::string CloudServiceHandler::FilePath(const core::string& fileName) const
{
    return AppendPathName(m_ServiceFolder, fileName);
}

bool CloudServiceHandler::ReadFile(const core::string& fileName, core::string& out, uint64_t maxBytes)
{
    if (!m_Initialized)
        return false;
    // Reading into a local text leaves `out` as it was when the read fails.
    core::string text(kMemCloudService);
    if (!ReadWholeFile(FilePath(fileName), text, maxBytes))
        return false;
    out = text;
    return true;
}

// Runs on the worker, so the listener's OnFileRead is called on that thread and not on the main
// one. A failed read is reported too, with an empty text and false.
void CloudServiceHandler::ReadFileJob(void* data)
{
    ReadFileJobRecord* record = static_cast<ReadFileJobRecord*>(data);
    CloudServiceHandler* handler = record->handler;
    if (handler->m_Initialized)
    {
        core::string text(kMemCloudService);
        const bool ok = handler->ReadFile(record->fileName, text, record->maxBytes);
        if (handler->m_Listener != nullptr)
            handler->m_Listener->OnFileRead(record->fileName, text, ok);
    }
    if (record->refCount.fetch_sub(1) == 1)
        TARVO_DELETE(record, kMemCloudService);
}

bool CloudServiceHandler::ReadFileAsync(const core::string& fileName, uint64_t maxBytes)
{
    if (!m_Initialized)
        return false;
    ReadFileJobRecord* record = TARVO_NEW(ReadFileJobRecord, kMemCloudService)();
    // The job may run after the caller's string is gone, so the record keeps its own name.
    record->fileName = core::string(fileName, kMemCloudService);
    record->handler = this;
    record->maxBytes = maxBytes;
    // True means the read is queued; whether it worked is told through OnFileRead.
    return m_Scheduler.Schedule(&CloudServiceHandler::ReadFileJob, record);
}

// Writes through the same class that stores downloads, on the calling thread.
bool CloudServiceHandler::WriteFile(const core::string& fileName, const core::string& data)
{
    if (!m_Initialized)
        return false;
    RestFileDownloader writer;
    if (!writer.SetFilePath(FilePath(fileName)))
        return false;
    // Both counts must match, since bytes may be accepted without all being written. For empty
    // data both are 0, and the folder check is what can still fail.
    return writer.OnData(data.data(), data.size()) == data.size() && writer.GetBytesWritten() == data.size() &&
           IsDirectoryCreated(m_ServiceFolder.c_str());
}

// Called with m_DownloadsMutex held. `started` is set even when the start fails, so Update does
// not try again; the failure is noted on the download, which then leaves the list through Update
// like any other.
void CloudServiceHandler::StartDownload(QueuedDownload& queued)
{
    queued.started = true;
    if (!queued.download->Start())
        queued.download->OnFailed();
}

bool CloudServiceHandler::DownloadToFile(const core::string& fileName, const core::string& url,
                                         const WWWRestHeaderMap* headers, const core::string& body)
{
    if (!m_Initialized)
        return false;
    CloudFileDownload* download = TARVO_NEW(CloudFileDownload, kMemCloudService)();
    // The client, path, headers and body are all set before the download enters the list, because
    // from then on Update may start it.
    download->GetClient().SetUrl(url);
    if (!download->SetFilePath(FilePath(fileName)))
    {
        // Not yet in the list, so it is deleted here; after the push the list owns it.
        TARVO_DELETE(download, kMemCloudService);
        return false;
    }
    if (headers != nullptr)
        for (const auto& header : *headers)
            download->GetClient().SetHeader(header.first, header.second);
    download->SetBody(body);
    Mutex::AutoLock lock(m_DownloadsMutex);
    // Downloads run one at a time in the order they were queued. One that is not first, or was
    // queued from another thread, waits for Update to start it.
    m_Downloads.push_back({download, core::string(fileName, kMemCloudService), false});
    // The client is polled on the main thread, so it is started there too.
    if (m_Downloads.size() == 1 && IsMainThread())
        StartDownload(m_Downloads[0]);
    // True means queued. Success reaches the listener later; a failure never does.
    return true;
}

size_t CloudServiceHandler::GetQueuedDownloadCount()
{
    Mutex::AutoLock lock(m_DownloadsMutex);
    return m_Downloads.size();
}

bool CloudServiceHandler::IsDownloadStarted(size_t index)
{
    Mutex::AutoLock lock(m_DownloadsMutex);
    // An index past the end gives false, so a caller may ask after the list has shrunk.
    return index < m_Downloads.size() && m_Downloads[index].started;
}

// Moves the first download along by one poll per tick. A finished one is taken off the list under
// the lock, but the listener is called after the lock is released, so it may queue another
// download from inside its call.
void CloudServiceHandler::Update()
{
    m_Dispatcher.Update(SecondsSinceStartup());
    CloudFileDownload* finished = nullptr;
    core::string fileName(kMemCloudService);
    {
        Mutex::AutoLock lock(m_DownloadsMutex);
        if (m_Downloads.empty())
            return;
        QueuedDownload& first = m_Downloads[0];
        if (!first.started)
            StartDownload(first);
        first.download->GetClient().Poll();
        if (!first.download->IsDone())
            return;
        finished = first.download;
        fileName = first.fileName;
        // Once off the list the download belongs to this call alone. A listener that shuts the
        // handler down clears the list, and could otherwise free it before the delete at the end.
        m_Downloads.erase(m_Downloads.begin());
        // The next download starts in this tick and gets its first poll in the following one.
        if (!m_Downloads.empty())
            StartDownload(m_Downloads[0]);
    }
    if (finished->IsFailed() && !m_DownloadFailureWarned)
    {
        // Once per handler: a service that cannot be reached would otherwise warn at every session.
        m_DownloadFailureWarned = true;
        // Status 0 is worded as "no answer"; a 404 reads as "status 404".
        const uint32_t status = finished->GetClient().GetStatusCode();
        WarningString(Format("Analytics: the download of \"%s\" from %s failed (%s)", fileName.c_str(),
                             finished->GetClient().GetUrl().c_str(),
                             status != 0 ? Format("status %u", status).c_str() : "no answer")
                          .c_str());
    }
    if (!finished->IsFailed() && m_Listener != nullptr)
    {
        const core::string* tag = finished->GetClient().GetResponseHeader(core::string("ETag"));
        // A response without an ETag header is reported with an empty tag.
        m_Listener->OnDownloadComplete(fileName, tag != nullptr ? *tag : core::string());
    }
    TARVO_DELETE(finished, kMemCloudService);
}

CloudWebServicesManager& CloudWebServicesManager::Get()
{
    // The manager is never deleted, so a handler destroyed late in the process can still
    // unregister.
    static CloudWebServicesManager* manager = TARVO_NEW(CloudWebServicesManager, kMemCloudService)();
    return *manager;
}

CloudServiceHandler* CloudWebServicesManager::GetOrCreateHandler(int32_t kind)
{
    Mutex::AutoLock lock(m_Mutex);
    auto it = m_Handlers.find(kind);
    if (it != m_Handlers.end())
        return it->second;
    // Just these two kinds exist. Any other gives null, and nothing is created or added to the
    // map.
    const char* name = kind == kCloudServiceAnalytics ? "Analytics" : kind == kCloudServiceEditor ? "Editor" : nullptr;
    if (name == nullptr)
        return nullptr;
    CloudServiceHandler* handler =
        TARVO_NEW(CloudServiceHandler, kMemCloudService)(static_cast<CloudServiceKind>(kind), name);
    m_Handlers[kind] = handler;
    // Only while a handler exists does the player loop's analytics step run.
    GetPlayerLoopStepTable().steps[kStepAnalyticsTick] = &AnalyticsTickStep;
    return handler;
}

void CloudWebServicesManager::RemoveHandler(CloudServiceHandler* handler)
{
    Mutex::AutoLock lock(m_Mutex);
    // The map may by now hold a newer handler of the same kind, so the entry is erased only when
    // it is this one.
    auto it = m_Handlers.find(handler->GetKind());
    if (it != m_Handlers.end() && it->second == handler)
        m_Handlers.erase(it);
    m_UpdateList.remove(handler);
    // With the last handler gone the player loop has nothing to tick, and the step stays empty
    // until a handler is created again.
    if (m_Handlers.empty())
        GetPlayerLoopStepTable().steps[kStepAnalyticsTick] = nullptr;
}

// Gives back a caller's reference and, when that was the last one outside the map, the map's as
// well.
void CloudWebServicesManager::ReleaseHandler(CloudServiceHandler* handler)
{
    bool unmapped = false;
    {
        // References are only taken under this lock, so the count cannot grow while it is read.
        Mutex::AutoLock lock(m_Mutex);
        auto it = m_Handlers.find(handler->GetKind());
        // Holds taken by a running Update are not users and are subtracted. With a count of 3 and
        // one hold, 2 remain, the map's and the caller's, so both are released and Update's own
        // Release deletes the handler. With a count of 4 and no hold, someone else still uses it
        // and the map keeps it.
        if (it != m_Handlers.end() && it->second == handler &&
            handler->GetReferenceCount() - handler->m_UpdateHolds == 2)
        {
            m_Handlers.erase(it);
            unmapped = true;
        }
    }
    // Released outside the lock, because the last Release runs Shutdown and the destructor, and
    // both take m_Mutex.
    if (unmapped)
        handler->Release();
    handler->Release();
}

void CloudWebServicesManager::AddToUpdateList(CloudServiceHandler* handler)
{
    Mutex::AutoLock lock(m_Mutex);
    // The list holds no reference, so Shutdown has to take the handler off before it goes.
    m_UpdateList.push_back(handler);
}

void CloudWebServicesManager::RemoveFromUpdateList(CloudServiceHandler* handler)
{
    Mutex::AutoLock lock(m_Mutex);
    m_UpdateList.remove(handler);
}

size_t CloudWebServicesManager::GetHandlerCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Handlers.size();
}

void CloudWebServicesManager::Update()
{
    // Each handler is held while it updates: a listener may release or shut one down.
    dynamic_array<CloudServiceHandler*> handlers(kMemCloudService);
    {
        Mutex::AutoLock lock(m_Mutex);
        // The handlers are copied out under the lock and updated without it, so a listener may
        // create, release or shut down handlers while the copy is walked.
        for (CloudServiceHandler* handler : m_UpdateList)
        {
            handler->AddRef();
            ++handler->m_UpdateHolds;
            handlers.push_back(handler);
        }
    }
    for (CloudServiceHandler* handler : handlers)
    {
        // An earlier handler's listener may have shut this one down in the same tick.
        if (handler->IsInitialized())
            handler->Update();
        {
            Mutex::AutoLock lock(m_Mutex);
            --handler->m_UpdateHolds;
        }
        // This can be the last reference, when a listener released the handler during its update.
        // It is then shut down and deleted here, with the lock free.
        handler->Release();
    }
    // Called after the handlers, with whole seconds: 12.9 is passed as 12.
    if (m_TickListener != nullptr)
        m_TickListener(static_cast<uint32_t>(SecondsSinceStartup()));
}

// Looks in two folders in turn. The first "values" file that opens decides the result: when it
// holds no user id, the answer is empty and the second folder is not tried.
core::string ReadLegacyAnalyticsUserId(const core::string& basePath, const core::string& projectId)
{
    if (!IsSafeCloudProjectId(projectId))
        return core::string();
    const core::string folders[] = {Format("%s/Tarvo/%s/Analytics", basePath.c_str(), projectId.c_str()),
                                    Format("%s/Tarvo/%s/Cloud/Analytics", basePath.c_str(), projectId.c_str())};
    for (const core::string& folder : folders)
    {
        const core::string path = AppendPathName(folder, "values");
        FileAccessor probe;
        if (!probe.Open(path.c_str(), kFileOpenRead))
            continue;
        probe.Close();
        core::string text(kMemCloudService);
        // The result is not needed: an empty or cut text simply lacks the mark or the closing
        // quote, and both give an empty id.
        ReadWholeFile(path, text);
        const std::string_view view(text.c_str(), text.size());
        const std::string_view mark = "\"userid\":\"";
        // The mark is matched exactly, with no spaces around the colon. In {"userid":"ab12"} it is
        // found at 1 and is 10 long, so the id starts at 11, the next quote is at 15, and the 4
        // characters between are "ab12".
        const size_t at = view.find(mark);
        if (at == std::string_view::npos)
            return core::string();
        const size_t start = at + mark.size();
        const size_t end = view.find('"', start);
        if (end == std::string_view::npos)
            return core::string();
        return core::string(view.substr(start, end - start), kMemCloudService);
    }
    return core::string();
}

core::string ReadLegacyAnalyticsUserId()
{
    const PlayerSettings* settings = GetPlayerSettings();
    // Without player settings there is no project id to look under, and the answer is the same
    // empty text as when no id is found.
    if (settings == nullptr)
        return core::string();
    return ReadLegacyAnalyticsUserId(GetPersistentDataPath(), settings->cloudProjectId);
}
} // namespace CloudWebService
} // namespace TarvoEngine
