#pragma once
// The engine's one-shot web request: fetches one URL (optionally posting a body with request
// headers), keeps the whole response in memory and answers polling questions (done, progress,
// error, data, headers). A response that turns out to be an asset-bundle archive feeds a streamed
// bundle record instead of waiting to be read. The transport is the derived class (ConnectionWWW,
// over the URL connection layer); it calls FeedStreamData from its worker thread. Reference counted:
// the creator holds the first reference, a coroutine wait one more.
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Web/URLConnectionRequest.h"

#include <atomic>
#include <cstdint>
#include <vector>

struct StreamedBundleRequest;
class Object;

class WWW
{
  public:
    enum Type
    {
        kTypePlain = 1,
        kTypeCached = 2,
    };

    // Creates the platform request (one reference) and starts it. A URL starting with exactly
    // "http" also sends "X-Tarvo-Version" (replacing a caller's value of that exact name).
    static WWW* Create(const char* url, const void* body, int32_t bodyLength, const WWWHeaders& headers, bool cached,
                       uint64_t cacheHashLow, uint64_t cacheHashHigh, uint32_t crc);
    // The headers Create sends for a URL.
    static WWWHeaders RequestHeadersFor(const char* url, const WWWHeaders& headers);
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    // Drops the caller's reference. With `cancel` the transfer is cancelled now and the release
    // (which may wait for the worker to let go) runs on a job; otherwise released here.
    static void Destroy(WWW* www, bool cancel);

    virtual const uint8_t* GetData() = 0;
    virtual const uint8_t* GetPartialData() = 0;
    virtual int32_t GetSize() = 0;
    virtual int32_t GetPartialSize() = 0;
    virtual double GetETA() = 0;
    // Keeps the data pointer and size stable (the transport may be appending).
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual void Cancel() = 0;
    virtual bool IsDone();
    virtual float GetProgress() = 0;
    virtual float GetUploadProgress() = 0;
    // Null without an error. The pointer stays valid while the request lives.
    virtual const char* GetError();
    virtual void SetError(const core::string& error);
    virtual const char* GetUrl() = 0;
    virtual core::string GetResponseHeaders();
    virtual bool IsContentComplete() = 0;
    virtual void BlockUntilDone() = 0;
    virtual int32_t GetType() = 0;
    StreamedBundleRequest* GetStreamRecord() const { return m_StreamRecord.load(std::memory_order_acquire); }
    virtual bool IsCached();
    int32_t GetPriority() const { return m_Priority.load(); }
    virtual void SetPriority(int32_t priority);
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* data) { m_UserData = data; }
    virtual bool IsDownloadingDone() = 0;
    // A request whose download-cache copy went before it was opened goes on without it (main
    // thread): one the cache served starts its transfer, one that downloaded the bundle converts
    // its own bytes once they are all in. Cancelled, or failed, the failure stands.
    virtual bool CanRestartWithoutCache() const { return false; }
    virtual bool RestartWithoutCache() { return false; }
    virtual ~WWW();
    virtual void FeedStreamData(bool finished) = 0;

    // The bytes received so far copied under the data lock.
    std::vector<uint8_t> CopyData();

  protected:
    WWW(bool cached, uint64_t cacheHashLow, uint64_t cacheHashHigh, uint32_t crc);
    // The shared asset-bundle detection and feeding (transport thread).
    void FeedStreamDataImpl(bool finished);
    // Creates the request's bundle record (transport thread, or the constructor of a request the
    // download cache serves).
    void AttachStreamRecord();
    // Drops the record and restarts the request when the record's cache copy went (IsDone's poll).
    bool RestartedForGoneCacheEntry(StreamedBundleRequest* record);
    // The record is dropped: the next bytes are looked at again and make a new one.
    void DetachStreamRecord();

    std::atomic<StreamedBundleRequest*> m_StreamRecord{nullptr};
    bool m_StreamDetectionDone = false; // transport thread
    int32_t m_FedBytes = 0;             // transport thread
    void* m_UserData = nullptr;
    core::string m_Error;
    Mutex m_ErrorMutex;
    bool m_Cached;
    uint64_t m_CacheHash[2];
    uint32_t m_CRC;
    std::atomic<int32_t> m_Priority{2};
    core::string m_ResponseHeaders;
    std::atomic<int32_t> m_RefCount{1};
};

// remaining / rate, where rate = received / max(now - start, 0.1 s); infinite with nothing received.
double EstimateRemainingSeconds(int32_t received, int32_t expected, double startTime);

// A coroutine that yielded a request: `continueFunction` (context, coroutine) runs once the request
// is done, then `cleanup` (coroutine). A wait whose context dies, or whose coroutine `orphaned`
// reports lost, cancels the request and is not resumed. Main thread.
void WaitForWWWInCoroutine(WWW* www, int (*continueFunction)(Object*, void*), Object* context, void* coroutine,
                           void (*cleanup)(void*), bool (*orphaned)(void*));

// Requests alive (tests check it returns to zero).
int32_t GetLiveWWWCount();
