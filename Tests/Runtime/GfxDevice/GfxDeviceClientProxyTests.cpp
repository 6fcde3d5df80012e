// The device client's own records of back-end objects: render surfaces, dynamic vertex buffer
// chunks, vertex declarations and frame statistics, threaded and not.
#include "GfxDeviceClientTestSupport.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/DynamicVBONull.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Tests/Common/ConsoleCapture.h"

#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace
{
// The result depends on byte order as well as content, and the arithmetic wraps modulo 2^64. A
// size of 0 returns the starting value without reading data, so a chunk that has no indices can be
// passed with whatever pointer it holds.
uint64_t Checksum(const void* data, size_t size)
{
    uint64_t sum = 1469598103934665603ull;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        sum = (sum ^ bytes[i]) * 1099511628211ull;
    return sum;
}

// The back end's dynamic vertex buffer, remembering what each draw saw.
class ChunkRecordingVBO : public DynamicVBONull
{
  public:
    // Holds checksums in place of pointers into the chunk, so a test can still compare contents
    // after the chunk's memory has been used for something else.
    struct Draw
    {
        VertexDeclaration* declaration;
        int rangeCount;
        uint32_t channelMask;
        uint64_t vertexSum;
        uint64_t indexSum;
        uint32_t vertexCount;
        uint32_t indexCount;
    };
    void DrawChunk(const DynamicVBOChunk& chunk, uint32_t channelMask, const VertexChannelLayout& layout,
                   VertexDeclaration* declaration, const DrawBuffersRange* ranges, int rangeCount) override
    {
        // The sums cover the counts that reached the back end, not the size first requested. A
        // chunk requested with 64 vertices of stride 16 and released with 60 is summed over 960
        // bytes, and the test has to sum the same span.
        draws.push_back(Draw{declaration, rangeCount, channelMask,
                             Checksum(chunk.vertices, static_cast<size_t>(chunk.stride) * chunk.vertexCount),
                             Checksum(chunk.indices, chunk.indexCount * sizeof(uint16_t)), chunk.vertexCount,
                             chunk.indexCount});
        DynamicVBONull::DrawChunk(chunk, channelMask, layout, declaration, ranges, rangeCount);
    }
    // Filled by whichever thread runs the back end, with no lock. Tests touch it only after
    // FinishRendering or while they hold the device themselves.
    std::vector<Draw> draws;
};

// A back end with a recording dynamic vertex buffer, declarations of its own (one fake object per
// device) and draws that count in its statistics.
class ProxyTestDevice : public GfxDeviceArgLog
{
  public:
    ProxyTestDevice()
    {
        RenderSurfaceBase color = {}, depth = {};
        color.width = depth.width = 320;
        color.height = depth.height = 240;
        color.colorSurface = 1;
        SetBackBufferColorDepthSurface(&color, &depth);
    }
    // The back buffer of a new size (as a display surface rebuilt for another window size).
    void ResizeBackBuffer(int width)
    {
        // Changes the records in place and leaves the height alone. Their addresses stay the same,
        // so a client that compared pointers would not notice the new size; it has to copy the
        // fields again.
        GetBackBufferColorSurface()->width = width;
        GetBackBufferDepthSurface()->width = width;
    }
    void RecreateBackBuffer(int argument) override
    {
        GfxDeviceArgLog::RecreateBackBuffer(argument);
        // The argument doubles as the new width, so RecreateBackBuffer(400) gives a 400 by 240
        // back buffer that a test can recognise in the client's records.
        ResizeBackBuffer(argument);
    }
    DynamicVBO* CreateDynamicVBO() override
    {
        GfxDeviceArgLog::CreateDynamicVBO();
        return TARVO_NEW(ChunkRecordingVBO, kMemGfxDevice)();
    }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override
    {
        GfxDeviceArgLog::GetVertexDeclaration(layout);
        // The same pointer is returned for every layout, so this count, not the pointer, shows how
        // often the client asked the back end for a declaration.
        ++declarationsMade;
        return reinterpret_cast<VertexDeclaration*>(&m_Declaration);
    }
    void DrawBuffers(GfxBuffer* indexBuffer, GfxBuffer* const* vertexBuffers, const int* strides, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override
    {
        // The inherited log keeps text lines only. This counter gives the statistics tests a
        // number that has to travel from the back end to the client.
        GetFrameStats().renderThread.drawCalls++;
        GfxDeviceArgLog::DrawBuffers(indexBuffer, vertexBuffers, strides, streamCount, ranges, rangeCount, declaration);
    }
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override
    {
        // The call log writes surfaces only as set or not set. The setup is kept here so that
        // tests can check exactly which back-end records were bound.
        lastTargets = setup;
        GfxDeviceArgLog::SetRenderTargetsImpl(setup);
    }
    // The cast is unchecked and relies on CreateDynamicVBO above returning a ChunkRecordingVBO.
    ChunkRecordingVBO& VBO() { return *static_cast<ChunkRecordingVBO*>(GetDynamicVBO()); }
    VertexDeclaration* Declaration() { return reinterpret_cast<VertexDeclaration*>(&m_Declaration); }

    int declarationsMade = 0;
    RenderTargetSetup lastTargets = {};

  private:
    uint64_t m_Declaration = 0;
};

// The device is handed to ClientFixture, which starts the client with it and deletes only the
// client at the end. ClientFixture also clears the log after start-up, so counts taken through log
// leave out the calls made while starting.
struct ProxyFixture : ClientFixture
{
    explicit ProxyFixture(bool threaded, uint32_t ring = 64 * 1024)
        : ClientFixture(threaded, ring, TARVO_NEW(ProxyTestDevice, kMemGfxDevice)())
    {
    }
    // Valid because the constructor passes nothing but a ProxyTestDevice as the back end.
    ProxyTestDevice& Backend() { return *static_cast<ProxyTestDevice*>(log); }
};

// Layouts made here differ only in the dimension of channel 0. That is enough to need separate
// declarations: the stress test uses dimensions 2 and 3 and expects two.
VertexChannelLayout PositionLayout(uint8_t dimension)
{
    VertexChannelLayout layout = {};
    layout.channels[0] = ChannelInfo{0, 0, kChannelFormatFloat, dimension};
    return layout;
}

// Each byte depends only on its index and the seed, so the same call gives the same contents on
// every run. With seed 1, byte 0 is 0 and byte 1 is 243.
void FillBytes(void* data, size_t size, uint32_t seed)
{
    uint8_t* bytes = static_cast<uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i * 2654435761u + seed) >> 7);
}
} // namespace

// ---- render surfaces ----

TEST(GfxDeviceClientSurfaces, ClientHandsOutItsOwnRecordsAndTheBackEndGetsItsOwn)
{
    for (bool threaded : {true, false})
    {
        SCOPED_TRACE(threaded);
        ProxyFixture f(threaded);
        GfxDeviceClient& c = *f.client;
        TextureID texture;
        // A recognisable ID, looked for again in the back end's record to show that the texture
        // travelled with the description.
        texture.m_ID = 5;
        RenderSurfaceHandle color = c.CreateRenderColorSurface(texture, 512, 256, 1, 1, kTexDim2D, 0, 0);
        RenderSurfaceHandle depth = c.CreateRenderDepthSurface(TextureID(), 512, 256, 1, 1, kTexDim2D, 2, 0);
        ASSERT_NE(nullptr, color);
        ASSERT_NE(nullptr, depth);
        // The client's records answer at once, without the render thread.
        EXPECT_EQ(512, color->width);
        EXPECT_EQ(256, depth->height);
        EXPECT_EQ(1, color->colorSurface);
        EXPECT_EQ(0, depth->colorSurface);
        EXPECT_EQ(sizeof(ClientRenderSurface), c.GetRenderSurfaceStructSize(true));

        RenderTargetSetup setup = {};
        setup.color[0] = color;
        setup.depth = depth;
        setup.colorCount = 1;
        setup.cubemapFace = 3;
        c.SetRenderTargets(setup);
        EXPECT_EQ(512, c.GetCurrentTargetWidth());
        EXPECT_EQ(256, c.GetCurrentTargetHeight());
        EXPECT_FALSE(c.IsCurrentTargetBackBuffer());
        // Creation and binding may still be queued when threaded. The back end's records can be
        // read only once the render thread has caught up.
        c.FinishRendering();

        // The back end made records of its own from the client's descriptions and bound them.
        RenderSurfaceBase* realColor = c.GetRealRenderSurface(color);
        RenderSurfaceBase* realDepth = c.GetRealRenderSurface(depth);
        ASSERT_NE(nullptr, realColor);
        ASSERT_NE(nullptr, realDepth);
        EXPECT_NE(color, realColor);
        EXPECT_EQ(512, realColor->width);
        EXPECT_EQ(5, realColor->textureID);
        EXPECT_EQ(256, realDepth->height);
        EXPECT_EQ(realColor, f.Backend().lastTargets.color[0]);
        EXPECT_EQ(realDepth, f.Backend().lastTargets.depth);
        EXPECT_EQ(3, f.Backend().GetActiveCubemapFace());
        // The back end has realColor bound, yet the client answers with the handle the caller
        // passed in, so back-end pointers do not leak out through queries.
        EXPECT_EQ(color, c.GetActiveRenderColorSurface(0));

        // The back buffer: the client's own records, bound as the back end's.
        RenderSurfaceHandle backColor = c.GetBackBufferColorSurface();
        ASSERT_NE(nullptr, backColor);
        EXPECT_NE(f.Backend().GetBackBufferColorSurface(), backColor);
        EXPECT_EQ(f.Backend().GetBackBufferColorSurface(), c.GetRealRenderSurface(backColor));
        // Also takes color and depth out of use as targets before they are destroyed below.
        ActivateBackBuffer(c);
        EXPECT_TRUE(c.IsCurrentTargetBackBuffer());
        c.FinishRendering();
        EXPECT_EQ(f.Backend().GetBackBufferColorSurface(), f.Backend().lastTargets.color[0]);

        // Destruction frees both halves (the leak checker holds the rest).
        const size_t deallocs = f.log->Count("DeallocRenderSurface");
        c.DestroyRenderSurface(color);
        c.DestroyRenderSurface(depth);
        c.FinishRendering();
        // DestroyRenderSurface clears the caller's handle as well, which leaves no stale pointer
        // behind in the variable.
        EXPECT_EQ(nullptr, color);
        EXPECT_EQ(deallocs + 2, f.log->Count("DeallocRenderSurface"));
    }
}

TEST(GfxDeviceClientSurfaces, BackBufferRecordsFollowTheBackEndAfterRenewalOrAHandOver)
{
    for (bool threaded : {true, false})
    {
        SCOPED_TRACE(threaded);
        ProxyFixture f(threaded);
        GfxDeviceClient& c = *f.client;
        // Both handles are fetched once and read again after each change below. The new sizes must
        // therefore appear in these same records, without asking for them again.
        RenderSurfaceHandle color = c.GetBackBufferColorSurface();
        RenderSurfaceHandle depth = c.GetBackBufferDepthSurface();
        EXPECT_EQ(320, color->width);
        EXPECT_EQ(240, depth->height);
        EXPECT_EQ(1, color->backBuffer);
        EXPECT_EQ(1, depth->backBuffer);
        EXPECT_EQ(0, depth->colorSurface);
        c.RecreateBackBuffer(400);
        // There is no FinishRendering in between: the records must already be up to date when
        // RecreateBackBuffer returns, even when threaded.
        EXPECT_EQ(400, color->width);
        EXPECT_EQ(400, depth->width);
        // A nested hand-over: the records follow when the outer one ends.
        c.AcquireDeviceOnThisThread();
        c.AcquireDeviceOnThisThread();
        // Done directly on the back end, so no client call reports the change. Only the end of the
        // hand-over can make the client look again.
        f.Backend().ResizeBackBuffer(500);
        c.ReleaseDeviceFromThisThread();
        EXPECT_EQ(400, color->width);
        c.ReleaseDeviceFromThisThread();
        EXPECT_EQ(500, color->width);
        ActivateBackBuffer(c);
        // The size of the current target must come from the refreshed record too, not from a width
        // remembered before the hand-over.
        EXPECT_EQ(500, c.GetCurrentTargetWidth());
        EXPECT_TRUE(c.IsCurrentTargetBackBuffer());
        // The client's records stay its own: the same ones are handed out throughout.
        EXPECT_EQ(color, c.GetBackBufferColorSurface());
        EXPECT_NE(f.Backend().GetBackBufferColorSurface(), color);
    }
}

TEST(GfxDeviceClientSurfaces, SurfaceStatesFollowClearsDrawsDiscardsAndPresentsWhileTimed)
{
    ProxyFixture f(true);
    GfxDeviceClient& c = *f.client;
    RenderSurfaceHandle a = c.CreateRenderColorSurface(TextureID(), 64, 64, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceHandle b = c.CreateRenderColorSurface(TextureID(), 64, 64, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceHandle depth = c.CreateRenderDepthSurface(TextureID(), 64, 64, 1, 1, kTexDim2D, 2, 0);
    // Both colour surfaces share one depth surface. Switching from a to b therefore takes a out of
    // use while depth stays bound and keeps its state.
    auto bind = [&](RenderSurfaceHandle color)
    {
        RenderTargetSetup setup = {};
        setup.color[0] = color;
        setup.depth = depth;
        setup.colorCount = 1;
        c.SetRenderTargets(setup);
    };
    const float black[4] = {};
    // Untimed: nothing is tracked.
    bind(a);
    c.Clear(kGfxClearColor, black, 1.0f, 0);
    EXPECT_EQ(0, GfxDeviceClient::GetSurfaceState(a));

    c.BeginFrameStatsTiming();
    // The steps build on each other and cannot be reordered; a is still bound from the untimed
    // part. As the table shows, a clear gives 1, a draw gives 2 to everything bound, leaving a
    // drawn surface gives 3, and a discard or reset gives 0. A later depth clear leaves the colour
    // state at 1.
    struct Step
    {
        const char* what;
        std::function<void()> run;
        int a, b, depth;
    } steps[] = {
        {"clear colour", [&] { c.Clear(kGfxClearColor, black, 1.0f, 0); }, 1, 0, 0},
        {"clear depth", [&] { c.Clear(kGfxClearDepth, black, 1.0f, 0); }, 1, 0, 1},
        {"draw", [&] { c.PrepareForDraw(); }, 2, 0, 2},
        {"switch to b", [&] { bind(b); }, 3, 0, 2},
        {"draw into b", [&] { c.PrepareForDraw(); }, 3, 2, 2},
        {"discard a", [&] { c.DiscardContents(a); }, 0, 2, 2},
        {"reset active", [&] { c.ResetActiveTargetsClearedFlag(); }, 0, 0, 0},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.run();
        EXPECT_EQ(step.a, GfxDeviceClient::GetSurfaceState(a));
        EXPECT_EQ(step.b, GfxDeviceClient::GetSurfaceState(b));
        EXPECT_EQ(step.depth, GfxDeviceClient::GetSurfaceState(depth));
    }
    // The discard is also noted in the client's own record, where it can be read without waiting
    // for the render thread.
    EXPECT_EQ(kSurfaceLoadDontCare, a->loadAction);
    // A present starts the back buffer over.
    ActivateBackBuffer(c);
    c.Clear(kGfxClearColor, black, 1.0f, 0);
    EXPECT_EQ(1, GfxDeviceClient::GetSurfaceState(c.GetBackBufferColorSurface()));
    c.PresentFrame();
    EXPECT_EQ(0, GfxDeviceClient::GetSurfaceState(c.GetBackBufferColorSurface()));
    c.EndFrameStatsTiming();
    // A null surface is ignored and records nothing.
    const uint32_t before = c.GetStream().GetWriteOffset();
    c.DiscardContents(nullptr);
    EXPECT_EQ(before, c.GetStream().GetWriteOffset());
    for (RenderSurfaceHandle* s : {&a, &b, &depth})
        c.DestroyRenderSurface(*s);
    c.FinishRendering();
}

// ---- dynamic vertex buffer ----

TEST(GfxDeviceClientDynamicVBO, ChunksTravelOnceAndEmptyOnesCostNothing)
{
    // Here recorded means that ReleaseChunk wrote to the stream, and drawn means that DrawChunk
    // did and the back end saw it. They differ for the empty range: its 8 vertices are sent on
    // release, but the draw is dropped. The last row needs 32 * 6000 = 192000 bytes against a ring
    // of 65536.
    struct Case
    {
        const char* what;
        uint32_t stride, vertices, indices; // requested
        uint32_t verticesUsed, indicesUsed; // released
        bool withRanges, firstRangeEmpty;
        bool recorded, drawn;
    } cases[] = {
        {"vertices only", 16, 64, 0, 60, 0, false, false, true, true},
        {"indexed", 12, 40, 90, 40, 90, true, false, true, true},
        {"no vertices used", 16, 64, 0, 0, 0, false, false, false, false},
        {"indices requested, none used", 12, 40, 90, 40, 0, false, false, false, false},
        {"first range empty", 16, 8, 0, 8, 0, true, true, true, false},
        {"larger than the ring", 32, 6000, 0, 6000, 0, false, false, true, true},
    };
    // One client serves all the rows, so the declaration count checked at the end covers every
    // draw made in the loop.
    ProxyFixture f(true);
    GfxDeviceClient& c = *f.client;
    DynamicVBO* vbo = c.GetDynamicVBO();
    ASSERT_NE(nullptr, vbo);
    VertexDeclaration* declaration = c.GetVertexDeclaration(PositionLayout(3));
    uint32_t frame = 10;
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.what);
        // A new frame for each row keeps the chunks of different rows apart, and the number also
        // seeds the fill.
        c.SetDynamicVBOFrame(++frame);
        c.FinishRendering();
        f.Backend().VBO().draws.clear();
        DynamicVBOChunk chunk;
        ASSERT_TRUE(vbo->GetChunk(t.stride, t.vertices, t.indices, kPrimitiveTriangles, chunk));
        FillBytes(chunk.vertices, static_cast<size_t>(t.stride) * t.vertices, frame);
        if (t.indices != 0)
            FillBytes(chunk.indices, t.indices * sizeof(uint16_t), frame + 1);
        // Summed before the release, while the memory is still the caller's to read, and only over
        // the part that will be released.
        const uint64_t vertexSum = Checksum(chunk.vertices, static_cast<size_t>(t.stride) * t.verticesUsed);
        const uint64_t indexSum = Checksum(chunk.indices, t.indicesUsed * sizeof(uint16_t));
        const uint32_t before = c.GetStream().GetWriteOffset();
        vbo->ReleaseChunk(chunk, t.verticesUsed, t.indicesUsed);
        EXPECT_EQ(t.recorded, before != c.GetStream().GetWriteOffset());
        DrawBuffersRange range = {};
        // An empty range has both counts at zero. In a row without indices, indexCount is 0 as
        // well and vertexCount alone makes the range worth drawing.
        range.indexCount = t.firstRangeEmpty ? 0 : t.indicesUsed;
        range.vertexCount = t.firstRangeEmpty ? 0 : t.verticesUsed;
        const uint32_t beforeDraw = c.GetStream().GetWriteOffset();
        // A null range pointer with a count of 0 draws the whole chunk, and the back end is
        // expected to see a rangeCount of 0 too.
        vbo->DrawChunk(chunk, 7, PositionLayout(3), declaration, t.withRanges ? &range : nullptr, t.withRanges ? 1 : 0);
        EXPECT_EQ(t.drawn, beforeDraw != c.GetStream().GetWriteOffset());
        c.FinishRendering();
        const std::vector<ChunkRecordingVBO::Draw>& draws = f.Backend().VBO().draws;
        ASSERT_EQ(t.drawn ? 1u : 0u, draws.size());
        if (!t.drawn)
            continue;
        EXPECT_EQ(vertexSum, draws[0].vertexSum);
        EXPECT_EQ(t.verticesUsed, draws[0].vertexCount);
        EXPECT_EQ(t.indicesUsed, draws[0].indexCount);
        if (t.indicesUsed != 0)
        {
            EXPECT_EQ(indexSum, draws[0].indexSum);
        }
        EXPECT_EQ(t.withRanges ? 1 : 0, draws[0].rangeCount);
        EXPECT_EQ(7u, draws[0].channelMask);
        // The back end drew with its own declaration.
        EXPECT_EQ(f.Backend().Declaration(), draws[0].declaration);
    }
    // One back-end declaration for the one layout, however often it was drawn with.
    EXPECT_EQ(1, f.Backend().declarationsMade);
}

TEST(GfxDeviceClientDynamicVBO, AChunkOfAnEarlierFrameIsNeverDrawn)
{
    ProxyFixture f(true);
    GfxDeviceClient& c = *f.client;
    DynamicVBO* vbo = c.GetDynamicVBO();
    // The frame number must be set before a chunk is taken, since it is what a later draw of that
    // chunk is checked against.
    c.SetDynamicVBOFrame(3);
    DynamicVBOChunk old;
    ASSERT_TRUE(vbo->GetChunk(12, 3, 0, kPrimitiveTriangles, old));
    FillBytes(old.vertices, 36, 1);
    vbo->ReleaseChunk(old, 3, 0);
    c.SetDynamicVBOFrame(4);
    // The new frame's first chunk has the old one's number: the frame tells them apart.
    DynamicVBOChunk fresh;
    ASSERT_TRUE(vbo->GetChunk(12, 5, 0, kPrimitiveTriangles, fresh));
    EXPECT_EQ(old.id, fresh.id);
    FillBytes(fresh.vertices, 60, 2);
    vbo->ReleaseChunk(fresh, 5, 0);
    const uint32_t before = c.GetStream().GetWriteOffset();
    vbo->DrawChunk(old, 1, PositionLayout(3), nullptr, nullptr, 0);
    EXPECT_EQ(before, c.GetStream().GetWriteOffset());
    vbo->DrawChunk(fresh, 1, PositionLayout(3), nullptr, nullptr, 0);
    c.FinishRendering();
    ASSERT_EQ(1u, f.Backend().VBO().draws.size());
    // The two chunks have different sizes on purpose: 5 vertices can only be the fresh one, while
    // 3 would mean the old data was drawn.
    EXPECT_EQ(5u, f.Backend().VBO().draws[0].vertexCount);
}

TEST(GfxDeviceClientDynamicVBO, WithTheDeviceHeldChunksAreTheBackEndsOwn)
{
    for (bool threaded : {true, false})
    {
        SCOPED_TRACE(threaded);
        ProxyFixture f(threaded);
        GfxDeviceClient& c = *f.client;
        DynamicVBO* vbo = c.GetDynamicVBO();
        // Obtained before the device is taken over, so the client's own declaration must still be
        // translated when the draw goes straight to the back end.
        VertexDeclaration* declaration = c.GetVertexDeclaration(PositionLayout(2));
        c.AcquireDeviceOnThisThread();
        const uint32_t before = c.GetStream().GetWriteOffset();
        DynamicVBOChunk chunk;
        ASSERT_TRUE(vbo->GetChunk(8, 4, 0, kPrimitiveTriangles, chunk));
        const uint32_t chunksBefore = f.Backend().VBO().GetChunksThisFrame();
        // The back end's own count has gone up, so the chunk came from its buffer and not from the
        // client's.
        EXPECT_EQ(1u, chunksBefore);
        FillBytes(chunk.vertices, 32, 3);
        vbo->ReleaseChunk(chunk, 4, 0);
        vbo->DrawChunk(chunk, 1, PositionLayout(2), declaration, nullptr, 0);
        EXPECT_EQ(before, c.GetStream().GetWriteOffset());
        // Needs no FinishRendering: with the device held, the draw ran on this thread before
        // DrawChunk returned.
        ASSERT_EQ(1u, f.Backend().VBO().draws.size());
        EXPECT_EQ(f.Backend().Declaration(), f.Backend().VBO().draws[0].declaration);
        c.ReleaseDeviceFromThisThread();
    }
}

// ---- frame statistics ----

TEST(GfxDeviceClientStats, RenderThreadCountersReachTheClientAtSynchronisation)
{
    for (bool threaded : {true, false})
    {
        SCOPED_TRACE(threaded);
        ProxyFixture f(threaded);
        GfxDeviceClient& c = *f.client;
        // No real buffers are needed, because the test back end counts calls and not what they
        // draw. The range below still has 3 vertices, so it is not empty.
        GfxBuffer* streams[1] = {nullptr};
        const int strides[1] = {12};
        DrawBuffersRange range = {};
        range.vertexCount = 3;
        c.ResetFrameStats();
        c.BeginFrameStatsTiming();
        for (int i = 0; i < 5; ++i)
            c.DrawBuffers(nullptr, streams, strides, 1, &range, 1, nullptr);
        c.EndFrameStatsTiming();
        c.SynchronizeFrameStats();
        if (threaded)
        {
            // The first synchronisation asked for the counters; the next one brings them.
            c.FinishRendering();
            c.SynchronizeFrameStats();
        }
        EXPECT_EQ(5u, c.GetFrameStats().renderThread.drawCalls);
        // A reset reaches the back end too.
        c.ResetFrameStats();
        // The same two-step exchange as above: the first call asks, FinishRendering lets the
        // render thread answer, and the second call collects. Unthreaded, the extra round changes
        // nothing.
        c.SynchronizeFrameStats();
        c.FinishRendering();
        c.SynchronizeFrameStats();
        EXPECT_EQ(0u, c.GetFrameStats().renderThread.drawCalls);
        EXPECT_EQ(0u, f.Backend().GetFrameStats().renderThread.drawCalls);
        EXPECT_FALSE(f.Backend().GetFrameStats().timingActive);
    }
}

// ---- under the tsan preset ----

// The client's thread creates, binds, queries and destroys surfaces, fills and draws chunks and
// synchronises statistics while the render thread replays on a small ring.
TEST(GfxDeviceClientStress, SurfacesChunksAndStatisticsOnASmallRing)
{
    // A single chunk can take 200 * 16 = 3200 bytes of a 16384 byte ring, which keeps the client's
    // thread and the render thread close together.
    ProxyFixture f(true, 16 * 1024);
    GfxDeviceClient& c = *f.client;
    DynamicVBO* vbo = c.GetDynamicVBO();
    VertexDeclaration* declarations[2] = {c.GetVertexDeclaration(PositionLayout(2)),
                                          c.GetVertexDeclaration(PositionLayout(3))};
    size_t expectedDraws = 0;
    uint64_t expectedSum = 0;
    for (int frame = 1; frame <= 20; ++frame)
    {
        c.BeginFrame();
        c.SetDynamicVBOFrame(static_cast<uint32_t>(frame));
        c.BeginFrameStatsTiming();
        RenderSurfaceHandle color = c.CreateRenderColorSurface(TextureID(), 32 + frame, 32, 1, 1, kTexDim2D, 0, 0);
        RenderSurfaceHandle depth = c.CreateRenderDepthSurface(TextureID(), 32 + frame, 32, 1, 1, kTexDim2D, 2, 0);
        RenderTargetSetup setup = {};
        setup.color[0] = color;
        setup.depth = depth;
        setup.colorCount = 1;
        c.SetRenderTargets(setup);
        // Answered from the client's record while the creation may still be queued. The width
        // changes every frame, so a value left over from the previous frame would show.
        EXPECT_EQ(32 + frame, c.GetCurrentTargetWidth());
        for (int i = 0; i < 30; ++i)
        {
            DynamicVBOChunk chunk;
            // Between 1 and 200, never 0, since an empty chunk would not be drawn and
            // expectedDraws would be too high. Frame 1 gives 2 vertices for i = 0 and 172 for i =
            // 10.
            const uint32_t vertices = static_cast<uint32_t>(1 + (i * 37 + frame) % 200);
            ASSERT_TRUE(vbo->GetChunk(16, vertices, 0, kPrimitiveTriangles, chunk));
            FillBytes(chunk.vertices, vertices * 16u, static_cast<uint32_t>(frame * 100 + i));
            expectedSum += Checksum(chunk.vertices, vertices * 16u);
            vbo->ReleaseChunk(chunk, vertices, 0);
            vbo->DrawChunk(chunk, 1, PositionLayout(2), declarations[i & 1], nullptr, 0);
            ++expectedDraws;
        }
        // The surfaces are unbound before they are destroyed, so neither is still a target when
        // its record goes away.
        ActivateBackBuffer(c);
        EXPECT_TRUE(c.IsCurrentTargetBackBuffer());
        c.DestroyRenderSurface(color);
        c.DestroyRenderSurface(depth);
        c.EndFrameStatsTiming();
        // The counters are not checked here. The call is made so that the exchange of statistics
        // overlaps with replay.
        c.SynchronizeFrameStats();
        c.EndFrame();
        c.PresentFrame();
    }
    c.FinishRendering();
    const std::vector<ChunkRecordingVBO::Draw>& draws = f.Backend().VBO().draws;
    // 20 frames of 30 chunks make 600 draws. Checking the number first means that a lost or
    // repeated draw is reported as such, not just as a wrong sum.
    ASSERT_EQ(expectedDraws, draws.size());
    uint64_t sum = 0;
    for (const ChunkRecordingVBO::Draw& draw : draws)
        sum += draw.vertexSum;
    // Addition wraps and ignores order, so one total stands for the contents of all the chunks
    // without keeping a list of expected sums.
    EXPECT_EQ(expectedSum, sum);
    // Two layouts were used, so 600 draws that alternate between them must not make the client ask
    // for more declarations.
    EXPECT_EQ(2, f.Backend().declarationsMade);
}
