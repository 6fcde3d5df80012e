#pragma once
// The web request over the URL connection layer: owns its download buffer, its upload handler
// (when a body is posted), the response status and one URLConnectionRequest. The two handler
// subclasses keep the request's progress, estimate and bundle feeding up to date from the
// connection's worker thread.
#include "Runtime/Web/WebRequestBase.h"

#include <memory>

class ConnectionWWW;

class ConnectionWWWDownloadBuffer : public DownloadHandlerBuffer
{
  public:
    explicit ConnectionWWWDownloadBuffer(ConnectionWWW* owner) : m_Owner(owner) {}
    uint64_t ReceiveData(const void* bytes, uint64_t length) override;
    void CompleteContent() override;

  private:
    ConnectionWWW* m_Owner;
};

class ConnectionWWWUploadHandler : public UploadHandlerRaw
{
  public:
    ConnectionWWWUploadHandler(ConnectionWWW* owner, const void* bytes, uint64_t length)
        : UploadHandlerRaw(bytes, length), m_Owner(owner)
    {
    }
    void OnBodySent(uint64_t totalSent) override;

  private:
    ConnectionWWW* m_Owner;
};

class ConnectionWWW : public WWW
{
  public:
    ConnectionWWW(const char* url, const void* body, int32_t bodyLength, const WWWHeaders& headers, bool cached,
                  uint64_t cacheHashLow, uint64_t cacheHashHigh, uint32_t crc);
    ~ConnectionWWW() override;

    const uint8_t* GetData() override { return m_DownloadBuffer->GetData(); }
    const uint8_t* GetPartialData() override { return m_DownloadBuffer->GetData(); }
    int32_t GetSize() override { return static_cast<int32_t>(m_DownloadBuffer->GetDataSize()); }
    int32_t GetPartialSize() override { return static_cast<int32_t>(m_DownloadBuffer->GetDataSize()); }
    double GetETA() override;
    void LockPartialData() override { m_DownloadBuffer->LockData(); }
    void UnlockPartialData() override { m_DownloadBuffer->UnlockData(); }
    void Cancel() override { m_Connection->Cancel(); }
    float GetProgress() override { return m_DownloadBuffer->GetProgress(); }
    float GetUploadProgress() override;
    const char* GetError() override;
    const char* GetUrl() override { return m_Url.c_str(); }
    core::string GetResponseHeaders() override { return m_Status.FormatHeaders(); }
    bool IsContentComplete() override { return m_DownloadBuffer->IsDone(); }
    void BlockUntilDone() override;
    int32_t GetType() override { return m_Cached ? kTypeCached : kTypePlain; }
    bool IsDownloadingDone() override;
    bool CanRestartWithoutCache() const override;
    bool RestartWithoutCache() override;
    void FeedStreamData(bool finished) override { FeedStreamDataImpl(finished); }
    uint64_t GetExpectedLength() const { return m_DownloadBuffer->GetExpectedLength(); }
    uint64_t GetReservedBytes() const { return m_DownloadBuffer->GetCapacity(); }
    int64_t GetStatusCode() const { return m_Status.GetStatusCode(); }
    int GetErrorCode() const { return m_Connection->GetErrorCode(); }

  private:
    friend class ConnectionWWWDownloadBuffer;
    friend class ConnectionWWWUploadHandler;

    ConnectionWWWUploadHandler* m_UploadHandler = nullptr;
    ConnectionWWWDownloadBuffer* m_DownloadBuffer = nullptr;
    StatusHelper m_Status;
    core::string m_Url;
    std::unique_ptr<URLConnectionRequest> m_Connection;
    double m_StartTime;
    std::atomic<double> m_ETA{0};
    std::atomic<double> m_UploadProgress{0};
    std::atomic<bool> m_DownloadStarted{false};
    bool m_FromCache = false;     // served from the download cache, nothing fetched
    WWWHeaders m_CacheHitHeaders; // what a restart of a request served from the cache sends
    Mutex m_ConnectionErrorMutex;
    core::string m_ConnectionError; // the connection's message, kept for the pointer GetError returns
};
