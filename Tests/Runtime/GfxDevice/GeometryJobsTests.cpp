/*
 * Checks that geometry jobs write straight into mapped device memory and that the memory is
 * committed only once they have finished. Static jobs go through a handle: allocate, schedule,
 * then release the handle or let EndGeometryJobFrame commit the rest. Dynamic jobs share one chunk
 * whose records receive their pointers at scheduling, and the set is finished before the chunk is
 * drawn. The fill functions write a value that differs per job, so misplaced or missing writes
 * show up in the bytes.
 */
#include "GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/Jobs/Jobs.h"
#include "Tests/Common/ConsoleCapture.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
class GeometryJobs : public ::testing::Test
{
  protected:
    // Each test gets its own job system. Devices are locals of the test body, so they are gone
    // before TearDown destroys it.
    void SetUp() override { CreateJobSystem(); }
    void TearDown() override { DestroyJobSystem(); }
};

// The caller's job data: the output record first, then what the job should write.
struct FillJob
{
    // The scheduler is given the address of this member and hands it to the job, which casts it
    // back to FillJob. That works only while output is the first member.
    GeometryJobOutput output;
    uint8_t value;
    std::atomic<int>* runs;
};

void FillGeometry(void* data)
{
    FillJob& job = *static_cast<FillJob*>(data);
    // Null pointers mean that nothing was mapped. The job then skips the write but still counts
    // its run below.
    if (job.output.vertices != nullptr)
        std::memset(job.output.vertices, job.value, job.output.vertexSize);
    // Indices get the value plus one, so vertex bytes landing in the index buffer would be
    // noticed.
    if (job.output.indices != nullptr)
        std::memset(job.output.indices, job.value + 1, job.output.indexSize);
    job.runs->fetch_add(1);
}

GfxBuffer* MakeBuffer(GfxDevice& device, uint32_t size)
{
    GfxBufferDesc desc;
    desc.size = size;
    return device.CreateBuffer(desc, nullptr);
}

struct DynamicSet
{
    // Must stay first: the address of this array is passed as the job data and cast back to
    // DynamicSet in the fill and release functions.
    DynamicGeometryJobData records[16];
    uint8_t base;
    std::atomic<int>* released;
};

void FillDynamicRecord(void* data, unsigned index)
{
    DynamicSet& set = *static_cast<DynamicSet*>(data);
    const DynamicGeometryJobData& r = set.records[index];
    // Record i is filled with base + i, in every vertex byte and in every 16-bit index, so each
    // record can be told from its neighbours.
    if (r.vertices != nullptr)
        std::memset(r.vertices, set.base + static_cast<int>(index), size_t(r.vertexCount) * r.stride);
    for (uint32_t i = 0; r.indices != nullptr && i < r.indexCount; ++i)
        r.indices[i] = static_cast<uint16_t>(set.base + index);
}

void ReleaseDynamicSet(void* data)
{
    // Expected once for each scheduled set, including an empty one.
    static_cast<DynamicSet*>(data)->released->fetch_add(1);
}

// A continuation is given nothing but the fence, so its calls are counted in a global that the
// test resets before use.
int g_ContinuationCalls = 0;
JobFence CountContinuation(const JobFence& fence)
{
    ++g_ContinuationCalls;
    return fence;
}
} // namespace

TEST_F(GeometryJobs, JobsWriteMappedBuffersCommittedOnReleaseOrFrameEnd)
{
    MappingRecordingDevice device;
    GfxBuffer* vb = MakeBuffer(device, 64);
    GfxBuffer* ib = MakeBuffer(device, 16);
    std::atomic<int> runs{0};
    // Different fill values tell afterwards which job wrote a byte.
    FillJob jobs[3] = {{{}, 0x11, &runs}, {{}, 0x22, &runs}, {{}, 0x33, &runs}};
    const GeometryJobHandle a = device.AllocateGeometryJobHandle();
    const GeometryJobHandle b = device.AllocateGeometryJobHandle();
    const GeometryJobHandle c = device.AllocateGeometryJobHandle();
    // Job a takes vertex bytes 0 to 32 and job b 32 to 64. Job c would end at 60 + 32 = 92 in a
    // 64-byte buffer.
    const GeometryJobData records[3] = {
        {a, &jobs[0].output, vb, 0, 32, ib, 0, 8},
        {b, &jobs[1].output, vb, 32, 32, nullptr, 0, 0},
        // Cannot be mapped (past the buffer's end): no write pointer, the job still runs.
        {c, &jobs[2].output, vb, 60, 32, nullptr, 0, 0},
    };
    device.ScheduleGeometryJobs(FillGeometry, records, 3);

    device.ReleaseGeometryJob(a); // waits for job a, commits both of its buffers
    EXPECT_EQ((std::vector<size_t>{32, 8}), device.committed);
    EXPECT_FALSE(device.IsGeometryJobHandleValid(a));
    const uint8_t* v = GetNullBufferData(vb);
    EXPECT_EQ(0x11, v[0]);
    EXPECT_EQ(0x11, v[31]);
    // 0x11 + 1, the last of the 8 index bytes of job a.
    EXPECT_EQ(0x12, GetNullBufferData(ib)[7]);
    device.ReleaseGeometryJob(a); // released already: nothing
    EXPECT_EQ(2u, device.committed.size());

    // Waits for the jobs not yet released and commits what they mapped, so run counts and outputs
    // can be read from here on.
    device.EndGeometryJobFrame();
    EXPECT_EQ(3, runs.load());
    EXPECT_EQ(nullptr, jobs[2].output.vertices);
    EXPECT_EQ((std::vector<size_t>{32, 8, 32}), device.committed); // b's buffer; c mapped nothing
    EXPECT_EQ(0x22, v[63]);
    // Handles live one frame: b's handle is stale now and releasing it does nothing.
    EXPECT_FALSE(device.IsGeometryJobHandleValid(b));
    device.ReleaseGeometryJob(b);
    EXPECT_EQ(3u, device.committed.size());

    // A handle the pool never gave out maps nothing; its job runs with no memory.
    FillJob stray = {{}, 0x44, &runs};
    const GeometryJobData strayRecord = {0x00FFFFFE, &stray.output, vb, 0, 8, nullptr, 0, 0};
    ConsoleCapture console;
    device.ScheduleGeometryJobs(FillGeometry, &strayRecord, 1);
    device.EndGeometryJobFrame();
    EXPECT_TRUE(console.Contains("job handle is not valid"));
    EXPECT_EQ(nullptr, stray.output.vertices);
    // The three jobs from before plus this one, which ran without memory.
    EXPECT_EQ(4, runs.load());
    EXPECT_EQ(3u, device.committed.size());
    device.DeleteBuffer(vb);
    device.DeleteBuffer(ib);
}

TEST_F(GeometryJobs, DynamicRecordsShareOneChunkLaidOutByStride)
{
    // Strides 12 and 8 share a chunk of stride 24: 3 x 12 bytes, then 2 x 8 at offset 40: 52 bytes.
    DynamicGeometryJobData pair[2] = {{nullptr, nullptr, 3, 6, 12}, {nullptr, nullptr, 2, 3, 8}};
    uint64_t offsets[2];
    DynamicGeometryLayout layout;
    // The chunk stride is the least common multiple of 12 and 8. Record 0 ends at byte 36, so
    // record 1 starts at 40, the next multiple of its own stride, and ends at 56. That takes 3
    // chunk vertices of 24 bytes. Indices simply add up, 6 + 3 = 9.
    ASSERT_TRUE(LayoutDynamicGeometryRecords(pair, 2, offsets, layout));
    EXPECT_EQ(24u, layout.chunkStride);
    EXPECT_EQ(3u, layout.vertexCount);
    EXPECT_EQ(9u, layout.indexCount);
    EXPECT_EQ(40u, offsets[1]);
    // Strides whose common multiple no chunk could hold are refused, not overflowed.
    DynamicGeometryJobData primes[6] = {{nullptr, nullptr, 1, 0, 251}, {nullptr, nullptr, 1, 0, 241},
                                        {nullptr, nullptr, 1, 0, 239}, {nullptr, nullptr, 1, 0, 233},
                                        {nullptr, nullptr, 1, 0, 229}, {nullptr, nullptr, 1, 0, 227}};
    // The strides are different primes, so their common multiple is their product, about 1.75 x
    // 10^14, far beyond 32 bits.
    EXPECT_FALSE(LayoutDynamicGeometryRecords(primes, 6, nullptr, layout));

    MappingRecordingDevice device;
    std::atomic<int> released{0};
    DynamicSet set = {};
    set.records[0] = pair[0];
    set.records[1] = pair[1];
    set.base = 0x40;
    set.released = &released;
    DynamicVBOChunk chunk;
    // Scheduling fills in the vertex and index pointers of the records, so set must stay in place
    // until the jobs are done.
    JobFence fence = device.ScheduleDynamicGeometryJobs(FillDynamicRecord, ReleaseDynamicSet, nullptr, set.records, 2,
                                                        kPrimitiveTriangles, chunk);
    ASSERT_NE(nullptr, chunk.vertices);
    EXPECT_EQ(24u, chunk.stride);
    EXPECT_EQ(3u, chunk.vertexCount);
    EXPECT_EQ(static_cast<uint8_t*>(chunk.vertices) + 40, set.records[1].vertices);
    EXPECT_EQ(chunk.indices + 6, set.records[1].indices);
    // Drawing commits the set first: the jobs have finished and the chunk holds their bytes.
    device.FinishDynamicGeometryJobs();
    EXPECT_EQ(1, released.load());
    device.VBO().DrawChunk(chunk, 1, VertexChannelLayout(), nullptr, nullptr, 0);
    ASSERT_EQ(1u, device.VBO().draws.size());
    const RecordedChunkDraw& draw = device.VBO().draws[0];
    // Byte 35 is the last of record 0 and bytes 40 to 55 belong to record 1. Bytes 36 to 39
    // between them are padding that no job writes, so they are not checked.
    EXPECT_EQ(0x40, draw.vertices[35]);
    EXPECT_EQ(0x41, draw.vertices[40]);
    EXPECT_EQ(0x41, draw.vertices[55]);
    EXPECT_EQ((std::vector<uint16_t>{0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x41, 0x41, 0x41}), draw.indices);
    WaitForJobFence(fence);

    // No records: the previous set is committed and no chunk is asked for; release still runs.
    const uint32_t chunksBefore = device.VBO().GetChunksThisFrame();
    set.records[0] = pair[0];
    device.ScheduleDynamicGeometryJobs(FillDynamicRecord, ReleaseDynamicSet, nullptr, set.records, 2,
                                       kPrimitiveTriangles, chunk);
    DynamicVBOChunk none;
    device.ScheduleDynamicGeometryJobs(FillDynamicRecord, ReleaseDynamicSet, nullptr, set.records, 0,
                                       kPrimitiveTriangles, none);
    // One release from the first set, one from the second and one from the empty call.
    EXPECT_EQ(3, released.load()); // the second set was waited for before the empty one
    // Only the second set asked for a chunk.
    EXPECT_EQ(chunksBefore + 1, device.VBO().GetChunksThisFrame());
    EXPECT_EQ(-1, none.id);

    // A continuation receives the fence and answers for the call.
    g_ContinuationCalls = 0;
    JobFence continued = device.ScheduleDynamicGeometryJobs(FillDynamicRecord, ReleaseDynamicSet, CountContinuation,
                                                            set.records, 2, kPrimitiveTriangles, chunk);
    EXPECT_EQ(1, g_ContinuationCalls);
    WaitForJobFence(continued);
    device.EndGeometryJobFrame();
    // The release count is read only after the frame end, when the last set is finished too.
    EXPECT_EQ(4, released.load());
}

// Devices on several threads, each scheduling geometry and dynamic geometry jobs frame after
// frame onto the shared job system; every byte written must be the one its job wrote.
TEST_F(GeometryJobs, StressManyDevicesAndFrames)
{
    const int kThreads = 4, kFrames = 40, kJobs = 24;
    // The threads only count failures here. The one expectation is made after all of them have
    // been joined.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                MappingRecordingDevice device;
                device.SetRecording(false);
                // Each of the 24 jobs owns a 48-byte slice of the buffer, so the jobs of one frame
                // never write to the same bytes.
                GfxBuffer* vb = MakeBuffer(device, kJobs * 48);
                std::atomic<int> runs{0}, released{0};
                std::vector<FillJob> jobs(kJobs);
                std::vector<GeometryJobData> records(kJobs);
                DynamicSet set = {};
                for (int frame = 0; frame < kFrames; ++frame)
                {
                    for (int j = 0; j < kJobs; ++j)
                    {
                        // The value changes with frame, job and thread, so bytes left from the
                        // frame before or written by a neighbouring job do not pass. The vector
                        // keeps its size, so the output addresses handed to the jobs stay valid.
                        jobs[j] = FillJob{{}, static_cast<uint8_t>(frame + j + t), &runs};
                        records[j] = GeometryJobData{device.AllocateGeometryJobHandle(),
                                                     &jobs[j].output,
                                                     vb,
                                                     static_cast<uint32_t>(j * 48),
                                                     48,
                                                     nullptr,
                                                     0,
                                                     0};
                    }
                    device.ScheduleGeometryJobs(FillGeometry, records.data(), kJobs);
                    // Records are rebuilt each frame, which clears the pointers of the last one.
                    // Strides 16 and 12 alternate, so the shared chunk has to align records to
                    // both.
                    for (int r = 0; r < 16; ++r)
                        set.records[r] = DynamicGeometryJobData{nullptr, nullptr, 4, 6, (r % 2) ? 12u : 16u};
                    set.base = static_cast<uint8_t>(frame);
                    set.released = &released;
                    DynamicVBOChunk chunk;
                    device.ScheduleDynamicGeometryJobs(FillDynamicRecord, ReleaseDynamicSet, nullptr, set.records, 16,
                                                       kPrimitiveTriangles, chunk);
                    // Half of the handles are released early and the other half left to the frame
                    // end, so both ways of committing run in every frame.
                    for (int j = 0; j < kJobs; j += 2)
                        device.ReleaseGeometryJob(records[j].handle);
                    device.EndGeometryJobFrame();
                    // Read only after the frame end, when no job of this frame can still be
                    // writing. The first and last byte of each slice are compared.
                    const uint8_t* v = GetNullBufferData(vb);
                    for (int j = 0; j < kJobs; ++j)
                        if (v[j * 48] != jobs[j].value || v[j * 48 + 47] != jobs[j].value)
                            failures.fetch_add(1);
                    // Index 5 is the last of the 6 in each record. This is read before
                    // SetDynamicVBOFrame starts the next frame, in which chunk memory may be used
                    // again.
                    for (int r = 0; r < 16; ++r)
                        if (set.records[r].indices == nullptr ||
                            set.records[r].indices[5] != static_cast<uint16_t>(set.base + r))
                            failures.fetch_add(1);
                    device.SetDynamicVBOFrame(static_cast<uint32_t>(frame + 1));
                }
                // Both counters belong to this thread's device: 40 x 24 = 960 job runs and 40
                // releases, one for each frame.
                if (runs.load() != kFrames * kJobs || released.load() != kFrames)
                    failures.fetch_add(1);
                device.DeleteBuffer(vb);
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load());
}
