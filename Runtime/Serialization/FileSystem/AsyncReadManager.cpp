/*
 * Serves file reads from one worker thread. Request queues a pointer and raises a semaphore; the
 * worker takes the whole queue at once, reads each entry through a small cache of open files and
 * publishes a final status that Wait sleeps on. ReadNow uses the same cache on the calling thread.
 * One mutex guards the queue, the quit flag and the waiter count, another the cache, and the two
 * are never held together.
 */
#include "Runtime/Serialization/FileSystem/AsyncReadManager.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#include <pthread.h>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Serialization/FileSystem/FileEntry.h"

namespace
{
// Keeps recently used files open; the least recently used one gives up its slot. A closed slot has
// stamp 0 and the counter is raised before use, so free slots are chosen before open ones.
struct OpenFileCache
{
    struct Entry
    {
        FileAccessor accessor;
        std::string path;
        uint32_t stamp = 0;
        bool open = false;
    };
    Entry entries[AsyncReadManager::kOpenFileCount];
    uint32_t counter = 0;

    void CloseEntry(Entry& e)
    {
        if (e.open)
            e.accessor.Close();
        e.open = false;
        e.path.clear();
        e.stamp = 0;
    }

    FileAccessor* Open(const std::string& path)
    {
        ++counter;
        for (Entry& e : entries)
            if (e.open && e.path == path)
            {
                e.stamp = counter;
                return &e.accessor;
            }
        Entry* oldest = &entries[0];
        for (Entry& e : entries)
            if (e.stamp < oldest->stamp)
                oldest = &e;
        CloseEntry(*oldest);
        if (!oldest->accessor.Open(path.c_str(), kFileOpenRead))
        {
            std::string message = "Could not open file " + path + " for read";
            ErrorString(message.c_str());
            oldest->accessor.Close();
            return nullptr;
        }
        oldest->open = true;
        oldest->stamp = counter;
        oldest->path = path;
        return &oldest->accessor;
    }
};

AsyncReadManager* g_AsyncReadManager = nullptr;
}

struct AsyncReadManager::Impl
{
    std::mutex queueMutex;
    std::condition_variable completed;
    std::condition_variable noWaiters;
    // Threads asleep inside Wait; the destructor may not free the mutex until this is 0.
    int waiters = 0;
    std::vector<AsyncReadRequest*> queue;
    std::counting_semaphore<> work{0};
    bool quit = false;
    std::thread worker;
    std::mutex fileMutex;
    OpenFileCache cache;

    void Complete(AsyncReadRequest& request, AsyncReadStatus status)
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        request.status.store(status, std::memory_order_release);
        if (request.waiter)
            completed.notify_all();
    }

    // Under the file mutex.
    bool ReadLocked(AsyncReadRequest& request)
    {
        FileAccessor* file = cache.Open(request.fileName);
        if (!file)
            return false;
        // A short read is a failure: 60 bytes got for a size of 100 gives false.
        uint64_t got = 0;
        return file->ReadAt(request.offset, request.size, request.buffer, &got) && got == request.size;
    }

    void ThreadMain()
    {
        // Linux allows 15 characters in a thread name, which this fills exactly.
        pthread_setname_np(pthread_self(), "AsyncReadManage");
        std::vector<AsyncReadRequest*> batch;
        batch.reserve(16);
        for (;;)
        {
            work.acquire();
            {
                std::lock_guard<std::mutex> lock(queueMutex);
                if (quit)
                    break;
                // Takes the whole queue and leaves the empty batch in its place, with its storage.
                // Three requests queued before the worker wakes are served in one pass, and the
                // two remaining semaphore counts wake it to empty batches.
                batch.swap(queue);
            }
            for (AsyncReadRequest* request : batch)
            {
                // Cancelling works up to this point; once the read has begun it runs to its end.
                if (request->cancelled.load() != 0)
                {
                    Complete(*request, ReadFailed);
                    continue;
                }
                bool ok;
                {
                    // Locked for each request rather than for the batch, so ReadNow and CloseFile
                    // can get in between reads.
                    std::lock_guard<std::mutex> lock(fileMutex);
                    ok = ReadLocked(*request);
                }
                Complete(*request, ok ? ReadDone : ReadFailed);
            }
            batch.clear();
        }
    }
};

AsyncReadManager::AsyncReadManager() : m_Impl(TARVO_NEW(Impl, kMemFile)())
{
    m_Impl->queue.reserve(16);
    m_Impl->worker = std::thread([this] { m_Impl->ThreadMain(); });
}

AsyncReadManager::~AsyncReadManager()
{
    {
        std::lock_guard<std::mutex> lock(m_Impl->queueMutex);
        m_Impl->quit = true;
    }
    // Wakes a worker asleep on an empty queue. A batch it has already taken is finished before it
    // sees the quit flag.
    m_Impl->work.release();
    m_Impl->worker.join();
    // Whatever the worker did not take is failed, so no requester waits forever.
    std::vector<AsyncReadRequest*> left;
    {
        std::lock_guard<std::mutex> lock(m_Impl->queueMutex);
        left.swap(m_Impl->queue);
    }
    {
        std::unique_lock<std::mutex> lock(m_Impl->queueMutex);
        for (AsyncReadRequest* request : left)
            request->status.store(ReadFailed, std::memory_order_release);
        m_Impl->completed.notify_all();
        // Waiters leave before the lock they wait on goes away.
        m_Impl->noWaiters.wait(lock, [this] { return m_Impl->waiters == 0; });
    }
    {
        std::lock_guard<std::mutex> lock(m_Impl->fileMutex);
        for (auto& e : m_Impl->cache.entries)
            m_Impl->cache.CloseEntry(e);
    }
    TARVO_DELETE(m_Impl, kMemFile);
}

// The queue holds only the address, so the request and its buffer must stay alive until the read
// has completed.
void AsyncReadManager::Request(AsyncReadRequest& request)
{
    {
        std::lock_guard<std::mutex> lock(m_Impl->queueMutex);
        if (m_Impl->quit)
        {
            request.status.store(ReadFailed, std::memory_order_release);
            return;
        }
        request.status.store(ReadQueued, std::memory_order_release);
        m_Impl->queue.push_back(&request);
    }
    m_Impl->work.release();
}

void AsyncReadManager::Wait(AsyncReadRequest& request)
{
    if (request.status.load(std::memory_order_acquire) != ReadQueued)
        return;
    std::unique_lock<std::mutex> lock(m_Impl->queueMutex);
    // Set under the mutex that Complete takes to store the status and test this flag, so either
    // the status is seen here or the notification is sent.
    request.waiter = true;
    ++m_Impl->waiters;
    m_Impl->completed.wait(lock, [&] { return request.status.load(std::memory_order_acquire) != ReadQueued; });
    request.waiter = false;
    if (--m_Impl->waiters == 0)
        m_Impl->noWaiters.notify_all();
}

// Blocks while the worker has a read in progress, then reads on the calling thread; the cancelled
// mark is not looked at.
void AsyncReadManager::ReadNow(AsyncReadRequest& request)
{
    std::lock_guard<std::mutex> lock(m_Impl->fileMutex);
    const bool ok = m_Impl->ReadLocked(request);
    request.status.store(ok ? ReadDone : ReadFailed, std::memory_order_release);
}

// A later read of the path opens the file again.
void AsyncReadManager::CloseFile(const char* path)
{
    std::lock_guard<std::mutex> lock(m_Impl->fileMutex);
    for (auto& e : m_Impl->cache.entries)
        if (e.open && e.path == path)
            m_Impl->cache.CloseEntry(e);
}

bool AsyncReadManager::IsFileOpen(const char* path)
{
    std::lock_guard<std::mutex> lock(m_Impl->fileMutex);
    for (auto& e : m_Impl->cache.entries)
        if (e.open && e.path == path)
            return true;
    return false;
}

int AsyncReadManager::GetOpenFileCount()
{
    std::lock_guard<std::mutex> lock(m_Impl->fileMutex);
    int n = 0;
    for (auto& e : m_Impl->cache.entries)
        n += e.open ? 1 : 0;
    return n;
}

void CreateAsyncReadManager()
{
    if (!g_AsyncReadManager)
        g_AsyncReadManager = TARVO_NEW(AsyncReadManager, kMemFile)();
}

// Deleting joins the worker and fails what is still queued.
void DestroyAsyncReadManager()
{
    TARVO_DELETE(g_AsyncReadManager, kMemFile);
    g_AsyncReadManager = nullptr;
}

AsyncReadManager* GetAsyncReadManager()
{
    return g_AsyncReadManager;
}
