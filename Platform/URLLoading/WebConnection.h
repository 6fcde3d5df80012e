#pragma once
// Web connections of the shell: one connection per transfer, run on one of two worker pools (web:
// 5 x processors, file: processors) over libcurl for http and https and plain reads for file URLs;
// every other scheme fails at once. Certificates are checked; credentials in a URL are offered
// once and only over https, and never logged. The transport that owns a transfer hears of it through
// five callbacks carrying its pointer, on pool threads (one connection's one after another,
// different connections' at once). Create, start, wait, abort and destroy come from engine threads.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct WebConnectionCallbacks
{
    void (*response)(void* udata, int64_t status, uint64_t estimatedLength, const char* headerText);
    void (*data)(void* udata, const void* bytes, int32_t length, int32_t estimatedLength);
    void (*bodySent)(void* udata, int64_t totalBytesWritten, int64_t totalBytesExpectedToWrite);
    void (*failed)(void* udata, int64_t code, const char* message);
    void (*finished)(void* udata);
};
// Installed once by the transport, before the first transfer.
void SetWebConnectionCallbacks(const WebConnectionCallbacks& callbacks);
// The certificate authorities https servers are checked against: a PEM file, or empty for the
// system's, or the platform setting's file when one is given (the default). Certificates are always
// checked; this only says against what.
void SetWebConnectionCertificateAuthorities(const char* pemFile);

// Every http and https transfer, with or without a time-out, fails with kWebErrorTimedOut when it
// cannot connect within `connectSeconds` or receives nothing for `idleSeconds` (defaults 30 and 60),
// so no transfer hangs for ever. Tests lower them.
void SetWebConnectionStallLimits(uint32_t connectSeconds, uint32_t idleSeconds);

// Header fields of a request, in insertion order (a later value of a name replaces the earlier).
struct WebHeaders
{
    std::vector<std::pair<std::string, std::string>> fields;
};
WebHeaders* TarvoWebHeadersCreate(int capacity);
void TarvoWebHeadersSet(WebHeaders* headers, const char* name, const char* value);
void TarvoWebHeadersDestroy(WebHeaders* headers);

// Failure codes (the platform's URL-loading codes).
enum WebConnectionError : int64_t
{
    kWebErrorUnknown = -1,
    kWebErrorCancelled = -999,
    kWebErrorBadURL = -1000,
    kWebErrorTimedOut = -1001,
    kWebErrorUnsupportedURL = -1002,
    kWebErrorCannotFindHost = -1003,
    kWebErrorCannotConnectToHost = -1004,
    kWebErrorNetworkConnectionLost = -1005,
    kWebErrorUserCancelledAuthentication = -1012,
    kWebErrorUserAuthenticationRequired = -1013,
    kWebErrorFileDoesNotExist = -1100,
    kWebErrorSecureConnectionFailed = -1200,
    kWebErrorServerCertificateUntrusted = -1202,
};

// ---- Connection delegates and request providers ----
// Every connection gets a delegate of the class the delegate setting names, and its request is made
// by the provider the provider setting names. An application registers its own and points the
// settings at them before the first transfer; a name that is not a registered class of the right
// kind is reported and makes the transfer fail at once.
constexpr const char* kDefaultWebConnectionDelegateClass = "TarvoWWWConnectionDelegate";
// Leaves server trust to the standard check, as the default class does.
constexpr const char* kSelfSignedCertWebConnectionDelegateClass = "TarvoWWWConnectionSelfSignedCertDelegate";
constexpr const char* kDefaultWebRequestProviderClass = "TarvoWWWRequestDefaultProvider";

// A server's request for credentials (certificates never reach delegates: they are always checked).
struct WebAuthenticationChallenge
{
    std::string scheme; // the first word of WWW-Authenticate ("Basic", "Digest", ...), empty without one
    std::string url;    // without user information
    int previousFailureCount;
};

class WebConnectionDelegate
{
  public:
    virtual ~WebConnectionDelegate() = default;
    // Asked first for every challenge, on the transfer's worker. True: handled here by refusing it
    // (no credentials go; the transfer fails with kWebErrorUserCancelledAuthentication). False: the
    // base answers the first challenge with the URL's credentials, over https only.
    virtual bool HandleAuthenticationChallenge(const WebAuthenticationChallenge&) { return false; }
};
typedef WebConnectionDelegate* (*WebConnectionDelegateFactory)();

struct WebRequestFields
{
    std::string method;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
};
// Makes the request for a method, a URL without user information and the transport's fields.
typedef void (*WebRequestProvider)(const char* method, const char* url, const WebHeaders* headers,
                                   WebRequestFields& out);

// A later registration of a name replaces the earlier.
void RegisterWebConnectionDelegateClass(const char* name, WebConnectionDelegateFactory create);
void RegisterWebRequestProvider(const char* name, WebRequestProvider provider);
// Null restores the default.
void SetWebConnectionDelegateClassName(const char* name);
void SetWebRequestProviderClassName(const char* name);
std::string GetWebConnectionDelegateClassName();
std::string GetWebRequestProviderClassName();

struct WebConnection;
// The request is made by the provider (headers copied); `url` is UTF-8.
WebConnection* TarvoWebConnectionCreate(void* udata, const char* method, const WebHeaders* headers, const char* url);
// Starts the transfer with a copy of the body (a length of 0 sends none). Time-out in whole
// seconds; all ones: none. With manual redirects a redirect response is reported, not followed, and
// the call returns once the transfer has ended.
void TarvoWebConnectionStart(WebConnection* connection, const void* body, uint64_t bodyLength, bool manualRedirect,
                             uint64_t timeoutSeconds);
bool TarvoWebConnectionIsDone(WebConnection* connection);
void TarvoWebConnectionWait(WebConnection* connection);
// Cancels the transfer (no callbacks follow) and gives the finish signal.
void TarvoWebConnectionAbort(WebConnection* connection);
// Cancels, waits for a running transfer to leave its worker, frees the connection.
void TarvoWebConnectionDestroy(WebConnection* connection);

// A URL split into its scheme (lower case), the user information and the URL without it (query and
// fragment kept): what is requested and what may be logged. False without "scheme://".
struct WebURLParts
{
    std::string scheme;
    std::string user;
    std::string password;
    std::string withoutUserInfo;
};
bool SplitWebURL(const char* url, WebURLParts& out);
