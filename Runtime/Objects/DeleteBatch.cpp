#include "Runtime/Objects/DeleteBatch.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectHooks.h"

#include <atomic>
#include <new>

namespace
{
constexpr uint32_t kDeletionStreamSize = 0x100000;

struct DeletionWorker
{
    explicit DeletionWorker(MemLabel label) : stream(ThreadedStreamBuffer::kModeThreaded, kDeletionStreamSize, label) {}
    Thread thread;
    ThreadedStreamBuffer stream;
};

DeletionWorker* g_DeletionWorker = nullptr;
// Slots of the batch open while no worker runs (one batch is open at a time, main thread only).
Object* g_DeletionInlineSlots[kMaxDeleteBatchSize];

std::atomic<uint64_t> g_DeletionRecordsFlushed{0};
std::atomic<uint64_t> g_DeletionRecordsDone{0};
std::atomic<uint64_t> g_DeletionSlots{0};
std::atomic<uint64_t> g_DeletionFreed{0};
std::atomic<uint64_t> g_DeletionFreedOnWorker{0};

void* DeletionWorkerMain(void*)
{
    ThreadedStreamBuffer& stream = g_DeletionWorker->stream;
    for (;;)
    {
        const uint32_t n = stream.ReadValueType<uint32_t>();
        if (n == 0)
        {
            stream.ReleaseReadData();
            return nullptr;
        }
        Object* const* slots = static_cast<Object* const*>(stream.GetReadDataPointer(n * sizeof(Object*), 8));
        uint64_t freed = 0;
        for (uint32_t i = 0; i < n; ++i)
        {
            if (slots[i] != nullptr)
            {
                Object::DeleteAfterTearDown(slots[i]);
                ++freed;
            }
        }
        stream.ReleaseReadData();
        g_DeletionFreed.fetch_add(freed, std::memory_order_relaxed);
        g_DeletionFreedOnWorker.fetch_add(freed, std::memory_order_relaxed);
        g_DeletionRecordsDone.fetch_add(1, std::memory_order_release);
    }
}
} // namespace

void StartDeletionWorker()
{
    if (g_DeletionWorker != nullptr)
        return;
    void* memory = MallocWithLabel(sizeof(DeletionWorker), alignof(DeletionWorker), kMemGarbageCollector,
                                   kAllocateOptionNone, __FILE__, __LINE__);
    DeletionWorker* worker = new (memory) DeletionWorker(kMemGarbageCollector);
    worker->thread.SetName("BatchDeleteObjects");
    worker->thread.SetPriority(kBelowNormalPriority);
    g_DeletionWorker = worker;
    if (!worker->thread.Run(&DeletionWorkerMain, nullptr))
    {
        // Thread::Run has logged; batches are then freed on the destroying thread.
        g_DeletionWorker = nullptr;
        worker->~DeletionWorker();
        FreeWithLabel(worker, kMemGarbageCollector);
    }
}

void StopDeletionWorker()
{
    DeletionWorker* worker = g_DeletionWorker;
    if (worker == nullptr)
        return;
    // The stop record: a count of 0, written only here.
    worker->stream.WriteValueType<uint32_t>(0);
    worker->stream.SendWriteSignal();
    worker->thread.WaitForExit(false);
    g_DeletionWorker = nullptr;
    worker->~DeletionWorker();
    FreeWithLabel(worker, kMemGarbageCollector);
}

bool IsDeletionWorkerRunning()
{
    return g_DeletionWorker != nullptr;
}

void BeginDeleteBatch(DeleteBatch& batch, size_t expected)
{
    const uint32_t n = static_cast<uint32_t>(expected < kMaxDeleteBatchSize ? expected : kMaxDeleteBatchSize);
    batch.count = 0;
    batch.capacity = n;
    batch.objects = nullptr;
    if (n == 0)
        return;
    if (g_DeletionWorker == nullptr)
    {
        batch.objects = g_DeletionInlineSlots;
        return;
    }
    ThreadedStreamBuffer& stream = g_DeletionWorker->stream;
    stream.WriteValueType<uint32_t>(n);
    batch.objects = static_cast<Object**>(stream.GetWriteDataPointer(n * sizeof(Object*), 8));
}

void AppendToDeleteBatch(Object* object, DeleteBatch& batch)
{
    if (object->IsPersistent())
        if (ObjectPersistenceHooks* hooks = GetObjectPersistenceHooks())
            hooks->MakeObjectUnpersistent(object->GetInstanceID(), 1);
    if (batch.count == batch.capacity)
    {
        FlushDeleteBatch(batch);
        BeginDeleteBatch(batch, kMaxDeleteBatchSize);
    }
    batch.objects[batch.count++] = object;
}

namespace
{
// Hands a torn-down batch to the worker (or frees it at once without one). Every slot is either
// null or an object torn down on this thread: its destructor touches only what it owns.
void PublishDeleteBatch(DeleteBatch& batch)
{
    for (uint64_t i = batch.count; i < batch.capacity; ++i)
        batch.objects[i] = nullptr;
    g_DeletionSlots.fetch_add(batch.capacity, std::memory_order_relaxed);
    if (g_DeletionWorker != nullptr)
    {
        g_DeletionRecordsFlushed.fetch_add(1, std::memory_order_relaxed);
        g_DeletionWorker->stream.SendWriteSignal();
    }
    else
    {
        uint64_t freed = 0;
        for (uint64_t i = 0; i < batch.count; ++i)
        {
            if (batch.objects[i] != nullptr)
            {
                Object::DeleteAfterTearDown(batch.objects[i]);
                ++freed;
            }
        }
        g_DeletionFreed.fetch_add(freed, std::memory_order_relaxed);
        g_DeletionRecordsFlushed.fetch_add(1, std::memory_order_relaxed);
        g_DeletionRecordsDone.fetch_add(1, std::memory_order_release);
    }
    batch.capacity = 0;
    batch.count = 0;
    batch.objects = nullptr;
}
} // namespace

void FlushDeleteBatch(DeleteBatch& batch)
{
    if (batch.capacity == 0)
        return;
    LockObjectRegistry();
    for (uint64_t i = 0; i < batch.count; ++i)
        if (batch.objects[i] != nullptr)
            Object::TearDown(batch.objects[i]);
    UnlockObjectRegistry();
    PublishDeleteBatch(batch);
}

void DeleteObjectsByInstanceID(const int32_t* instanceIDs, size_t count)
{
    size_t next = 0;
    while (next < count)
    {
        const size_t n = count - next < kMaxDeleteBatchSize ? count - next : kMaxDeleteBatchSize;
        DeleteBatch batch;
        BeginDeleteBatch(batch, n);
        // Each ID is resolved just before its tear-down: an ID listed twice, or an object that an
        // earlier tear-down of the batch destroyed (an animation's owned clips), has left the map by
        // then and keeps an empty slot instead of being freed twice. Unloaded objects keep their
        // file binding (they load again on demand).
        LockObjectRegistry();
        for (size_t i = 0; i < n; ++i)
        {
            Object* object = InstanceIDToObjectNoLoad(instanceIDs[next + i]);
            batch.objects[i] = object;
            if (object != nullptr)
                Object::TearDown(object);
        }
        UnlockObjectRegistry();
        batch.count = n;
        PublishDeleteBatch(batch);
        next += n;
    }
}

void WaitForDeletionWorkerIdle()
{
    const uint64_t target = g_DeletionRecordsFlushed.load(std::memory_order_relaxed);
    while (g_DeletionRecordsDone.load(std::memory_order_acquire) < target)
        SleepSeconds(0.0001);
}

DeletionStatistics GetDeletionStatistics()
{
    return {g_DeletionRecordsFlushed.load(std::memory_order_relaxed), g_DeletionSlots.load(std::memory_order_relaxed),
            g_DeletionFreed.load(std::memory_order_relaxed), g_DeletionFreedOnWorker.load(std::memory_order_relaxed)};
}
