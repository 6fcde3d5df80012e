/*
 * Works through one current block at a time: its events go out request by request until none is
 * left, then its folder is deleted and the archive is searched for the next block. SendNextRequest
 * builds a request and Send publishes it; Update starts it, OnRestDownloaderDone chooses between a
 * retry and completion, and RequestDone removes the handled events and goes round again.
 * m_Current, the two event counts and m_RequestOut carry the state between these steps, so the
 * counts must stay as they are until the request's end is handled. Initialize and then Start must
 * come before a block can be dispatched.
 */
#include "Runtime/Analytics/DataDispatcher.h"

#include "Runtime/Analytics/CloudJobScheduler.h"
#include "Runtime/Analytics/CloudServiceEvent.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Hashes/Hashes.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/FileSystem/FileUtilities.h"

#include <ctime>
#include <string_view>

namespace TarvoEngine
{
namespace CloudWebService
{
namespace
{
// Seconds to wait after a failure when the configured list is empty or the retry index has run
// past its end.
const int32_t kDefaultRetryDelay = 60;

// A cheap look at the first and last character, not a parse: "{}" passes, while an empty text or
// one with a space before the brace does not.
bool IsValidEvent(const core::string& text)
{
    return !text.empty() && text[0] == '{' && text[text.size() - 1] == '}';
}

core::string Decimal(uint64_t value)
{
    return Format("%llu", static_cast<unsigned long long>(value));
}
} // namespace

DispatchConfig::DispatchConfig()
    : headerKey("header", kMemCloudService), lineHeaderKey("common", kMemCloudService),
      eventsKey("events", kMemCloudService), jsonDocumentUrl(kMemCloudService), lineFormatUrl(kMemCloudService),
      retryDelays(kMemDynamicArray)
{
}

DataDispatcher::DataDispatcher()
    : m_ArchiveFolder(kMemCloudService), m_ProducerBlock(kMemCloudService), m_Downloader(this), m_Url(kMemCloudService),
      m_Body(kMemCloudService)
{
}

// The current block may be one of the producer's slots, so the producer must still exist here.
// Clearing the flag tells it that the slot is no longer held by this dispatcher.
DataDispatcher::~DataDispatcher()
{
    if (m_Current != nullptr && m_Current != &m_ArchiveBlock)
        m_Current->handedOver = false;
}

bool DataDispatcher::Initialize(const core::string& archiveFolder, uint8_t* readBuffer, size_t readBufferSize,
                                ICloudJobScheduler* scheduler, IRestClient* client)
{
    if (m_State.load() != kDispatcherNone)
        return false;
    m_ArchiveFolder = archiveFolder;
    m_ReadBuffer = readBuffer;
    m_ReadBufferSize = readBufferSize;
    m_Scheduler = scheduler;
    m_Client = client;
    m_Current = nullptr;
    m_ProducerBlock.clear();
    m_ArchiveBlock.Reset();
    m_ArchiveBlock.archiveFolder = archiveFolder;
    m_Idle = true;
    m_Prepared = false;
    m_RequestOut = false;
    m_Running = false;
    m_Delay = 0;
    if (m_Client != nullptr)
        m_Client->SetDownloader(&m_Downloader);
    m_State = kDispatcherStopped;
    return true;
}

bool DataDispatcher::Shutdown()
{
    if (m_State.load() == kDispatcherNone)
        return false;
    m_State = kDispatcherNone;
    m_Scheduler = nullptr;
    if (m_Client != nullptr)
        m_Client->SetDownloader(nullptr);
    m_Client = nullptr;
    m_Running = false;
    m_Prepared = false;
    return true;
}

bool DataDispatcher::Start(const DispatchConfig* config)
{
    const int32_t state = m_State.load();
    if (state == kDispatcherNone)
        return false;
    if (state == kDispatcherStarted)
        return true;
    // Stored before the state, because the jobs check the state first and then use the
    // configuration.
    m_Config = config;
    m_State = kDispatcherStarted;
    if (m_Current == nullptr)
        Schedule(&DataDispatcher::ScanJob);
    return true;
}

bool DataDispatcher::Stop()
{
    // The exchange succeeds only from the started state, so a dispatcher that was shut down is not
    // brought back to stopped. A request already running is still polled to its end by Update.
    int32_t started = kDispatcherStarted;
    return m_State.compare_exchange_strong(started, kDispatcherStopped);
}

bool DataDispatcher::RequestDispatch()
{
    return m_State.load() != kDispatcherNone && Schedule(&DataDispatcher::ScanJob);
}

// Shortens a wait in force but never creates one: with a delay of 0 the next request stays free to
// go at once. The start of the wait is kept, so if 40 of 90 seconds have passed and the first
// configured delay is 10, the next Update may send.
void DataDispatcher::ResetRetryDelay()
{
    m_RetryIndex = 0;
    if (m_Delay.load() == 0)
        return;
    const bool configured = m_Config != nullptr && !m_Config->retryDelays.empty();
    m_Delay = configured ? m_Config->retryDelays[0] : kDefaultRetryDelay;
}

bool DataDispatcher::Schedule(void (*job)(void*))
{
    if (m_Scheduler == nullptr)
        return false;
    // Counted before the job is handed over, since the worker may finish it before Schedule
    // returns; counting afterwards would let IsIdle miss it.
    ++m_Jobs;
    if (m_Scheduler->Schedule(job, this))
        return true;
    --m_Jobs;
    return false;
}

void DataDispatcher::ScanJob(void* data)
{
    DataDispatcher* self = static_cast<DataDispatcher*>(data);
    self->ScanAndDispatch();
    // Last use of the dispatcher, which must outlive its scheduled jobs. Until this point IsIdle
    // stays false even when the scan has passed through idle.
    --self->m_Jobs;
}

void DataDispatcher::RequestDoneJob(void* data)
{
    DataDispatcher* self = static_cast<DataDispatcher*>(data);
    self->RequestDone();
    --self->m_Jobs;
}

void DataDispatcher::OnBlockStarted(DataBlock& block)
{
    m_ProducerBlock = block.name;
}

void DataDispatcher::OnBlockClosed(DataBlock& block)
{
    m_ProducerBlock.clear();
    // A block closed while another is being sent is not taken here. The producer has already saved
    // it, so a later archive scan finds it.
    if (m_Idle.load())
        DispatchBlock(block);
}

// True means a request is out and the block stays current. False means either that nothing was
// started, or that the block held no event to send and has already been deleted and released.
bool DataDispatcher::DispatchBlock(DataBlock& block)
{
    // Without a configuration nothing can be sent, and nothing is deleted either.
    if (m_State.load() != kDispatcherStarted || m_Config == nullptr)
        return false;
    m_Idle = false;
    block.inUse = true;
    block.handedOver = true;
    m_Current = &block;
    if (SendNextRequest(block) != 0)
        return true;
    block.Delete(block.name);
    ReleaseCurrent(block);
    return false;
}

// Reset also clears inUse and handedOver, which gives a producer slot back for reuse. Whatever is
// still needed from the block, such as its name or findings, must be read before this call.
void DataDispatcher::ReleaseCurrent(DataBlock& block)
{
    block.Reset();
    m_Current = nullptr;
    m_Idle = true;
}

int32_t DataDispatcher::FormatOf(const DataBlock& block) const
{
    // The first character of the format text is the digit: "2" gives 2 and "3|<url>" gives 3. A
    // value other than 1 or 3, from the text or the configuration, ends up as lines.
    int32_t format = block.formatText.empty() ? (m_Config != nullptr ? m_Config->format : kDispatchJsonDocument)
                                              : block.formatText[0] - '0';
    return format == kDispatchJsonDocument || format == kDispatchAlone ? format : kDispatchLines;
}

// Leaves the document open for the caller to add events and the closing "]}". With the default
// keys and the header {"a":1} the result is {"header":{"a":1},"events":[ and with no header it is
// {"events":[. The header goes in unescaped, so it must already be JSON.
void DataDispatcher::AppendHeaderDocument(const core::string& header, core::string& body) const
{
    body += '{';
    if (!header.empty())
    {
        body += '"';
        body += m_Config->headerKey;
        body += "\":";
        body += header;
        body += ',';
    }
    body += '"';
    body += m_Config->eventsKey;
    body += "\":[";
}

void DataDispatcher::AppendHeaderLine(const core::string& header, core::string& body) const
{
    if (header.empty())
        return;
    body += "{\"";
    body += m_Config->lineHeaderKey;
    body += "\":";
    body += header;
    body += "}\n";
}

// Returns the number of events in the published request, or 0 when the block has nothing left to
// send. RequestDone calls it again after each request, so 5 valid events with a limit of 2 go out
// as 2, 2 and 1.
uint64_t DataDispatcher::SendNextRequest(DataBlock& block)
{
    for (;;)
    {
        uint64_t n = block.events.size();
        if (m_Config != nullptr && m_Config->eventsPerRequest > 0 &&
            n > static_cast<uint64_t>(m_Config->eventsPerRequest))
            n = static_cast<uint64_t>(m_Config->eventsPerRequest);
        if (n == 0 || m_Config == nullptr)
            return 0;
        const int32_t format = FormatOf(block);
        if (format == kDispatchAlone)
        {
            const std::string_view text(block.formatText.c_str(), block.formatText.size());
            const size_t bar = text.find('|');
            const bool hasUrl = bar != std::string_view::npos && bar + 1 < text.size();
            m_Url = core::string(hasUrl ? text.substr(bar + 1) : text, kMemCloudService);
            // One event per request, whatever the limit, and without the IsValidEvent check. The
            // counts 1 and 0 make RequestDone remove just this event.
            m_Body = block.events[0]->text;
            m_BatchCount = 1;
            m_DroppedCount = 0;
        }
        else
        {
            m_Url = format == kDispatchJsonDocument ? m_Config->jsonDocumentUrl : m_Config->lineFormatUrl;
            core::string body(kMemCloudService);
            if (format == kDispatchJsonDocument)
                AppendHeaderDocument(block.sessionHeader, body);
            else
                AppendHeaderLine(block.sessionHeader, body);
            uint64_t valid = 0;
            for (uint64_t i = 0; i < n; ++i)
            {
                const core::string& text = block.events[i]->text;
                if (!IsValidEvent(text))
                    continue;
                // Tests the valid count rather than the index, so a skipped first event leaves no
                // leading comma in the array.
                if (format == kDispatchJsonDocument && valid != 0)
                    body += ',';
                body += text;
                if (format == kDispatchLines)
                    body += '\n';
                ++valid;
            }
            if (format == kDispatchJsonDocument)
                body += "]}";
            // Both counts together cover the whole batch: of 5 events with 2 invalid, 3 are sent
            // and 2 dropped, and RequestDone then removes all 5 from the front.
            m_BatchCount = valid;
            m_DroppedCount = n - valid;
            if (valid != 0)
                m_Body = body;
        }
        // Nothing in this batch can be sent, so it is removed and the next one tried. Returning 0
        // instead would tell the callers that the block is used up, and they would delete its
        // folder with later events unsent.
        if (m_DroppedCount == n)
        {
            block.RemoveFirstEvents(n);
            continue;
        }
        PrepareHeaders();
        ++m_ContinuousCount;
        const int32_t limit = m_Config->continuousRequestLimit;
        const int32_t pause = m_Config->continuousRequestPause;
        // With the default limit of 20 and pause of 60, the 21st request in a row waits 60 seconds
        // and counts as the first of a new row. The delay must be set before Send publishes the
        // request.
        if (limit != 0 && m_ContinuousCount > limit && pause != 0)
        {
            m_Delay = pause;
            m_ContinuousCount = 1;
        }
        m_Headers[core::string("continuous_request")] = Decimal(static_cast<uint64_t>(m_ContinuousCount));
        Send();
        return m_BatchCount;
    }
}

void DataDispatcher::PrepareHeaders()
{
    m_AttemptCount = 0;
    m_Headers.clear();
    m_Headers[core::string("Accept")] = "*/*";
    m_Headers[core::string("Content-Type")] = "application/json";
    m_Headers[core::string("event_count")] = Decimal(m_BatchCount);
    m_Headers[core::string("data_block_id")] = BlockIdOf(m_Body);
    m_Headers[core::string("expired_session_dropped")] = Decimal(static_cast<uint64_t>(m_ExpiredCount));
    // Each expired folder is reported in one request only; counting starts afresh for the next.
    m_ExpiredCount = 0;
}

void DataDispatcher::Send()
{
    // Published to the client's thread, which starts it once any delay has passed.
    m_RequestOut = true;
    // The release store pairs with the acquire load in Update, which makes the URL, body, headers
    // and delay visible there. From here on the worker must leave them alone until the request has
    // ended.
    m_Prepared.store(true, std::memory_order_release);
}

void DataDispatcher::Update(double now)
{
    if (m_Client == nullptr)
        return;
    m_Now = now;
    if (m_Running)
    {
        m_Client->Poll();
        return;
    }
    if (!m_Prepared.load(std::memory_order_acquire) || m_State.load() != kDispatcherStarted)
        return;
    const int32_t delay = m_Delay.load();
    if (delay != 0 && now - m_DelayStart < static_cast<double>(delay))
        return;
    // PrepareHeaders sets this to 0, so the first attempt is sent as 1. A retry reuses the same
    // body and headers and differs only in this number.
    ++m_AttemptCount;
    m_Client->SetUrl(m_Url);
    for (const auto& header : m_Headers)
        m_Client->SetHeader(header.first, header.second);
    m_Client->SetPostData(m_Body.data(), m_Body.size());
    m_Client->SetHeader(core::string("data_retry_count"), Decimal(m_AttemptCount));
    m_Downloader.ResetDone();
    // Set before the post starts because OnRestDownloaderDone clears it. If the end were reported
    // from within the calls below, setting it later would leave it true with nothing running.
    m_Running = true;
    if (!m_Client->StartPost())
        m_Downloader.OnFailed();
    else
        m_Client->Poll();
}

void DataDispatcher::OnRestDownloaderDone(RestDownloader* downloader)
{
    m_Running = false;
    // A retry delay counts from the failure, a pause from the end of the request before it.
    m_DelayStart = m_Now;
    if (m_State.load() != kDispatcherStarted)
        return; // the block stays current: nothing more goes out until initialised again
    const uint32_t status = m_Client->GetStatusCode();
    // A 4xx answer counts as final: its events are removed like delivered ones, since the same
    // body would be sent again. Other failures, such as a 503, are retried.
    if (downloader->IsFailed() && (status < 400 || status > 499))
    {
        if (m_Config == nullptr)
            return;
        const uint64_t delays = m_Config->retryDelays.size();
        // The index moves before the lookup, so with delays of 10, 30 and 90 seconds successive
        // failures wait 30, then 90, then the default 60.
        if (m_RetryIndex.load() < delays)
            ++m_RetryIndex;
        // The prepared request stays published.
        const uint64_t index = m_RetryIndex.load();
        m_Delay = index < delays ? m_Config->retryDelays[index] : kDefaultRetryDelay;
        return;
    }
    // Delay and publication are cleared before the job is scheduled. The worker may prepare the
    // next request at once, and clearing them later would wipe its pause or its publication; left
    // published, the finished request would be started again.
    m_Delay = 0;
    m_RetryIndex = 0;
    m_Prepared.store(false, std::memory_order_release);
    Schedule(&DataDispatcher::RequestDoneJob);
}

void DataDispatcher::RequestDone()
{
    m_RequestOut = false;
    // After a delete-failure report there is no current block, so its counts remove nothing.
    if (m_Current != nullptr)
        m_Current->RemoveFirstEvents(m_BatchCount + m_DroppedCount);
    if (m_State.load() != kDispatcherStarted)
    {
        if (m_Current != nullptr)
        {
            DataBlock& block = *m_Current;
            // Stopped while the request was out: the folder is brought in line with what was
            // handled, so that events already sent are not loaded again from the archive.
            if (block.eventsChanged)
            {
                if (block.events.empty())
                    block.Delete(block.name);
                else
                    block.SaveEvents();
            }
            ReleaseCurrent(block);
        }
        return;
    }
    if (m_Current != nullptr)
    {
        if (SendNextRequest(*m_Current) != 0)
            return;
        // False means a report is now out, and the scan waits for its end.
        if (!FinishBlock(*m_Current))
            return;
    }
    ScanAndDispatch();
}

void DataDispatcher::ScanAndDispatch()
{
    // A delete-failure report has no current block: a block taken now would lose its first events
    // to the report's end (and its request would overwrite the report's). That end scans again.
    if (m_RequestOut)
        return;
    while (m_Current == nullptr && m_State.load() == kDispatcherStarted)
    {
        DataBlock* block = FindNextArchivedBlock();
        if (block == nullptr)
        {
            m_Idle = true;
            m_ContinuousCount = 0;
            return;
        }
        // The result is not needed: a block with a request out stays current and ends the loop,
        // while an empty one has been released and the search goes on.
        DispatchBlock(*block);
    }
}

// Returns the next block to send, loaded into the one shared archive block, and deletes the
// folders it passes over: expired, already dispatched or unreadable. The second pass lists the
// folders again and gives failed deletions another try.
DataBlock* DataDispatcher::FindNextArchivedBlock()
{
    const uint32_t now = static_cast<uint32_t>(time(nullptr));
    const int32_t expiry = m_Config != nullptr ? m_Config->archiveExpiry : 0;
    for (int pass = 0; pass < 2; ++pass)
    {
        StringSet folders;
        ListDirectory(m_ArchiveFolder.c_str(), kListSkipFiles, folders, 2);
        for (const core::string& path : folders)
        {
            const core::string name(GetLastPathNameComponent(path), kMemCloudService);
            // The producer is still filling this folder. It must be neither loaded nor deleted,
            // and the search ends here, leaving the folders listed after it for a later scan.
            if (!m_ProducerBlock.empty() && name == m_ProducerBlock)
                return nullptr;
            // A folder that could not be deleted is never loaded again, only deleted. This also
            // keeps an expired one from being counted twice.
            if (m_FailedDeletions.find(name) == m_FailedDeletions.end())
            {
                const uint32_t created = DataBlock::CreationTimeOf(name);
                // A name without an id gives 0 and does not expire. Checking created against now
                // first keeps the unsigned subtraction from wrapping when the clock was set back.
                // With the default 2592000 seconds, a block exactly 30 days old is expired.
                const bool expired =
                    created >= 1 && created <= now && expiry != 0 && now - created >= static_cast<uint32_t>(expiry);
                if (expired)
                    ++m_ExpiredCount;
                else
                {
                    m_ArchiveBlock.Reset();
                    if (!m_ArchiveBlock.IsMarkedDispatched(name) &&
                        m_ArchiveBlock.Load(name, m_ReadBuffer, m_ReadBufferSize))
                        return &m_ArchiveBlock;
                }
            }
            m_ArchiveBlock.Reset();
            if (m_ArchiveBlock.Delete(name))
                m_FailedDeletions.erase(name);
            else
                m_FailedDeletions.insert(name);
        }
    }
    m_ArchiveBlock.Reset();
    return nullptr;
}

// True when the caller may go on to the next block, false when a delete-failure report was
// published instead.
bool DataDispatcher::FinishBlock(DataBlock& block)
{
    if (!block.Delete(block.name))
    {
        // The mark keeps a later scan, even in another run, from sending the block again. It needs
        // the block's name, so it comes before the report releases the block.
        block.MarkDispatched(block.name);
        return !ReportDeleteFailure(block);
    }
    ReleaseCurrent(block);
    return true;
}

// Returns true when a report was published. The body and URL are built before the block is
// released, because the release clears the header, format and findings they come from.
bool DataDispatcher::ReportDeleteFailure(DataBlock& block)
{
    m_FailedDeletions.insert(block.name);
    m_DroppedCount = 0;
    const int32_t format = FormatOf(block);
    if (format == kDispatchAlone)
    {
        ReleaseCurrent(block);
        return false;
    }
    core::string event(kMemCloudService);
    BuildDeleteFailureEvent(block, event);
    core::string body(kMemCloudService);
    if (format == kDispatchJsonDocument)
    {
        AppendHeaderDocument(block.sessionHeader, body);
        body += event;
        body += "]}";
    }
    else
    {
        AppendHeaderLine(block.sessionHeader, body);
        body += event;
    }
    m_Body = body;
    // Only feeds the event_count header, as no block is current when the report ends.
    m_BatchCount = 1;
    m_Url = format == kDispatchJsonDocument ? m_Config->jsonDocumentUrl : m_Config->lineFormatUrl;
    ReleaseCurrent(block);
    // Not idle while the report is out: its end scans again.
    m_Idle = false;
    PrepareHeaders();
    Send();
    return true;
}

void DataDispatcher::BuildDeleteFailureEvent(const DataBlock& block, core::string& out)
{
    DataErrorEvent event;
    event.path = block.archiveFolder;
    event.folder = block.name;
    event.files.resize_initialized(2, DataFileFinding(), true);
    event.files[0].name = "e";
    event.files[0].result = block.eventsDeleted ? 1 : 0;
    event.files[0].locked = block.eventsLocked ? 1 : 0;
    event.files[1].name = "s";
    event.files[1].result = block.headerDeleted ? 1 : 0;
    event.files[1].locked = block.headerLocked ? 1 : 0;
    event.ToJson(out, 0, nullptr);
}

// Digits follow the bytes of the hash in memory, high half first: a byte 0x3f gives "3f". Equal
// bodies give equal ids.
core::string DataDispatcher::BlockIdOf(const core::string& body)
{
    uint64_t hash[2] = {0, 0};
    SpookyHash::Hash128(body.data(), body.size(), &hash[0], &hash[1]);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(hash);
    static const char kHex[] = "0123456789abcdef";
    core::string out(kMemCloudService);
    for (int i = 0; i < 16; ++i)
    {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 15];
    }
    return out;
}
} // namespace CloudWebService
} // namespace TarvoEngine
