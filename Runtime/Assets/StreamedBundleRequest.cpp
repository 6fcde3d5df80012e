/*
 * Keeps the bundle downloads in progress in a ring of records around a sentinel, guarded by one
 * recursive mutex that also covers the reference counts. A record is created and linked, fed chunk
 * by chunk, then finished by the update step or by a wait, which unlinks it and drops the
 * registry's reference. The feeding and finishing threads meet only through the record's atomic
 * flags. Whoever drops the last reference destroys the record with its load operation.
 */
#include "Runtime/Assets/StreamedBundleRequest.h"

#include "Runtime/Assets/AssetBundleLoadOperation.h"
#include "Runtime/Assets/DownloadCache.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"

#include <chrono>
#include <thread>

namespace
{
Mutex g_RegistryMutex;
// The sentinel: previous and next point to itself when the registry is empty.
StreamedBundleRequest g_Sentinel{&g_Sentinel, &g_Sentinel, 0, {}, {}, {}, {}, {}, nullptr, nullptr, 0};

bool IsLinked(const StreamedBundleRequest* r)
{
    // Unlink clears both pointers and linked records form a closed ring, so a null next can only
    // mean unregistered.
    return r->next != nullptr;
}

void Unlink(StreamedBundleRequest* r)
{
    r->previous->next = r->next;
    r->next->previous = r->previous;
    r->previous = r->next = nullptr;
}

void Destroy(StreamedBundleRequest* r)
{
    if (r->operation != nullptr)
        r->operation->Release();
    r->operation = nullptr;
    if (r->owner != nullptr)
        r->owner->ReleaseVirtual();
    TARVO_DELETE(r, kMemFile);
}

void PublishFailure(StreamedBundleRequest* r)
{
    r->error = r->operation->GetErrorMessage();
    r->failed.store(true, std::memory_order_release);
}
// The download cache's key: the URL and the hash's bytes, least significant first.
core::string CacheKeyOf(const char* url, uint64_t cacheHashLow, uint64_t cacheHashHigh)
{
    uint8_t hash[16];
    for (int i = 0; i < 8; ++i)
    {
        // A low word of 0x0102 gives hash[0] = 0x02 and hash[1] = 0x01. Shifting keeps the key the
        // same whatever the machine's byte order.
        hash[i] = static_cast<uint8_t>(cacheHashLow >> (8 * i));
        hash[8 + i] = static_cast<uint8_t>(cacheHashHigh >> (8 * i));
    }
    return GetCacheEntryFolderName(url != nullptr ? url : "", hash);
}
} // namespace

// Builds the key as CreateStreamedBundleRequest does, so the answer holds for the entry such a
// record would use.
bool IsStreamedBundleCached(const char* url, uint64_t cacheHashLow, uint64_t cacheHashHigh)
{
    return !AssetBundleLoadFromStreamAsyncOperation::FindCommittedCacheFolder(
                CacheKeyOf(url, cacheHashLow, cacheHashHigh))
                .empty();
}

StreamedBundleRequest* CreateStreamedBundleRequest(const char* url, uint64_t cacheHashLow, uint64_t cacheHashHigh,
                                                   uint32_t expectedCRC, bool useCache)
{
    StreamedBundleRequest* r = TARVO_NEW(StreamedBundleRequest, kMemFile)();
    r->previous = r->next = nullptr;
    r->referenceCount = 0;
    r->owner = nullptr;
    r->operation = new AssetBundleLoadFromStreamAsyncOperation(url != nullptr ? url : "");
    if (useCache)
        r->operation->SetCacheKey(CacheKeyOf(url, cacheHashLow, cacheHashHigh));
    r->operation->SetExpectedCRC(expectedCRC);
    // The record is complete before it is linked, because the update step can reach it as soon as
    // the lock is free.
    Mutex::AutoLock lock(g_RegistryMutex);
    ++r->referenceCount;
    r->previous = g_Sentinel.previous;
    r->next = &g_Sentinel;
    g_Sentinel.previous->next = r;
    g_Sentinel.previous = r;
    return r;
}

void RetainStreamedBundleRequest(StreamedBundleRequest* r)
{
    Mutex::AutoLock lock(g_RegistryMutex);
    ++r->referenceCount;
}

void SetStreamedBundleRequestOwner(StreamedBundleRequest* r, ThreadSharedObject* owner)
{
    // Retaining the new owner first keeps it alive when it is also the previous one.
    if (owner != nullptr)
        owner->Retain();
    if (r->owner != nullptr)
        r->owner->ReleaseVirtual();
    r->owner = owner;
}

void ReleaseStreamedBundleRequest(StreamedBundleRequest* r)
{
    {
        Mutex::AutoLock lock(g_RegistryMutex);
        if (--r->referenceCount > 0)
            return;
        // Finishing and clean-up unlink before they release, so this serves a last release of a
        // record that is still registered.
        if (IsLinked(r))
            Unlink(r);
    }
    Destroy(r);
}

void FeedStreamedBundleRequest(StreamedBundleRequest* r, const void* bytes, uint64_t length, bool last)
{
    if (r->operation == nullptr)
        return;
    r->bytesFed += length;
    // Later chunks still go to the operation, which refuses them once it failed.
    if (!r->operation->FeedData(bytes, length) && !r->failed.load(std::memory_order_relaxed))
        PublishFailure(r);
    // Set after the last chunk was handed over, so a thread that sees complete also sees the
    // effects of that feeding.
    if (last)
        r->complete.store(true, std::memory_order_release);
}

bool StreamedBundleRequestIsDone(StreamedBundleRequest* r)
{
    return r->failed.load(std::memory_order_acquire) ||
           (r->complete.load(std::memory_order_acquire) && r->finished.load(std::memory_order_acquire));
}

bool StreamedBundleRequestHasBundle(StreamedBundleRequest* r)
{
    return r->hasBundle.load(std::memory_order_acquire);
}

bool StreamedBundleRequestCacheEntryGone(StreamedBundleRequest* r)
{
    return r->failed.load(std::memory_order_acquire) && r->operation != nullptr &&
           r->operation->GetResultCode() == kAssetBundleLoadCacheEntryGone;
}

core::string GetStreamedBundleRequestError(StreamedBundleRequest* r)
{
    return r->failed.load(std::memory_order_acquire) ? r->error : core::string();
}

AssetBundle* GetStreamedBundle(StreamedBundleRequest* r)
{
    return r->operation != nullptr ? r->operation->GetAssetBundle() : nullptr;
}

void SetStreamedBundlePriority(StreamedBundleRequest* r, int priority)
{
    if (r->operation != nullptr)
        r->operation->SetPriority(priority);
}

void FinishStreamedBundleRequest(StreamedBundleRequest* r)
{
    // A failed record does not get finished set and may pass here again; the IsLinked test below
    // keeps its registry reference from being dropped twice.
    if (r->operation == nullptr || r->finished.load(std::memory_order_relaxed))
        return;
    bool failed = r->failed.load(std::memory_order_acquire);
    if (!failed && !r->complete.load(std::memory_order_acquire))
        return;
    // The conversion ends and the bundle is queued on the main thread.
    if (!failed && !r->operation->FinishData())
    {
        PublishFailure(r);
        failed = true;
    }
    if (!failed)
    {
        // Stored before finished, so a reader that sees the record done also sees whether it has a
        // bundle.
        r->hasBundle.store(true, std::memory_order_release);
        r->finished.store(true, std::memory_order_release);
    }
    // A failed record leaves the registry too (its holder keeps it), or failures would pile up
    // until the end of the process.
    bool release = false;
    {
        Mutex::AutoLock lock(g_RegistryMutex);
        if (IsLinked(r))
        {
            Unlink(r);
            release = true;
        }
    }
    // This may destroy the record, so nothing may touch it afterwards unless the caller holds a
    // reference.
    if (release)
        ReleaseStreamedBundleRequest(r);
}

void UpdateStreamedBundleRequests()
{
    Mutex::AutoLock lock(g_RegistryMutex);
    for (StreamedBundleRequest* r = g_Sentinel.next; r != &g_Sentinel;)
    {
        // Read first, because finishing can unlink and destroy r.
        StreamedBundleRequest* next = r->next;
        // Holders keep the record alive while the registry's reference goes (the mutex is recursive).
        FinishStreamedBundleRequest(r);
        r = next;
    }
}

void WaitStreamedBundleRequest(StreamedBundleRequest* r)
{
    // A failure ends the wait too. The bytes must arrive from another thread, since this one
    // sleeps.
    while (!r->complete.load(std::memory_order_acquire) && !r->failed.load(std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    FinishStreamedBundleRequest(r);
}

size_t CountStreamedBundleRequests()
{
    Mutex::AutoLock lock(g_RegistryMutex);
    size_t count = 0;
    for (const StreamedBundleRequest* r = g_Sentinel.next; r != &g_Sentinel; r = r->next)
        ++count;
    return count;
}

// Moves the whole ring to a local sentinel under one lock, then releases the records one at a
// time.
void CleanupStreamedBundleRequests()
{
    StreamedBundleRequest detached{&detached, &detached, 0, {}, {}, {}, {}, {}, nullptr, nullptr, 0};
    {
        Mutex::AutoLock lock(g_RegistryMutex);
        // With an empty ring, detached.next would be the global sentinel, and the loop below would
        // release it like a record.
        if (g_Sentinel.next == &g_Sentinel)
            return;
        detached.next = g_Sentinel.next;
        detached.previous = g_Sentinel.previous;
        detached.next->previous = &detached;
        detached.previous->next = &detached;
        g_Sentinel.next = g_Sentinel.previous = &g_Sentinel;
    }
    for (StreamedBundleRequest* r = detached.next; r != &detached;)
    {
        StreamedBundleRequest* next = r->next;
        {
            Mutex::AutoLock lock(g_RegistryMutex);
            // Clears the links, so a record that a holder keeps does not point at the local
            // sentinel after the return.
            Unlink(r);
        }
        ReleaseStreamedBundleRequest(r);
        r = next;
    }
}
