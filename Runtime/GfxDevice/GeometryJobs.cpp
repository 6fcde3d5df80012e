/*
 * Lets jobs write geometry directly into mapped device memory and closes that memory once they are
 * done. ScheduleGeometryJobs maps the buffers named by each record and keeps the fence in a task
 * found by the handle's index; EndGeometryJob waits on it and ends the writes.
 * ScheduleDynamicGeometryJobs instead splits one chunk of the dynamic vertex buffer among all
 * records of a set, and FinishDynamicGeometryJobs commits that chunk. There is room for one such
 * set at a time, guarded by the `pending` flag. EndGeometryJobFrame closes whatever is still open
 * on both paths and then frees the handles.
 */
#include "Runtime/GfxDevice/GeometryJobs.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
// Larger strides or chunks than these are no geometry a caller meant: refuse instead of overflowing.
const uint64_t kMaxDynamicGeometryStride = 1u << 16;
const uint64_t kMaxDynamicGeometryBytes = 1ull << 32;

// Euclid's algorithm: for 24 and 16 the remainders are 8 and 0, so the result is 8.
uint64_t GreatestCommonDivisor(uint64_t a, uint64_t b)
{
    while (b != 0)
    {
        const uint64_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// The multiple must not be 0. The callers here round only for records with a size above 0, which
// rules out a stride of 0.
uint64_t RoundUpTo(uint64_t value, uint64_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}
} // namespace

GeometryJobTasks* CreateGeometryJobTasks(MemLabel label)
{
    return TARVO_NEW(GeometryJobTasks, label)(label);
}

void DestroyGeometryJobTasks(GeometryJobTasks* tasks, MemLabel label)
{
    if (tasks == nullptr)
        return;
    // The fences live in the table freed below, so they have to complete first.
    for (GeometryJobTask& task : tasks->tasks)
        if (!task.fence.IsEmpty())
            WaitForJobFence(task.fence);
    if (!tasks->dynamicFence.IsEmpty())
        WaitForJobFence(tasks->dynamicFence);
    TARVO_DELETE(tasks, label);
}

// The first pass finds the common stride, the second places the records. Five vertices of stride
// 12 and three of stride 16 give a common stride of 48; the first record takes bytes 0 to 60, the
// second starts at 64 and ends at 112, so the chunk needs 3 vertices of 48 bytes. As the chunk
// itself starts on a multiple of 48, each record stays aligned to its own stride within the
// buffer. On failure the layout stays all zero, but vertexOffsets may already be partly filled.
bool LayoutDynamicGeometryRecords(const DynamicGeometryJobData* records, int count, uint64_t* vertexOffsets,
                                  DynamicGeometryLayout& layout)
{
    layout = DynamicGeometryLayout{0, 0, 0};
    uint64_t stride = 1;
    uint64_t indices = 0;
    for (int i = 0; i < count; ++i)
    {
        // Indices count even for a record without vertices, so this comes before the skip.
        indices += records[i].indexCount;
        if (records[i].stride == 0 || records[i].vertexCount == 0)
            continue;
        // Dividing before multiplying and checking the limit after each record keeps the product
        // far within 64 bits.
        stride = stride / GreatestCommonDivisor(stride, records[i].stride) * records[i].stride;
        if (stride > kMaxDynamicGeometryStride)
            return false;
    }
    uint64_t bytes = 0;
    for (int i = 0; i < count; ++i)
    {
        const DynamicGeometryJobData& r = records[i];
        const uint64_t size = static_cast<uint64_t>(r.vertexCount) * r.stride;
        // An empty record adds no padding, and its stride may be 0, which RoundUpTo cannot take.
        if (size != 0)
            bytes = RoundUpTo(bytes, r.stride);
        if (vertexOffsets != nullptr)
            vertexOffsets[i] = bytes;
        bytes += size;
        if (bytes > kMaxDynamicGeometryBytes)
            return false;
    }
    if (indices > 0xFFFFFFFFu)
        return false;
    layout.chunkStride = static_cast<uint32_t>(stride);
    // Rounded up to whole vertices of the common stride, so that the chunk covers the end of the
    // last record.
    layout.vertexCount = static_cast<uint32_t>((bytes + stride - 1) / stride);
    layout.indexCount = static_cast<uint32_t>(indices);
    return true;
}

GeometryJobHandle GfxDevice::AllocateGeometryJobHandle()
{
    return m_GeometryJobs->handles.Allocate();
}

bool GfxDevice::IsGeometryJobHandleValid(GeometryJobHandle handle) const
{
    return m_GeometryJobs->handles.IsValid(handle);
}

// The output record is filled before its job is scheduled and read by the job later, so the caller
// has to keep it alive until the job has finished.
void GfxDevice::ScheduleGeometryJobs(GeometryJobFunc func, const GeometryJobData* records, int count)
{
    GeometryJobTasks& jobs = *m_GeometryJobs;
    JobBatchDispatcher batch(0, 64);
    if (jobs.tasks.capacity() < 128)
        jobs.tasks.reserve(128);
    for (int i = 0; i < count; ++i)
    {
        const GeometryJobData& record = records[i];
        GeometryJobOutput& output = *record.output;
        output = GeometryJobOutput{nullptr, nullptr, record.vertexSize, record.indexSize};
        // A handle the pool did not give out (or one of an earlier frame) owns no task: growing
        // the table to its index could take gigabytes. Its job runs at once (no task would keep
        // its fence) with nothing to write into.
        if (!jobs.handles.IsValid(record.handle))
        {
            ErrorString("ScheduleGeometryJobs: the job handle is not valid this frame; nothing mapped");
            func(record.output);
            continue;
        }
        const uint32_t index = record.handle & HandlePool::kIndexMask;
        if (jobs.tasks.size() < index + 1)
            jobs.tasks.resize(index + 1);
        // Taken only after the resize, since growing the table can move its tasks.
        GeometryJobTask& task = jobs.tasks[index];
        // The index may still carry the fence of an earlier job; that job is finished before its
        // fence is replaced.
        if (!task.fence.IsEmpty())
            WaitForJobFence(task.fence);
        if (record.vertexBuffer != nullptr)
        {
            output.vertices = BeginBufferWrite(record.vertexBuffer, record.vertexOffset, record.vertexSize);
            // Only a buffer that was really mapped is noted in the task, so EndGeometryJob does
            // not end a write that never began.
            if (output.vertices != nullptr)
            {
                task.vertexBuffer = record.vertexBuffer;
                task.vertexSize = record.vertexSize;
            }
        }
        if (record.indexBuffer != nullptr)
        {
            output.indices = BeginBufferWrite(record.indexBuffer, record.indexOffset, record.indexSize);
            if (output.indices != nullptr)
            {
                task.indexBuffer = record.indexBuffer;
                task.indexSize = record.indexSize;
            }
        }
        batch.ScheduleJob(task.fence, func, record.output);
    }
    batch.KickJobs();
}

// Freeing the handle first makes a second release return at the check above. The task is found by
// index alone, so it can still be closed afterwards.
void GfxDevice::ReleaseGeometryJob(GeometryJobHandle handle)
{
    GeometryJobTasks& jobs = *m_GeometryJobs;
    if (!jobs.handles.IsValid(handle))
        return;
    jobs.handles.Free(handle);
    EndGeometryJob(handle & HandlePool::kIndexMask);
}

// The wait has to come before EndBufferWrite, because the job writes into the mapped memory.
// Clearing both buffers at the end lets EndGeometryJobFrame pass over a task that
// ReleaseGeometryJob has already closed.
void GfxDevice::EndGeometryJob(uint32_t taskIndex)
{
    GeometryJobTasks& jobs = *m_GeometryJobs;
    if (taskIndex >= jobs.tasks.size())
        return;
    GeometryJobTask& task = jobs.tasks[taskIndex];
    // A job whose buffers could not be mapped still runs and still reads its output record: it is
    // waited for too, so that nothing outlives the frame.
    if (!task.fence.IsEmpty())
        WaitForJobFence(task.fence);
    if (task.vertexBuffer == nullptr && task.indexBuffer == nullptr)
        return;
    if (task.vertexBuffer != nullptr)
        EndBufferWrite(task.vertexBuffer, task.vertexSize);
    if (task.indexBuffer != nullptr)
        EndBufferWrite(task.indexBuffer, task.indexSize);
    task.vertexBuffer = nullptr;
    task.indexBuffer = nullptr;
}

JobFence GfxDevice::ScheduleDynamicGeometryJobs(DynamicGeometryJobFunc func, DynamicGeometryReleaseFunc release,
                                                DynamicGeometryContinuation continuation,
                                                DynamicGeometryJobData* records, int count, GfxPrimitiveType topology,
                                                DynamicVBOChunk& chunk)
{
    GeometryJobTasks& jobs = *m_GeometryJobs;
    // There is one slot for chunk, counts and fence, so the previous set must be committed before
    // this one overwrites it.
    FinishDynamicGeometryJobs();
    chunk = DynamicVBOChunk();
    for (int i = 0; i < count; ++i)
    {
        // The jobs run even when no chunk could be had, so the function must accept null pointers.
        records[i].vertices = nullptr;
        records[i].indices = nullptr;
    }
    DynamicGeometryLayout layout;
    const bool laidOut = LayoutDynamicGeometryRecords(records, count, nullptr, layout);
    if (!laidOut)
        ErrorString("ScheduleDynamicGeometryJobs: the records do not fit one chunk; nothing mapped");
    else if (layout.vertexCount != 0 || layout.indexCount != 0)
    {
        DynamicVBO* vbo = GetDynamicVBO();
        if (vbo != nullptr)
            vbo->GetChunk(layout.chunkStride, layout.vertexCount, layout.indexCount, topology, chunk);
    }
    jobs.chunk = chunk;
    if (chunk.vertices != nullptr || chunk.indices != nullptr)
    {
        // Repeats the placement of LayoutDynamicGeometryRecords; the two must round alike, or
        // records would overlap or run past the chunk. indexBase counts 16-bit indices, not bytes:
        // after a record with 6 indices the next one starts at chunk.indices + 6.
        uint64_t offset = 0;
        uint64_t indexBase = 0;
        for (int i = 0; i < count; ++i)
        {
            DynamicGeometryJobData& r = records[i];
            const uint64_t size = static_cast<uint64_t>(r.vertexCount) * r.stride;
            if (size != 0)
            {
                offset = RoundUpTo(offset, r.stride);
                if (chunk.vertices != nullptr)
                    r.vertices = static_cast<uint8_t*>(chunk.vertices) + offset;
                offset += size;
            }
            if (r.indexCount != 0 && chunk.indices != nullptr)
                r.indices = chunk.indices + indexBase;
            indexBase += r.indexCount;
        }
    }
    JobFence fence;
    // With no records there is no job after which the release function could run, so it is called
    // directly.
    if (count > 0)
        ScheduleJobForEachDepends(fence, func, records, static_cast<unsigned>(count), JobFence(), release);
    else if (release != nullptr)
        release(records);
    jobs.dynamicFence = fence;
    if (chunk.vertices != nullptr || chunk.indices != nullptr)
    {
        jobs.chunkVertices = layout.vertexCount;
        jobs.chunkIndices = layout.indexCount;
        // Set last and with release order: whoever clears the flag must see the chunk, the counts
        // and the fence written above.
        __atomic_store_n(&jobs.pending, 1, __ATOMIC_RELEASE);
    }
    // The caller gets the continuation's fence, while dynamicFence keeps that of the jobs alone,
    // which is all the commit has to wait for.
    if (continuation != nullptr)
        return continuation(fence);
    return fence;
}

void GfxDevice::FinishDynamicGeometryJobs()
{
    GeometryJobTasks& jobs = *m_GeometryJobs;
    const bool lock = RequiresJobSynchronization();
    if (lock)
        jobs.mutex.Lock();
    DynamicVBOChunk chunk;
    uint32_t vertices = 0, indices = 0;
    int32_t expected = 1;
    // The exchange lets exactly one caller take the chunk, so it is committed once. When the
    // device needs the lock, others are held until the jobs are done, not merely until the flag is
    // cleared.
    if (__atomic_compare_exchange_n(&jobs.pending, &expected, 0, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
    {
        if (!jobs.dynamicFence.IsEmpty())
            WaitForJobFence(jobs.dynamicFence);
        chunk = jobs.chunk;
        vertices = jobs.chunkVertices;
        indices = jobs.chunkIndices;
        jobs.chunk = DynamicVBOChunk();
    }
    if (lock)
        jobs.mutex.Unlock();
    // Released outside the lock: the buffer's release asks for this commit again (a no-op by now).
    // The buffer may have been released (device reset) since the chunk was taken.
    DynamicVBO* vbo = __atomic_load_n(&m_DynamicVBO, __ATOMIC_ACQUIRE);
    // The member is read directly because GetDynamicVBO would create a new buffer that knows
    // nothing of this chunk.
    if (vbo != nullptr && chunk.id >= 0)
        vbo->ReleaseChunk(chunk, vertices, indices);
}

// Goes through the tasks by index, so jobs whose handles were never released are closed too. The
// task table keeps its size for the next frame.
void GfxDevice::EndGeometryJobFrame()
{
    GeometryJobTasks& jobs = *m_GeometryJobs;
    for (size_t i = 0; i < jobs.tasks.size(); ++i)
        EndGeometryJob(static_cast<uint32_t>(i));
    FinishDynamicGeometryJobs();
    jobs.handles.FreeAll();
}
