#pragma once
// The two ends of a web request's body and its response status. A download handler receives the
// response body chunk by chunk on a network thread; an upload handler supplies the request body;
// a status helper holds the status code and the header map. Both handlers are reference-counted
// (the request and the connection layer each hold one). Everything a network thread writes is
// atomic or under a lock, so the main thread may poll at any time.
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

// Bytes reserved up front at most, whatever length a server announces; the buffer grows as data
// really arrives.
constexpr uint64_t kMaxDownloadReserve = 64ull << 20;

class DownloadHandler
{
  public:
    virtual ~DownloadHandler() = default;
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    virtual uint64_t ReceiveData(const void* bytes, uint64_t length) = 0;
    virtual void OnContentLength(uint64_t length) = 0;
    virtual void CompleteContent() = 0;
    // The data pointer is stable only between LockData and UnlockData.
    virtual const uint8_t* GetData() const = 0;
    virtual uint64_t GetExpectedLength() const = 0;
    virtual uint64_t GetDataSize() const = 0;
    virtual float GetProgress() const = 0;
    virtual void LockData() const {}
    virtual void UnlockData() const {}
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }

    std::atomic<bool> m_HeadersReceived{false};

  protected:
    std::atomic<bool> m_Done{false};
    std::atomic<int32_t> m_RefCount{1};
    std::atomic<uint64_t> m_TotalReceived{0};
};

// The whole body in memory, under its own lock.
class DownloadHandlerBuffer : public DownloadHandler
{
  public:
    uint64_t ReceiveData(const void* bytes, uint64_t length) override;
    // Reserves min(length, kMaxDownloadReserve) (never shrinks); progress measures against the
    // announced length itself.
    void OnContentLength(uint64_t length) override;
    void CompleteContent() override { m_Done.store(true, std::memory_order_release); }
    const uint8_t* GetData() const override { return m_Buffer.data(); }
    // The announced length, or the capacity when none was announced.
    uint64_t GetExpectedLength() const override;
    uint64_t GetDataSize() const override;
    // 1 when done; else 0 with nothing expected; else received / expected, at most 1.
    float GetProgress() const override;
    void LockData() const override { m_BufferMutex.Lock(); }
    void UnlockData() const override { m_BufferMutex.Unlock(); }
    // A copy of the body so far, taken under the lock.
    std::vector<uint8_t> CopyData() const;
    uint64_t GetCapacity() const;

  private:
    mutable Mutex m_BufferMutex;
    std::vector<uint8_t> m_Buffer;
    uint64_t m_AnnouncedLength = 0; // under the lock
};

class UploadHandler
{
  public:
    virtual ~UploadHandler() = default;
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    virtual void Rewind() = 0;
    // Returns the bytes copied, 0 at the end, kUploadReadFailed without a body.
    virtual uint64_t Read(void* destination, uint64_t elementSize, uint64_t elementCount) = 0;
    virtual uint64_t GetRemaining() const = 0;
    virtual const uint8_t* GetData() const = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual float GetProgress() const = 0;
    virtual void OnBodySent(uint64_t) {}

  protected:
    std::atomic<int32_t> m_RefCount{1};
};

constexpr uint64_t kUploadReadFailed = 0xFFFFFFFFull;

// A private copy of the body. Read runs on the thread that starts the request.
class UploadHandlerRaw : public UploadHandler
{
  public:
    UploadHandlerRaw(const void* bytes, uint64_t length);
    ~UploadHandlerRaw() override;
    void Rewind() override { m_Position = 0; }
    uint64_t Read(void* destination, uint64_t elementSize, uint64_t elementCount) override;
    uint64_t GetRemaining() const override { return m_Position >= m_Length ? 0 : m_Length - m_Position; }
    const uint8_t* GetData() const override { return m_Data; }
    uint64_t GetPosition() const override { return m_Position; }
    float GetProgress() const override;

  protected:
    uint8_t* m_Data = nullptr;
    uint64_t m_Length = 0;
    uint64_t m_Position = 0;
};

// Header names compare byte by byte with A-Z folded to lower case; the first spelling is kept.
struct FoldedHeaderNameLess
{
    bool operator()(const core::string& a, const core::string& b) const;
};
typedef std::map<core::string, core::string, FoldedHeaderNameLess> ResponseHeaderMap;

// Not present: inserted. Present: replaced, or with `replace` false "," and the value appended.
void AddResponseHeader(ResponseHeaderMap& map, const core::string& name, const core::string& value, bool replace);
// "Name: value" lines ending at CR or LF; lines without ':' are skipped; repeated names join.
void ParseResponseHeaders(ResponseHeaderMap& map, const char* text);
// "name: value\r\n" per entry in map order.
core::string FormatResponseHeaders(const ResponseHeaderMap& map);

// One response's status code and headers (written on a network thread, read on the main one).
class StatusHelper
{
  public:
    virtual ~StatusHelper() = default;
    virtual int64_t GetStatusCode() const { return m_StatusCode.load(std::memory_order_acquire); }
    virtual int SetStatusCode(int64_t code)
    {
        m_StatusCode.store(code, std::memory_order_release);
        return 0;
    }
    virtual bool IsError() const { return GetStatusCode() >= 400; }
    virtual bool IsFinal() const
    {
        const int64_t code = GetStatusCode();
        return !IsRedirect() && code != 100 && code != 101;
    }
    virtual bool IsRedirect() const
    {
        const int64_t code = GetStatusCode();
        return code >= 300 && code <= 308 && code != 304 && code != 306;
    }
    void ParseHeaders(const char* text);
    core::string FormatHeaders() const;
    ResponseHeaderMap CopyHeaders() const;

  private:
    std::atomic<int64_t> m_StatusCode{0};
    mutable Mutex m_HeadersMutex;
    ResponseHeaderMap m_Headers;
};
