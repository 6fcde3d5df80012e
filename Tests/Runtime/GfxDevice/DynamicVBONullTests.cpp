/*
 * Drives the null device's dynamic vertex buffer through its per-frame cycle: set the frame,
 * reserve a chunk, write into it, release it with the counts really used, then draw. Nothing is
 * rendered, so the tests judge by the bytes in the chunks, the block, draw and vertex counters,
 * and the captured console text. The counters run on over the life of one buffer, so later
 * expectations include earlier draws. Chunk calls belong to the thread that registered the device,
 * and a chunk can be drawn only in the frame it was reserved in.
 */
#include "Runtime/GfxDevice/DynamicVBONull.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/MeshData/VertexChannelLayout.h"
#include "Tests/Common/ConsoleCapture.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
// Registers the device as the real one owned by the constructing thread, for one test.
class ScopedRealDevice
{
  public:
    explicit ScopedRealDevice(GfxDevice* device) { SetRealGfxDevice(device); }
    // Clears the registration instead of putting back an earlier device, so two of these must not
    // overlap.
    ~ScopedRealDevice() { SetRealGfxDevice(nullptr); }
    ScopedRealDevice(const ScopedRealDevice&) = delete;
    ScopedRealDevice& operator=(const ScopedRealDevice&) = delete;
};

void Draw(DynamicVBO& vbo, const DynamicVBOChunk& chunk)
{
    VertexChannelLayout layout{};
    vbo.DrawChunk(chunk, 1, layout, nullptr, nullptr, 0);
}
} // namespace

TEST(DynamicVBONull, NullDeviceChunksAreDisjointAndReusedEachFrame)
{
    GfxDeviceNull device;
    DynamicVBONull* vbo = dynamic_cast<DynamicVBONull*>(device.GetDynamicVBO());
    ASSERT_NE(nullptr, vbo);
    size_t blocksAfterFirstFrame = 0;
    for (uint32_t frame = 1; frame <= 3; ++frame)
    {
        device.SetDynamicVBOFrame(frame);
        // Chunks that outgrow one block: earlier chunks must keep their bytes.
        std::vector<DynamicVBOChunk> chunks(6);
        // One chunk takes 16 * 1500 = 24000 vertex bytes and 2 * 300 = 600 index bytes, so six
        // need 147600 bytes a frame.
        for (size_t i = 0; i < chunks.size(); ++i)
        {
            ASSERT_TRUE(vbo->GetChunk(16, 1500, 300, kPrimitiveTriangles, chunks[i]));
            EXPECT_EQ(static_cast<int32_t>(i), chunks[i].id);
            std::memset(chunks[i].vertices, static_cast<int>(i + 1), 16 * 1500);
            std::memset(chunks[i].indices, static_cast<int>(i + 1), 2 * 300);
        }
        // Checking starts after all six are filled: if two chunks overlapped, the later fill would
        // have replaced the earlier value.
        for (size_t i = 0; i < chunks.size(); ++i)
        {
            const uint8_t* v = static_cast<const uint8_t*>(chunks[i].vertices);
            const uint8_t* ix = reinterpret_cast<const uint8_t*>(chunks[i].indices);
            EXPECT_EQ(i + 1, v[0]);
            EXPECT_EQ(i + 1, v[16 * 1500 - 1]);
            EXPECT_EQ(i + 1, ix[2 * 300 - 1]);
            // Of the 1500 reserved vertices 1000 are reported as used, and the draw counts that
            // number: 3 frames * 6 chunks * 1000 = 18000.
            vbo->ReleaseChunk(chunks[i], 1000, 150);
            Draw(*vbo, chunks[i]);
        }
        if (frame == 1)
            blocksAfterFirstFrame = vbo->GetBlockCount();
        EXPECT_EQ(blocksAfterFirstFrame, vbo->GetBlockCount()) << "steady state allocates no new blocks";
    }
    EXPECT_EQ(18u, vbo->GetDrawCount());
    EXPECT_EQ(18000u, vbo->GetDrawnVertexCount());
}

TEST(DynamicVBONull, RefusesChunksThatCannotBeServed)
{
    // In 32 bits the large sizes would wrap to small ones: 4 * 0x40000000 becomes 0, and 64 vertex
    // bytes plus 2 * 0x7FFFFFFF index bytes become 62. The last case is small in bytes, but its
    // highest vertex number, 65536, does not fit a 16-bit index.
    struct Case
    {
        uint32_t stride, vertices, indices;
        const char* log;
    } cases[] = {
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0, "too large"},
        {4, 0x40000000u, 0, "too large"},
        {4, 16, 0x7FFFFFFFu, "too large"},
        {4, 65537, 3, "16-bit indices"},
    };
    DynamicVBONull vbo;
    for (const Case& c : cases)
    {
        ConsoleCapture console;
        DynamicVBOChunk chunk;
        EXPECT_FALSE(vbo.GetChunk(c.stride, c.vertices, c.indices, kPrimitiveTriangles, chunk));
        EXPECT_EQ(nullptr, chunk.vertices);
        EXPECT_EQ(nullptr, chunk.indices);
        EXPECT_EQ(-1, chunk.id);
        EXPECT_TRUE(console.Contains(c.log)) << console.Text();
    }
    DynamicVBOChunk fine;
    EXPECT_TRUE(vbo.GetChunk(4, 65536, 0, kPrimitiveTriangles, fine)) << "non-indexed chunks may be larger";
}

TEST(DynamicVBONull, ReleaseAndDrawGuardAgainstBadCounts)
{
    DynamicVBONull vbo;
    vbo.SetFrame(7);
    {
        ConsoleCapture console;
        DynamicVBOChunk chunk;
        ASSERT_TRUE(vbo.GetChunk(8, 4, 6, kPrimitiveTriangles, chunk));
        vbo.ReleaseChunk(chunk, 40, 60);
        EXPECT_EQ(4u, chunk.vertexCount);
        EXPECT_EQ(6u, chunk.indexCount);
        EXPECT_TRUE(console.Contains("clamped"));
        Draw(vbo, chunk);
        EXPECT_EQ(4u, vbo.GetDrawnVertexCount());
    }
    {
        // Nothing written, or indices announced but none written: nothing drawn.
        DynamicVBOChunk empty, noIndices;
        ASSERT_TRUE(vbo.GetChunk(8, 4, 6, kPrimitiveTriangles, empty));
        ASSERT_TRUE(vbo.GetChunk(8, 4, 6, kPrimitiveTriangles, noIndices));
        vbo.ReleaseChunk(empty, 0, 0);
        vbo.ReleaseChunk(noIndices, 4, 0);
        Draw(vbo, empty);
        Draw(vbo, noIndices);
        // The single draw is the one from the block above; neither of these two added to it.
        EXPECT_EQ(1u, vbo.GetDrawCount());
    }
    {
        // A chunk kept past its frame points at memory handed out again.
        ConsoleCapture console;
        DynamicVBOChunk stale;
        ASSERT_TRUE(vbo.GetChunk(8, 4, 0, kPrimitiveTriangles, stale));
        vbo.ReleaseChunk(stale, 4, 0);
        vbo.SetFrame(8);
        Draw(vbo, stale);
        EXPECT_EQ(1u, vbo.GetDrawCount());
        EXPECT_TRUE(console.Contains("another frame"));
    }
}

TEST(DynamicVBONull, ChunkOperationsRunOnlyOnTheDeviceThread)
{
    GfxDeviceNull device;
    // Declared after the device, so it is destroyed first and the registration never points at a
    // dead device.
    ScopedRealDevice real(&device);
    DynamicVBO* vbo = device.GetDynamicVBO();
    ConsoleCapture console;
    DynamicVBOChunk owned;
    ASSERT_TRUE(vbo->GetChunk(16, 64, 0, kPrimitiveTriangles, owned));

    // Jobs write only into memory the owner reserved; their own chunk requests are refused.
    constexpr int kThreads = 4;
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                // Four slices of 256 bytes fill the 16 * 64 = 1024 reserved bytes exactly, and no
                // two threads write the same byte.
                uint8_t* bytes = static_cast<uint8_t*>(owned.vertices) + t * 256;
                for (int i = 0; i < 200; ++i)
                {
                    std::memset(bytes, t + 1, 256);
                    DynamicVBOChunk mine;
                    if (!vbo->GetChunk(16, 8, 0, kPrimitiveTriangles, mine) && mine.vertices == nullptr)
                        refused.fetch_add(1);
                    // Had this release gone through, owned.vertexCount would be 1 instead of 64.
                    // The threads share owned without a lock, which relies on refused calls
                    // leaving it unwritten.
                    vbo->ReleaseChunk(owned, 1, 0);
                    Draw(*vbo, owned);
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(kThreads * 200, refused.load());
    EXPECT_EQ(64u, owned.vertexCount) << "a release off the device thread changed nothing";
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(t + 1, static_cast<const uint8_t*>(owned.vertices)[t * 256 + 255]);
    EXPECT_TRUE(console.Contains("GetChunk called off the graphics device thread"));
    EXPECT_TRUE(console.Contains("ReleaseChunk called off"));
    EXPECT_TRUE(console.Contains("DrawChunk called off"));
    // Back on the owning thread the same chunk still works; the count of 1 shows that none of the
    // 800 draws from the threads was counted.
    vbo->ReleaseChunk(owned, 64, 0);
    Draw(*vbo, owned);
    EXPECT_EQ(1u, static_cast<DynamicVBONull*>(vbo)->GetDrawCount());
}
