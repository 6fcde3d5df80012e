// In this file: delegate classes and request providers; file URLs; http and https.

#include "Platform/URLLoading/WebConnection.h"

#include "Platform/Settings/PlatformSettings.h"
#include "Runtime/Core/Logging/Log.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <curl/curl.h>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <utility>
#include <vector>

// One request and its progress. Create and Start fill in the request part before the worker gets
// the connection; after that the worker reads it without a lock. The mutex guards finished,
// started and running. The last two words differ in purpose: finished releases those who wait for
// the result, while running tells Destroy when the worker has let go of the memory.
struct WebConnection
{
    void* udata = nullptr;
    std::string method;
    WebURLParts url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::unique_ptr<WebConnectionDelegate> delegate;
    bool misconfigured = false; // no delegate or no provider: fails at start
    std::string body;
    bool manualRedirect = false;
    // All bits set means no limit on the whole transfer; the connect and idle limits still apply.
    uint64_t timeoutSeconds = ~0ull;

    std::mutex mutex;
    std::condition_variable condition;
    bool finished = false; // the finish signal was given
    bool started = false;
    bool running = false; // a worker holds the connection
    // Atomic because the worker polls it between steps without taking the mutex.
    std::atomic<bool> cancelled{false};

    // Worker side.
    std::vector<std::pair<std::string, std::string>> responseHeaders;
    int64_t status = 200;
    uint64_t estimatedLength = 0;
    int challenges = 0;
    bool endedInHeader = false; // by a reported redirect or a refused challenge
    // The upload count last reported, so that repeated progress calls with the same count stay
    // silent; -1 matches no real count.
    int64_t lastSent = -1;
};

namespace
{
// Workers read this without a lock, so it has to be set before the first connection starts.
WebConnectionCallbacks g_Callbacks = {};
// Guards the certificate path, the class table and the two chosen class names.
std::mutex g_SettingsMutex;
std::string g_CertificateAuthorities;
// RunCurl reads both limits once while it sets a transfer up, so a change reaches later transfers
// and not those under way.
std::atomic<uint32_t> g_ConnectLimitSeconds{30};
std::atomic<uint32_t> g_IdleLimitSeconds{60};

// ---- delegate classes and request providers (under the settings mutex) ----

// Server trust is checked before any delegate hears of the connection: nothing to override.
class SelfSignedCertWebConnectionDelegate : public WebConnectionDelegate
{
};

WebConnectionDelegate* MakeDefaultDelegate()
{
    return new WebConnectionDelegate();
}

WebConnectionDelegate* MakeSelfSignedCertDelegate()
{
    return new SelfSignedCertWebConnectionDelegate();
}

void DefaultRequestProvider(const char* method, const char* url, const WebHeaders* headers, WebRequestFields& out)
{
    out.method = method;
    out.url = url;
    if (headers != nullptr)
        out.headers = headers->fields;
}

// One name is one class: a delegate class or a request provider.
struct WebClassEntry
{
    std::string name;
    WebConnectionDelegateFactory delegate;
    WebRequestProvider provider;
};

std::vector<WebClassEntry>& WebClasses()
{
    static std::vector<WebClassEntry> s_Classes = {
        {kDefaultWebConnectionDelegateClass, &MakeDefaultDelegate, nullptr},
        {kSelfSignedCertWebConnectionDelegateClass, &MakeSelfSignedCertDelegate, nullptr},
        {kDefaultWebRequestProviderClass, nullptr, &DefaultRequestProvider},
    };
    return s_Classes;
}

// The answer points into the table, where a registration may move or replace entries, so it holds
// only while the caller keeps the settings mutex.
const WebClassEntry* FindWebClass(const std::string& name)
{
    for (const WebClassEntry& entry : WebClasses())
        if (entry.name == name)
            return &entry;
    return nullptr;
}

void RegisterWebClass(const char* name, WebConnectionDelegateFactory delegate, WebRequestProvider provider)
{
    if (name == nullptr)
        return;
    std::lock_guard<std::mutex> lock(g_SettingsMutex);
    std::vector<WebClassEntry>& classes = WebClasses();
    for (WebClassEntry& entry : classes)
        if (entry.name == name)
        {
            // The whole entry is replaced, the other kind's pointer included: registering a
            // provider under the name of a delegate class leaves that name without a delegate.
            entry = {name, delegate, provider};
            return;
        }
    classes.push_back({name, delegate, provider});
}

std::string g_DelegateClassName = kDefaultWebConnectionDelegateClass;
std::string g_ProviderClassName = kDefaultWebRequestProviderClass;

// Threads made on demand up to a limit; idle ones wait for the next transfer. Plain POSIX threads:
// the pools end at static clean-up, after the engine's allocator has shut down, so a thread must
// not own a block of the engine's operator new (as a standard thread's start record is).
class WorkerPool
{
  public:
    explicit WorkerPool(unsigned limit) : m_Limit(limit > 0 ? limit : 1) {}
    // Tasks still queued are run before the threads end, because Run leaves its loop only on an
    // empty queue. The stop flag is set under the lock so that a thread between its test and its
    // sleep cannot miss it.
    ~WorkerPool()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stop = true;
        }
        m_Wake.notify_all();
        for (pthread_t thread : m_Threads)
            pthread_join(thread, nullptr);
    }
    void Post(std::function<void()> task)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Tasks.push_back(std::move(task));
        pthread_t thread;
        // A thread is added only when none is idle and the limit allows it. Otherwise the task
        // stays in the queue for an idle thread, or for the next one that finishes its work. With
        // a limit of 2 and two busy threads, a third task waits for the first of them to come
        // back.
        if (m_Idle == 0 && m_Threads.size() < m_Limit && pthread_create(&thread, nullptr, &Start, this) == 0)
            m_Threads.push_back(thread);
        else
            m_Wake.notify_one();
    }

  private:
    static void* Start(void* pool)
    {
        static_cast<WorkerPool*>(pool)->Run();
        return nullptr;
    }
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            // Counted under the lock, so Post sees a consistent number. A fresh thread usually
            // finds its own task already queued; the wait then returns at once and the count drops
            // back.
            ++m_Idle;
            m_Wake.wait(lock, [this] { return m_Stop || !m_Tasks.empty(); });
            --m_Idle;
            // The wait ends on a task or on the stop flag, so an empty queue here means that the
            // pool is stopping.
            if (m_Tasks.empty())
                return;
            std::function<void()> task = std::move(m_Tasks.front());
            m_Tasks.pop_front();
            // The lock is given up while the task runs; held, it would block Post and leave the
            // pool with one task at a time.
            lock.unlock();
            task();
            lock.lock();
        }
    }
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<std::function<void()>> m_Tasks;
    std::vector<pthread_t> m_Threads;
    unsigned m_Idle = 0;
    unsigned m_Limit;
    bool m_Stop = false;
};

// Before the pools exist: their threads must end (at exit) while the TLS library is still there to
// free what it keeps per thread.
void InitializeTransferLibrary()
{
    static std::once_flag s_Init;
    std::call_once(s_Init,
                   []
                   {
                       curl_global_init(CURL_GLOBAL_DEFAULT);
                       // Exit handlers and the destructors of static objects run in reverse order
                       // of registration. Registered here, before either pool is built, the
                       // clean-up runs after the pools have joined their threads. This is why
                       // Start calls this function before it touches a pool.
                       std::atexit(&curl_global_cleanup);
                   });
}

unsigned Processors()
{
    // The library may answer 0 when it cannot tell, which would otherwise give a pool size of 0.
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? n : 1;
}

WorkerPool& WebPool()
{
    // A transfer holds its thread until it ends, so the limit is also the number of transfers at
    // one time: 8 processors give 40, and further ones queue. File URLs have a pool of their own
    // and do not wait behind slow hosts.
    static WorkerPool s_Pool(5 * Processors());
    return s_Pool;
}

WorkerPool& FilePool()
{
    static WorkerPool s_Pool(Processors());
    return s_Pool;
}

// Changes ASCII letters only and ignores the locale; other bytes pass through as they are.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

const char* StatusText(int64_t status)
{
    struct Entry
    {
        int code;
        const char* text;
    };
    static const Entry kTexts[] = {
        {200, "no error"},
        {201, "created"},
        {204, "no content"},
        {206, "partial content"},
        {301, "moved permanently"},
        {302, "found"},
        {303, "see other"},
        {304, "not modified"},
        {307, "temporarily redirected"},
        {308, "permanent redirect"},
        {400, "bad request"},
        {401, "unauthorized"},
        {403, "forbidden"},
        {404, "not found"},
        {405, "method not allowed"},
        {408, "request timed out"},
        {500, "internal server error"},
        {501, "unimplemented"},
        {502, "bad gateway"},
        {503, "service unavailable"},
    };
    for (const Entry& e : kTexts)
        if (e.code == status)
            return e.text;
    // Codes outside the table are named by their hundreds: 418 / 100 is 4, "client error".
    // Whatever is not 1 to 4 here, such as 600, falls to the last case.
    switch (status / 100)
    {
    case 1:
        return "informational";
    case 2:
        return "success";
    case 3:
        return "redirected";
    case 4:
        return "client error";
    default:
        return "server error";
    }
}

// Callbacks reach the transport only while the connection is not cancelled.
bool Live(const WebConnection& c)
{
    // The load pairs with the release store in Abort and Destroy. It is repeated before each
    // callback, since an earlier callback may itself have aborted the connection.
    return !c.cancelled.load(std::memory_order_acquire);
}

// Notified under the lock: a waiter that sees the state may free the connection at once.
void FinishSignal(WebConnection& c)
{
    std::lock_guard<std::mutex> lock(c.mutex);
    c.finished = true;
    c.condition.notify_all();
}

// Ends a transfer with an error: first the failure, then the finish callback, then the signal that
// wakes waiters. A cancelled connection skips both callbacks but still gives the signal, so nobody
// is left waiting.
void Fail(WebConnection& c, int64_t code, const char* message)
{
    if (Live(c) && g_Callbacks.failed != nullptr)
        g_Callbacks.failed(c.udata, code, message);
    if (Live(c) && g_Callbacks.finished != nullptr)
        g_Callbacks.finished(c.udata);
    FinishSignal(c);
}

void HandleResponse(WebConnection& c, int64_t status, int64_t contentLength)
{
    c.status = status;
    std::string text;
    text.reserve(1024);
    char line[128];
    std::snprintf(line, sizeof line, "Status: HTTP/1.1 %d %s\n", static_cast<int>(status), StatusText(status));
    text += line;
    for (const auto& field : c.responseHeaders)
        text += field.first + ": " + field.second + "\n";
    // 0 stands for "not known": curl's -1 for a missing length ends up here, and so does the
    // length of a redirect, whose body is not the requested content.
    c.estimatedLength =
        contentLength > 0 && !(status >= 300 && status <= 399) ? static_cast<uint64_t>(contentLength) : 0;
    // An HTTP error is reported as a failure and the response still follows, since the server's
    // error page may have a body. A 404 gives failed(404, "not found"), then the response
    // callback, and its data after that.
    if (status >= 400 && Live(c) && g_Callbacks.failed != nullptr)
        g_Callbacks.failed(c.udata, status, StatusText(status));
    if (Live(c) && g_Callbacks.response != nullptr)
        g_Callbacks.response(c.udata, status, c.estimatedLength, text.c_str());
}

void SetHeaderField(std::vector<std::pair<std::string, std::string>>& fields, const std::string& name,
                    const std::string& value)
{
    // Names match without regard to case, and the first match keeps its own spelling: setting
    // "content-type" over "Content-Type" changes the value alone.
    for (auto& field : fields)
        if (Lower(field.first) == Lower(name))
        {
            field.second = value;
            return;
        }
    fields.emplace_back(name, value);
}

// ---- file URLs ----

std::string DecodePercent(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // An escape counts only with two hex digits after it: "%41" becomes "A", while "100%" and
        // "%zz" are copied as they stand. A plus sign is not turned into a space.
        if (text[i] == '%' && i + 2 < text.size() && isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            isxdigit(static_cast<unsigned char>(text[i + 2])))
        {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
            out += text[i];
    }
    return out;
}

void RunFile(WebConnection& c)
{
    // file://host/path: only the local host.
    const std::string rest = c.url.withoutUserInfo.substr(std::strlen("file://"));
    const size_t slash = rest.find('/');
    const std::string host = slash == std::string::npos ? rest : rest.substr(0, slash);
    std::string path = slash == std::string::npos ? std::string() : rest.substr(slash);
    // Query and fragment are cut before the escapes are decoded, so a file name can hold a
    // question mark written as "%3F".
    const size_t end = path.find_first_of("?#");
    if (end != std::string::npos)
        path.resize(end);
    path = DecodePercent(path);
    if ((!host.empty() && host != "localhost") || path.empty())
    {
        Fail(c, kWebErrorUnsupportedURL, "unsupported URL");
        return;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        Fail(c, kWebErrorFileDoesNotExist, std::strerror(errno));
        return;
    }
    // Not an HTTP response: status 200, no header text.
    if (Live(c) && g_Callbacks.response != nullptr)
        g_Callbacks.response(c.udata, 200, 0, nullptr);
    // Handed over in pieces of the configured size, as a network would deliver them.
    std::vector<char> buffer(GetPlatformSettings().fileURLChunk);
    size_t n = 0;
    // The cancel flag is tested before each read, so an abort stops the loop after the current
    // piece. The last argument is 0 because no length was announced for a file.
    while (Live(c) && (n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
        if (g_Callbacks.data != nullptr)
            g_Callbacks.data(c.udata, buffer.data(), static_cast<int32_t>(n), 0);
    // Read before the file is closed, as the error flag goes with it; a short read alone does not
    // tell an error from the end.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
    {
        Fail(c, kWebErrorUnknown, "the file could not be read");
        return;
    }
    if (Live(c) && g_Callbacks.finished != nullptr)
        g_Callbacks.finished(c.udata);
    // Given for a cancelled connection too, which got no finish callback.
    FinishSignal(c);
}

// ---- http and https ----

struct CurlTransfer
{
    WebConnection* connection;
    CURL* handle;
    // True once the URL's user and password were handed to curl; OnHeader then lets the first 401
    // pass without a report.
    bool credentialsOffered;
};

// The absolute URL a response's Location names (relative to the URL that answered); empty without one.
std::string RedirectTarget(CURL* handle, const std::vector<std::pair<std::string, std::string>>& fields)
{
    const std::pair<std::string, std::string>* location = nullptr;
    // With several Location fields the last one wins.
    for (const auto& field : fields)
        if (Lower(field.first) == "location")
            location = &field;
    const char* effective = nullptr;
    curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective);
    if (location == nullptr || location->second.empty() || effective == nullptr)
        return std::string();
    std::string target;
    CURLU* url = curl_url();
    char* text = nullptr;
    // Setting a relative reference on a handle that already has a URL resolves it: path "/a/b"
    // with Location "c" gives "/a/c". The order of the two set calls therefore matters. Any
    // failure leaves the target empty, which the caller takes as no redirect.
    if (url != nullptr && curl_url_set(url, CURLUPART_URL, effective, 0) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_URL, location->second.c_str(), 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK)
        target = text;
    curl_free(text);
    curl_url_cleanup(url);
    return target;
}

std::string ChallengeScheme(const std::vector<std::pair<std::string, std::string>>& fields)
{
    for (const auto& field : fields)
        if (Lower(field.first) == "www-authenticate")
            return field.second.substr(0, field.second.find(' '));
    return std::string();
}

// Called by curl for each header line of each response in the exchange, the empty closing line
// included. Field lines are collected; the decisions are made at the empty line. Returning
// anything but the byte count makes curl end the transfer, which is how a cancel, a refused
// challenge and a reported redirect stop it.
size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    CurlTransfer& t = *static_cast<CurlTransfer*>(user);
    WebConnection& c = *t.connection;
    const size_t bytes = size * count;
    if (!Live(c))
        return 0;
    std::string line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    // A status line opens a new response, after a redirect or a 401 for example, so the fields of
    // the one before are dropped.
    if (line.compare(0, 5, "HTTP/") == 0)
    {
        c.responseHeaders.clear();
        return bytes;
    }
    if (!line.empty())
    {
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
        {
            size_t start = colon + 1;
            while (start < line.size() && line[start] == ' ')
                ++start;
            // Every line is kept: the transport joins repeated names itself.
            c.responseHeaders.emplace_back(line.substr(0, colon), line.substr(start));
        }
        return bytes;
    }
    // The end of one response's header.
    long status = 0;
    curl_easy_getinfo(t.handle, CURLINFO_RESPONSE_CODE, &status);
    // An interim response such as 100; the real one is still to come.
    if (status / 100 == 1)
        return bytes;
    const std::string location = RedirectTarget(t.handle, c.responseHeaders);
    // A status such as 304 usually has no Location, so it is no redirect here and is reported like
    // any other response.
    const bool redirect = status >= 300 && status <= 399 && !location.empty();
    if (redirect && !c.manualRedirect)
        return bytes; // followed
    if (status == 401)
    {
        // The delegate gets the number of 401 answers before this one, 0 at the first. Its true
        // answer cancels the transfer.
        const int previousFailures = c.challenges++;
        if (c.delegate->HandleAuthenticationChallenge(
                {ChallengeScheme(c.responseHeaders), c.url.withoutUserInfo, previousFailures}))
        {
            // Curl will answer with an error because of the 0 returned here; the flag tells
            // RunCurl that the outcome was already reported.
            c.endedInHeader = true;
            Fail(c, kWebErrorUserCancelledAuthentication, "the authentication was cancelled");
            return 0;
        }
        // Curl repeats the request with the credentials, so the first 401 is not the result. A
        // second one has previousFailures 1 and goes on to be reported, as does the first when no
        // credentials were offered.
        if (t.credentialsOffered && previousFailures == 0)
            return bytes; // answered once with the URL's credentials
    }
    curl_off_t length = -1;
    curl_easy_getinfo(t.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (redirect)
    {
        // Reported, not followed: the transfer ends here.
        SetHeaderField(c.responseHeaders, "Location", location);
        HandleResponse(c, status, length);
        c.endedInHeader = true;
        FinishSignal(c);
        return 0;
    }
    HandleResponse(c, status, length);
    return bytes;
}

// Passes each piece on as it arrives, on the worker's thread and without storing it. The data
// belongs to curl and is valid only during the call. Answering 0 for a cancelled connection ends
// the transfer.
size_t OnData(char* data, size_t size, size_t count, void* user)
{
    WebConnection& c = *static_cast<CurlTransfer*>(user)->connection;
    if (!Live(c))
        return 0;
    const size_t bytes = size * count;
    if (g_Callbacks.data != nullptr)
        g_Callbacks.data(c.udata, data, static_cast<int32_t>(bytes), static_cast<int32_t>(c.estimatedLength));
    return bytes;
}

// Curl calls this regularly even when no bytes move, so an abort is noticed on a stalled
// connection too; a nonzero answer ends the transfer. Upload progress is passed on only when the
// count has changed and a total is known.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploaded)
{
    WebConnection& c = *static_cast<CurlTransfer*>(user)->connection;
    if (!Live(c))
        return 1;
    if (uploadTotal > 0 && uploaded != c.lastSent && uploaded > 0)
    {
        c.lastSent = uploaded;
        if (g_Callbacks.bodySent != nullptr)
            g_Callbacks.bodySent(c.udata, uploaded, uploadTotal);
    }
    return 0;
}

// Turns curl's result into the transport's error numbers; results without a counterpart become the
// unknown error. The write error caused by a callback's 0 after a cancel or an early end does not
// arrive here, since RunCurl returns first.
int64_t ErrorCodeFor(CURLcode result)
{
    switch (result)
    {
    case CURLE_OPERATION_TIMEDOUT:
        return kWebErrorTimedOut;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return kWebErrorUnsupportedURL;
    case CURLE_URL_MALFORMAT:
        return kWebErrorBadURL;
    case CURLE_COULDNT_RESOLVE_HOST:
        return kWebErrorCannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return kWebErrorCannotConnectToHost;
    case CURLE_PEER_FAILED_VERIFICATION:
        return kWebErrorServerCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
        return kWebErrorSecureConnectionFailed;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return kWebErrorNetworkConnectionLost;
    default:
        return kWebErrorUnknown;
    }
}

// Runs one http or https transfer from set-up to finish signal and blocks its pool thread
// meanwhile. Headers, data and progress come back through the three callbacks below, on this same
// thread.
void RunCurl(WebConnection& c)
{
    CURL* handle = curl_easy_init();
    if (handle == nullptr)
    {
        Fail(c, kWebErrorUnknown, "no transfer handle");
        return;
    }
    CurlTransfer transfer{&c, handle, false};
    // Curl writes its detailed message here, so the array has to outlive the handle.
    char errors[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(handle, CURLOPT_URL, c.url.withoutUserInfo.c_str());
    // Requests and redirects stay on http and https, and a secure request never redirects to
    // plain http; certificates are checked.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, c.url.scheme == "https" ? "https" : "http,https");
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    std::string authorities;
    {
        // Copied out, so that the settings mutex is not held during the transfer.
        std::lock_guard<std::mutex> lock(g_SettingsMutex);
        authorities = g_CertificateAuthorities;
    }
    // No file set by the code: the setting's (itself empty for the system's store).
    if (authorities.empty())
        authorities = GetPlatformSettings().webCaFile;
    if (!authorities.empty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, authorities.c_str());
    // Keeps curl from using signals for its timeouts, which do not mix with several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, c.manualRedirect ? 0L : 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 20L);
    if (c.timeoutSeconds != ~0ull)
        curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(c.timeoutSeconds));
    // A dead peer ends the transfer: less than one byte a second over the idle limit fails it.
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(g_ConnectLimitSeconds.load()));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(g_IdleLimitSeconds.load()));
    // Without this curl would wait for the body that a HEAD response announces but never sends.
    if (c.method == "HEAD")
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    else if (c.method == "POST" || !c.body.empty())
    {
        // Curl keeps the pointer and makes no copy, so the body must not change until the transfer
        // is over. The explicit size lets bodies with zero bytes go out whole.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, c.body.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(c.body.size()));
        // Replaces the verb alone: a PUT with a body is sent the way a POST is, under the name
        // PUT.
        if (c.method != "POST")
            curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, c.method.c_str());
    }
    else if (c.method != "GET")
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, c.method.c_str());
    // An entry with nothing after the colon removes the header curl would add by itself, so a
    // larger body is sent without waiting for a 100 response.
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    for (const auto& field : c.headers)
        headers = curl_slist_append(headers, (field.first + ": " + field.second).c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    // Both parts are needed: a URL with a user but no password offers nothing.
    if (!c.url.user.empty() && !c.url.password.empty())
    {
        if (c.url.scheme == "https")
        {
            curl_easy_setopt(handle, CURLOPT_USERNAME, c.url.user.c_str());
            curl_easy_setopt(handle, CURLOPT_PASSWORD, c.url.password.c_str());
            curl_easy_setopt(handle, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
            transfer.credentialsOffered = true;
        }
        else
            WarningFormat("Web connection: the credentials in the URL of %s are not sent over http",
                          c.url.withoutUserInfo.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &OnData);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    // Progress calls are off by default; without this line OnProgress would never run.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);

    const CURLcode result = curl_easy_perform(handle);
    // The list belongs to this function and curl uses it while it performs, so it is freed only
    // now.
    curl_slist_free_all(headers);
    curl_easy_cleanup(handle);
    if (!Live(c) || c.endedInHeader)
        return; // cancelled, or ended in a header (its finish signal given)
    if (result != CURLE_OK)
    {
        // The buffer stays empty for errors without details; the general text of the code is used
        // then.
        Fail(c, ErrorCodeFor(result), errors[0] != '\0' ? errors : curl_easy_strerror(result));
        return;
    }
    if (g_Callbacks.finished != nullptr)
        g_Callbacks.finished(c.udata);
    FinishSignal(c);
}

// The worker's task: picks the way by scheme and lets go of the connection at the end. A URL that
// could not be split has an empty scheme and ends in the last branch.
void RunTransfer(WebConnection* c)
{
    if (c->misconfigured)
        Fail(*c, kWebErrorUnknown, "no connection delegate or request provider");
    else if (c->url.scheme == "file")
        RunFile(*c);
    else if (c->url.scheme == "http" || c->url.scheme == "https")
        RunCurl(*c);
    else
        Fail(*c, kWebErrorUnsupportedURL, "unsupported URL");
    std::lock_guard<std::mutex> lock(c->mutex);
    // The last touch of the connection. Destroy may delete it as soon as the lock is free, so the
    // notification is given while it is still held.
    c->running = false;
    c->condition.notify_all();
}
} // namespace

void SetWebConnectionCallbacks(const WebConnectionCallbacks& callbacks)
{
    g_Callbacks = callbacks;
}

void SetWebConnectionStallLimits(uint32_t connectSeconds, uint32_t idleSeconds)
{
    // Curl reads 0 as its own default for connecting and as no limit for a slow transfer, so 0 is
    // raised to 1 second.
    g_ConnectLimitSeconds.store(connectSeconds > 0 ? connectSeconds : 1);
    g_IdleLimitSeconds.store(idleSeconds > 0 ? idleSeconds : 1);
}

void SetWebConnectionCertificateAuthorities(const char* pemFile)
{
    std::lock_guard<std::mutex> lock(g_SettingsMutex);
    // Null or an empty path hands the choice back to the settings file's value, looked up at the
    // start of each transfer.
    g_CertificateAuthorities = pemFile != nullptr ? pemFile : "";
}

void RegisterWebConnectionDelegateClass(const char* name, WebConnectionDelegateFactory create)
{
    RegisterWebClass(name, create, nullptr);
}

void RegisterWebRequestProvider(const char* name, WebRequestProvider provider)
{
    RegisterWebClass(name, nullptr, provider);
}

void SetWebConnectionDelegateClassName(const char* name)
{
    std::lock_guard<std::mutex> lock(g_SettingsMutex);
    // The name is not checked here. Create looks it up, so an unknown name shows as a connection
    // that fails at start, and connections made earlier keep their delegate.
    g_DelegateClassName = name != nullptr ? name : kDefaultWebConnectionDelegateClass;
}

void SetWebRequestProviderClassName(const char* name)
{
    std::lock_guard<std::mutex> lock(g_SettingsMutex);
    g_ProviderClassName = name != nullptr ? name : kDefaultWebRequestProviderClass;
}

std::string GetWebConnectionDelegateClassName()
{
    std::lock_guard<std::mutex> lock(g_SettingsMutex);
    return g_DelegateClassName;
}

std::string GetWebRequestProviderClassName()
{
    std::lock_guard<std::mutex> lock(g_SettingsMutex);
    return g_ProviderClassName;
}

WebHeaders* TarvoWebHeadersCreate(int capacity)
{
    WebHeaders* headers = new WebHeaders();
    // The capacity only reserves room; more fields can be added, and a negative number reserves
    // nothing.
    headers->fields.reserve(capacity > 0 ? static_cast<size_t>(capacity) : 0);
    return headers;
}

void TarvoWebHeadersSet(WebHeaders* headers, const char* name, const char* value)
{
    if (headers != nullptr && name != nullptr && value != nullptr)
        SetHeaderField(headers->fields, name, value);
}

void TarvoWebHeadersDestroy(WebHeaders* headers)
{
    delete headers;
}

bool SplitWebURL(const char* url, WebURLParts& out)
{
    // Cleared first, so a URL that is refused leaves empty parts and no remains of an earlier one.
    out = WebURLParts();
    if (url == nullptr)
        return false;
    const std::string text(url);
    const size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0)
        return false;
    out.scheme = Lower(text.substr(0, schemeEnd));
    const size_t authorityStart = schemeEnd + 3;
    // The authority ends at the first slash, question mark or hash, so an "@" further on in the
    // path is not taken for user information.
    const size_t authorityEnd = text.find_first_of("/?#", authorityStart);
    const std::string authority = text.substr(
        authorityStart, authorityEnd == std::string::npos ? std::string::npos : authorityEnd - authorityStart);
    // The last "@" separates the host, so one written plainly in a password stays with the
    // password.
    const size_t at = authority.rfind('@');
    if (at == std::string::npos)
    {
        out.withoutUserInfo = text;
        return true;
    }
    const std::string userInfo = authority.substr(0, at);
    // The first colon separates user and password: "u:a:b" gives "u" and "a:b". Without a colon
    // the whole text is the user.
    const size_t colon = userInfo.find(':');
    out.user = DecodePercent(userInfo.substr(0, colon));
    out.password = colon == std::string::npos ? std::string() : DecodePercent(userInfo.substr(colon + 1));
    // Only the user information goes: host, port, path, query and fragment stay.
    out.withoutUserInfo = text.substr(0, authorityStart) + authority.substr(at + 1) +
                          (authorityEnd == std::string::npos ? std::string() : text.substr(authorityEnd));
    return true;
}

// Prepares a connection without starting it. It comes back even when a class is not found; the
// error then reaches the transport through the failed callback after Start, like other failures.
// The caller owns it and gives it back to Destroy.
WebConnection* TarvoWebConnectionCreate(void* udata, const char* method, const WebHeaders* headers, const char* url)
{
    WebConnection* c = new WebConnection();
    c->udata = udata;
    SplitWebURL(url, c->url);
    WebConnectionDelegateFactory makeDelegate = nullptr;
    WebRequestProvider provider = nullptr;
    {
        // Only the two pointers are fetched under the lock. The factory and the provider are
        // called without it, so they may use the settings functions, which take the same mutex.
        std::lock_guard<std::mutex> lock(g_SettingsMutex);
        if (const WebClassEntry* entry = FindWebClass(g_DelegateClassName))
            makeDelegate = entry->delegate;
        if (const WebClassEntry* entry = FindWebClass(g_ProviderClassName))
            provider = entry->provider;
    }
    if (makeDelegate != nullptr)
        c->delegate.reset(makeDelegate());
    if (c->delegate == nullptr)
        ErrorString("You MUST subclass TarvoWWWConnectionDelegate");
    if (provider == nullptr)
        ErrorString("You MUST implement TarvoWWWRequestProvider protocol");
    c->misconfigured = c->delegate == nullptr || provider == nullptr;
    if (provider != nullptr)
    {
        WebRequestFields request;
        // The provider sees the URL without user information, and its own choice of method,
        // headers and URL is what gets requested.
        provider(method != nullptr ? method : "GET", c->url.withoutUserInfo.c_str(), headers, request);
        c->method = request.method.empty() ? "GET" : request.method;
        c->headers = std::move(request.headers);
        // The provider's URL is requested; credentials only ever come from the transport's.
        WebURLParts provided;
        SplitWebURL(request.url.c_str(), provided);
        c->url.scheme = provided.scheme;
        c->url.withoutUserInfo = provided.withoutUserInfo;
    }
    if (c->url.scheme == "http")
        WarningString("You are using download over http. Please consider updating to https.");
    return c;
}

// Starts the transfer on a pool thread and returns at once, except with manual redirects, where it
// blocks until the finish signal.
void TarvoWebConnectionStart(WebConnection* c, const void* body, uint64_t bodyLength, bool manualRedirect,
                             uint64_t timeoutSeconds)
{
    if (c == nullptr)
        return;
    // Copied, so the caller's buffer may go as soon as this returns.
    if (body != nullptr && bodyLength != 0)
        c->body.assign(static_cast<const char*>(body), static_cast<size_t>(bodyLength));
    c->timeoutSeconds = timeoutSeconds;
    c->manualRedirect = manualRedirect;
    {
        std::lock_guard<std::mutex> lock(c->mutex);
        // Only the first start counts, and a connection aborted before it never reaches a pool.
        const bool start = !c->cancelled.load() && !c->started;
        c->started = true;
        if (!start)
            return;
        // Set before the task is posted: a Destroy that comes while the task is still queued has
        // to wait for it, or the worker would get a deleted connection.
        c->running = true;
    }
    InitializeTransferLibrary();
    (c->url.scheme == "file" ? FilePool() : WebPool()).Post([c] { RunTransfer(c); });
    if (manualRedirect)
        TarvoWebConnectionWait(c);
}

// True after an abort as well. Unlike Abort and Destroy, this and Wait need a connection that is
// not null.
bool TarvoWebConnectionIsDone(WebConnection* c)
{
    std::lock_guard<std::mutex> lock(c->mutex);
    return c->finished;
}

void TarvoWebConnectionWait(WebConnection* c)
{
    std::unique_lock<std::mutex> lock(c->mutex);
    // Returns at once when the signal came earlier. A connection that was never started gives none
    // until it is aborted.
    c->condition.wait(lock, [c] { return c->finished; });
}

// Wakes the waiters and does not wait for the worker, which stops at its next look at the flag.
// The connection stays allocated and still needs Destroy.
void TarvoWebConnectionAbort(WebConnection* c)
{
    if (c == nullptr)
        return;
    c->cancelled.store(true, std::memory_order_release);
    FinishSignal(*c);
}

// Cancels, waits until the worker has let go and frees the connection. It must not be called from
// one of the connection's own callbacks: they run on the worker, which would then wait for itself.
void TarvoWebConnectionDestroy(WebConnection* c)
{
    if (c == nullptr)
        return;
    c->cancelled.store(true, std::memory_order_release);
    {
        std::unique_lock<std::mutex> lock(c->mutex);
        // Waits for running and not for finished, because the worker still uses the connection
        // after the finish signal. One that was never started passes straight through.
        c->condition.wait(lock, [c] { return !c->running; });
    }
    delete c;
}
