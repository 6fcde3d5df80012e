#pragma once
// The analytics layer's REST client. A client sends one request at a time and hands the response
// body to a RestDownloader; nothing is driven by callbacks: the owner polls (Poll) and the poll
// finishes the request, telling the downloader exactly once (OnComplete or OnFailed). WWWRestClient
// runs each request as an engine web request (WWW). A client is used from one thread at a time;
// WWWRestClient checks its owning thread (the first that starts, polls or resets it) in debug builds.
#include "Runtime/Core/Strings/String.h"
#include "Runtime/FileSystem/FileEntry.h"
#include "Runtime/Web/URLConnectionRequest.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <pthread.h>

class WWW;

namespace TarvoEngine
{
namespace CloudWebService
{
typedef WWWHeaders WWWRestHeaderMap;

class RestDownloader;

class IRestDownloaderListener
{
  public:
    virtual void OnRestDownloaderDone(RestDownloader* downloader) = 0;

  protected:
    ~IRestDownloaderListener() = default;
};

// Takes a response body; the base discards it.
class RestDownloader
{
  public:
    explicit RestDownloader(IRestDownloaderListener* listener = nullptr) : m_Listener(listener) {}
    virtual ~RestDownloader() = default;
    RestDownloader(const RestDownloader&) = delete;
    RestDownloader& operator=(const RestDownloader&) = delete;

    // Returns the bytes taken.
    virtual uint64_t OnData(const void* bytes, uint64_t length);
    virtual void SetUserValue(uintptr_t) {}
    virtual void OnComplete();
    virtual void OnFailed();
    bool IsDone() const { return m_Done; }
    bool IsFailed() const { return m_Failed; }
    void ResetDone() { m_Done = m_Failed = false; }

  private:
    void Finish(bool failed);

    bool m_Done = false;
    bool m_Failed = false;
    IRestDownloaderListener* m_Listener;
};

class IRestClient
{
  public:
    virtual void SetUrl(const core::string& url) = 0;
    // Keeps the pointer: the bytes must live until the request starts.
    virtual void SetPostData(const void* data, uint64_t length) = 0;
    virtual void Reset() = 0;
    virtual bool StartGet() = 0;
    virtual bool StartPost() = 0;
    virtual bool IsDone() = 0;
    virtual void Cancel() = 0;
    virtual bool IsAvailable() = 0;
    virtual void Poll() = 0;
    virtual uint32_t GetStatusCode() = 0;
    virtual void SetDownloader(RestDownloader* downloader) = 0;
    virtual void SetHeader(const core::string& name, const core::string& value) = 0;
    virtual const core::string* GetRequestHeader(const core::string& name) = 0;
    // An exact name first, then the name in upper case (how parsed names are stored).
    virtual const core::string* GetResponseHeader(const core::string& name) = 0;
    virtual ~IRestClient() = default;
    virtual const WWWRestHeaderMap& GetRequestHeaders() = 0;
    virtual const WWWRestHeaderMap& GetResponseHeaders() = 0;
};

// The parts of a client that only keep what they are given; a client that never sends.
template <typename HeaderMap> class RestClient : public IRestClient
{
  public:
    void SetUrl(const core::string& url) override { m_Url = url; }
    void SetPostData(const void* data, uint64_t length) override
    {
        m_PostData = static_cast<const uint8_t*>(data);
        m_PostDataLength = data != nullptr ? length : 0;
    }
    void Reset() override {}
    bool StartGet() override { return false; }
    bool StartPost() override { return false; }
    bool IsDone() override { return false; }
    void Cancel() override {}
    bool IsAvailable() override { return false; }
    void Poll() override {}
    uint32_t GetStatusCode() override { return 0; }
    void SetDownloader(RestDownloader* downloader) override { m_Downloader = downloader; }
    void SetHeader(const core::string& name, const core::string& value) override { RequestHeaders()[name] = value; }
    const core::string* GetRequestHeader(const core::string& name) override { return Find(RequestHeaders(), name); }
    const core::string* GetResponseHeader(const core::string& name) override
    {
        const HeaderMap& headers = GetResponseHeaders();
        if (const core::string* value = Find(headers, name))
            return value;
        core::string upper(name);
        for (char& c : upper)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return Find(headers, upper);
    }
    const HeaderMap& GetRequestHeaders() override { return RequestHeaders(); }
    const HeaderMap& GetResponseHeaders() override { return m_NoHeaders; }

    const core::string& GetUrl() const { return m_Url; }
    RestDownloader* GetDownloader() const { return m_Downloader; }

  protected:
    virtual HeaderMap& RequestHeaders() { return m_NoHeaders; }
    static const core::string* Find(const HeaderMap& headers, const core::string& name)
    {
        auto it = headers.find(name);
        return it != headers.end() ? &it->second : nullptr;
    }

    core::string m_Url;
    const uint8_t* m_PostData = nullptr;
    uint64_t m_PostDataLength = 0;
    RestDownloader* m_Downloader = nullptr;

  private:
    HeaderMap m_NoHeaders;
};

// Parses a response's header text and error text into upper-case names and a status code (see the
// README). A leading number beyond 32 bits reads as 0.
uint32_t ParseRestResponse(const char* headerText, const char* errorText, WWWRestHeaderMap& headers);

class WWWRestClient : public RestClient<WWWRestHeaderMap>
{
  public:
    enum Result
    {
        kResultUnknown = 0,
        kResultSuccess = 1,
        kResultFailure = 2,
    };

    WWWRestClient() = default;
    ~WWWRestClient() override;

    void Reset() override;
    bool StartGet() override;
    bool StartPost() override { return StartGet(); }
    bool IsDone() override;
    bool IsAvailable() override { return true; }
    void Poll() override;
    uint32_t GetStatusCode() override;
    const WWWRestHeaderMap& GetResponseHeaders() override;
    int32_t GetResult() const { return m_Result; }
    bool HasRequest() const { return m_WWW != nullptr; }

  protected:
    WWWRestHeaderMap& RequestHeaders() override { return m_RequestHeaders; }

  private:
    void ParseResponseIfPossible();
    void ReleaseRequest();
    void CheckOwningThread();

    WWW* m_WWW = nullptr;
    uint32_t m_StatusCode = 0;
    int32_t m_Result = kResultUnknown;
    WWWRestHeaderMap m_RequestHeaders;
    WWWRestHeaderMap m_ResponseHeaders;
#ifndef NDEBUG
    std::atomic<bool> m_HasOwner{false};
    pthread_t m_Owner{};
#endif
};

// Writes a body into a file: the path is prepared first (folders and an empty file), the file is
// opened for writing from its start at the first bytes, closed when the request ends.
class RestFileDownloader : public RestDownloader
{
  public:
    explicit RestFileDownloader(IRestDownloaderListener* listener = nullptr) : RestDownloader(listener) {}
    ~RestFileDownloader() override;

    virtual bool SetFilePath(const core::string& path);
    uint64_t OnData(const void* bytes, uint64_t length) override;
    void SetUserValue(uintptr_t value) override { m_UserValue = value; }
    void OnComplete() override;
    void OnFailed() override;
    uint64_t GetBytesWritten() const { return m_BytesWritten; }
    const core::string& GetFilePath() const { return m_FilePath; }

  private:
    void CloseFile();

    bool m_Prepared = false;
    bool m_Opened = false;
    bool m_OpenFailed = false;
    core::string m_FilePath;
    FileAccessor m_File;
    uintptr_t m_UserValue = 0;
    uint64_t m_BytesWritten = 0;
};

// A file download with a client of its own (the handler's download queue).
template <typename Client, typename HeaderMap> class WebFileDownloader : public RestFileDownloader
{
  public:
    WebFileDownloader() { m_Client.SetDownloader(this); }
    bool SetFilePath(const core::string& path) override
    {
        m_FileName = path;
        return RestFileDownloader::SetFilePath(path);
    }
    // The body (when not empty) becomes the post data; true when a request was created.
    bool Start()
    {
        if (!m_Body.empty())
            m_Client.SetPostData(m_Body.data(), m_Body.size());
        return m_Client.StartPost();
    }
    Client& GetClient() { return m_Client; }
    const core::string& GetFileName() const { return m_FileName; }
    void SetBody(const core::string& body) { m_Body = body; }

  private:
    Client m_Client;
    core::string m_FileName;
    core::string m_Body;
};
} // namespace CloudWebService
} // namespace TarvoEngine
