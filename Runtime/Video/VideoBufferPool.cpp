#include "Runtime/Video/VideoBufferPool.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StaticInitializer.h"

#include <deque>
#include <memory>
#include <mutex>

namespace
{
struct PooledBuffer
{
    void* buffer;
    int32_t age;
};

struct Pool
{
    std::mutex mutex;
    std::deque<PooledBuffer> entries;
    std::unique_ptr<DispatchTimer> timer;
    DispatchQueue* timerQueue = nullptr;

    ~Pool() { FreeAll(); }
    void FreeAll()
    {
        // The timer first: its handler takes the pool's lock.
        std::unique_ptr<DispatchTimer> last;
        std::deque<PooledBuffer> waiting;
        {
            std::lock_guard<std::mutex> lock(mutex);
            last = std::move(timer);
            waiting.swap(entries);
        }
        last.reset();
        for (const PooledBuffer& e : waiting)
            TARVO_FREE(kMemVideo, e.buffer);
    }
};

Pool& GetPool()
{
    static Pool pool;
    return pool;
}

// The module's shut-down frees the pool; a loader task finishing later may still give a buffer back,
// so the engine's static clean-up frees what waits then (a free after it, from the static
// destructor, no longer reaches the memory manager, so the buffers would leak).
const StaticInitRegistrar s_PoolCleanup(nullptr, [](void*) { GetPool().FreeAll(); });
} // namespace

namespace VideoBufferPool
{
void Start(DispatchQueue& timerQueue)
{
    Pool& pool = GetPool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.timerQueue = &timerQueue;
}

void Shutdown()
{
    GetPool().FreeAll();
}

void* Acquire()
{
    Pool& pool = GetPool();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (!pool.entries.empty())
        {
            void* buffer = pool.entries.back().buffer;
            pool.entries.pop_back();
            return buffer;
        }
    }
    return TARVO_MALLOC_ALIGNED(kMemVideo, kBufferSize, 16);
}

void Release(void* buffer)
{
    if (buffer == nullptr)
        return;
    Pool& pool = GetPool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.entries.push_back({buffer, 0});
    if (pool.entries.size() == 1 && pool.timer == nullptr)
        pool.timer = std::make_unique<DispatchTimer>(
            pool.timerQueue != nullptr ? *pool.timerQueue : DispatchGlobalQueue(), 1.0, &Trim, true);
}

void Trim()
{
    Pool& pool = GetPool();
    std::unique_ptr<DispatchTimer> stopped;
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        const size_t n = pool.entries.size();
        const int32_t limit = n == 10 ? 1 : 10 - static_cast<int32_t>(n);
        std::deque<PooledBuffer> kept;
        for (PooledBuffer& e : pool.entries)
        {
            if (e.age < limit)
                kept.push_back({e.buffer, e.age + 1});
            else
                TARVO_FREE(kMemVideo, e.buffer);
        }
        pool.entries.swap(kept);
        if (pool.entries.empty())
            stopped = std::move(pool.timer);
    }
    // Cancelled outside the lock (the handler may be this very call).
}

size_t GetPooledCount()
{
    Pool& pool = GetPool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return pool.entries.size();
}
} // namespace VideoBufferPool
