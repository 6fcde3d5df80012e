#pragma once
// Sends data blocks to the analytics service: a block the batcher closes while the dispatcher is
// idle, else the archive's blocks (earlier runs' too) in listing order. Each block goes out as one
// or more POSTs; too-old archived blocks are dropped and counted, events that are not JSON objects
// dropped, failed requests wait and go again, a sent block whose folder stays is marked "d" and
// reported once with a "delete_failed" event.
//
// Threads: the bookkeeping (scan, request preparation, request-done work) runs as jobs on the
// handler's worker. The REST client is used only from the thread that calls Update (the main
// thread): the worker prepares a request (URL, body, headers) and publishes it; Update starts it
// once its delay has passed, polls it, and the end is handed back to the worker as a job.
#include "Runtime/Analytics/DataBlock.h"
#include "Runtime/Analytics/DataProducer.h"
#include "Runtime/Analytics/RestClient.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"

#include <atomic>
#include <cstdint>
#include <set>

namespace TarvoEngine
{
namespace CloudWebService
{
class ICloudJobScheduler;

enum DispatchFormat : int32_t
{
    kDispatchJsonDocument = 1,
    kDispatchLines = 2,
    kDispatchAlone = 3,
};

// Owned by the handler, filled by the connect client.
struct DispatchConfig
{
    DispatchConfig();

    int32_t format = kDispatchJsonDocument; // of blocks without a format text
    int32_t eventsPerRequest = 1;           // 0: no limit
    int32_t archiveExpiry = 2592000;        // seconds; 0: never
    int32_t continuousRequestLimit = 20;    // requests in a row before a pause; 0: no limit
    int32_t continuousRequestPause = 60;    // seconds; 0: no pause
    core::string headerKey;
    core::string lineHeaderKey;
    core::string eventsKey;
    core::string jsonDocumentUrl;
    core::string lineFormatUrl;
    dynamic_array<int32_t> retryDelays; // seconds after a failure, by retry index
};

enum DataDispatcherState : int32_t
{
    kDispatcherNone = 0,
    kDispatcherStarted = 1,
    kDispatcherStopped = 3,
};

class DataDispatcher : public IDataProducerListener, public IRestDownloaderListener
{
  public:
    DataDispatcher();
    ~DataDispatcher() override;
    DataDispatcher(const DataDispatcher&) = delete;
    DataDispatcher& operator=(const DataDispatcher&) = delete;

    // From state 0 only; makes this dispatcher's downloader the client's.
    bool Initialize(const core::string& archiveFolder, uint8_t* readBuffer, size_t readBufferSize,
                    ICloudJobScheduler* scheduler, IRestClient* client);
    bool Shutdown();
    // Keeps `config` (it must outlive the dispatch); scans the archive when no block is current.
    bool Start(const DispatchConfig* config);
    bool Stop();
    bool RequestDispatch();
    void ResetRetryDelay();

    // The client's thread, with seconds since start-up: starts a prepared request once its delay
    // has passed, polls a running one.
    void Update(double now);

    void OnBlockStarted(DataBlock& block) override;
    void OnBlockClosed(DataBlock& block) override;
    void OnRestDownloaderDone(RestDownloader* downloader) override;

    // The "delete_failed" event of a block whose folder deletion left findings.
    static void BuildDeleteFailureEvent(const DataBlock& block, core::string& out);
    // The request header "data_block_id" of a body: its 128-bit hash as 32 hex digits.
    static core::string BlockIdOf(const core::string& body);

    int32_t GetState() const { return m_State.load(); }
    // Idle only once no job of it is queued or running: a job passes through idle between blocks.
    bool IsIdle() const { return m_Jobs.load() == 0 && m_Idle.load(); }
    int32_t GetDelay() const { return m_Delay.load(); }
    uint64_t GetRetryIndex() const { return m_RetryIndex.load(); }
    bool IsRequestRunning() const { return m_Running; }
    // A prepared request held back by a retry delay or a continuous-request pause.
    bool IsWaitingOutDelay() const { return !m_Running && m_Prepared.load() && m_Delay.load() != 0; }

  private:
    static void ScanJob(void* data);
    static void RequestDoneJob(void* data);
    bool Schedule(void (*job)(void*));
    bool DispatchBlock(DataBlock& block);
    uint64_t SendNextRequest(DataBlock& block);
    void PrepareHeaders();
    void Send();
    void RequestDone();
    void ScanAndDispatch();
    DataBlock* FindNextArchivedBlock();
    bool FinishBlock(DataBlock& block);
    bool ReportDeleteFailure(DataBlock& block);
    void ReleaseCurrent(DataBlock& block);
    int32_t FormatOf(const DataBlock& block) const;
    void AppendHeaderDocument(const core::string& header, core::string& body) const;
    void AppendHeaderLine(const core::string& header, core::string& body) const;

    std::atomic<int32_t> m_State{kDispatcherNone};
    const DispatchConfig* m_Config = nullptr;
    core::string m_ArchiveFolder;
    ICloudJobScheduler* m_Scheduler = nullptr;
    core::string m_ProducerBlock;
    std::atomic<bool> m_Idle{true};
    std::atomic<int32_t> m_Jobs{0}; // scheduled and not yet done
    uint8_t* m_ReadBuffer = nullptr;
    size_t m_ReadBufferSize = 0;
    uint64_t m_BatchCount = 0;
    uint64_t m_DroppedCount = 0;
    uint64_t m_AttemptCount = 0;
    std::atomic<uint64_t> m_RetryIndex{0};
    // The client's thread: when the last request ended (a failure, or the one before a pause).
    double m_DelayStart = 0;
    double m_Now = 0;
    std::atomic<int32_t> m_Delay{0};
    int32_t m_ContinuousCount = 0;
    int32_t m_ExpiredCount = 0;
    IRestClient* m_Client = nullptr;
    RestDownloader m_Downloader;
    // The prepared request: written by the worker, then published by m_Prepared.
    core::string m_Url;
    core::string m_Body;
    WWWRestHeaderMap m_Headers;
    std::atomic<bool> m_Prepared{false};
    bool m_RequestOut = false; // the worker's: a request prepared and its end not yet handled
    bool m_Running = false;    // the client's thread
    DataBlock* m_Current = nullptr;
    DataBlock m_ArchiveBlock;
    std::set<core::string> m_FailedDeletions;
};
} // namespace CloudWebService
} // namespace TarvoEngine
