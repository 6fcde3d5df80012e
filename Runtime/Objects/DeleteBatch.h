#pragma once
// Batched object deletion. The destroying (main) thread tears objects down batch by batch; their
// destructors and frees run on one worker thread ("BatchDeleteObjects"), which reads the batches
// from a 1 MiB ring. A batch's slots lie in the ring itself. Without a running worker, a flushed
// batch is freed at once on the calling thread.
#include <cstddef>
#include <cstdint>

class Object;

struct DeleteBatch
{
    uint64_t capacity = 0; // slots reserved for this batch: 0 (nothing begun) to 256
    uint64_t count = 0;    // slots filled so far
    Object** objects = nullptr;
};

constexpr uint64_t kMaxDeleteBatchSize = 256;

void StartDeletionWorker();
// Frees everything queued, ends the thread and frees the worker. No batch may be open.
void StopDeletionWorker();
bool IsDeletionWorkerRunning();

// Reserves min(expected, 256) slots. Zero slots reserve nothing (a zero count is the worker's stop
// record): the first append then begins a batch of 256.
void BeginDeleteBatch(DeleteBatch& batch, size_t expected);
// Appends a live object that is neither appended nor torn down yet; a persistent one is detached
// from its file first. A full batch is flushed and a new one of 256 begun.
void AppendToDeleteBatch(Object* object, DeleteBatch& batch);
// Tears the batch's objects down (under the registry lock) and hands the record to the worker.
void FlushDeleteBatch(DeleteBatch& batch);
// Deletes the live objects of the IDs in batches of at most 256; unknown IDs, an ID listed again and
// an object already queued for deletion are skipped.
void DeleteObjectsByInstanceID(const int32_t* instanceIDs, size_t count);

// Blocks until the worker has freed every batch flushed so far.
void WaitForDeletionWorkerIdle();

struct DeletionStatistics
{
    uint64_t records;      // batch records handed over (or freed at once without a worker)
    uint64_t slots;        // slots of those records, empty ones included
    uint64_t freedObjects; // objects freed
    uint64_t freedOnWorker;
};
DeletionStatistics GetDeletionStatistics();
