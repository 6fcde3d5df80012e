#pragma once
// The native side of one platform web connection: turns a request (URL, method, headers, upload
// and download handlers, status holder) into a connection of Platform/URLLoading and hears its
// callbacks on the connection's worker thread. It applies the engine time-out, drops redirect
// bodies, keeps the last error text and maps platform failure codes to engine error codes.
// Start, Cancel, the waits and the destructor run on engine threads; the On* entry points on the
// connection's worker. Fields both sides touch are atomic or under the error lock.
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Web/WebRequestHandlers.h"

#include <atomic>
#include <cstdint>
#include <map>

struct WebConnection;

// Request headers in byte order of their names; one value per exact name.
struct WWWHeaderNameLess
{
    bool operator()(const core::string& a, const core::string& b) const
    {
        return std::string_view(a.c_str(), a.size()) < std::string_view(b.c_str(), b.size());
    }
};
typedef std::map<core::string, core::string, WWWHeaderNameLess> WWWHeaders;

enum WWWErrorCode
{
    kWWWErrorNone = 0,
    kWWWErrorGeneric = 2,
    kWWWErrorProxy = 5,
    kWWWErrorSwitchProxy = 6,
    kWWWErrorCannotResolveHost = 7,
    kWWWErrorCannotConnect = 8,
    kWWWErrorWriteFailed = 11,
    kWWWErrorReadFailed = 12,
    kWWWErrorTimedOut = 14,
    kWWWErrorSecureConnection = 16,
    kWWWErrorAborted = 17,
    kWWWErrorTooManyRedirects = 18,
    kWWWErrorMultipleChoices = 20,
    kWWWErrorCertificate = 23,
    kWWWErrorDecoding = 26,
    kWWWErrorSystemCode122 = 27,
    kWWWErrorBadRedirect = 30,
    kWWWErrorSeeOther = 32,
    kWWWErrorNoInternet = 38,
};
int WWWErrorCodeFromPlatform(int64_t platformCode);

enum WWWMethod
{
    kWWWMethodGet = 0,
    kWWWMethodPost = 1,
    kWWWMethodPut = 2,
    kWWWMethodHead = 3,
    kWWWMethodCustom = 4,
};
const char* WWWMethodText(int method, const core::string& customMethod);

// Whether a header may go on the wire: a name of visible characters without ':' and a value
// without CR, LF or NUL (either could start a header line of its own).
bool IsSafeRequestHeader(const core::string& name, const core::string& value);

constexpr uint64_t kWWWNoTimeout = ~0ull;

class URLConnectionRequest
{
  public:
    URLConnectionRequest() = default;
    ~URLConnectionRequest();
    URLConnectionRequest(const URLConnectionRequest&) = delete;
    URLConnectionRequest& operator=(const URLConnectionRequest&) = delete;

    // Returns 0, or the engine error code when the request cannot go (then it has ended: the
    // download handler is completed and IsFinished is true): 17 when already cancelled or the body
    // cannot be read, 2 for a header that would inject lines. Nothing is sent in those cases.
    int Start(const core::string& url, uint64_t timeoutMilliseconds, int method, const core::string& customMethod,
              const WWWHeaders* headers, UploadHandler* upload, DownloadHandler* download, StatusHelper* status,
              bool manualRedirect);
    void Cancel();
    void Wait();
    void WaitAndCancel();
    bool IsFinished() const;
    bool IsCancelled() const { return m_Cancelled.load(std::memory_order_acquire); }
    core::string GetErrorMessage() const;
    int GetErrorCode() const { return m_ErrorCode.load(std::memory_order_acquire); }

    // Connection entry points (worker thread).
    void OnResponse(int64_t status, uint64_t contentLength, const char* headerText);
    void OnData(const void* bytes, int32_t length, int32_t announcedLength);
    void OnBodySent(int64_t totalSent);
    void OnFailed(int64_t code, const char* message);
    void OnFinished();

  private:
    bool TimedOut();
    void EndWithoutStart(int code, const char* message);

    UploadHandler* m_UploadHandler = nullptr;
    std::atomic<DownloadHandler*> m_DownloadHandler{nullptr};
    StatusHelper* m_StatusHelper = nullptr;
    mutable Mutex m_ErrorMutex;
    core::string m_ErrorMessage;
    WebConnection* m_Delegate = nullptr;
    std::atomic<bool> m_Cancelled{false};
    std::atomic<bool> m_CompleteOnFinish{false};
    std::atomic<bool> m_EndedWithoutStart{false};
    std::atomic<int> m_ErrorCode{0};
    double m_StartTime = 0;
    double m_TimeoutSeconds = 0;
    uint64_t m_ResponseLength = 0; // worker side
};

// Seconds on the monotonic clock (the web requests' time base).
double GetWebRequestTime();
