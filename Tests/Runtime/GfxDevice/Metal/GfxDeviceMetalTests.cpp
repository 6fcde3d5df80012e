/*
 * Exercises the Metal graphics backend on a configurable simulation of the framework, from
 * capability detection and device creation to frames, passes, buffers and textures. Some tests
 * build an MTLDevice straight from a config, while others create the full device through the
 * fixture and reach it by D(), with Queue() controlling when submitted frames count as completed.
 * Holding completion makes frame pacing and buffer reuse observable, since both depend on the
 * presented and completed frame counters. GPU results are checked by reading textures back, so
 * recorded work has to be committed before the read. Presentation is checked through the counters
 * and pixels that m_Shell collects.
 */
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/Metal/GraphicsCapsMetal.h"
#include "Runtime/GfxDevice/Metal/MetalBuffers.h"
#include "Runtime/GfxDevice/Metal/MetalDynamicVBO.h"
#include "Runtime/Images/ImageBuffer.h"
#include "Runtime/Images/TextureFormat.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/GfxDevice/Metal/MetalDeviceFixture.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace
{
// One table row: the feature sets the device reports, followed by the capabilities expected from
// them. A single depthResolve value serves two flags, metalHasGPUFamily3 and
// metalHasIndirectArguments, so a device that separates them needs another column.
struct CapsRow
{
    const char* what;
    bool family2, family3, family3v2;
    int renderTargets;
    bool astc, fallback, storeAndResolve, depthResolve;
};

// Polls once per millisecond, for at least two seconds if the condition stays false, and then
// returns without reporting a timeout. Callers therefore have to check the awaited state
// themselves afterwards.
void WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 2000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
} // namespace

TEST_F(MetalDeviceTest, CapabilitiesFollowTheFeatureSets)
{
    // The rows are cumulative: family 2 raises the render targets from 4 to 8 and brings ASTC,
    // while family 3 with its v2 set clears the fallback flag and adds store-and-resolve. The
    // middle row shows that family 2 alone does not clear the fallback.
    const CapsRow rows[] = {
        {"family 1 only", false, false, false, 4, false, true, false, false},
        {"family 2", true, false, false, 8, true, true, false, false},
        {"families 2, 3, 3 v2", true, true, true, 8, true, false, true, true},
    };
    for (const CapsRow& row : rows)
    {
        SCOPED_TRACE(row.what);
        MetalStandInConfig c;
        c.frameworkPresent = true;
        c.family2 = row.family2;
        c.family3 = row.family3;
        c.family3v2 = row.family3v2;
        MTLDevice device(c);
        GraphicsCaps caps;
        ConsoleCapture log;
        InitMetalCaps(caps, device);
        EXPECT_EQ(row.renderTargets, caps.maxRenderTargets);
        // The bounds are inclusive, so twelve consecutive formats must switch together with the
        // ASTC column.
        for (int format = 48; format <= 59; ++format)
            EXPECT_EQ(row.astc, caps.supportsTextureFormat[format]) << format;
        EXPECT_EQ(row.fallback, caps.metalIsBelowFamily3);
        EXPECT_EQ(row.storeAndResolve, caps.metalHasStoreAndResolve);
        EXPECT_EQ(row.depthResolve, caps.metalHasGPUFamily3);
        EXPECT_EQ(row.depthResolve, caps.metalHasIndirectArguments);
        EXPECT_EQ(16, caps.maxTextureUnits);
        EXPECT_TRUE(caps.usesReversedZ);
    }
}

TEST_F(MetalDeviceTest, CapabilitiesOfNameSampleCountsAndSystemVersion)
{
    MetalStandInConfig c;
    c.frameworkPresent = true;
    // This device cannot answer the sample count query, and its mask is zero so that nothing can
    // leak from it into the result. The caps must then assume 2, 4 and 8 samples. Bit n stands for
    // n samples, which makes the expected mask 4 + 16 + 256 = 276.
    c.answersSampleCountQuery = false;
    c.sampleCountMask = 0;
    c.deviceName = "Stand-in NVIDIA-like GPU";
    c.systemVersion = "8.0";
    // Declared outside the block because the values are examined after the device is gone, so the
    // caps may not depend on it staying alive.
    GraphicsCaps caps;
    {
        MTLDevice device(c);
        ConsoleCapture log;
        InitMetalCaps(caps, device);
        // A position of 0 means that the device line opens the log; the text merely appearing
        // somewhere would not be enough.
        EXPECT_EQ(0u, log.Text().find("Initializing Metal device caps: Stand-in NVIDIA-like GPU\n"));
    }
    for (int i = 0; i < 26; ++i)
    {
        EXPECT_EQ((1 << 2) | (1 << 4) | (1 << 8), caps.msaaSampleCountMask[i]);
        EXPECT_EQ((1 << 2) | (1 << 4) | (1 << 8), caps.msaaSampleCountMaskSRGB[i]);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((1 << 2) | (1 << 4) | (1 << 8), caps.msaaDepthSampleCountMask[i]);
    // The vendor string sits in the middle of the device name, so detection has to search for it
    // instead of comparing the whole name.
    EXPECT_TRUE(caps.metalIsNVIDIA);
    EXPECT_FALSE(caps.metalIsAMD || caps.metalIsApple || caps.metalIsIntel);
    EXPECT_TRUE(caps.metalOldStencilFaceOrder);
    EXPECT_FALSE(caps.metalHasBufferOffsetRebind);

    c.deviceName = "Plain GPU";
    c.systemVersion = "8.3";
    c.answersSampleCountQuery = true;
    // With the query answered, the mask must hold exactly what the device reports: only bit 4 is
    // set, so the caps show 16 and the assumed 2, 4 and 8 do not appear. The newer system version
    // in this half also reverses both version-dependent flags.
    c.sampleCountMask = 1u << 4;
    GraphicsCaps other;
    {
        MTLDevice device(c);
        ConsoleCapture log;
        InitMetalCaps(other, device);
        EXPECT_FALSE(SupportsSampleCount(device, 2));
        EXPECT_TRUE(SupportsSampleCount(device, 4));
    }
    EXPECT_FALSE(other.metalIsNVIDIA || other.metalIsAMD || other.metalIsApple || other.metalIsIntel);
    EXPECT_FALSE(other.metalOldStencilFaceOrder);
    EXPECT_TRUE(other.metalHasBufferOffsetRebind);
    EXPECT_EQ(1 << 4, other.msaaSampleCountMask[0]);
    // Without an answer, SupportsSampleCount accepts 4 and refuses 2, although the caps masks of
    // an unanswering device above include 2. The two defaults are separate, and one cannot be
    // derived from the other.
    c.answersSampleCountQuery = false;
    MTLDevice silent(c);
    EXPECT_FALSE(SupportsSampleCount(silent, 2));
    EXPECT_TRUE(SupportsSampleCount(silent, 4));
}

// Creation reports failure by returning null in both cases, but the logging differs: an absent
// framework is silent, while a framework lacking a needed class logs that class name once.
TEST_F(MetalDeviceTest, CreationFailsWithoutTheFrameworkOrAClass)
{
    config.frameworkPresent = false;
    {
        // The current config is read before the new one is installed, so it can be put back. The
        // inner block ends this override before the next one begins, which keeps the two from
        // nesting.
        ScopedGlobal<MetalStandInConfig> absent(&SetMetalStandInConfig, config, GetMetalStandInConfig());
        ConsoleCapture log;
        EXPECT_EQ(nullptr, CreateGfxDeviceMetal(16, 0));
        EXPECT_EQ("", log.Text());
    }
    config.frameworkPresent = true;
    config.missingClasses = {"MTLSamplerDescriptor"};
    ScopedGlobal<MetalStandInConfig> lacking(&SetMetalStandInConfig, config, GetMetalStandInConfig());
    ConsoleCapture log;
    EXPECT_EQ(nullptr, CreateGfxDeviceMetal(16, 0));
    EXPECT_EQ(1u, log.Count("MTLSamplerDescriptor"));
}

// Checks the limit of four uncompleted frames. The frame number counts presented frames, whereas
// the completed number is the zero-based index of the last finished frame, so it reads 0 both
// before any completion and after frame 0 completes.
TEST_F(MetalDeviceTest, FourFramesInFlightAndTheFifthWaits)
{
    ASSERT_NE(nullptr, MakeDevice());
    Queue().HoldCompletion();
    for (int i = 0; i < 4; ++i)
    {
        D().BeginFrame();
        D().PresentFrame();
    }
    EXPECT_EQ(4u, GetMetalFrameNumber());
    EXPECT_EQ(0, GetMetalCompletedFrameNumber());
    std::atomic<bool> fifthDone{false};
    // The fifth frame runs on its own thread because it is expected to block; on the test thread
    // nothing would be left to release a completion.
    std::thread fifth(
        [&]
        {
            D().BeginFrame();
            D().PresentFrame();
            fifthDone = true;
        });
    // The pause gives the thread time to reach the wait. A slow start cannot cause a false
    // failure, because the flag stays false until the whole frame is done.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(fifthDone.load());
    // One completion frees exactly one slot, which is enough for the fifth frame to go through and
    // for the join to return.
    Queue().ReleaseCompletion(1);
    fifth.join();
    EXPECT_EQ(5u, GetMetalFrameNumber());
    WaitFor([] { return GetMetalCompletedFrameNumber() == 0 && GetMetalFrameNumber() == 5; });
    Queue().ResumeCompletion();
    WaitFor([&] { return Queue().PendingCount() == 0; });
    // Five frames have indexes 0 to 4, so the last completed index is 4 while the frame number is
    // 5.
    EXPECT_EQ(4, GetMetalCompletedFrameNumber());
    EXPECT_EQ(5, m_Shell.presents);
}

TEST_F(MetalDeviceTest, DestructionWaitsForTheFramesInFlight)
{
    ASSERT_NE(nullptr, MakeDevice());
    Queue().HoldCompletion();
    for (int i = 0; i < 3; ++i)
    {
        D().BeginFrame();
        D().PresentFrame();
    }
    EXPECT_EQ(3, Queue().PendingCount());
    // Completion resumes from another thread while this one is inside the destruction below. If
    // the destroying call did not wait, the pending count and the presents checked at the end
    // could fall short of three finished frames.
    std::thread release(
        [this]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            Queue().ResumeCompletion();
        });
    // The order matters: the shell lets go of the device first, then the native surfaces are
    // destroyed while the device that owns the call still exists, and only then the device itself.
    // Clearing the pointers keeps later code from touching freed objects. Queue() is still read
    // afterwards, so the queue must outlive the device.
    m_Shell.gfx = nullptr;
    m_Device->DestroyNativeSurface(m_Shell.color);
    m_Device->DestroyNativeSurface(m_Shell.depthSurface);
    m_Shell.color = m_Shell.depthSurface = nullptr;
    DestroyGfxDevice();
    m_Device = nullptr;
    release.join();
    EXPECT_EQ(0, Queue().PendingCount());
    EXPECT_EQ(3, m_Shell.presents);
}

// The device's thread presents while the completion thread completes and signals: frame counters,
// the semaphore and the scratch ring's reuse stay consistent (run under ThreadSanitizer too).
TEST_F(MetalDeviceTest, StressPresentsAgainstTheCompletionThread)
{
    ASSERT_NE(nullptr, MakeDevice());
    DynamicVBO* vbo = D().GetDynamicVBO();
    for (uint32_t frame = 1; frame <= 200; ++frame)
    {
        // Holds start at frames 10, 60, 110 and 160 and end three frames later. Frames 10, 11 and
        // 12 are thus presented while held, and completion resumes at the start of 13, before a
        // fifth frame could block this thread with nobody left to release it.
        if (frame % 50 == 10)
        {
            // Three frames held from an empty queue never reach the limit of four.
            WaitFor([&] { return Queue().PendingCount() == 0; });
            Queue().HoldCompletion();
        }
        if (frame % 50 == 13)
            Queue().ResumeCompletion();
        vbo->SetFrame(frame);
        D().BeginFrame();
        for (int i = 0; i < 20; ++i)
        {
            DynamicVBOChunk chunk;
            ASSERT_TRUE(vbo->GetChunk(32, 64, 0, kPrimitiveTriangles, chunk));
            // Fills all 32 * 64 = 2048 bytes of the chunk, so memory handed out while another
            // thread still uses it shows up as a data race.
            std::memset(chunk.vertices, static_cast<int>(frame), 32 * 64);
            vbo->ReleaseChunk(chunk, 64, 0);
        }
        const float color[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        D().Clear(kGfxClearColor, color, 1.0f, 0);
        D().PresentFrame();
        // The bound is 5 and not 4 because a count is compared with an index. With 10 frames
        // presented and 6 to 9 in flight, the last completed index is 5, and 10 - 5 = 5. The cast
        // keeps the subtraction signed.
        EXPECT_LE(static_cast<int32_t>(GetMetalFrameNumber()) - GetMetalCompletedFrameNumber(), 5);
    }
    Queue().ResumeCompletion();
    WaitFor([&] { return Queue().PendingCount() == 0; });
    EXPECT_EQ(200u, GetMetalFrameNumber());
    EXPECT_EQ(199, GetMetalCompletedFrameNumber());
    EXPECT_EQ(200, m_Shell.presents);
}

// Nothing is drawn between the clear and the present, so presenting has to carry out the pending
// clear by itself or the handler would receive a frame without the color.
TEST_F(MetalDeviceTest, FramesClearedThroughLoadActionsReachThePresentHandler)
{
    ASSERT_NE(nullptr, MakeDevice());
    D().BeginFrame();
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    D().Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
    D().PresentFrame();
    WaitFor([&] { return m_Shell.presents == 1; });
    const std::vector<uint8_t> frame = m_Shell.LastFrame();
    ASSERT_EQ(32u * 32u * 4u, frame.size());
    // Channels are scaled by 255 and rounded: 0.25 gives 63.75 and so 64, 0.5 gives 127.5 and so
    // 128, and 0.75 gives 191.25 and so 191.
    EXPECT_EQ((std::vector<uint8_t>{64, 128, 191, 255}), std::vector<uint8_t>(frame.begin(), frame.begin() + 4));
}

// Binding targets only records them; the pass opens on EnsureRenderPass. Rebinding the same
// targets with other load actions must leave the open pass alone, since load actions take effect
// only when a pass begins and a restart would cost another encoder.
TEST_F(MetalDeviceTest, PassesOpenLazilyAndKeepTheirTargetsAcrossLoadActionChanges)
{
    ASSERT_NE(nullptr, MakeDevice());
    D().BeginFrame();
    RenderSurfaceHandle color = Color(16, 16, 1, 7);
    RenderSurfaceHandle depth = Depth(16, 16, 1, 2);
    RenderTargetSetup setup = Setup(color, depth);
    D().SetRenderTargets(setup);
    EXPECT_FALSE(D().IsInPass());
    D().EnsureRenderPass();
    ASSERT_TRUE(D().IsInPass());
    // Keeps a reference to the command buffer so that its encoder count can be compared before and
    // after the rebinding.
    const MTLRef<MTLCommandBuffer> buffer = D().GetCurrentCommandBuffer();
    const int encoders = buffer->renderEncoderCount();
    setup.colorLoadAction[0] = 2;
    setup.depthLoadAction = 2;
    D().SetRenderTargets(setup);
    EXPECT_TRUE(D().IsInPass());
    EXPECT_EQ(encoders, buffer->renderEncoderCount());

    // A clear before any draw becomes the next pass's load action; it reads back exactly.
    RenderSurfaceHandle other = Color(8, 8, 1, 7);
    RenderSurfaceHandle otherDepth = Depth(8, 8, 1, 2);
    D().SetRenderTargets(Setup(other, otherDepth));
    const float clear[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    D().Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, clear, 0.25f, 7);
    // Ending the pass without a draw must still produce the clear. The commit then has to finish
    // that work before the textures are read, and a new command buffer is started so that the
    // device can go on recording.
    D().EndRenderPass();
    D().CommitCommandBuffer(true);
    D().StartCommandBuffer();
    auto* o = static_cast<RenderSurfaceMetal*>(other);
    auto* od = static_cast<RenderDepthSurfaceMetal*>(otherDepth);
    const std::vector<uint8_t> pixels = SurfaceTexture(o->texture)->ReadLevel(0, 0);
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255}), std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4));
    const std::vector<uint8_t> depthBytes = SurfaceTexture(od->texture)->ReadLevel(0, 0);
    float storedDepth;
    std::memcpy(&storedDepth, depthBytes.data(), 4);
    // Depth is reversed, so a clear to 0.25 is stored as 1 - 0.25 = 0.75. Stencil is unaffected
    // and lives in its own texture, which a depth surface keeps in resolveOrStencil.
    EXPECT_FLOAT_EQ(0.75f, storedDepth);
    EXPECT_EQ(7, SurfaceTexture(od->resolveOrStencil)->ReadLevel(0, 0)[0]);
}

// Runs the same clear on a device that can store and resolve in one action and on one that can
// only resolve. The resolved pixels must match in both cases; only the store action differs.
TEST_F(MetalDeviceTest, MultisampledTargetsStoreAndResolveByCapability)
{
    for (bool storeAndResolve : {true, false})
    {
        SCOPED_TRACE(storeAndResolve);
        config.family3v2 = storeAndResolve;
        config.family3 = storeAndResolve;
        // Capabilities belong to the device, so the second round needs a new one. Render surfaces
        // go first, then the native surfaces, then the device, because the surfaces are destroyed
        // through it.
        if (m_Device != nullptr)
        {
            for (RenderSurfaceHandle& surface : m_Surfaces)
                m_Device->DestroyRenderSurface(surface);
            m_Surfaces.clear();
            m_Device->DestroyNativeSurface(m_Shell.color);
            m_Device->DestroyNativeSurface(m_Shell.depthSurface);
            m_Shell.color = m_Shell.depthSurface = nullptr;
            DestroyGfxDevice();
            m_Device = nullptr;
        }
        ASSERT_NE(nullptr, MakeDevice());
        D().BeginFrame();
        RenderSurfaceHandle color = Color(4, 4, 4, 7);
        auto* metal = static_cast<RenderSurfaceMetal*>(color);
        // For a multisampled color surface resolveOrStencil holds the resolve texture, while
        // texture holds the four-sample one.
        ASSERT_NE(nullptr, SurfaceTexture(metal->resolveOrStencil));
        EXPECT_EQ(4u, SurfaceTexture(metal->texture)->sampleCount());
        D().SetRenderTargets(Setup(color, nullptr));
        const float clear[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        D().Clear(kGfxClearColor, clear, 1.0f, 0);
        const MTLRef<MTLCommandBuffer> buffer = D().GetCurrentCommandBuffer();
        EXPECT_EQ(storeAndResolve ? MTLStoreActionStoreAndMultisampleResolve : MTLStoreActionMultisampleResolve,
                  D().GetRenderEncoder()->descriptor().colorAttachments[0].storeAction);
        D().EndRenderPass();
        // Fetching the encoder already opened the pass with the clear in it, so ending the pass
        // must not add a second encoder.
        EXPECT_EQ(1, buffer->renderEncoderCount());
        D().CommitCommandBuffer(true);
        D().StartCommandBuffer();
        const std::vector<uint8_t> resolved = SurfaceTexture(metal->resolveOrStencil)->ReadLevel(0, 0);
        EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 255}), std::vector<uint8_t>(resolved.begin(), resolved.begin() + 4));
    }
}

TEST_F(MetalDeviceTest, SurfacesFallbackNoStorageAndFormats)
{
    ASSERT_NE(nullptr, MakeDevice());
    RenderSurfaceHandle fallback = D().AllocRenderSurface(true);
    fallback->width = fallback->height = 8;
    fallback->depth = 1;
    fallback->samples = 4;
    fallback->dimension = kTexDim2D;
    // The flag has to be set before the storage is created, because it makes the four requested
    // samples come out as a single-sample texture.
    static_cast<RenderSurfaceMetal*>(fallback)->flagsWord = kSurfaceFlagFallback;
    ASSERT_TRUE(D().CreateColorSurfaceStorage(fallback, 7));
    EXPECT_EQ(1u, SurfaceTexture(static_cast<RenderSurfaceMetal*>(fallback)->texture)->sampleCount());

    RenderSurfaceHandle wrapped = Color(8, 8, 1, 7, kSurfaceCreateNoStorage);
    EXPECT_EQ(nullptr, static_cast<RenderSurfaceMetal*>(wrapped)->texture);

    // Copying a description of the same size keeps the destination's fallback bit.
    RenderSurfaceHandle plain = Color(8, 8, 1, 7);
    // The destination is the first argument.
    D().CopyRenderSurfaceDesc(fallback, plain);
    EXPECT_EQ(kSurfaceFlagFallback, static_cast<RenderSurfaceMetal*>(fallback)->flagsWord);
    // This surface came straight from AllocRenderSurface, so the test releases its storage and
    // then the surface itself.
    D().DestroyRenderSurfaceStorage(fallback);
    D().DeallocRenderSurface(fallback);

    MTLDevice& device = D().GetMetalDevice();
    for (int format = 0; format < 26; ++format)
    {
        // Each remaining format that the caps call supported must map to a pixel format from which
        // the device can really create a texture.
        if (!GetGraphicsCaps().supportsRenderTextureFormat[format] || format == 1 || format == 3)
            continue;
        const uint32_t pixel = MetalPixelFormatForRenderTextureFormat(format, false);
        MTLTextureDescriptor desc = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(pixel, 4, 4, false);
        ConsoleCapture log;
        EXPECT_NE(nullptr, device.newTextureWithDescriptor(desc)) << format;
    }
}

// Shows when a dynamic buffer gets new memory: fetching the native pointer counts as a GPU read,
// so the next write must move elsewhere. The third write has no read before it and reuses the
// second address. A static buffer keeps its native pointer across an update.
TEST_F(MetalDeviceTest, BuffersRenewOnlyWhatTheGPUMayRead)
{
    ASSERT_NE(nullptr, MakeDevice());
    GfxBufferDesc desc;
    desc.size = 256;
    desc.target = 1;
    desc.usage = 1;
    GfxBuffer* dynamic = D().CreateBuffer(desc, nullptr);
    void* first = D().BeginBufferWrite(dynamic, 0, 0);
    D().EndBufferWrite(dynamic, 256);
    D().GetNativeBufferPointer(dynamic); // a draw reads it
    void* second = D().BeginBufferWrite(dynamic, 0, 0);
    D().EndBufferWrite(dynamic, 256);
    EXPECT_NE(first, second);
    void* third = D().BeginBufferWrite(dynamic, 0, 0);
    D().EndBufferWrite(dynamic, 256);
    EXPECT_EQ(second, third);

    desc.usage = 0;
    const uint8_t bytes[256] = {9};
    GfxBuffer* staticBuffer = D().CreateBuffer(desc, bytes);
    void* before = D().GetNativeBufferPointer(staticBuffer);
    D().UpdateBuffer(staticBuffer, bytes);
    EXPECT_EQ(before, D().GetNativeBufferPointer(staticBuffer));

    D().CreateComputeBuffer(3, 16, 4, 2);
    uint32_t data[16];
    // Filled with ones so that the zeros expected below can only come from the readback of the new
    // buffer, whose 16 elements of 4 bytes match the 64 bytes requested.
    std::memset(data, 0xFF, sizeof(data));
    D().GetComputeBufferData(3, data, sizeof(data));
    for (uint32_t value : data)
        EXPECT_EQ(0u, value);
    D().DestroyComputeBuffer(3);
    D().DeleteBuffer(dynamic);
    D().DeleteBuffer(staticBuffer);
}

TEST_F(MetalDeviceTest, ScratchChunksAreReusedOnlyOnceTheirFrameCompleted)
{
    ASSERT_NE(nullptr, MakeDevice());
    MetalScratchBuffer ring(D().GetMetalDevice(), 7, 4096, 16, 4);
    MetalScratchAllocation a;
    ASSERT_NE(nullptr, ring.Allocate(100, a, 16));
    EXPECT_EQ(4096u, a.buffer->length());
    MetalScratchAllocation big;
    // 5000 bytes do not fit the ring's 4096-byte chunk size, so the request gets a larger chunk of
    // 8192.
    ASSERT_NE(nullptr, ring.Allocate(5000, big, 0));
    EXPECT_EQ(8192u, big.buffer->length());
    {
        ConsoleCapture log;
        MetalScratchAllocation refused;
        // One byte above 2 GiB must be refused with null and a log entry.
        EXPECT_EQ(nullptr, ring.Allocate((1ull << 31) + 1, refused, 0));
        EXPECT_TRUE(log.Contains("refused"));
    }

    Queue().HoldCompletion();
    D().BeginFrame();
    D().PresentFrame(); // frame 0 in flight, not completed
    MetalScratchAllocation next;
    ASSERT_NE(nullptr, ring.Allocate(100, next, 0));
    EXPECT_NE(a.buffer, next.buffer); // the pooled chunks are stamped 0, not below completed 0
    Queue().ResumeCompletion();
    for (int i = 0; i < 3; ++i)
    {
        D().BeginFrame();
        D().PresentFrame();
    }
    // Reuse needs a stamp below the completed index, so chunks stamped 0 qualify once that index
    // has reached 2.
    WaitFor([&] { return GetMetalCompletedFrameNumber() >= 2; });
    // The allocations a and big still hold their buffers, so an equal address proves that a chunk
    // was reused and not that freed memory was handed out again.
    MTLBuffer* const pooled[] = {a.buffer.get(), big.buffer.get()};
    MetalScratchAllocation reused;
    ASSERT_NE(nullptr, ring.Allocate(100, reused, 0));
    EXPECT_TRUE(reused.buffer.get() == pooled[0] || reused.buffer.get() == pooled[1]);
}

TEST_F(MetalDeviceTest, DynamicVertexBufferWritesIntoTheRing)
{
    ASSERT_NE(nullptr, MakeDevice());
    DynamicVBO* vbo = D().GetDynamicVBO();
    ASSERT_NE(nullptr, vbo);
    auto* metalVBO = static_cast<MetalDynamicVBO*>(vbo);
    for (uint32_t frame = 1; frame <= 3; ++frame)
    {
        vbo->SetFrame(frame);
        for (int i = 0; i < 8; ++i)
        {
            DynamicVBOChunk chunk;
            ASSERT_TRUE(vbo->GetChunk(32, 64, 96, kPrimitiveTriangles, chunk));
            const MetalScratchChunk* ring = D().GetScratchRing().GetCurrentChunk();
            ASSERT_NE(nullptr, ring);
            const uint8_t* vertices = static_cast<uint8_t*>(chunk.vertices);
            EXPECT_GE(vertices, ring->contents);
            EXPECT_LE(vertices + 32 * 64, ring->contents + ring->capacity);
            // The offset into the ring must be a multiple of the 32-byte stride, so that it can be
            // expressed as a whole number of vertices.
            EXPECT_EQ(0u, static_cast<size_t>(vertices - ring->contents) % 32);
            std::memset(chunk.vertices, 1, 32 * 64);
            vbo->ReleaseChunk(chunk, 64, 96);
        }
        // Views are pooled: a warm frame makes none.
        EXPECT_EQ(16u, metalVBO->GetViewCount());
    }
}

TEST_F(MetalDeviceTest, TextureUploadsConvertReplaceAndRoundTrip)
{
    ASSERT_NE(nullptr, MakeDevice());
    // RGB24 becomes RGBA8 (sRGB when asked).
    const uint8_t rgb[2 * 2 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    D().UploadTexture2D(Id(101), kTexDim2D, rgb, sizeof(rgb), 2, 2, kTexFormatRGB24, 1, 0, 0, 0);
    // Only the last argument differs from the upload above, and it alone selects the sRGB pixel
    // format.
    D().UploadTexture2D(Id(102), kTexDim2D, rgb, sizeof(rgb), 2, 2, kTexFormatRGB24, 1, 0, 0, 1);
    MTLRef<MTLTexture> linear = D().GetTexture(Id(101));
    ASSERT_NE(nullptr, linear);
    EXPECT_EQ(MTLPixelFormatRGBA8Unorm, linear->pixelFormat());
    EXPECT_EQ(MTLPixelFormatRGBA8Unorm_sRGB, D().GetTexture(Id(102))->pixelFormat());
    uint8_t back[16];
    linear->getBytes(back, 8, MTLRegionMake2D(0, 0, 2, 2), 0);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}), std::vector<uint8_t>(back, back + 8));
    // A second upload to the ID replaces the contents of the same texture.
    const uint8_t other[12] = {50, 51, 52};
    D().UploadTexture2D(Id(101), kTexDim2D, other, sizeof(other), 2, 2, kTexFormatRGB24, 1, 0, 0, 0);
    // The same texture object must remain, so references taken earlier, such as linear, see the
    // new contents.
    EXPECT_EQ(linear, D().GetTexture(Id(101)));
    linear->getBytes(back, 8, MTLRegionMake2D(0, 0, 2, 2), 0);
    EXPECT_EQ(50, back[0]);

    // Every level of a 37 x 19 RGBA32 chain round-trips byte for byte.
    const int levels = GetMipChainLength(37, 19, 1);
    std::vector<uint8_t> chain(static_cast<size_t>(GetMipChainSize(37, 19, kTexFormatRGBAFloat, levels)));
    for (size_t i = 0; i < chain.size(); ++i)
        chain[i] = static_cast<uint8_t>(i * 7 + 3);
    D().UploadTexture2D(Id(103), kTexDim2D, chain.data(), chain.size(), 37, 19, kTexFormatRGBAFloat, levels, 0, 0, 0);
    MTLRef<MTLTexture> mips = D().GetTexture(Id(103));
    ASSERT_NE(nullptr, mips);
    ASSERT_EQ(static_cast<uint32_t>(levels), mips->mipmapLevelCount());
    size_t at = 0;
    for (int level = 0; level < levels; ++level)
    {
        const uint32_t w = mips->LevelWidth(level), h = mips->LevelHeight(level);
        std::vector<uint8_t> read(static_cast<size_t>(w) * h * 16);
        mips->getBytes(read.data(), w * 16, MTLRegionMake2D(0, 0, w, h), level);
        EXPECT_EQ(0, std::memcmp(read.data(), chain.data() + at, read.size())) << level;
        // Levels lie back to back without padding, so each one starts where the previous one
        // ended.
        at += read.size();
    }
}

TEST_F(MetalDeviceTest, HostileUploadsAreRefusedWithOneErrorEach)
{
    ASSERT_NE(nullptr, MakeDevice());
    // Large enough for a 16385 x 1 RGBA32 image, so that upload is refused for its width and not
    // for a lack of data.
    std::vector<uint8_t> bytes(16385 * 4, 1);
    {
        ConsoleCapture log;
        D().UploadTexture2D(Id(201), kTexDim2D, bytes.data(), bytes.size(), 0, 16, kTexFormatRGBA32, 1, 0, 0, 0);
        EXPECT_EQ(nullptr, D().GetTexture(Id(201)));
        EXPECT_EQ("", log.Text());
    }
    {
        ConsoleCapture log;
        D().UploadTexture2D(Id(202), kTexDim2D, bytes.data(), bytes.size(), 16385, 1, kTexFormatRGBA32, 1, 0, 0, 0);
        EXPECT_EQ(nullptr, D().GetTexture(Id(202)));
    }
    {
        // One byte short of two levels: level 0 arrives, level 1 does not, one error names the ID.
        ConsoleCapture log;
        // Two levels take 64 + 16 = 80 bytes and 79 are passed. Level 0 is complete up to its last
        // byte, while level 1 has only 15 of its 16 bytes and must read as zeros.
        const size_t full = static_cast<size_t>(GetMipChainSize(4, 4, kTexFormatRGBA32, 2));
        D().UploadTexture2D(Id(203), kTexDim2D, bytes.data(), full - 1, 4, 4, kTexFormatRGBA32, 2, 0, 0, 0);
        EXPECT_EQ(1u, log.Count("texture 203"));
        MTLRef<MTLTexture> texture = D().GetTexture(Id(203));
        ASSERT_NE(nullptr, texture);
        uint8_t level0[64], level1[16];
        texture->getBytes(level0, 16, MTLRegionMake2D(0, 0, 4, 4), 0);
        texture->getBytes(level1, 8, MTLRegionMake2D(0, 0, 2, 2), 1);
        EXPECT_EQ(1, level0[63]);
        EXPECT_EQ(0, level1[0]);
    }
    {
        // A format the device cannot sample and the software decoder cannot read: zeros, one error.
        ConsoleCapture log;
        // BC7 uses 16 bytes per 4x4 block, so an 8x4 image is two blocks and the input is
        // complete; the failure comes from the format alone.
        std::vector<uint8_t> blocks(2 * 16, 0xAB);
        D().UploadTexture2D(Id(204), kTexDim2D, blocks.data(), blocks.size(), 8, 4, kTexFormatBC7, 1, 0, 0, 0);
        EXPECT_EQ(1u, log.Count("could not be decoded"));
        MTLRef<MTLTexture> texture = D().GetTexture(Id(204));
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(MTLPixelFormatRGBA8Unorm, texture->pixelFormat());
        std::vector<uint8_t> pixels(8 * 4 * 4, 1);
        texture->getBytes(pixels.data(), 32, MTLRegionMake2D(0, 0, 8, 4), 0);
        EXPECT_EQ(std::vector<uint8_t>(pixels.size(), 0), pixels);
    }
    {
        ConsoleCapture log;
        RenderSurfaceHandle surface = D().AllocRenderSurface(true);
        surface->width = surface->height = 4;
        EXPECT_FALSE(D().CreateColorSurfaceStorage(surface, 21));
        EXPECT_EQ(1u, log.Count("render-texture format 21"));
        // Storage creation failed, so only the surface itself is released here.
        D().DeallocRenderSurface(surface);
    }
}

// Texture rows run from the top while images start at the bottom row, so a readback reverses them
// unless the projection is flipped. A grab into a target of the same format is a blit, and one
// into a different format goes through a readback.
TEST_F(MetalDeviceTest, ReadbackFlipsRowsAndGrabsBlitOrReadBack)
{
    ASSERT_NE(nullptr, MakeDevice());
    D().BeginFrame();
    RenderSurfaceHandle color = Color(2, 2, 1, 7, 0, Id(301));
    auto* metal = static_cast<RenderSurfaceMetal*>(color);
    const uint8_t rows[16] = {10, 0, 0, 255, 10, 0, 0, 255, 20, 0, 0, 255, 20, 0, 0, 255}; // top row 10
    SurfaceTexture(metal->texture)->replaceRegion(MTLRegionMake2D(0, 0, 2, 2), 0, rows, 8);
    D().SetRenderTargets(Setup(color, nullptr));
    ImageBuffer image(2, 2, kTexFormatRGBA32);
    ASSERT_TRUE(D().ReadbackImage(image, 0, 0, 2, 2, 0, 0));
    EXPECT_EQ(20, image.GetRowPtr(0)[0]); // bottom row first
    EXPECT_EQ(10, image.GetRowPtr(1)[0]);
    D().SetFlipProjectionY(true);
    ASSERT_TRUE(D().ReadbackImage(image, 0, 0, 2, 2, 0, 0));
    EXPECT_EQ(10, image.GetRowPtr(0)[0]);
    D().SetFlipProjectionY(false);

    RenderSurfaceHandle same = Color(2, 2, 1, 7);
    RenderSurfaceHandle half = Color(2, 2, 1, 2);
    D().GrabIntoRenderTexture(same, nullptr, 0, 0, 2, 2);
    EXPECT_EQ(1, D().GetGrabBlitCount());
    // Binds color again so that the second grab reads the same source as the first.
    D().SetRenderTargets(Setup(color, nullptr));
    D().GrabIntoRenderTexture(half, nullptr, 0, 0, 2, 2);
    EXPECT_EQ(1, D().GetGrabReadbackCount());
    // The blit is only recorded until the commit, so the copy below could not be read before it.
    // Unlike the image readback, the blit keeps the row order, and the bytes match rows exactly.
    D().CommitCommandBuffer(true);
    D().StartCommandBuffer();
    uint8_t copied[16];
    SurfaceTexture(static_cast<RenderSurfaceMetal*>(same)->texture)
        ->getBytes(copied, 8, MTLRegionMake2D(0, 0, 2, 2), 0);
    EXPECT_EQ(0, std::memcmp(copied, rows, 16));
}

TEST_F(MetalDeviceTest, ThreadedClientPresentsThroughTheRenderThread)
{
    ASSERT_NE(nullptr, MakeDevice(kGfxCreateThreaded));
    // Calls go through the global device, which in threaded mode is the client that passes them to
    // the render thread.
    GfxDevice& client = GetGfxDevice();
    client.BeginFrame();
    const float color[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    client.Clear(kGfxClearColor, color, 1.0f, 0);
    client.EndFrame();
    client.PresentFrame();
    client.FinishRendering();
    // The presentation is awaited separately, after FinishRendering, before the shell's last frame
    // is read.
    WaitFor([&] { return m_Shell.presents >= 1; });
    const std::vector<uint8_t> frame = m_Shell.LastFrame();
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(255, frame[0]);
}
