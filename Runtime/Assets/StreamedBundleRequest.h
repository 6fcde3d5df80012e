#pragma once
// Asset bundles decoded while their download streams in. A web request whose data turns out to be
// a bundle archive makes one request record, feeds it every new range of downloaded bytes (from the
// thread that delivers them) and asks it for the bundle. Records sit in one registry under a mutex;
// the web-requests player-loop step finishes, on the main thread, every record whose last bytes
// have arrived (the load operation's conversion is completed there), and only then is a record done.
// A failed record is done at once; the next step takes it out of the registry (its holder keeps it).
#include "Runtime/Core/Strings/String.h"

#include <atomic>
#include <cstdint>

class AssetBundle;
class AssetBundleLoadFromStreamAsyncOperation;
class ThreadSharedObject;

struct StreamedBundleRequest
{
    StreamedBundleRequest* previous;
    StreamedBundleRequest* next;
    int32_t referenceCount; // the registry's 1 plus one per holder; under the registry mutex
    // complete and failed are written by the feeding thread, finished by the finishing one; the
    // error text is published before failed (release), read after it (acquire).
    std::atomic<bool> finished;
    std::atomic<bool> complete;
    std::atomic<bool> failed;
    std::atomic<bool> hasBundle;
    core::string error;
    ThreadSharedObject* owner; // the web request it was made for (a reference), or null
    AssetBundleLoadFromStreamAsyncOperation* operation;
    uint64_t bytesFed;
};

// A registered record (count 1, the registry's) whose load operation reads the bundle at `url`; with
// `useCache` the download cache keeps it under the URL and the 128-bit hash. A CRC of 0 is not
// checked. The caller retains it for itself.
StreamedBundleRequest* CreateStreamedBundleRequest(const char* url, uint64_t cacheHashLow, uint64_t cacheHashHigh,
                                                   uint32_t expectedCRC, bool useCache);
// Whether the download cache already holds the bundle a cached download of `url` at that hash
// would store: such a record is fed its end alone and opens the cache's copy.
bool IsStreamedBundleCached(const char* url, uint64_t cacheHashLow, uint64_t cacheHashHigh);
void RetainStreamedBundleRequest(StreamedBundleRequest* request);
// Keeps a reference to the owner (made with a plain new-expression) until the record is destroyed;
// a previous owner is released.
void SetStreamedBundleRequestOwner(StreamedBundleRequest* request, ThreadSharedObject* owner);
// The last release unlinks and destroys the record (the load operation with it).
void ReleaseStreamedBundleRequest(StreamedBundleRequest* request);
// One thread feeds a record, in order; `last` marks the end of the download.
void FeedStreamedBundleRequest(StreamedBundleRequest* request, const void* bytes, uint64_t length, bool last);
// Failed, or complete and finished.
bool StreamedBundleRequestIsDone(StreamedBundleRequest* request);
bool StreamedBundleRequestHasBundle(StreamedBundleRequest* request);
// Failed because the download cache's copy it was to open had gone (a web request downloads again).
bool StreamedBundleRequestCacheEntryGone(StreamedBundleRequest* request);
// The error text of a failed record (empty otherwise).
core::string GetStreamedBundleRequestError(StreamedBundleRequest* request);
// The operation's bundle once the preload queue has made it; null before and without one.
AssetBundle* GetStreamedBundle(StreamedBundleRequest* request);
void SetStreamedBundlePriority(StreamedBundleRequest* request, int priority);
// The player-loop step: finishes every complete record (main thread).
void UpdateStreamedBundleRequests();
// Sleeps in 1 ms steps until the last bytes arrived, then finishes the record (main thread).
void WaitStreamedBundleRequest(StreamedBundleRequest* request);
void FinishStreamedBundleRequest(StreamedBundleRequest* request);
// Records in the registry (diagnostics).
size_t CountStreamedBundleRequests();
// Releases the registry's reference of every record still registered (engine clean-up).
void CleanupStreamedBundleRequests();
