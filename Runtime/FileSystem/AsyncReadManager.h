#pragma once
// File reads on the background read thread (queued) or at once on the caller's thread, with a
// cache of ten open files (least recently used replaced).
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Threads/PlatformSemaphore.h"
#include "Runtime/FileSystem/FileIdentity.h"

#include <atomic>
#include <cstdint>

enum AsyncReadStatus : int
{
    ReadDone = 0,
    ReadQueued = 1,
    ReadFailed = 2,
    ReadIdle = 3,
};

// Owned by the requester, which keeps it alive until the read finished.
struct AsyncReadRequest
{
    AsyncReadRequest() { CreateDispatchSemaphore(&completion); }
    ~AsyncReadRequest() { DestroyDispatchSemaphore(&completion); }
    AsyncReadRequest(const AsyncReadRequest&) = delete;
    AsyncReadRequest& operator=(const AsyncReadRequest&) = delete;

    core::string fileName;
    // The file the requester opened, when known: a cached handle of another file of that name is
    // not used, and a path that now names another file fails the read (logged) instead of
    // returning that file's bytes at the requester's offsets.
    FileIdentity fileIdentity;
    void* buffer = nullptr;
    uint64_t size = 0;
    uint64_t offset = 0;
    std::atomic<int> status{ReadIdle};
    // Non-zero: the worker fails the request without touching the file.
    std::atomic<int> cancelled{0};
    void* userData = nullptr;
    // A thread is blocked in Wait on this request; completion signals the semaphore.
    std::atomic<bool> waiter{false};
    PlatformSemaphore completion;
};

class AsyncReadManager
{
  public:
    AsyncReadManager();
    ~AsyncReadManager();
    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    void Request(AsyncReadRequest& request);
    // Blocks until the request is no longer queued.
    void Wait(AsyncReadRequest& request);
    void ReadNow(AsyncReadRequest& request);
    // Reads a queued request on the caller's thread when the read thread has not taken it yet
    // (a busy machine may not run the read thread for a while); else waits for it like Wait.
    void ReadNowOrWait(AsyncReadRequest& request);
    void CloseFile(const char* path);

    static constexpr int kOpenFileCount = 10;
    // Inspection of the open-file cache.
    bool IsFileOpen(const char* path);
    int GetOpenFileCount();

  private:
    struct Impl;
    Impl* m_Impl;
};

// Creates the shared manager unless it exists; safe to call from several threads at once.
void CreateAsyncReadManager();
// Stops the read thread. Requests it did not take any more end ReadFailed and their waiters wake.
// Not to be called while another thread still uses the manager.
void DestroyAsyncReadManager();
AsyncReadManager* GetAsyncReadManager();
