/*
 * Carries one request over a platform connection. Start gathers the headers and body, creates the
 * connection and starts it; the worker then reports back through process-wide callbacks that find
 * this object by its user pointer. The engine time-out has no timer here: TimedOut is checked when
 * data arrives or body bytes are sent. The download handler is taken out of its atomic pointer
 * before it is completed, so OnFinished and EndWithoutStart cannot both complete it.
 */
#include "Runtime/Web/URLConnectionRequest.h"

#include "Platform/URLLoading/WebConnection.h"

#include <chrono>
#include <mutex>
#include <vector>

double GetWebRequestTime()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A code without a case becomes the generic error, so no failure maps to 0. TimedOut sends its own
// -1001 through this table by way of OnFailed.
int WWWErrorCodeFromPlatform(int64_t code)
{
    switch (code)
    {
    case -999:
        return kWWWErrorAborted;
    case -1001:
    case -72007:
        return kWWWErrorTimedOut;
    case -1003:
        return kWWWErrorCannotResolveHost;
    case -1004:
        return kWWWErrorCannotConnect;
    case -1007:
        return kWWWErrorTooManyRedirects;
    case -1009:
        return kWWWErrorNoInternet;
    case -1010:
        return kWWWErrorBadRedirect;
    case -1015:
    case -1016:
        return kWWWErrorDecoding;
    case -1102:
        return kWWWErrorReadFailed;
    case -1200:
        return kWWWErrorSecureConnection;
    case -1201:
    case -1202:
    case -1203:
    case -1204:
    case -1205:
    case -1206:
        return kWWWErrorCertificate;
    case -3003:
        return kWWWErrorWriteFailed;
    case 122:
        return kWWWErrorSystemCode122;
    case 300:
        return kWWWErrorMultipleChoices;
    case 303:
        return kWWWErrorSeeOther;
    case 305:
        return kWWWErrorProxy;
    case 306:
        return kWWWErrorSwitchProxy;
    default:
        return kWWWErrorGeneric;
    }
}

const char* WWWMethodText(int method, const core::string& customMethod)
{
    switch (method)
    {
    case kWWWMethodGet:
        return "GET";
    case kWWWMethodPost:
        return "POST";
    case kWWWMethodPut:
        return "PUT";
    case kWWWMethodHead:
        return "HEAD";
    case kWWWMethodCustom:
        // This pointer belongs to customMethod and lasts just as long as that string stays alive
        // and unchanged.
        return customMethod.c_str();
    default:
        return "unknown";
    }
}

bool IsSafeRequestHeader(const core::string& name, const core::string& value)
{
    if (name.empty())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
    {
        // Read as unsigned, bytes from 128 up are not negative, so the test for control characters
        // and space does not reject them.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c <= ' ' || c == ':' || c == 127)
            return false;
    }
    for (size_t i = 0; i < value.size(); ++i)
        if (value[i] == '\r' || value[i] == '\n' || value[i] == '\0')
            return false;
    return true;
}

namespace
{
URLConnectionRequest* RequestOf(void* udata)
{
    return static_cast<URLConnectionRequest*>(udata);
}

void InstallConnectionCallbacks()
{
    // The callbacks are shared by all requests, so one installation serves them, even when several
    // threads start their first request together.
    static std::once_flag s_Once;
    std::call_once(s_Once,
                   []
                   {
                       WebConnectionCallbacks callbacks;
                       callbacks.response = [](void* u, int64_t status, uint64_t length, const char* text)
                       { RequestOf(u)->OnResponse(status, length, text); };
                       callbacks.data = [](void* u, const void* bytes, int32_t length, int32_t announced)
                       { RequestOf(u)->OnData(bytes, length, announced); };
                       callbacks.bodySent = [](void* u, int64_t sent, int64_t) { RequestOf(u)->OnBodySent(sent); };
                       callbacks.failed = [](void* u, int64_t code, const char* message)
                       { RequestOf(u)->OnFailed(code, message); };
                       callbacks.finished = [](void* u) { RequestOf(u)->OnFinished(); };
                       SetWebConnectionCallbacks(callbacks);
                   });
}
} // namespace

URLConnectionRequest::~URLConnectionRequest()
{
    // The connection goes first, while the members that its callbacks use still exist.
    if (m_Delegate != nullptr)
    {
        TarvoWebConnectionDestroy(m_Delegate);
        m_Delegate = nullptr;
    }
}

// Ends a request that has no running connection. The finished flag is stored last with release
// order, so a thread that sees IsFinished return true also sees the error code and text and a
// completed download handler.
void URLConnectionRequest::EndWithoutStart(int code, const char* message)
{
    {
        Mutex::AutoLock lock(m_ErrorMutex);
        m_ErrorMessage = message;
    }
    m_ErrorCode.store(code, std::memory_order_release);
    if (DownloadHandler* download = m_DownloadHandler.exchange(nullptr))
        download->CompleteContent();
    m_CompleteOnFinish.store(false);
    m_EndedWithoutStart.store(true, std::memory_order_release);
}

int URLConnectionRequest::Start(const core::string& url, uint64_t timeoutMilliseconds, int method,
                                const core::string& customMethod, const WWWHeaders* headers, UploadHandler* upload,
                                DownloadHandler* download, StatusHelper* status, bool manualRedirect)
{
    // These are set before the connection exists because the worker's callbacks read them without
    // taking a lock.
    m_UploadHandler = upload;
    m_DownloadHandler.store(download);
    m_StatusHelper = status;
    if (m_Cancelled.load())
    {
        EndWithoutStart(kWWWErrorAborted, "The request was cancelled.");
        return kWWWErrorAborted;
    }
    m_StartTime = GetWebRequestTime();
    // A time-out of 0 switches the check in TimedOut off. kWWWNoTimeout becomes about 1.8e16
    // seconds, which is not reached in practice.
    m_TimeoutSeconds = static_cast<double>(timeoutMilliseconds) / 1000.0;
    // OnFinished completes the handler just for requests without a time-out; for the others it
    // merely lets go of the pointer.
    m_CompleteOnFinish.store(download != nullptr && timeoutMilliseconds == kWWWNoTimeout);
    m_ErrorCode.store(0);

    WebHeaders* fields = nullptr;
    if (headers != nullptr)
    {
        fields = TarvoWebHeadersCreate(static_cast<int>(headers->size()));
        for (const auto& header : *headers)
        {
            // One bad header refuses the whole request, and this happens before a connection is
            // created.
            if (!IsSafeRequestHeader(header.first, header.second))
            {
                TarvoWebHeadersDestroy(fields);
                EndWithoutStart(kWWWErrorGeneric, "A request header holds a line break, a NUL or (in its name) a "
                                                  "colon or a space; nothing was sent.");
                return kWWWErrorGeneric;
            }
            // Exact names: two spellings of one name both go.
            fields->fields.emplace_back(header.first.c_str(), header.second.c_str());
        }
    }

    std::vector<uint8_t> body;
    if (upload != nullptr)
    {
        body.resize(static_cast<size_t>(upload->GetRemaining()));
        size_t filled = 0;
        // Read may deliver less than asked, so it is repeated until the body is full. The failure
        // value must be tested before the count is added, as it is not a length.
        while (filled < body.size())
        {
            const uint64_t got = upload->Read(body.data() + filled, 1, body.size() - filled);
            if (got == kUploadReadFailed)
            {
                TarvoWebHeadersDestroy(fields);
                EndWithoutStart(kWWWErrorAborted, "The request body could not be read.");
                return kWWWErrorAborted;
            }
            if (got == 0)
                break;
            filled += static_cast<size_t>(got);
        }
        // A source that ends early shortens the body: 1000 bytes announced, then reads of 600, 300
        // and 0, leave 900 to send.
        body.resize(filled);
    }

    InstallConnectionCallbacks();
    m_Delegate = TarvoWebConnectionCreate(this, WWWMethodText(method, customMethod), fields, url.c_str());
    TarvoWebHeadersDestroy(fields);
    if (m_Delegate == nullptr)
    {
        EndWithoutStart(kWWWErrorGeneric, "The connection could not be made.");
        return kWWWErrorGeneric;
    }
    // The no-time-out marker is passed on undivided, since division would turn it into an ordinary
    // number. Other values lose their fraction: 2500 ms gives the platform 2 seconds, while
    // TimedOut works with 2.5.
    const uint64_t timeoutSeconds = timeoutMilliseconds == kWWWNoTimeout ? ~0ull : timeoutMilliseconds / 1000;
    TarvoWebConnectionStart(m_Delegate, body.empty() ? nullptr : body.data(), body.size(), manualRedirect,
                            timeoutSeconds);
    // The worker may already be running, so a failure it has reported by now is returned here.
    return m_ErrorCode.load();
}

bool URLConnectionRequest::TimedOut()
{
    if (m_TimeoutSeconds <= 0 || GetWebRequestTime() - m_StartTime < m_TimeoutSeconds)
        return false;
    if (m_Delegate != nullptr)
        TarvoWebConnectionAbort(m_Delegate);
    // From here on OnData drops further chunks at its first test.
    m_Cancelled.store(true, std::memory_order_release);
    m_ErrorCode.store(kWWWErrorAborted);
    // This must follow the store above: OnFailed replaces the aborted code with the time-out code,
    // sets the status to -1001 and keeps the message.
    OnFailed(-1001, "The connection timed out.");
    return true;
}

void URLConnectionRequest::OnResponse(int64_t status, uint64_t contentLength, const char* headerText)
{
    DownloadHandler* download = m_DownloadHandler.load(std::memory_order_acquire);
    if (m_StatusHelper != nullptr)
    {
        m_StatusHelper->SetStatusCode(status);
        if (headerText != nullptr)
        {
            m_StatusHelper->ParseHeaders(headerText);
            // Set after parsing and with release order, so a reader that acquires the flag finds
            // the headers in place.
            if (download != nullptr)
                download->m_HeadersReceived.store(true, std::memory_order_release);
        }
    }
    // Kept for OnData, which falls back on the length announced with a chunk when this is 0.
    m_ResponseLength = contentLength;
    if (contentLength != 0 && download != nullptr)
        download->OnContentLength(contentLength);
}

void URLConnectionRequest::OnData(const void* bytes, int32_t length, int32_t announcedLength)
{
    if (m_Cancelled.load(std::memory_order_acquire) || TimedOut())
        return;
    const int64_t status = m_StatusHelper != nullptr ? m_StatusHelper->GetStatusCode() : -1;
    // A 301 page is dropped, while 304 and 306 pass. Without a status holder the value is -1, so
    // nothing is dropped here.
    if (status >= 300 && status <= 308 && status != 304 && status != 306)
        return; // a redirect's body
    DownloadHandler* download = m_DownloadHandler.load(std::memory_order_acquire);
    if (download == nullptr || length <= 0)
        return;
    // The per-chunk length is 32 bits wide: the response's own length wins when it gave one.
    if (m_ResponseLength == 0 && announcedLength > 0)
        download->OnContentLength(static_cast<uint64_t>(announcedLength));
    download->ReceiveData(bytes, static_cast<uint64_t>(length));
}

void URLConnectionRequest::OnBodySent(int64_t totalSent)
{
    if (TimedOut())
        return;
    if (m_UploadHandler != nullptr && totalSent > 0)
        m_UploadHandler->OnBodySent(static_cast<uint64_t>(totalSent));
}

void URLConnectionRequest::OnFailed(int64_t code, const char* message)
{
    // The platform code takes the place of any HTTP status received earlier, so a failed request
    // can show a negative status.
    if (m_StatusHelper != nullptr)
        m_StatusHelper->SetStatusCode(code);
    // Without a message the earlier text stays. The text is written before the code, so whoever
    // sees the new code can already fetch its message.
    if (message != nullptr)
    {
        Mutex::AutoLock lock(m_ErrorMutex);
        m_ErrorMessage = message;
    }
    m_ErrorCode.store(WWWErrorCodeFromPlatform(code), std::memory_order_release);
}

void URLConnectionRequest::OnFinished()
{
    // Taking the pointer out means a later OnData or a second finish finds no handler and does
    // nothing with it.
    DownloadHandler* download = m_DownloadHandler.exchange(nullptr, std::memory_order_acq_rel);
    if (m_CompleteOnFinish.exchange(false) && download != nullptr)
        download->CompleteContent();
}

void URLConnectionRequest::Cancel()
{
    if (m_Delegate != nullptr)
    {
        TarvoWebConnectionAbort(m_Delegate);
        // Chunks that still arrive after the abort are dropped by OnData once it sees this flag.
        m_Cancelled.store(true, std::memory_order_release);
    }
    m_ErrorCode.store(kWWWErrorAborted, std::memory_order_release);
}

void URLConnectionRequest::Wait()
{
    if (m_Delegate != nullptr)
        TarvoWebConnectionWait(m_Delegate);
}

void URLConnectionRequest::WaitAndCancel()
{
    // The wait comes first, so the transfer runs to its end and the abort does not cut it short.
    // Unlike Cancel, this leaves the error code and the cancelled flag as they are.
    Wait();
    if (m_Delegate != nullptr)
        TarvoWebConnectionAbort(m_Delegate);
}

bool URLConnectionRequest::IsFinished() const
{
    // A refused request may have no connection to ask, so its own flag answers for it. Before
    // Start both tests fail and the result is false.
    if (m_EndedWithoutStart.load(std::memory_order_acquire))
        return true;
    return m_Delegate != nullptr && TarvoWebConnectionIsDone(m_Delegate);
}

core::string URLConnectionRequest::GetErrorMessage() const
{
    // The copy is made under the lock because the worker may replace the text at the same time.
    Mutex::AutoLock lock(m_ErrorMutex);
    return m_ErrorMessage;
}
