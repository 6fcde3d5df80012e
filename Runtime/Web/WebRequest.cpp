#include "Runtime/Assets/StreamedBundleRequest.h"
#include "Runtime/Core/Format/EngineVersion.h"
#include "Runtime/FileSystem/Archive/ArchiveFormat.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Web/ConnectionWWW.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
std::atomic<int32_t> g_LiveWWWCount{0};
} // namespace

int32_t GetLiveWWWCount()
{
    return g_LiveWWWCount.load();
}

// ---- WWW ----

WWW::WWW(bool cached, uint64_t cacheHashLow, uint64_t cacheHashHigh, uint32_t crc)
    : m_Error(kMemWebRequest), m_Cached(cached), m_CacheHash{cacheHashLow, cacheHashHigh}, m_CRC(crc),
      m_ResponseHeaders(kMemWebRequest)
{
    g_LiveWWWCount.fetch_add(1);
}

WWW::~WWW()
{
    if (StreamedBundleRequest* record = m_StreamRecord.exchange(nullptr))
        ReleaseStreamedBundleRequest(record);
    g_LiveWWWCount.fetch_sub(1);
}

WWW* WWW::Create(const char* url, const void* body, int32_t bodyLength, const WWWHeaders& headers, bool cached,
                 uint64_t cacheHashLow, uint64_t cacheHashHigh, uint32_t crc)
{
    const WWWHeaders local = RequestHeadersFor(url, headers);
    return new ConnectionWWW(url != nullptr ? url : "", body, bodyLength, local, cached, cacheHashLow, cacheHashHigh,
                             crc);
}

WWWHeaders WWW::RequestHeadersFor(const char* url, const WWWHeaders& headers)
{
    WWWHeaders local = headers;
    if (url != nullptr && std::strncmp(url, "http", 4) == 0)
        local[core::string("X-Tarvo-Version")] = kEngineVersionString;
    return local;
}

void WWW::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

namespace
{
void ReleaseWWWJob(void* www)
{
    static_cast<WWW*>(www)->Release();
}
} // namespace

void WWW::Destroy(WWW* www, bool cancel)
{
    if (www == nullptr)
        return;
    // Cancelling only raises a flag; the last release may wait for the worker to notice it, so
    // it runs on a job either way.
    if (cancel)
        www->Cancel();
    JobFence fence;
    ScheduleJob(fence, &ReleaseWWWJob, www);
    ClearJobFence(fence);
}

bool WWW::IsDone()
{
    if (StreamedBundleRequest* record = GetStreamRecord())
    {
        if (RestartedForGoneCacheEntry(record))
            return false;
        return StreamedBundleRequestIsDone(record);
    }
    return IsDownloadingDone();
}

bool WWW::RestartedForGoneCacheEntry(StreamedBundleRequest* record)
{
    return StreamedBundleRequestCacheEntryGone(record) && RestartWithoutCache();
}

void WWW::DetachStreamRecord()
{
    if (StreamedBundleRequest* record = m_StreamRecord.exchange(nullptr))
        ReleaseStreamedBundleRequest(record);
    m_StreamDetectionDone = false;
    m_FedBytes = 0;
}

const char* WWW::GetError()
{
    Mutex::AutoLock lock(m_ErrorMutex);
    if (!m_Error.empty())
        return m_Error.c_str();
    StreamedBundleRequest* record = GetStreamRecord();
    // A gone cache copy is no error while the request can still download the bundle.
    if (record != nullptr && record->failed.load(std::memory_order_acquire) &&
        !(StreamedBundleRequestCacheEntryGone(record) && CanRestartWithoutCache()))
    {
        m_Error = GetStreamedBundleRequestError(record);
        m_Error += " URL: ";
        m_Error += GetUrl();
        return m_Error.c_str();
    }
    return nullptr;
}

void WWW::SetError(const core::string& error)
{
    Mutex::AutoLock lock(m_ErrorMutex);
    m_Error = error;
}

core::string WWW::GetResponseHeaders()
{
    return m_ResponseHeaders;
}

bool WWW::IsCached()
{
    // The record has no cached flag of its own: a record that finished its stream with the cache
    // on stored it there.
    return m_Cached;
}

void WWW::SetPriority(int32_t priority)
{
    m_Priority.store(priority);
    if (StreamedBundleRequest* record = GetStreamRecord())
        SetStreamedBundlePriority(record, priority);
}

std::vector<uint8_t> WWW::CopyData()
{
    LockPartialData();
    const int32_t size = GetPartialSize();
    const uint8_t* data = GetPartialData();
    std::vector<uint8_t> copy(data, data + (size > 0 && data != nullptr ? size : 0));
    UnlockPartialData();
    return copy;
}

void WWW::AttachStreamRecord()
{
    StreamedBundleRequest* record =
        CreateStreamedBundleRequest(GetUrl(), m_CacheHash[0], m_CacheHash[1], m_CRC, m_Cached);
    RetainStreamedBundleRequest(record);
    SetStreamedBundlePriority(record, m_Priority.load());
    m_StreamRecord.store(record, std::memory_order_release);
}

void WWW::FeedStreamDataImpl(bool finished)
{
    if (!m_StreamDetectionDone)
    {
        m_StreamDetectionDone = true;
        LockPartialData();
        const bool archive = GetPartialSize() > 0 && IsArchiveSignature(GetPartialData(), GetPartialSize());
        UnlockPartialData();
        if (archive)
            AttachStreamRecord();
    }
    StreamedBundleRequest* record = GetStreamRecord();
    if (record == nullptr)
        return;
    LockPartialData();
    const int32_t size = GetPartialSize();
    if (size > m_FedBytes || finished)
        FeedStreamedBundleRequest(record, GetPartialData() + m_FedBytes, static_cast<uint64_t>(size - m_FedBytes),
                                  finished);
    m_FedBytes = size;
    UnlockPartialData();
}

double EstimateRemainingSeconds(int32_t received, int32_t expected, double startTime)
{
    int32_t remaining = static_cast<int32_t>(static_cast<uint32_t>(expected) - static_cast<uint32_t>(received));
    if (remaining < 0)
        remaining = 0;
    const double elapsed = std::max(GetWebRequestTime() - startTime, 0.1);
    const double rate = static_cast<double>(received) / elapsed;
    return static_cast<double>(remaining) / rate;
}

// ---- ConnectionWWW ----

uint64_t ConnectionWWWDownloadBuffer::ReceiveData(const void* bytes, uint64_t length)
{
    m_Owner->m_DownloadStarted.store(true, std::memory_order_release);
    DownloadHandlerBuffer::ReceiveData(bytes, length);
    m_Owner->m_ETA.store(EstimateRemainingSeconds(static_cast<int32_t>(GetDataSize()),
                                                  static_cast<int32_t>(GetExpectedLength()), m_Owner->m_StartTime));
    m_Owner->FeedStreamData(false);
    return length;
}

void ConnectionWWWDownloadBuffer::CompleteContent()
{
    m_Owner->Retain();
    m_Owner->FeedStreamData(true);
    DownloadHandlerBuffer::CompleteContent();
    m_Owner->Release();
}

void ConnectionWWWUploadHandler::OnBodySent(uint64_t totalSent)
{
    if (m_Length == 0)
        return;
    m_Owner->m_UploadProgress.store(static_cast<double>(static_cast<float>(totalSent) / static_cast<float>(m_Length)));
}

ConnectionWWW::ConnectionWWW(const char* url, const void* body, int32_t bodyLength, const WWWHeaders& headers,
                             bool cached, uint64_t cacheHashLow, uint64_t cacheHashHigh, uint32_t crc)
    : WWW(cached, cacheHashLow, cacheHashHigh, crc), m_Url(url, kMemWebRequest),
      m_Connection(new URLConnectionRequest()), m_StartTime(GetWebRequestTime()), m_ConnectionError(kMemWebRequest)
{
    int method = kWWWMethodGet;
    if (body != nullptr && bodyLength >= 1)
    {
        m_UploadHandler = new ConnectionWWWUploadHandler(this, body, static_cast<uint64_t>(bodyLength));
        method = kWWWMethodPost;
    }
    m_DownloadBuffer = new ConnectionWWWDownloadBuffer(this);
    // A hit of the download cache is served from it: the body is not fetched again.
    if (cached && method == kWWWMethodGet && IsStreamedBundleCached(url, cacheHashLow, cacheHashHigh))
    {
        m_FromCache = true;
        m_CacheHitHeaders = headers;
        m_StreamDetectionDone = true;
        AttachStreamRecord();
        m_DownloadBuffer->CompleteContent(); // the record's end: it opens the cache's copy
        return;
    }
    m_Connection->Start(m_Url, kWWWNoTimeout, method, core::string(), &headers, m_UploadHandler, m_DownloadBuffer,
                        &m_Status, false);
}

ConnectionWWW::~ConnectionWWW()
{
    // The last reference may go on any thread; a running transfer is cancelled rather than
    // waited for (a dead peer would hold the thread until the idle limit).
    m_Connection->Cancel();
    m_Connection->WaitAndCancel();
    m_Connection.reset(); // the worker has let go of the handlers
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Release();
    m_DownloadBuffer->Release();
}

double ConnectionWWW::GetETA()
{
    return m_DownloadBuffer->IsDone() ? 0.0 : m_ETA.load();
}

float ConnectionWWW::GetUploadProgress()
{
    return m_DownloadStarted.load(std::memory_order_acquire) ? 1.0f : static_cast<float>(m_UploadProgress.load());
}

const char* ConnectionWWW::GetError()
{
    {
        Mutex::AutoLock lock(m_ConnectionErrorMutex);
        if (m_ConnectionError.empty())
            m_ConnectionError = m_Connection->GetErrorMessage();
        if (!m_ConnectionError.empty())
            return m_ConnectionError.c_str();
    }
    return WWW::GetError();
}

void ConnectionWWW::BlockUntilDone()
{
    m_Connection->Wait();
    // Each restart goes on without the copy that went: a transfer started, or the download fed again.
    for (StreamedBundleRequest* record = GetStreamRecord(); record != nullptr; record = GetStreamRecord())
    {
        WaitStreamedBundleRequest(record);
        if (!RestartedForGoneCacheEntry(record))
            break;
        m_Connection->Wait();
    }
}

bool ConnectionWWW::CanRestartWithoutCache() const
{
    // Cancelling a connection that never started only sets its error code.
    if (m_FromCache)
        return m_Connection->GetErrorCode() != kWWWErrorAborted;
    // A download whose first bytes found a copy another request had committed meanwhile keeps its
    // bytes in the buffer: unless it failed or was cancelled, they are fed again.
    return m_Connection->GetErrorCode() == kWWWErrorNone;
}

bool ConnectionWWW::RestartWithoutCache()
{
    if (!CanRestartWithoutCache())
        return false;
    if (!m_FromCache)
    {
        // The transport thread feeds the record until the buffer is complete; after that nothing
        // else touches them. A new record finds no copy and converts the download.
        if (m_DownloadBuffer->IsDone())
        {
            DetachStreamRecord();
            FeedStreamDataImpl(true);
        }
        return true;
    }
    // The connection never started: no transport thread touches the buffer or the record yet.
    m_FromCache = false;
    DetachStreamRecord();
    m_DownloadBuffer->Release();
    m_DownloadBuffer = new ConnectionWWWDownloadBuffer(this);
    m_Connection->Start(m_Url, kWWWNoTimeout, kWWWMethodGet, core::string(), &m_CacheHitHeaders, m_UploadHandler,
                        m_DownloadBuffer, &m_Status, false);
    return true;
}

bool ConnectionWWW::IsDownloadingDone()
{
    if (m_FromCache)
        return true;
    if (m_Connection->IsCancelled())
        return true;
    if (m_Connection->IsFinished())
        return m_DownloadBuffer->IsDone();
    return false;
}

// ---- coroutine wait ----

namespace
{
struct WWWCoroutineWait
{
    WWW* www;
    int (*continueFunction)(Object*, void*);
    void* coroutine;
    void (*cleanup)(void*);
    bool (*orphaned)(void*);
    bool resumed;
};

int MatchWaitRecord(void* userData, void* target)
{
    return userData == target;
}

int WWWCoroutineWaitStep(Object* context, void* userData);

void WWWCoroutineWaitCleanup(void* userData)
{
    WWWCoroutineWait* wait = static_cast<WWWCoroutineWait*>(userData);
    // A wait dropped before its request ended (its object died) stops the transfer.
    if (!wait->resumed && !wait->www->IsDone())
        wait->www->Cancel();
    wait->www->Release();
    if (wait->cleanup != nullptr)
        wait->cleanup(wait->coroutine);
    delete wait;
}

int WWWCoroutineWaitStep(Object* context, void* userData)
{
    WWWCoroutineWait* wait = static_cast<WWWCoroutineWait*>(userData);
    const bool orphaned = wait->orphaned != nullptr && wait->orphaned(wait->coroutine);
    if (orphaned)
        wait->www->Cancel();
    if (!wait->www->IsDone())
        return 0;
    wait->resumed = true;
    if (!orphaned)
        wait->continueFunction(context, wait->coroutine);
    GetDelayedCallManager().CancelCallDelayed(context != nullptr ? context->GetInstanceID() : 0, &WWWCoroutineWaitStep,
                                              &MatchWaitRecord, wait);
    return 0;
}
} // namespace

void WaitForWWWInCoroutine(WWW* www, int (*continueFunction)(Object*, void*), Object* context, void* coroutine,
                           void (*cleanup)(void*), bool (*orphaned)(void*))
{
    WWWCoroutineWait* wait = new WWWCoroutineWait{www, continueFunction, coroutine, cleanup, orphaned, false};
    www->Retain();
    GetDelayedCallManager().CallDelayed(&WWWCoroutineWaitStep, context != nullptr ? context->GetInstanceID() : 0, wait,
                                        &WWWCoroutineWaitCleanup, kDelayedCallDynamicFrame | kDelayedCallWaitNextFrame,
                                        0.0f, -1.0f);
}
