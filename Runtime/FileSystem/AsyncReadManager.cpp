#include "Runtime/FileSystem/AsyncReadManager.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/SpinWait.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/FileSystem/FileEntry.h"

#include <algorithm>
#include <chrono>
#include <mutex>

namespace
{
std::atomic<AsyncReadManager*> g_AsyncReadManager{nullptr};
// Serialises creation and destruction of the shared manager.
std::mutex g_AsyncReadManagerCreation;
} // namespace

struct AsyncReadManager::Impl
{
    struct OpenFileCache
    {
        struct Entry
        {
            FileAccessor accessor;
            core::string path{kMemFile};
            FileIdentity identity;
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
            e.identity = FileIdentity();
            e.stamp = 0;
        }

        // A handle of the file named path; with a known identity, only a handle of that very file.
        FileAccessor* Open(const core::string& path, const FileIdentity& expected)
        {
            ++counter;
            for (Entry& e : entries)
                if (e.open && e.path == path && (!expected.IsKnown() || e.identity == expected))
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
                core::string message = core::string("Could not open file ") + path + " for read";
                ErrorString(message.c_str());
                oldest->accessor.Close();
                return nullptr;
            }
            FileIdentity opened;
            oldest->accessor.GetIdentity(opened);
            if (expected.IsKnown() && !(opened == expected))
            {
                // The name now leads to another file: its bytes at the old file's offsets would be
                // garbage to the reader.
                core::string message =
                    core::string("The file '") + path + "' was replaced while it was open; the read fails";
                ErrorString(message.c_str());
                oldest->accessor.Close();
                return nullptr;
            }
            oldest->open = true;
            oldest->stamp = counter;
            oldest->path = path;
            oldest->identity = opened;
            return &oldest->accessor;
        }
    };

    Mutex queueMutex;
    dynamic_array<AsyncReadRequest*> queue{kMemFile};
    PlatformSemaphore work;
    bool quit = false;
    // Under the queue mutex: the read thread sleeps on work and must be signalled.
    bool sleeping = false;
    // The queue is not empty (read without the lock while the read thread spins).
    std::atomic<bool> hasWork{false};
    Thread worker;
    Mutex fileMutex;
    OpenFileCache cache;

    // Under the queue mutex.
    // Once the status is stored, a requester that does not wait may free the request: nothing of
    // it is touched afterwards unless a waiter is blocked on it.
    static void CompleteLocked(AsyncReadRequest& request, AsyncReadStatus status)
    {
        const bool waiter = request.waiter.load();
        request.status.store(status, std::memory_order_release);
        if (waiter)
            SignalDispatchSemaphore(&request.completion);
    }

    void Complete(AsyncReadRequest& request, AsyncReadStatus status)
    {
        Mutex::AutoLock lock(queueMutex);
        CompleteLocked(request, status);
    }

    // Under the file mutex.
    bool ReadLocked(AsyncReadRequest& request)
    {
        FileAccessor* file = cache.Open(request.fileName, request.fileIdentity);
        if (!file)
            return false;
        uint64_t got = 0;
        return file->ReadAt(request.offset, request.size, request.buffer, &got) && got == request.size;
    }

    static void* ThreadMain(void* data)
    {
        static_cast<Impl*>(data)->Run();
        return nullptr;
    }

    void Run()
    {
        dynamic_array<AsyncReadRequest*> batch(kMemFile);
        batch.reserve(16);
        for (;;)
        {
            // A streaming reader queues its next block a few microseconds after the last one:
            // putting a thread to sleep and waking it again costs more than reading a small block
            // from the page cache.
            SpinUntil(kSpinWaitBudget, [this] { return hasWork.load(std::memory_order_acquire); });
            {
                Mutex::AutoLock lock(queueMutex);
                if (quit)
                    break;
                if (queue.empty())
                    sleeping = true;
                else
                {
                    batch.swap(queue);
                    hasWork.store(false, std::memory_order_relaxed);
                }
            }
            if (batch.empty())
            {
                // Request signals only a sleeping thread, so every signal here means work or quit.
                WaitDispatchSemaphore(&work);
                continue;
            }
            for (AsyncReadRequest* request : batch)
            {
                if (request->cancelled.load() != 0)
                {
                    Complete(*request, ReadFailed);
                    continue;
                }
                bool ok;
                {
                    Mutex::AutoLock lock(fileMutex);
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
    CreateDispatchSemaphore(&m_Impl->work);
    m_Impl->worker.SetName("AsyncReadManager");
    m_Impl->worker.Run(&Impl::ThreadMain, m_Impl);
}

AsyncReadManager::~AsyncReadManager()
{
    {
        Mutex::AutoLock lock(m_Impl->queueMutex);
        m_Impl->quit = true;
    }
    SignalDispatchSemaphore(&m_Impl->work);
    m_Impl->worker.WaitForExit(false);
    // Whatever the read thread did not take is failed, so no requester waits forever.
    {
        Mutex::AutoLock lock(m_Impl->queueMutex);
        for (AsyncReadRequest* request : m_Impl->queue)
            Impl::CompleteLocked(*request, ReadFailed);
        m_Impl->queue.clear();
    }
    {
        Mutex::AutoLock lock(m_Impl->fileMutex);
        for (auto& e : m_Impl->cache.entries)
            m_Impl->cache.CloseEntry(e);
    }
    DestroyDispatchSemaphore(&m_Impl->work);
    TARVO_DELETE(m_Impl, kMemFile);
}

void AsyncReadManager::Request(AsyncReadRequest& request)
{
    bool wake = false;
    {
        Mutex::AutoLock lock(m_Impl->queueMutex);
        if (m_Impl->quit)
        {
            request.status.store(ReadFailed, std::memory_order_release);
            return;
        }
        request.status.store(ReadQueued, std::memory_order_release);
        m_Impl->queue.push_back(&request);
        m_Impl->hasWork.store(true, std::memory_order_release);
        wake = m_Impl->sleeping;
        m_Impl->sleeping = false;
    }
    if (wake)
        SignalDispatchSemaphore(&m_Impl->work);
}

void AsyncReadManager::Wait(AsyncReadRequest& request)
{
    if (SpinUntil(kSpinWaitBudget, [&request] { return request.status.load(std::memory_order_acquire) != ReadQueued; }))
        return;
    m_Impl->queueMutex.Lock();
    if (request.status.load(std::memory_order_acquire) != ReadQueued)
    {
        m_Impl->queueMutex.Unlock();
        return;
    }
    request.waiter = true;
    m_Impl->queueMutex.Unlock();
    // The request's own semaphore: nothing of the manager is touched after the wake-up.
    WaitDispatchSemaphore(&request.completion);
    request.waiter = false;
}

void AsyncReadManager::ReadNowOrWait(AsyncReadRequest& request)
{
    if (request.status.load(std::memory_order_acquire) != ReadQueued)
        return;
    bool withdrawn = false;
    {
        // Only a request still in the queue is withdrawn: the read thread touches nothing but
        // the requests it moved into its batch.
        Mutex::AutoLock lock(m_Impl->queueMutex);
        AsyncReadRequest** it = std::find(m_Impl->queue.begin(), m_Impl->queue.end(), &request);
        if (it != m_Impl->queue.end())
        {
            m_Impl->queue.erase(it);
            m_Impl->hasWork.store(!m_Impl->queue.empty(), std::memory_order_relaxed);
            withdrawn = true;
        }
    }
    if (withdrawn && request.cancelled.load() == 0)
        ReadNow(request);
    else if (withdrawn)
        request.status.store(ReadFailed, std::memory_order_release);
    else
        Wait(request);
}

void AsyncReadManager::ReadNow(AsyncReadRequest& request)
{
    Mutex::AutoLock lock(m_Impl->fileMutex);
    const bool ok = m_Impl->ReadLocked(request);
    request.status.store(ok ? ReadDone : ReadFailed, std::memory_order_release);
}

void AsyncReadManager::CloseFile(const char* path)
{
    Mutex::AutoLock lock(m_Impl->fileMutex);
    for (auto& e : m_Impl->cache.entries)
        if (e.open && e.path == path)
            m_Impl->cache.CloseEntry(e);
}

bool AsyncReadManager::IsFileOpen(const char* path)
{
    Mutex::AutoLock lock(m_Impl->fileMutex);
    for (auto& e : m_Impl->cache.entries)
        if (e.open && e.path == path)
            return true;
    return false;
}

int AsyncReadManager::GetOpenFileCount()
{
    Mutex::AutoLock lock(m_Impl->fileMutex);
    int n = 0;
    for (auto& e : m_Impl->cache.entries)
        n += e.open ? 1 : 0;
    return n;
}

void CreateAsyncReadManager()
{
    if (g_AsyncReadManager.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(g_AsyncReadManagerCreation);
    if (!g_AsyncReadManager.load(std::memory_order_relaxed))
        g_AsyncReadManager.store(TARVO_NEW(AsyncReadManager, kMemFile)(), std::memory_order_release);
}

void DestroyAsyncReadManager()
{
    std::lock_guard<std::mutex> lock(g_AsyncReadManagerCreation);
    AsyncReadManager* manager = g_AsyncReadManager.exchange(nullptr, std::memory_order_acq_rel);
    TARVO_DELETE(manager, kMemFile);
}

AsyncReadManager* GetAsyncReadManager()
{
    return g_AsyncReadManager.load(std::memory_order_acquire);
}
