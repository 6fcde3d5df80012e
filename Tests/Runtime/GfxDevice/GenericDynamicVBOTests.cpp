/*
 * Runs GenericDynamicVBO against a null device whose buffers keep their bytes, so that what a draw
 * would read can be compared with what the caller wrote. A chunk goes through a fixed order:
 * SetFrame, GetChunk to reserve and map memory, writing, ReleaseChunk with the counts really used,
 * then DrawChunk. The capturing device copies each draw's ranges and indices, and the tests follow
 * those back into the buffers. The cases cover both buffer modes, quads turned into triangles,
 * range checks, refused writes and the choice of mode from the device's capabilities.
 */
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/MeshData/VertexChannelLayout.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// One DrawBuffers call as the device saw it, with the index bytes it would read.
struct SeenDraw
{
    GfxBuffer* indexBuffer;
    // Only stream 0 is kept, here and in the stride.
    GfxBuffer* vertexBuffer;
    int stride;
    int streamCount;
    // Copied, because the range array belongs to the caller of DrawBuffers and is only known to be
    // there during the call.
    std::vector<DrawBuffersRange> records;
    std::vector<uint16_t> indices; // of the first record
};

// The null device (buffers keep their bytes) recording draws; it can refuse buffer writes.
class DrawCapturingDevice : public GfxDeviceRecording
{
  public:
    void DrawBuffers(GfxBuffer* indexBuffer, GfxBuffer* const* vertexBuffers, const int* strides, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override
    {
        // The base class goes first, so the draw also lands in its own call record.
        GfxDeviceRecording::DrawBuffers(indexBuffer, vertexBuffers, strides, streamCount, ranges, rangeCount,
                                        declaration);
        SeenDraw draw{indexBuffer,
                      vertexBuffers[0],
                      strides[0],
                      streamCount,
                      std::vector<DrawBuffersRange>(ranges, ranges + rangeCount),
                      {}};
        // A draw without indices passes a null index buffer and leaves the index list empty.
        if (indexBuffer != nullptr)
        {
            // firstIndexByte counts bytes, not indices, so it is added before the cast to 16-bit
            // indices. Range 0 has to exist here.
            const uint16_t* first =
                reinterpret_cast<const uint16_t*>(GetNullBufferData(indexBuffer) + ranges[0].firstIndexByte);
            draw.indices.assign(first, first + ranges[0].indexCount);
        }
        draws.push_back(draw);
    }
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        // A null pointer here plays the part of a failed mapping, which is what GetChunk has to
        // cope with.
        return refuseWrites ? nullptr : GfxDeviceRecording::BeginBufferWrite(buffer, offset, size);
    }
    const uint8_t* VertexBytes(const SeenDraw& draw, uint32_t vertex) const
    {
        // The vertex number counts from the start of the buffer, not of the chunk, so callers add
        // baseVertex or firstVertex themselves.
        return GetNullBufferData(draw.vertexBuffer) + static_cast<size_t>(vertex) * draw.stride;
    }

    std::vector<SeenDraw> draws;
    bool refuseWrites = false;
};

// Draws a released chunk with a layout of one channel, three floats at the start of the vertex.
// Without ranges the whole chunk is drawn.
void DrawPositions(DynamicVBO& vbo, const DynamicVBOChunk& chunk, const DrawBuffersRange* ranges = nullptr,
                   int count = 0)
{
    VertexChannelLayout layout{};
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    vbo.DrawChunk(chunk, 1, layout, nullptr, ranges, count);
}

// Fills a chunk with vertices whose first float is the vertex number plus `base`.
void WriteVertices(const DynamicVBOChunk& chunk, uint32_t count, float base)
{
    for (uint32_t v = 0; v < count; ++v)
    {
        const float value = base + static_cast<float>(v);
        // Only the first 4 bytes of each vertex are written, so the stride must be at least 4.
        // Copying bytes instead of storing through a float pointer works for strides that are not
        // a multiple of 4 too.
        std::memcpy(static_cast<uint8_t*>(chunk.vertices) + static_cast<size_t>(v) * chunk.stride, &value, 4);
    }
}

float FirstFloat(const uint8_t* bytes)
{
    float value;
    std::memcpy(&value, bytes, 4);
    return value;
}
} // namespace

TEST(GenericDynamicVBO, StreamingChunksShareBuffersAndDrawFromTheirOwnBytes)
{
    DrawCapturingDevice device;
    // Vertex buffers of 256 bytes and index buffers of 64 are small enough for four chunks to
    // overflow the first vertex buffer while their 4 x 3 x 2 = 24 index bytes stay in one index
    // buffer.
    GenericDynamicVBO vbo(device, GenericDynamicVBO::kStreaming, 256, 64, true);
    // The second frame repeats the first and must give the same placement from the same buffers.
    for (uint32_t frame = 1; frame <= 2; ++frame)
    {
        vbo.SetFrame(frame);
        device.draws.clear();
        // 16-byte vertices in 256-byte buffers: 8 fit at 0, 7 more after them, and a chunk that
        // would end exactly on the buffer's end goes to the next buffer.
        const uint32_t counts[] = {8, 7, 1, 3};
        // Chunk 0 takes bytes 0 to 128 and chunk 1 takes 128 to 240, so its base is 128 / 16 = 8.
        // Chunk 2 would fill 240 to 256 and moves to a new buffer at base 0; chunk 3 follows it at
        // base 1.
        const uint32_t expectedBase[] = {0, 8, 0, 1};
        for (int i = 0; i < 4; ++i)
        {
            DynamicVBOChunk chunk;
            ASSERT_TRUE(vbo.GetChunk(16, counts[i], 3, kPrimitiveTriangles, chunk));
            WriteVertices(chunk, counts[i], 100.0f * i);
            // Indices count from the chunk's own first vertex. They reach the device unchanged,
            // and the draw's baseVertex does the shifting.
            chunk.indices[0] = 0, chunk.indices[1] = 1, chunk.indices[2] = 2;
            vbo.ReleaseChunk(chunk, counts[i], 3);
            DrawPositions(vbo, chunk);
            ASSERT_EQ(static_cast<size_t>(i + 1), device.draws.size());
            const SeenDraw& seen = device.draws.back();
            ASSERT_EQ(1u, seen.records.size());
            EXPECT_EQ(expectedBase[i], seen.records[0].baseVertex) << "chunk " << i;
            EXPECT_EQ(std::vector<uint16_t>({0, 1, 2}), seen.indices);
            EXPECT_EQ(16, seen.stride);
            // What the device reads at the rebased position is what the caller wrote.
            EXPECT_EQ(100.0f * i, FirstFloat(device.VertexBytes(seen, seen.records[0].baseVertex)));
            // The last vertex is checked as well as the first, so a neighbour overwriting the
            // chunk's end would show.
            EXPECT_EQ(100.0f * i + counts[i] - 1,
                      FirstFloat(device.VertexBytes(seen, seen.records[0].baseVertex + counts[i] - 1)));
        }
        EXPECT_EQ(device.draws[0].vertexBuffer, device.draws[1].vertexBuffer);
        EXPECT_NE(device.draws[1].vertexBuffer, device.draws[2].vertexBuffer);
        EXPECT_EQ(device.draws[2].vertexBuffer, device.draws[3].vertexBuffer);
        EXPECT_EQ(2u, vbo.GetVertexBufferCount()) << "buffers are reused from the start each frame";
        EXPECT_EQ(1u, vbo.GetIndexBufferCount());
        EXPECT_EQ(256u, vbo.GetVertexBuffer(0)->desc.size);
        // Streaming buffers are made with usage 2, where the buffer-per-chunk mode below uses 1.
        EXPECT_EQ(2u, vbo.GetVertexBuffer(0)->desc.usage);
        EXPECT_EQ(1u, vbo.GetVertexBuffer(0)->desc.target);
        EXPECT_EQ(2u, vbo.GetIndexBuffer(0)->desc.target);
    }
    // The call record is not cleared between frames, so 3 is the total for both: two vertex
    // buffers and one index buffer.
    EXPECT_EQ(3u, device.CountCalls(kGfxOp_CreateBuffer)) << "the second frame created nothing";
}

TEST(GenericDynamicVBO, BufferPerChunkRecreatesASlotWhoseSizeChanges)
{
    DrawCapturingDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBO::kBufferPerChunk, 0, 0, true);
    vbo.SetFrame(1);
    DynamicVBOChunk a, b;
    // Stride 10 times 10 vertices is 100 bytes, and in this mode the buffer has exactly the
    // chunk's size.
    ASSERT_TRUE(vbo.GetChunk(10, 10, 0, kPrimitiveTriangles, a));
    ASSERT_TRUE(vbo.GetChunk(10, 10, 0, kPrimitiveTriangles, b));
    vbo.ReleaseChunk(a, 10, 0);
    vbo.ReleaseChunk(b, 10, 0);
    EXPECT_EQ(2u, vbo.GetVertexBufferCount()) << "every chunk has a buffer of its own";
    EXPECT_EQ(100u, vbo.GetVertexBuffer(0)->desc.size);
    EXPECT_EQ(1u, vbo.GetVertexBuffer(0)->desc.usage);

    vbo.SetFrame(2);
    device.ClearCalls();
    DynamicVBOChunk c, d;
    // Slot 0 now needs 20 x 10 = 200 bytes instead of 100, so its buffer is deleted and made anew.
    // Slot 1 asks for 100 again and keeps its buffer.
    ASSERT_TRUE(vbo.GetChunk(20, 10, 0, kPrimitiveTriangles, c));
    ASSERT_TRUE(vbo.GetChunk(10, 10, 0, kPrimitiveTriangles, d));
    WriteVertices(c, 10, 7.0f);
    vbo.ReleaseChunk(c, 10, 0);
    vbo.ReleaseChunk(d, 10, 0);
    EXPECT_EQ(200u, vbo.GetVertexBuffer(0)->desc.size);
    EXPECT_EQ(1u, device.CountCalls(kGfxOp_CreateBuffer)) << "only the slot whose size changed";
    EXPECT_EQ(1u, device.CountCalls(kGfxOp_DeleteBuffer));
    DrawPositions(vbo, c);
    ASSERT_EQ(1u, device.draws.size());
    // Without indices the range speaks in firstVertex and vertexCount, and no index buffer is
    // passed.
    EXPECT_EQ(0u, device.draws[0].records[0].firstVertex);
    EXPECT_EQ(10u, device.draws[0].records[0].vertexCount);
    EXPECT_EQ(nullptr, device.draws[0].indexBuffer);
    EXPECT_EQ(7.0f, FirstFloat(device.VertexBytes(device.draws[0], 0)));

    const size_t buffersWithVBO = device.GetBufferCount();
    {
        GenericDynamicVBO other(device, GenericDynamicVBO::kStreaming, 0, 0, true);
        DynamicVBOChunk e;
        // This chunk is left open on purpose. It brings one vertex and one index buffer, hence the
        // 2 more, and both must go when the object is destroyed at the end of the block.
        ASSERT_TRUE(other.GetChunk(4, 4, 6, kPrimitiveTriangles, e));
        EXPECT_EQ(buffersWithVBO + 2, device.GetBufferCount());
    }
    EXPECT_EQ(buffersWithVBO, device.GetBufferCount()) << "destruction deletes every buffer, open or not";
}

TEST(GenericDynamicVBO, OpenChunksNeverShareAMappedBuffer)
{
    DrawCapturingDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBO::kStreaming, 4096, 4096, true);
    vbo.SetFrame(1);
    DynamicVBOChunk first, second;
    ASSERT_TRUE(vbo.GetChunk(12, 10, 0, kPrimitiveTriangles, first));
    // Both chunks need 120 bytes and would fit one 4096-byte buffer. As the first is still mapped,
    // the second has to get another buffer.
    ASSERT_TRUE(vbo.GetChunk(12, 10, 0, kPrimitiveTriangles, second));
    WriteVertices(first, 10, 1.0f);
    WriteVertices(second, 10, 50.0f);
    // Released in the opposite order to show that release order does not matter while several
    // chunks are open.
    vbo.ReleaseChunk(second, 10, 0);
    vbo.ReleaseChunk(first, 10, 0);
    DrawPositions(vbo, first);
    DrawPositions(vbo, second);
    ASSERT_EQ(2u, device.draws.size());
    EXPECT_NE(device.draws[0].vertexBuffer, device.draws[1].vertexBuffer);
    for (int i = 0; i < 2; ++i)
        for (uint32_t v = 0; v < 10; ++v)
            EXPECT_EQ((i == 0 ? 1.0f : 50.0f) + v,
                      FirstFloat(device.VertexBytes(device.draws[i], device.draws[i].records[0].firstVertex + v)));

    // A chunk released with less than it reserved hands the rest to the next one.
    DynamicVBOChunk third, fourth;
    // 100 vertices are reserved but only 5 are released, so the next chunk starts 5 vertices on,
    // not 100.
    ASSERT_TRUE(vbo.GetChunk(12, 100, 0, kPrimitiveTriangles, third));
    vbo.ReleaseChunk(third, 5, 0);
    ASSERT_TRUE(vbo.GetChunk(12, 1, 0, kPrimitiveTriangles, fourth));
    vbo.ReleaseChunk(fourth, 1, 0);
    DrawPositions(vbo, third);
    DrawPositions(vbo, fourth);
    EXPECT_EQ(device.draws[2].records[0].firstVertex + 5, device.draws[3].records[0].firstVertex);
}

TEST(GenericDynamicVBO, QuadsBecomeTrianglesWhereTheDeviceDrawsNone)
{
    struct Case
    {
        // Each quad a b c d is drawn as a b c and a c d, and what does not fill a quad is dropped.
        // Six vertices make 6 / 4 = 1 quad. Nine indices make two: 4 3 2 1 becomes 4 3 2, 4 2 1,
        // and the last index, 9, which lies beyond the five vertices, is never drawn.
        const char* name;
        bool nativeQuads;
        uint32_t vertices;
        std::vector<uint16_t> quadIndices; // empty: not indexed
        // The topology expected both in the draw and in the chunk itself, which takes on the
        // converted one.
        int topology;
        std::vector<uint16_t> drawn; // empty: drawn without indices
        uint32_t drawnIndexCount;
    } cases[] = {
        {"six vertices: one quad, two left over", false, 6, {}, kPrimitiveTriangles, {0, 1, 2, 0, 2, 3}, 6},
        {"two quads", false, 8, {}, kPrimitiveTriangles, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}, 12},
        {"indexed quads",
         false,
         5,
         {4, 3, 2, 1, 0, 1, 2, 3, 9},
         kPrimitiveTriangles,
         {4, 3, 2, 4, 2, 1, 0, 1, 2, 0, 2, 3},
         12},
        {"native quads", true, 8, {}, kPrimitiveQuads, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DrawCapturingDevice device;
        GenericDynamicVBO vbo(device, GenericDynamicVBO::kStreaming, 0, 0, c.nativeQuads);
        vbo.SetFrame(3);
        const uint32_t indexCount = static_cast<uint32_t>(c.quadIndices.size());
        DynamicVBOChunk chunk;
        ASSERT_TRUE(vbo.GetChunk(12, c.vertices, indexCount, kPrimitiveQuads, chunk));
        WriteVertices(chunk, c.vertices, 0.0f);
        // Cases without indices ask for an index count of 0 and write none; the triangle indices
        // they are drawn with come from the VBO.
        if (indexCount != 0)
            std::memcpy(chunk.indices, c.quadIndices.data(), indexCount * 2);
        vbo.ReleaseChunk(chunk, c.vertices, indexCount);
        DrawPositions(vbo, chunk);
        ASSERT_EQ(1u, device.draws.size());
        const DrawBuffersRange& r = device.draws[0].records[0];
        EXPECT_EQ(c.topology, r.topology);
        EXPECT_EQ(c.drawnIndexCount, r.indexCount);
        EXPECT_EQ(c.drawn, device.draws[0].indices);
        EXPECT_EQ(c.topology, chunk.topology);
    }
}

TEST(GenericDynamicVBO, RangesAreRebasedAndKeptInsideTheChunk)
{
    DrawCapturingDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBO::kStreaming, 1024, 1024, true);
    vbo.SetFrame(1);
    DynamicVBOChunk before, chunk;
    // This chunk only takes up space, so that the next one starts at vertex 4 and index 4 and
    // missing rebasing would show.
    ASSERT_TRUE(vbo.GetChunk(8, 4, 4, kPrimitiveTriangles, before));
    vbo.ReleaseChunk(before, 4, 4);
    ASSERT_TRUE(vbo.GetChunk(8, 10, 12, kPrimitiveTriangles, chunk));
    for (uint16_t i = 0; i < 12; ++i)
        chunk.indices[i] = i % 3;
    vbo.ReleaseChunk(chunk, 10, 12);

    ConsoleCapture console;
    DrawBuffersRange ranges[3] = {};
    // The chunk has 12 indices, 24 bytes, and 10 vertices. Range 0 reads bytes 6 to 18 and fits.
    // Range 1 would read 14 to 26, and range 2 would reach vertex 8 + 3 = 11.
    ranges[0].firstIndexByte = 6, ranges[0].indexCount = 6, ranges[0].baseVertex = 3, ranges[0].vertexCount = 3;
    ranges[1].firstIndexByte = 14, ranges[1].indexCount = 6, ranges[1].vertexCount = 3; // past the indices
    ranges[2].indexCount = 3, ranges[2].baseVertex = 8, ranges[2].vertexCount = 3;      // past the vertices
    DrawPositions(vbo, chunk, ranges, 3);
    ASSERT_EQ(1u, device.draws.size());
    // Bad ranges are left out one by one: the draw still goes ahead with the one that fits.
    ASSERT_EQ(1u, device.draws[0].records.size());
    const DrawBuffersRange& r = device.draws[0].records[0];
    EXPECT_EQ(8u + 6u, r.firstIndexByte) << "after the first chunk's 4 indices";
    EXPECT_EQ(4u + 3u, r.baseVertex) << "after the first chunk's 4 vertices";
    EXPECT_EQ(std::vector<uint16_t>({0, 1, 2, 0, 1, 2}), device.draws[0].indices);
    EXPECT_TRUE(console.Contains("draw range outside the chunk")) << console.Text();

    ConsoleCapture early;
    DynamicVBOChunk open;
    ASSERT_TRUE(vbo.GetChunk(8, 3, 0, kPrimitiveTriangles, open));
    // The chunk is still mapped, so drawing it is refused with a message.
    DrawPositions(vbo, open);
    EXPECT_TRUE(early.Contains("before its release"));
    vbo.ReleaseChunk(open, 3, 0);
    vbo.ReleaseChunk(open, 3, 0);
    EXPECT_TRUE(early.Contains("released twice"));
    // Still only the draw from the ranges above: the early one never reached the device.
    EXPECT_EQ(1u, device.draws.size());
}

TEST(GenericDynamicVBO, AFailedBufferWriteGivesNoChunkAndDrawsNothing)
{
    DrawCapturingDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBO::kStreaming, 0, 0, true);
    vbo.SetFrame(1);
    device.refuseWrites = true;
    DynamicVBOChunk chunk;
    EXPECT_FALSE(vbo.GetChunk(16, 4, 6, kPrimitiveTriangles, chunk));
    EXPECT_EQ(nullptr, chunk.vertices);
    EXPECT_EQ(nullptr, chunk.indices);
    // A chunk that was never served can still be passed to release and draw, and both leave the
    // device alone. Callers need no special path after a failed GetChunk.
    vbo.ReleaseChunk(chunk, 4, 6);
    DrawPositions(vbo, chunk);
    EXPECT_TRUE(device.draws.empty());

    device.refuseWrites = false;
    // The same VBO and the same chunk variable work again, so the refusal leaves nothing behind
    // that blocks later requests.
    ASSERT_TRUE(vbo.GetChunk(16, 4, 6, kPrimitiveTriangles, chunk)) << "a later chunk is served";
    EXPECT_EQ(1, chunk.id);
}

TEST(GenericDynamicVBO, DevicesMakeItFromTheirCapabilities)
{
    GfxDeviceNull device;
    GraphicsCaps caps = {};
    caps.hasNativeQuads = false;
    // The caller owns the returned object and frees it with TARVO_DELETE under the same memory
    // label. With the capabilities zeroed, the factory picks one buffer per chunk.
    GenericDynamicVBO* perChunk = CreateGenericDynamicVBO(device, caps);
    EXPECT_EQ(GenericDynamicVBO::kBufferPerChunk, perChunk->GetMode());
    EXPECT_FALSE(perChunk->HasNativeQuads());
    TARVO_DELETE(perChunk, kMemGfxDevice);

    caps.preferStreamingBuffers = true;
    caps.hasNativeQuads = true;
    GenericDynamicVBO* streaming = CreateGenericDynamicVBO(device, caps);
    EXPECT_EQ(GenericDynamicVBO::kStreaming, streaming->GetMode());
    EXPECT_TRUE(streaming->HasNativeQuads());
    streaming->SetFrame(1);
    DynamicVBOChunk chunk;
    ASSERT_TRUE(streaming->GetChunk(4, 1, 1, kPrimitiveTriangles, chunk));
    streaming->ReleaseChunk(chunk, 1, 1);
    // The chunk needs only 4 vertex bytes and 2 index bytes, yet the buffers have the full
    // streaming sizes of 1048576 and 65536 bytes.
    EXPECT_EQ(0x100000u, streaming->GetVertexBuffer(0)->desc.size);
    EXPECT_EQ(0x10000u, streaming->GetIndexBuffer(0)->desc.size);
    TARVO_DELETE(streaming, kMemGfxDevice);
}

namespace
{
// A device that draws no quads and uses the GPU form, as the OpenGL ES device does.
class QuadlessDevice : public DrawCapturingDevice
{
  public:
    DynamicVBO* CreateDynamicVBO() override
    {
        GraphicsCaps caps = {};
        caps.hasNativeQuads = false;
        return CreateGenericDynamicVBO(*this, caps);
    }
    // The VBO holds a reference to this device and deletes its buffers through it, so it is
    // released here, while the device is still whole, not left to a base class destructor.
    ~QuadlessDevice() override { ReleaseDynamicVBO(); }
};
} // namespace

TEST(GenericDynamicVBO, ImmediateModeQuadsDrawAsTrianglesOfTheirVertices)
{
    QuadlessDevice device;
    device.SetDynamicVBOFrame(1);
    device.ImmediateBegin(kPrimitiveQuads, 1);
    // The x coordinate is the vertex number, which the last loop relies on. Nine vertices give 9 /
    // 4 = 2 quads, or 12 triangle indices.
    for (int i = 0; i < 9; ++i) // two quads and a vertex left over
        device.ImmediateVertex(static_cast<float>(i), 0, 0);
    device.ImmediateEnd();
    ASSERT_EQ(1u, device.draws.size());
    const SeenDraw& seen = device.draws[0];
    EXPECT_EQ(kPrimitiveTriangles, seen.records[0].topology);
    EXPECT_EQ(std::vector<uint16_t>({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), seen.indices);
    EXPECT_EQ(88, seen.stride);
    // Each index, shifted by baseVertex, must lead to the vertex whose x equals that index. This
    // covers conversion and rebasing together.
    for (uint16_t index : seen.indices)
        EXPECT_EQ(static_cast<float>(index), FirstFloat(device.VertexBytes(seen, seen.records[0].baseVertex + index)));
}
